// The action step of a player's turn: the releases of jump shots, dunks, lay-ups and the
// empty-handed swipe, with their draws, box score and events, and the clear-out after a rebound.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/swipe.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace action_tick_test {
namespace {

using body_world_fixture::Spot;
using kovo_sim::World;
using kovo_sim::body::player::Dunking;
using kovo_sim::body::player::DunkStyle;
using kovo_sim::body::player::ReboundJump;
using kovo_sim::body::player::Shooting;
using kovo_sim::body::player::Stealing;
using kovo_sim::rules::kovo::Basket;
namespace ball = kovo_sim::ball;
namespace event = kovo_sim::event;
namespace tick = kovo_sim::tick;

// Player 0 attacks hoop 0 (x = +36.75); players 1 and 2 defend.
World three(float x, float z) {
  // Both defenders stand far down the other half, more than 46 ft from hoop 0, so a test that
  // wants an opponent close by has to move one or build its own world.
  World w = body_world_fixture::world_of({{0, x, z, 0.0f}, {1, -10.0f, 0.0f, 0.0f}, {1, -20.0f, 0.0f, 0.0f}});
  w.steps = step_fixture::tables();
  // Zero is live play. The scoop test below sets 1 to show that a restart keeps a loose ball from
  // being picked up.
  w.restart = 0;
  return w;
}

// Only the player count is filled in. A test that needs a stick, buttons or a walking input writes
// them into the tick before it calls the step.
tick::Tick tick_of(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  return t;
}

// A jump shot whose release frame comes on this step.
Shooting releasing_shot() {
  Shooting s;
  s.hoop = 0;
  // release equals tick, so this step meets the release frame, while end lies 20 ticks further on
  // and the move is not also finishing.
  s.release = 10;
  s.tick = 10;
  s.end = 30;
  return s;
}

// A dunk without a move row whose release comes on this step.
Dunking releasing_dunk(std::uint8_t row = 200) {
  Dunking d;
  d.hoop = 0;
  d.release = 10;
  d.tick = 10;
  d.end = 20;
  // The default 200 has no move row behind it. The alley-oop test passes the id of a leaping row
  // instead, and that alone changes the kind of basket.
  d.row = row;
  d.from = {33.0f, 0.0f};
  d.to = {35.0f, 0.0f};
  return d;
}

// Gives copies in the order of w.events, so the list stays valid when a later step changes the
// world. No event of the type gives an empty list, which several tests check for.
template <class E>
std::vector<E> events_of(const World& w) {
  std::vector<E> out;
  for (const auto& e : w.events) {
    if (const auto* x = e.get_if<E>()) out.push_back(*x);
  }
  return out;
}

// The shooter's spot on the floor and whether a release from there must count as long range.
struct LongCase {
  float x;
  float z;
  bool long_range;
};

class ShotRelease : public ::testing::TestWithParam<LongCase> {};

TEST_P(ShotRelease, CountsLongRangeBeyond24AndAHalfFeetOr22Point4ToTheSide) {
  const LongCase c = GetParam();
  World w = three(c.x, c.z);
  w.ball.state = ball::Held{0};
  w.ball.position = {c.x, 7.0f, c.z};
  w.players[0].action = releasing_shot();
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);

  const auto shots = events_of<event::Shot>(w);
  ASSERT_EQ(shots.size(), 1u);
  // A long shot is worth 2 and any other 1. The event and the ball's flight must carry the same
  // number, since each is checked against it.
  const std::uint32_t points = c.long_range ? 2 : 1;
  EXPECT_EQ(shots[0].player, 0u);
  EXPECT_EQ(shots[0].hoop, 0u);
  EXPECT_EQ(shots[0].points, points);
  ASSERT_TRUE(std::holds_alternative<ball::Shot>(w.ball.state));
  ASSERT_TRUE(w.ball.shot.has_value());
  EXPECT_EQ(w.ball.shot->points, points);
  EXPECT_FALSE(w.ball.shot->slam.has_value());
  EXPECT_FALSE(w.ball.shot->at_rim);
  // Entry 10 goes up by one for either kind of shot, entry 9 only for a long one. Both belong to
  // the shooter's side, so the other side's entry 10 stays 0.
  EXPECT_EQ(w.stats.team(0, 9), c.long_range ? 1 : 0);
  EXPECT_EQ(w.stats.team(0, 10), 1);
  EXPECT_EQ(w.stats.team(1, 10), 0);
}

INSTANTIATE_TEST_SUITE_P(Distances, ShotRelease,
                         ::testing::Values(LongCase{12.25f, 0.0f, false},  // exactly 24.5 ft
                                           LongCase{12.0f, 0.0f, true},    // 24.75 ft
                                           LongCase{30.0f, 22.4f, false},  // 23.4 ft, 22.4 to the side
                                           LongCase{30.0f, 22.5f, true}));

TEST(ActionStep, AReleaseWithoutTheBallDoesNothing) {
  for (const bool loose : {true, false}) {
    World w = three(20.0f, 0.0f);
    w.ball.state = loose ? ball::BallState{ball::Loose{}} : ball::BallState{ball::Held{1}};
    w.players[0].action = releasing_shot();
    // Copied once the ball's state is set, so the shooter and the dunker meet the same ball and
    // the same generator and differ only in player 0's action.
    World dunker = w;
    dunker.players[0].action = releasing_dunk();
    for (World* x : {&w, &dunker}) {
      // A draw moves the generator on and so changes every later roll. A release that comes to
      // nothing must therefore leave the generator alone as well as the ball and the box score.
      const kovo_sim::rng::Rng before = x->generator;
      const ball::Ball ball_before = x->ball;
      tick::Tick t = tick_of(*x);
      tick::action_step(*x, 0, t);
      EXPECT_EQ(draws::between(before, x->generator), 0u);
      EXPECT_TRUE(x->events.empty());
      EXPECT_EQ(x->ball, ball_before);
      EXPECT_EQ(x->stats.team(0, 10), 0);
    }
  }
}

TEST(ActionStep, HeWalksByTheMoveStickOfHisTurn) {
  // His tick input pushes the stick full ahead; the stick of his turn (a receiver held for his
  // catch) does not.
  for (const bool steered : {false, true}) {
    World w = three(0.0f, 0.0f);
    tick::Tick t = tick_of(w);
    t.inputs[0].set_words(512, 64);
    // The walk must follow t.stick, not t.inputs. With the stick of his turn at 0 he stands still
    // although his input is still pushed.
    t.stick[0] = steered ? 0 : t.inputs[0].move_word;
    for (int k = 0; k < 10; ++k) tick::action_step(w, 0, t);
    // The speed must be exactly 0 when the turn's stick is idle and anything else when it is not;
    // the comparison with `steered` checks both directions in one line.
    EXPECT_EQ(w.players[0].speed == 0.0f, steered) << steered;
  }
}

// A dunk whose draw, taken mod 100, is `roll`.
World dunk_world(std::uint32_t roll) {
  World w = three(34.0f, 0.0f);
  w.ball.state = ball::Held{0};
  w.ball.position = {36.75f, 10.0f, 2.0f};
  w.players[0].action = releasing_dunk();
  // The predicate makes the draw itself, so the generator found is one whose next draw gives the
  // roll. With roll 60 the first next_u32() % 100 inside the step is 60, and a draw added before
  // the odds are judged would break these cases.
  const auto g = draws::seeded([&](kovo_sim::rng::Rng& r) { return r.next_u32() % 100 == roll; });
  if (g) w.generator = *g;
  return w;
}

// One release: the rating, style, own set and buttons that make up the odds, the roll that is
// drawn, and the result expected. The dunk is made when the roll is below the odds, so at 55 in
// 100 a roll of 54 goes in.
struct DunkCase {
  const char* name;
  float rating;
  DunkStyle style;
  // When present, this set decides in place of the style whether the fingers count. 0x001 counts
  // them for a Normal dunk, so a roll of 60 misses against 55; 0x002 does not count them for an
  // Advanced one, so the same 60 is made against 98.
  std::optional<std::uint16_t> own_set;
  std::uint16_t buttons;
  std::uint32_t roll;
  bool made;
  // For these dunks the flag follows the style, 1 for Advanced, even where the own set turns the
  // finger count off. The alley-oop test below shows the flag following the own set instead.
  std::uint8_t flags;
};

class DunkRelease : public ::testing::TestWithParam<DunkCase> {};

TEST_P(DunkRelease, DrawsOnceJudgesTheOddsAndThrowsItDownAtTheRim) {
  const DunkCase c = GetParam();
  World w = dunk_world(c.roll);
  auto& p = w.players[0];
  p.ratings[2] = c.rating;
  p.native_dunks = c.own_set;
  p.action_buttons = c.buttons;
  // dunk_world has just stored a Dunking, so get_if cannot give null here. Storing another action
  // first would make this a null dereference.
  p.action.get_if<Dunking>()->style = c.style;
  const kovo_sim::rng::Rng before = w.generator;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);

  // The count is checked for makes only: one draw judges the odds and the launch adds none. For a
  // miss the test leaves the number of draws open.
  if (c.made) {
    EXPECT_EQ(draws::between(before, w.generator), 1u) << "a clean make launches without a draw";
  }
  EXPECT_EQ(w.ball.last_shot_made, c.made);
  // The slam event, the attempt and the dunk count come with a miss too; only the make flags tell
  // the two apart.
  ASSERT_EQ(events_of<event::Slam>(w).size(), 1u);
  EXPECT_EQ(w.stats.team(0, 10), 1);
  EXPECT_EQ(w.stats.team(0, 14), 1);
  ASSERT_TRUE(w.ball.shot.has_value());
  ASSERT_TRUE(w.ball.shot->slam.has_value());
  EXPECT_EQ(w.ball.shot->slam->kind, Basket::kDunk);
  EXPECT_EQ(w.ball.shot->slam->flags, c.flags);
  EXPECT_EQ(w.ball.shot->make, c.made);
  EXPECT_TRUE(w.ball.shot->at_rim);
}

// A dunk rating of 0.5 (50 points) makes 98 in 100 without a finger count and 55 with four fingers;
// 1.0 makes 98 either way.
INSTANTIATE_TEST_SUITE_P(
    Odds, DunkRelease,
    ::testing::Values(
        DunkCase{"Plain", 0.5f, DunkStyle::Normal, std::nullopt, 0xF0, 60, true, 0},
        DunkCase{"PlainMisses", 0.5f, DunkStyle::Normal, std::nullopt, 0xF0, 98, false, 0},
        DunkCase{"AdvancedCountsFourFingers", 0.5f, DunkStyle::Advanced, std::nullopt, 0xF0, 60, false, 1},
        DunkCase{"AdvancedMakesBelow55", 0.5f, DunkStyle::Advanced, std::nullopt, 0xF0, 54, true, 1},
        DunkCase{"OwnSetWithTheChordAllowed", 0.5f, DunkStyle::Normal, 0x001, 0xF0, 60, false, 0},
        DunkCase{"OwnSetWithoutTheChord", 0.5f, DunkStyle::Advanced, 0x002, 0xF0, 60, true, 1},
        DunkCase{"FullRatingFourFingers", 1.0f, DunkStyle::Advanced, std::nullopt, 0xF0, 97, true, 1}),
    [](const ::testing::TestParamInfo<DunkCase>& info) { return info.param.name; });

TEST(ActionStep, ATrailingSidesDunkGetsTheCatchUpBonus) {
  // Four fingers at 50 points make 55 in 100; trailing 0 to 20 in a game to 21 late adds 20.
  for (const std::uint32_t other : {0u, 20u}) {
    // The roll of 70 lies between the two odds: it misses against 55 and goes in against 55 + 20 =
    // 75. At 0 to 0 nobody trails, so that pass of the loop shows the odds without the bonus.
    World w = dunk_world(70);
    w.rules.goal = 0;
    w.goal_scores = {0, other};
    auto& p = w.players[0];
    p.ratings[2] = 0.5f;
    p.action_buttons = 0xF0;
    p.action.get_if<Dunking>()->style = DunkStyle::Advanced;
    tick::Tick t = tick_of(w);
    tick::action_step(w, 0, t);
    EXPECT_EQ(w.ball.last_shot_made, other == 20) << other;
  }
}

TEST(ActionStep, ADunkLeavesTheHandsWithinTheRimsReachAndAboveTheRim) {
  World w = dunk_world(0);
  w.players[0].ratings[2] = 1.0f;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);
  ASSERT_TRUE(w.ball.last_shot_made);
  // Thrown down from 0.28125 ft off the point under the rim toward the ball, raised to 12.46875.
  const float k = 0.28125f / std::sqrt(1.956775f * 1.956775f + 2.0f * 2.0f);
  EXPECT_FLOAT_EQ(w.ball.position[0], 36.75f);
  // The ball starts at 10 ft in dunk_world, so this height is set by the throw and not kept from
  // the hands.
  EXPECT_FLOAT_EQ(w.ball.position[1], 12.46875f);
  // The root is about 2.798, so k is about 0.1005 and the ball's 2 ft to the side shrinks to about
  // 0.201 ft.
  EXPECT_NEAR(w.ball.position[2], 2.0f * k, 1e-5f);
}

TEST(ActionStep, ALeapingDunkIsAnAlleyOopStyledByTheOwnSet) {
  std::optional<std::uint8_t> leaping;
  // Searches the move table for the first fitting row, so the test does not depend on a row's
  // number. Ids without a row give null and are passed over; the loop stops at the first hit.
  for (std::uint8_t id = 0; id < 138 && !leaping; ++id) {
    const auto* row = kovo_sim::body::timing::move_row(id);
    if (row != nullptr && row->leaps() && row->dunk_code() != 21) leaping = id;
  }
  ASSERT_TRUE(leaping.has_value());
  for (const bool allowed : {true, false}) {
    World w = dunk_world(0);
    auto& p = w.players[0];
    p.ratings[2] = 1.0f;
    // This replaces the whole action made by dunk_world, so the style has to be set after it or it
    // would be lost.
    p.action = releasing_dunk(*leaping);
    p.action.get_if<Dunking>()->style = DunkStyle::Advanced;
    // The style stays Advanced in both passes. A flag of 0 in the second one can therefore only
    // come from the own set, which refuses it.
    p.native_dunks = allowed ? 0x001 : 0x000;
    p.action_buttons = 0xF0;
    tick::Tick t = tick_of(w);
    tick::action_step(w, 0, t);
    ASSERT_TRUE(w.ball.shot && w.ball.shot->slam);
    EXPECT_EQ(w.ball.shot->slam->kind, Basket::kAlleyOop);
    EXPECT_EQ(w.ball.shot->slam->flags, allowed ? 1 : 0);
  }
}

TEST(ActionStep, ALayUpDunkIsLaidInWithoutTheDunksDrawOrSlam) {
  World w = dunk_world(0);
  // The action is still a Dunking. This flag alone sends the release down the lay-in's path, with
  // no slam event, no slam on the flight and no dunk in entry 14.
  w.players[0].action.get_if<Dunking>()->layup = true;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);
  EXPECT_TRUE(events_of<event::Slam>(w).empty());
  EXPECT_EQ(w.stats.team(0, 14), 0);
  EXPECT_EQ(w.stats.team(0, 10), 1);  // the lay-in's own attempt
  ASSERT_TRUE(w.ball.shot.has_value());
  EXPECT_TRUE(w.ball.shot->at_rim);
  EXPECT_FALSE(w.ball.shot->slam.has_value());
}

TEST(ActionStep, ALayUpReleaseLaysTheBallIn) {
  World w = three(34.0f, 0.0f);
  w.ball.state = ball::Held{0};
  w.ball.position = {34.5f, 8.0f, 0.0f};
  kovo_sim::body::player::Layup l;
  l.hoop = 0;
  l.release = 8;
  l.tick = 8;
  l.end = 20;
  l.row = 200;
  w.players[0].action = l;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);
  ASSERT_TRUE(w.ball.shot.has_value());
  // This is what sets a lay-in apart from the jump shot above, whose flight starts with at_rim
  // false. Both count one attempt in entry 10.
  EXPECT_TRUE(w.ball.shot->at_rim);
  EXPECT_EQ(w.stats.team(0, 10), 1);
}

// An empty-handed swipe striking on this step, 0.2 s in.
Stealing striking() {
  Stealing s;
  // No Swipe is set, so the strike is timed by the elapsed seconds. The swipes in the turn tests
  // further down carry a Swipe and run by ticks.
  s.elapsed = 0.2f;
  return s;
}

TEST(ActionStep, AStealContactDrawsOnceWhileAnOpponentHoldsTheBall) {
  // The holder of the ball, where the ball is, and how many draws the contact must take.
  struct Case {
    std::size_t holder;
    std::array<float, 3> ball;
    std::size_t draws;
  };
  // Player 1 swipes facing +z from (-10, 0): his reach point is (-10, 3, 4).
  for (const Case c : {Case{0, {-10.0f, 3.0f, 8.0f}, 1},   // out of reach
                       Case{2, {-10.0f, 3.0f, 4.0f}, 0}})  // a team-mate's ball
  {
    // In the first case the ball is 4 ft beyond the reach point and the roll is still drawn, so
    // the draw does not wait for the reach test. In the second the ball lies exactly on the reach
    // point, but player 2 is on the swiper's side and nothing is drawn.
    World w = three(-10.0f, 6.0f);
    w.ball.state = ball::Held{c.holder};
    w.ball.position = c.ball;
    w.players[1].action = striking();
    const kovo_sim::rng::Rng before = w.generator;
    const ball::Ball ball_before = w.ball;
    tick::Tick t = tick_of(w);
    tick::action_step(w, 1, t);
    EXPECT_EQ(draws::between(before, w.generator), c.draws);
    EXPECT_EQ(w.ball, ball_before);
  }
}

TEST(ActionStep, AStealContactWithinReachTakesTheRollToTheSwipe) {
  World w = three(-10.0f, 5.0f);
  w.ball.state = ball::Held{0};
  w.ball.position = {-10.0f, 3.5f, 4.5f};  // 0.71 ft from the reach point
  w.players[1].action = striking();
  const auto g = draws::seeded([](kovo_sim::rng::Rng& r) { return r.next_u32() % 100 == 0; });
  ASSERT_TRUE(g.has_value());
  w.generator = *g;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 1, t);
  // Only the loss of the ball is checked. Whether it ends up loose or in another player's hands is
  // left open.
  EXPECT_NE(w.ball.holder(), std::optional<std::size_t>{0}) << "a roll of 0 always lands";
}

TEST(ActionStep, AReboundLandedWithTheBallAmongTwoOpponentsClearsOut) {
  // The rebound's kind, the x of the second opponent (the first is always 3 ft away), and whether
  // the landing must turn into a clear-out.
  struct Case {
    std::uint8_t kind;
    float second_x;  // the second opponent
    bool clears;
  };
  // Both opponents have to be near: at 3 and 4 ft he clears out, at 3 and 6 ft he does not. Kinds
  // 14 and 15 do not clear out even with both near.
  for (const Case c :
       {Case{2, 4.0f, true}, Case{2, 6.0f, false}, Case{14, 4.0f, false}, Case{15, 4.0f, false}}) {
    World w = body_world_fixture::world_of(
        {{0, 0.0f, 0.0f, 0.0f}, {1, 3.0f, 0.0f, 0.0f}, {1, c.second_x, 0.0f, 0.0f}});
    w.steps = step_fixture::tables();
    w.restart = 0;
    w.ball.state = ball::Held{0};
    ReboundJump r;
    r.script = c.kind;
    // One tick before the end, so this step finishes the jump and he lands holding the ball.
    r.tick = 5;
    r.end = 6;
    w.players[0].action = r;
    tick::Tick t = tick_of(w);
    tick::action_step(w, 0, t);
    // The clear-out shows as a Trick in place of the rebound. The unary plus on the kind prints it
    // as a number, since a uint8_t would be streamed as a character.
    EXPECT_EQ(w.players[0].action.get_if<kovo_sim::body::player::Trick>() != nullptr, c.clears) << +c.kind;
  }
}

// --- Around the action step ------------------------------------------------------------------

namespace turn {

using kovo_sim::body::player::Player;
using kovo_sim::body::swipe::Swipe;

// Player 1 swipes at player 0, who holds the ball; the swipe clips show the rest pose.
World swiping(float x, float z, std::uint16_t tick, bool shown) {
  auto b = body_world_fixture::builder();
  b.play(389, pose_fixture::kStand);
  World w = body_world_fixture::posed_world(
      {{0, x + 3.0f, z, 0.0f}, {1, x, z, 0.0f}, {1, -20.0f, 0.0f, 0.0f}}, b.build());
  w.restart = 0;
  w.ball.state = ball::Held{0};
  // With the ball this far off a contact can draw but never land, so the draw count can be read on
  // its own. The tests that want a hit move the ball in afterwards.
  w.ball.position = {x + 30.0f, 3.0f, z};  // far out of reach
  Swipe s;
  s.script = 0;
  s.record = 389;
  s.tick = tick;
  // The clip the swipe fades in from. Without it, an early tick has a pose but shows no clip yet.
  if (shown) s.from = kovo_sim::body::ClipAt{body_world_fixture::kStanding, 0.0f};
  Stealing st;
  st.swipe = s;
  w.players[1].action = st;
  return w;
}

// Null when the player is not stealing or steals without a Swipe. The pointer leads into the
// world's own action, so it must not be kept across a turn that may replace that action.
const Swipe* swipe_of(const World& w, std::size_t i) {
  const auto* s = w.players[i].action.get_if<Stealing>();
  return s != nullptr && s->swipe ? &*s->swipe : nullptr;
}

TEST(ActionTurn, ASwipeDrawsOnceWhenItsPoseExistsShownOrNot) {
  struct Case {
    const char* name;
    std::uint16_t tick;
    bool from;
    std::uint16_t cooldown;
    std::size_t draws;
  };
  for (const Case c : {Case{"shown", 8, true, 0, 1}, Case{"fading in, nothing shown", 2, false, 0, 1},
                       Case{"first frame", 0, true, 0, 0}, Case{"touch cooldown", 8, true, 3, 0}}) {
    World w = swiping(0.0f, 0.0f, c.tick, c.from);
    // A cooldown that is still running bars the contact and its draw, but the swipe itself plays
    // on.
    w.players[1].catch_wait = c.cooldown;
    const kovo_sim::rng::Rng before = w.generator;
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 1, t);
    EXPECT_EQ(draws::between(before, w.generator), c.draws) << c.name;
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0}) << c.name;
    ASSERT_NE(swipe_of(w, 1), nullptr) << c.name;
    // The swipe moves on by one tick in all four cases, drawn or not.
    EXPECT_EQ(swipe_of(w, 1)->tick, c.tick + 1) << c.name;
    // A contact out of reach does not use the swipe up. `tested` turns true when it lands, as the
    // reach test below checks.
    EXPECT_FALSE(swipe_of(w, 1)->tested) << c.name;
  }
}

TEST(ActionTurn, ASwipeUnderHisOwnBasketNeverReaches) {
  // Player 1 (team 1) swipes at the ball at his hands beside the baseline by the rim of hoop 0,
  // the one team 0 attacks: under his own basket he draws nothing and the ball stays; with the
  // possession the other way the rim is far, and the swipe goes on and draws. So does a stand that
  // throws him back (kind 48 for its first 9 ticks, 49, 50) bar it.
  struct Case {
    const char* name;
    std::array<float, 2> at;
    std::size_t possession;
    std::optional<std::uint8_t> stand;
    std::int16_t stand_tick;
    bool barred;
  };
  // Hoop 0 is at x = 36.75. Spots past it, 37.5 and 38.5, are barred and 36.0 in front is not. The
  // stand cases are played at the centre, far from either rim, so only the stand can bar them; for
  // kind 48 tick 8 is the ninth and last barred tick.
  for (const Case c : {Case{"beside the rim", {37.5f, 1.0f}, 0, std::nullopt, 0, true},
                       Case{"behind the baseline wide", {38.5f, 4.0f}, 0, std::nullopt, 0, true},
                       Case{"possession the other way", {37.5f, 1.0f}, 1, std::nullopt, 0, false},
                       Case{"in front of the rim", {36.0f, 1.0f}, 0, std::nullopt, 0, false},
                       Case{"stand 49", {0.0f, 0.0f}, 0, std::uint8_t{49}, 20, true},
                       Case{"stand 48 early", {0.0f, 0.0f}, 0, std::uint8_t{48}, 8, true},
                       Case{"stand 48 late", {0.0f, 0.0f}, 0, std::uint8_t{48}, 9, false}}) {
    World w = swiping(c.at[0], c.at[1], 8, true);
    w.possession = c.possession;
    // The ball goes from out of reach to half a foot from the swiper, so a barred swipe fails for
    // the rule and not for the distance.
    w.ball.position = {c.at[0], 3.0f, c.at[1] + 0.5f};
    w.players[0].position = {c.at[0] - 0.5f, c.at[1] + 1.0f};
    if (c.stand) {
      kovo_sim::body::player::Stand s;
      s.script = *c.stand;
      s.run.tick = c.stand_tick;
      w.players[1].stand = s;
    }
    const kovo_sim::rng::Rng before = w.generator;
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 1, t);
    // No draw at all is the mark of a barred swipe: the rule is applied before the roll is taken.
    EXPECT_EQ(draws::between(before, w.generator) == 0, c.barred) << c.name;
    // The holder is checked for barred swipes only. One that is allowed may land with whatever
    // roll comes up, as no seed is chosen here.
    if (c.barred) {
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0}) << c.name;
    }
  }
}

TEST(ActionTurn, ASwipeWithinReachLandsAndIsDoneExceptTheTwoHandedSwipesTwentiethReach) {
  struct Case {
    std::uint8_t script;
    std::uint16_t record;
    bool lands;
  };
  // The ball half a foot from the swiping hand: within a standing swipe's 1.5 ft, beyond the
  // 0.075 ft of the two-handed swipe (clips 398 and 399).
  for (const Case c : {Case{0, 389, true}, Case{4, 398, false}}) {
    World w = swiping(0.0f, 0.0f, 8, true);
    // The poses from swiping() know only clip 389, so the set is built again with 398 added for
    // the two-handed case.
    auto b = body_world_fixture::builder();
    b.play(389, pose_fixture::kStand).play(398, pose_fixture::kStand);
    w.poses = std::make_shared<const kovo_sim::body::pose::Poses>(b.build());
    auto& swipe = w.players[1].action.get_if<Stealing>()->swipe;
    swipe->script = c.script;
    swipe->record = c.record;
    Swipe was = *swipe;
    // The contact is judged on the pose of the tick before, so for a swipe at tick 8 the hand is
    // worked out at tick 7. This is also why a swipe at tick 0 draws nothing in the test further
    // up: it has no earlier pose.
    was.tick = 7;
    const auto& p = w.players[1];
    const auto scales = World::scales_of(p);
    const auto pose = w.poses->pose(was.recipe(), scales, World::placement_of(p));
    ASSERT_TRUE(pose.has_value());
    const auto shown = was.shown();
    ASSERT_TRUE(shown.has_value());
    const auto hand =
        kovo_sim::body::pose::hand_point(*pose, shown->first, shown->second, 2, scales, 0.0f, false);
    // Half a foot lies inside 1.5 ft but well outside 1.5 / 20 = 0.075 ft, so the same offset
    // separates the two swipes.
    w.ball.position = {hand[0] + 0.5f, hand[1], hand[2]};
    const auto g = draws::seeded([](kovo_sim::rng::Rng& r) { return r.next_u32() % 100 == 0; });
    ASSERT_TRUE(g.has_value());
    w.generator = *g;
    const kovo_sim::rng::Rng before = w.generator;
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 1, t);
    if (c.lands) {
      EXPECT_NE(w.ball.holder(), std::optional<std::size_t>{0}) << c.record;
      // A landed swipe goes on to draw for what happens to the ball, while a miss takes the
      // contact roll alone.
      EXPECT_GT(draws::between(before, w.generator), 1u) << c.record;
    } else {
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0}) << c.record;
      EXPECT_EQ(draws::between(before, w.generator), 1u) << c.record;
    }
    // After the turn the swipe may be gone, so the flag is checked only if it is still there.
    if (const Swipe* after = swipe_of(w, 1)) {
      EXPECT_EQ(after->tested, c.lands) << c.record;
    }
  }
}

// A standing catch (rebound kind 16) of player 0 at the centre facing +z: without poses his hand is
// 1.35186 x 1.2 ft ahead and 7.477089 x 1.2 ft up.
World rebounding(bool shot, bool touched) {
  World w = body_world_fixture::world_of({{0, 0.0f, 0.0f, 0.0f}, {1, 20.0f, 0.0f, 0.0f}});
  w.steps = step_fixture::tables();
  w.restart = 0;
  ReboundJump r;
  r.script = 16;
  r.end = 59;
  w.players[0].action = r;
  // The ball sits exactly on his hand point, about 8.97 ft up and 1.62 ft ahead, so reach never
  // decides these tests.
  w.ball.position = {0.0f, 7.477089f * 1.2f, 1.35186f * 1.2f};
  if (shot) {
    // A shot by player 1 at hoop 1, with the possession to match. `touched` then decides whether
    // the catch has to be rolled for.
    w.ball.state = ball::Shot{};
    ball::ShotFlight f;
    f.shooter = 1;
    f.hoop = 1;
    w.ball.shot = f;
    w.ball.touched = touched;
    w.possession = 1;
  }
  return w;
}

TEST(ActionTurn, ALooseReboundIsCaughtWithoutARoll) {
  // A shot nobody has touched is taken like a loose ball. No roll is arranged for either pass, so
  // the catch does not hang on a chosen seed.
  for (const bool shot : {false, true}) {
    World w = rebounding(shot, false);
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 0, t);
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0});
    EXPECT_EQ(events_of<event::Pickup>(w).size(), 1u);
  }
}

TEST(ActionTurn, ATouchedShotIsRolledFiveToNinetyAndAFumbleBarsTheJump) {
  struct Case {
    float rating;
    std::uint32_t roll;
    bool caught;
  };
  // Ratings 0 give a chance of 5 (not 0), 0.5 give 50, 1.0 give 90 (not 99).
  for (const Case c : {Case{0.0f, 5, true}, Case{0.0f, 6, false}, Case{0.5f, 50, true}, Case{0.5f, 51, false},
                       Case{1.0f, 90, true}, Case{1.0f, 91, false}}) {
    World w = rebounding(true, true);
    // All ratings get the same value, so the test does not depend on which of them the catch
    // reads.
    w.players[0].ratings.fill(c.rating);
    const auto g = draws::seeded([&](kovo_sim::rng::Rng& r) { return r.next_u32() % 100 == c.roll; });
    ASSERT_TRUE(g.has_value());
    w.generator = *g;
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 0, t);
    // He catches when the roll is at most the chance: with a chance of 5, a 5 is caught and a 6 is
    // not. The dunk's odds differ here, as a roll equal to them misses.
    EXPECT_EQ(w.ball.holder().has_value(), c.caught) << c.rating << " " << c.roll;
    const auto* jump = w.players[0].action.get_if<ReboundJump>();
    if (!c.caught) {
      ASSERT_NE(jump, nullptr);
      EXPECT_TRUE(jump->barred);
      // A barred jump never catches again, and never rolls again.
      const kovo_sim::rng::Rng before = w.generator;
      // The second turn runs on the same world with the ball still at his hand, so only the bar
      // can stop the catch.
      tick::action_turn(w, 0, t);
      EXPECT_FALSE(w.ball.holder().has_value());
      EXPECT_EQ(draws::between(before, w.generator), 0u);
    }
  }
}

TEST(ActionTurn, ATouchedShotAtTheRimIsNotCaught) {
  World w = rebounding(true, true);
  // The ball over the centre of the possessing side's hoop, the standing catch beside it.
  w.ball.position = {-36.75f, 8.97f, 0.5f};
  // He stands 1.62 ft behind the ball and faces +z, which puts his hand right on it, half a foot
  // from the hoop's centre. Only the rule about the rim can refuse the catch, and the zero draws
  // show that it comes before the roll.
  w.players[0].position = {-36.75f, 0.5f - 1.35186f * 1.2f};
  const kovo_sim::rng::Rng before = w.generator;
  tick::Tick t = tick_of(w);
  tick::action_turn(w, 0, t);
  EXPECT_FALSE(w.ball.holder().has_value());
  EXPECT_EQ(draws::between(before, w.generator), 0u);
}

// A jump shot of row 0 (gate frame 26, fade-away allowed) whose gate comes on this step.
World gated(std::uint8_t level = 0) {
  World w = three(20.0f, 0.0f);
  w.ball.state = ball::Held{0};
  Shooting s;
  s.script = 0;
  s.gate = 26;
  // Gate and tick are equal and the release is four ticks off, so this step decides at the gate
  // and cannot shoot.
  s.tick = 26;
  s.release = 30;
  s.end = 40;
  s.latest = 47;
  // Above 0 this is a special-move shot, which goes through the gate without turning into a fake
  // although the button is up.
  s.brevanto = level;
  w.players[0].action = s;
  // Height and hold state start away from 0 and 255, the values a fake must leave, so the test can
  // see that they are reset.
  w.players[0].height = 1.0f;
  w.players[0].hold_state = 1;
  return w;
}

TEST(ActionTurn, TheShotGateTurnsAReleasedShootButtonIntoAPumpFake) {
  struct Case {
    const char* name;
    std::uint16_t buttons;
    std::uint8_t level;
    bool fake;
  };
  for (const Case c : {Case{"released", 0, 0, true}, Case{"held", kovo_sim::input::button::kShoot, 0, false},
                       Case{"special-move shot", 0, 1, false}}) {
    World w = gated(c.level);
    tick::Tick t = tick_of(w);
    t.inputs[0].buttons = c.buttons;
    tick::action_turn(w, 0, t);
    const auto* fake = w.players[0].action.get_if<kovo_sim::body::player::PumpFake>();
    EXPECT_EQ(fake != nullptr, c.fake) << c.name;
    EXPECT_EQ(events_of<event::PumpFake>(w).size(), c.fake ? 1u : 0u) << c.name;
    EXPECT_EQ(w.stats.fake_pending, c.fake) << c.name;
    // A fake marks both teams as changed. For the other cases this asks only that they are not
    // both marked.
    EXPECT_EQ(w.teams[0].changed && w.teams[1].changed, c.fake) << c.name;
    EXPECT_EQ(w.combo.pump_fake, c.fake) << c.name;
    if (c.fake) {
      EXPECT_EQ(fake->script, 0);
      // The fake takes over at the gate's frame 26 and has already moved on by one tick when the
      // turn ends.
      EXPECT_EQ(fake->tick, 27);
      EXPECT_EQ(w.players[0].height, 0.0f);
      EXPECT_EQ(w.players[0].hold_state, 255);
    } else {
      EXPECT_NE(w.players[0].action.get_if<Shooting>(), nullptr) << c.name;
    }
  }
}

TEST(ActionTurn, TheShotGateFadesAwayWhenTheStickPointsFromTheHoop) {
  // The stick full left (-x), away from hoop 0.
  World w = gated();
  tick::Tick t = tick_of(w);
  // The gate reads the stick from the tick's input. t.stick, which the walk goes by, is left alone
  // here.
  t.inputs[0].move_word = 0x0081;
  tick::action_turn(w, 0, t);
  const auto* s = w.players[0].action.get_if<Shooting>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->fade);
  EXPECT_EQ(s->script, 15);
  // The fade's row counts from the gate, so its times are added to 26: a new gate at 41, release
  // at 45, latest at 56 and end at 61. The old release at 30 no longer applies.
  EXPECT_EQ(s->release, 26 + 19);
  EXPECT_EQ(s->end, 26 + 35);
  EXPECT_EQ(s->gate, 26 + 15);
  EXPECT_EQ(s->latest, 26 + 30);
  EXPECT_TRUE(events_of<event::PumpFake>(w).empty());
}

TEST(ActionTurn, AScoopWithinReachTakesTheLooseBall) {
  using kovo_sim::body::steps::Table;
  struct Case {
    const char* name;
    std::uint32_t restart;
    bool held;
    bool takes;
  };
  for (const Case c : {Case{"live", 0, false, true}, Case{"held by another", 0, true, false},
                       Case{"restart without its drive", 1, false, false}}) {
    World w = three(0.0f, 0.0f);
    // The script is one mark followed by the end, so a single turn reaches both: the mark is the
    // only point where he can take the ball, and the run is over when the turn returns.
    w.steps = step_fixture::tables({{{Table::Scoop, 0}, {step_fixture::mark(0x40), step_fixture::end()}}});
    w.restart = c.restart;
    w.ball.state = c.held ? ball::BallState{ball::Held{1}} : ball::BallState{ball::Loose{}};
    kovo_sim::body::player::Scoop scoop;
    scoop.play.facing = 512;
    w.players[0].action = scoop;
    tick::Tick t = tick_of(w);
    tick::action_turn(w, 0, t);
    // The scoop ends in all three cases; whether he got the ball makes no difference to the run.
    EXPECT_TRUE(w.players[0].action.is_none()) << c.name << ": the run ended";
    EXPECT_EQ(w.ball.holder() == std::optional<std::size_t>{0}, c.takes) << c.name;
    EXPECT_EQ(events_of<event::Pickup>(w).size(), c.takes ? 1u : 0u) << c.name;
  }
}

TEST(ActionTurn, AnOpenCatchDriftsAndTurnsTowardItsCatchFacing) {
  World w = three(0.0f, 0.0f);
  kovo_sim::Catching c;
  c.player = 0;
  c.drift = {0.25f, -0.5f};
  c.value = 256;  // facing -x; he faces +z (512)
  w.catching = c;
  w.players[0].speed = 3.0f;
  tick::Tick t = tick_of(w);
  tick::action_turn(w, 0, t);
  EXPECT_EQ(w.players[0].position, (std::array<float, 2>{0.25f, -0.5f}));
  // The drift takes the place of his walk, so the speed of 3 he came with is dropped and he moves
  // by exactly the drift.
  EXPECT_EQ(w.players[0].speed, 0.0f);
  // A quarter turn is 256 steps, so 46 steps are about 16 degrees in one tick. The facing closes
  // in on 256 bit by bit, while the heading below is set to it at once.
  EXPECT_EQ(kovo_sim::angle::steps_of_facing_wrapped(w.players[0].facing), 512u - 46u);
  EXPECT_EQ(kovo_sim::angle::steps_of_facing_wrapped(w.players[0].heading), 256u);

  // A catch that holds the ball neither drifts nor turns.
  World held = three(0.0f, 0.0f);
  // This flag marks a catch that already holds the ball. The rest of the record is unchanged, so
  // it alone stops the drift and the turn.
  c.flags[1] = true;
  held.catching = c;
  tick::action_turn(held, 0, t);
  EXPECT_EQ(held.players[0].position, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(kovo_sim::angle::steps_of_facing_wrapped(held.players[0].facing), 512u);
}

}  // namespace turn

// The hand a holder carries the ball in after his action step: a trick's row list at the frame
// its run shows (the last byte once the frame passes the end), the hand clip's list while he
// dribbles two-handed, the standing flair list, and nothing in any other action. Byte 1 puts the
// ball in hand 2, byte 2 in hand 1; 0 and 3 leave it. (The action step restarts a standing
// player's locomotion frame at 0, and a walker's frame moves on: those lists are read at 0 or
// hold one byte throughout.)
TEST(ActionTurn, TheBallHandFollowsTricksDribblesAndTheFlair) {
  using kovo_sim::body::gait_select::GaitConfig;
  using kovo_sim::body::player::Trick;
  // What player 0 is doing when the turn starts; the switch below sets up the world and the tick
  // for it.
  enum class Doing { Trick, TrickBlending, TrickEnded, Dribble, Stand, Passing };
  struct Case {
    const char* name;
    Doing doing;
    std::uint16_t trick_id;
    float frame;  // the trick's shown frame
    bool holder;
    std::uint8_t side_before;
    std::uint8_t side_after;
  };
  const Case cases[] = {
      {"in a trick, byte 2 at frame 2", Doing::Trick, 7, 2.7f, true, 2, 1},
      {"in a trick past its list, the last byte (0)", Doing::Trick, 7, 40.0f, true, 2, 2},
      {"in a trick at frame 1, byte 1", Doing::Trick, 7, 1.0f, true, 1, 2},
      {"a fading trick reads the fade's target frame", Doing::TrickBlending, 7, 0.0f, true, 1, 2},
      {"a trick without a row reads nothing", Doing::Trick, 8, 1.0f, true, 1, 1},
      {"a trick ended this tick, at its last frame", Doing::TrickEnded, 7, 2.0f, true, 2, 1},
      {"not the holder", Doing::Trick, 7, 2.0f, false, 2, 2},
      {"dribbling two-handed: the hand clip's list", Doing::Dribble, 0, 0.0f, true, 1, 2},
      {"standing: the flair list", Doing::Stand, 0, 0.0f, true, 1, 2},
      {"any other action reads nothing", Doing::Passing, 0, 0.0f, true, 1, 1},
  };
  GaitConfig g;
  // No case plays row 6. A lookup that took the first entry instead of row 7 would read 1 at frame
  // 2, leave the ball in hand 2 and fail the first case.
  g.row_hands.push_back({6, {std::vector<std::uint8_t>{1, 1, 1}, std::vector<std::uint8_t>{2}}});
  // The first list is the one read. Frame 2.7 falls on index 2, byte 2, and gives hand 1; frame 40
  // is past the end and takes the last byte, 0, which changes nothing. The second list would give
  // hand 2 throughout.
  g.row_hands.push_back({7, {std::vector<std::uint8_t>{0, 1, 2, 0}, std::vector<std::uint8_t>{1, 1, 1, 1}}});
  g.record_hands.push_back({65, {1, 1, 1, 1}});  // the first hand clip
  // Only the first byte is 1, so a standing player must be read at frame 0: any later frame would
  // give 2 and put the ball in hand 1.
  g.flair_hands = {1, 2, 2, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = three(10.0f, 0.0f);
    w.gait = std::make_shared<const GaitConfig>(g);
    // When player 1 has the ball, the byte 2 at frame 2 would move it to hand 1, but player 0's
    // side must stay as it was.
    w.ball.state = ball::Held{c.holder ? 0u : 1u};
    tick::Tick t = tick_of(w);
    auto& p = w.players[0];
    p.gait.side = c.side_before;
    Trick trick;
    trick.id.script = c.trick_id;
    trick.play.run.record = 100;
    trick.play.run.frame = c.frame;
    switch (c.doing) {
      // The run's own frame is 0 in this case, whose byte 0 would leave the side at 1. Only the
      // fade's target frame 1, byte 1, gives the expected hand 2.
      case Doing::TrickBlending:
        // Fading into frame 1 of record 101.
        trick.play.run.span = kovo_sim::body::trick::Span{true, 4, 1, 0.0f, 1, 101, 0};
        p.action = trick;
        break;
      case Doing::Trick:
        p.action = trick;
        break;
      // He has no action any more. The tick's notes carry the row and the last frame of the trick
      // that has ended, so its list is still read once.
      case Doing::TrickEnded:
        t.trick_note[0] = c.trick_id;
        t.trick_frame[0] = c.frame;
        break;
      case Doing::Dribble:
        t.inputs[0].set_words(512, 64);
        // The same push goes into the input, the turn's stick and the walking input, so he keeps
        // moving and the dribble's list is read, not the standing one.
        t.stick[0] = t.inputs[0].move_word;
        t.walking[0] = t.inputs[0];
        p.gait.moving = true;
        p.gait.class_bits = 0x400;
        p.gait.holding = 1;
        break;
      case Doing::Stand:
        break;
      // A pass is neither a trick nor standing. If the flair list were read here, its first byte
      // would move the ball from hand 1 to hand 2.
      case Doing::Passing: {
        kovo_sim::body::player::Passing pass;
        pass.row = 61;
        p.action = pass;
        break;
      }
    }
    tick::action_turn(w, 0, t);
    EXPECT_EQ(w.players[0].gait.side, c.side_after);
  }
}

}  // namespace
}  // namespace action_tick_test

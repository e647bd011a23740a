// The action step of a player's turn: the releases of jump shots, dunks, lay-ups and the
// empty-handed swipe, with their draws, box score and events, and the clear-out after a rebound.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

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
  World w = body_world_fixture::world_of({{0, x, z, 0.0f}, {1, -10.0f, 0.0f, 0.0f}, {1, -20.0f, 0.0f, 0.0f}});
  w.steps = step_fixture::tables();
  w.restart = 0;
  return w;
}

tick::Tick tick_of(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  return t;
}

// A jump shot whose release frame comes on this step.
Shooting releasing_shot() {
  Shooting s;
  s.hoop = 0;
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
  d.row = row;
  d.from = {33.0f, 0.0f};
  d.to = {35.0f, 0.0f};
  return d;
}

template <class E>
std::vector<E> events_of(const World& w) {
  std::vector<E> out;
  for (const auto& e : w.events) {
    if (const auto* x = e.get_if<E>()) out.push_back(*x);
  }
  return out;
}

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
  const std::uint32_t points = c.long_range ? 2 : 1;
  EXPECT_EQ(shots[0].player, 0u);
  EXPECT_EQ(shots[0].hoop, 0u);
  EXPECT_EQ(shots[0].points, points);
  ASSERT_TRUE(std::holds_alternative<ball::Shot>(w.ball.state));
  ASSERT_TRUE(w.ball.shot.has_value());
  EXPECT_EQ(w.ball.shot->points, points);
  EXPECT_FALSE(w.ball.shot->slam.has_value());
  EXPECT_FALSE(w.ball.shot->at_rim);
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
    World dunker = w;
    dunker.players[0].action = releasing_dunk();
    for (World* x : {&w, &dunker}) {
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

// A dunk whose draw, taken mod 100, is `roll`.
World dunk_world(std::uint32_t roll) {
  World w = three(34.0f, 0.0f);
  w.ball.state = ball::Held{0};
  w.ball.position = {36.75f, 10.0f, 2.0f};
  w.players[0].action = releasing_dunk();
  const auto g = draws::seeded([&](kovo_sim::rng::Rng& r) { return r.next_u32() % 100 == roll; });
  if (g) w.generator = *g;
  return w;
}

struct DunkCase {
  const char* name;
  float rating;
  DunkStyle style;
  std::optional<std::uint16_t> own_set;
  std::uint16_t buttons;
  std::uint32_t roll;
  bool made;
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
  p.action.get_if<Dunking>()->style = c.style;
  const kovo_sim::rng::Rng before = w.generator;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);

  if (c.made) {
    EXPECT_EQ(draws::between(before, w.generator), 1u) << "a clean make launches without a draw";
  }
  EXPECT_EQ(w.ball.last_shot_made, c.made);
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

TEST(ActionStep, ADunkLeavesTheHandsWithinTheRimsReachAndAboveTheRim) {
  World w = dunk_world(0);
  w.players[0].ratings[2] = 1.0f;
  tick::Tick t = tick_of(w);
  tick::action_step(w, 0, t);
  ASSERT_TRUE(w.ball.last_shot_made);
  // Thrown down from 0.28125 ft off the point under the rim toward the ball, raised to 12.46875.
  const float k = 0.28125f / std::sqrt(1.956775f * 1.956775f + 2.0f * 2.0f);
  EXPECT_FLOAT_EQ(w.ball.position[0], 36.75f);
  EXPECT_FLOAT_EQ(w.ball.position[1], 12.46875f);
  EXPECT_NEAR(w.ball.position[2], 2.0f * k, 1e-5f);
}

TEST(ActionStep, ALeapingDunkIsAnAlleyOopStyledByTheOwnSet) {
  std::optional<std::uint8_t> leaping;
  for (std::uint8_t id = 0; id < 138 && !leaping; ++id) {
    const auto* row = kovo_sim::body::timing::move_row(id);
    if (row != nullptr && row->leaps() && row->dunk_code() != 21) leaping = id;
  }
  ASSERT_TRUE(leaping.has_value());
  for (const bool allowed : {true, false}) {
    World w = dunk_world(0);
    auto& p = w.players[0];
    p.ratings[2] = 1.0f;
    p.action = releasing_dunk(*leaping);
    p.action.get_if<Dunking>()->style = DunkStyle::Advanced;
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
  EXPECT_TRUE(w.ball.shot->at_rim);
  EXPECT_EQ(w.stats.team(0, 10), 1);
}

// An empty-handed swipe striking on this step, 0.2 s in.
Stealing striking() {
  Stealing s;
  s.elapsed = 0.2f;
  return s;
}

TEST(ActionStep, AStealContactDrawsOnceWhileAnOpponentHoldsTheBall) {
  struct Case {
    std::size_t holder;
    std::array<float, 3> ball;
    std::size_t draws;
  };
  // Player 1 swipes facing +z from (-10, 0): his reach point is (-10, 3, 4).
  for (const Case c : {Case{0, {-10.0f, 3.0f, 8.0f}, 1},   // out of reach
                       Case{2, {-10.0f, 3.0f, 4.0f}, 0}})  // a team-mate's ball
  {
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
  EXPECT_NE(w.ball.holder(), std::optional<std::size_t>{0}) << "a roll of 0 always lands";
}

TEST(ActionStep, AReboundLandedWithTheBallAmongTwoOpponentsClearsOut) {
  struct Case {
    std::uint8_t kind;
    float second_x;  // the second opponent
    bool clears;
  };
  for (const Case c :
       {Case{2, 4.0f, true}, Case{2, 6.0f, false}, Case{14, 4.0f, false}, Case{15, 4.0f, false}}) {
    World w = body_world_fixture::world_of(
        {{0, 0.0f, 0.0f, 0.0f}, {1, 3.0f, 0.0f, 0.0f}, {1, c.second_x, 0.0f, 0.0f}});
    w.steps = step_fixture::tables();
    w.restart = 0;
    w.ball.state = ball::Held{0};
    ReboundJump r;
    r.script = c.kind;
    r.tick = 5;
    r.end = 6;
    w.players[0].action = r;
    tick::Tick t = tick_of(w);
    tick::action_step(w, 0, t);
    EXPECT_EQ(w.players[0].action.get_if<kovo_sim::body::player::Trick>() != nullptr, c.clears) << +c.kind;
  }
}

}  // namespace

// Catch moves, scoops, pick-up reach, hand-overs and containment, in small worlds with the
// synthetic poses (the dribble clip's root moves 0.125 ft along per frame) and hand-written catch
// programs.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace catches_test {
namespace {

using body::steps::Table;
using body_world_fixture::Spot;
using step_fixture::Program;
namespace sf = step_fixture;

// One sixtieth of a second as a float, so the expected drift can be written as speed times tick
// and compared exactly.
constexpr float kTick = 0.016666668f;

// Row 0 a stand catch (first step of kind 4) sweeping the dribble clip; row 1 a run catch (first
// step of kind 13) that holds still; both end on their sixth tick.
Program stand_catch() {
  return {sf::cue4(), sf::blend(pose_fixture::kDribble, 0, 0), sf::sweep(8, 8), sf::go_to(5), sf::end(),
          sf::end()};
}
Program run_catch() {
  return {sf::flag(1), sf::blend(pose_fixture::kDribble, 0, 0), sf::sweep(0, 5), sf::end()};
}

// Player 0 is the receiver under test and player 1 an opponent at the origin. The given rows go
// into the step tables, so a test reads its program through the same row lookup that catch_step
// uses.
World catch_court(std::vector<std::pair<std::pair<Table, std::size_t>, Program>> rows, Spot receiver) {
  World w = body_world_fixture::posed_world({receiver, {1, 0.0f, 0.0f}}, body_world_fixture::poses(),
                                            sf::tables(std::move(rows)));
  // Zero stands for live play; the containment cases further down use 1 for a restart.
  w.restart = 0;
  return w;
}

// A fresh record for player 0: apart from the row it keeps its defaults, so the first catch_step
// given it begins the program. Later calls have to pass `*w.catching` back in to carry on from
// there.
Catching record(std::uint8_t row) {
  Catching c;
  c.player = 0;
  c.row = row;
  return c;
}

// The drift is the player's velocity for one tick, taken when the catch begins: 6 ft/s along +z
// gives 0.1 ft a tick.
TEST(CatchStep, ARunCatchSetsItsDriftOnceOnItsFirstStep) {
  World w = catch_court({{{Table::Catch, 1}, run_catch()}}, {0, 10.0f, 0.0f});
  w.players[0].speed = 6.0f;  // along +z
  w.catch_step(0, record(1));
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_EQ(w.catching->drift[0], 0.0f);
  EXPECT_EQ(w.catching->drift[1], 6.0f * kTick);

  // Doubling the speed between steps shows that the stored drift is reused: working it out again
  // would give 0.2 ft instead of 0.1.
  w.players[0].speed = 12.0f;
  w.catch_step(0, *w.catching);
  EXPECT_EQ(w.catching->drift[1], 6.0f * kTick);
  // The drift is only stored in the record. Two steps leave the player in place, so catch_step
  // does not itself add it to the position.
  EXPECT_EQ(w.players[0].position, (std::array<float, 2>{10.0f, 0.0f}));  // no root motion
}

TEST(CatchStep, AStandCatchFollowsTheRootAndKeepsInsideTheCourtOnEveryStep) {
  // Facing -pi/2 (step 256) turns the clip's along-track into +x: 0.125 x 1.2 ft a frame.
  World w = catch_court({{{Table::Catch, 0}, stand_catch()}}, {0, 47.7f, 40.0f, -1.5707964f});
  // A speed that would give a run catch a drift of 0.1 ft, so the zero drift checked below comes
  // from the kind of catch and not from a standing player.
  w.players[0].speed = 6.0f;
  w.catch_step(0, record(0));
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_EQ(w.catching->drift, (std::array<float, 2>{}));  // a stand catch never drifts
  EXPECT_EQ(w.players[0].position[1], 32.5f);              // clamped on the first step

  std::vector<float> xs;
  // With the call above this makes at most five steps, one short of the sixth tick that ends the
  // row, so the record is still there for the last drift check.
  for (int k = 0; k < 4 && w.catching; ++k) {
    w.catch_step(0, *w.catching);
    xs.push_back(w.players[0].position[0]);
  }
  ASSERT_GE(xs.size(), 2u);
  // The first step adds no root motion, so after the second x is one frame on: 47.7 + 0.125 x 1.2
  // = 47.85. The next frame reaches about 48.0, and those after it would pass 48 without the
  // clamp.
  EXPECT_NEAR(xs[0], 47.7f + 0.125f * angle::body_scale(10.2011f), 1e-4f);
  for (const float x : xs) EXPECT_LE(x, 48.0f);
  EXPECT_EQ(xs.back(), 48.0f);
  EXPECT_EQ(w.catching->drift, (std::array<float, 2>{}));
}

TEST(CatchStep, FlagsHoldAndReleaseTheBallAndTheRunsEndClearsTheRecord) {
  // `held` is flag 1 of the catch record and `busy` is body flag 1 of the player. The two are set
  // separately, so a case can hold the ball with free hands.
  struct Case {
    const char* name;
    Program program;
    bool held_before;
    bool held, busy, present;
  };
  // Mark bit 0x200 sets held; a mark without it leaves held as it was, which is why those cases
  // start from true. Bit 0x800 alone decides busy: 0x810 contains it, 0x10 does not.
  const Case cases[] = {
      {"held with busy hands",
       {sf::mark(0x200 | 0x800), sf::keep_record(0), sf::sweep(1, 9)},
       false,
       true,
       true,
       true},
      {"held, hands free", {sf::mark(0x200), sf::sweep(1, 9)}, false, true, false, true},
      {"other flags: busy only", {sf::mark(0x810), sf::sweep(1, 9)}, true, true, true, true},
      {"other flags without 0x800 free the hands",
       {sf::mark(0x10), sf::sweep(1, 9)},
       true,
       true,
       false,
       true},
      {"the release flag lets go",
       {sf::mark(0x200), sf::release(0x2), sf::sweep(1, 9)},
       false,
       false,
       false,
       true},
      {"an ended run leaves no record", {sf::end()}, true, true, false, false},
  };
  for (const Case& c : cases) {
    World w = catch_court({{{Table::Catch, 2}, c.program}}, {0, 10.0f, 0.0f});
    // Cleared first, so a busy result can only come from this step.
    w.players[0].body_flags[1] = 0;
    Catching r = record(2);
    r.flags[1] = c.held_before;
    w.catch_step(0, r);
    EXPECT_EQ(w.catching.has_value(), c.present) << c.name;
    if (w.catching) {
      EXPECT_EQ(w.catching->flags[1], c.held) << c.name;
    }
    EXPECT_EQ(w.players[0].body_flags[1] != 0, c.busy) << c.name;
  }
}

// Headings map to 1024 steps a turn with 512 at heading 0. The ball lies along +x, a heading of
// pi/2, so the value is 512 + 256 = 768.
TEST(CatchStep, TurnsToTheBallWhenItsStepAsksAndDrawsNothing) {
  World w = catch_court({{{Table::Catch, 38}, {sf::flag(5), sf::sweep(1, 9)}}}, {0, 10.0f, 0.0f});
  w.ball.position = {13.0f, 4.0f, 0.0f};  // straight along +x
  // Comparing the whole generator before and after catches even a single random draw, which would
  // shift the draws that follow.
  const rng::Rng before = w.generator;
  w.catch_step(0, record(60));  // rows past 38 read row 38
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_NEAR(w.players[0].heading, 1.5707964f, 1e-6f);
  EXPECT_EQ(w.catching->value, std::optional<std::int32_t>{768});
  EXPECT_EQ(w.generator, before);
}

// The result is the remaining seconds times 60, kept between 1 and 255: 0.5 s gives 30, zero or
// less gives 1, and 10 s would be 600 but stops at 255. A NaN remaining time gives 60, the count
// for the 1.0 s that the other two entries hold.
TEST(CatchArrivalTicks, CountsTheFlightsTicksLeft) {
  struct Case {
    std::array<float, 3> clock;  // remaining, duration, initial
    std::uint8_t ticks;
  };
  const Case cases[] = {
      {{0.5f, 1.0f, 1.0f}, 30},          {{2.0f / 60.0f, 1.0f, 1.0f}, 2}, {{1.0f / 60.0f, 1.0f, 1.0f}, 1},
      {{0.0f, 1.0f, 1.0f}, 1},           {{-0.5f, 1.0f, 1.0f}, 1},        {{10.0f, 10.0f, 10.0f}, 255},
      {{std::nanf(""), 1.0f, 1.0f}, 60},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::world_of({{0, 0.0f, 0.0f}});
    w.ball.flight_time = c.clock;
    EXPECT_EQ(w.catch_arrival_ticks(), c.ticks) << c.clock[0];
  }
}

// The horizontal velocity is replaced by the offset to the player over 15/60 s: from 2 ft away on
// an axis the ball moves at 8 ft/s. The old horizontal velocity is dropped, while the vertical one
// is kept.
TEST(Scoop, BringsTheBallInFifteenTicksFromAnyDistance) {
  for (const float d : {0.5f, 2.0f, 7.25f}) {
    World w = body_world_fixture::posed_world({{1, 5.0f, -3.0f}, {0, 0.0f, 0.0f}});
    w.ball.state = ball::Loose{};
    w.ball.position = {5.0f + d, 1.0f, -3.0f + d};
    w.ball.velocity = {3.0f, -2.0f, 1.0f};
    w.players[0].speed = 9.0f;
    w.start_scoop(0);
    const auto& b = w.ball;
    EXPECT_NEAR(b.position[0] + b.velocity[0] * 15.0f / 60.0f, 5.0f, 1e-5f) << d;
    EXPECT_NEAR(b.position[2] + b.velocity[2] * 15.0f / 60.0f, -3.0f, 1e-5f) << d;
    EXPECT_EQ(b.velocity[1], -2.0f) << d;
    // The credit holds the player's index, 0, and not the team, which is 1 here.
    EXPECT_EQ(b.credit[1], std::optional<std::uint8_t>{0}) << d;
    EXPECT_FALSE(b.long_range[1]) << d;
    EXPECT_EQ(w.players[0].speed, 0.0f) << d;
    EXPECT_NEAR(w.players[0].heading, 0.7853982f, 1e-6f) << d;  // toward the ball, +x +z
    const auto* scoop = w.players[0].action.get_if<body::player::Scoop>();
    ASSERT_NE(scoop, nullptr) << d;
    // Heading pi/4 on the 1024-step circle: 512 + 128 = 640.
    EXPECT_EQ(scoop->play.facing, 640) << d;
    EXPECT_EQ(scoop->play.run, body::trick::Run{}) << d;
  }
}

TEST(Scoops, OnlyALowSlowBallForAPlayerOnTheFloor) {
  struct Case {
    const char* name;
    float height, vy, player_height;
    body::player::Action action;
    bool scoops;
  };
  // What matters is whether the reaction has a clip to start from. With one set the scoop is
  // refused; a default Reacting has none and allows it.
  body::trick::Reacting faded;
  faded.from = body::ClipAt{65, 1.0f};
  // The height limit of 2.5 ft is inclusive, while the vertical speed must stay under 8.8 ft/s
  // both up and down. The player has to be exactly on the floor: 0.01 ft is already too high.
  const Case cases[] = {
      {"2.5 ft up, rising at 8.79 ft/s", 2.5f, 8.79f, 0.0f, body::player::None{}, true},
      {"falling at 8.79 ft/s", 2.5f, -8.79f, 0.0f, body::player::None{}, true},
      {"at 8.8 ft/s", 2.5f, 8.8f, 0.0f, body::player::None{}, false},
      {"falling at 8.8 ft/s", 2.5f, -8.8f, 0.0f, body::player::None{}, false},
      {"too high", 2.51f, 0.0f, 0.0f, body::player::None{}, false},
      {"the player in the air", 1.0f, 0.0f, 0.01f, body::player::None{}, false},
      {"already scooping", 1.0f, 0.0f, 0.0f, body::player::Scoop{}, false},
      {"reacting from nothing", 1.0f, 0.0f, 0.0f,
       body::player::Stumbling{0.0f, 0.0f, body::trick::Reacting{}}, true},
      {"reacting from a clip", 1.0f, 0.0f, 0.0f, body::player::Stumbling{0.0f, 0.0f, faded}, false},
      {"an inert reaction", 1.0f, 0.0f, 0.0f, body::player::Stumbling{}, false},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::world_of({{0, 0.0f, 0.0f}});
    w.ball.position = {1.0f, c.height, 0.0f};
    w.ball.velocity = {0.0f, c.vy, 0.0f};
    w.players[0].height = c.player_height;
    w.players[0].action = c.action;
    EXPECT_EQ(w.scoops(0), c.scoops) << c.name;
  }
}

// Bones 4 and 8 are the low ends, 15 and 21 the high ones. The NaN in bone 19 must not spoil the
// upper limit: with `high` at 6.0 that limit is still 7.0.
body::pose::WorldPose feet_and_hands(float low, float low2, float high) {
  body::pose::WorldPose p;
  for (auto& b : p.bones) b.position = {0.0f, 3.0f, 0.0f};
  p.bones[4].position[1] = low;
  p.bones[8].position[1] = low2;
  p.bones[15].position[1] = high;
  p.bones[19].position[1] = std::nanf("");
  p.bones[21].position[1] = high - 0.5f;
  return p;
}

TEST(PickupReach, WithinThreeFeetAndBetweenFeetAndHandsOrAFootFromEither) {
  struct Case {
    const char* name;
    float distance, ball_height, low2;
    bool reaches;
  };
  const float nan = std::nanf("");
  // The span runs from the lower foot minus 1 ft to the highest hand plus 1 ft. With feet at 0.5
  // and 0.25 the floor of it is -0.75, so -0.75 passes and -0.8 fails. Distance counts along the
  // ground only, since a ball 7 ft up is still reached from 1 ft away.
  const Case cases[] = {
      {"3.00 ft away", 3.0f, 3.0f, 0.5f, true},
      {"3.01 ft away", 3.01f, 3.0f, 0.5f, false},
      {"a foot over the hands", 1.0f, 7.0f, 0.5f, true},
      {"just past a foot over the hands", 1.0f, 7.01f, 0.5f, false},
      {"a foot under the lower foot", 1.0f, -0.5f, 0.5f, true},
      {"the lower foot counts", 1.0f, -0.75f, 0.25f, true},
      {"past a foot under the feet", 1.0f, -0.8f, 0.25f, false},
      {"bone 8 NaN: bone 4 alone", 1.0f, -0.25f, nan, true},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::world_of({{0, 0.0f, 0.0f}});
    w.ball.position = {c.distance, c.ball_height, 0.0f};
    EXPECT_EQ(w.pickup_reach(0, feet_and_hands(0.5f, c.low2, 6.0f)), c.reaches) << c.name;
  }
}

TEST(Give, AReleasedPassIsReceivedAnythingElseIsPickedUp) {
  World w = body_world_fixture::world_of({{0, 0.0f, 0.0f}, {0, 5.0f, 0.0f}});
  w.restart = 0;
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 1, 0, 0, 0, 255};
  // The record names player 1 although player 0 gets the ball: a received pass ends the catch
  // whoever it belonged to.
  w.catching = Catching{};
  w.catching->player = 1;
  w.give(0);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{0});
  EXPECT_FALSE(w.catching.has_value());
  ASSERT_FALSE(w.events.empty());
  EXPECT_NE(std::get_if<event::Catch>(&w.events.back()), nullptr);

  World loose = body_world_fixture::world_of({{0, 0.0f, 0.0f}, {0, 5.0f, 0.0f}});
  loose.restart = 0;
  loose.catching = Catching{};
  loose.catching->player = 1;  // someone else's catch stays
  loose.give(0);
  EXPECT_EQ(loose.ball.holder(), std::optional<std::size_t>{0});
  EXPECT_TRUE(loose.catching.has_value());
  ASSERT_FALSE(loose.events.empty());
  EXPECT_NE(std::get_if<event::Pickup>(&loose.events.back()), nullptr);
  // Now the record names the taker himself. The ball is made loose again because the first give
  // left it in his hands, and this time the pick-up drops the record.
  loose.catching->player = 0;
  loose.ball.state = ball::Loose{};
  loose.give(0);
  EXPECT_FALSE(loose.catching.has_value());
}

// 0x200 is bit 9. Pressing it sets a 20-tick catch wait on both opponents, including the one 9 ft
// away, while the taker and his team-mate stay at 0.
TEST(NearTake, ButtonNineCoolsEveryOpponentNeverATeamMate) {
  for (const std::uint16_t buttons : {std::uint16_t{0}, std::uint16_t{0x200}}) {
    World w =
        body_world_fixture::posed_world({{0, 0.0f, 0.0f}, {1, 3.0f, 0.0f}, {0, 6.0f, 0.0f}, {1, 9.0f, 0.0f}});
    w.restart = 0;
    w.ball.state = ball::Loose{};
    // At 1 ft up and at rest the ball is low and slow enough for a scoop, so near_take starts one
    // instead of handing it over.
    w.ball.position = {1.0f, 1.0f, 0.0f};
    w.near_take(0, buttons);
    EXPECT_NE(w.players[0].action.get_if<body::player::Scoop>(), nullptr);
    const std::uint16_t cooled = buttons != 0 ? 20 : 0;
    EXPECT_EQ(w.players[1].catch_wait, cooled);
    EXPECT_EQ(w.players[3].catch_wait, cooled);
    EXPECT_EQ(w.players[0].catch_wait, 0);
    EXPECT_EQ(w.players[2].catch_wait, 0);
  }
  World high = body_world_fixture::posed_world({{0, 0.0f, 0.0f}});
  high.restart = 0;
  high.ball.state = ball::Loose{};
  high.ball.position = {1.0f, 4.0f, 0.0f};  // too high to scoop: handed over
  high.near_take(0, 0);
  EXPECT_EQ(high.ball.holder(), std::optional<std::size_t>{0});
}

TEST(Sweep, MeetsTheBodyOnlyWithPosesAndAPathThroughIt) {
  World w = body_world_fixture::posed_world({{0, 0.0f, 0.0f}});
  const auto pose = w.actor_pose(0);
  ASSERT_TRUE(pose.has_value());
  w.ball.position = {0.0f, 2.25f, 1.0f};
  // `moved` is the ball's last displacement, so the path runs from z = -1 to z = 1, straight
  // through the player at the origin.
  w.ball.moved = {0.0f, 0.0f, 2.0f};
  EXPECT_TRUE(w.sweep(0, *pose).has_value());
  w.ball.position = {20.0f, 2.25f, 1.0f};
  EXPECT_FALSE(w.sweep(0, *pose).has_value());
  // This world has no poses of its own, so sweep finds nothing even though a valid pose is passed
  // in and the ball's path is the one that hit above.
  World bare = body_world_fixture::world_of({{0, 0.0f, 0.0f}});
  bare.ball = w.ball;
  bare.ball.position = {0.0f, 2.25f, 1.0f};
  EXPECT_FALSE(bare.sweep(0, *pose).has_value());
}

TEST(Contain, ClampsByHeightOnlyOnTheCourtAndRefusesANanHeight) {
  struct Case {
    const char* name;
    std::uint32_t restart;
    std::array<float, 2> point, at;
    float height;
    std::array<float, 2> kept;
  };
  // The limits are 40.5 ft in x and 25 ft in z, plus 0.4 ft per foot of height: at 2.5 ft up they
  // become 41.5 and 26. The clamp applies only if `point` itself is within bounds, edges included;
  // otherwise the player stays where he is.
  const Case cases[] = {
      {"on the floor", 0, {40.0f, 24.0f}, {41.0f, -26.0f}, 0.0f, {40.5f, -25.0f}},
      {"in the air: 0.4 ft per foot", 0, {40.0f, 24.0f}, {43.0f, 27.0f}, 2.5f, {41.5f, 26.0f}},
      {"inside stays", 0, {0.0f, 0.0f}, {3.0f, 4.0f}, 0.0f, {3.0f, 4.0f}},
      {"a point past x 40.5", 0, {40.6f, 0.0f}, {45.0f, 0.0f}, 0.0f, {45.0f, 0.0f}},
      {"a point past z 25", 0, {0.0f, -25.1f}, {0.0f, -30.0f}, 0.0f, {0.0f, -30.0f}},
      {"a point at the edge", 0, {40.5f, 25.0f}, {45.0f, 30.0f}, 0.0f, {40.5f, 25.0f}},
      {"during a restart", 1, {0.0f, 0.0f}, {45.0f, 30.0f}, 0.0f, {45.0f, 30.0f}},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::world_of({{0, c.at[0], c.at[1]}});
    w.restart = c.restart;
    w.players[0].height = c.height;
    w.contain(0, c.point);
    EXPECT_EQ(w.players[0].position, c.kept) << c.name;
  }
  World w = body_world_fixture::world_of({{0, 45.0f, 0.0f}});
  w.restart = 0;
  // A NaN height would make the limits NaN as well. The panic comes before the position is
  // written, so x stays at 45.
  w.players[0].height = std::nanf("");
  EXPECT_THROW(w.contain(0, {0.0f, 0.0f}), kovo_base::Panic);
  EXPECT_EQ(w.players[0].position[0], 45.0f);
  // Index 1 is past the only player, which panics too.
  EXPECT_THROW(w.contain(1, {0.0f, 0.0f}), kovo_base::Panic);
}

}  // namespace
}  // namespace catches_test
}  // namespace kovo_sim

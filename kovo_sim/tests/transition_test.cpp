// The fast-break and rebound coaches: the lane deal, the lane swaps of a person's player, the roles,
// the start's draws, the computer team's shot at the end of the clock and its pass timers, the
// defending team's wait and the ball's landing point.
#include "kovo_sim/ai/transition.hpp"

#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace transition_test {
namespace {

using ai_court_fixture::View;

// Team 0 (players 0..2) holds the ball in its back court (it attacks the hoop at x = 36.75); team 1
// (3..5) runs back.
World back_court(std::vector<ai_court_fixture::Spot> spots = {{0, -30.0f, 0.0f},
                                                              {0, -25.0f, -12.0f},
                                                              {0, -25.0f, 12.0f},
                                                              {1, -20.0f, 0.0f},
                                                              {1, 0.0f, -10.0f},
                                                              {1, 0.0f, 10.0f}}) {
  World w = ai_court_fixture::court(spots, 0);
  w.ball.state = ball::Held{0};
  return w;
}

TEST(FastBreakLanes, DealsByTheLanesTheyStandIn) {
  struct Case {
    std::array<std::uint8_t, 3> now;  // holder, A, B
    std::int32_t flip;
    std::array<std::uint8_t, 3> dealt;
  };
  for (const Case& c :
       {Case{{0, 0, 0}, 0, {1, 0, 2}}, Case{{0, 0, 0}, 1, {1, 2, 0}}, Case{{0, 1, 2}, 0, {0, 1, 2}},
        Case{{0, 2, 1}, 0, {0, 2, 1}}, Case{{1, 1, 1}, 0, {1, 0, 2}}, Case{{2, 1, 0}, 0, {2, 1, 0}},
        Case{{2, 1, 2}, 0, {1, 0, 2}}, Case{{2, 2, 2}, 1, {1, 2, 0}}, Case{{1, 2, 0}, 0, {1, 2, 0}}}) {
    SCOPED_TRACE(testing::Message() << int{c.now[0]} << int{c.now[1]} << int{c.now[2]} << " flip " << c.flip);
    EXPECT_EQ(strategy::deal_lanes(c.now[0], c.now[1], c.now[2], c.flip), c.dealt);
  }
}

TEST(FastBreakLanes, APersonKeepsTheLaneHeRunsIn) {
  // Player 2, a person's, runs in lane 2 with lane byte 0; the computer's player 1 was dealt lane 2.
  World w = back_court();
  View v(w);
  v.frame.computer[2] = 0;
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  ASSERT_EQ(strategy::lane_of(ctx, 2), 2);
  const Players squad = ctx.squad(0);
  brains[0].lane = 1;
  brains[1].lane = 2;
  brains[2].lane = 0;
  strategy::swap_lanes(ctx, brains, squad, 0, true);
  EXPECT_EQ(brains[1].lane, 0);
  EXPECT_EQ(brains[2].lane, 2);

  // With the holder dealt that lane, only the second pass may take it from him.
  brains[0].lane = 2;
  brains[1].lane = 1;
  brains[2].lane = 0;
  strategy::swap_lanes(ctx, brains, squad, 0, true);
  EXPECT_EQ(brains[0].lane, 2);
  EXPECT_EQ(brains[2].lane, 0);
  strategy::swap_lanes(ctx, brains, squad, 0, false);
  EXPECT_EQ(brains[0].lane, 0);
  EXPECT_EQ(brains[2].lane, 2);
}

TEST(FastBreak, StartsWithTwoDrawsAndAFastBreakForEveryComputerPlayer) {
  World w = back_court();
  View v(w);
  v.frame.computer[1] = 0;
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  brains[1].push(PhaseWait{});
  strategy::FastBreakCoach coach;
  coach.dealt = coach.shot_done = true;
  coach.holder = 2;
  strategy::start_fast_break(coach, ctx, brains, 0);
  EXPECT_EQ(draws::between(w.generator, v.draws), 2u);
  rng::Rng replay = w.generator;
  (void)replay.next_u32();
  EXPECT_EQ(coach, (strategy::FastBreakCoach{false, false, -1, 0, false,
                                             12 + static_cast<std::int32_t>(replay.next_u32() % 15), true}));
  EXPECT_EQ(brains[0].nodes.front().act, Act{fastbreak::FastBreak{}});
  EXPECT_EQ(brains[2].nodes.size(), 1u);
  EXPECT_EQ(brains[1].nodes.front().act, Act{PhaseWait{}});  // a person's player keeps his queue
}

TEST(FastBreak, ATeamWithAPersonGetsLanesAndRolesOnly) {
  World w = back_court();
  w.rules.shot_clock_seconds = 24.0f;
  w.shot_clock = 0.5f;  // the computer team would shoot now
  View v(w);
  v.frame.computer[2] = 0;
  v.frame.person_team[0] = true;
  Ctx ctx = v.ctx();
  ctx.coaches[0].last_holder = 0;
  std::vector<Brain> brains = w.ai.brains;
  strategy::FastBreakCoach coach;
  coach.holder = -1;
  const rng::Rng before = v.draws;
  for (int k = 0; k < 3; ++k) strategy::run_fast_break(coach, ctx, brains, 0);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
  EXPECT_FALSE(coach.shot_done);
  EXPECT_TRUE(brains[0].nodes.empty());
  // Holder in lane 1 and both others in lanes 0 and 2.
  EXPECT_EQ(brains[0].lane, 1);
  EXPECT_EQ(brains[1].lane, 0);
  EXPECT_EQ(brains[2].lane, 2);
  EXPECT_EQ(brains[0].style, 1);
  EXPECT_EQ(brains[1].style + brains[2].style, 5);
  EXPECT_TRUE(coach.roles_dealt);
}

TEST(FastBreak, TheComputerHolderShootsOnceAtTheEndOfTheClock) {
  World w = back_court();
  w.rules.shot_clock_seconds = 24.0f;
  w.shot_clock = 1.9f;
  View v(w);
  Ctx ctx = v.ctx();
  ctx.coaches[0].last_holder = 0;
  std::vector<Brain> brains = w.ai.brains;
  strategy::FastBreakCoach coach;
  coach.holder = -1;
  coach.timer = 50;
  strategy::run_fast_break(coach, ctx, brains, 0);
  EXPECT_TRUE(coach.shot_done);
  ASSERT_EQ(brains[0].nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<offence::Shoot>(brains[0].nodes.front().act));
  EXPECT_EQ(coach.timer, 50);
  strategy::run_fast_break(coach, ctx, brains, 0);
  EXPECT_EQ(coach.timer, 49);  // no second shot: the pass timer runs again
}

TEST(FastBreak, APassOrderWaitsSixtyTicks) {
  World w = back_court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  strategy::FastBreakCoach coach;
  const rng::Rng before = v.draws;
  strategy::passes(coach, ctx, brains, 0, 1);
  EXPECT_EQ(coach.timer, 60);
  EXPECT_EQ(draws::between(before, v.draws), 1u);
  rng::Rng replay = before;
  EXPECT_EQ(brains[0].nodes.front().act,
            Act{(offence::Pass{1, false, false, 6 + static_cast<std::int32_t>(replay.next_u32() % 3)})});
  // A person's holder is not made to pass; the timer is set all the same.
  v.frame.computer[2] = 0;
  Ctx person = v.ctx();
  coach.timer = 0;
  strategy::passes(coach, person, brains, 2, 1);
  EXPECT_EQ(coach.timer, 60);
  EXPECT_TRUE(brains[2].nodes.empty());
}

TEST(Rebounds, TheLandingPointFallsToSixFeet) {
  // A ball at 10 ft rising at 0.45 ft a tick: 40 ticks to its top at 19 ft, 48.07 more down to 6 ft.
  const Point p = strategy::landing_point({0.0f, 10.0f, 0.0f}, {6.0f, 27.0f, -3.0f});
  const float tp = (27.0f / 60.0f) / 0.01125f;
  const float top = 10.0f + (27.0f / 60.0f) * (27.0f / 60.0f) / (2.0f * 0.01125f);
  const float t = tp + std::sqrt(2.0f * (top - 6.0f) / 0.01125f);
  EXPECT_EQ(p, (Point{t * 6.0f / 60.0f, t * -3.0f / 60.0f}));
  // A ball that never again reaches 6 ft from below: its time to the top alone.
  const Point low = strategy::landing_point({0.0f, 2.0f, 0.0f}, {6.0f, 3.0f, 0.0f});
  const float tp_low = (3.0f / 60.0f) / 0.01125f;
  EXPECT_EQ(low, (Point{tp_low * 6.0f / 60.0f, 0.0f}));
}

TEST(Rebounds, TheDefendingTeamSendsNobodyTheFirstTwoTicks) {
  World w = back_court();
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.situation = 5;
  std::vector<Brain> brains = w.ai.brains;
  strategy::ReboundCoach coach;
  coach.mode = 3;
  strategy::run_rebound_defence(coach, ctx, brains, 1, 5);
  for (std::size_t p = 3; p < 6; ++p) EXPECT_TRUE(brains[p].nodes.empty());
  EXPECT_EQ(coach.mode, 2);
  strategy::run_rebound_defence(coach, ctx, brains, 1, 5);
  EXPECT_EQ(coach.mode, 1);
  std::size_t sent = 0;
  for (std::size_t p = 3; p < 6; ++p) sent += brains[p].nodes.empty() ? 0 : 1;
  EXPECT_GE(sent, 2u);
}

}  // namespace
}  // namespace transition_test
}  // namespace kovo_sim::ai

// The end of a tick: the phase's results, the staged break-out, the shot clock, the pump-fake
// bites, the meters and the control hand-over.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace tick_end_test {
namespace {

using body::player::Stumbling;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;
using rules::game_phase::PhaseResult;

// Six posed players, three a side, spread along the court; empty step tables.
World six() {
  // Team 0 stands at negative x and team 1 at positive x, all on the floor and well apart. Tests
  // rely on these exact places, for example for the direction from player 1 to the centre.
  World w = posed_world({{0, -20.0f, 5.0f},
                         {0, -10.0f, -5.0f},
                         {0, -15.0f, 12.0f},
                         {1, 20.0f, 5.0f},
                         {1, 10.0f, -5.0f},
                         {1, 15.0f, 12.0f}});
  // Live play in phase 5 with no restart is the common starting point, so each test sets just what
  // differs from it.
  w.phase.state = 5;
  w.phase.side = 0;
  w.restart = 0;
  return w;
}

template <class E>
std::size_t count_of(const World& w) {
  std::size_t n = 0;
  for (const Event& e : w.events) n += std::holds_alternative<E>(e) ? 1 : 0;
  return n;
}

// The result is empty both for a player who is not stumbling and for one who stumbles without a
// reaction, so a check for no reaction covers the two.
std::optional<std::uint8_t> reaction_kind(const World& w, std::size_t i) {
  const auto* s = w.players[i].action.get_if<Stumbling>();
  if (s == nullptr || !s->reaction) return std::nullopt;
  return s->reaction->script;
}

// Headings are compared in whole steps, of which 1024 make a turn, so small float differences do
// not matter.
std::uint32_t steps_of(float facing) { return angle::steps_of_facing_wrapped(facing); }

// --- The phase's results ------------------------------------------------------------------------

TEST(PhaseResults, TheInbounderIsThePassersOrTheRestartPlansMember) {
  struct Case {
    std::int32_t slot;
    std::size_t team;
    std::size_t inbounder;
  };
  // The slot counts within the restarting team, whose first member is player 3, so slot 1 gives
  // player 4. Slots out of range are pulled to the nearest member: 3 gives the last, player 5, and
  // -1 the first, player 3.
  for (const Case& c : {Case{0, 1, 3}, Case{1, 1, 4}, Case{2, 1, 5}, Case{3, 1, 5}, Case{-1, 1, 3}}) {
    World w = six();
    w.restart = 1;
    w.restart_team = c.team;
    // The toss state starts off zero so that the finished restart can be seen to clear it.
    w.toss.state = 2;
    w.ai.game.restart.slots[0] = c.slot;
    tick::phase_results(w, PhaseResult{.restart_done = true});
    EXPECT_EQ(w.restart, 0u);
    EXPECT_EQ(w.toss.state, 0);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0], Event{event::Inbound{c.inbounder}}) << c.slot;
  }
  World w = six();
  w.restart = 1;
  w.restart_team = 1;
  // While a pass is in flight its thrower counts as the inbounder, ahead of the plan's slot. The
  // receiver, player 5, must not be named.
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{};
  w.ball.pass->thrower = 4;
  w.ball.pass->receiver = 5;
  tick::phase_results(w, PhaseResult{.restart_done = true});
  EXPECT_EQ(w.events.back(), Event{event::Inbound{4}});

  // A restarting team without members: player 0.
  World alone = posed_world({{0, 0.0f, 0.0f}, {0, 1.0f, 0.0f}});
  alone.restart = 1;
  alone.restart_team = 1;
  tick::phase_results(alone, PhaseResult{.restart_done = true});
  EXPECT_EQ(alone.events.back(), Event{event::Inbound{0}});
}

TEST(PhaseResults, TheBackCourtAndTheCelebrationMark) {
  World w = six();
  w.last_scorer = 2;
  // Both results are given in one call and neither may stop the other. They leave marks in the
  // world, the celebration's on the last scorer, and send no event.
  tick::phase_results(w, PhaseResult{.celebrate = true, .back_court = true});
  EXPECT_EQ(w.meter_clock, 2);
  EXPECT_EQ(w.players[2].tick_flag, 1);
  EXPECT_TRUE(w.events.empty());
}

TEST(PhaseResults, ALeapingDunkersCelebrationWaitsUntilHisDunkEnds) {
  World w = six();
  w.rules.goal = 1;
  w.restart = 2;
  w.restart_team = 0;
  w.last_scorer = 1;
  // A dejected loser would use a draw of his own. Lifting all three off the floor leaves the
  // winner's draw as the only one to count.
  for (std::size_t k = 3; k < 6; ++k) w.players[k].height = 2.0f;  // no loser to deject
  body::player::Dunking dunk;
  dunk.layup = false;
  w.players[1].action = dunk;
  const float facing = w.players[1].heading;
  const rng::Rng before = w.generator;

  tick::phase_results(w, PhaseResult{.over_entered = true});
  // The flag is up while the celebration is still owed and goes down once it has been played. Code
  // that reads it must not take it for a celebration already done.
  EXPECT_TRUE(w.celebrated);
  // While the dunk lasts nothing may change: no draw, no turn and no reaction.
  tick::phase_results(w, PhaseResult{.over_running = true});
  EXPECT_EQ(w.generator, before);
  EXPECT_EQ(w.players[1].heading, facing);
  EXPECT_FALSE(reaction_kind(w, 1).has_value());

  // The end of the dunk lets the next running tick play the celebration, with one draw for a
  // reaction kind from 64 to 80.
  w.players[1].action = body::player::None{};
  tick::phase_results(w, PhaseResult{.over_running = true});
  EXPECT_FALSE(w.celebrated);
  EXPECT_EQ(draws::between(before, w.generator), 1u);
  ASSERT_TRUE(reaction_kind(w, 1).has_value());
  EXPECT_GE(*reaction_kind(w, 1), 64);
  EXPECT_LE(*reaction_kind(w, 1), 80);
  // Player 1 at (-10, -5) faces the centre, along (+10, +5): the facing of the steps of (-10, -5).
  EXPECT_EQ(steps_of(w.players[1].heading), angle::steps_of_direction(-10.0f, -5.0f));

  tick::phase_results(w, PhaseResult{.over_running = true});
  EXPECT_EQ(draws::between(before, w.generator), 1u);  // celebrated once
}

TEST(PhaseResults, AGameWinnerOnTheFloorCelebratesAtOnce) {
  // Each round lacks one of the two conditions for waiting: goal 0 has the dunk but not the
  // trick-point match, and goal 1 has the match but no dunk. Both therefore celebrate on entry,
  // and the flag stays down.
  for (const std::uint32_t goal : {0u, 1u}) {
    World w = six();
    w.rules.goal = goal;
    w.restart = 2;
    w.restart_team = 0;
    w.last_scorer = 1;
    for (std::size_t k = 3; k < 6; ++k) w.players[k].height = 2.0f;
    if (goal == 0) w.players[1].action = body::player::Dunking{};  // only trick-point matches wait
    tick::phase_results(w, PhaseResult{.over_entered = true});
    EXPECT_FALSE(w.celebrated);
    EXPECT_TRUE(reaction_kind(w, 1).has_value()) << goal;
  }
}

TEST(PhaseResults, TheFirstGroundedLoserIsDejectedBySideOfTheCentre) {
  // Up to a quarter turn, 256 steps, from the centre he turns to it and draws 81 or 82. Facing
  // 1023 is 257 steps from 256, so he turns his back, to 256 + 512 = 768, and draws 83 or 84. Near
  // the centre he keeps his heading and all four kinds are open.
  struct Case {
    const char* name;
    std::array<float, 2> at;
    std::uint32_t facing;                // steps
    std::optional<std::uint32_t> wants;  // the steps his wanted facing turns to; none: unchanged
    std::uint8_t first;                  // the lower of the kinds he draws from
    std::uint32_t kinds;                 // how many
  };
  // At (20, 0) the centre lies at steps 256 of his facing.
  for (const Case& c : {Case{"inside the square", {3.0f, 4.0f}, 100, std::nullopt, 81, 4},
                        Case{"facing the centre", {20.0f, 0.0f}, 256, 256, 81, 2},
                        Case{"a quarter turn off", {20.0f, 0.0f}, 0, 256, 81, 2},
                        Case{"just past it", {20.0f, 0.0f}, 1023, 768, 83, 2},
                        Case{"facing away", {20.0f, 0.0f}, 768, 768, 83, 2}}) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
      World w = six();
      w.generator = rng::Rng(seed);
      w.restart = 2;
      w.restart_team = 0;
      // The search passes over player 3 and stops at player 4. Player 5 is also on the floor but
      // gets no reaction, as just one loser is dejected.
      w.players[3].height = 1.0f;  // in the air: the next loser is taken
      w.players[4].position = c.at;
      w.players[4].facing = angle::facing_of_steps(c.facing);
      const float heading = w.players[4].heading;
      rng::Rng g = w.generator;
      const std::uint32_t r = g.next_u32();
      tick::phase_results(w, PhaseResult{.over_entered = true});
      EXPECT_EQ(draws::between(rng::Rng(seed), w.generator), 1u) << c.name;
      // For a draw of 7, four kinds give 7 & 3 = 3 and so kind 84 from a first of 81, while two
      // kinds give 7 % 2 = 1 and so 82 or 84.
      const std::uint32_t pick = c.kinds == 4 ? (r & 3) : r % c.kinds;
      EXPECT_EQ(reaction_kind(w, 4), c.first + pick) << c.name;
      EXPECT_FALSE(reaction_kind(w, 5).has_value());
      if (c.wants) {
        EXPECT_EQ(steps_of(w.players[4].heading), *c.wants) << c.name;
      } else {
        EXPECT_EQ(w.players[4].heading, heading) << c.name;
      }
    }
  }
  World w = six();
  w.restart = 2;
  w.restart_team = 0;
  // A height of 0.5 already counts as off the floor. With no loser left to pick, the draw must not
  // be made either, or later random results would shift.
  for (std::size_t k = 3; k < 6; ++k) w.players[k].height = 0.5f;
  const rng::Rng before = w.generator;
  tick::phase_results(w, PhaseResult{.over_entered = true});
  EXPECT_EQ(w.generator, before);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_FALSE(reaction_kind(w, k).has_value());
}

// --- The staged break-out -----------------------------------------------------------------------

TEST(StagedBreakOut, LaterPlayersStillGetTheirAiTurnAndTheInputsAreKept) {
  World w = six();
  w.fit_brains();
  tick::Tick t;
  t.count = 6;
  // Player 5 comes first in the order, so when his turn breaks out the other five have not had
  // theirs yet.
  t.order = {5, 4, 3, 2, 1, 0};
  t.ai_ran = true;
  t.frame.computer.assign(6, 1);
  t.frame.pad_off.assign(6, 0);
  t.frame.inputs.assign(6, input::Input{});
  // Each player's buttons hold his index plus one, which shows whose input was kept: 6 can only be
  // player 5's.
  for (std::size_t k = 0; k < 6; ++k)
    t.inputs[k] = input::Input{static_cast<std::uint16_t>(k + 1), 0, 0, 0, 0};
  t.pads = {input::Input{9, 9, 9, 9, 9}, std::nullopt};
  // One waiting counter is above zero and one is at zero. The first must drop by exactly one and
  // the second must not go below zero.
  w.players[5].catch_wait = 3;
  w.players[5].cooldown = 0;
  const std::uint64_t tick = w.tick;
  tick::staged_break_out(w, t, 5, 1);
  EXPECT_EQ(w.players[5].catch_wait, 2);
  EXPECT_EQ(w.players[5].cooldown, 0);
  EXPECT_EQ(w.last_inputs[5], (input::Input{6, 0, 0, 0, 0}));  // his own, not the AI's
  for (std::size_t k = 0; k < 5; ++k) EXPECT_TRUE(w.last_inputs[k].is_computer()) << k;
  EXPECT_EQ(w.side_pads[0], t.pads[0]);
  EXPECT_EQ(w.side_pads[1], std::nullopt);
  // The break-out also closes the tick, keeping the pads and moving the count on by one.
  EXPECT_EQ(w.tick, tick + 1);
}

// --- The shot clock -------------------------------------------------------------------------------

World clocked() {
  World w = six();
  w.rules.shot_clock_on = 1;
  w.rules.shot_clock_seconds = 24.0f;
  w.rules.goal = 1;  // the meters fill
  w.possession = 0;
  // The clock's side matches the possession, so the first tick does not take it for a new
  // possession and reset the clock.
  w.shot_clock_side = 0;
  // This is less than the 0.016666668 one tick takes off, so the clock runs out on the first tick
  // of each test that leaves it alone.
  w.shot_clock = 0.01f;
  return w;
}

// The sign of vy tells the clock whether the shot is still rising or already falling. The ball
// starts at 14 feet, above the height at which a loose ball becomes a violation.
void shoot(World& w, float vy, bool touched) {
  w.ball.state = ball::Shot{};
  w.ball.shot = ball::ShotFlight{};
  w.ball.velocity = {0.0f, vy, 0.0f};
  w.ball.touched = touched;
  w.ball.position = {30.0f, 14.0f, 0.0f};
}

TEST(ShotClock, AShotAtTheBuzzerWaitsAndResetsOnceItFalls) {
  World w = clocked();
  w.ball.state = ball::Held{0};
  w.players[0].action = body::player::Shooting{};
  tick::shot_clock_tick(w);
  // The clock stops at 0 and does not go negative. Flag 3 remembers that a shot was under way,
  // which holds back the violation.
  EXPECT_EQ(w.shot_clock, 0.0f);
  EXPECT_TRUE(w.shot_clock_flags[3]);
  EXPECT_TRUE(w.events.empty());

  w.players[0].action = body::player::None{};
  shoot(w, 5.0f, false);
  tick::shot_clock_tick(w);
  EXPECT_TRUE(w.shot_clock_flags[3]);
  EXPECT_EQ(w.shot_clock, 0.0f);
  // A falling shot ends the wait. The clock goes back to 24 and the same tick already takes its
  // step off, which gives 24 - 0.016666668.
  shoot(w, -1.0f, false);
  tick::shot_clock_tick(w);
  EXPECT_FALSE(w.shot_clock_flags[3]);
  EXPECT_EQ(w.shot_clock, 24.0f - 0.016666668f);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.restart, 0u);
}

TEST(ShotClock, ABallLooseBelowTwelveFeetAfterTheClockRanOutInTheAirIsAViolation) {
  struct Case {
    float height;
    bool violation;
  };
  // The limit itself is still allowed: a ball at exactly 12.0 feet is left in play, and one at
  // 11.9 is a violation.
  for (const Case& c : {Case{11.9f, true}, Case{12.0f, false}}) {
    World w = clocked();
    shoot(w, 2.0f, false);
    tick::shot_clock_tick(w);
    // Flag 1 records that the time ran out with the ball in the air. The next tick needs it to
    // judge the loose ball.
    EXPECT_TRUE(w.shot_clock_flags[1]);
    w.ball.state = ball::Loose{};
    w.ball.shot.reset();
    w.ball.position = {30.0f, c.height, 0.0f};
    tick::shot_clock_tick(w);
    EXPECT_EQ(count_of<event::ShotClockViolation>(w), c.violation ? 1u : 0u) << c.height;
    EXPECT_EQ(w.restart, c.violation ? 1u : 0u);
    EXPECT_EQ(w.possession, c.violation ? 1u : 0u);
    EXPECT_EQ(w.phase.state, c.violation ? 6u : 5u);
  }
}

TEST(ShotClock, APassAtTheBuzzerCostsAtOnceAndTurnsOverWhenItEnds) {
  World w = clocked();
  w.ball.state = ball::Held{0};
  w.players[0].action = body::player::Passing{};
  w.teams[0].meter = 20000;
  tick::shot_clock_tick(w);
  EXPECT_EQ(count_of<event::ShotClockViolation>(w), 1u);
  // The violation takes 12500 from the meter, 20000 to 7500, before play has stopped. Flag 2
  // carries the turnover that is still to come.
  EXPECT_EQ(w.teams[0].meter, 20000u - 12500u);
  EXPECT_TRUE(w.shot_clock_flags[2]);
  EXPECT_EQ(w.restart, 0u);

  w.events.clear();
  w.players[0].action = body::player::None{};
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{};
  // The pass in flight holds the turnover back, so there is no restart yet.
  tick::shot_clock_tick(w);
  EXPECT_EQ(w.restart, 0u);
  w.ball.state = ball::Held{1};
  w.ball.pass.reset();
  tick::shot_clock_tick(w);
  // The violation was reported at the buzzer, so the turnover itself must not report it a second
  // time.
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.restart, 1u);
  EXPECT_EQ(w.restart_team, 1u);
  EXPECT_EQ(w.phase.state, 6u);
  EXPECT_EQ(w.phase.side, 1);
  EXPECT_FALSE(w.shot_clock_flags[2]);
  // The turnover also refills the turbo pools.
  EXPECT_EQ(w.turbo_pools, rules::turbo::kFullPools);
}

TEST(ShotClock, AViolationDuringTheMetersHoldLeavesTheMeter) {
  World w = clocked();
  w.ball.state = ball::Held{0};
  w.teams[0].meter = 50000;
  // With the hold running the 12500 are not taken, but the violation and the restart still come.
  // The ball is simply held, so the turnover happens in the same tick.
  w.teams[0].hold = 300;
  tick::shot_clock_tick(w);
  EXPECT_EQ(count_of<event::ShotClockViolation>(w), 1u);
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.restart, 1u);
}

TEST(ShotClock, ANewPossessionResetsTheClockAndItRunsOnlyInLivePlay) {
  World w = clocked();
  w.shot_clock = 5.0f;
  w.ball.state = ball::Held{3};
  // Player 3 holds for side 1 while the clock still belongs to side 0. This mismatch is what makes
  // the clock start over.
  w.possession = 1;
  tick::shot_clock_tick(w);
  EXPECT_EQ(w.shot_clock_side, 1);
  EXPECT_EQ(w.shot_clock, 24.0f - 0.016666668f);
  // Phases 1 and 6 stop the clock where it is; they do not reset it.
  for (const std::uint32_t state : {1u, 6u}) {
    w.phase.state = state;
    const float before = w.shot_clock;
    tick::shot_clock_tick(w);
    EXPECT_EQ(w.shot_clock, before);
  }
  w.phase.state = 4;
  w.shot_clock_flags[0] = true;  // the clock holds, but a held ball releases it
  tick::shot_clock_tick(w);
  EXPECT_FALSE(w.shot_clock_flags[0]);
  // The expected value subtracts the tick twice instead of twice its size once, so that it is
  // rounded the same way as the clock.
  EXPECT_EQ(w.shot_clock, (24.0f - 0.016666668f) - 0.016666668f);
}

// --- Counters, bites, meters and the hand-over --------------------------------------------------

TEST(TimeCounters, RiseInLivePlayOnly) {
  World w = six();
  w.phase.state = 3;
  tick::time_counters(w);
  w.phase.state = 6;
  tick::time_counters(w);
  // Two calls leave one tick for each of the six players: phase 3 counts and phase 6 does not.
  EXPECT_EQ(w.stats.ticks, std::vector<std::uint32_t>(6, 1));
}

TEST(PumpFakeBites, ABiteOnAPassingHolderScoresOnlyAfterSevenFakes) {
  for (const std::int32_t fakes : {6, 7}) {
    World w = six();
    w.rules.goal = 1;
    w.rules.game_flags[1] = 1;
    w.ball.state = ball::Held{0};
    w.players[0].action = body::player::Passing{};
    w.players[3].action = body::player::Jumping{};
    w.pump_fake_watch[3] = 1;
    w.pump_fake_count = fakes;
    // The combo, the changed mark and the pending fake are leftovers that a scored bite has to
    // clear. With six fakes they must survive.
    w.combo.pump_fake = true;
    w.combo.side = 1;
    w.combo.slots[5] = body::combo::Slot{4, -1, 3, -1, 0};
    w.teams[0].changed = true;
    w.stats.fake_pending = true;
    w.tick = 99;
    tick::pump_fake_bites(w);
    // The watch on the jumper is used up in both rounds, so a bite that came too early cannot
    // score later.
    EXPECT_EQ(w.pump_fake_watch[3], 0);
    const bool scores = fakes == 7;
    EXPECT_EQ(count_of<event::PumpFakeBite>(w), scores ? 1u : 0u);
    EXPECT_EQ(w.combo.pump_fake, !scores);
    if (!scores) continue;
    EXPECT_EQ(w.events[0], Event{event::PumpFakeBite{3}});
    EXPECT_EQ(w.combo.side, 0u);  // the other side's chain started over
    // The bite takes over the last slot in place of the old kind 4. Slot 4 at -1 shows that the
    // old entry was not moved back to make room.
    EXPECT_EQ(w.combo.slots[5], (body::combo::Slot{13, -1, 100, -1, 0}));
    EXPECT_EQ(w.combo.slots[4].kind, -1);
    // The same 500 goes to the meter, the trick points and two of the team's statistics, and these
    // have to stay in step.
    EXPECT_EQ(w.teams[0].meter, 500u);
    EXPECT_FALSE(w.teams[0].changed);
    EXPECT_FALSE(w.stats.fake_pending);
    EXPECT_EQ(w.teams[0].trick_points, 500u);
    EXPECT_EQ(w.stats.team(0, 11), 500);
    EXPECT_EQ(w.stats.team(0, 32), 500);
    EXPECT_EQ(w.pump_fake_count, 7);  // a pass keeps the count
  }
}

TEST(PumpFakeBites, FlagsClearWithoutAHolderAndWaitWhileHeFakes) {
  World w = six();
  w.pump_fake_watch[3] = 1;
  w.pump_fake_count = 4;
  tick::pump_fake_bites(w);  // loose ball
  EXPECT_EQ(w.pump_fake_watch[3], 0);
  // Without a holder the run of fakes ends, so its count goes back to 0 along with the flag.
  EXPECT_EQ(w.pump_fake_count, 0);

  // A jumper who is no block jumper loses his flag; a bite on a holder long off the floor too.
  w.ball.state = ball::Held{0};
  w.pump_fake_watch[3] = 1;
  // The fake lies 50 ticks back, outside the 12 in which a flag may wait for the jump. With the
  // fake at tick 45 below, the time would still allow it, and the missing jump clears the flag.
  w.pump_fake_tick = 0;
  w.tick = 50;
  tick::pump_fake_bites(w);
  EXPECT_EQ(w.pump_fake_watch[3], 0);
  w.pump_fake_watch[3] = 1;
  w.pump_fake_tick = 45;
  tick::pump_fake_bites(w);  // within 12 ticks of the fake, but player 3 does not jump
  EXPECT_EQ(w.pump_fake_watch[3], 0);
}

TEST(Meters, AFullMeterDropsWhenItsHoldRunsOut) {
  struct Case {
    const char* name;
    bool fill;
    std::uint8_t level;
    std::size_t ticks;  // after the tick it became full or held
  };
  // A full meter found with hold 0 is given its 1800 ticks and loses one in the same call, which
  // leaves 1799. A meter filled by fill_meter has the whole 1800 ahead of it.
  for (const Case& c : {Case{"full with hold 0", false, 0, 1799}, Case{"filled", true, 1, 1800}}) {
    World w = six();
    w.rules.goal = 1;
    w.meter_clock = 2;
    w.teams[1].level = c.level;
    if (c.fill) {
      w.fill_meter(1, 60000.0f);
    } else {
      w.teams[1].meter = 50000;
      tick::meters(w);
      EXPECT_EQ(w.teams[1].hold, 1799u) << c.name;
    }
    // Filling may already have sent events, and the checks below must see just those of the hold.
    w.events.clear();
    // The loop stops one tick short of the end and nothing may have happened by then. The next
    // tick drops the meter, which pins the length of the hold exactly.
    for (std::size_t k = 0; k + 1 < c.ticks; ++k) tick::meters(w);
    EXPECT_TRUE(w.events.empty()) << c.name;
    tick::meters(w);
    EXPECT_EQ(w.events, (std::vector<Event>{event::MeterDropped{1}})) << c.name;
    EXPECT_EQ(w.teams[1].meter, 0u);
    EXPECT_EQ(w.teams[1].level, 0);
    // The drop is counted under entry 20 when the meter had a level and under 18 when it had none,
    // so the level must be read before it is cleared.
    EXPECT_EQ(w.stats.team(1, c.level != 0 ? 20 : 18), 1) << c.name;
  }
}

TEST(Meters, AMeterDrainsByItsWeightsOnlyInLivePlay) {
  World w = six();
  w.rules.goal = 1;
  w.meter_clock = 2;
  w.teams[0].meter = 1000;
  w.teams[0].fill_weight = 0.5f;
  w.teams[0].second_weight = 2.0f;
  w.teams[1].meter = 1000;
  w.teams[1].starter = 1;
  tick::meters(w);
  // The two weights multiply to 1, so the drain is 1.3888888 and leaves about 998.611. The meter
  // keeps the whole 998 and the fraction is stored apart, so that slow drains add up over the
  // ticks.
  const float x = 1000.0f + 0.5f * -1.3888888f * 2.0f;
  EXPECT_EQ(w.teams[0].meter, 998u);
  EXPECT_EQ(w.teams[0].meter_fraction, x - 998.0f);
  EXPECT_EQ(w.teams[1].meter, 1000u);
  // With the meter clock at 1 instead of 2 the drain stops and the meter stays at 998.
  w.meter_clock = 1;
  tick::meters(w);
  EXPECT_EQ(w.teams[0].meter, 998u);
}

TEST(ControlHandOver, ANewComputerHolderTakesOverTheSidesOnlyPerson) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> person;
    bool latch;
    std::optional<std::size_t> start_holder;
    bool moves;
  };
  // Control moves when the side has exactly one person, its stick is not latched and the holder is
  // new in this tick. Each of the other three cases breaks one of these conditions.
  for (const Case& c : {Case{"one person", {0, 1, 0, 0, 0, 0}, false, std::nullopt, true},
                        Case{"two people", {0, 1, 1, 0, 0, 0}, false, std::nullopt, false},
                        Case{"latched", {0, 1, 0, 0, 0, 0}, true, std::nullopt, false},
                        Case{"same holder", {0, 1, 0, 0, 0, 0}, false, 0, false}}) {
    World w = six();
    w.person = c.person;
    w.stick_latch[0] = c.latch;
    w.ball.state = ball::Held{0};
    tick::Tick t;
    t.start_holder = c.start_holder;
    tick::control_hand_over(w, t);
    // The mark leaves player 1 as player 0 gets it, so the side never ends with two people or
    // none.
    EXPECT_EQ(w.person[0] == 1, c.moves) << c.name;
    EXPECT_EQ(w.person[1] == 1, !c.moves) << c.name;
  }
}

TEST(TickEnd, KeepsThePadsAndCountsTheTick) {
  World w = six();
  tick::Tick t;
  t.pads = {std::nullopt, input::Input{1, 2, 3, 4, 5}};
  // The old pads are the reverse of the new ones: side 0 has one now and must lose it, and side 1
  // must gain one. The pair is replaced whole and not merged.
  w.side_pads = {input::Input{7, 7, 7, 7, 7}, std::nullopt};
  tick::tick_end(w, t);
  EXPECT_EQ(w.side_pads, t.pads);
  EXPECT_EQ(w.tick, 1u);
}

}  // namespace
}  // namespace tick_end_test
}  // namespace kovo_sim

// The movement acts as the run plays them: the perimeter pause, the carrier's run to a spot, the
// leap plays and the outlet, on small courts placed by hand.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace movement_acts_test {
namespace {

using ai_court_fixture::View;
using body::player::Dunking;

// Team 0 attacks the hoop at x = +36.75. Player 0 stands out on the wing, 1 holds the ball at the
// top, 2 in the corner; the opponents stand behind them, out of every lane.
World wing() {
  // Player 0 is about 13.4 ft from the holder, outside the 10 ft at which a perimeter pause ends,
  // so the tests that need the pause to run can use this court as it is.
  World w = ai_court_fixture::court({{0, 14.0f, 12.0f},
                                     {0, 8.0f, 0.0f},
                                     {0, 30.0f, -20.0f},
                                     {1, 0.0f, 10.0f},
                                     {1, -5.0f, 0.0f},
                                     {1, 0.0f, -10.0f}});
  w.ball.state = ball::Held{1};
  return w;
}

// Runs the Brain for `runs` ticks, a fresh view each tick, from tick 100 on.
void run(World& w, Brain& b, std::size_t p, std::size_t runs, bool person_side = false) {
  // Only the Brain runs here: the world is not stepped, so players stay where a test put them
  // until it moves them. The draws are written back after each tick, so the next one goes on from
  // there, and a test can count what a run used by keeping a copy of the generator from before it.
  for (std::size_t k = 0; k < runs; ++k) {
    View v(w);
    v.frame.person_team[w.players[p].team == 0 ? 0 : 1] = person_side;
    Ctx ctx = v.ctx();
    ctx.tick = 100 + w.tick;
    run_player(ctx, b, p);
    w.generator = v.draws;
    ++w.tick;
  }
}

// Stands behind the act under test, so that the run never leaves the queue empty.
constexpr offball::Pause kBehind{1000};

template <class A>
bool front_is(const Brain& b) {
  // The check for an empty queue comes first, because front() on an empty one is undefined.
  return !b.nodes.empty() && std::holds_alternative<A>(b.nodes.front().act);
}

// --- The perimeter pause -----------------------------------------------------------------------------

TEST(PerimPause, RunsOutTwiceAsFastWithAPersonOnHisSideAndAnOpenLane) {
  struct Case {
    const char* name;
    bool person_side;
    std::size_t updates;  // found done on the run after these
  };
  // With a person on his side each update takes 2 off the 30, otherwise 1, so the count runs out
  // after 15 or 30 updates. The act is still at the front at that moment; the run after finds it
  // done and moves on to the pause behind it, which explains the extra run below.
  for (const Case& c : {Case{"a person on his side", true, 15}, Case{"computers only", false, 30}}) {
    SCOPED_TRACE(c.name);
    World w = wing();
    Brain b;
    b.push(offball::PerimPause{30, false});
    b.push(kBehind);
    run(w, b, 0, c.updates, c.person_side);
    ASSERT_TRUE(front_is<offball::PerimPause>(b));
    EXPECT_EQ(b.nodes.front().age, c.updates);
    run(w, b, 0, 1, c.person_side);
    EXPECT_TRUE(front_is<offball::Pause>(b));
  }
}

TEST(PerimPause, EndsAtOnceWhenTheBallIsNotWithAManOrComesNear) {
  struct Case {
    const char* name;
    ball::BallState ball;
    Point at;
  };
  // In the last row he is 6 ft and 8 ft from the holder along the two axes, exactly 10 ft away, so
  // the limit itself counts as near.
  for (const Case& c : {Case{"a shot goes up", ball::Shot{}, {14.0f, 12.0f}},
                        Case{"the ball comes loose", ball::Loose{}, {14.0f, 12.0f}},
                        Case{"a pass without its record", ball::Pass{}, {14.0f, 12.0f}},
                        Case{"the holder within 10 ft", ball::Held{1}, {14.0f, 8.0f}}}) {
    SCOPED_TRACE(c.name);
    World w = wing();
    w.ball.state = c.ball;
    w.players[0].position = c.at;
    Brain b;
    b.pad.magnitude = 38;
    b.push(offball::PerimPause{30, true});
    run(w, b, 0, 1);
    ASSERT_TRUE(front_is<offball::PerimPause>(b));
    // The run asks whether the act is done before updating it. Age 0, the turn still unspent and
    // the stick still at 38 together show that the update was skipped.
    EXPECT_EQ(b.nodes.front().age, 0);  // never updated
    EXPECT_TRUE(std::get<offball::PerimPause>(b.nodes.front().act).face);
    EXPECT_EQ(b.pad.magnitude, 38);
  }
}

TEST(PerimPause, TurnsToHisHoopOnceThenStands) {
  World w = wing();
  // He faces away from the heading he needs, so the first update has a turn to make. That update
  // pushes the stick and clears face; without the clearing he would go on pushing and not come to
  // rest on the second.
  w.players[0].facing = 0.0f;
  Brain b;
  b.push(offball::PerimPause{30, true});
  run(w, b, 0, 1);
  const Point at = w.players[0].position;
  const Point hoop{36.75f, 0.0f};
  EXPECT_EQ(b.pad.angle, static_cast<std::uint32_t>(court::heading_of(at[0] - hoop[0], at[1] - hoop[1])));
  EXPECT_EQ(b.pad.magnitude, 38);
  EXPECT_FALSE(std::get<offball::PerimPause>(b.nodes.front().act).face);
  run(w, b, 0, 1);
  EXPECT_EQ(b.pad.magnitude, 0);
}

// --- The carrier's run ---------------------------------------------------------------------------

TEST(CarrierMove, MakeDrawsTheJukeDelayFirstThenTheSpot) {
  for (const std::uint32_t zone : {1u, 2u, 5u}) {
    for (const bool long_range : {false, true}) {
      SCOPED_TRACE(zone * 2 + long_range);
      World w = wing();
      View v(w);
      Ctx ctx = v.ctx();
      // The delay comes from the first draw, and the spot from whatever spot_in takes after it.
      // The test therefore moves a copy of the generator on by one and calls spot_in itself. Equal
      // generators at the end show that make drew nothing more.
      const moves::CarrierMove m = moves::CarrierMove::make(ctx, 1, zone, long_range);

      rng::Rng replay = w.generator;
      const std::uint32_t r = replay.next_u32();
      View spot_view(w);
      spot_view.draws = replay;
      Ctx spot_ctx = spot_view.ctx();
      const Point spot = offence::spot_in(spot_ctx, 1, zone, long_range);
      EXPECT_EQ(m.target, spot);
      EXPECT_EQ(m.delay, static_cast<std::int32_t>(r % 30));
      EXPECT_FALSE(m.arrived);
      EXPECT_EQ(v.draws, spot_view.draws);
    }
  }
}

// The holder 1 on the wing, 15 ft from the hoop, a defender 3 ft in front of him in his lane.
World pressed() {
  World w = wing();
  // About 15.6 ft from the hoop with a defender 3 ft ahead, full turbo and the ball held for 30
  // ticks: together these make should_juke true for a run to (0, 20), which the juke test asserts
  // before relying on it.
  w.players[1].position = {22.0f, 5.0f};
  w.players[3].position = {25.0f, 5.0f};
  w.players[1].turbo = 1.0f;
  w.players[1].hold_state = 0;
  w.ai.game.holder = 1;
  w.ai.game.held_ticks = 30;
  return w;
}

TEST(CarrierMove, ArrivesWithinOneAndAHalfFeet) {
  World w = pressed();
  Brain b;
  b.pad.magnitude = 64;
  // The spot is 1.4 ft away, just inside the limit. The delay is 0, so a juke check would be due,
  // yet arriving stops the stick. As with the pause, the act leaves the queue on the run after.
  b.push(moves::CarrierMove{{23.4f, 5.0f}, false, 0});
  b.push(kBehind);
  run(w, b, 1, 1);
  EXPECT_TRUE(std::get<moves::CarrierMove>(b.nodes.front().act).arrived);
  EXPECT_EQ(b.pad.magnitude, 0);
  run(w, b, 1, 1);
  EXPECT_TRUE(front_is<offball::Pause>(b));
}

TEST(CarrierMove, AJukeUnderWayPutsTheNextCheckHalfASecondToASecondAway) {
  World w = pressed();
  body::player::Trick juke;
  juke.id.script = 3;
  w.players[1].action = juke;
  Brain b;
  b.pad = {0, 300, 58, -1};
  // The target is over 26 ft away, so arrival cannot end the act, and a delay of 0 makes the check
  // due now. Since a juke is already running, the check is put off by 30 to 59 ticks at the cost
  // of one draw.
  b.push(moves::CarrierMove{{0.0f, 20.0f}, false, 0});
  const rng::Rng before = w.generator;
  run(w, b, 1, 1);
  rng::Rng replay = before;
  const std::uint32_t r = replay.next_u32();
  EXPECT_EQ(w.generator, replay);
  EXPECT_EQ(std::get<moves::CarrierMove>(b.nodes.front().act).delay, static_cast<std::int32_t>(r % 30) + 30);
  EXPECT_EQ(b.pad, (pad::Pad{0, 300, 58, -1}));  // the stick as it was
}

TEST(CarrierMove, SprintsWhileTheDelayRunsAndJukesOnAHitOfTheSkillDraw) {
  const Point to{0.0f, 20.0f};
  {
    SCOPED_TRACE("the delay running");
    World w = pressed();
    Brain b;
    b.motion.speed_since = -100;
    b.push(moves::CarrierMove{to, false, 5});
    const rng::Rng before = w.generator;
    run(w, b, 1, 1);
    // While the delay runs there is no draw at all; it only drops from 5 to 4 as he sprints with
    // turbo, 0x2000, and a full stick.
    EXPECT_EQ(w.generator, before);
    EXPECT_EQ(std::get<moves::CarrierMove>(b.nodes.front().act).delay, 4);
    EXPECT_EQ(b.pad.buttons, 0x2000u);
    EXPECT_EQ(b.pad.magnitude, 64);
  }
  World base = pressed();
  View v(base);
  Ctx ctx = v.ctx();
  ASSERT_TRUE(offence::should_juke(ctx, 1, to));
  // The chance in percent, rounded by adding a half before the conversion. A draw whose remainder
  // by 100 is below g is a hit, so with g = 40 the remainders 0 to 39 would juke.
  const auto g = kovo_base::sat_cast<std::int32_t>(skill::value(ctx, 0, 0.0f, 20.0f, 40.0f, 80.0f) + 0.5f);
  for (const bool hit : {false, true}) {
    SCOPED_TRACE(hit ? "a hit" : "a miss");
    World w = pressed();
    // Looks for a generator whose first draw falls on the wanted side of g, so both outcomes are
    // tested without fixing a seed that a change to the skill formula would spoil.
    const auto seeded = draws::seeded(
        [&](rng::Rng& r) { return (static_cast<std::int32_t>(r.next_u32() % 100) < g) == hit; });
    ASSERT_TRUE(seeded);
    w.generator = *seeded;
    Brain b;
    b.motion.speed_since = -100;
    b.push(moves::CarrierMove{to, false, 0});
    const rng::Rng before = w.generator;
    run(w, b, 1, 1);
    if (hit) {
      EXPECT_NE(b.pad.buttons & 0x10, 0u);  // the juke press
      // A hit may draw further for the juke itself, so only a lower bound holds. A miss must stop
      // after the one skill draw.
      EXPECT_GE(draws::between(before, w.generator), 1u);
    } else {
      EXPECT_EQ(b.pad.buttons, 0x2000u);
      EXPECT_EQ(draws::between(before, w.generator), 1u);
    }
    EXPECT_EQ(b.pad.magnitude, 64);
  }
}

// --- The follower ----------------------------------------------------------------------------------

TEST(Follower, RunsToTheRimThenStandsFacingIt) {
  World w = wing();
  // The leader needs a leap play at the front of his own queue, or the follower would count as
  // done at once and not be updated.
  w.ai.brains[2].push(moves::Leaper{});
  Brain b;
  b.motion.speed_since = -100;
  b.push(moves::Follower{2, false, true});
  run(w, b, 0, 1);
  EXPECT_EQ(b.pad.buttons, 0x2000u);  // sprinting
  EXPECT_EQ(b.pad.magnitude, 64);
  EXPECT_TRUE(std::get<moves::Follower>(b.nodes.front().act).approach);

  w.players[0].position = {27.0f, 4.0f};  // 10.6 ft out: still running
  run(w, b, 0, 1);
  EXPECT_TRUE(std::get<moves::Follower>(b.nodes.front().act).approach);
  // Straight in front of the hoop at 9.75 ft he is close enough to stop the approach. The same
  // update drops turbo and turns him to the rim.
  w.players[0].position = {27.0f, 0.0f};  // 9.75 ft out
  w.players[0].facing = 0.0f;
  run(w, b, 0, 1);
  EXPECT_FALSE(std::get<moves::Follower>(b.nodes.front().act).approach);
  EXPECT_EQ(b.pad.buttons, 0u);
  EXPECT_EQ(b.pad.angle, static_cast<std::uint32_t>(court::heading_of(27.0f - 36.75f, 0.0f)));  // to the hoop
}

TEST(Follower, StandsWhileTheLeaderRisesAndQueuesHisLeapWhenHeFalls) {
  World w = wing();
  w.ai.brains[2].push(moves::Leaper{});  // the leader runs his leap play
  w.players[2].height = 3.0f;
  w.players[2].rise = 0.2f;
  Brain b;
  b.pad.magnitude = 64;
  b.push(moves::Follower{2, false, false});
  run(w, b, 0, 3);
  EXPECT_EQ(b.pad.magnitude, 0);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_FALSE(std::get<moves::Follower>(b.nodes.front().act).fired);

  // The sign of rise is the trigger: he waits while it is positive and queues his leap once it is
  // negative. The leap's first flag is set, which tells him not to pass the ball on in the air.
  // The fired flag then marks the follower as done, so the next run drops it and starts the leap
  // in the same tick.
  w.players[2].rise = -0.1f;
  run(w, b, 0, 1);
  ASSERT_EQ(b.nodes.size(), 2u);
  EXPECT_TRUE(std::get<moves::Follower>(b.nodes.front().act).fired);
  EXPECT_EQ(std::get<moves::Leaper>(b.nodes.back().act), (moves::Leaper{true, false, false, true, true}));
  run(w, b, 0, 1);  // the follower is done: his own leap starts
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(front_is<moves::Leaper>(b));
  EXPECT_TRUE(b.nodes.front().started);
}

TEST(Follower, EndsWhenTheLeaderIsGoneOrOutOfHisPlayOrFallingFromHigh) {
  struct Case {
    const char* name;
    std::int32_t leader;
    bool leader_leaps;  // his front act is a leap play
    float height;
    float rise;
    bool fired;
    bool done;
  };
  // The limit of 7.5 ft is inclusive: a leader falling from there ends the wait, one at 7.4 ft
  // does not. The numbers -1 and 6 lie outside the six players, 0 to 5, so they have to be ruled
  // out before the leader's Brain or body is looked up.
  for (const Case& c : {Case{"waiting", 2, true, 8.0f, 0.1f, false, false},
                        Case{"falling below 7.5 ft", 2, true, 7.4f, -0.1f, false, false},
                        Case{"falling from 7.5 ft", 2, true, 7.5f, -0.1f, false, true},
                        Case{"no leader", -1, true, 0.0f, 0.0f, false, true},
                        Case{"a leader past the players", 6, true, 0.0f, 0.0f, false, true},
                        Case{"a leader out of his play", 2, false, 8.0f, 0.1f, false, true},
                        Case{"his own leap queued", 2, true, 8.0f, 0.1f, true, true}}) {
    SCOPED_TRACE(c.name);
    World w = wing();
    // A follower at the front of the leader's queue counts as a leap play too, not only a leaper.
    if (c.leader_leaps) w.ai.brains[2].push(moves::Follower{0, false, true});
    w.players[2].height = c.height;
    w.players[2].rise = c.rise;
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    Act act = moves::Follower{c.leader, c.fired, false};
    // done is asked directly, without a run, so the answer cannot be mixed up with what an update
    // does.
    EXPECT_EQ(done(act, ctx, b, 0, 5), c.done);
  }
}

// --- The leaper ----------------------------------------------------------------------------------

// Player 0 right under the hoop, standing, the ball with team-mate 1.
World under_the_rim() {
  World w = wing();
  w.players[0].position = {33.0f, 1.0f};
  return w;
}

TEST(Leaper, PressesTheJumpOnEveryOtherTickWhileHeCanDunk) {
  World w = under_the_rim();
  // Makes sure that he really can dunk from here, about 3.9 ft from the hoop, before the presses
  // are checked.
  ASSERT_EQ(w.dunk_on(0, false), 2);
  Brain b;
  b.push(moves::Leaper{});
  std::vector<std::uint32_t> presses;
  for (int k = 0; k < 4; ++k) {
    run(w, b, 0, 1);
    presses.push_back(b.pad.buttons);
  }
  // 0x2080 is turbo, 0x2000, with the jump bit 0x80. The jump is let go on the ticks between, so
  // that each press is a new one, while turbo stays down.
  EXPECT_EQ(presses, (std::vector<std::uint32_t>{0x2080, 0x2000, 0x2080, 0x2000}));
  const auto& leap = std::get<moves::Leaper>(b.nodes.front().act);
  EXPECT_FALSE(leap.finished);
  EXPECT_FALSE(leap.approach);  // within 5 ft he stops running
}

TEST(Leaper, GivesUpOnHisSecondUpdateWhenHeCannotJump) {
  struct Case {
    const char* name;
    ball::BallState ball;
    Point at;
    float height;
  };
  // Each row changes one thing about a court on which he could dunk. The first update neither
  // presses nor gives up; finished is set by the second.
  for (const Case& c : {Case{"the ball is loose", ball::Loose{}, {33.0f, 1.0f}, 0.0f},
                        Case{"he holds the ball", ball::Held{0}, {33.0f, 1.0f}, 0.0f},
                        Case{"out of dunk range", ball::Held{1}, {0.0f, 1.0f}, 0.0f},
                        Case{"off the floor", ball::Held{1}, {33.0f, 1.0f}, 0.5f},
                        Case{"behind the hoop", ball::Held{1}, {35.5f, 1.0f}, 0.0f}}) {
    SCOPED_TRACE(c.name);
    World w = under_the_rim();
    w.ball.state = c.ball;
    w.players[0].position = c.at;
    w.players[0].height = c.height;
    Brain b;
    b.push(moves::Leaper{});
    run(w, b, 0, 1);
    EXPECT_EQ(b.pad.buttons & 0x80, 0u);
    EXPECT_FALSE(std::get<moves::Leaper>(b.nodes.front().act).finished);
    run(w, b, 0, 1);
    EXPECT_TRUE(std::get<moves::Leaper>(b.nodes.front().act).finished);
  }
}

TEST(Leaper, InTheAirWithTheBallPassesToALeapingTeamMateUnlessToldNot) {
  const step_fixture::Program leap{step_fixture::sweep(10, 7), step_fixture::mark(0x80),
                                   step_fixture::sweep(20, 5), step_fixture::end()};
  for (const bool no_pass : {false, true}) {
    SCOPED_TRACE(no_pass ? "no pass" : "passing on");
    World w = under_the_rim();
    // The dunk action below names row 94, so that row has to exist in the step tables. Tick 3
    // falls inside the first sweep of 10.
    w.steps = step_fixture::tables({{{step_fixture::Table::Move, 94}, leap}});
    Dunking up;
    up.row = 94;
    up.tick = 3;
    w.players[0].action = up;
    // Player 2 is in the same leap, which makes him the man to pass to. The pass costs one draw,
    // is queued behind the act and finishes it; with the no-pass flag nothing is drawn or queued
    // and the act goes on.
    w.players[2].action = up;
    w.ball.state = ball::Held{0};
    Brain b;
    b.push(moves::Leaper{no_pass, false, false, true, true});
    const rng::Rng before = w.generator;
    run(w, b, 0, 1);
    const auto& act = std::get<moves::Leaper>(b.nodes.front().act);
    EXPECT_TRUE(act.leapt);
    EXPECT_EQ(act.finished, !no_pass);
    ASSERT_EQ(b.nodes.size(), no_pass ? 1u : 2u);
    EXPECT_EQ(draws::between(before, w.generator), no_pass ? 0u : 1u);
    if (!no_pass) {
      EXPECT_EQ(std::get<offence::Pass>(b.nodes.back().act).target, 2);
    }
  }
}

// --- The outlet ------------------------------------------------------------------------------------

TEST(Outlet, RunsFlatOutAlongTheCourtWithoutTurboUntilPastMidCourt) {
  for (const std::size_t team : {0u, 1u}) {
    SCOPED_TRACE(team);
    World w = ai_court_fixture::court({{team, 0.0f, 5.0f}, {1 - team, 20.0f, 0.0f}}, 1 - team);
    Brain b;
    b.motion.speed_since = -100;
    b.push(Outlet{});
    b.push(kBehind);
    run(w, b, 0, 1);
    // The two teams run opposite ways, so their headings are 512 apart. The stick is full but the
    // buttons are 0, so he runs without turbo.
    EXPECT_EQ(b.pad.angle, team == 0 ? 768u : 256u);
    EXPECT_EQ(b.pad.magnitude, 64);
    EXPECT_EQ(b.pad.buttons, 0u);
    // Past mid-court depends on the side: 2.5 ft towards positive x for team 0 and towards
    // negative x for team 1. The outlet is then done and the pause behind it comes to the front.
    w.players[0].position = {team == 0 ? 2.5f : -2.5f, 5.0f};
    run(w, b, 0, 1);
    EXPECT_TRUE(front_is<offball::Pause>(b));
  }
}

}  // namespace
}  // namespace movement_acts_test
}  // namespace kovo_sim::ai

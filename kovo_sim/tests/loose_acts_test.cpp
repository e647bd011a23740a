// The loose-ball and rebound acts: their creators' fields and draws, their steps on a court of
// players placed by hand, and the team scramble.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace loose_acts_test {
namespace {

using ai_court_fixture::View;

// Team 0 attacks the hoop at x = 36.75: player 0 stands 6.75 ft in front of it, 1 at the top of the
// arc; team 1's players 2 and 3 guard them.
World court() {
  // Each entry is team, x, z, and the order of the entries fixes the player numbers that the tests
  // pass on. Moving an entry breaks distances that later tests count on, such as player 1 being
  // about 5.1 ft from a ball at (20, 4).
  return ai_court_fixture::court({{0, 30.0f, 0.0f}, {0, 15.0f, 5.0f}, {1, 32.0f, 2.0f}, {1, 17.0f, 6.0f}});
}

// --- Creators ---------------------------------------------------------------------------------------

TEST(LooseCreators, DriftUpCourtStandsTwelveToTwentyThreeTicksFromOneDraw) {
  // The seed goes into the world before the View is made, because the act draws from v.draws while
  // w.generator stays where it was. A second generator with the same seed replays the expected
  // draws. If the two are equal afterwards, make took exactly one draw, no more and no fewer.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    World w = court();
    w.generator = rng::Rng(seed);
    View v(w);
    Ctx ctx = v.ctx();
    const loose::DriftUpCourt drift = loose::DriftUpCourt::make(ctx);
    rng::Rng replay(seed);
    // The remainder runs from 0 to 11, so adding 12 gives 12 to 23. A draw of 29, for example,
    // leaves 5 and a delay of 17.
    EXPECT_EQ(drift.delay, static_cast<std::int32_t>(replay.next_u32() % 12) + 12);
    EXPECT_EQ(replay, v.draws);
    EXPECT_GE(drift.delay, 12);
    EXPECT_LE(drift.delay, 23);
    EXPECT_EQ(drift.hold, 0);
    EXPECT_FALSE(drift.done);
  }
}

TEST(LooseCreators, PrepareReboundDrawsItsWaitThenItsJumpTimer) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    World w = court();
    w.generator = rng::Rng(seed);
    View v(w);
    Ctx ctx = v.ctx();
    // The order of the two draws is part of what is tested: the first gives the wait, 6 to 23
    // ticks, and the second the jump timer, 0 to 17. Swapping them inside make would leave the
    // generator in the same state, so only the two field checks below would notice.
    const loose::PrepareRebound act = loose::PrepareRebound::make(ctx, {33.0f, -4.0f}, 3);
    rng::Rng replay(seed);
    const std::uint32_t d1 = replay.next_u32();
    const std::uint32_t d2 = replay.next_u32();
    EXPECT_EQ(replay, v.draws);
    EXPECT_EQ(act.wait, static_cast<std::int32_t>(d1 % 18) + 6);
    EXPECT_EQ(act.jump_timer, static_cast<std::int32_t>(d2 % 18));
    EXPECT_EQ(act.spot, (Point{33.0f, -4.0f}));
    EXPECT_EQ(act.speed, 3);
    EXPECT_FALSE(act.done || act.settled);
  }
}

// Player 1 (reach 10.2011, rebounding 0.5: the top of his jump 13.77 ft, reached in 34 ticks) goes
// for a ball at (x, height, z) moving at (vx, 0, vz) ft/s.
TEST(LooseCreators, ReboundMeetsTheBallAtTheTopOfHisJumpAfterHisReaction) {
  // One ball in flight and what make should give for it. The expected wait is built from three
  // parts, the random spread, base and extra, so that each row shows which part its conditions
  // change.
  struct Case {
    const char* name;
    float height;
    float vx;
    std::optional<std::int32_t> level;  // the difficulty, a person playing team 1
    bool some;
    float meet;          // ticks until the ball meets him
    std::int32_t base;   // the reaction's fixed part by level
    std::int32_t extra;  // ticks the ball takes beyond his rise
  };
  // His rise takes 34 ticks. A ball that meets him after 26.856 ticks leaves nothing over, so
  // extra is 0; one that takes 44.68 ticks leaves 10.68, cut to 10. The level changes only the
  // fixed part: 2 for hard, 15 for easy, 7 when no person plays.
  for (const Case& c : {
           // A ball at 10.0 ft is already under his reach of 10.2011 ft, so there is no jump to
           // time and make returns nothing.
           Case{"already below his reach", 10.0f, 0.0f, std::nullopt, false, 0.0f, 0, 0},
           Case{"falling through his jump", 18.0f, 6.0f, std::nullopt, true, 26.856f, 7, 0},
           Case{"high: it comes down later", 25.0f, 0.0f, std::nullopt, true, 44.68f, 7, 10},
           Case{"high against a hard person", 25.0f, -3.0f, 2, true, 44.68f, 2, 10},
           Case{"high against an easy person", 25.0f, 0.0f, 0, true, 44.68f, 15, 10},
       }) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.ball.position = {20.0f, c.height, 4.0f};
    w.ball.velocity = {c.vx, 0.0f, 0.0f};
    // The difficulty and the person on team 1 are set together, since the reaction is to depend on
    // the level of a person playing against player 1's team. Both are in place before the Ctx is
    // taken and make is called.
    if (c.level) w.rules.difficulty = static_cast<rules::Difficulty>(*c.level);
    View v(w);
    if (c.level) v.frame.person_team = {false, true};
    Ctx ctx = v.ctx();
    const std::optional<loose::Rebound> act = loose::Rebound::make(ctx, 1);
    rng::Rng replay = w.generator;
    if (!c.some) {
      // A refusal must cost no draw. If make drew before finding the ball too low, later draws in
      // the same tick would shift.
      EXPECT_FALSE(act.has_value());
      EXPECT_EQ(replay, v.draws);
      continue;
    }
    ASSERT_TRUE(act.has_value());
    const std::uint32_t d = replay.next_u32();
    EXPECT_EQ(replay, v.draws);
    // Level at 0-0 the catch-up value is 3: the reaction spreads over 8 ticks.
    ASSERT_EQ(skill::catch_up(ctx, 0), 3);
    // For the hard person the wait is 0 to 7, plus 2, plus 10, so 12 to 19 ticks; for the easy one
    // it is 25 to 32.
    EXPECT_EQ(act->wait, static_cast<std::int32_t>(d % 8) + c.base + c.extra);
    // Velocity is in feet per second and meet in ticks, hence the division by 60. At 6 ft/s the
    // ball moves 0.1 ft per tick, so in 26.856 ticks it goes from x = 20 to about 22.69. It has no
    // z velocity, so that coordinate must stay at 4.
    EXPECT_NEAR(act->spot[0], 20.0f + c.vx / 60.0f * c.meet, 0.01f);
    EXPECT_FLOAT_EQ(act->spot[1], 4.0f);
    EXPECT_EQ(act->mode, 2);
    EXPECT_FALSE(act->done || act->jump_latch);
  }
}

TEST(LooseCreators, ReboundUnderTheBallStartsAtClassZero) {
  World w = court();
  w.ball.position = {15.5f, 25.0f, 5.5f};  // 0.71 ft from player 1
  View v(w);
  Ctx ctx = v.ctx();
  const std::optional<loose::Rebound> act = loose::Rebound::make(ctx, 1);
  ASSERT_TRUE(act.has_value());
  // The ball is high enough to need a jump, as in the table above, but he is almost under it, so
  // he starts at class 0 where those rows start at 2. The one draw is still taken for his
  // reaction.
  EXPECT_EQ(act->mode, 0);
  EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
}

// --- Steps ------------------------------------------------------------------------------------------

// One update of an act at `age`, the Brain's stick free to change speed at once.
template <class A>
void step(A& act, Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) {
  // Only the buttons are cleared, so the bits a test reads afterwards were pressed in this update.
  // The stick's angle and magnitude carry over from the step before, and a test that looks for a
  // magnitude of 0 after a nonzero one shows that the act itself let go.
  brain.pad.buttons = 0;
  // The acts read their age from the Brain and not from a parameter, so it is lent for the one
  // call and put back to 0 afterwards.
  brain.front_age = age;
  act.update(ctx, brain, p);
  brain.front_age = 0;
}

// The last speed change is set 100 ticks in the past, so that a speed read after the first step is
// the act's own choice and not one held back by a recent change.
Brain fresh() {
  Brain b;
  b.motion.speed_since = -100;
  return b;
}

// Two bits, 0x100000 and 0x40000. The tests compare the masked value with the whole mask where a
// jump is expected, so one bit alone fails, and with 0 where none is, so neither may be set.
constexpr std::uint32_t kJump = 0x140000;

TEST(PrepareRebound, EndsOnceTheShotIsOver) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.situation = 4;
  Brain b = fresh();
  // The stick starts pushed and the spot is about 7 ft from player 1, so a magnitude of 0
  // afterwards can only come from the act ending and letting go.
  b.pad.magnitude = 40;
  loose::PrepareRebound act;
  act.spot = {20.0f, 0.0f};
  step(act, ctx, b, 1, 1);
  EXPECT_TRUE(act.done);
  EXPECT_EQ(b.pad.magnitude, 0);
}

TEST(PrepareRebound, TheManNearestTheRimJumpsAtAFallingBallOffTheRim) {
  struct Case {
    const char* name;
    std::size_t p;
    float height;
    float vy;
    std::int32_t situation;
    bool mate_pressed;
    bool jumps;
  };
  // The first row meets all the conditions for a jump, and each later row breaks just one of them.
  // Player 1 is about 22 ft from the rim against 6.75 ft for player 0. A ball at exactly 12.5 ft
  // does not count as high enough.
  for (const Case& c : {Case{"nearest the rim, 6.75 ft out", 0, 13.0f, -3.0f, 6, false, true},
                        Case{"not the nearest", 1, 13.0f, -3.0f, 6, false, false},
                        Case{"the ball at 12.5 ft", 0, 12.5f, -3.0f, 6, false, false},
                        Case{"the ball rising", 0, 13.0f, 3.0f, 6, false, false},
                        Case{"a shot that touched nothing", 0, 13.0f, -3.0f, 5, false, false},
                        Case{"a team-mate pressed jump", 0, 13.0f, -3.0f, 6, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.ball.position = {34.0f, c.height, 0.0f};
    w.ball.velocity = {0.0f, c.vy, 0.0f};
    View v(w);
    Ctx ctx = v.ctx();
    ctx.game.situation = c.situation;
    // One bit of the jump mask in the team-mate's buttons is enough to hold player 0 back, so two
    // men of one team do not go up for the same ball.
    if (c.mate_pressed) ctx.brains[1].buttons = 0x100000;
    Brain b = fresh();
    loose::PrepareRebound act;
    // Starting on the spot takes walking out of the test, so the rows differ only in the decision
    // to jump.
    act.spot = ctx.position(c.p);  // standing on it
    step(act, ctx, b, c.p, 1);
    rng::Rng replay = w.generator;
    if (c.jumps) {
      EXPECT_EQ(b.pad.buttons & kJump, kJump);
      // A jump restarts the timer from one draw, 12 to 23 ticks, and clears settled. The rows
      // without a jump take no draw, which the generator comparison after the branches checks for
      // both kinds.
      EXPECT_EQ(act.jump_timer, static_cast<std::int32_t>(replay.next_u32() % 12) + 12);
      EXPECT_FALSE(act.settled);
    } else {
      EXPECT_EQ(b.pad.buttons & kJump, 0u);
      EXPECT_EQ(act.jump_timer, 0);
    }
    EXPECT_EQ(replay, v.draws);
  }
}

TEST(PrepareRebound, CountsItsJumpTimerDownFirst) {
  World w = court();
  w.ball.position = {34.0f, 13.0f, 0.0f};
  w.ball.velocity = {0.0f, -3.0f, 0.0f};
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.situation = 6;
  Brain b = fresh();
  loose::PrepareRebound act;
  // Ball, player and situation are those of the row above in which he does jump, so the running
  // timer is all that stops him. The update takes it from 2 to 1 and leaves settled and the
  // generator alone.
  act.jump_timer = 2;
  act.settled = true;
  step(act, ctx, b, 0, 1);
  EXPECT_EQ(act.jump_timer, 1);
  EXPECT_EQ(b.pad.buttons & kJump, 0u);
  EXPECT_TRUE(act.settled);
  EXPECT_EQ(v.draws, w.generator);
}

TEST(LooseBall, AChaserWaitingToCatchRunsAtClassTwoWithoutTurbo) {
  for (const std::uint16_t catch_wait : {std::uint16_t{0}, std::uint16_t{3}}) {
    SCOPED_TRACE(catch_wait);
    World w = court();
    w.ball.position = {5.0f, 0.4f, 5.0f};
    // He is 10 ft from the ball in both runs. With no catch wait he keeps class 3 and holds the
    // turbo bit 0x2000; with a wait of 3 he drops to class 2 and lets turbo go. He does not dive
    // in either, so may_dive must survive for a later update.
    w.players[1].catch_wait = catch_wait;
    View v(w);
    Ctx ctx = v.ctx();
    ctx.game.phase = 3;
    Brain b = fresh();
    loose::LooseBall act;
    act.mode = 3;
    act.may_dive = true;
    step(act, ctx, b, 1, 1);
    EXPECT_EQ((b.pad.buttons & 0x2000) != 0, catch_wait == 0);
    EXPECT_EQ(b.pad.buttons & 0x1000000, 0u);
    EXPECT_EQ(b.motion.speed, catch_wait == 0 ? 3u : 2u);
    EXPECT_TRUE(act.may_dive);
  }
}

TEST(LooseBall, StandsOutTheCatchWaitAndCooldownAtARestart) {
  World w = court();
  w.ball.position = {16.0f, 0.4f, 5.0f};  // 1 ft from player 1
  w.players[1].cooldown = 5;
  w.players[1].catch_wait = 2;
  View v(w);
  Brain b = fresh();
  loose::LooseBall act;
  act.mode = 2;
  {
    Ctx ctx = v.ctx();
    ctx.game.phase = 6;
    step(act, ctx, b, 1, 1);
  }
  // The two counts are joined with a bitwise or: 5 is 101 and 2 is 010, giving 111. This equals
  // the sum only because the bits do not overlap; 5 and 4 would give 5.
  EXPECT_EQ(act.wait, 7);  // 5 | 2
  EXPECT_EQ(b.pad.magnitude, 0);
  // Both counts are cleared and the ball is moved 10 ft away, so only the wait stored in the act
  // can still hold him. He stands through age 7 and sets off at 8.
  w.players[1].cooldown = 0;
  w.players[1].catch_wait = 0;
  w.ball.position = {5.0f, 0.4f, 5.0f};
  for (std::uint16_t age = 2; age <= 8; ++age) {
    SCOPED_TRACE(age);
    Ctx ctx = v.ctx();
    ctx.game.phase = 6;
    step(act, ctx, b, 1, age);
    EXPECT_EQ(b.pad.magnitude == 0, age <= 7);
  }
}

TEST(LooseBall, AnUnplayedBallGoesToItsChaserAfterSixHundredUpdates) {
  World w = court();
  w.ball.position = {0.0f, 0.4f, -20.0f};
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.situation = 1;
  Brain b = fresh();
  loose::LooseBall act;
  act.mode = 1;
  // The count grows by one per update, so after ages 1 to 599 it must be one short of the limit
  // with no chaser named yet. The next step is the one that names him.
  for (std::uint16_t age = 1; age < 600; ++age) step(act, ctx, b, 1, age);
  EXPECT_EQ(act.stall, 599);
  EXPECT_EQ(ctx.game.stalled_chaser, 0);
  step(act, ctx, b, 1, 600);
  // The chaser is stored as his player number plus one, which leaves 0 free to mean nobody: player
  // 1 gives 2.
  EXPECT_EQ(ctx.game.stalled_chaser, 2);
  // A person on either side, or the ball held, stops the count.
  ctx.person_team = {0, 1};
  step(act, ctx, b, 1, 601);
  EXPECT_EQ(act.stall, 0);
}

// Diver 0 stands 10 ft from a low loose ball at the centre, team-mate 1 farther, opponent 2 at 8 ft
// from it and opponent 3 out of the play.
TEST(LooseBall, DivesOnlyForAContestedBallNoTeamMateIsNearerTo) {
  struct Case {
    const char* name;
    float diver_x;
    float contester_x;
    bool person_mate;
    std::int32_t phase;
    bool dives;
  };
  // At 10 ft out, half the distance is 5 ft: an opponent at 4.5 ft is outside the 4 ft limit but
  // still too near, while one at 8 ft passes both tests. In the 14 ft row half is 7 ft, so the
  // opponent at 8 ft is no obstacle and the diver's own distance is what rules the dive out.
  for (const Case& c : {Case{"contested at 8 ft", 10.0f, 8.0f, false, 3, true},
                        Case{"a person's team-mate", 10.0f, 8.0f, true, 3, false},
                        Case{"14 ft away", 14.0f, 8.0f, false, 3, false},
                        Case{"an opponent within 4 ft of the ball", 10.0f, 3.5f, false, 3, false},
                        Case{"an opponent at less than half the distance", 10.0f, 4.5f, false, 3, false},
                        Case{"nobody contests", 10.0f, -14.0f, false, 3, false},
                        Case{"a restart", 10.0f, 8.0f, false, 6, false}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court(
        {{0, c.diver_x, 0.0f}, {0, -10.0f, 15.0f}, {1, c.contester_x, 0.0f}, {1, -30.0f, 0.0f}});
    w.ball.position = {0.0f, 0.4f, 0.0f};
    View v(w);
    if (c.person_mate) v.frame.computer[1] = 0;
    Ctx ctx = v.ctx();
    ctx.game.phase = c.phase;
    ctx.game.phase_count = 100;
    // The first argument is the act's may_dive and the last its speed class. Even in the row where
    // he dives, a spent permission or class 2 must give false.
    EXPECT_EQ(loose::LooseBall::dives(true, ctx, 0, 3), c.dives);
    EXPECT_FALSE(loose::LooseBall::dives(false, ctx, 0, 3));
    EXPECT_FALSE(loose::LooseBall::dives(true, ctx, 0, 2));
    if (!c.dives) continue;
    // The chase then dives at where the ball will be ten ticks on, once.
    Brain b = fresh();
    loose::LooseBall act;
    act.mode = 3;
    act.may_dive = true;
    step(act, ctx, b, 0, 1);
    EXPECT_EQ(b.pad.buttons & 0x1000000, 0x1000000u);
    // Clearing the permission on the press keeps the same chase from diving again on its next
    // update.
    EXPECT_FALSE(act.may_dive);
  }
}

TEST(Rebound, BehindTheBaselineHandsOverToAChase) {
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind);
    World w =
        ai_court_fixture::court({{0, behind ? 39.0f : 33.0f, 2.0f}, {0, 0.0f, 10.0f}, {1, 0.0f, -10.0f}});
    w.ball.position = {36.0f, 14.0f, 1.0f};
    View v(w);
    Ctx ctx = v.ctx();
    Brain b = fresh();
    loose::Rebound act;
    // His spot is where he already stands, so there is nothing to walk to and the first update
    // decides between jumping and handing over.
    act.spot = ctx.position(0);
    step(act, ctx, b, 0, 1);
    EXPECT_EQ(act.done, behind);
    EXPECT_EQ(b.pad.buttons & kJump, behind ? 0u : kJump);
    EXPECT_TRUE(act.jump_latch != behind);
    // The act is stepped by hand and was not pushed, so the queue holds only what the update
    // added: the chase at class 3 with its dive still to spend, or nothing if he jumped.
    ASSERT_EQ(b.nodes.size(), behind ? 1u : 0u);
    if (behind) {
      const auto* chase = std::get_if<loose::LooseBall>(&b.nodes.front().act);
      ASSERT_NE(chase, nullptr);
      EXPECT_EQ(chase->mode, 3);
      EXPECT_TRUE(chase->may_dive);
    }
  }
}

TEST(Rebound, WalksToItsSpotUntilItsMomentAndPressesJumpEveryOtherTick) {
  World w = ai_court_fixture::court({{0, 30.0f, 0.0f}, {1, 0.0f, -10.0f}});
  w.ball.position = {33.0f, 14.0f, 0.0f};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b = fresh();
  loose::Rebound act;
  act.spot = {31.0f, 0.0f};
  act.mode = 2;
  act.wait = 3;
  step(act, ctx, b, 0, 1);  // 1 ft out: eases to class 1
  EXPECT_EQ(act.mode, 1);
  EXPECT_EQ(b.pad.buttons, 0u);
  std::uint32_t presses = 0;
  // Four updates from age 3, the act's wait, give two presses, because the latch lets go on the
  // tick after each press. A button held down throughout would give four. Turbo, 0x2000, stays on
  // in all four.
  for (std::uint16_t age = 3; age <= 6; ++age) {
    step(act, ctx, b, 0, age);
    presses += (b.pad.buttons & kJump) == kJump ? 1 : 0;
    EXPECT_NE(b.pad.buttons & 0x2000, 0u);
  }
  EXPECT_EQ(presses, 2u);
  EXPECT_FALSE(act.done);
}

TEST(GoalTend, EntersAtASpotTowardTheBallAndTimesItsArrival) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving);
    World w = court();
    w.ball.position = {26.75f, 12.0f, 0.0f};  // 10 ft in front of the hoop
    if (moving) w.ball.velocity = {30.0f, 0.0f, 0.0f};
    View v(w);
    Ctx ctx = v.ctx();
    Brain b = fresh();
    loose::GoalTend act;
    // The spot lies on the line from the hoop to the ball, 2.0 to 6.9 ft out in steps of a tenth.
    // A remainder of 20 gives 4 ft and x = 32.75.
    act.enter(ctx, b, 0);
    rng::Rng replay = w.generator;
    const float out = 2.0f + static_cast<float>(replay.next_u32() % 50) / 10.0f;
    EXPECT_NEAR(act.spot[0], 36.75f - out, 1e-4f);
    EXPECT_NEAR(act.spot[1], 0.0f, 1e-4f);
    if (moving) {
      // 0.5 ft per tick over 10 - out feet.
      const auto t = static_cast<std::int32_t>((10.0f - out) / 0.5f);
      // With the spot 4 ft out the ball has 6 ft to go at 0.5 ft per tick, so t is 12 and the wait
      // 9 to 14. The margin of 1 allows for rounding in the division. The second draw is taken
      // only for a moving ball; a still one leaves the wait at 0.
      EXPECT_NEAR(act.wait, t + 2 - static_cast<std::int32_t>(replay.next_u32() % 6), 1);
    } else {
      EXPECT_EQ(act.wait, 0);
    }
    EXPECT_EQ(replay, v.draws);
  }
}

TEST(GoalTend, PressesForTheBallWhenItIsDueAndHeIsNear) {
  struct Case {
    const char* name;
    std::int32_t wait;
    float off;  // his distance from the spot
    bool settled;
    bool done;
    bool presses;
    bool steers;
  };
  // A starting wait of 12 to 21 with him near the spot makes him press and finish; at 11 it is too
  // late, so he finishes without pressing, and at 22 too early. The update also takes one off the
  // wait in every row.
  for (const Case& c : {Case{"21 ticks off, 3 ft out", 21, 3.0f, false, true, true, true},
                        Case{"12 ticks off", 12, 3.0f, false, true, true, true},
                        Case{"11 ticks off", 11, 3.0f, false, true, false, true},
                        Case{"22 ticks off", 22, 3.0f, false, false, false, true},
                        Case{"5 ft out", 21, 5.0f, false, false, false, true},
                        Case{"on the spot", 30, 1.0f, false, false, false, false},
                        Case{"settled, then pushed 3 ft off", 30, 3.0f, true, false, false, false}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    View v(w);
    Ctx ctx = v.ctx();
    Brain b = fresh();
    loose::GoalTend act;
    act.spot = {30.0f - c.off, 0.0f};
    act.wait = c.wait;
    act.settled = c.settled;
    step(act, ctx, b, 0, 1);
    EXPECT_EQ(act.wait, c.wait - 1);
    EXPECT_EQ(act.done, c.done);
    // 0x1000 brings one turbo with it and draws nothing.
    EXPECT_EQ(b.pad.buttons, c.presses ? 0x3000u : 0u);
    // Being within 1.5 ft of the spot sets settled, and it stays set when he is pushed 3 ft away.
    // From then on he no longer steers back, which is why the last row expects a still stick.
    EXPECT_EQ(act.settled, c.settled || c.off < 1.5f);
    EXPECT_EQ(b.pad.magnitude > 0, c.steers);
    EXPECT_EQ(v.draws, w.generator);
  }
}

TEST(BoxOut, ChoosesOnItsFirstUpdateWithoutSteering) {
  World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, 33.0f, 2.0f}, {1, 31.0f, -3.0f}});
  w.ball.position = {34.0f, 13.0f, 0.0f};
  w.ball.shot = ball::ShotFlight{};
  w.ball.shot->shooter = 0;  // 16.75 ft from his hoop
  w.ball.shot->hoop = 0;
  View v(w);
  Brain b = fresh();
  loose::BoxOut act;  // as the tactics make it
  {
    Ctx ctx = v.ctx();
    step(act, ctx, b, 0, 1);
    EXPECT_EQ(act.target, -1);  // nobody camped in the lane
    EXPECT_EQ(act.ticks, 0);
    EXPECT_EQ(b.pad.magnitude, 0);
    step(act, ctx, b, 0, 2);
    EXPECT_EQ(act.target, -1);  // and it chooses again at once
    EXPECT_EQ(act.ticks, 0);
  }
  // With 361 lane ticks both opponents now count as camped, so there is a real choice. Player 1 is
  // about 2.2 ft from the ball and player 2 about 4.2 ft, so 1 is taken. That update only chooses;
  // steering and the tick count start with the next.
  w.ai.game.lane_ticks[1] = 361;
  w.ai.game.lane_ticks[2] = 361;
  Ctx ctx = v.ctx();
  step(act, ctx, b, 0, 3);
  EXPECT_EQ(act.target, 1);  // the nearer to the ball
  EXPECT_EQ(b.pad.magnitude, 0);
  step(act, ctx, b, 0, 4);
  EXPECT_EQ(act.ticks, 1);
  EXPECT_GT(b.pad.magnitude, 0);
  EXPECT_FALSE(act.engaged);
}

TEST(BoxOut, EngagedItTurnsToItsHoopOnceThenHolds) {
  World w = ai_court_fixture::court({{0, 30.0f, 0.0f}, {1, 32.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  Brain b = fresh();
  loose::BoxOut act;
  // The target is given, which skips the choosing update, and the opponent is 2 ft away, close
  // enough to engage at once. The next update spends face_hoop on the turn, and the one after
  // leaves the stick still.
  act.target = 1;
  act.ticks = 0;
  step(act, ctx, b, 0, 1);
  EXPECT_TRUE(act.engaged);
  step(act, ctx, b, 0, 2);
  EXPECT_FALSE(act.face_hoop);
  step(act, ctx, b, 0, 3);
  EXPECT_EQ(b.pad.magnitude, 0);
}

TEST(DriftUpCourt, StandsOutItsDelayThenDriftsAndEndsWhenTheBallIsHeld) {
  World w = court();
  View v(w);
  Brain b = fresh();
  loose::DriftUpCourt act;
  act.delay = 3;
  Ctx ctx = v.ctx();
  step(act, ctx, b, 1, 2);
  EXPECT_EQ(b.pad.magnitude, 0);
  // Player 1 of the attacking team stands 15 ft up court: class 2 for the next 18 ticks.
  step(act, ctx, b, 1, 3);
  EXPECT_EQ(act.hold, 18);
  EXPECT_EQ(b.motion.speed, 2u);
  EXPECT_FALSE(act.done);
  // The Ctx is taken again after the ball changes hands, so the act sees the new state. It ends
  // although 17 or so ticks of its hold are still to run.
  w.ball.state = ball::Held{0};
  Ctx held = v.ctx();
  step(act, held, b, 1, 4);
  EXPECT_TRUE(act.done);
}

TEST(Scramble, TheSecondNearestChasesWhenTheNearestIsInTheAir) {
  World w = ai_court_fixture::court({{0, 2.0f, 0.0f},
                                     {0, 5.0f, 0.0f},
                                     {0, 30.0f, 0.0f},
                                     {1, -8.0f, 0.0f},
                                     {1, -9.0f, 0.0f},
                                     {1, -10.0f, 0.0f}});
  w.ball.position = {0.0f, 3.0f, 0.0f};
  w.players[0].height = 2.0f;
  // Each Brain gets something to drop, and the slots start at 2, so that the clearing done by
  // start can be seen. Only team 0's queues may be emptied; team 1's player 3 must keep his pause.
  for (Brain& b : w.ai.brains) b.push(offball::Pause{50});
  View v(w);
  loose::Scramble s;
  s.slots = {2, 2, 2};
  {
    Ctx ctx = v.ctx();
    s.start(ctx, w.ai.brains, 0);
  }
  EXPECT_EQ(s.slots, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_TRUE(w.ai.brains[0].nodes.empty());
  EXPECT_EQ(w.ai.brains[3].nodes.size(), 1u);
  // Gives the class of the last queued chase, or -1 if the last act is something else. It needs a
  // queue that is not empty, so it is called only after the first update has handed out the
  // chases.
  const auto mode = [&](std::size_t p) {
    const auto* c = std::get_if<loose::LooseBall>(&w.ai.brains[p].nodes.back().act);
    return c ? c->mode : -1;
  };
  for (std::int32_t tick = 1; tick <= 8; ++tick) {
    SCOPED_TRACE(tick);
    Ctx ctx = v.ctx();
    // The scramble reports that it is over from the seventh update on: false for ticks 1 to 6,
    // true for 7 and 8.
    EXPECT_EQ(s.update(ctx, w.ai.brains, 0), tick > 6);
    if (tick == 1) {
      // Player 0 is nearest at 2 ft but is off the floor, so the main chase, 3, goes to player 1
      // at 5 ft. Slots 0 and 2 get 1, the lesser chase.
      EXPECT_EQ(s.slots, (std::array<std::int32_t, 3>{1, 3, 1}));
      EXPECT_EQ(mode(0), 1);
      EXPECT_EQ(mode(1), 3);
      EXPECT_EQ(mode(2), 1);  // the third nearest is not sent far
    }
  }
  // The main chase is not handed out again while it runs.
  EXPECT_EQ(w.ai.brains[1].nodes.size(), 1u);
  EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
}

}  // namespace
}  // namespace loose_acts_test
}  // namespace kovo_sim::ai

// The shooting and passing acts as their creators start them: the fields each sets and the draws
// each makes, on the court view of a small world.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace offence_acts_test {
namespace {

// Team 0 attacks the hoop at x = 36.75: player 0 stands 6.75 ft from it, 1 at mid-court, and
// opponent 2 in his own half.
World court() { return ai_court_fixture::court({{0, 30.0f, 0.0f}, {0, 0.0f, 0.0f}, {1, -10.0f, 0.0f}}); }

// The expected result is replayed from a second copy of the generator, so the order counts as well
// as the odds: the pull-up draw comes first, where there is one, then the percent draw for
// may_pass. Two draws made in the other order would give different fields for the same seed.
TEST(ShootAct, PullsUpUnlessNearestTheRimOrADrawSaysNo) {
  struct Case {
    const char* name;
    std::size_t p;
    std::optional<std::uint8_t> lesson;
    bool draws_pull_up;
    bool pull_up;  // when it draws none
  };
  // Lessons 9 and 11 set pull_up without a draw, and 11 does so even for player 0, who is nearest
  // the rim. Lesson 5 leaves the ordinary rule in force, so player 1 still draws.
  for (const Case& c :
       {Case{"nearest the rim", 0, std::nullopt, false, false},
        Case{"anyone else", 1, std::nullopt, true, false}, Case{"a shooting lesson (9)", 1, 9, false, true},
        Case{"a shooting lesson (11)", 0, 11, false, true}, Case{"another lesson", 1, 5, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    if (c.lesson) w.lesson = Lesson{true, *c.lesson, 0};
    const Frame f = ai_court_fixture::computers(w.players.size());
    // A copy, so that w.generator stays at its starting point and the replay below can set out
    // from there.
    rng::Rng draws = w.generator;
    Ctx ctx = f.ctx(w, draws, w.ai);
    const offence::Shoot s = offence::Shoot::make(ctx, c.p);

    rng::Rng replay = w.generator;
    bool pull_up = c.pull_up;
    // A remainder of 0 out of 0 to 3 means no pull-up, so he pulls up on three draws in four.
    if (c.draws_pull_up) pull_up = replay.next_u32() % 4 != 0;
    const float skill = skill::value(ctx, 0, 40.0f, 50.0f, 50.0f, 100.0f);
    // Adding 0.5 before the truncating cast rounds to the nearest percent: 62.6 becomes 63, and
    // the remainders 0 to 62 then allow the pass.
    const bool may_pass =
        static_cast<std::int32_t>(replay.next_u32() % 100) < static_cast<std::int32_t>(skill + 0.5f);
    // Equal generators show that make took exactly the replayed draws; one too many or too few
    // would shift every later random choice.
    EXPECT_EQ(replay, draws);
    EXPECT_EQ(s.pull_up, pull_up);
    EXPECT_EQ(s.may_pass, may_pass);
    EXPECT_FALSE(s.done || s.waiting || s.fired);
    EXPECT_TRUE(s.baseline && s.first_look);
  }
}

// The hoop is at x = 36.75, so x = 12.5 is exactly 24.25 ft out and fails, while 12.51 is 24.24 ft
// and passes. The side case is only about 23.5 ft away (6.75 by 22.5) and still fails, so distance
// alone does not decide: a wide z rules the step out too. The rating limit includes 0.5 itself.
TEST(ShootAct, StepsInJustInsideTheArcWithALongShooter) {
  struct Case {
    const char* name;
    float x;
    float z;
    float long_range;
    bool step_in;
  };
  for (const Case& c :
       {Case{"near the hoop", 30.0f, 0.0f, 0.5f, true},
        Case{"a rating short of 50", 30.0f, 0.0f, 0.49f, false},
        Case{"out on the side", 30.0f, 22.5f, 0.5f, false}, Case{"at 24.25 ft", 12.5f, 0.0f, 0.5f, false},
        Case{"just inside 24.25 ft", 12.51f, 0.0f, 0.5f, true}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.players[1].position = {c.x, c.z};
    w.players[1].ratings[1] = c.long_range;
    const Frame f = ai_court_fixture::computers(w.players.size());
    rng::Rng draws = w.generator;
    Ctx ctx = f.ctx(w, draws, w.ai);
    EXPECT_EQ(offence::Shoot::make(ctx, 1).step_in, c.step_in);
  }
}

// The three creators share one rule for the delay. Each starts from its own copy of the same
// seeded generator, so all must reach the same delay and leave the generator in the same state.
TEST(PassActs, APassOrTrickPassWaitsSixToEightTicksFromOneDraw) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    World w = court();
    w.generator = rng::Rng(seed);
    const Frame f = ai_court_fixture::computers(w.players.size());
    // The remainders 0, 1 and 2 give 6, 7 and 8 ticks.
    const std::int32_t delay = static_cast<std::int32_t>(rng::Rng(seed).next_u32() % 3) + 6;
    // Once advanced, this is the state any creator must leave behind if it draws exactly once.
    rng::Rng one = rng::Rng(seed);
    (void)one.next_u32();

    rng::Rng a = w.generator;
    Ctx ctx_a = f.ctx(w, a, w.ai);
    const offence::Pass to_two = offence::Pass::make(ctx_a, 2);
    EXPECT_EQ(a, one);
    EXPECT_EQ(to_two.target, 2);
    EXPECT_EQ(to_two.delay, delay);
    EXPECT_FALSE(to_two.face_first || to_two.tapped);

    rng::Rng b = w.generator;
    Ctx ctx_b = f.ctx(w, b, w.ai);
    // A missing receiver is stored as -1, the value that also means no target in TrickPass and in
    // the pad's aim.
    EXPECT_EQ(offence::Pass::make(ctx_b, std::nullopt).target, -1);

    rng::Rng c = w.generator;
    Ctx ctx_c = f.ctx(w, c, w.ai);
    const offence::TrickPass out = offence::TrickPass::new_out(ctx_c);
    EXPECT_EQ(c, one);
    EXPECT_EQ(out.target, -1);
    EXPECT_EQ(out.delay, delay);
    EXPECT_FALSE(out.reaching || out.fired);

    rng::Rng d = w.generator;
    Ctx ctx_d = f.ctx(w, d, w.ai);
    // The last argument becomes reaching; new_out above leaves it false.
    const offence::TrickPass past = offence::TrickPass::make(ctx_d, 1, true);
    EXPECT_EQ(d, one);
    EXPECT_EQ(past.target, 1);
    EXPECT_EQ(past.delay, delay);
    EXPECT_TRUE(past.reaching);
    EXPECT_FALSE(past.fired);
  }
}

// The pad after one update of `act` by player 0 in `phase` with the ball held `held` ticks; the
// run clears the buttons and the aim before every update.
template <class A>
pad::Pad after_update(World& w, A& act, std::int32_t phase, std::int32_t held) {
  // The act and the brain are used by reference, so what they remember carries over from one call
  // to the next. Phase and held ticks are set anew on each call, which lets a test jump to any
  // moment of a possession.
  ai_court_fixture::View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = phase;
  ctx.game.held_ticks = held;
  Brain& brain = w.ai.brains[0];
  brain.pad.buttons = 0;
  // Without this, the aim of an earlier press would still show on a tick that presses nothing.
  brain.pad.aim_at = -1;
  act.update(ctx, brain, 0);
  return brain.pad;
}

// Phase 4 is live play. The wait ends only when the held ticks exceed the delay: with a delay of 6
// nothing happens at 6 and the first press comes at 7.
TEST(PassAct, WaitsOutItsDelayInLivePlayThenTapsOnAlternateTicks) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::Pass pass{.target = 1, .face_first = false, .tapped = false, .delay = 6};
  EXPECT_EQ(after_update(w, pass, 4, 6).buttons, 0u);
  struct Tick {
    std::int32_t held;
    bool pressed;
  };
  // The rows must run in this order on the one pass object, as each tick's press or release
  // depends on what the tick before it did.
  for (const Tick& t : {Tick{7, true}, Tick{8, false}, Tick{9, true}, Tick{10, false}}) {
    SCOPED_TRACE(t.held);
    const pad::Pad pad = after_update(w, pass, 4, t.held);
    EXPECT_EQ(pad.buttons, t.pressed ? 0x100u : 0u);
    EXPECT_EQ(pad.aim_at, t.pressed ? 1 : -1);
    EXPECT_EQ(pad.magnitude, 0);
  }
  // Outside live play it presses at once.
  offence::Pass at_once{.target = 1, .face_first = false, .tapped = false, .delay = 8};
  // Zero held ticks are far short of the delay of 8, so the press shows that the delay is ignored
  // in phase 6.
  EXPECT_EQ(after_update(w, at_once, 6, 0).buttons, 0x100u);
}

// The turn takes an update of its own: the first one clears face_first and presses nothing, the
// second presses. Phase 6 and 20 held ticks rule out the delay as the reason for the missing
// press.
TEST(PassAct, TurnsTowardAFarReceiverBeforeThePress) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::Pass pass{.target = 2, .face_first = true, .tapped = false, .delay = 6};
  const pad::Pad turned = after_update(w, pass, 6, 20);
  EXPECT_EQ(turned.buttons, 0u);
  EXPECT_FALSE(pass.face_first);
  EXPECT_EQ(after_update(w, pass, 6, 21).buttons, 0x100u);
}

// The held ticks stay at 20 on all six updates, so the alternation cannot come from that count.
// Only bit 0x10 is compared, which leaves the other buttons open.
TEST(LessonHold, PressesTheJukeOnEveryOtherTick) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::LessonHold hold;
  for (int tick = 0; tick < 6; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_EQ((after_update(w, hold, 4, 20).buttons & 0x10u) != 0, tick % 2 == 0);
  }
}

TEST(LessonJuke, FacesTheManInFrontAndJukes) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::LessonJuke juke{.until = 30};
  const pad::Pad pad = after_update(w, juke, 4, 20);
  EXPECT_NE(pad.buttons & 0x10u, 0u);
  // Player 0 stands nearer the hoop than his nearest opponent: he turns toward his own hoop's centre.
  EXPECT_EQ(static_cast<std::int32_t>(pad.angle), court::heading_of(30.0f - 36.75f, 0.0f));
}

// Nine held ticks are the first to exceed the delay of 8, so the pass fires on this update.
TEST(TrickPassAct, WithoutATargetPressesOutOfTheMoveAndAsksNothing) {
  World w = court();
  w.ball.state = ball::Held{0};
  ai_court_fixture::View v(w);
  Ctx ctx = v.ctx();
  ctx.game.held_ticks = 9;
  offence::TrickPass pass{.target = -1, .delay = 8, .reaching = false, .fired = false};
  Brain& brain = w.ai.brains[0];
  pass.update(ctx, brain, 0);
  EXPECT_TRUE(pass.fired);
  // The ordinary pass bit 0x100 goes out together with 0x40000; a plain Pass presses 0x100 alone.
  EXPECT_EQ(brain.pad.buttons, 0x40100u);
  EXPECT_EQ(brain.pad.magnitude, 64);
  EXPECT_EQ(brain.pad.aim_at, -1);
  EXPECT_EQ(static_cast<std::int32_t>(brain.pad.angle), ctx.angle_to_hoop(0));
  // The bank test below reads 1 here after the same player throws at a target; with no target the
  // field reads 0 and no bank point is drawn.
  EXPECT_EQ(ctx.game.special_passer, 0);
  EXPECT_EQ(v.draws, w.generator);
}

// Held ticks equal to the delay still wait, as in Pass. The test above covers the next tick, 9
// against 8.
TEST(TrickPassAct, WaitsForItsDelay) {
  World w = court();
  w.ball.state = ball::Held{0};
  ai_court_fixture::View v(w);
  Ctx ctx = v.ctx();
  ctx.game.held_ticks = 8;
  offence::TrickPass pass{.target = 1, .delay = 8, .reaching = false, .fired = false};
  pass.update(ctx, w.ai.brains[0], 0);
  EXPECT_FALSE(pass.fired);
  EXPECT_EQ(w.ai.brains[0].pad.buttons, 0u);
}

// With a trick rating of 1 the aim takes two draws and stays high and near the middle of the
// board; with a rating of 0 it takes three and lands lower, in a wider band. In the level case
// thrower and receiver both stand on the plane, so the receiver is his own mirror image and there
// is no distance in x to divide by. The result must then be z = -3 and not NaN.
TEST(TrickPassAct, BanksOffThePlaneBehindTheHoop) {
  struct Case {
    const char* name;
    float trick;  // the thrower's trick rating
    Point thrower;
    Point receiver;
  };
  // The x of the ball's centre when the ball touches the plane at x = 38, one radius short of it.
  const float back = 38.0f - ball::kRadius;
  for (const Case& c : {Case{"skilled", 1.0f, {20.0f, 10.0f}, {30.0f, -5.0f}},
                        Case{"skilled, level with the image", 1.0f, {back, 2.0f}, {back, 2.0f}},
                        Case{"unskilled", 0.0f, {20.0f, 10.0f}, {30.0f, -5.0f}}}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(c.name);
      World w = ai_court_fixture::court(
          {{0, c.thrower[0], c.thrower[1]}, {0, c.receiver[0], c.receiver[1]}, {1, -10.0f, 0.0f}});
      w.generator = rng::Rng(seed);
      w.ball.state = ball::Held{0};
      w.players[0].ratings[6] = c.trick;
      ai_court_fixture::View v(w);
      Ctx ctx = v.ctx();
      ctx.game.held_ticks = 20;
      offence::TrickPass pass{.target = 1, .delay = 8, .reaching = false, .fired = false};
      Brain& brain = w.ai.brains[0];
      pass.update(ctx, brain, 0);
      EXPECT_TRUE(pass.fired);
      EXPECT_EQ(brain.pad.buttons, 0x40100u);
      EXPECT_EQ(brain.pad.aim_at, 1);
      EXPECT_EQ(ctx.game.special_passer, 1);
      EXPECT_EQ(ctx.game.special_look, 0);
      // Counted from w.generator, which the view leaves alone: it draws from v.draws.
      EXPECT_EQ(draws::between(w.generator, v.draws), c.trick > 0.0f ? 2u : 3u);
      // The order is x, height, z.
      const std::array<float, 3> aim = ctx.game.special_point;
      EXPECT_EQ(aim[0], back);
      EXPECT_FALSE(std::isnan(aim[1]) || std::isnan(aim[2]));
      if (c.trick > 0.0f) {
        EXPECT_GT(aim[1], 13.6f);
        EXPECT_LE(aim[1], 15.0f);
        EXPECT_LE(std::fabs(aim[2]), 3.0f);
        if (c.thrower == c.receiver) {
          EXPECT_EQ(aim[2], -3.0f);
        }
      } else {
        // The lower bounds may be reached and the upper ones may not. The whole height band lies
        // below the skilled one, which starts above 13.6.
        EXPECT_GE(aim[1], 11.5f - ball::kRadius);
        EXPECT_LT(aim[1], 12.9f);
        EXPECT_GE(aim[2], -3.0f - ball::kRadius);
        EXPECT_LT(aim[2], 3.0f + ball::kRadius);
      }
    }
  }
}

// --- The shot's steps --------------------------------------------------------------------------------

// One Shoot update by player 0 in live play, on a view whose draws are written back to the world.
struct ShootRun {
  pad::Pad pad;
  // How many draws the update took from the generator.
  std::size_t draws = 0;
  // The brain's nodes after the update, where an act that follows the shot shows up.
  std::vector<Node> queued;
};
// Writing the draws back lets a second call on the same world carry on the random stream instead
// of repeating it.
ShootRun shoot_once(World& w, offence::Shoot& shoot) {
  ai_court_fixture::View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = 4;
  Brain& brain = w.ai.brains[0];
  // A stop ten ticks back lets the stick speed up at once.
  brain.stop(ctx, 0);
  // Cleared after the stop, so that the returned buttons come from the update alone.
  brain.pad.buttons = 0;
  shoot.update(ctx, brain, 0);
  // The draws must be counted before the next line moves w.generator, or the count would be zero.
  ShootRun out{brain.pad, draws::between(w.generator, v.draws), brain.nodes};
  w.generator = v.draws;
  return out;
}

// While the action is Shooting, the wait blocks everything, may_pass included. The first update
// that finds him free only clears waiting: it presses nothing and draws nothing, so the next step
// comes an update later.
TEST(ShootAct, WaitsWhileTheShooterIsBusyEvenWithAPassOpen) {
  World w = court();
  w.ball.state = ball::Held{0};
  w.players[0].action = body::player::Shooting{};
  offence::Shoot shoot{.waiting = true, .may_pass = true};
  const ShootRun busy = shoot_once(w, shoot);
  EXPECT_EQ(busy.pad.buttons, 0u);
  EXPECT_EQ(busy.draws, 0u);
  EXPECT_TRUE(busy.queued.empty());
  EXPECT_TRUE(shoot.waiting);
  w.players[0].action = body::player::None{};
  const ShootRun free = shoot_once(w, shoot);
  EXPECT_EQ(free.pad.buttons, 0u);
  EXPECT_EQ(free.draws, 0u);
  EXPECT_FALSE(shoot.waiting);
}

TEST(ShootAct, OnTheBaselineMovesAlongItBeforeAnyOtherStep) {
  struct Case {
    const char* name;
    Point at;  // team 0 attacks the hoop at (36.75, 0)
    bool along;
  };
  // The second spot is about 5.1 ft from the hoop. The third is past 34.75 ft in x but about 20 ft
  // away and still in front of the hoop, so it does not count as on the baseline.
  for (const Case& c : {Case{"behind the baseline, facing along it", {41.0f, 10.0f}, true},
                        Case{"within 8 ft of the hoop", {36.0f, 5.0f}, true},
                        Case{"past 34.75 ft but in front of the hoop", {35.0f, 20.0f}, false},
                        Case{"out on the floor", {20.0f, 10.0f}, false}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, c.at[0], c.at[1]}, {1, -10.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    // Being busy stops a player off the baseline at the wait, so a moving stick can only come from
    // the baseline step.
    w.players[0].action = body::player::Shooting{};
    offence::Shoot shoot{.waiting = true, .baseline = true};
    const ShootRun run = shoot_once(w, shoot);
    // Along the baseline: the stick moves and the wait is not even looked at.
    EXPECT_EQ(shoot.baseline, c.along);
    EXPECT_EQ(run.pad.magnitude > 0, c.along);
    EXPECT_TRUE(shoot.waiting);
  }
}

TEST(ShootAct, ARareEarlyShotForAPoorLook) {
  // 30 ft out: a poor look, and one draw in sixteen shoots at once.
  World w = ai_court_fixture::court({{0, 6.75f, 0.0f}, {1, 8.75f, 0.0f}});
  w.ball.state = ball::Held{0};
  {
    ai_court_fixture::View v(w);
    // The early shot is tied to a poor look, so the setup is checked first; a better look would
    // make the hit and miss cases meaningless.
    ASSERT_LE(offence::quality(v.ctx(), 0), 4);
  }
  for (const bool hit : {true, false}) {
    SCOPED_TRACE(hit ? "a hit" : "a miss");
    // Finds a generator whose first draw gives the wanted answer. After a miss the update goes on
    // to other steps, which is why the draw count is checked only for a hit.
    const auto g = draws::seeded([&](rng::Rng& r) { return (r.next_u32() % 16 == 0) == hit; });
    ASSERT_TRUE(g);
    w.generator = *g;
    offence::Shoot shoot;
    const ShootRun run = shoot_once(w, shoot);
    EXPECT_EQ(shoot.waiting && shoot.fired, hit);
    if (hit) {
      EXPECT_EQ(run.pad.buttons, 0x80u);
      EXPECT_EQ(run.pad.magnitude, 0);
      EXPECT_EQ(run.draws, 1u);
    }
  }
  // Fired once, never again: no draw for it.
  offence::Shoot again{.fired = true};
  // The expected count is what building the 0x80 press draws by itself, measured on a copy of the
  // world. An early-shot draw on top of it would make the counts differ.
  w.generator = rng::Rng(7);
  World copy = w;
  ai_court_fixture::View v(copy);
  Ctx ctx = v.ctx();
  Brain b = copy.ai.brains[0];
  (void)offence::build(ctx, b, 0, 0x80);
  EXPECT_EQ(shoot_once(w, again).draws, draws::between(copy.generator, v.draws));
}

TEST(ShootAct, ADunkTheRulesTurnIntoAPassBecomesADriveOutsideDunkingRange) {
  // 16.75 ft out: beyond the 14 ft of a close dunk.
  World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {0, 0.0f, 0.0f}, {1, -10.0f, 0.0f}});
  w.ball.state = ball::Held{0};
  w.rules.game_flags[0] = 1;  // dunks only: on a points goal every shot would be a pass
  // Copied before shoot_once moves the generator, so Drive::make here starts from the same state
  // as the update. Equal generators at the end show that the update drew nothing beyond what the
  // drive needs.
  World replay = w;
  ai_court_fixture::View v(replay);
  Ctx ctx = v.ctx();
  const offence::Drive drive = offence::Drive::make(ctx, 0);
  offence::Shoot shoot{.fired = true};
  const ShootRun run = shoot_once(w, shoot);
  EXPECT_TRUE(shoot.done);
  // Stops the test here if nothing was queued, since the next line reads the first node.
  ASSERT_EQ(run.queued.size(), 1u);
  EXPECT_EQ(std::get<offence::Drive>(run.queued[0].act), drive);
  EXPECT_EQ(run.pad.buttons, 0u);
  EXPECT_EQ(w.generator, v.draws);
}

// The limit is strict: 36.75 - 23.75 is 13 ft and draws, 36.75 - 22.75 is 14 ft and does not. The
// extra draw comes after those of the press, and when it succeeds the stick moves while the
// buttons stay the same.
TEST(ShootAct, InsideFourteenFeetADrawSendsHimAtTheRim) {
  struct Case {
    const char* name;
    Point at;
    bool drawn;  // the extra percent draw after the shoot press
  };
  for (const Case& c : {Case{"13 ft out", {23.75f, 0.0f}, true}, Case{"14 ft out", {22.75f, 0.0f}, false}}) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(c.name);
      World w = ai_court_fixture::court({{0, c.at[0], c.at[1]}, {1, -10.0f, 0.0f}});
      w.ball.state = ball::Held{0};
      w.generator = rng::Rng(seed);
      // The press alone, on a copy: its chord and its draws.
      World copy = w;
      ai_court_fixture::View v(copy);
      Ctx ctx = v.ctx();
      Brain b = copy.ai.brains[0];
      const std::uint32_t press = offence::build(ctx, b, 0, 0x80);
      // Another copy, so that the percent draw below leaves v.draws at the end of the press, where
      // the count further down needs it. For the 14 ft case the && skips the draw altogether.
      rng::Rng after_press = v.draws;
      const bool at_rim =
          c.drawn && static_cast<std::int32_t>(after_press.next_u32() % 100) <
                         static_cast<std::int32_t>(skill::value(ctx, 0, 0.0f, 50.0f, 100.0f, 100.0f) + 0.5f);

      offence::Shoot shoot{.fired = true};
      const ShootRun run = shoot_once(w, shoot);
      EXPECT_EQ(run.pad.buttons, press);
      EXPECT_EQ(run.draws, draws::between(copy.generator, v.draws) + (c.drawn ? 1u : 0u));
      EXPECT_EQ(run.pad.magnitude > 0, at_rim);
      EXPECT_FALSE(shoot.done);
    }
  }
}

// The shooter is 22.75 ft from the hoop. A defender 12 ft away ends the step and clears step_in,
// unless he is down, in which case he counts as nobody near.
TEST(ShootAct, StepsBackToTheArcUntilADefenderComesClose) {
  struct Case {
    const char* name;
    Point defender;
    bool steps;
  };
  for (const Case& c :
       {Case{"nobody near", {-10.0f, 0.0f}, true}, Case{"a defender 12 ft off", {26.0f, 0.0f}, false},
        Case{"a defender down 12 ft off", {26.0f, 0.0f}, true}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, 14.0f, 0.0f}, {1, c.defender[0], c.defender[1]}});
    w.ball.state = ball::Held{0};
    // Of the two cases that step back, only the last has its defender at a positive x, so only
    // that one gets the dive.
    if (c.steps && c.defender[0] > 0.0f) w.players[1].action = body::player::Dive{};
    offence::Shoot shoot{.fired = true, .step_in = true};
    const ShootRun run = shoot_once(w, shoot);
    EXPECT_EQ(shoot.step_in, c.steps);
    if (c.steps) {
      // Steered straight away from the hoop, nothing pressed.
      EXPECT_EQ(run.pad.buttons, 0u);
      EXPECT_GT(run.pad.magnitude, 0);
      EXPECT_EQ(run.draws, 0u);
    }
  }
}

// --- The trick pass out of a move ------------------------------------------------------------------------

TEST(TrickPassOut, OnlyASkilledFreshHolderNearTheHoopByOneDraw) {
  // With the flag the spot decides: 34 ft in x passes and 35 does not, and at x = 34 a z of 12 is
  // in sight of the board and 15 is not. Without the flag he must head for the hoop from a narrow
  // lane, or face a standing defender 6 ft off, which gives the reaching answer 1. A defender who
  // runs, or is only 4 ft off, gives no pass.
  struct Case {
    const char* name;
    Point at;
    bool flag;
    float trick;
    Point defender;
    std::uint32_t defender_speed;  // 0: standing
    std::int32_t stick;            // pad heading offset from the heading to the hoop
    std::uint8_t hit;              // the answer when the draw hits; 2: no draw at all
  };
  const Point far{-30.0f, 20.0f};
  for (const Case& c : {
           Case{"near the hoop, out of a move", {30.0f, 2.0f}, true, 0.8f, far, 0, 0, 0},
           Case{"a trick rating below 70", {30.0f, 2.0f}, true, 0.69f, far, 0, 0, 2},
           Case{"on the other half", {-30.0f, 2.0f}, true, 0.8f, far, 0, 0, 2},
           Case{"35 ft out in x", {35.0f, 2.0f}, true, 0.8f, far, 0, 0, 2},
           Case{"wide of the board's sight line", {34.0f, 15.0f}, true, 0.8f, far, 0, 0, 2},
           Case{"just inside the sight line", {34.0f, 12.0f}, true, 0.8f, far, 0, 0, 0},
           Case{"near the hoop without the flag", {30.0f, 2.0f}, false, 0.8f, far, 0, 0, 2},
           Case{"heading for the hoop", {25.0f, 2.0f}, false, 0.8f, far, 0, 0, 0},
           Case{"stick turned away from the hoop", {25.0f, 2.0f}, false, 0.8f, far, 0, 300, 2},
           Case{"too wide without the flag", {25.0f, 8.0f}, false, 0.8f, far, 0, 0, 2},
           Case{"a still defender 6 ft off", {20.0f, 2.0f}, false, 0.8f, {26.0f, 2.0f}, 0, 0, 1},
           Case{"a running defender 6 ft off", {20.0f, 2.0f}, false, 0.8f, {26.0f, 2.0f}, 2, 0, 2},
           Case{"a defender 4 ft off", {20.0f, 2.0f}, false, 0.8f, {24.0f, 2.0f}, 0, 0, 2},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court(
        {{0, c.at[0], c.at[1]}, {0, 0.0f, -20.0f}, {1, c.defender[0], c.defender[1]}});
    w.ball.state = ball::Held{0};
    w.players[0].ratings[6] = c.trick;
    // Poor shooters: his shot is never good enough to keep the ball.
    for (std::size_t e : {0u, 1u, 2u}) w.players[0].ratings[e] = 0.0f;
    if (c.defender_speed != 0) {
      // Player 1 is the teammate, so the defender is player 2.
      w.players[2].speed = 10.0f;
      w.players[2].locomotion = 2;
    }
    for (const bool hit : {true, false}) {
      SCOPED_TRACE(hit ? "hit" : "miss");
      ai_court_fixture::View probe(w);
      Ctx pc = probe.ctx();
      const bool reaching = c.hit == 1;
      // The flagged pass has its own skill range; the unflagged one and the reaching one share the
      // lower range.
      const std::int32_t t =
          c.flag && !reaching
              ? static_cast<std::int32_t>(skill::value(pc, 0, 0.0f, 20.0f, 40.0f, 60.0f) + 0.5f)
              : static_cast<std::int32_t>(skill::value(pc, 0, 5.0f, 5.0f, 25.0f, 25.0f) + 0.5f);
      // At 0 percent no draw could hit, and the search for a hitting generator would find none.
      ASSERT_GT(t, 0);
      const auto g = draws::seeded(
          [&](rng::Rng& r) { return (static_cast<std::int32_t>(r.next_u32() % 100) < t) == hit; });
      ASSERT_TRUE(g);
      w.generator = *g;
      ai_court_fixture::View v(w);
      Ctx ctx = v.ctx();
      Brain brain = w.ai.brains[0];
      // Headings run over 1024 steps to the circle, and the mask wraps the sum. The offset of 300
      // is about 105 degrees, well away from the hoop. The brain is a copy, so the world's own
      // stays as it was for the next round.
      brain.pad.angle = static_cast<std::uint32_t>((ctx.angle_to_hoop(0) + c.stick) & 1023);
      // Makes sure that an answer of 2 is not simply due to his being unable to pass at this
      // moment.
      ASSERT_TRUE(plays::can_pass_now(ctx, brain, 0, 6));
      const std::uint8_t out = offence::trick_pass_out(ctx, brain, 0, c.flag);
      // A miss also answers 2, so only the untouched generator proves that the conditions turned
      // him down before any draw.
      if (c.hit == 2) {
        EXPECT_EQ(out, 2);
        EXPECT_EQ(v.draws, w.generator);
      } else {
        EXPECT_EQ(out, static_cast<std::uint8_t>(hit ? c.hit : 2));
        EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
      }
    }
  }
}

}  // namespace
}  // namespace offence_acts_test
}  // namespace kovo_sim::ai

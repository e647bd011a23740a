// The shooting and passing acts as their creators start them: the fields each sets and the draws
// each makes, on the court view of a small world.
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace {

// Team 0 attacks the hoop at x = 36.75: player 0 stands 6.75 ft from it, 1 at mid-court, and
// opponent 2 in his own half.
World court() { return ai_court_fixture::court({{0, 30.0f, 0.0f}, {0, 0.0f, 0.0f}, {1, -10.0f, 0.0f}}); }

TEST(ShootAct, PullsUpUnlessNearestTheRimOrADrawSaysNo) {
  struct Case {
    const char* name;
    std::size_t p;
    std::optional<std::uint8_t> lesson;
    bool draws_pull_up;
    bool pull_up;  // when it draws none
  };
  for (const Case& c :
       {Case{"nearest the rim", 0, std::nullopt, false, false},
        Case{"anyone else", 1, std::nullopt, true, false}, Case{"a shooting lesson (9)", 1, 9, false, true},
        Case{"a shooting lesson (11)", 0, 11, false, true}, Case{"another lesson", 1, 5, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    if (c.lesson) w.lesson = Lesson{true, *c.lesson, 0};
    const Frame f = ai_court_fixture::computers(w.players.size());
    rng::Rng draws = w.generator;
    Ctx ctx = f.ctx(w, draws, w.ai);
    const offence::Shoot s = offence::Shoot::make(ctx, c.p);

    rng::Rng replay = w.generator;
    bool pull_up = c.pull_up;
    if (c.draws_pull_up) pull_up = replay.next_u32() % 4 != 0;
    const float skill = skill::value(ctx, 0, 40.0f, 50.0f, 50.0f, 100.0f);
    const bool may_pass =
        static_cast<std::int32_t>(replay.next_u32() % 100) < static_cast<std::int32_t>(skill + 0.5f);
    EXPECT_EQ(replay, draws);
    EXPECT_EQ(s.pull_up, pull_up);
    EXPECT_EQ(s.may_pass, may_pass);
    EXPECT_FALSE(s.done || s.waiting || s.fired);
    EXPECT_TRUE(s.baseline && s.first_look);
  }
}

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

TEST(PassActs, APassOrTrickPassWaitsSixToEightTicksFromOneDraw) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    World w = court();
    w.generator = rng::Rng(seed);
    const Frame f = ai_court_fixture::computers(w.players.size());
    const std::int32_t delay = static_cast<std::int32_t>(rng::Rng(seed).next_u32() % 3) + 6;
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
  ai_court_fixture::View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = phase;
  ctx.game.held_ticks = held;
  Brain& brain = w.ai.brains[0];
  brain.pad.buttons = 0;
  brain.pad.aim_at = -1;
  act.update(ctx, brain, 0);
  return brain.pad;
}

TEST(PassAct, WaitsOutItsDelayInLivePlayThenTapsOnAlternateTicks) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::Pass pass{.target = 1, .face_first = false, .tapped = false, .delay = 6};
  EXPECT_EQ(after_update(w, pass, 4, 6).buttons, 0u);
  struct Tick {
    std::int32_t held;
    bool pressed;
  };
  for (const Tick& t : {Tick{7, true}, Tick{8, false}, Tick{9, true}, Tick{10, false}}) {
    SCOPED_TRACE(t.held);
    const pad::Pad pad = after_update(w, pass, 4, t.held);
    EXPECT_EQ(pad.buttons, t.pressed ? 0x100u : 0u);
    EXPECT_EQ(pad.aim_at, t.pressed ? 1 : -1);
    EXPECT_EQ(pad.magnitude, 0);
  }
  // Outside live play it presses at once.
  offence::Pass at_once{.target = 1, .face_first = false, .tapped = false, .delay = 8};
  EXPECT_EQ(after_update(w, at_once, 6, 0).buttons, 0x100u);
}

TEST(PassAct, TurnsTowardAFarReceiverBeforeThePress) {
  World w = court();
  w.ball.state = ball::Held{0};
  offence::Pass pass{.target = 2, .face_first = true, .tapped = false, .delay = 6};
  const pad::Pad turned = after_update(w, pass, 6, 20);
  EXPECT_EQ(turned.buttons, 0u);
  EXPECT_FALSE(pass.face_first);
  EXPECT_EQ(after_update(w, pass, 6, 21).buttons, 0x100u);
}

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
  EXPECT_EQ(brain.pad.buttons, 0x40100u);
  EXPECT_EQ(brain.pad.magnitude, 64);
  EXPECT_EQ(brain.pad.aim_at, -1);
  EXPECT_EQ(static_cast<std::int32_t>(brain.pad.angle), ctx.angle_to_hoop(0));
  EXPECT_EQ(ctx.game.special_passer, 0);
  EXPECT_EQ(v.draws, w.generator);
}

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

TEST(TrickPassAct, BanksOffThePlaneBehindTheHoop) {
  struct Case {
    const char* name;
    float trick;  // the thrower's trick rating
    Point thrower;
    Point receiver;
  };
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
      EXPECT_EQ(draws::between(w.generator, v.draws), c.trick > 0.0f ? 2u : 3u);
      const std::array<float, 3> aim = ctx.game.special_point;
      EXPECT_EQ(aim[0], back);
      EXPECT_FALSE(std::isnan(aim[1]) || std::isnan(aim[2]));
      if (c.trick > 0.0f) {
        EXPECT_GT(aim[1], 13.6f);
        EXPECT_LE(aim[1], 15.0f);
        EXPECT_LE(std::fabs(aim[2]), 3.0f);
        if (c.thrower == c.receiver) EXPECT_EQ(aim[2], -3.0f);
      } else {
        EXPECT_GE(aim[1], 11.5f - ball::kRadius);
        EXPECT_LT(aim[1], 12.9f);
        EXPECT_GE(aim[2], -3.0f - ball::kRadius);
        EXPECT_LT(aim[2], 3.0f + ball::kRadius);
      }
    }
  }
}

}  // namespace
}  // namespace kovo_sim::ai

// Orders to a computer team-mate holding the ball, called alone on a small court: which presses
// order what, when they are blocked or skipped, the act that goes to the holder's queue with the
// draws it makes, and the side's stick latch cleared by a flick of the aim stick.
#include <array>
#include <cstdint>
#include <variant>

#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace orders_test {
namespace {

using body_world_fixture::Spot;

// Person 0 of team 0 without the ball, his computer team-mate 1 holding it, team-mate 2 and
// opponent 3, who stands nearest the hoop team 0 attacks.
World court() {
  // Player indexes follow the order of this list, and the ball, person and brain entries used by
  // the cases all refer to them: 0 to 2 are team 0, 3 is team 1.
  World w =
      body_world_fixture::world_of({{0, 0.0f, 0.0f}, {0, 10.0f, 0.0f}, {0, -10.0f, 5.0f}, {1, 20.0f, 0.0f}});
  w.restart = 0;
  w.possession = 0;
  // The phase's side is read apart from possession: a case below changes this alone to 1 and the
  // order is blocked.
  w.phase.side = 0;
  w.ball.state = ball::Held{1};
  w.person = {1, 0, 0, 0};
  // With no buttons down last tick, a button in the tick under test counts as a fresh press.
  w.last_inputs.assign(4, input::Input{});
  w.fit_brains();
  return w;
}

// The frame's computer marks stay fixed even when a case makes player 1 or 2 a person, so those
// cases rest on w.person alone.
tick::Tick tick_with(const World& w, std::uint16_t buttons) {
  tick::Tick t;
  t.count = w.players.size();
  t.inputs[0].buttons = buttons;
  t.ai_ran = true;
  t.frame.computer = {0, 1, 1, 1};
  t.frame.pad_off = {0, 0, 0, 0};
  t.frame.inputs.assign(4, input::Input{});
  return t;
}

enum class Act { Shoot, Pass, Trick };

TEST(OrderHolder, PressesOrderTheComputerHolderOrNot) {
  struct Case {
    const char* name;
    std::uint16_t buttons;
    void (*set)(World&, tick::Tick&);
    // True does not mean something was queued: a press can count as an order while the holder
    // takes nothing and no draw is made.
    bool ordered;
    std::vector<Act> queue;  // the holder's queue afterwards, front first
    // A shot costs 2 draws and a pass or trick pass 1; a shot and pass together cost 3, even when
    // the pass then replaces the shot.
    std::size_t draws;
  };
  const auto none = [](World&, tick::Tick&) {};
  const auto latch = [](World& w, tick::Tick&) { w.stick_latch[0] = true; };
  // Button bits: 0x0001 shoots, 0x0002 passes, 0x0010 and 0x0020 are the turbos, so 0x0032 is a
  // pass with both turbos held.
  const Case cases[] = {
      {"the sole person without the latch", 0x0001, none, false, {}, 0},
      {"the sole person with the latch", 0x0001, latch, true, {Act::Shoot}, 2},
      {"two people, no latch needed",
       0x0001,
       [](World& w, tick::Tick&) { w.person[2] = 1; },
       true,
       {Act::Shoot},
       2},
      {"a person holding the ball takes no order",
       0x0001,
       [](World& w, tick::Tick&) { w.person[1] = 1; },
       true,
       {},
       0},
      {"shoot with a turbo held", 0x0011, latch, false, {}, 0},
      {"pass with one turbo held", 0x0012, latch, true, {Act::Pass}, 1},
      {"pass with two turbos held", 0x0032, latch, true, {Act::Trick}, 1},
      {"shoot and pass: the pass replaces the shot", 0x0003, latch, true, {Act::Pass}, 3},
      {"shoot and pass to a brain in its run: both queued",
       0x0003,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         // An idle brain's queue is emptied by the second order; a running one keeps the shot and
         // gets the pass behind it.
         w.ai.brains[1].running = true;
       },
       true,
       {Act::Shoot, Act::Pass},
       3},
      {"a pass to a holder already passing",
       0x0002,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         // Being in a pass drops only a further pass; the next case queues a shot from the same
         // state.
         w.players[1].action = body::player::Passing{0.0f, 10, 3};
       },
       true,
       {},
       0},
      {"a shot to a holder already passing",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         w.players[1].action = body::player::Passing{0.0f, 10, 3};
       },
       true,
       {Act::Shoot},
       2},
      {"a pass to a holder winding one up",
       0x0002,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         PassWindup p;
         p.passer = 1;
         w.pass_windup = p;
       },
       true,
       {},
       0},
      {"a shot to a holder shooting",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         w.players[1].action = body::player::Shooting{};
       },
       true,
       {},
       0},
      {"a pass-out toss in the air: no holder",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         // With the ball no longer held nobody can take the order, but this flight still lets the
         // press count, unlike the ToReceiver flight in the next case.
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{ball::ToPlayer{3}, 1, 1, 0, 255, 255};
       },
       true,
       {},
       0},
      {"a pass in the air to another: blocked",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 1, 2, 0, 0, 255};
       },
       false,
       {},
       0},
      {"the phase gives the ball to the other side",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         w.phase.side = 1;
       },
       false,
       {},
       0},
      {"no AI this tick",
       0x0001,
       [](World& w, tick::Tick& t) {
         w.stick_latch[0] = true;
         // The press still counts, but without an AI run nothing is queued or drawn.
         t.ai_ran = false;
       },
       true,
       {},
       0},
      {"his pad is off",
       0x0001,
       [](World& w, tick::Tick& t) {
         w.stick_latch[0] = true;
         t.pad_off[0] = true;
       },
       false,
       {},
       0},
      {"he holds the ball himself",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         w.ball.state = ball::Held{0};
       },
       false,
       {},
       0},
      {"a button held since last tick",
       0x0001,
       [](World& w, tick::Tick&) {
         w.stick_latch[0] = true;
         // The same bit was down last tick, so the press is not new and gives no order even with
         // the latch set.
         w.last_inputs[0].buttons = 0x0001;
       },
       false,
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = court();
    tick::Tick t = tick_with(w, c.buttons);
    // Runs after the tick is built so a case can override either one, and before the generator is
    // copied so that only the call's draws are counted.
    c.set(w, t);
    const rng::Rng before = w.generator;
    tick::order_holder(w, 0, t);
    EXPECT_EQ(t.ordered[0], c.ordered);
    EXPECT_EQ(draws::between(before, w.generator), c.draws);
    const auto& nodes = w.ai.brains[1].nodes;
    // Must stop on a mismatch, since the loop below indexes the expected queue by the actual
    // queue's length.
    ASSERT_EQ(nodes.size(), c.queue.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const ai::Act& a = nodes[k].act;
      switch (c.queue[k]) {
        case Act::Shoot:
          EXPECT_TRUE(std::holds_alternative<ai::offence::Shoot>(a));
          break;
        case Act::Pass:
          ASSERT_TRUE(std::holds_alternative<ai::offence::Pass>(a));
          // The pass is aimed back at the person who gave the order; the trick pass below names no
          // player and carries -1.
          EXPECT_EQ(std::get<ai::offence::Pass>(a).target, 0);
          break;
        case Act::Trick:
          ASSERT_TRUE(std::holds_alternative<ai::offence::TrickPass>(a));
          EXPECT_EQ(std::get<ai::offence::TrickPass>(a).target, -1);
          break;
      }
      EXPECT_EQ(nodes[k].age, 0);
      EXPECT_FALSE(nodes[k].started);
    }
  }
}

TEST(OrderHolder, AnOrderEmptiesTheQueueAndResetsThePadToHisFacing) {
  World w = court();
  w.stick_latch[0] = true;
  w.tick = 500;
  // An act already waiting and a non-zero pad give the order something to clear; a single Pass
  // node afterwards shows the old act is gone.
  w.ai.brains[1].push(ai::PhaseWait{});
  w.ai.brains[1].pad.magnitude = 40;
  tick::Tick t = tick_with(w, 0x0002);
  tick::order_holder(w, 0, t);
  const ai::Brain& b = w.ai.brains[1];
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ai::offence::Pass>(b.nodes[0].act));
  EXPECT_EQ(b.pad.magnitude, 0);
  // Set ten ticks before the current one: 500 - 10 = 490.
  EXPECT_EQ(b.motion.speed_since, 490);
}

// The stick's strength is (sqrt(x^2 + y^2) + 0.5) x 64 / 127 truncated: 118 across is 59, 119 is 60.
TEST(OrderHolder, TheSolePersonsAimFlickWithoutAnOrderClearsTheLatch) {
  struct Case {
    const char* name;
    std::uint16_t before;
    std::uint16_t now;
    bool second_person;
    bool latch;
  };
  // A flick is strength reaching 60 from below: 118 to 119 goes from 59 to 60, while 117 to 118
  // stays at 59 and 119 to 119 was already there.
  for (const Case& c :
       {Case{"a fresh flick", 118, 119, false, false}, Case{"a held stick", 119, 119, false, true},
        Case{"short of a flick", 117, 118, false, true},
        Case{"a fresh flick on a side of two people", 118, 119, true, true}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    // Set in each case, so a cleared latch can only come from the call.
    w.stick_latch[0] = true;
    if (c.second_person) w.person[2] = 1;
    w.last_inputs[0].aim_word = c.before;
    tick::Tick t = tick_with(w, 0);
    t.inputs[0].aim_word = c.now;
    tick::order_holder(w, 0, t);
    EXPECT_EQ(w.stick_latch[0], c.latch);
    EXPECT_FALSE(t.ordered[0]);
  }
}

}  // namespace
}  // namespace orders_test
}  // namespace kovo_sim

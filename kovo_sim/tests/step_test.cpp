#include <optional>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace step_test {
namespace {
TEST(WorldStep, TheTossWaitEndsEachTickEarlyAndEqualWorldsStayEqual) {
  World w = body_world_fixture::six_at_the_toss();
  std::vector<input::Input> in(4);
  const rng::Rng g = w.generator;
  for (int k = 0; k < 117; ++k) w.step(in);
  EXPECT_EQ(w.tick, 117u);
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.toss.countdown, 1);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.last_inputs[5], input::Input{});
  World copy = w;
  for (int k = 0; k < 200; ++k) {
    w.step(in);
    copy.step(in);
    ASSERT_TRUE(w == copy) << k << " " << diff(w, copy).value_or("");
  }
  EXPECT_EQ(w.tick, 317u);
}

// Pseudo-random presses and sticks for six players, person-driven or computer-marked: a world
// copied at tick 300 steps on equal to the original every tick.
TEST(WorldStep, EqualWorldsStayEqualUnderRandomInputs) {
  for (const bool computer : {false, true}) {
    SCOPED_TRACE(computer ? "computer seats" : "person seats");
    World w = body_world_fixture::six_at_the_toss();
    body_world_fixture::RandomPresses presses{12345, computer};
    std::optional<World> copy;
    for (int k = 0; k < 600; ++k) {
      const std::vector<input::Input>& in = presses.next();
      if (k == 300) copy = w;
      w.step(in);
      if (copy) {
        copy->step(in);
        ASSERT_TRUE(w == *copy) << k << " " << diff(w, *copy).value_or("");
      }
    }
    EXPECT_EQ(w.tick, 600u);
  }
}
// Six players follow the world's shuffled order; any other count visits the last player first.
TEST(WorldStep, VisitingOrder) {
  World six = body_world_fixture::six_at_the_toss();
  six.update_order = {2, 0, 5, 1, 4, 3};
  tick::Tick t;
  t.count = 6;
  tick::visiting_order(six, t);
  EXPECT_EQ((std::vector<int>(t.order.begin(), t.order.begin() + 6)), (std::vector<int>{2, 0, 5, 1, 4, 3}));
  t.count = 5;
  tick::visiting_order(six, t);
  EXPECT_EQ((std::vector<int>(t.order.begin(), t.order.begin() + 5)), (std::vector<int>{4, 3, 2, 1, 0}));
}

// A running staged sequence takes the whole tick: no press starts anything, the phase stands, and a
// computer-marked input is kept as the zero input.
TEST(WorldStep, AStagedSequenceReplacesTheTick) {
  World w = body_world_fixture::posed_world({{0, -20.0f, 5.0f}, {0, -10.0f, -5.0f}, {1, 20.0f, 5.0f}});
  w.ball.state = ball::Held{0};
  w.staged.sequence = brevanto::Sequence{};
  const auto phase = w.phase;
  std::vector<input::Input> in(3);
  in[0].buttons = input::button::kShoot | input::button::kComputer;
  in[1].buttons = input::button::kShoot;
  w.step(in);
  EXPECT_EQ(w.tick, 1u);
  EXPECT_TRUE(w.players[0].action.is_none());
  EXPECT_TRUE(w.players[1].action.is_none());
  EXPECT_EQ(w.phase, phase);
  EXPECT_EQ(w.last_inputs[0], input::Input{});
  EXPECT_EQ(w.last_inputs[1], in[1]);
}

// Players past the end of a short input list play the tick with the zero input and keep it.
TEST(WorldStep, AShortInputListLeavesTheRestWithTheZeroInput) {
  for (const bool toss : {true, false}) {
    SCOPED_TRACE(toss ? "in the toss wait" : "in live play");
    World w = body_world_fixture::posed_world({{0, -20.0f, 5.0f},
                                               {0, -10.0f, -5.0f},
                                               {0, -15.0f, 12.0f},
                                               {1, 20.0f, 5.0f},
                                               {1, 10.0f, -5.0f},
                                               {1, 15.0f, 12.0f}});
    if (toss) {
      w.start_opening_toss();
    } else {
      // Live play: no restart drives players 4 and 5.
      w.restart = 0;
    }
    input::Input pressed;
    pressed.buttons = input::button::kPass;
    w.last_inputs[4] = pressed;
    w.last_inputs[5] = pressed;
    const std::vector<input::Input> in(4, pressed);
    w.step(in);
    EXPECT_EQ(w.last_inputs[4], input::Input{});
    EXPECT_EQ(w.last_inputs[5], input::Input{});
  }
}
}  // namespace
}  // namespace step_test
}  // namespace kovo_sim

#include <optional>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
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
}  // namespace
}  // namespace kovo_sim

#include <optional>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace {
TEST(WorldStep, TheTossWaitEndsEachTickEarlyAndEqualWorldsStayEqual) {
  World w = body_world_fixture::posed_world({{0, -20.0f, 5.0f},
                                             {0, -10.0f, -5.0f},
                                             {0, -15.0f, 12.0f},
                                             {1, 20.0f, 5.0f},
                                             {1, 10.0f, -5.0f},
                                             {1, 15.0f, 12.0f}});
  w.start_opening_toss();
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
    World w = body_world_fixture::posed_world({{0, -20.0f, 5.0f},
                                               {0, -10.0f, -5.0f},
                                               {0, -15.0f, 12.0f},
                                               {1, 20.0f, 5.0f},
                                               {1, 10.0f, -5.0f},
                                               {1, 15.0f, 12.0f}});
    w.start_opening_toss();
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    std::vector<input::Input> in(6);
    std::optional<World> copy;
    for (int k = 0; k < 600; ++k) {
      for (input::Input& i : in) {
        i.set_words(next() & 0x3FF, static_cast<std::int32_t>(next() % 91));
        i.buttons = static_cast<std::uint16_t>(next() & 0x0FFF);
        if (computer) i.buttons |= input::button::kComputer;
      }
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

// Six computer players running their acts, stepped twice from the same start and once from a
// snapshot taken halfway: the world's checksum agrees on every tick.
#include "kovo_sim/tests/ai_scene.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace ai_scene_test {
namespace {

constexpr std::uint64_t kTicks = 300;
constexpr std::uint64_t kHalf = 150;

TEST(AiScene, RunsTheSameTwiceAndAcrossASnapshot) {
  const disc::Data disc = ai_scene::data();
  const ai::Frame frame = ai_court_fixture::computers(6);
  World a = ai_scene::scene(disc);
  World b = ai_scene::scene(disc);
  const World start = a;
  std::vector<std::uint64_t> sums;
  std::vector<std::uint8_t> half;
  for (std::uint64_t t = 0; t < kTicks; ++t) {
    ai_scene::step(a, frame);
    ai_scene::step(b, frame);
    sums.push_back(a.checksum());
    ASSERT_EQ(sums.back(), b.checksum()) << "first differing tick " << t << ": " << diff(a, b).value_or("?");
    if (a.tick == kHalf) half = a.to_snapshot();
  }

  auto restored = World::from_snapshot(half);
  ASSERT_TRUE(restored) << restored.error();
  World c = std::move(*restored);
  ASSERT_TRUE(c.install(disc));
  ASSERT_EQ(c.tick, kHalf);
  for (std::uint64_t t = kHalf; t < kTicks; ++t) {
    ai_scene::step(c, frame);
    ASSERT_EQ(c.checksum(), sums[t]) << "first differing tick after the snapshot " << t;
  }

  // The scene did play: the players moved, the acts drew, and the chase is on at the end.
  EXPECT_NE(a.generator, start.generator);
  for (std::size_t p = 0; p < 6; ++p) EXPECT_NE(a.players[p].position, start.players[p].position) << p;
  for (const ai::Brain& brain : a.ai.brains) {
    ASSERT_FALSE(brain.nodes.empty());
    EXPECT_NE(std::get_if<ai::loose::LooseBall>(&brain.nodes.front().act), nullptr);
  }
}

}  // namespace
}  // namespace ai_scene_test
}  // namespace kovo_sim

// Shoe squeaks of sharp cuts and hard stops, step by step over a built world.
#include "kovo_game/sound/squeak.hpp"

#include <vector>

#include "kovo_audio/aems/event_map.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace squeak_test {
namespace {

using Fired = std::vector<std::vector<std::int32_t>>;
using kovo_game::squeak::Squeaks;

constexpr float kDegree = 0.017453292f;

struct Squeak : testing::Test {
  Squeak() {
    fx.builds = {0, 1, 0, 0, 0, 0};
    fx.tap = [this](std::span<const std::int32_t> a) { fired.emplace_back(a.begin(), a.end()); };
  }
  static kovo_game::sfx::Effects empty_effects() {
    auto map = kovo_audio::aems::EventMap::parse(kovo_testkit::aem_map({}));
    EXPECT_TRUE(map) << map.error();
    return kovo_game::sfx::Effects{kovo_audio::aems::Engine(std::move(*map), 1)};
  }
  // Ten steps of player `j`: nine at (f0, v0), the tenth at (f, v). True when he squeaked.
  bool cut(std::size_t j, float f0, float v0, float f, float v) {
    auto& p = world.players[j];
    const std::uint32_t before = state.count;
    for (int i = 0; i < 10; ++i) {
      p.facing = i < 9 ? f0 : f;
      p.speed = i < 9 ? v0 : v;
      kovo_game::squeak::squeak_step(fx, state, world, camera);
    }
    return state.count != before;
  }
  void quiet(int steps) {
    for (auto& p : world.players) {
      p.facing = 0.0f;
      p.speed = 0.0f;
    }
    for (int i = 0; i < steps; ++i) kovo_game::squeak::squeak_step(fx, state, world, camera);
  }
  kovo_game::sfx::Effects fx = empty_effects();
  Squeaks state;
  kovo_sim::World world = kovo_game_test::six_player_world();
  Fired fired;
  glm::mat4 camera{1.0f};
};

TEST_F(Squeak, SharpTurnsAndHardStopsSqueak) {
  struct Case {
    float f0, v0, f, v;
    bool squeaks;
  };
  for (const Case& c :
       {Case{0.0f, 7.0f, 60 * kDegree, 7.0f, true}, Case{0.0f, 7.0f, 45 * kDegree, 7.0f, false},
        Case{0.1f, 7.0f, 6.2f, 7.0f, false}, Case{0.0f, 8.5f, 0.0f, 1.5f, true},
        Case{0.0f, 8.0f, 0.0f, 1.5f, false}, Case{0.0f, 6.0f, 90 * kDegree, 6.0f, false}}) {
    Squeaks fresh;
    state = fresh;
    world = kovo_game_test::six_player_world();
    EXPECT_EQ(cut(0, c.f0, c.v0, c.f, c.v), c.squeaks) << c.f0 << " " << c.v0 << " -> " << c.f << " " << c.v;
  }
}

TEST_F(Squeak, ACooldownOfFifteenStepsFollowsASqueak) {
  ASSERT_TRUE(cut(0, 0.0f, 7.0f, 60 * kDegree, 7.0f));
  EXPECT_EQ(state.players[0].cooldown, 15);
  // Turning back and forth every step: the next squeak comes 16 steps later.
  auto& p = world.players[0];
  int steps = 0;
  const std::uint32_t count = state.count;
  while (state.count == count && steps < 40) {
    p.facing = (steps % 2 == 0) ? 0.0f : 60 * kDegree;
    kovo_game::squeak::squeak_step(fx, state, world, camera);
    ++steps;
  }
  EXPECT_EQ(steps, 16);
}

TEST_F(Squeak, PlayersWithoutAnActionSqueakAloudOnEveryFifthCount) {
  // Four silent squeaks, then the fifth is heard: [60, ...] and, the alternator being fresh, [70, ...].
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(cut(2, 0.0f, 7.0f, 60 * kDegree, 7.0f)) << i;
    quiet(16);
  }
  EXPECT_EQ(fired, Fired{});
  ASSERT_TRUE(cut(2, 0.0f, 7.0f, 60 * kDegree, 7.0f));
  // Player 2 stands at (-2, 0): a quarter turn left at distance 16; 7 ft/s gives 350.
  EXPECT_EQ(fired, (Fired{{60, 16383, 16, 350, 0}, {70, 16383, 16, 350, 0}}));
}

TEST_F(Squeak, TheAlternatorAddsTheSecondSoundToEveryOtherSqueak) {
  world.players[1].action = kovo_sim::body::player::Shooting{};
  const float speeds[] = {12.3f, 25.0f, 7.0f};
  Fired expected;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(cut(1, 0.0f, speeds[i], 60 * kDegree, speeds[i])) << i;
    quiet(16);
  }
  // Player 1 (heavy) stands at (-6, 0): 16383 at 144; volumes 615, 1000 and 350.
  EXPECT_EQ(fired, (Fired{{60, 16383, 144, 615, 1},
                          {70, 16383, 144, 615, 1},
                          {60, 16383, 144, 1000, 1},
                          {60, 16383, 144, 350, 1},
                          {70, 16383, 144, 350, 1}}));
}

}  // namespace
}  // namespace squeak_test

// Six computer seats in the half court, the coaches choosing set plays and the defence guarding:
// stepped twice from the same start and once from the AI state's blob taken halfway, the world's
// checksum agrees on every tick.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kovo_sim/core/input.hpp"
#include "kovo_sim/tests/ai_scene.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace coach_match_test {
namespace {

constexpr std::uint64_t kTicks = 600;
constexpr std::uint64_t kHalf = 300;

// Team 0's carrier holds the ball 20 ft out in live play, both teams' seats the computer's.
World half_court(const disc::Data& disc) {
  World w = ai_court_fixture::court({{0, 16.75f, 0.0f},
                                     {0, 22.0f, 16.0f},
                                     {0, 28.0f, -7.0f},
                                     {1, 30.0f, 6.0f},
                                     {1, 34.0f, 14.0f},
                                     {1, 34.0f, -12.0f}});
  w.set_match_values(std::vector<body::gait_select::GaitProfile>(6), std::vector<float>(6, 1.0f),
                     std::vector<float>(6, 1.0f));
  if (!w.install(disc)) throw std::runtime_error("the disc data does not install");
  w.ball.state = ball::Held{0};
  w.restart = 0;
  w.phase.state = 5;
  w.phase.side = 0;
  w.rules.shot_clock_seconds = 24.0f;
  w.shot_clock = 24.0f;
  ai_scene::reserve(w);
  return w;
}

TEST(CoachMatch, SixComputerSeatsPlayTheSameTwiceAndAcrossTheAiBlob) {
  const disc::Data disc = ai_scene::data();
  input::Input computer;
  computer.buttons = input::button::kComputer;
  const std::vector<input::Input> inputs(6, computer);
  World a = half_court(disc);
  World b = half_court(disc);
  const World start = a;
  std::vector<std::uint64_t> sums;
  std::vector<std::uint8_t> half;
  bool played = false;
  bool guarded = false;
  std::optional<World> at_half;
  for (std::uint64_t t = 0; t < kTicks; ++t) {
    a.step(inputs);
    b.step(inputs);
    sums.push_back(a.checksum());
    ASSERT_EQ(sums.back(), b.checksum()) << "first differing tick " << t << ": " << diff(a, b).value_or("?");
    played = played || a.ai.coaches[0].playbook.play.kind != -1;
    guarded = guarded || a.ai.coaches[1].strategy == 10;
    if (a.tick == start.tick + kHalf) {
      half = a.ai.encode();
      at_half = a;
    }
  }

  // The world snapshot does not carry the players' whole records yet, so the third run goes on from
  // a copy of the world at the halfway tick whose AI state is read back from its encoded blob: the
  // coaches, playbooks, plays and Brains travel whole.
  ASSERT_TRUE(at_half);
  World c = *at_half;
  auto ai_state = ai::State::decode(half);
  ASSERT_TRUE(ai_state) << ai_state.error();
  c.ai = std::move(*ai_state);
  ASSERT_EQ(c.ai, at_half->ai);
  for (std::uint64_t t = kHalf; t < kTicks; ++t) {
    c.step(inputs);
    ASSERT_EQ(c.checksum(), sums[t]) << "first differing tick after the read-back " << t;
  }

  // The half court did play: a set play ran against the man defence and the generator moved.
  EXPECT_TRUE(played);
  EXPECT_TRUE(guarded);
  EXPECT_NE(a.generator, start.generator);
}

}  // namespace
}  // namespace coach_match_test
}  // namespace kovo_sim

/*
 * Pins the generator bit for bit against fixed numbers. Parameterized cases load a seed or six raw
 * words into Rng, then compare the draw and the words, since a correct draw can still leave a
 * wrong carry in the state. The chance() tests use next_u32() as their reference for both the draw
 * and the state left behind.
 */
#include "kovo_sim/core/rng.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace rng_test {
namespace {

using kovo_sim::rng::Rng;
constexpr std::uint32_t kOnes = 0xFFFFFFFFu;

// Each expected word is a fixed constant plus the seed modulo 2^32: word 0 is 0xF22D0E56 for seed
// 0, and adding 2002 (0x7D2) gives 0xF22D1628.
struct SeedCase {
  std::uint32_t seed;
  Rng::Words words;
  std::array<std::uint32_t, 4> draws;
  friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << "seed " << c.seed; }
};

class RngSeed : public testing::TestWithParam<SeedCase> {};

TEST_P(RngSeed, SeedsWordsAndDrawsKnownSequence) {
  const SeedCase& c = GetParam();
  Rng r(c.seed);
  EXPECT_EQ(r.words(), c.words);
  for (std::uint32_t want : c.draws) EXPECT_EQ(r.next_u32(), want);
}

INSTANTIATE_TEST_SUITE_P(
    KnownSeeds, RngSeed,
    testing::Values(SeedCase{0,
                             {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64},
                             {1436176877u, 659466229u, 3894933472u, 1991661106u}},
                    SeedCase{2002,
                             {0xF22D1628, 0x88312EBB, 0xC624E501, 0x0702CC6E, 0x9E35474F, 0x6FDF4336},
                             {1436188889u, 659508271u, 3895045584u, 1991913358u}},
                    // The seed wraps around when the constants are added.
                    SeedCase{kOnes,
                             {0xF22D0E55, 0x883126E8, 0xC624DD2E, 0x0702C49B, 0x9E353F7C, 0x6FDF3B63},
                             {1436176871u, 659466208u, 3894933416u, 1991660980u}}),
    [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

struct CarryCase {
  const char* name;
  Rng::Words before;
  std::uint32_t result;
  Rng::Words after;
  friend void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }
};

class RngCarry : public testing::TestWithParam<CarryCase> {};

// In the first case word 4 becomes 5 + 0xFFFFFFFF = 4 with a carry, word 3 becomes 4 + 4 + 1 = 9,
// and words 2, 1 and 0 become 12, 14 and 15. Then word 5 wraps to 0 and raises word 4 to 5. The
// draw is word 0 after that ripple, so CounterRipplesToWord0 expects 0.
TEST_P(RngCarry, StepCarriesThroughChainAndCounter) {
  const CarryCase& c = GetParam();
  Rng r = Rng::from_words(c.before);
  EXPECT_EQ(r.next_u32(), c.result);
  EXPECT_EQ(r.words(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RngCarry,
    testing::Values(
        // Word 5 is added before it wraps to 0, and its wrap passes one into word 4.
        CarryCase{"CounterWrapsIntoWord4", {1, 2, 3, 4, 5, kOnes}, 15, {15, 14, 12, 9, 5, 0}},
        CarryCase{"ChainCarriesIntoEveryWord",
                  {0, 0, 0, 0, kOnes, kOnes},
                  kOnes,
                  {kOnes, kOnes, kOnes, kOnes, kOnes, 0}},
        // All ones: every addition of the chain carries, and the counter's wrap stops at word 4.
        CarryCase{"AllOnesCarriesEverywhere",
                  {kOnes, kOnes, kOnes, kOnes, kOnes, kOnes},
                  0xFFFFFFFE,
                  {0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, kOnes, 0}},
        // The chain leaves ones in words 0 to 4, so the counter's wrap ripples up to word 0.
        CarryCase{"CounterRipplesToWord0", {0, 0, 0, 0, 0, kOnes}, 0, {0, 0, 0, 0, 0, 0}},
        CarryCase{"ZeroStateOnlyCounts", {0, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rng, ChanceTakesOneStepWhateverTheOdds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (std::uint32_t seed : {0u, 2002u, 77u, kOnes}) {
    for (float p : {0.0f, -0.0f, -1.0f, 1.0f, 2.0f, nan, inf, -inf, 0.5f}) {
      Rng a(seed), b(seed);
      // The twin takes the single raw draw that chance() must use up even when p alone decides the
      // answer.
      const std::uint32_t v = b.next_u32();
      const bool got = a.chance(p);
      EXPECT_EQ(a, b) << "p=" << p;
      // A float holds 24 bits exactly, and the largest fraction is 1 - 2^-24, so p = 1 beats every
      // draw.
      const float fraction = static_cast<float>(v >> 8) / 16777216.0f;
      EXPECT_EQ(got, p > fraction);
      // The comparison is strict, so p = 0 loses even to a zero draw, and NaN compares false.
      if (p <= 0.0f || std::isnan(p)) {
        EXPECT_FALSE(got);
      }
      if (p >= 1.0f) {
        EXPECT_TRUE(got);
      }
    }
  }
}

TEST(Rng, ChanceComparesTop24BitsStrictly) {
  // Seed 0's first draw is 1436176877; its top 24 bits are 5610065.
  const float exact = 5610065.0f * 0x1p-24f;
  Rng at(0);
  EXPECT_FALSE(at.chance(exact));
  Rng above(0);
  // The next float is 2^-25 higher, half the step between two draws, and already wins.
  EXPECT_TRUE(above.chance(std::nextafter(exact, 1.0f)));
}

// The six words must carry the whole state, even in mid-sequence.
TEST(Rng, CopiesContinueTheSameSequence) {
  Rng a(99);
  for (int i = 0; i < 1000; ++i) a.next_u32();
  Rng b = Rng::from_words(a.words());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.next_u32(), b.next_u32());
}

}  // namespace
}  // namespace rng_test

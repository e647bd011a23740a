/*
 * Checks the weights by which the meter fills: by who plays and how hard, by league standing and
 * by career standing. Each test calls free functions with plain values and shares no state, so the
 * order of the tests does not matter. The fill tables allow a small float tolerance, while the
 * league and career tests compare exactly, because there the order of the additions is part of the
 * result.
 */
#include "kovo_sim/rules/meter.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kovo_sim::rules::meter {
namespace meter_test {
namespace {

TEST(MeterWeights, FillByPersonDifficultyAndProgress) {
  struct Case {
    const char* name;
    std::array<bool, 2> persons;
    Difficulty difficulty;
    std::optional<float> progress;
    std::array<float, 2> fill, sequence;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Hard without progress, a person's team: 0.5 x 0.7 + 0.5 x (0.625 x 0.7 + 0.375 x 0.9).
  const float hard_person = 0.7f * 0.5f + (0.625f * 0.7f + 0.375f * 0.9f) * (1.0f - 0.5f);
  // The computer's team runs the other way, from 0.95 down towards 0.7: the bracket is 0.85625 and
  // the result 0.903125, against 0.7375 for the person's team.
  const float hard_computer = 0.95f * 0.5f + (0.625f * 0.95f + 0.375f * 0.7f) * 0.5f;
  const float hard_person_seq = 0.7f * 0.5f + (0.625f * 0.7f + 0.375f * 0.8f) * 0.5f;
  const float hard_computer_seq = 0.8f * 0.5f + (0.625f * 0.8f + 0.375f * 0.7f) * 0.5f;
  const Case cases[] = {
      {"nobody", {false, false}, Difficulty::Hard, 0.3f, {0.825f, 0.825f}, {0.75f, 0.75f}},
      {"easy, no progress: low", {true, false}, Difficulty::Easy, std::nullopt, {0.9f, 0.7f}, {0.8f, 0.7f}},
      {"hard, no progress",
       {true, false},
       Difficulty::Hard,
       std::nullopt,
       {hard_person, hard_computer},
       {hard_person_seq, hard_computer_seq}},
      {"easy, full progress: high",
       {false, true},
       Difficulty::Easy,
       1.0f,
       {0.25f * 0.95f + 0.75f * 0.7f, 0.25f * 0.7f + 0.75f * 0.9f},
       {0.25f * 0.8f + 0.75f * 0.7f, 0.25f * 0.7f + 0.75f * 0.8f}},
      {"medium, progress past 1",
       {true, true},
       Difficulty::Medium,
       7.0f,
       {0.75f * 0.7f + 0.25f * 0.9f, 0.75f * 0.7f + 0.25f * 0.9f},
       {0.75f * 0.7f + 0.25f * 0.8f, 0.75f * 0.7f + 0.25f * 0.8f}},
      {"medium, NaN progress counts 0",
       {true, true},
       Difficulty::Medium,
       kNaN,
       {0.3125f * 0.7f + 0.6875f * 0.9f, 0.3125f * 0.7f + 0.6875f * 0.9f},
       {0.3125f * 0.7f + 0.6875f * 0.8f, 0.3125f * 0.7f + 0.6875f * 0.8f}},
  };
  for (const Case& c : cases) {
    // Both functions take the same inputs and differ in their end values: the sequence weights top
    // out at 0.8 where the plain ones reach 0.9 or 0.95.
    const auto f = fill(c.persons, c.difficulty, c.progress);
    const auto s = sequence_fill(c.persons, c.difficulty, c.progress);
    for (std::size_t t = 0; t < 2; ++t) {
      EXPECT_FLOAT_EQ(f[t], c.fill[t]) << c.name << " team " << t;
      EXPECT_FLOAT_EQ(s[t], c.sequence[t]) << c.name << " team " << t;
    }
  }
  // A plain number checked apart from the table, so that a slip in the hard_person formula above
  // cannot hide one in fill.
  EXPECT_FLOAT_EQ(fill({true, false}, Difficulty::Hard, std::nullopt)[0], 0.7375f);
}

TEST(MeterWeights, LeagueWeightByFlagAndCount) {
  EXPECT_EQ(league_weight(1, true, 0), 0.71f);
  EXPECT_EQ(league_weight(0, true, 3), 1.0f);
  EXPECT_EQ(league_weight(2, true, 9), 1.0f);
  // Without the flag the weight climbs with the count and levels off at 0.7 from five on.
  const float by_count[] = {0.0f, 0.25f, 0.5f, 0.6f, 0.65f, 0.7f, 0.7f, 0.7f};
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(league_weight(1, false, n), by_count[n]) << n;
}

TEST(MeterWeights, CareerWeightInSinglePrecisionInItsOrder) {
  struct Case {
    const char* name;
    std::uint8_t level, tier;
    std::optional<BracketRound> game;
    bool strong;
    float weight;
  };
  const Case cases[] = {
      // Event 9's tier 4 without a bracket game, reputation level 0: 4/6 x 0.5.
      {"tier 4", 0, 4, std::nullopt, false, 0.33333334f},
      // 0.33333334f + 0.25f is exactly halfway between 0.58333331f and 0.58333337f and rounds to
      // the even one; the sum taken in double and rounded once would give 0.58333331f.
      {"tier 4 against a strong team", 0, 4, std::nullopt, true, 0.58333337f},
      // (2/6 x 0.25 + 1/6 x 0.5) + 1/4 x 0.25; summed the other way round it is 0.229166687.
      {"level 2, tier 1, round 1 of 4", 2, 1, BracketRound{1, 4}, false, 0.229166672f},
      {"capped", 6, 6, BracketRound{1, 2}, true, 1.0f},
      {"a bracket of no rounds", 0, 4, BracketRound{0, 0}, false, 0.33333334f},
  };
  // EXPECT_FLOAT_EQ would accept neighbouring floats and so miss a change in the order of the sum.
  // The capped row would add up to 0.25 + 0.5 + 0.125 + 0.25 = 1.125, and a bracket of no rounds
  // must add nothing instead of dividing by zero.
  for (const Case& c : cases) EXPECT_EQ(career_weight(c.level, c.tier, c.game, c.strong), c.weight) << c.name;
}

}  // namespace
}  // namespace meter_test
}  // namespace kovo_sim::rules::meter

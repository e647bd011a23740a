/*
 * Converts a record's ratings and the match bonuses into the meters the simulation works with.
 * Sums saturate at 16 bits before `meter` scales them to 0..1. A created player's meter 9 is
 * looked up from two banded ratings instead of being read, and the size factor bypasses the
 * scaling.
 */
#include "kovo_matchdata/match/setup.hpp"

#include <algorithm>
#include <limits>

#include "base/num.hpp"

namespace kovo_matchdata::setup {

namespace {

std::int16_t saturating_add(std::int16_t a, std::int16_t b) {
  // Added as int so the sum cannot overflow before the clamp: 32767 + 1 stays 32767.
  const int sum = int{a} + int{b};
  return static_cast<std::int16_t>(std::clamp(sum, int{std::numeric_limits<std::int16_t>::min()},
                                              int{std::numeric_limits<std::int16_t>::max()}));
}

float meter(std::int32_t v) { return kovo_base::clamp_number(static_cast<float>(v) / 99.0f, 0.0f, 1.0f); }

std::size_t band_a(std::int16_t v) {
  constexpr std::array<std::int16_t, 6> kBelow = {10, 31, 51, 71, 81, 91};
  // `upper_bound` puts a value equal to a limit in the next band: 9 gives 0, 10 gives 1.
  return static_cast<std::size_t>(std::upper_bound(kBelow.begin(), kBelow.end(), v) - kBelow.begin());
}

std::size_t band_b(std::int16_t v) {
  if (v <= 0) return 0;
  constexpr std::array<std::int16_t, 5> kBelow = {21, 41, 61, 81, 91};
  return 1 + static_cast<std::size_t>(std::upper_bound(kBelow.begin(), kBelow.end(), v) - kBelow.begin());
}

// Entry 12 is 0, not 99: two top bands give a created player nothing.
constexpr std::array<std::int32_t, 13> kCreatedValue = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 0};

}  // namespace

Ratings ratings(const kovo_assets::db::Player& player, const Bonuses& bonuses) {
  const auto& r = player.ratings;
  auto rated = [&](std::size_t k) { return saturating_add(r[k], bonuses[k]); };
  Ratings out{};
  for (std::size_t k = 0; k < 4; ++k) out[k] = meter(rated(k));
  for (std::size_t k = 5; k < 9; ++k) out[k - 1] = meter(rated(k));
  out[8] = meter(rated(4));
  // For a created player with sums 75 and 85, the bands are 4 and 5, entry 9 is 90 and the meter
  // about 0.91. The bands reach 6 + 6 = 12, the table's last entry.
  const std::int32_t ninth = player.team == kovo_assets::db::kCreatedPlayerTeam
                                 ? kCreatedValue[band_a(rated(0)) + band_b(rated(2))]
                                 : std::int32_t{r[9]};
  out[9] = meter(ninth);
  out[10] = static_cast<float>(player.heightIn) / 12.0f * 1.33f * 1.18f;
  return out;
}

}  // namespace kovo_matchdata::setup

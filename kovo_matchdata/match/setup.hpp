// What a match takes from a player record: the eleven rating meters of a simulated player.
//
// Ratings r0..r9 are the record's ratings[0..9] (table fields 16..25), bonuses b0..b8 are added
// with 16-bit saturation, and meter(v) = v / 99 clamped to 0..1:
//   0..3  meter(r0 + b0) .. meter(r3 + b3)
//   4..7  meter(r5 + b5) .. meter(r8 + b8)
//   8     meter(r4 + b4)
//   9     meter(r9), or for a created player (team 37) meter(T[band_a(r0 + b0) + band_b(r2 + b2)])
//   10    a size factor: height in inches / 12 x 1.33 x 1.18, not clamped
// band_a: below 10, 31, 51, 71, 81, 91 gives 0..5, else 6; band_b: at most 0 gives 0, below
// 21, 41, 61, 81, 91 gives 1..5, else 6; T = 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 0.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_assets/db/records.hpp"

namespace kovo_matchdata::setup {

using Ratings = std::array<float, 11>;
using Bonuses = std::array<std::int16_t, 9>;

[[nodiscard]] Ratings ratings(const kovo_assets::db::Player& player, const Bonuses& bonuses);

}  // namespace kovo_matchdata::setup

/*
 * Turns the match rules into a row of a constant points table, reads point pairs from it and rates
 * baskets in trick points. The row from scoring_row feeds points, and the grade from dunk_grade
 * suits basket_trick_points. No state is kept between calls.
 */
#include "kovo_sim/ball/scoring.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_sim::ball::scoring {

namespace {

using Row = std::array<std::array<Points, 3>, 3>;  // level, then column (dunk, inside, long)

constexpr Points P(std::int32_t p, std::int32_t d = 0) { return {p, d}; }

// Indexed by row, level, column: row 4, level 2, column 2 scores 3 and deducts 7. Rows 1 and 6 are
// all zero, so baskets score no points under those goals.
constexpr std::array<Row, 8> kPoints{{
    {{{P(1), P(1), P(2)}, {P(1, -1), P(1, -1), P(2, -1)}, {P(2, -3), P(2, -3), P(2, -4)}}},
    {{{P(0), P(0), P(0)}, {P(0), P(0), P(0)}, {P(0), P(0), P(0)}}},
    {{{P(1), P(0), P(0)}, {P(1, -1), P(0), P(0)}, {P(2, -3), P(0), P(0)}}},
    {{{P(1), P(1), P(2)}, {P(0), P(0), P(0)}, {P(0), P(0), P(0)}}},
    {{{P(2), P(2), P(3)}, {P(2, -2), P(2, -2), P(3, -2)}, {P(3, -4), P(3, -4), P(3, -7)}}},
    {{{P(1), P(1), P(1)}, {P(1, -1), P(1, -1), P(1, -1)}, {P(2, -3), P(2, -3), P(2, -3)}}},
    {{{P(0), P(0), P(0)}, {P(0), P(0), P(0)}, {P(0), P(0), P(0)}}},
    {{{P(1), P(1), P(2)}, {P(1, -1), P(1, -1), P(2, -1)}, {P(2, -3), P(2, -3), P(2, -5)}}},
}};

constexpr std::array<std::int32_t, 5> kDunkGrades{1000, 2000, 3000, 5000, 7500};

}  // namespace

// The first matching test wins, so the order matters: dunks only overrides the later flags, and a
// bad game mode panics only if no earlier test returned.
std::uint8_t scoring_row(const rules::Rules& rules) {
  if (rules.goal == 1) return 1;
  if (rules.goal == 2) return 6;
  const auto& f = rules.game_flags;
  if (f[0] != 0) return 2;               // dunks only
  if (f[1] == 0 && f[2] == 0) return 7;  // neither trick points nor the meter's special moves
  if (f[3] != 1) return 3;               // special moves not allowed
  switch (rules.game_mode) {
    case 0:
      return 0;
    case 1:
      return 4;
    case 2:
      return 5;
    default:
      throw kovo_base::Panic(fmt::format("scoring kind {} out of range (0..2)", rules.game_mode));
  }
}

Points points(std::uint8_t row, std::uint8_t level, std::uint8_t column) {
  if (row >= kPoints.size() || level > 2 || column > 2) {
    throw kovo_base::Panic(fmt::format("points table entry ({}, {}, {}) out of range", row, level, column));
  }
  return kPoints[row][level][column];
}

// Buttons 0xB0 have three of the four bits set, giving grade 3; the result never passes 4.
std::uint8_t dunk_grade(std::uint16_t action_buttons) noexcept {
  return static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(action_buttons & 0xF0)));
}

TrickAward basket_trick_points(const rules::kovo::Basket& basket, std::uint8_t grade, bool putback) {
  using rules::kovo::Basket;
  if (basket.is_brevanto()) return {0, 9};
  switch (basket.kind) {
    case Basket::kJumper:
      return basket.flag_set() ? TrickAward{750, 2} : TrickAward{250, 3};
    case Basket::kLayup:
      return {1000, 4};
    case Basket::kAlleyOop:
      // A flagged alley-oop leaves the switch and is rated like a dunk below.
      if (!basket.flag_set()) return {3000, 6};
      break;
    default:
      break;
  }
  if (putback) return {2000, 13};
  // A grade above 4 is clamped to the last entry, 7500.
  return {kDunkGrades[std::min<std::size_t>(grade, 4)], 5};
}

}  // namespace kovo_sim::ball::scoring

// What a basket is worth: the scoring row the match rules choose, the points table (points for the
// scoring team and the deduction from the other, by row, special-move level and basket column),
// and the trick points a basket earns in the world's own accounting.
#pragma once

#include <cstdint>

#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_sim::ball::scoring {

// Points for the scoring team and the deduction from the other team (0 or negative).
struct Points {
  std::int32_t points = 0;
  std::int32_t deduction = 0;
  bool operator==(const Points&) const = default;
};

// The scoring row 0..7: 1 under the trick-point goal, 6 under the special-move goal; under the
// points goal 2 when dunks only, 7 when neither trick points nor the special-move meter count,
// 3 when special moves are not allowed, else 0, 4 or 5 by the scoring kind (normal, league, old
// school). A scoring kind past 2 is a broken invariant.
[[nodiscard]] std::uint8_t scoring_row(const rules::Rules& rules);

// The table's pair; a row past 7, a level past 2 or a column past 2 is a broken invariant.
[[nodiscard]] Points points(std::uint8_t row, std::uint8_t level, std::uint8_t column);

// The trick points a basket that is not a special move earns, and the kind of play they are
// counted under: a long jumper 750 (kind 2), another jumper 250 (3), a lay-up 1000 (4), a plain
// alley-oop 3000 (6), a put-back dunk 2000 (13), any other dunk by its grade 0..4 1000, 2000,
// 3000, 5000 or 7500 (5). A special move earns nothing here (points 0, kind 9).
struct TrickAward {
  std::int32_t points = 0;
  std::uint8_t kind = 0;
  bool operator==(const TrickAward&) const = default;
};
[[nodiscard]] TrickAward basket_trick_points(const rules::kovo::Basket& basket, std::uint8_t grade,
                                             bool putback);

// A dunk's grade: the set bits among bits 4..7 of the dunker's action buttons.
[[nodiscard]] std::uint8_t dunk_grade(std::uint16_t action_buttons) noexcept;

}  // namespace kovo_sim::ball::scoring

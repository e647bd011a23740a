// The career map and the city pages: which city each map row stands for, the city table of event
// rows, and the cursor's moves over a city page's rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kovo_game/story/save.hpp"

namespace kovo_game::map_view {

// The map's cursor rows 0..5 stand for these cities (row 1 is Chicago, row 2 Philly).
inline constexpr std::array<std::uint8_t, 6> ROW_CITIES{0, 2, 1, 3, 4, 5};

// One row of a city page: its city and its left and right event slots.
struct Row {
  std::uint8_t city = 0;
  std::optional<std::uint8_t> left;
  std::optional<std::uint8_t> right;
};

// The city table, in page order; every one of the 17 events sits in exactly one slot.
inline constexpr std::array<Row, 10> ROWS{{
    {0, 0, std::nullopt},
    {0, 2, 12},
    {0, 4, std::nullopt},
    {0, 6, std::nullopt},
    {0, 9, 10},
    {1, 1, 11},
    {2, 3, 13},
    {3, 5, 14},
    {4, 8, 16},
    {5, 7, 15},
}};

using Slots = std::pair<std::optional<std::uint8_t>, std::optional<std::uint8_t>>;

// The (left, right) slots of the city's rows in table order; empty past city 5.
[[nodiscard]] std::vector<Slots> rows(std::size_t city);

// Whether the map row can be chosen: false past row 5, else whether some event of the row's city
// is both shown and open.
[[nodiscard]] bool row_available(const story::Story& story, std::size_t row);

// The city page's cursor (an index into the city's event list) after a move: dx switches to the
// right (dx > 0) or left column, dy moves one row and stops at the first and last; a move into a
// row with one event lands on it. None when the index lies past the list or the city has no rows.
[[nodiscard]] std::optional<std::size_t> city_step(std::size_t city, std::size_t index, std::int32_t dx,
                                                   std::int32_t dy);

}  // namespace kovo_game::map_view

#include "kovo_sim/career/cab.hpp"

#include <algorithm>

namespace kovo_sim::career::cab {

namespace {

// Shoe choices 1..19 in the editor's order against the rows of the shoe table.
constexpr std::array<std::uint32_t, 19> kShoeRows{1,  10, 2,  3,  4,  5,  6,  7,  8, 9,
                                                  11, 12, 13, 14, 15, 17, 16, 18, 19};

std::int32_t outfit_price(std::uint32_t row) { return kOutfitPrices[std::min<std::uint32_t>(row, 8)]; }

bool bit(std::uint32_t word, std::uint32_t n) { return n < 32 && ((word >> n) & 1u) != 0; }

}  // namespace

std::int32_t outfit_cost(std::uint32_t row, std::uint32_t variant, bool difference,
                         std::uint32_t previous_row, const Wardrobe& wardrobe) {
  if (difference) return outfit_price(row) - outfit_price(previous_row);
  if (row <= 8 && variant <= 2 && bit(wardrobe[0], row) && bit(wardrobe[1], 3 * row + variant)) return 0;
  // Row 0's table price of 0 only serves differences; bought outright it costs 50.
  return row >= 1 ? outfit_price(row) : 50;
}

std::uint32_t shoe_row(std::uint8_t choice) {
  return choice >= 1 && choice <= 19 ? kShoeRows[choice - 1u] : 0;
}

std::int32_t shoe_cost(std::uint8_t choice, const Wardrobe& wardrobe) {
  const std::uint32_t row = shoe_row(choice);
  return bit(wardrobe[2], row) ? 0 : kShoePrices[row];
}

}  // namespace kovo_sim::career::cab

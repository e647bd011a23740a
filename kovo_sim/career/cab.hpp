// Cab, the game's create-a-baller editor for created players: what it charges in development points
// for outfits and shoes, and the already-owned rule. The editor screens, their menus and the points
// bookkeeping all charge through these.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::career::cab {

// A wardrobe's owned bits: word 0 bit r = outfit row r owned; word 1 bit (3 x r + v) = colour
// variant v (0..2) of outfit row r owned; word 2 bit s = shoe row s owned.
using Wardrobe = std::array<std::uint32_t, 3>;

// Outfit rows 0..8 (rows above 8 are priced as row 8).
inline constexpr std::array<std::int32_t, 9> kOutfitPrices{0, 50, 50, 100, 100, 150, 150, 200, 250};
// Shoe rows 0..19.
inline constexpr std::array<std::int32_t, 20> kShoePrices{0,  25, 25, 25, 25,  50,  50,  50,  50,  50,
                                                          75, 75, 75, 75, 100, 100, 100, 125, 125, 125};

// The price of outfit `row` in colour `variant`. With `difference`, the change from
// `previous_row` (negative when the new row is cheaper). Otherwise 0 when both the row and the
// colour are owned, else the row's price, row 0 costing 50.
[[nodiscard]] std::int32_t outfit_cost(std::uint32_t row, std::uint32_t variant, bool difference,
                                       std::uint32_t previous_row, const Wardrobe& wardrobe);
// The shoe row of a shoe choice 1..19; any other choice is row 0.
[[nodiscard]] std::uint32_t shoe_row(std::uint8_t choice);
// 0 when the choice's row is owned, else the row's price.
[[nodiscard]] std::int32_t shoe_cost(std::uint8_t choice, const Wardrobe& wardrobe);

}  // namespace kovo_sim::career::cab

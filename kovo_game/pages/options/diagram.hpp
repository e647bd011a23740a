// The controller page of the menus: the pad picture, the five rows (the person, the button
// layout, the side shown, vibration, continue) and either the controller chart of the side shown
// (offence or defence) or the special button combinations with their glyphs. Texts are lines of
// "contconfig.txt" with fallbacks; positions are in the 640 x 480 screen space.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::diagram {

// A glyph of the button sheet, in its pixels.
struct Glyph {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};
inline constexpr std::array<Glyph, 9> kGlyphs{{{4, 52, 24, 24},
                                               {36, 84, 24, 24},
                                               {36, 52, 24, 24},
                                               {4, 84, 24, 24},
                                               {129, 85, 31, 21},
                                               {97, 85, 31, 21},
                                               {129, 52, 31, 24},
                                               {65, 84, 31, 24},
                                               {171, 121, 27, 18}}};

// One row of the special combinations: its line of "contconfig.txt", the fallback and its glyphs.
// The first glyph of rows 0 to 3 and 6 follows the button layout; the table keeps layout A's.
struct Combination {
  std::size_t line = 0;
  std::string_view fallback;
  std::array<std::uint8_t, 5> glyphs{};
  std::size_t count = 0;
};
inline constexpr std::array<Combination, 7> kCombinations{{{15, "Trick Counter", {3, 4, 5}, 3},
                                                           {16, "Off the Zarozo", {2, 4, 5}, 3},
                                                           {17, "Back 2 Papa", {2, 4, 5}, 3},
                                                           {21, "Give 'n Go", {2}, 1},
                                                           {19, "Pocket Brevanto", {8}, 1},
                                                           {20, "Cancel Brevanto", {8}, 1},
                                                           {29, "Brevanto", {1, 4, 6, 5, 7}, 5}}};

// The glyphs of combination `row` in button layout `layout` (0 is layout A).
[[nodiscard]] std::vector<std::uint8_t> combination_glyphs(std::size_t row, std::uint8_t layout);

inline constexpr std::uint32_t kSelected = 0xFFFFFFFF;
inline constexpr std::uint32_t kPlain = 0xFFBEA088;
inline constexpr std::uint32_t kCombinationText = 0xFFBBDCDC;

// The page's pieces for person `person` (0 the first), button layout `layout`, side `side` (0
// offence, 1 defence, 2 or more the combinations), the selected row (0..4) and the vibration
// switch. Nothing without the look's button sheet.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images, std::uint8_t layout,
                                              std::uint64_t person, std::uint8_t side, std::uint64_t row,
                                              bool vibration);

}  // namespace kovo_game::diagram

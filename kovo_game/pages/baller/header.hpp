// The header of the created-baller and move editor pages: the baller's name where the page has
// room for it, the button legends (the header layout's, then the page's, a few entries replaced
// per page) and the shoulder tabs that show whether the wizard can go back or on; and the wizard's
// name keyboard with its RANDOM key.
//
// Header settings per page (layout, left tab, left glyph, right glyph, right tab):
//   premade baller, creation wizard      61, 158, 157, 155, 156
//   baller editor, move editor pages     79, 150, 17, 18, 149
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_game/pages/baller/panel.hpp"

namespace kovo_game::cab_view {

// The header layout and the ids of its kind-37 tab and glyph elements.
struct HeaderConfig {
  std::uint32_t layout = 0;
  std::uint32_t left_tab = 0;
  std::uint32_t left_glyph = 0;
  std::uint32_t right_glyph = 0;
  std::uint32_t right_tab = 0;
};

inline constexpr HeaderConfig kWizardHeader{61, 158, 157, 155, 156};
inline constexpr HeaderConfig kEditorHeader{79, 150, 17, 18, 149};

// A page's replacement of a legend's first entry (kind-34 element `element`): its text id and
// button; `single` drops the other entries; a non-zero `shift` moves the legend's second-to-last
// piece down by that much.
struct LegendOverride {
  std::uint32_t element = 0;
  std::uint32_t text = 0;
  std::uint32_t button = 0;
  float shift = 0.0f;
  bool single = false;
};

// The legend replacements of the baller editor, the move editor's two steps and its catalogue
// (text ids 19 and 5 are lines of "common.txt", 0x3601 line 1 of "editplyr_moves.txt").
inline constexpr LegendOverride kEditorLegends[] = {{16, 19, 4, 0.0f, false}};
inline constexpr LegendOverride kMovesStep1Legends[] = {{16, 19, 4, -3.0f, false}};
inline constexpr LegendOverride kMovesStep2Legends[] = {{16, 5, 1, 0.0f, false}};
inline constexpr LegendOverride kCatalogueLegends[] = {{16, 19, 1, 0.0f, true}, {15, 0x3601, 0, 0.0f, false}};

// The creation wizard's shoulder tabs at step 0..8: back from every step but the first, on up to
// step 5 (the name and icon steps end the wizard).
[[nodiscard]] constexpr std::pair<bool, bool> wizard_tabs(std::uint8_t step) { return {step != 0, step < 6}; }

// Appends the header. `layout` is the page's own layout; `name` is shown at its kind-10 element 21.
// Without the header layout in the look only the name is drawn.
void header(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, const Elements& layout,
            std::optional<std::string_view> name, bool show_left, bool show_right, const HeaderConfig& config,
            std::span<const LegendOverride> overrides);

// Appends the name keyboard at the page layout's kind-3 element 11, titled with the name being
// typed, the cursor at (row, column); rows 6 and below select the RANDOM key.
void keyboard(std::vector<look::Piece>& pieces, look::Labels& labels, engine::Assets<engine::Image>& images,
              const look::Look& look, const Elements& layout, std::string_view name,
              std::pair<std::uint32_t, std::uint32_t> cursor);

}  // namespace kovo_game::cab_view

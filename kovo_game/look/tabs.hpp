// Shoulder tabs with their button icons at the edges of paged screens, the value slider of option
// rows, and the disc layouts' registered row elements.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/draw/ui.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::look {

// The tabs (elements of kind 37: the tab picture, and its mirror on the right) and the button
// icons beside them (kind 29: atlas icons 5 and 6), each centred on the first element of its id.
// The menu pages pass 3, 5, 4 and 6. Draws only what the look holds.
void shoulder_tabs(std::vector<Piece>& pieces, const Look& look, const kovo_assets::font::Layout& layout,
                   std::uint32_t left_tab, std::uint32_t right_tab, std::uint32_t left_icon,
                   std::uint32_t right_icon);

// A slider whose track's top-left corner is (x, y), filled 170 units at full value: the track,
// the left end, the middle and the mirrored right end (the ends overlap the middle by one unit).
void native_slider_in(std::vector<Piece>& pieces, const NativeSlider& slider, std::uint8_t value,
                      std::uint8_t maximum, const engine::PixelRect& end, const engine::PixelRect& middle,
                      float x, float y);

// The element ids of a layout's rows, in row order; none for a layout without such a table.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> screen_registered_row_element_ids(
    std::uint32_t layout);

}  // namespace kovo_game::look

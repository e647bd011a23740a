// Placing on a disc layout: a text of a look font at a layout point by its anchor byte, a layout
// element by its id and its position, and the pulse of a highlighted cursor. Shared by the pickers,
// the career pages, the created-baller pages and the loading screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

// A text of look font `font` at a layout point: the anchor byte's bits 0-1 align it (1 centred on
// x, 2 ending at x, else starting there) and bits 2-3 place y at its top (0), its middle (1) or its
// bottom (2), by the font's text height. Appends nothing for a font past the look's or a blank text.
void place(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
           engine::Assets<engine::Image>& images, std::uint64_t font, std::string_view text, float x, float y,
           std::uint32_t colour, std::uint8_t anchor);

// The element of `id` among those of a kind other than 0; none when missing.
[[nodiscard]] const kovo_assets::font::Element* element(std::span<const kovo_assets::font::Element> elements,
                                                        std::uint32_t id);
// An element's position as signed 16-bit halves.
[[nodiscard]] std::optional<glm::vec2> position(const kovo_assets::font::Element& element);

// The cursor's alpha at `tick`: 255 down to 125, then 130 up to 250.
[[nodiscard]] float pulse(std::uint64_t tick);

}  // namespace kovo_game::look

// The completion page's fixed words and star: texts placed in the page layout's text elements,
// one line below another, and the look's star centred on a point.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::completed_view {

// Every text element (kind 4) whose first text id lies in file `file_number` gets that line of
// the text file `file_name`, its written line breaks made real; a missing line writes nothing.
void static_words(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
                  engine::Assets<engine::Image>& images, std::span<const kovo_assets::font::Element> elements,
                  std::string_view file_name, std::uint8_t file_number);

// The text's lines at the element's position, line k one line spacing of the font (20 for a font past
// the look's) lower, each without its leading white space, in the element's font (13; default 2),
// colour (10; default 0xFFBBDCDC) and anchor. Nothing for an element without a position.
void write(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
           engine::Assets<engine::Image>& images, const kovo_assets::font::Element& element,
           std::string_view text);

// The look's star at its own size centred on (x, y), untinted.
void star(std::vector<look::Piece>& pieces, const look::Look& look, float x, float y);

}  // namespace kovo_game::completed_view

// The help box held open over a page: one row per button the page answers to, its button
// pictures on the left and what it does on the right, in an inked panel headed "Help".
//
// The rows come from a table compiled in (the console keeps the same table in its executable),
// keyed by the help page of the screen (`menu::screen_class`). Texts are full text ids of the
// look (`look::Look::text_full`), missing ones drawn empty. Nothing here keeps state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::help_view {

struct HelpRow {
  std::int32_t key = 0;     // the help page
  std::uint8_t button = 0;  // see frames_of
  std::uint16_t text = 0;   // a full text id: file number in the high byte, line in the low
  friend bool operator==(const HelpRow&, const HelpRow&) = default;
};

// The whole table: 291 rows of 63 help pages, each page's rows together.
[[nodiscard]] std::span<const HelpRow> table();
// The rows of help page `key`, in table order; empty for a page without help.
[[nodiscard]] std::span<const HelpRow> rows(std::int32_t key);

// The button frames (indexes into the look's button rectangles) a row's button value shows:
// one for 0 to 18, the pair 5 and 6 for 20, none otherwise.
[[nodiscard]] std::vector<std::size_t> frames_of(std::uint8_t button);

// The text broken into lines no wider than `width` in font `font`: backslash-n pairs and line
// feeds end lines, each line is filled greedily word by word (one blank between words) and a
// word wider than the width stands alone. An empty line stays an empty line. Without the font
// the text comes back as one line.
[[nodiscard]] std::vector<std::string> wrap(const look::Look& look, std::size_t font, std::string_view text,
                                            float width);

// The measured parts of one row.
struct Row {
  std::vector<engine::PixelRect> pictures;  // in the look's button picture
  std::vector<std::string> lines;
  float text_width = 0.0f;
  float height = 0.0f;
};
// The row as measured in font 1 (the look must have it and its button picture).
[[nodiscard]] Row measure(const look::Look& look, const HelpRow& row);

// The help box of page `key`: the panel, the title (with six fonts or more), then each row's
// pictures and text. Empty without two fonts, without the button picture or for a page without
// rows.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, std::int32_t key);

}  // namespace kovo_game::help_view

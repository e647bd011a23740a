// The drawing pieces the in-match screens share: the centred dialog box of the pause questions,
// the post-match boards, the menu pages and the exit question; the word wrap of the menu pages;
// the nine rows of the controller chart; and the small primitives under them (a text line, a pad
// button icon, the arrows around a text).
//
// Everything is built as look::Piece values in the 640 x 480 screen space (origin top left, y
// down) and appended to a list the caller owns or returned; nothing draws by itself. Texts become
// pictures through `look::Labels::text`. Whatever needs font 2 does nothing (or gives its input
// back) when the look has fewer than three fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::pause {

// Colours handed to the font renderer (red in the lowest byte).
inline constexpr std::uint32_t kTitleColour = 0xFFFFFFFF;  // dialog titles
inline constexpr std::uint32_t kChartColour = 0xFFBBDCDC;  // controller chart texts, (220, 220, 187)

// --- The dialog box ---

struct Dialog {
  std::string title;              // may be empty; backslash and n stand for a line break
  std::vector<std::string> rows;  // answers or menu rows, top to bottom
  std::size_t font = 0;           // of the rows; font 2 when the look has no such font
  std::size_t selected = 0;       // the highlighted row
  std::uint64_t frames = 0;       // drives the highlighted row's blinking
  float dim = 0.0f;               // darkening behind the box; 0 or less: none
  float min_width = 0.0f;         // least text width of the box
};

// The box's pieces: the darkening when asked for, the inked panel, the title lines in font 2,
// then the rows (and the selected row's stars). The box keeps 4:3, is at least 80 units wider
// than its text and covers the screen's centre line; it is centred on x 320.
[[nodiscard]] std::vector<look::Piece> dialog(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, const Dialog& dialog);

// The darkening's opacity for `dim`: 1 - (1 - min(dim, 1))^2.2, worked in double and rounded to
// float (0.66 gives 0x3F682654).
[[nodiscard]] float darkening(float dim);

// --- Word wrap ---

// The text with line breaks (newlines) put in so that every line's ink in font 2 fits `width`:
// paragraphs at newlines and backslash-n pairs, words at Unicode white space (U+00A0 too), an
// empty paragraph kept as an empty line, a word wider than the width alone on its line. A width
// of 0 or less, or a look of fewer than three fonts, gives the text back unchanged.
[[nodiscard]] std::string wrap(const look::Look& look, std::string_view text, float width);

// --- Controller chart and primitives ---

// The nine rows of the controller chart, each its sprites then its text, with (x, y) the chart's
// top-left reference point. `layout` 1 is chart B, 2 chart C, any other value chart A; `defence`
// picks the defending side's action names.
void controller_rows(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
                     engine::Assets<engine::Image>& images, std::uint32_t layout, bool defence, float x,
                     float y);

// A text in `font`, vertically centred on y; `align` 0 starts at x, 1 centres on x, 2 ends at x.
// Appends its piece unless the text is blank and answers its measured width; 0 and nothing for a
// font the look lacks.
float line(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
           engine::Assets<engine::Image>& images, std::size_t font, std::string_view text, float x, float y,
           std::uint32_t colour, std::uint8_t align);

// One sprite of the button sheet, `height` high and as wide as its proportions make it, centred
// on (x, y) and tinted white. Nothing without a button sheet.
void icon(std::vector<look::Piece>& pieces, const look::Look& look, const engine::PixelRect& sprite, float x,
          float y, float height);

// The left and right arrows, 14 units off each side of a text `width` wide centred on (x, y).
// Nothing without the arrow art.
void arrows(std::vector<look::Piece>& pieces, const look::Look& look, float x, float y, float width);

// Line `line` (from 0) of the front-end text file "contconfig.txt", or `fallback` when the file
// or the line is missing; an empty line stays empty.
[[nodiscard]] std::string controller(const look::Look& look, std::size_t line, std::string_view fallback);

}  // namespace kovo_game::pause

// The front end's building blocks over disc layouts: the text rows of a menu screen with their
// highlight pulse and row stars, the button legends at a screen's foot, the splitting of a line
// into columns, and the item bars with ten level pips. Positions are in 640 x 480 screen units;
// all text goes through `Labels::text`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/writer.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

// Colours handed to the font renderer (red in the lowest byte).
inline constexpr std::uint32_t kRowColour = 0xFFBEA088;
inline constexpr std::uint32_t kSelectedRowColour = 0xFF00ACFB;
inline constexpr std::uint32_t kLegendColour = 0xFFB9A898;
inline constexpr std::uint32_t kBarLabelColour = 0xFFDF9483;
inline constexpr std::uint32_t kTitleFill = 0xFFBBDCDC;

// A layout element's property, none when it has none.
[[nodiscard]] std::optional<std::uint32_t> property(const kovo_assets::font::Element& element,
                                                    std::uint16_t id);
// The alignments of an element's alignment byte: bits 0-1 horizontal (1 centred, 2 right, else
// left: 0), bits 2-3 vertical (0 top, 1 centred, 2 bottom).
[[nodiscard]] std::uint8_t h_align_of(std::uint8_t align);
[[nodiscard]] std::uint8_t v_align_of(std::uint8_t align);

// Where one text row of a screen goes.
struct RowSpot {
  glm::vec2 at{0.0f};
  std::size_t font = 0;
  std::uint8_t v_align = 0;  // 0 the anchor is the text's top, 1 its middle, 2 its bottom
  std::uint8_t h_align = 0;  // 0 the text starts at x, 1 it is centred on x, 2 it ends at x
};

// The row spots of a screen whose layout number has a row table: one per row, none for a row
// without a marker (or, but for two rows the console placed by hand, without its text element).
// None for any other layout.
[[nodiscard]] std::optional<std::vector<std::optional<RowSpot>>> screen_rows(
    const kovo_assets::font::Layout& layout);

// One row's text into `pieces`; its two row stars, when it is selected and starred, into
// `marks`. `pulse` grows by one a drawn frame and pulses the selected row's opacity.
void screen_row(std::vector<Piece>& pieces, std::vector<Piece>& marks, Labels& labels, const Look& look,
                engine::Assets<engine::Image>& images, const RowSpot& spot, std::string_view text,
                bool selected, bool starred, std::uint64_t pulse);

// The selected row's opacity (0-255) at `pulse`: 255 down to 125 and back over 52 frames.
[[nodiscard]] std::uint32_t pulse_alpha(std::uint64_t pulse);

// A screen title: the text drawn twice with the text writer, first with a thick outline (3.5
// units) in the high 32 bits' colour, filled alike, then with a thin one (1.3 units) in the low
// 32 bits' colour over the title fill. `align` is the writer's alignment. Every piece made is a
// title piece.
void title(std::vector<Piece>& pieces, hud::Writer& writer, std::size_t font, std::string_view text, float x,
           float y, std::uint64_t colours, std::uint32_t align);

using TextSource = std::function<std::optional<std::string>(std::uint16_t id)>;

// One button legend (an element of kind 34): up to four items of a button icon and a text, laid
// out from the last to the first by the element's alignment.
void legend(std::vector<Piece>& pieces, Labels& labels, const Look& look,
            engine::Assets<engine::Image>& images, const kovo_assets::font::Element& element,
            const TextSource& texts);

// Every legend of the layout; layout 3 shown on any page but "Online" gains an "Online" item
// in front.
void legends(std::vector<Piece>& pieces, Labels& labels, const Look& look,
             engine::Assets<engine::Image>& images, const kovo_assets::font::Layout& layout,
             std::string_view page);

// The button icon of a legend item's button code; none for codes of 7 and above.
[[nodiscard]] std::optional<std::size_t> button_icon(std::uint32_t code);

// A line split into columns at runs of two or more spaces: (first character's index, text with
// trailing white space removed) each.
[[nodiscard]] std::vector<std::pair<std::size_t, std::string>> columns(std::string_view text);

struct BarItem {
  std::string label;
  std::uint8_t level = 0;  // lit pips
};

// Item bars below one another from (x, y), `width` wide: a label, the bar and its ten pips.
// Nothing without the bar pictures.
[[nodiscard]] std::vector<Piece> bars(const Look& look, Labels& labels, engine::Assets<engine::Image>& images,
                                      const std::vector<BarItem>& items, float x, float y, float width);

// --- Cursor steps over a layout's item spots ---------------------------------------------------

// The directions of a layout step: up, down, left and right.
inline constexpr int kStepUp = -1, kStepDown = 1, kStepLeft = 2, kStepRight = 3;

// Which items a layout step may land on.
using ItemFilter = std::function<bool(std::uint64_t item)>;

// The item a cursor moves to in `direction` over the item spots (elements of kind 10) of a screen
// layout: the spot of the screen's item group (property 33) whose item (property 34) is the
// cursor, then its link kind and target for the direction (up 25/26, down 27/28, left 29/30,
// right 31/32). Link kind 1 gives none (the caller steps by one, wrapping); a kind other than 1
// and 2, or a target spot missing from the group, keeps the cursor. A target whose item the
// filter refuses is passed through by its own link the same way; coming round to one refused
// already keeps the cursor. None as well for a cursor not below `count`, or when the group has no
// spot for the cursor. The group is fixed for screens 3 (19), 5 and 102 to 105 (0), 6 (5), 39 (38)
// and 97 (9); any other screen takes the value the most spots with an item below `count` carry
// (the first one met on a tie).
[[nodiscard]] std::optional<std::uint64_t> screen_step_filtered(const kovo_assets::font::Layout& layout,
                                                                std::uint64_t cursor, std::uint64_t count,
                                                                int direction, const ItemFilter& filter);

}  // namespace kovo_game::look

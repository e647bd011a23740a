// The board painter: turns the game-side layout screens of `Gm` into screen pieces, element by
// element, with the contents of chosen elements replaced by the board's own texts and pictures,
// and paints multi-line texts with the disc fonts. Made afresh every frame by the boards'
// drawing; all positions in 640 x 480 units.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::boards {

// What a layout element shows in place of its own content.
namespace fill {
// A picture element shows this part of the image (in its pixels).
struct Picture {
  ImageHandle image;
  engine::PixelRect source;
};
// A text element shows this text instead of its own.
struct Text {
  std::string text;
};
// A portrait element shows this image inside its backdrop and frame.
struct Portrait {
  ImageHandle image;
};
// The element is left out.
struct Blank {};
}  // namespace fill

using Fill = std::variant<fill::Picture, fill::Text, fill::Portrait, fill::Blank>;
using Fills = std::map<std::uint32_t, Fill>;  // by element id

// The colours of an element text without its own: texts (0xAABBGGRR, red lowest) and the two
// colours of a styled (kind 35) text.
inline constexpr std::uint32_t kElementText = 0xFFD7F4F6;
inline constexpr look::Shadow kStyledText{0xFF350704, 0xFF9E493E};
// An inked panel element without size or colour.
inline constexpr float kPanelWidth = 496.0f;
inline constexpr float kPanelHeight = 346.0f;
inline constexpr std::uint8_t kPanelAlpha = 160;

struct Painter {
  std::vector<look::Piece> pieces;  // later pieces lie over earlier ones
  const look::Look& look;
  const Gm& gm;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;

  // A text, line by line (`lines_of`), the lines the font's advance apart (20 without the font);
  // `align` 0 starts at x, 1 centres on x, 2 ends at x; y is the first line's top.
  void text(std::size_t font, std::string_view text, std::uint32_t colour, std::optional<look::Shadow> style,
            float x, float y, std::uint8_t align);

  // Paints the first layout screen of `gm` numbered `screen` from its last element to its first,
  // so the first ends up on top; nothing without such a screen. An element whose id has an entry
  // in `fills` shows it. `suppress` leaves out the own texts of kind-4 elements without a text fill.
  void layout(std::int32_t screen, const Fills& fills, Panels& panels, bool suppress);
};

}  // namespace kovo_game::boards

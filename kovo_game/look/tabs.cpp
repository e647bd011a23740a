/*
 * Places shoulder tabs and their icons on layout elements, builds a value slider from atlas parts,
 * and lists the row element ids of known layouts. The tabs go through `first_of` and `centred`,
 * where a missing element or position passes along as an empty result and simply draws nothing.
 * The slider takes its place from the caller instead of a layout. Pieces are appended in order,
 * backgrounds before what lies on them.
 */
#include "kovo_game/look/tabs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kovo_game::look {

using kovo_assets::font::Element;
using kovo_assets::font::Layout;

namespace {

// Both kind and id must match, and the first match wins. The pointer leads into `layout.elements`,
// so it is good only while the layout lives unchanged.
const Element* first_of(const Layout& layout, std::uint8_t kind, std::uint32_t id) {
  const auto found = std::find_if(layout.elements.begin(), layout.elements.end(), [&](const Element& e) {
    return e.kind == kind && static_cast<std::uint32_t>(e.id) == id;
  });
  return found == layout.elements.end() ? nullptr : &*found;
}

// A piece of `size` centred on the element's position; none without one.
std::optional<Piece> centred(const Element* e, const ImageHandle& image, glm::vec2 size) {
  if (e == nullptr) return std::nullopt;
  const auto at = e->position();
  if (!at) return std::nullopt;
  Piece p;
  p.rect = {float(at->x) - size.x / 2, float(at->y) - size.y / 2, float(at->x) + size.x / 2,
            float(at->y) + size.y / 2};
  p.image = image;
  return p;
}

glm::vec2 extent(const engine::PixelRect& r) { return r.max - r.min; }

Piece part(const NativeSlider& slider, const engine::PixelRect& source, float x0, float y0, float x1,
           float y1) {
  Piece p;
  p.rect = {x0, y0, x1, y1};
  p.image = slider.image;
  p.source = source;
  return p;
}

}  // namespace

// Tabs and icons depend on separate parts of the look, so either pair can appear without the
// other.
void shoulder_tabs(std::vector<Piece>& pieces, const Look& look, const Layout& layout, std::uint32_t left_tab,
                   std::uint32_t right_tab, std::uint32_t left_icon, std::uint32_t right_icon) {
  if (look.prematch) {
    const Mirrored& tab = look.prematch->common0_t0_f1;
    if (auto p = centred(first_of(layout, 37, left_tab), tab.image, tab.size))
      pieces.push_back(std::move(*p));
    if (auto p = centred(first_of(layout, 37, right_tab), tab.mirrored, tab.size))
      pieces.push_back(std::move(*p));
  }
  if (look.buttons) {
    const auto& icons = look.buttons->icons;
    const std::array<std::pair<std::uint32_t, std::size_t>, 2> sides = {{{left_icon, 5}, {right_icon, 6}}};
    for (const auto& [id, icon] : sides) {
      // An atlas too short for icon 5 or 6 loses just that icon.
      if (icons.size() <= icon) continue;
      if (auto p = centred(first_of(layout, 29, id), look.buttons->image, extent(icons[icon]))) {
        p->source = icons[icon];
        pieces.push_back(std::move(*p));
      }
    }
  }
}

void native_slider_in(std::vector<Piece>& pieces, const NativeSlider& slider, std::uint8_t value,
                      std::uint8_t maximum, const engine::PixelRect& end, const engine::PixelRect& middle,
                      float x, float y) {
  const glm::vec2 track = extent(slider.sprite4);
  pieces.push_back(part(slider, slider.sprite4, x, y, x + track.x, y + track.y));
  // The value is capped at the maximum, and a maximum of 0 divides by 1, giving an empty fill.
  // Value 5 of 10 gives 85.
  const float fill = static_cast<float>(std::min(value, maximum)) /
                     static_cast<float>(std::max<std::uint8_t>(maximum, 1)) * 170;
  const float end_height = extent(end).y;
  // The left end is narrowed to the fill when that is under 4 units; at 0 it is still added, with
  // no width.
  pieces.push_back(part(slider, end, x + 6, y + 3, x + 6 + std::min(fill, 4.0f), y + 3 + end_height));
  if (fill <= 4) return;
  // For fills above 4 and up to 8 there is no middle and the two ends overlap: a fill of 6 puts
  // them at x + 6 to x + 10 and x + 8 to x + 12.
  float right = x + fill + 2;
  if (fill > 8) {
    // Halves go to the even neighbour, as the default rounding mode does.
    const float mid = std::nearbyint(fill - 8);
    pieces.push_back(part(slider, middle, x + 9, y + 3, x + 9 + mid, y + 3 + extent(middle).y));
    // Follows the rounded middle, not `fill`, so no gap opens between them. A fill of 85 gives a
    // middle of 77, from x + 9 to x + 86, and the right end starts at x + 85.
    right = x + mid + 8;
  }
  Piece right_end = part(slider, end, right, y + 3, right + 4, y + 3 + end_height);
  right_end.flip_x = true;
  pieces.push_back(std::move(right_end));
}

// The lists match the `texts` of the row table behind `screen_rows`, order included, and add
// layout 56, for which `screen_rows` returns none.
std::optional<std::vector<std::uint32_t>> screen_registered_row_element_ids(std::uint32_t layout) {
  switch (layout) {
    case 3:
      return std::vector<std::uint32_t>{0, 1, 23, 21, 26, 31};
    case 5:
      return std::vector<std::uint32_t>{15, 17, 18, 16};
    case 6:
      return std::vector<std::uint32_t>{1, 2};
    case 39:
      return std::vector<std::uint32_t>{37, 39, 41, 40, 36};
    case 56:
      return std::vector<std::uint32_t>{27, 29, 28, 30, 31, 32};
    case 97:
      return std::vector<std::uint32_t>{10, 11, 12, 13, 14, 15};
    case 102:
      return std::vector<std::uint32_t>{15, 17, 19, 22, 18};
    case 103:
      return std::vector<std::uint32_t>{22, 16, 18, 19, 21};
    case 104:
      return std::vector<std::uint32_t>{15, 16};
    case 105:
      return std::vector<std::uint32_t>{17, 16, 15};
    default:
      return std::nullopt;
  }
}

}  // namespace kovo_game::look

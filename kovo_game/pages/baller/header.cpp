/*
 * Builds the header and the name keyboard as lists of drawing pieces appended to the caller's
 * vector. Positions come from layout elements looked up by id and kind, and a missing element
 * drops just the piece that needs it. The header uses two layouts: the page's own for the name,
 * and the one numbered in the configuration for the tabs and glyphs, while legends are taken from
 * both. Pieces are added in call order, and two steps go back to change pieces they have just
 * appended, so they note the vector's size first.
 */
#include "kovo_game/pages/baller/header.hpp"

#include <algorithm>
#include <string>

#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/pages/play/users.hpp"

namespace kovo_game::cab_view {

namespace {

using kovo_assets::font::Element;

constexpr std::uint32_t kNameColour = 0xFFD7F4F6;
constexpr std::uint32_t kLit = 0xFF00ACFB;
constexpr std::uint32_t kPlain = 0xFFBEA088;

// Skips negative class numbers before the cast, since -1 would otherwise turn into 4294967295 and
// could match. The result points into look.layouts, so it holds only while that list is unchanged.
const kovo_assets::font::Layout* look_layout(const look::Look& look, std::uint32_t number) {
  for (const auto& l : look.layouts)
    if (l.class_ >= 0 && static_cast<std::uint32_t>(l.class_) == number) return &l;
  return nullptr;
}

void centred(std::vector<look::Piece>& pieces, const look::ImageHandle& image, std::pair<float, float> at,
             glm::vec2 size, std::optional<engine::PixelRect> source = std::nullopt) {
  look::add_piece(pieces, image, look::centred({at.first, at.second}, size), source);
}

// Empty both when the element is missing and when it has no position, so callers need one check.
std::optional<std::pair<float, float>> spot(const Elements& layout, std::uint32_t id, std::uint8_t kind) {
  const Element* e = find(layout, id, kind);
  return e ? position(*e) : std::nullopt;
}

void legends(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, const Elements& elements,
             std::span<const LegendOverride> overrides) {
  const look::TextSource texts = [&look](std::uint16_t id) { return look.text_full(id); };
  for (const Element& e : elements) {
    if (e.kind != 34) continue;
    // The first override naming the element wins; the legend is drawn as the layout has it when
    // none does.
    const auto o = std::find_if(overrides.begin(), overrides.end(), [&](const LegendOverride& x) {
      return x.element == static_cast<std::uint32_t>(e.id);
    });
    if (o == overrides.end()) {
      look::legend(pieces, labels, look, images, e, texts);
      continue;
    }
    // The changes go into a copy because the layout belongs to the look and is read again for
    // later draws.
    Element changed = e;
    changed.props[56] = o->text;
    changed.props[60] = o->button;
    if (o->single)
      for (const std::uint16_t k : {57, 58, 59}) changed.props.erase(k);
    const std::size_t before = pieces.size();
    look::legend(pieces, labels, look, images, changed, texts);
    const std::size_t after = pieces.size();
    if (o->shift == 0.0f) continue;
    // Picks the second-to-last piece but never one from before this legend. With 10 pieces before
    // and 14 after it is piece 12; with 11 after it is piece 10; with none added the test below
    // skips the move.
    const std::size_t index = std::max(before, after >= 2 ? after - 2 : 0);
    if (index < after) {
      pieces[index].rect.min_y += o->shift;
      pieces[index].rect.max_y += o->shift;
    }
  }
}

}  // namespace

void header(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, const Elements& layout,
            std::optional<std::string_view> name, bool show_left, bool show_right, const HeaderConfig& config,
            std::span<const LegendOverride> overrides) {
  // Comes before the header layout is looked up, so the name does not depend on it.
  if (name)
    if (const auto at = spot(layout, 21, 10))
      look::place(pieces, labels, look, images, 2, *name, at->first, at->second, kNameColour, 1);
  const kovo_assets::font::Layout* own = look_layout(look, config.layout);
  if (!own) return;
  // Both layouts get the same overrides, so an element id found in both is replaced in both.
  legends(pieces, look, labels, images, own->elements, overrides);
  legends(pieces, look, labels, images, layout, overrides);

  if (look.panel_bullets) {
    const look::PanelBullets& b = *look.panel_bullets;
    if (show_left)
      if (const auto at = spot(own->elements, config.left_tab, 37))
        centred(pieces, b.bullets[2], *at, b.large_size);
    if (show_right)
      if (const auto at = spot(own->elements, config.right_tab, 37))
        centred(pieces, b.bullets[3], *at, b.large_size);
  }
  if (look.buttons) {
    const auto& frames = look.buttons->icons;
    const auto glyph = [&](std::uint32_t id, std::size_t frame) {
      const auto at = spot(own->elements, id, 37);
      // The frame list comes with the look and may be short, so its length is checked before
      // indexing.
      if (!at || frames.size() <= frame) return;
      centred(pieces, look.buttons->image, *at, frames[frame].max - frames[frame].min, frames[frame]);
    };
    if (show_left) glyph(config.left_glyph, 5);
    if (show_right) glyph(config.right_glyph, 6);
  }
}

void keyboard(std::vector<look::Piece>& pieces, look::Labels& labels, engine::Assets<engine::Image>& images,
              const look::Look& look, const Elements& layout, std::string_view name,
              std::pair<std::uint32_t, std::uint32_t> cursor) {
  const auto at = spot(layout, 11, 3);
  if (!at) return;
  const auto [x, y] = *at;
  users::keyboard(pieces, labels, images, look, name, x, y, cursor.first, cursor.second);
  const std::string random = look.text("entername.txt", 8).value_or("RANDOM");
  // Half a text line, so that the label is centred on y + 144, the point it is also enlarged
  // about.
  const float h = look.fonts.empty() ? 9.0f : static_cast<float>(look.fonts[0].text_height) / 2.0f;
  const bool selected = cursor.first >= 6;
  // Marks where the RANDOM label starts, so that enlarging it leaves the keyboard's own pieces
  // alone.
  const std::size_t before = pieces.size();
  look::place(pieces, labels, look, images, 0, random, x + 57.5f, y + 144.0f - h, selected ? kLit : kPlain,
              1);
  if (selected) users::enlarge(pieces, before, x + 57.5f, y + 144.0f, 1.25f);
}

}  // namespace kovo_game::cab_view

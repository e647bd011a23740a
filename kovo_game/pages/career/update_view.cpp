/*
 * Draws a picker of two five-cell grids, the crew on the left and the candidates on the right, and
 * moves the cursor within one grid. `step` only computes a new cursor; `pieces` reads cursor,
 * focus and chosen player from the `View` and appends, for each side, the frame, the readout, the
 * tiles and the cursor. The cancel text and a button icon follow once, after both sides.
 */
#include "kovo_game/pages/career/update_view.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "kovo_game/look/place.hpp"
#include "kovo_game/pages/play/choose.hpp"

namespace kovo_game::update_view {

// Cells are numbered two to a row: 0 1, 2 3, 4. Down from 2 reaches 4, down from 3 would be 5 and
// stays at 3, and right from 1 goes on to 2 in the next row. Diagonal moves, and a count of 0,
// leave the cursor where it was.
std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t count) {
  const std::uint64_t cells = std::min<std::uint64_t>(count, 5);
  std::uint64_t next = cursor;
  if (dy == 0 && dx > 0) {
    next = cursor + 1;
  } else if (dy == 0 && dx < 0) {
    if (cursor > 0) next = cursor - 1;
  } else if (dx == 0 && dy < 0) {
    if (cursor >= 2) next = cursor - 2;
  } else if (dx == 0 && dy > 0) {
    next = cursor + 2;
  }
  return next < cells ? next : cursor;
}

namespace {

constexpr std::uint16_t kLayout = 96;
constexpr std::size_t kCells = 5;
constexpr float kTop = 220.0f;
constexpr std::uint32_t kCancelColour = 0xFFD7F4F6;

// The readout places of the picker pages: the crew's on the left, the candidates' on the right.
constexpr std::array<std::array<std::uint32_t, 11>, 2> kLines{
    {{55, 62, 54, 53, 15, 7, 12, 6, 17, 8, 13}, {58, 63, 57, 56, 37, 29, 34, 28, 39, 30, 35}}};
constexpr std::array<std::array<std::uint32_t, 7>, 2> kLabels{
    {{23, 19, 21, 18, 24, 20, 22}, {45, 41, 43, 40, 46, 42, 44}}};
// Index 0 is the crew and 1 the candidates, as in `kLines`, `kLabels` and `kBase`; the loop in
// `pieces` uses one index for all four, so their order must agree.
constexpr std::array<std::uint32_t, 2> kFrames{53, 54};
constexpr std::array<float, 2> kBase{113.0f, 457.0f};

std::optional<std::string> cancel_text(const look::Look& look) {
  // The file is stored as "updateTeam.txt" in the text table; accept either spelling.
  if (auto t = look.text("updateteam.txt", 8)) return t;
  return look.text("updateTeam.txt", 8);
}

}  // namespace

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, portraits::Portraits* portraits,
                                const setup::Disc& disc, const View& view, std::uint64_t tick) {
  std::vector<look::Piece> out;
  const auto layout = kovo_assets::font::find_class(look.layouts, kLayout);
  if (layout == nullptr || !look.prematch) return out;
  const auto& elements = layout->elements;
  const choose::Art art = choose::art_of(*look.prematch);
  // The small overlay's size is the grid's pitch, for the tiles and the cursor alike.
  const glm::vec2 cell = art.overlay_small.size;
  for (std::size_t s = 0; s < 2; ++s) {
    const auto entries = s == 0 ? view.crew : view.candidates;
    // Focus 2 is the crew and 1 the candidates; with another value neither side is lit or gets a
    // cursor.
    const bool focused = view.focus == (s == 0 ? 2 : 1);
    // The frame's colour is the layout's (property 8 plus 1); past the families' five, the last.
    std::uint64_t colour = 0;
    if (const auto* e = look::element(elements, kFrames[s])) {
      if (const auto p = e->props.find(8); p != e->props.end())
        colour = std::min<std::uint64_t>(std::uint64_t{p->second} + 1, 4);
    }
    const std::array<std::uint32_t, 1> panel{kFrames[s]};
    choose::frame(out, elements, art, panel, colour, std::nullopt, std::nullopt);

    // The cell the readout describes: the cursor's on the focused side; on unfocused candidates
    // the chosen player's, or the first when none is chosen or found. An unfocused crew has no
    // readout.
    std::optional<std::uint64_t> shown;
    if (focused) {
      shown = view.cursor;
    } else if (s == 1) {
      shown = 0;
      if (view.chosen) {
        const auto it = std::find(entries.begin(), entries.end(), *view.chosen);
        if (it != entries.end()) shown = static_cast<std::uint64_t>(it - entries.begin());
      }
    }
    if (shown) {
      // Stays unset when the cell holds no player, as with cursor 3 over three entries; the
      // readout is still called, without a tile.
      std::optional<choose::Tile> tile;
      if (*shown < entries.size() && *shown < kCells) tile = choose::Tile::available(entries[*shown]);
      choose::readout(out, look, labels, images, elements, art, disc, kLines[s], kLabels[s], tile);
    }

    for (std::size_t i = 0; i < kCells; ++i) {
      const choose::Tile tile =
          i < entries.size() ? choose::Tile::available(entries[i]) : choose::Tile::empty();
      float b = focused && i == view.cursor ? 1.0f : 159.0f / 255.0f;
      // Comes after the cursor's brightness so that it wins: crew cell 0 stays at 63/255 even with
      // the cursor on it.
      if (s == 0 && i == 0) b = 63.0f / 255.0f;  // the user's own baller stays
      // `i / 2` is a whole-number division made before the conversion: cell 3 lies one column
      // right and one row down from the grid's corner.
      const float x = kBase[s] + float(i % 2) * cell.x, y = kTop + float(i / 2) * cell.y;
      choose::tile_pieces(out, images, portraits, art, disc, tile, false, x, y, b);
    }
    if (focused && view.cursor < kCells)
      out.push_back(choose::cursor_piece(art, tick, kBase[s] + float(view.cursor % 2) * cell.x,
                                         kTop + float(view.cursor / 2) * cell.y));
  }

  if (const auto* e = look::element(elements, 3)) {
    if (const auto at = look::position(*e)) {
      const auto font = e->props.find(13);
      look::place(out, labels, look, images, font == e->props.end() ? 0 : font->second,
                  cancel_text(look).value_or("Cancel Update"), at->x, at->y,
                  e->colour().value_or(kCancelColour), e->align);
    }
  }
  // The icon drawn is index 2, hence the need for at least three.
  if (const auto* e = look::element(elements, 2); e && look.buttons && look.buttons->icons.size() >= 3) {
    if (const auto at = look::position(*e)) {
      const engine::PixelRect& icon = look.buttons->icons[2];
      const glm::vec2 size = icon.max - icon.min;
      look::Piece p;
      p.image = look.buttons->image;
      p.source = icon;
      // The layout's position is the icon's centre: 24 wide at x 100, it spans 88 to 112.
      p.rect = {at->x - size.x / 2, at->y - size.y / 2, at->x + size.x / 2, at->y + size.y / 2};
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace kovo_game::update_view

/*
 * Runs the choice of three players per side and turns its state into a list of pieces to draw.
 * tiles() builds the grid for a team, Picker moves a cursor over it and collects picks as tile
 * indices, and lineup() turns those into player ids. For drawing, pieces() looks up the page's
 * layout and art and has side_pieces add each side's frame, title, readout, tiles, marks and
 * cursor, in that order, since later pieces lie over earlier ones. Drawing reads the pickers and
 * never changes them.
 */
#include "kovo_game/pages/play/choose.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/look/rows.hpp"

#include <fmt/format.h>

namespace kovo_game::choose {

using kovo_assets::font::Element;

namespace {

// The grid shows three rows of two tiles; scroll counts rows, while cursor and picks count tiles.
constexpr std::uint64_t kVisibleRows = 3;
// Both ends belong to the pool, which makes 26 ids, so the loops over it test with <=.
constexpr std::uint64_t kFirstUnlockable = 158, kLastUnlockable = 183;
constexpr std::size_t kRosterShown = 6;

// Text colours, red in the lowest byte.
constexpr std::uint32_t kHighlight = 0xFF00ACFB;
constexpr std::uint32_t kLight = 0xFFBBDCDC;
constexpr std::uint32_t kReadoutPlain = 0xFFB9A898;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kLockedMark = 0xFF978483;

// Serves lists of tile indices (picks) as well as lists of player ids (three). Both are plain
// 64-bit numbers, so the compiler will not notice when one is searched for the other.
bool contains(std::span<const std::uint64_t> list, std::uint64_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

engine::Color grey(float b, float a = 1.0f) { return engine::Color::srgba(b, b, b, a); }

// Property 13 holds the font number; absent is the font to use when the element does not name one,
// 2 for readout lines and 0 for titles and skill labels.
std::size_t font_of(const Element& e, std::size_t absent) {
  const auto it = e.props.find(13);
  return it == e.props.end() ? absent : it->second;
}

// A player id is a direct index into the disc's player table. Null covers both a tile without a
// player and an id past the table's end, and callers must allow for it; the pointer is valid only
// as long as the disc's table is.
const kovo_assets::db::Player* record_of(const setup::Disc& disc, const Tile& tile) {
  if (!tile.has_player() || tile.player >= disc.players.size()) return nullptr;
  return &disc.players[tile.player];
}

// Both tests are needed: once the hidden player is unlocked, his tile is drawn with background and
// portrait like the others.
bool hidden(const Tile& tile) { return tile.state == Tile::State::Locked && tile.player == kHiddenPlayer; }

}  // namespace

void add(std::vector<look::Piece>& pieces, const look::ImageHandle& image, float x0, float y0, float x1,
         float y1, engine::Color tint) {
  if (image) look::add_piece(pieces, image, {x0, y0, x1, y1}, tint);
}

void centred(std::vector<look::Piece>& pieces, const look::ImageHandle& image, glm::vec2 size, float x,
             float y, engine::Color tint) {
  if (image) look::add_piece(pieces, image, look::centred({x, y}, size), tint);
}

// --- Picks -----------------------------------------------------------------------------------

std::vector<std::uint64_t> Picker::lineup() const {
  // Ids come out in pick order. An index past the grid or a tile without a player is left out, so
  // the result can be shorter than picks.
  std::vector<std::uint64_t> out;
  for (const std::uint64_t at : picks)
    if (at < tiles.size() && tiles[at].has_player()) out.push_back(tiles[at].player);
  return out;
}

// The reverse of lineup(): player ids to tile indices, in the order given. With players 40, 12 and
// 7 on the tiles, the ids {7, 40} give {2, 0}. An id that is not on the grid is dropped without
// notice, a tile's state is not looked at, and picks is left for the caller to set.
std::vector<std::uint64_t> Picker::computer(std::span<const std::size_t> players) const {
  std::vector<std::uint64_t> out;
  for (const std::size_t id : players) {
    const auto at = std::find_if(tiles.begin(), tiles.end(),
                                 [&](const Tile& t) { return t.has_player() && t.player == id; });
    if (at != tiles.end()) out.push_back(static_cast<std::uint64_t>(at - tiles.begin()));
  }
  return out;
}

// Moves the window as little as needed to bring the tile's row into view. From scroll 0, tile 5
// (row 2) leaves it at 0 and tile 7 (row 3) gives 3 - 2 = 1; from scroll 1, tile 1 (row 0) gives
// 0.
std::uint64_t scrolled(std::uint64_t scroll, std::uint64_t tile) {
  const std::uint64_t row = tile / 2;
  if (row < scroll) return row;
  if (row < scroll + kVisibleRows) return scroll;
  return row - (kVisibleRows - 1);
}

void Picker::move_to(std::uint64_t tile) {
  cursor = tile;
  scroll = scrolled(scroll, tile);
}

// With confirm set, the third pick only reaches kConfirming and a further call finishes, so five
// successful presses return kPicked, kPicked, kConfirming, kDone and kWasDone. Without confirm,
// the third pick returns kDone at once.
std::uint8_t Picker::pick(bool confirm) {
  if (done) return status::kWasDone;
  // Three picks without done means the side is waiting for its confirmation. This call gives it,
  // wherever the cursor stands, which is why the test comes before the cursor is looked at.
  if (picks.size() >= 3) {
    done = true;
    return status::kDone;
  }
  // The range test has to come first, because it guards the access to tiles[cursor]. A refusal
  // changes nothing, neither the turn nor the cursor.
  if (cursor >= tiles.size() || tiles[cursor].state != Tile::State::Available || contains(picks, cursor))
    return status::kRefused;
  picks.push_back(cursor);
  if (picks.size() == 3) {
    if (confirm) {
      confirmed = true;
      return status::kConfirming;
    }
    done = true;
    return status::kDone;
  }
  // Reached after the first and second pick only, since the third has already returned. With two
  // people sharing the side, a turn that starts at 0 runs 0, 1, 0 over the three picks.
  if (std::max(devices.size(), seats.size()) > 1) turn ^= 1u;
  const std::uint64_t n = tiles.size();
  // Looks for the next free tile after the cursor and wraps at the end: with 6 tiles and the
  // cursor on 4, it tries 5, 0, 1, 2, 3. If none is free the cursor stays on the tile just picked.
  // n cannot be 0 here, because the cursor was found to be inside the grid.
  for (std::uint64_t k = 1; k < n; ++k) {
    const std::uint64_t i = (cursor + k) % n;
    if (tiles[i].state == Tile::State::Available && !contains(picks, i)) {
      move_to(i);
      break;
    }
  }
  return status::kPicked;
}

std::vector<Tile> tiles(std::uint64_t team, std::span<const std::size_t> roster,
                        const std::array<std::uint64_t, 3>& three, bool open, std::uint8_t mode,
                        const LockedTest& locked) {
  std::vector<Tile> out;
  // The length is cut to the roster's own size first, because taking more elements from a span
  // than it holds is undefined behaviour.
  const auto first_six = roster.first(std::min(roster.size(), kRosterShown));
  const auto roster_tiles = [&] {
    for (const std::size_t id : first_six) out.push_back(Tile::available(id));
  };
  if (open && (mode == 2 || (team != kUnlockTeam && team != kSelectionTeam))) {
    roster_tiles();
  } else if (open && team == kUnlockTeam) {
    // Unlocked players come first and locked ones after them, each group in id order. The test is
    // asked again in the second pass, so it must give the same answer both times, or a player
    // would be missing or appear twice.
    for (std::uint64_t id = kFirstUnlockable; id <= kLastUnlockable; ++id)
      if (!locked(id)) out.push_back(Tile::available(id));
    for (std::uint64_t id = kFirstUnlockable; id <= kLastUnlockable; ++id)
      if (id != kHiddenPlayer && locked(id)) out.push_back(Tile::locked(id));
    // The hidden player stays at the end of the pool until he is unlocked.
    if (locked(kHiddenPlayer)) out.push_back(Tile::locked(kHiddenPlayer));
  } else if (open) {
    for (const std::uint64_t id : kSelection) out.push_back(Tile::available(id));
  } else if (team == kUnlockTeam || team == kSelectionTeam) {
    for (const std::uint64_t id : three) out.push_back(Tile::available(id));
  } else {
    // When the choice is not open, the three given players are shown in roster order, then those
    // who are not among the first six. With a roster of 10 to 15 and three = {14, 90, 11}, the
    // tiles are 11, 14, 90.
    for (const std::size_t id : first_six)
      if (contains(three, id)) out.push_back(Tile::available(id));
    for (const std::uint64_t id : three) {
      const bool held = std::any_of(out.begin(), out.end(),
                                    [&](const Tile& t) { return t.has_player() && t.player == id; });
      if (!held) out.push_back(Tile::available(id));
    }
  }
  // Fills a short grid up to five tiles in mode 2, so three players are followed by two empty
  // tiles. pick() refuses those, as their state is not Available.
  if (mode == 2 && out.size() <= 4) out.resize(5, Tile::empty());
  return out;
}

// --- Art -------------------------------------------------------------------------------------

namespace {
// The order is the colour number used by frame(): 0 is the faded cut for a side without an owner,
// and 1 to 4 are the recolours for owners 0 to 3.
std::array<look::ImageHandle, 5> family(const look::FadedSet& set) {
  return {set.faded, set.recolours[0], set.recolours[1], set.recolours[2], set.recolours[3]};
}
}  // namespace

// Which disc cut plays which part. The tile backgrounds are the two cuts of picture 4 of the screen
// sheet, one recolour per group palette; the overlays, silhouette, check mark, wide cursor and
// waiting sign are single cuts of the screen sheet; the seat-coloured families are the three
// faded sets of the common sheet (the quarter-turned one is the tab at a panel's foot); the bars
// are picture 0 of the second screen sheet: frames 0 and 1 the plain and highlighted frame, frame
// 10 the empty fill (its five recolours the levels 1 to 5) and frame 11 the top level's fill, in
// level order.
Art art_of(const look::PrematchArt& p) {
  Art a;
  a.backgrounds_small = p.screen0_t4_f0.images;
  a.background_small_size = p.screen0_t4_f0.size;
  a.backgrounds_large = p.screen0_t4_f1.images;
  a.background_large_size = p.screen0_t4_f1.size;
  a.overlay_small = p.screen0_t6_f0;
  a.overlay_large = p.screen0_t5_f0;
  a.hidden = p.screen0_t1_f5;
  a.cursor = p.common0_t1_f2.image;
  a.team_cursor_size = p.common0_t1_f2.size;
  a.wide_cursor = p.screen0_t14_f4;
  a.panels = family(p.common0_t2_f2);
  a.tabs = family(p.common0_t2_f3);
  a.tab_size = p.common0_t2_f3.size;
  a.corners = family(p.common0_t2_f6);
  a.corner_size = p.common0_t2_f6.size;
  a.check = p.screen0_t9_f0;
  a.bar_frames = {p.screen1_t0[0], p.screen1_t0[1]};
  a.bar_frame_size = p.screen1_t0_f0_size;
  a.fills = look::skill_bar_fills(p);
  a.fill_size = p.screen1_t0_f10_size;
  a.arrow_up = p.common0_t0_f0.image;
  a.arrow_down = p.common0_t0_f0.mirrored;
  a.arrow_size = p.common0_t0_f0.size;
  a.waiting = p.screen0_t7_f33;
  return a;
}

// --- Tiles -----------------------------------------------------------------------------------

std::uint8_t level(std::size_t skill, std::int16_t rating) {
  // The scale's bounds all lie below 255: a negative rating sits on level 0, a large one on 6.
  return ballers::skill_level(skill, static_cast<std::uint8_t>(std::clamp<int>(rating, 0, 255)));
}

// Chooses the tile background from the player's portrait number. The team test must stay first,
// because team 37 uses its portrait field as a small number that portrait_of maps to 176 to 182;
// the portrait ranges below do not overlap, so their own order is free.
std::size_t group(const kovo_assets::db::Player& r) {
  if (r.team == 37) return 11;
  const int p = r.portrait;
  if (p == 233) return 2;
  if (p == -1) return 8;
  if (p >= 145 && p <= 169) return 2;
  if (p >= 234 && p <= 240) return 9;
  if (p >= 170 && p <= 175) return 9;
  if (p >= 183 && p <= 232) return 10;
  return 0;
}

// For team 37, portrait 3 becomes 179 and anything above 6 is held at 182. For other teams a
// negative number selects picture 77.
std::size_t portrait_of(const kovo_assets::db::Player& r) {
  if (r.team == 37) return 176 + static_cast<std::size_t>(std::clamp<int>(r.portrait, 0, 6));
  return r.portrait < 0 ? 77 : static_cast<std::size_t>(r.portrait);
}

// Layers the tile around its centre (x, y): background, portrait, overlay. A missing portrait
// leaves the other two in place.
void tile_pieces(std::vector<look::Piece>& pieces, engine::Assets<engine::Image>& images,
                 portraits::Portraits* portraits, const Art& art, const setup::Disc& disc, const Tile& tile,
                 bool large, float x, float y, float brightness, float alpha) {
  const engine::Color tint = grey(brightness, alpha);
  const look::Picture& overlay = large ? art.overlay_large : art.overlay_small;
  if (hidden(tile)) {
    // The silhouette has a single cut, so a large tile stretches it to the large overlay's size.
    // No background is drawn, and the early return keeps the player's portrait from showing.
    centred(pieces, art.hidden.image, large ? art.overlay_large.size : art.hidden.size, x, y, tint);
    centred(pieces, overlay.image, overlay.size, x, y, tint);
    return;
  }
  const auto& backgrounds = large ? art.backgrounds_large : art.backgrounds_small;
  const glm::vec2 size = large ? art.background_large_size : art.background_small_size;
  const kovo_assets::db::Player* record = record_of(disc, tile);
  std::size_t index = 0;
  // A player without a record gets background 8, the same as a record with portrait -1; an empty
  // tile gets 0. An index past the available backgrounds also falls back to 0.
  if (tile.has_player()) index = record ? group(*record) : 8;
  if (!backgrounds.empty())
    centred(pieces, backgrounds[index < backgrounds.size() ? index : 0], size, x, y, tint);
  if (record && portraits) {
    if (const auto image = portraits->get(images, portrait_of(*record)))
      centred(pieces, *image, size, x, y, tint);
  }
  centred(pieces, overlay.image, overlay.size, x, y, tint);
}

look::Piece cursor_piece(const Art& art, std::uint64_t tick, float x, float y) {
  // Two units larger than the small overlay, so the cursor stands out by one unit on each side of
  // the tile.
  const glm::vec2 size = art.overlay_small.size + glm::vec2(2.0f);
  look::Piece p;
  p.image = art.cursor;
  p.rect = {x - size.x / 2, y - size.y / 2, x + size.x / 2, y + size.y / 2};
  p.tint = engine::Color::srgba(1, 1, 1, pulse(tick));
  return p;
}

// --- Frames and readout ----------------------------------------------------------------------

void frame(std::vector<look::Piece>& pieces, std::span<const Element> elements, const Art& art,
           std::span<const std::uint32_t> panel_ids, std::uint64_t colour,
           std::optional<std::uint32_t> tab_id, std::optional<std::uint32_t> corner_id) {
  // Each family holds five images, numbered 0 to 4. side_colour() stays in that range; any other
  // caller has to as well.
  if (colour > 4) throw kovo_base::Panic(fmt::format("frame colour {} past the five of a family", colour));
  for (const std::uint32_t id : panel_ids) {
    const Element* e = element(elements, id);
    if (!e) continue;
    const auto at = position(*e);
    if (!at) continue;
    const auto size = e->size();
    const glm::vec2 extent = size ? glm::vec2(size->width, size->height) : glm::vec2(0.0f);
    add(pieces, art.panels[colour], at->x, at->y, at->x + extent.x, at->y + extent.y);
  }
  // Unlike the panels, which stretch to the size their layout element gives, the tab and the
  // corner are drawn at their picture's own size from the element's position. An id that is not
  // given, or not in the layout, draws nothing.
  const auto at_size = [&](std::optional<std::uint32_t> id, const look::ImageHandle& image, glm::vec2 size) {
    if (!id) return;
    const Element* e = element(elements, *id);
    if (!e) return;
    if (const auto at = position(*e)) add(pieces, image, at->x, at->y, at->x + size.x, at->y + size.y);
  };
  at_size(tab_id, art.tabs[colour], art.tab_size);
  at_size(corner_id, art.corners[colour], art.corner_size);
}

// The first line carries text only for the locked hidden player. A height of 78 and a weight of
// 210 read 6'6" 210 lbs. With no tile, no record, or the hidden player unlocked, all four lines
// are empty.
std::array<std::string, 4> readout_lines(const setup::Disc& disc, const std::optional<Tile>& tile) {
  if (!tile) return {};
  if (hidden(*tile)) return {"?", "?", "?", ""};
  const kovo_assets::db::Player* r = record_of(disc, *tile);
  if (!r || tile->player == kHiddenPlayer) return {};
  // Truncating division: a negative height reads negative feet and inches.
  const int h = r->heightIn;
  return {"", r->firstName, r->lastName, fmt::format("{}'{}\" {} lbs", h / 12, h % 12, r->weightLb)};
}

void bar(std::vector<look::Piece>& pieces, const Art& art, std::uint8_t level, float x, float y) {
  const glm::vec2 fs = art.bar_frame_size, ls = art.fill_size;
  // Level 6 and above take the highlighted frame. The fill is added after the frame so that it
  // lies on top, and its index is held at 6, the last level.
  add(pieces, art.bar_frames[level >= 6 ? 1 : 0], x, y, x + fs.x, y + fs.y);
  add(pieces, art.fills[std::min<std::size_t>(level, 6)], x + 2, y + 17, x + 2 + ls.x, y + 17 + ls.y);
}

// The first four line ids place the text lines and the other seven the skill bars. Without a tile
// the texts are empty and the bars stand at level 0, but the skill labels are still drawn.
void readout(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, std::span<const Element> elements, const Art& art,
             const setup::Disc& disc, const std::array<std::uint32_t, 11>& line_ids,
             const std::array<std::uint32_t, 7>& label_ids, const std::optional<Tile>& tile) {
  const auto lines = readout_lines(disc, tile);
  for (std::size_t k = 0; k < 4; ++k) {
    const Element* e = element(elements, line_ids[k]);
    if (!e) continue;
    const auto at = position(*e);
    if (!at) continue;
    const std::uint32_t colour = k < 3 ? kHighlight : e->colour().value_or(kReadoutPlain);
    place(pieces, labels, look, images, font_of(*e, 2), lines[k], at->x, at->y, colour, e->align);
  }
  const kovo_assets::db::Player* record = tile ? record_of(disc, *tile) : nullptr;
  if (tile && tile->player == kHiddenPlayer) record = nullptr;
  for (std::size_t k = 0; k < 7; ++k) {
    const Element* e = element(elements, line_ids[4 + k]);
    if (!e) continue;
    const auto at = position(*e);
    if (!at) continue;
    // k numbers the skill in display order, both for the rating scale and for the label below;
    // kSkillRatings translates it to the position in the record's ratings.
    const std::uint8_t lv = record ? level(k, record->ratings[kSkillRatings[k]]) : 0;
    bar(pieces, art, lv, at->x, at->y);
  }
  static constexpr std::array<std::string_view, 7> kSkillNames{"Shots",  "Dunks",   "Power",   "Blocks",
                                                               "Steals", "Handles", "Rebounds"};
  for (std::size_t k = 0; k < 7; ++k) {
    const Element* e = element(elements, label_ids[k]);
    if (!e) continue;
    const auto at = position(*e);
    if (!at) continue;
    std::optional<std::string> text;
    if (const auto id = e->props.find(14); id != e->props.end())
      text = look.text_id(static_cast<std::uint16_t>(id->second));
    if (!text) text = look.text_or("common.txt", 10 + k, kSkillNames[k]);
    place(pieces, labels, look, images, font_of(*e, 0), *text, at->x, at->y,
          e->colour().value_or(kReadoutPlain), e->align);
  }
}

// --- The choose-players page -----------------------------------------------------------------

std::uint64_t side_colour(const std::optional<std::uint64_t>& owner) {
  // Owner 0 gives colour 1 and owner 3 gives 4; higher owners share 4, which keeps the result
  // within the limit frame() enforces.
  return owner ? std::min<std::uint64_t>(*owner, 3) + 1 : 0;
}

namespace {

struct SideLayout {
  std::array<std::uint32_t, 4> panels;
  std::uint32_t tab, corner, title;
  std::uint16_t title_id;
  std::string_view title_fallback;
  std::array<std::uint32_t, 11> lines;
  std::array<std::uint32_t, 7> labels;
  float x0;
};

// Entry 0 belongs to sides[0] and entry 1 to sides[1], as pieces() passes the same index for both.
// The numbers are element ids of the page's layout, apart from the title's text id and x0, the
// centre of the left tile column.
constexpr std::array<SideLayout, 2> kSides{{
    {{60, 31, 9, 0},
     16,
     27,
     11,
     0x0C03,
     "AWAY",
     {55, 62, 54, 53, 15, 7, 12, 6, 17, 8, 13},
     {23, 19, 21, 18, 24, 20, 22},
     118.0f},
    {{61, 36, 14, 1},
     38,
     49,
     33,
     0x0C04,
     "HOME",
     {58, 63, 57, 56, 37, 29, 34, 28, 39, 30, 35},
     {45, 41, 43, 40, 46, 42, 44},
     450.0f},
}};

constexpr std::uint16_t kPlayersLayout = 29;
constexpr float kGridY = 218.0f;

// A mark's text right-aligned at (x, y) with a one-unit black outline under it.
void outlined(std::vector<look::Piece>& pieces, look::Labels& labels, const look::Look& look,
              engine::Assets<engine::Image>& images, std::string_view text, float x, float y,
              std::uint32_t colour) {
  // Eight black copies, each one unit away in its own direction, go in before the coloured text so
  // that it ends up on top.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0)
        if (auto p =
                labels.text(look, images, 1, text, x + float(dx), y + float(dy), kBlack, std::nullopt, 2))
          pieces.push_back(std::move(*p));
  if (auto p = labels.text(look, images, 1, text, x, y, colour, std::nullopt, 2))
    pieces.push_back(std::move(*p));
}

// A built legend element: id 9, kind 34, its position, font 1, the light colour and one entry.
Element confirm_legend(float x, float y) {
  const auto half = [](float v) {
    return static_cast<std::uint16_t>(std::clamp(kovo_base::sat_cast<std::int32_t>(v), -32768, 32767));
  };
  Element e;
  e.id = 9;
  e.kind = 34;
  e.align = 1;
  // Packs the position into one word, x in the low half and y in the high half: (153, 300) becomes
  // 0x012C0099. Clamping first keeps each value within 16 signed bits, so neither half can spill
  // into the other.
  e.props[3] = std::uint32_t{half(x)} | std::uint32_t{half(y)} << 16;
  e.props[13] = 1;
  e.props[10] = 0xFFDCDCBB;  // stored with red and blue exchanged
  e.props[56] = 20;
  e.props[60] = 0;
  return e;
}

void side_pieces(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                 engine::Assets<engine::Image>& images, portraits::Portraits* portraits,
                 const setup::Disc& disc, std::span<const Element> elements, const Art& art, std::size_t s,
                 const Side& side, bool confirm, std::uint64_t tick) {
  // Stands in for a side without a picker: the frame, title and an empty readout are drawn, but no
  // tiles.
  static const Picker kNone;
  const Picker& picker = side.picker ? *side.picker : kNone;
  const SideLayout& lay = kSides[s];
  frame(out, elements, art, lay.panels, side_colour(side.owner), lay.tab, lay.corner);

  if (const Element* e = element(elements, lay.title)) {
    if (const auto at = position(*e)) {
      const std::string title = look.text_id(lay.title_id).value_or(std::string(lay.title_fallback));
      const std::uint32_t colour = side.owner == 1u ? kBlack : kLight;
      place(out, labels, look, images, font_of(*e, 0), title, at->x, at->y, colour, e->align);
    }
  }

  const bool seated = !side.persons.empty();
  std::uint64_t shown = picker.cursor;
  // A computer side's readout runs through its picks, one a second.
  if (!seated && tick >= 60 && !picker.picks.empty())
    shown = picker.picks[(tick / 60 - 1) % picker.picks.size()];
  std::optional<Tile> shown_tile;
  if (shown < picker.tiles.size()) shown_tile = picker.tiles[shown];
  readout(out, look, labels, images, elements, art, disc, lay.lines, lay.labels, shown_tile);

  const glm::vec2 cell = art.overlay_small.size;
  const bool finished = picker.confirmed || picker.done;
  // Marks are gathered apart and added after the whole grid, so a tile drawn later cannot cover
  // the mark of an earlier one.
  std::vector<look::Piece> marks;
  std::optional<glm::vec2> shown_at;
  for (std::uint64_t r = 0; r < kVisibleRows; ++r) {
    for (std::uint64_t c = 0; c < 2; ++c) {
      // With scroll 1, the right cell of the bottom row is 2 * (1 + 2) + 1 = 7. When the tile
      // count is odd, the last cell is past the end and stays blank.
      const std::uint64_t i = 2 * (picker.scroll + r) + c;
      if (i >= picker.tiles.size()) continue;
      const Tile& tile = picker.tiles[i];
      const float x = lay.x0 + float(c) * cell.x, y = kGridY + float(r) * cell.y;
      // Stays unset when the shown tile is scrolled out of view, and then no cursor is drawn.
      if (i == shown) shown_at = glm::vec2(x, y);
      const auto pick = std::find(picker.picks.begin(), picker.picks.end(), i);
      const bool picked = pick != picker.picks.end();
      // The order of the cases decides the brightness: a tile already picked stays dim even with a
      // person's cursor on it, while on a computer side the pick being shown is lit fully.
      float b = 159.0f / 255.0f;
      if (tile.state == Tile::State::Locked) {
        b = 95.0f / 255.0f;
      } else if (tile.state == Tile::State::Empty) {
        b = 63.0f / 255.0f;
      } else if (picked) {
        b = !seated && i == shown ? 1.0f : 95.0f / 255.0f;
      } else if (finished && confirm && seated) {
        b = 127.0f / 255.0f;
      } else if (i == shown && seated && !finished) {
        b = 1.0f;
      }
      tile_pieces(out, images, portraits, art, disc, tile, false, x, y, b);

      if (picked && seated && tile.state == Tile::State::Available) {
        if (side.persons.size() > 1) {
          const auto order = static_cast<std::size_t>(pick - picker.picks.begin());
          const std::uint64_t line = order < 2 ? 38 + side.persons[order] : 42;
          if (const auto text = look.text("common_fe.txt", line))
            outlined(marks, labels, look, images, *text, x + 27, y + 11.5f, kHighlight);
        } else {
          const glm::vec2 size = art.check.size;
          add(marks, art.check.image, x + 27 - size.x, y - 1.5f, x + 27, y - 1.5f + size.y,
              finished ? grey(63.0f / 255.0f) : engine::Color::white());
        }
      }
      if (tile.state == Tile::State::Locked) {
        if (const auto text = look.text("common_fe.txt", 43))
          outlined(marks, labels, look, images, *text, x + 27, y + 11.5f, kLockedMark);
      }
    }
  }
  out.insert(out.end(), marks.begin(), marks.end());

  if (shown_at && (!seated || !finished)) out.push_back(cursor_piece(art, tick, shown_at->x, shown_at->y));
  if (!seated) return;
  if (finished) {
    const float x = lay.x0 + 35, y = 3 * cell.y + 73;
    place(out, labels, look, images, 6, look.text_or("common_fe.txt", 10, "Ready"), x, y, kLight, 5);
    // Shown only between the third pick and its confirmation; once done is set, the ready text
    // stands alone.
    if (confirm && !picker.done) {
      const float d = look.fonts.size() >= 7 ? float(look.fonts[6].text_height) + 4 : 34.0f;
      const look::TextSource texts = [&look](std::uint16_t id) { return look.text_id(id); };
      look::legend(out, labels, look, images, confirm_legend(x, y + d), texts);
    }
    return;
  }
  const float ax = s == 0 ? 70.0f : lay.x0 + 2 * cell.x - 27;
  // Rounds up so that an odd last tile counts as a row. Seven tiles make 4 rows: at scroll 0 the
  // down arrow shows (0 + 3 < 4), at scroll 1 only the up arrow.
  const std::uint64_t rows = (picker.tiles.size() + 1) / 2;
  if (picker.scroll > 0) centred(out, art.arrow_up, art.arrow_size, ax, 192);
  if (picker.scroll + kVisibleRows < rows) centred(out, art.arrow_down, art.arrow_size, ax, 3 * cell.y + 172);
}

}  // namespace

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, portraits::Portraits* portraits,
                                const setup::Disc& disc, const std::array<Side, 2>& sides, bool confirm,
                                std::uint64_t tick) {
  std::vector<look::Piece> out;
  // Without the art or the page's layout the list comes back empty, so the page draws nothing
  // rather than failing.
  if (!look.prematch) return out;
  const auto layout = kovo_assets::font::find_class(look.layouts, kPlayersLayout);
  if (layout == nullptr) return out;
  const Art art = art_of(*look.prematch);
  for (std::size_t s = 0; s < 2; ++s)
    side_pieces(out, look, labels, images, portraits, disc, layout->elements, art, s, sides[s], confirm,
                tick);
  return out;
}

}  // namespace kovo_game::choose

/*
 * Draws the career's map page and city page and moves the cursor within a city's grid of events.
 * Both pages read layout 56, append pieces in drawing order to one list, and end with the shared
 * readout and prompts, so these lie on top. A city's events appear in two forms: a flat list,
 * which the cursor indexes, and rows of a left and a right slot, which are drawn; city_step
 * translates between them. The story decides what is open, cleared or visible and is only read.
 * Sheet pictures that were not loaded are left out, the rest of the page remaining.
 */
#include "kovo_game/pages/career/map_view.hpp"

#include <algorithm>
#include <string>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_sim/career/story.hpp"

#include <fmt/format.h>

namespace kovo_game::map_view {

using kovo_assets::font::Element;
using kovo_sim::career::story::EventKind;
namespace career = kovo_sim::career::story;

namespace {

// Colours, red in the lowest byte.
constexpr std::uint32_t kGold = 0xFF00ACFB;                         // 251, 172, 0
constexpr std::uint32_t kSteel = 0xFFBEA088;                        // 136, 160, 190
constexpr std::uint32_t kSlate = 0xFF5F5044;                        // 68, 80, 95
constexpr std::uint32_t kCream = 0xFFD7F4F6;                        // 246, 244, 215
constexpr std::uint32_t kReputation = 0xFF00BAFF;                   // 255, 186, 0
constexpr look::Shadow kDescriptionShadow{0xFF350704, 0xFF350704};  // 4, 7, 53
constexpr engine::Color kBlue = engine::Color::srgb_u8(60, 69, 162);

constexpr std::string_view kTexts = "mapscreen.txt";
constexpr float kLabelWidth = 205;
constexpr std::size_t kNamesFont = 2;
constexpr std::size_t kLegendFont = 1;

// The spacing of the description lines of each city.
constexpr std::array<float, 6> kDescriptionSpacing{33, 0, 0, 0, 0, 25};

// Lines of "mapscreen.txt".
constexpr std::size_t kWinLossLine = 3, kNoGamesLine = 4, kProgressLine = 2, kCityNameLine = 28;

// The frames of the bullet-frames sheet that show buttons 0 to 6.
constexpr std::array<std::size_t, 7> kButtonFrames{3, 2, 1, 0, 9, 0, 19};

constexpr std::array<std::string_view, 6> kLevelNames{"REPUTATION", "ROOKIE",    "BALLER",
                                                      "ALL STAR",   "SUPERSTAR", "LEGEND"};

engine::Color grey(float v) { return engine::Color::srgba(v, v, v, 1); }

// Turns a cut given as corner and size into the two corners that a piece's source needs: {3, 44,
// 45, 43} becomes (3, 44) to (48, 87).
engine::PixelRect pixels(const Cut& c) { return {{c.x, c.y}, {c.x + c.w, c.y + c.h}}; }

// Picture n of the screen sheet, when the sheet had that many.
const look::ImageHandle* numbered(const bracket_view::ScreenArt& art, std::size_t n) {
  // The pointer leads into `art`, so it is good only as long as `art` is; callers have to test it
  // for null.
  return n < art.numbered.size() ? &art.numbered[n] : nullptr;
}

const kovo_assets::font::Layout* layout_56(const look::Look& look) {
  return kovo_assets::font::find_class(look.layouts, kLayout);
}

std::size_t font_of(const Element& e, std::size_t fallback) {
  // The result may lie past the look's fonts, as neither the property nor the fallback is checked
  // here.
  return look::property(e, 13).value_or(static_cast<std::uint32_t>(fallback));
}

// Every "%1d" of `text` made `first` and then every "%2d" made `second`.
std::string filled(std::string text, std::uint64_t first, std::uint64_t second) {
  const auto replace = [&](std::string_view marker, const std::string& value) {
    // The search goes on behind the inserted value, so a replacement is never scanned again. With
    // 3 and 2, "%1dW-%2dL" becomes "3W-2L".
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + value.size()))
      text.replace(at, marker.size(), value);
  };
  replace("%1d", std::to_string(first));
  replace("%2d", std::to_string(second));
  return text;
}

// The text drawers of these pages: the career pages' routine, unsqueezed unless a width is given.
struct Writer {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  std::vector<look::Piece>& out;

  void put(std::size_t font, std::string_view what, float x, float y, std::uint32_t colour,
           std::uint8_t flags, std::optional<float> squeeze = std::nullopt,
           std::optional<look::Shadow> shadow = std::nullopt) {
    // The width limit travels as two arguments, the value and whether there is one; the 0 passed
    // without a limit is a filler, and the last flag tells the two cases apart.
    bracket_view::text(out, look, labels, images, font, what, x, y, squeeze.value_or(0), colour, shadow,
                       flags, squeeze.has_value());
  }
  // `what` at the element's position in its font (or `font`), `colour` and its flags.
  void at(const Element* e, std::string_view what, std::size_t font, std::uint32_t colour) {
    if (e == nullptr) return;
    const auto p = look::position(*e);
    if (p) put(font_of(*e, font), what, p->x, p->y, colour, e->align);
  }
};

// One event that is both visible and open is enough. An open event that is hidden, or a visible
// one still locked, does not unlock the city.
bool available(const story::Story& story, std::size_t city) {
  for (const std::uint8_t e : career::city_events(city))
    if (story.visible(e) && story.open(e)) return true;
  return false;
}

// The selected, available city's description at element 27 + city: "mapscreen.txt"'s line of the
// element's first text, line by line at the city's spacing; no fallback.
void description(Writer& w, std::span<const Element> elements, std::size_t city) {
  const Element* e = look::element(elements, static_cast<std::uint32_t>(27 + city));
  if (e == nullptr) return;
  const auto p = look::position(*e);
  const auto ids = e->texts();
  if (!p || ids.empty()) return;
  const auto text = w.look.text(kTexts, ids.front() & 0xFF);
  if (!text) return;
  std::string_view rest = *text;
  // For city 0, with spacing 33, a text of two lines at y 100 lands at 100 and 133. A spacing of 0
  // puts later lines onto the first, so it suits only a text without breaks. Each line is trimmed
  // because the written break often has spaces beside it.
  for (std::size_t k = 0;; ++k) {
    const std::size_t cut = rest.find("\\n");
    const std::string_view line = kovo_base::trim(rest.substr(0, cut));
    w.put(5, line, p->x, p->y + static_cast<float>(k) * kDescriptionSpacing[city], kGold, e->align,
          std::nullopt, kDescriptionShadow);
    // The last line has no break after it, so it is drawn first and only then ends the loop; an
    // empty text draws one empty line.
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 2);
  }
}

// The mode line of the selected event.
std::string mode_text(const look::Look& look, const story::Story& story, std::uint8_t event) {
  // Line number and fallback are set in pairs so that both say the same. A locked event keeps the
  // starting pair whatever its kind, and events 9 and 10 have wording of their own within their
  // kinds.
  std::size_t line = 25;
  std::string_view fallback = "Locked";
  if (story.open(event)) {
    switch (career::EVENTS[event].kind) {
      case EventKind::Pickup:
        line = 19, fallback = "Pick Up";
        break;
      case EventKind::Tournament:
        if (event == 9)
          line = 21, fallback = "Kovo Championship";
        else
          line = 20, fallback = "Tournament";
        break;
      default:
        if (event == 10)
          line = 23, fallback = "Legendary Challenge";
        else
          line = 22, fallback = "Kovo Challenge";
    }
  }
  return look.text(kTexts, line).value_or(std::string(fallback));
}

// The kind icon's cut and offset of an event.
std::pair<Cut, Offset> kind_icon(std::uint8_t event) {
  // The offsets count from the icon box's left edge and the row's y, not from the top of the box,
  // which lies 21 units above that y.
  switch (career::EVENTS[event].kind) {
    case EventKind::Pickup:
      return {{3, 44, 45, 43}, {3, 2}};
    case EventKind::Tournament:
      return {{3, 4, 35, 35}, {8, 7}};
    default:
      return {{event == 10 ? 75.0f : 3.0f, 95, 44, 33}, {3, 9}};
  }
}

}  // namespace

// --- The map page ---

std::vector<look::Piece> map(const look::Look& look, look::Labels& labels,
                             engine::Assets<engine::Image>& images, const bracket_view::ScreenArt& art,
                             const story::Story& story, const setup::Disc& disc, std::uint64_t cursor) {
  const auto* layout = layout_56(look);
  if (layout == nullptr) return {};
  const std::span<const Element> elements = layout->elements;
  std::vector<look::Piece> out;
  Writer w{look, labels, images, out};
  // The backdrop goes in first so that landmarks, locks and texts are drawn over it, at its own
  // size from (120, 113).
  if (art.backdrop) {
    const auto& [image, frame] = *art.backdrop;
    const glm::vec2 size = frame.max - frame.min;
    look::add_piece(out, image, {120, 113, 120 + size.x, 113 + size.y}, frame);
  }
  constexpr std::size_t kNone = ROW_CITIES.size();
  // The cursor is a menu row and not a city: ROW_CITIES turns one into the other. A cursor past
  // the table gives kNone, which no city in the loop equals, so nothing is highlighted or
  // described.
  const std::size_t selected = cursor < ROW_CITIES.size() ? ROW_CITIES[cursor] : kNone;
  for (std::size_t city = 0; city < ROW_CITIES.size(); ++city) {
    const Element* e = look::element(elements, static_cast<std::uint32_t>(city + 1));
    const auto p = e != nullptr ? look::position(*e) : std::nullopt;
    if (!p) continue;
    // A selected city that is not available shows just its lock, with neither the selected
    // landmark nor a description.
    if (available(story, city)) {
      landmark(out, art, city, selected == city, false, p->x, p->y);
      if (selected == city) description(w, elements, city);
    } else if (const auto* lock = numbered(art, 14)) {
      look::add_piece(out, *lock, {p->x, p->y, p->x + 19, p->y + 19}, pixels({218, 97, 19, 19}));
    }
  }
  readout(out, look, labels, images, art, elements, story, disc.players);
  prompts(out, look, labels, images, elements, look.text_id(28 * 256 + 11).value_or("Select City"));
  return out;
}

void landmark(std::vector<look::Piece>& pieces, const bracket_view::ScreenArt& art, std::size_t city,
              bool selected, bool big, float x, float y) {
  // The map bounds its cities by ROW_CITIES and the city page by kCityNames, not by this table, so
  // a city added to either needs a landmark too or the page throws here.
  if (city >= LANDMARKS.size()) throw kovo_base::Panic(fmt::format("city {} has no landmark", city));
  const Landmark& l = LANDMARKS[city];
  // Only the drawn size is scaled; the offsets have separate values for the big form, and the cuts
  // keep their sheet size. A cut 40 wide is drawn 60 wide when big.
  const float s = big ? 1.5f : 1.0f;
  const auto piece = [&](std::size_t image, const Cut& c, const Offset& o) {
    if (const auto* h = numbered(art, image))
      look::add_piece(pieces, *h, {x + o.dx, y + o.dy, x + o.dx + s * c.w, y + o.dy + s * c.h}, pixels(c));
  };
  // Picture, marker and pointer are added in this order so that the pointer covers the marker and
  // the marker covers the picture.
  if (l.picture)
    piece(l.picture->image, big ? l.picture->big : l.picture->normal,
          big ? l.picture->big_at : l.picture->normal_at);
  const Marker& m = l.marker;
  const Cut& cut = selected ? m.selected : m.unselected;
  const Offset& at = big ? m.big_at : m.normal_at;
  // A stood-up marker takes its image from the banners, 1 when selected and 0 when not, and uses
  // the sheet cut only for its measurements. Without that banner the marker is left out.
  if (!m.stood_up) {
    piece(m.image, cut, at);
  } else if (const std::size_t variant = selected ? 1 : 0; variant < art.banners.size()) {
    // The upright cut is drawn whole in the box of the flat one turned a quarter about its centre.
    const float cx = x + at.dx + s * cut.w / 2, cy = y + at.dy + s * cut.h / 2;
    // Width and height change places: a flat cut 40 by 20 at (100, 100), unscaled, has its centre
    // at (120, 110), so the upright box runs from (110, 90) to (130, 130).
    const float half_w = s * cut.h / 2, half_h = s * cut.w / 2;
    look::add_piece(pieces, art.banners[variant], {cx - half_w, cy - half_h, cx + half_w, cy + half_h});
  }
  if (selected) piece(l.pointer.image, l.pointer.cut, big ? l.pointer.big_at : l.pointer.normal_at);
}

std::vector<Slots> rows(std::size_t city) {
  std::vector<Slots> out;
  for (const Row& r : ROWS)
    if (r.city == city) out.emplace_back(r.left, r.right);
  return out;
}

// Takes a menu row like the map's cursor; a row past the table counts as not available instead of
// reading beyond it.
bool row_available(const story::Story& story, std::size_t row) {
  return row < ROW_CITIES.size() && available(story, ROW_CITIES[row]);
}

// Takes and returns an index into the city's flat list, and works in between on the two-column
// rows. It finds the event's row and column, moves, and looks the event it lands on up in the list
// again. None comes back for an index past the list, a city without rows or an event that stands
// in no row.
std::optional<std::size_t> city_step(std::size_t city, std::size_t index, std::int32_t dx, std::int32_t dy) {
  const std::vector<Slots> r = rows(city);
  const std::vector<std::uint8_t> list = story::city_rows(city);
  if (index >= list.size() || r.empty()) return std::nullopt;
  const std::uint8_t e = list[index];
  std::optional<std::size_t> row;
  std::size_t column = 0;
  for (std::size_t k = 0; k < r.size() && !row; ++k) {
    if (r[k].first == e) {
      row = k;
      column = 0;
    } else if (r[k].second == e) {
      row = k;
      column = 1;
    }
  }
  if (!row) return std::nullopt;
  const std::int64_t last = static_cast<std::int64_t>(r.size()) - 1;
  // Rows stop at the ends and do not wrap. The sum is signed, so a step up from row 0 gives -1 and
  // is clamped to 0 before it becomes an index.
  const auto target = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t(*row) + dy, 0, last));
  // Any sum above 0 means the right column and the rest the left, so a step past either edge stays
  // in the edge column.
  const std::size_t wanted = std::int64_t(column) + dx > 0 ? 1 : 0;
  const auto slot = [&](std::size_t c) { return c == 0 ? r[target].first : r[target].second; };
  // An empty slot is replaced by the old column's slot in the target row, then by the left one.
  // Going down the right column into a row with only a left event thus lands on that event, and a
  // step right beside an empty slot stays put.
  std::optional<std::uint8_t> landed = slot(wanted);
  if (!landed) landed = slot(column);
  if (!landed) landed = slot(0);
  if (!landed) return std::nullopt;
  const auto at = std::find(list.begin(), list.end(), *landed);
  return static_cast<std::size_t>(at - list.begin());
}

// --- The city page ---

std::vector<look::Piece> city(const look::Look& look, look::Labels& labels,
                              engine::Assets<engine::Image>& images, const bracket_view::ScreenArt& art,
                              const story::Story& story, const setup::Disc& disc, std::size_t city,
                              std::uint64_t cursor) {
  const auto* layout = layout_56(look);
  if (layout == nullptr) return {};
  const std::span<const Element> elements = layout->elements;
  std::vector<look::Piece> out;
  Writer w{look, labels, images, out};
  // Needs a position and a size from the layout; an element lacking either draws no box.
  const auto box = [&](std::uint32_t id, engine::Color tint) {
    const Element* e = look::element(elements, id);
    if (e == nullptr) return;
    const auto p = look::position(*e);
    const auto size = e->size();
    if (p && size)
      look::add_piece(out, art.white, {p->x, p->y, p->x + size->width, p->y + size->height}, std::nullopt,
                      tint);
  };
  // The dark, part see-through box must precede the blue one, which would otherwise be dimmed
  // wherever they overlap.
  box(43, engine::Color::srgba(0, 0, 0, 0.7804803f));
  box(42, kBlue);
  if (city < kCityNames.size()) {
    landmark(out, art, city, true, true, 155, 270);
    const std::string name = look.text(kTexts, kCityNameLine + city).value_or(std::string(kCityNames[city]));
    w.put(5, name, 155, 285, kGold, 1);
  }

  const std::vector<std::uint8_t> list = story::city_rows(city);
  // The selected event; none past the list.
  constexpr int kNone = -1;
  // A wider signed type than the event's byte lets -1 mean nothing chosen: it cannot equal an
  // event number, so the comparisons below need no extra test.
  const int chosen = cursor < list.size() ? list[cursor] : kNone;
  const std::vector<Slots> grid = rows(city);
  const auto* image14 = numbered(art, 14);
  const auto* image0 = numbered(art, 0);
  for (std::size_t k = 0; k < grid.size(); ++k) {
    const Element* e = look::element(elements, static_cast<std::uint32_t>(21 + k));
    const auto p = e != nullptr ? look::position(*e) : std::nullopt;
    if (!p) continue;
    const float x = p->x, y = p->y;
    const std::array<std::optional<std::uint8_t>, 2> slots{grid[k].first, grid[k].second};
    // An empty slot must not match, hence the test of `s` before its value. A row counts as
    // selected or open as soon as one of its two events is.
    const bool row_selected =
        std::any_of(slots.begin(), slots.end(), [&](auto s) { return s && *s == chosen; });
    const bool row_open =
        std::any_of(slots.begin(), slots.end(), [&](auto s) { return s && story.open(*s); });

    look::add_piece(out, art.white, {x - 25, y + 28, x + 308, y + 32}, std::nullopt, kBlue);
    // The row's name comes from the left event's court, or from the right one's when the left slot
    // is empty, so two events sharing a row are labelled with one court.
    const std::uint8_t first = slots[0] ? *slots[0] : slots[1].value_or(0);
    const std::uint16_t court = career::EVENTS[first].court;
    if (court < disc.courts.size())
      w.put(2, disc.courts[court].name, x - 20, y - 20,
            row_selected ? kGold
            : row_open   ? kSteel
                         : kSlate,
            0, kLabelWidth);
    // The cast back to a byte is sound only because a selected row means that `chosen` equals one
    // of its events and is not -1.
    if (row_selected)
      w.put(1, mode_text(look, story, static_cast<std::uint8_t>(chosen)), x - 20, y + 5, kSteel, 0,
            kLabelWidth);

    for (std::size_t column = 0; column < 2; ++column) {
      if (!slots[column]) continue;
      const std::uint8_t event = *slots[column];
      const bool open = story.open(event), selected = chosen == int{event};
      // Open and selected gives full brightness, exactly one of the two about half, neither about
      // a quarter. A locked event under the cursor is therefore as bright as an open one
      // elsewhere.
      const float v = open && selected ? 1.0f : open != selected ? 127.0f / 255 : 63.0f / 255;
      const float X = x + (column == 0 ? 195.0f : 250.0f);
      if (image14 != nullptr) {
        // The tile ignores the lock when selected and turns fully white, so the cursor stays
        // visible on a locked event while its icon remains dim.
        look::add_piece(out, *image14, {X, y - 21, X + 50, y + 27}, pixels({202, 2, 50, 48}),
                        selected ? engine::Color::white() : grey(v));
        const auto [cut, at] = kind_icon(event);
        look::add_piece(out, *image14, {X + at.dx, y + at.dy, X + at.dx + cut.w, y + at.dy + cut.h},
                        pixels(cut), grey(v));
        // The cleared mark never falls below half brightness: for an event neither open nor
        // selected, 63/255 is raised to 127/255.
        if (story.cleared(event))
          look::add_piece(out, *image14, {X + 8, y - 14, X + 41, y + 19}, pixels({211, 54, 33, 33}),
                          grey(std::max(v, 127.0f / 255)));
      }
      // Added after the icon and the cleared mark, so it lies over both. Its cut of 55 by 53 is
      // shrunk into the tile's box of 50 by 48.
      if (selected && open && image0 != nullptr)
        look::add_piece(out, *image0, {X, y - 21, X + 50, y + 27}, pixels({2, 70, 55, 53}));
    }
  }
  readout(out, look, labels, images, art, elements, story, disc.players);
  prompts(out, look, labels, images, elements, look.text_id(28 * 256 + 12).value_or("Play Game"));
  return out;
}

// --- The readout and legend ---

void readout(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, const bracket_view::ScreenArt& art,
             std::span<const Element> elements, const story::Story& story,
             std::span<const kovo_assets::db::Player> players) {
  Writer w{look, labels, images, pieces};
  const auto find = [&](std::uint32_t id) { return look::element(elements, id); };

  std::string first, second;
  // The first crew member gives the name shown. With an empty crew, or a record past the table,
  // both names stay empty and the page is drawn all the same.
  if (!story.crew.empty() && story.crew.front() < players.size()) {
    first = players[story.crew.front()].firstName;
    second = players[story.crew.front()].lastName;
  }
  if (!second.empty()) {
    w.at(find(10), first, kNamesFont, kCream);
    w.at(find(11), second, kNamesFont, kCream);
  } else if (const Element* e = find(10)) {
    // One name alone sits at a fixed place, not at the first name's.
    w.put(font_of(*e, kNamesFont), first, 65, 355, kCream, e->align);
  }

  // One side is widened so that the sum is taken in 64 bits. Without a game played the line has no
  // numbers to fill and is used as it stands.
  const std::string record =
      story.wins + std::uint64_t{story.losses} == 0
          ? look.text(kTexts, kNoGamesLine).value_or("Win-Loss")
          : filled(look.text(kTexts, kWinLossLine).value_or("%1dW-%2dL"), story.wins, story.losses);
  w.at(find(12), record, kNamesFont, kCream);
  w.at(find(9),
       filled(look.text(kTexts, kProgressLine).value_or("Progress: %1d/%2d"), story.overall_points(),
              career::overall_total()),
       kNamesFont, kCream);

  // Reads art.common without a test, so the callers check it first. Lit and unlit stars share a
  // column of the sheet, at heights 41 and 1.
  const auto star = [&](float x, float y, bool lit, engine::Color tint) {
    look::add_piece(pieces, *art.common, {x, y, x + 20, y + 19}, pixels({20, lit ? 41.0f : 1.0f, 20, 19}),
                    tint);
  };
  if (art.common)
    for (const std::uint32_t id : {44u, 45u})
      if (const Element* e = find(id))
        if (const auto p = look::position(*e)) star(p->x, p->y, false, grey(0.5f));

  const Element* e = find(20);
  const auto p = e != nullptr ? look::position(*e) : std::nullopt;
  // The level's name, its stars, the frame and the bar all hang on element 20, so without it the
  // readout ends here.
  if (!p) return;
  const float x = p->x, y = p->y;
  // Capped at 5 because the level indexes the six fallback names, and the star row has just five
  // places.
  const std::uint8_t level = std::min<std::uint8_t>(story.reputation_level(), 5);
  w.put(1, look.text("reputation.txt", level).value_or(std::string(kLevelNames[level])), x, y, kReputation,
        0);
  if (art.common)
    for (std::uint8_t k = 1; k <= 5; ++k)
      star(x + 110 + 18.0f * (k - 1), y, level >= k, engine::Color::white());
  if (const auto* frame = numbered(art, 7); frame != nullptr && art.mark) {
    // The frame is stretched to 200 units, whatever its width on the sheet.
    const float h = art.mark->max.y - art.mark->min.y;
    look::add_piece(pieces, *frame, {x, y + 22, x + 200, y + 22 + h}, *art.mark);
  }
  // The bar shows what lies beyond 11 points per level, 19 units a point. A reputation of 25 at
  // level 2 leaves 3, so it is 57 wide; from 10 on it stays at 190, which fills the 200 wide frame
  // but for 5 units at each end. At 0 or less there is no bar.
  const auto over = static_cast<std::int16_t>(story.reputation - 11 * level);
  if (over > 0)
    look::add_piece(pieces, art.white,
                    {x + 5, y + 27, x + 5 + 19.0f * std::min<std::int16_t>(over, 10), y + 30}, std::nullopt,
                    engine::Color::srgba(1, 186.0f / 255, 0, 1));
}

void prompts(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, std::span<const Element> elements,
             std::string_view title) {
  Writer w{look, labels, images, pieces};
  // An element without a colour of its own falls back to cream; the font works the same way
  // through `at`, with the legend font as fallback.
  if (const Element* e = look::element(elements, 33))
    w.at(e, title, kLegendFont, e->colour().value_or(kCream));
  if (const Element* e = look::element(elements, 34)) {
    const auto ids = e->texts();
    // An element without text ids is treated like a line the look lacks: both show the fallback
    // words.
    const std::optional<std::string> line = ids.empty() ? std::nullopt : look.text_id(ids.front());
    w.at(e, line.value_or("Edit Baller"), kLegendFont, e->colour().value_or(kCream));
  }
  // The texts above need no button sheet, so they are already in the list when a look without one
  // ends the drawing here.
  if (!look.buttons) return;
  const auto& frames = look.buttons->icons;
  for (const Element& e : elements) {
    if (e.kind != 29) continue;
    const auto p = look::position(e);
    const auto button = look::property(e, 9);
    // Two bounds are checked in turn: the button must be in the table, and the frame it names must
    // be in the loaded sheet. Button 6 names frame 19, so a sheet with fewer than 20 frames leaves
    // it out.
    if (!p || !button || *button >= kButtonFrames.size() || kButtonFrames[*button] >= frames.size()) continue;
    const engine::PixelRect& frame = frames[kButtonFrames[*button]];
    // The element's position is the icon's centre: a frame of 24 by 16 at (300, 400) covers 288 to
    // 312 across and 392 to 408 down.
    const glm::vec2 half = (frame.max - frame.min) / 2.0f;
    look::add_piece(pieces, look.buttons->image, {p->x - half.x, p->y - half.y, p->x + half.x, p->y + half.y},
                    frame);
  }
}

}  // namespace kovo_game::map_view

/*
 * Turns one `Page` into the flat list of pieces that draws it, using the fonts, pictures and disc
 * layouts held by `Look`. `build` picks the page's layout, then hands one shared `Frame` to a
 * fixed run of steps: caps, title, the body for the page's kind, help and footer. The body steps
 * add pieces at once but only note where bullets belong, and those are made last from the
 * collected spots. A page without a matching layout still gets a title, help and footer from
 * built-in positions. `entry_spots`, `measure_table` and `slider_code` hold the geometry and
 * parsing that the body steps rely on, and `notes` makes a separate block of text on its own.
 */
#include "kovo_game/look/build.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/num.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/tabs.hpp"
#include "kovo_game/look/writer.hpp"

namespace kovo_game::look {

using kovo_assets::font::Element;
using kovo_assets::font::Font;
using kovo_assets::font::Layout;

namespace {

// Where the table's rows start, and the two places of its "..." marks.
constexpr float kTableTop = 108.0f;
// Rows fill y 108 to 374, so the lower "..." mark at 374 starts exactly where the last row may
// end.
constexpr float kTableHeight = 266.0f;
constexpr float kMoreAbove = 90.0f;
constexpr float kMoreBelow = 374.0f;
// The right margin of the help and the footer, and the left edge they are squeezed towards.
constexpr float kRightMargin = 628.0f;
constexpr float kFootLeft = 58.0f;

// Numbers of the disc's screens that draw no footer.
constexpr std::array<std::uint32_t, 12> kNoFooter = {11, 26, 29, 33, 41, 49, 50, 51, 53, 54, 56, 96};
// Numbers whose body is only their legends.
constexpr std::array<std::uint32_t, 20> kLegendsOnly = {7,  9,  10, 11, 26, 29, 33, 40, 41, 48,
                                                        49, 50, 51, 53, 54, 56, 59, 60, 77, 96};

// Layout rows: the default font and line step, the second column, the marker's lift and the
// bullets' distances.
constexpr std::size_t kRowFont = 4;
constexpr float kRowStep = 20.0f;
constexpr float kSecondColumn = 160.0f;
// An overflowing row whose y would pass this moves to the second column.
constexpr float kColumnFoot = 380.0f;
constexpr float kMarkerLift = 6.0f;
constexpr float kNumberedBullet = 40.0f;
constexpr float kIndexedBullet = 60.0f;
// A fraction of the row's line step, not pixels: with a step of 20 the bullet's centre lies 9
// pixels below the top of the text.
constexpr float kBulletDrop = 0.45f;

template <std::size_t N>
bool one_of(const std::array<std::uint32_t, N>& list, std::uint32_t n) {
  return std::find(list.begin(), list.end(), n) != list.end();
}

glm::vec2 at_of(const kovo_assets::font::Position& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The centre of a bullet still to be drawn, and whether its row is the selected one. The picture
// and its size are chosen later, in `bullets`.
struct Spot {
  glm::vec2 at;
  bool marked = false;
};

// The working lists of one build.
struct Frame {
  // These four are references, so a `Frame` must not outlive the call to `build` that made it.
  const Page& page;
  const Look& look;
  Labels& labels;
  engine::Assets<engine::Image>& images;
  // Null for a page that is neither numbered nor indexed, and when no layout matches; each step
  // has to test it before use.
  const Layout* layout = nullptr;
  std::vector<Piece> pieces;
  // Filled by `screen_row` and kept apart from `pieces`, so that `build` can append them after the
  // help and footer.
  std::vector<Piece> marks;
  std::vector<Spot> spots;

  std::optional<Piece> text(std::size_t font, std::string_view t, float x, float y, std::uint32_t colour,
                            std::optional<Shadow> shadow = std::nullopt, std::uint8_t align = 0) {
    return labels.text(look, images, font, t, x, y, colour, shadow, align);
  }
  void push(std::optional<Piece> piece) {
    // A text that yields no piece is dropped here, so callers can pass the result of `text` on
    // unchecked.
    if (piece) pieces.push_back(std::move(*piece));
  }
  const Element* first_of_kind(std::uint8_t kind) const {
    if (!layout) return nullptr;
    for (const Element& e : layout->elements)
      if (e.kind == kind) return &e;
    return nullptr;
  }
};

// Draws a three-part bar for each element of kind 31 that has a position and a width. The height
// comes from the cap picture, not from the element.
void caps(Frame& f) {
  if (!f.layout || !f.look.caps) return;
  const Caps& c = *f.look.caps;
  const float cw = c.size.x, ch = c.size.y;
  for (const Element& e : f.layout->elements) {
    const auto at = e.position();
    const auto size = e.size();
    if (e.kind != 31 || !at || !size || size->width == 0) continue;
    const float x = at->x, y = at->y, w = size->width;
    // The middle overlaps each cap by 2 pixels so that no seam shows. With caps 16 wide and a bar
    // of 100, `m` is 72: left 0 to 16, middle 14 to 86, right 84 to 100. A bar too narrow for both
    // caps gives a negative `m` and is skipped.
    const float m = w - 2 * (cw - 2);
    if (m < 0) continue;
    Piece left, middle, right;
    left.rect = {x, y, x + cw, y + ch};
    left.image = c.images[0];
    middle.rect = {x + cw - 2, y, x + cw - 2 + m, y + ch};
    middle.image = c.images[1];
    right.rect = {x + w - cw, y, x + w, y + ch};
    right.image = c.images[0];
    // The right end is the left cap's picture mirrored.
    right.flip_x = true;
    f.pieces.insert(f.pieces.end(), {left, middle, right});
  }
}

// Places the page's title by the layout's element of kind 35, preferring one that carries texts
// and otherwise taking the first. Without an element it stands at (60, 42) in the page's own
// colours.
void title(Frame& f) {
  const Element* element = nullptr;
  if (f.layout) {
    for (const Element& e : f.layout->elements) {
      if (e.kind == 35 && !e.texts().empty()) {
        element = &e;
        break;
      }
    }
    if (!element) element = f.first_of_kind(35);
  }
  glm::vec2 at{60, 42};
  if (element && element->position()) at = at_of(*element->position());
  std::uint32_t thin = f.page.alt_title ? kAltTitleThin : kTitleThin;
  std::uint32_t thick = f.page.alt_title ? kAltTitleThick : kTitleThick;
  if (element) {
    const auto p23 = element->colour(23), p24 = element->colour(24);
    // The element's colours replace the defaults as a pair; if either is absent, both defaults
    // stay.
    if (p23 && p24) thin = *p23, thick = *p24;
  }
  if (f.page.title.empty()) return;
  // Keeps 20 pixels free at the right of the 640 wide screen: a title at x 60 has 560 pixels.
  const float room = 640.0f - at.x - 20.0f;
  const std::size_t n = f.look.fonts.size();
  std::size_t font = 2;
  // The first of these fonts that exists and fits wins; font 2 is the fallback and is taken
  // without measuring.
  for (const std::size_t candidate : {6u, 5u, 4u}) {
    if (n > candidate && static_cast<float>(f.look.fonts[candidate].measure(f.page.title)) <= room) {
      font = candidate;
      break;
    }
  }
  hud::Writer writer{f.labels, f.look, f.images};
  // Both colours travel in one 64-bit value, thick in the upper half and thin in the lower. The
  // widening must come before the shift, as shifting a 32-bit value by 32 is undefined.
  look::title(f.pieces, writer, font, f.page.title, at.x, at.y, std::uint64_t{thick} << 32 | thin,
              element ? element->align : 0);
}

std::optional<std::string> line_of(const Look& look, std::string_view file, std::size_t line) {
  return look.text(file, line);
}

// Draws the pulsing prompt centred on (320, 338), a star at each side of it, and a second line
// below. The prompt needs font 2, while the second line uses font 0 and depends only on its text
// being found.
void title_screen(Frame& f, const kind::TitleScreen& k) {
  std::string prompt;
  if (k.loading_demo) {
    prompt = line_of(f.look, "main_help.txt", 6).value_or("Loading Demo...");
  } else {
    prompt = line_of(f.look, "titlescreen_ps2.txt", 0).value_or("Press START button");
  }
  if (f.look.fonts.size() >= 3) {
    const Font& font = f.look.fonts[2];
    const auto w = static_cast<float>(font.measure(prompt));
    const auto l = static_cast<float>(font.text_height);
    if (auto piece = f.text(2, prompt, 320, 338 - l / 2, kPromptColour, std::nullopt, 1)) {
      // Only the alpha follows the pulse; the stars keep their full strength.
      piece->tint = engine::Color::srgba(1, 1, 1, static_cast<float>(pulse_alpha(f.page.pulse)) / 255.0f);
      f.pieces.push_back(std::move(*piece));
    }
    if (!k.loading_demo) {
      const glm::vec2 s = f.look.row_star_size * 1.35f;
      // The gaps are 12 pixels on the left and 10 on the right: for a prompt 200 wide, the text
      // spans 220 to 420, the left star ends at 208 and the right one starts at 430.
      for (const float left : {320 - w / 2 - 12 - s.x, 320 + w / 2 + 10}) {
        Piece star;
        star.rect = {left, 338 - s.y / 2, left + s.x, 338 + s.y / 2};
        star.image = f.look.row_star;
        f.pieces.push_back(std::move(star));
      }
    }
  }
  if (const auto second = line_of(f.look, "titlescreen_ps2.txt", 1)) {
    f.push(f.text(0, *second, 320, 360, kSecondLineColour, Shadow{0xFF000000, 0xFF000000}, 1));
  }
}

// --- The scrolling table ---

struct Table {
  std::size_t font = 0;
  float scale = 1.0f;
  TableMeasure measure;
};

// Tries fonts 2, 1 and 0, as far as they exist, and takes the first in which the whole table fits
// `room`. If none fits, font 0 is used with a scale below 1: a table 625 wide in a room of 500
// gets 0.8. At least one font must be loaded, which `build` checks before any step runs.
Table choose_font(const std::vector<std::vector<std::string>>& rows, const Look& look, float room) {
  const std::size_t n = look.fonts.size();
  std::vector<std::size_t> tried;
  if (n >= 3) tried.push_back(2);
  if (n >= 2) tried.push_back(1);
  tried.push_back(0);
  for (const std::size_t font : tried) {
    TableMeasure m = measure_table(rows, look.fonts[font]);
    if (m.width <= room) return {font, 1.0f, std::move(m)};
  }
  TableMeasure m = measure_table(rows, look.fonts[0]);
  const float scale = m.width > 0.0f ? room / m.width : 1.0f;
  return {0, scale, std::move(m)};
}

// The whole part of a non-negative quotient: 0 for a negative or undefined one, the largest count
// for an infinite one.
std::size_t whole(float q) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, also
  // gives 0.
  if (!(q > 0.0f)) return 0;
  // Converting a float beyond the integer's range is undefined, so large quotients are caught
  // before the cast.
  if (q >= static_cast<float>(std::numeric_limits<std::size_t>::max()))
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(q);
}

// Draws the window of rows around the cursor for list and notice pages. In a notice only the last
// row can be marked or get a bullet; in a list every drawn row gets one.
void table(Frame& f, bool notice) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : f.page.rows) {
    std::vector<std::string> cols;
    for (auto& [start, text] : columns(row)) cols.push_back(std::move(text));
    rows.push_back(std::move(cols));
  }
  const float indent = f.page.indent;
  const Table t = choose_font(rows, f.look, 640.0f - indent - 16.0f);
  // Rows are set tighter than the font's line height: a line height of 24 gives 20.64, rounded to
  // 21, and so 12 whole rows in the table's height.
  const float p = kovo_base::round_half_away(static_cast<float>(f.look.fonts[t.font].line_height) * 0.86f);
  const std::size_t v = std::max<std::size_t>(whole(kTableHeight / p), 1);
  const std::size_t n = rows.size();
  const std::size_t cursor = f.page.cursor;
  // Keeps the cursor near the middle of the window, held at both ends. With 30 rows and 12
  // visible, cursor 3 starts at row 0, cursor 20 at row 14 and cursor 28 at row 18. The
  // comparisons before each subtraction keep the unsigned values from wrapping.
  const std::size_t from_cursor = cursor > v / 2 ? cursor - v / 2 : 0;
  const std::size_t first = std::min(from_cursor, n > v ? n - v : 0);
  const std::uint32_t colour = notice ? kNoticeColour : kListRowColour;
  // Remembers where the rows begin, so that the scaling below leaves the caps and title alone.
  const std::size_t drawn_from = f.pieces.size();
  for (std::size_t i = first; i < n && i - first < v; ++i) {
    const float y = kTableTop + static_cast<float>(i - first) * p;
    const bool last = i + 1 == n;
    const bool marked = i == cursor && (!notice || last);
    for (std::size_t c = 0; c < rows[i].size(); ++c) {
      const float x = indent + t.measure.starts[c];
      const auto code = slider_code(rows[i][c]);
      // A slider column is drawn as a slider when the look has one; otherwise its raw text is
      // drawn like any other column.
      if (code && f.look.slider) {
        const NativeSlider& s = *f.look.slider;
        // The height of `sprite4` centres the slider within the row's step.
        native_slider_in(f.pieces, s, code->value, code->maximum, s.sprite0, s.sprite1, x,
                         y + (p - (s.sprite4.max.y - s.sprite4.min.y)) / 2);
      } else {
        f.push(f.text(t.font, rows[i][c], x, y, marked ? kMarkedRowColour : colour));
      }
    }
    if (!notice || last) f.spots.push_back({{indent - 22, y + p / 2}, marked});
  }
  // Narrows texts and sliders towards the indent, which itself stays fixed; heights are kept. The
  // bullets' spots lie left of the indent and are not scaled, and the "..." marks are added
  // afterwards at full width.
  if (t.scale < 1.0f) {
    for (std::size_t k = drawn_from; k < f.pieces.size(); ++k) {
      Rect& r = f.pieces[k].rect;
      r.min_x = (r.min_x - indent) * t.scale + indent;
      r.max_x = (r.max_x - indent) * t.scale + indent;
    }
  }
  if (first > 0) f.push(f.text(0, "...", indent, kMoreAbove, kNoticeColour));
  // True when rows remain below the window: of 30 rows with 12 visible, a start at 14 leaves 16
  // and draws the mark, a start at 18 leaves 12 and does not.
  if (v < n - first) f.push(f.text(0, "...", indent, kMoreBelow, kNoticeColour));
}

// --- Layout rows ---

std::vector<const Element*> row_texts_by_position(const Layout& layout) {
  // Orders the elements of kind 19 top to bottom, then left to right. Those without a position are
  // left out first, because the comparison reads both positions unchecked. Equal positions keep
  // the layout's order.
  std::vector<const Element*> out;
  for (const Element& e : layout.elements)
    if (e.kind == 19 && e.position()) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](const Element* a, const Element* b) {
    const auto pa = *a->position(), pb = *b->position();
    return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
  });
  return out;
}

// Counts elements without a position too, unlike `row_texts_by_position`.
std::size_t count_row_texts(const Layout& layout) {
  return static_cast<std::size_t>(std::count_if(layout.elements.begin(), layout.elements.end(),
                                                [](const Element& e) { return e.kind == 19; }));
}

const Element* row_text(const Layout& layout, std::uint32_t id) {
  for (const Element& e : layout.elements)
    if (e.kind == 19 && static_cast<std::uint32_t>(e.id) == id) return &e;
  return nullptr;
}

// The row group that a screen's markers must carry; no value means that markers are matched by row
// index alone.
std::optional<std::uint32_t> pair_key(std::uint32_t number) {
  switch (number) {
    case 3:
      return 19;
    case 6:
      return 5;
    case 5:
    case 56:
    case 102:
    case 103:
    case 104:
      return 0;
    default:
      return std::nullopt;
  }
}

// Lays the page's rows onto the layout's elements of kind 19, one each, and finds room for rows
// beyond them. The elements come from the screen's registered ids, in that order, or else from
// their positions on screen. The caller must have checked that there is a layout.
void row_elements(Frame& f, std::uint32_t number) {
  const Layout& layout = *f.layout;
  std::vector<const Element*> elements;
  // With pairing on, a row's marker must also carry the pair key as its row group.
  bool paired = false;
  std::uint32_t key = 0;
  if (const auto ids = screen_registered_row_element_ids(number)) {
    for (const std::uint32_t id : *ids)
      if (const Element* e = row_text(layout, id)) elements.push_back(e);
    if (const auto k = pair_key(number)) paired = true, key = *k;
    // Fewer than two registered elements were found although the layout has several, so the ids
    // are dropped in favour of the positions, and the pairing that belongs to them goes too.
    if (elements.size() < 2 && count_row_texts(layout) >= 2) {
      elements = row_texts_by_position(layout);
      paired = false;
    }
  } else {
    elements = row_texts_by_position(layout);
  }
  if (elements.empty()) return;
  const auto first_at = elements.front()->position();
  for (std::size_t i = 0; i < f.page.rows.size(); ++i) {
    const bool beyond = i >= elements.size();
    // Rows past the last element borrow that element's font, colour and alignment.
    const Element& e = *elements[beyond ? elements.size() - 1 : i];
    const std::size_t font = property(e, 13).value_or(kRowFont);
    const float step =
        font < f.look.fonts.size() ? static_cast<float>(f.look.fonts[font].line_height) : kRowStep;
    const Element* marker = nullptr;
    for (const Element& m : layout.elements) {
      // Property 34 holds the row index; a marker without it matches no row.
      if (m.kind == 10 && property(m, 34) == i && (!paired || property(m, 33) == key)) {
        marker = &m;
        break;
      }
    }
    const auto marker_at = marker ? marker->position() : std::nullopt;
    // A row whose element has no position shows nothing, nor one moved to the second column
    // when the first element has none.
    const auto e_at = e.position();
    if (!e_at) continue;
    glm::vec2 at = at_of(*e_at);
    if (beyond) {
      // An extra row with a marker of its own takes its height from the marker. For a row that has
      // an element, the marker moves only the bullet.
      if (marker_at) {
        at.y = static_cast<float>(marker_at->y) - kMarkerLift;
      } else {
        // `k` counts steps below the last element. With 4 elements, the last at y 300, and a step
        // of 20, row 8 has `k` 5 and would land at 400; being past 380, it goes 160 right of the
        // first element and 4 steps below it.
        const auto k = static_cast<float>(i - (elements.size() - 1));
        at.y += k * step;
        if (at.y > kColumnFoot) {
          if (!first_at) continue;
          at = {static_cast<float>(first_at->x) + kSecondColumn,
                static_cast<float>(first_at->y) + (k - 1) * step};
        }
      }
    }
    const bool selected = i == f.page.cursor;
    const std::uint32_t colour = selected ? kMarkedRowColour : e.colour().value_or(kListRowColour);
    f.push(f.text(font, f.page.rows[i], at.x, at.y, colour, std::nullopt, h_align_of(e.align)));
    const float bullet_x = marker_at ? static_cast<float>(marker_at->x) : at.x - kNumberedBullet;
    f.spots.push_back({{bullet_x, at.y + kBulletDrop * step}, selected});
  }
}

// Chooses how a numbered screen shows its rows: by the layout's own row table if it has one, by
// its legends alone, or by `row_elements`. The first two leave no spots, so `bullets` adds nothing
// for them.
void numbered(Frame& f, std::uint32_t number) {
  if (f.layout) {
    if (const auto table = screen_rows(*f.layout)) {
      const bool starred = number != 39 && number != 97;
      // Page rows beyond the table, and rows whose table entry is empty, are not drawn.
      for (std::size_t i = 0; i < f.page.rows.size() && i < table->size(); ++i) {
        if (!(*table)[i]) continue;
        screen_row(f.pieces, f.marks, f.labels, f.look, f.images, *(*table)[i], f.page.rows[i],
                   i == f.page.cursor, starred, f.page.pulse);
      }
      legends(f.pieces, f.labels, f.look, f.images, *f.layout, f.page.title);
      return;
    }
  }
  // The test for a missing layout must stay ahead of the code below, which dereferences it.
  if (number == 61 || number == 79 || !f.layout) return;
  if (one_of(kLegendsOnly, number)) {
    legends(f.pieces, f.labels, f.look, f.images, *f.layout, f.page.title);
    return;
  }
  row_elements(f, number);
}

void indexed(Frame& f) {
  if (!f.layout || f.look.fonts.size() <= kRowFont) return;
  const float step = static_cast<float>(f.look.fonts[kRowFont].line_height);
  // `entry_spots` answers one spot per page row once the font exists, which was checked above, so
  // `i` is also a valid row index.
  const auto spots = entry_spots(*f.layout, f.look, f.page.rows.size());
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const bool selected = i == f.page.cursor;
    f.push(f.text(kRowFont, f.page.rows[i], spots[i].x, spots[i].y,
                  selected ? kMarkedRowColour : kListRowColour));
    f.spots.push_back({{spots[i].x - kIndexedBullet, spots[i].y + kBulletDrop * step}, selected});
  }
}

// --- Help, footer and bullets ---

void squeeze_right(std::vector<Piece>& pieces, std::size_t from) {
  // Starts at `from`, so pieces added before the help keep their width.
  for (std::size_t k = from; k < pieces.size(); ++k) {
    Rect& r = pieces[k].rect;
    if (!(r.max_x > kRightMargin)) continue;
    // Each piece is squeezed by itself towards x 58, in width only. One spanning 458 to 818 gets
    // 570 / 760 = 0.75 and ends up spanning 358 to 628. As the right edge is beyond 628 here, the
    // divisor cannot be zero.
    const float s = (kRightMargin - kFootLeft) / (r.max_x - kFootLeft);
    r.min_x = (r.min_x - kFootLeft) * s + kFootLeft;
    r.max_x = kRightMargin;
  }
}

// A screen whose layout supplies its own row table draws no footer, whatever its number.
bool draws_footer(const Frame& f) {
  if (const auto* n = std::get_if<kind::Numbered>(&f.page.kind); n && one_of(kNoFooter, n->number))
    return false;
  return !(f.layout && screen_rows(*f.layout));
}

// Draws the help text line by line, the footer beneath it, and then squeezes both into the right
// margin. Without help the footer stands at y 446.
void foot(Frame& f) {
  const std::size_t from = f.pieces.size();
  float footer_y = 446.0f;
  if (!f.page.help.empty() && f.look.fonts.size() >= 2) {
    const Element* anchor = f.first_of_kind(5);
    glm::vec2 at{kFootLeft, 420};
    if (anchor && anchor->position()) at = at_of(*anchor->position());
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
      const std::size_t end = f.page.help.find('\n', start);
      std::string_view line =
          f.page.help.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // A carriage return is removed only before a line feed. Empty lines are kept and take up
      // height, so a help text ending in a line feed counts one line more.
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    const auto step = static_cast<float>(f.look.fonts[1].line_height);
    const float height = static_cast<float>(lines.size()) * step;
    const std::uint8_t vertical = anchor ? v_align_of(anchor->align) : 0;
    // The anchor's vertical alignment places the whole block: 1 centres it on the anchor, 2 ends
    // it there, anything else starts it there. Three lines of 20 at y 420 start at 390, 360 or
    // 420.
    const float top = vertical == 1 ? at.y - height / 2 : vertical == 2 ? at.y - height : at.y;
    const std::uint8_t horizontal = anchor ? h_align_of(anchor->align) : 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      f.push(f.text(1, lines[k], at.x, top + static_cast<float>(k) * step, kHelpColour, std::nullopt,
                    horizontal));
    }
    // The footer moves down for long help but never above 446: help ending at 438 gives 446, help
    // ending at 474 gives 476.
    footer_y = std::max(top + height, 444.0f) + 2.0f;
  }
  if (!f.page.footer.empty() && draws_footer(f))
    f.push(f.text(0, f.page.footer, kFootLeft, footer_y, kFooterColour));
  squeeze_right(f.pieces, from);
}

void bullets(Frame& f) {
  for (const Spot& s : f.spots) {
    const glm::vec2 size = s.marked ? f.look.bullet_marked_size : f.look.bullet_size;
    Piece bullet;
    bullet.rect = {s.at.x - size.x / 2, s.at.y - size.y / 2, s.at.x + size.x / 2, s.at.y + size.y / 2};
    bullet.image = s.marked ? f.look.bullet_marked : f.look.bullet;
    f.pieces.push_back(std::move(bullet));
  }
}

// Finds a numbered page's layout by its class, the first match winning, and an indexed page's by
// its place in the list. An index past the end gives null.
const Layout* layout_of(const Page& page, const Look& look) {
  if (const auto* n = std::get_if<kind::Numbered>(&page.kind)) {
    for (const Layout& l : look.layouts)
      if (l.class_ >= 0 && static_cast<std::uint32_t>(l.class_) == n->number) return &l;
  }
  if (const auto* i = std::get_if<kind::Indexed>(&page.kind); i && i->index < look.layouts.size()) {
    return &look.layouts[i->index];
  }
  return nullptr;
}

// Reads a whole number from 0 to 255 with an optional leading plus: "+12" gives 12, while "", "+",
// "256" and "1a" give nothing. Testing the limit after each digit keeps long inputs from
// overflowing.
std::optional<std::uint8_t> decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(v);
}

}  // namespace

// Recognises a table column that stands for a slider: the byte 1, then value and maximum divided
// by a slash. "\x01" followed by "5/10" gives 5 and 10. With a second slash the maximum fails to
// parse, so the column counts as plain text.
std::optional<SliderCode> slider_code(std::string_view column) {
  if (column.empty() || column.front() != '\x01') return std::nullopt;
  column.remove_prefix(1);
  const std::size_t slash = column.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto value = decimal(column.substr(0, slash));
  const auto maximum = decimal(column.substr(slash + 1));
  if (!value || !maximum) return std::nullopt;
  return SliderCode{*value, *maximum};
}

// Finds the left edge of each column and the width of the widest row. With a gap of 15 and rows of
// widths 40, 20 and 70, 30, the second column starts at 85 and the table is 115 wide.
TableMeasure measure_table(const std::vector<std::vector<std::string>>& rows, const Font& font) {
  const auto width = [&](const std::string& t) { return static_cast<float>(font.measure(t)); };
  const float gap = 1.5f * width("0");
  TableMeasure m;
  m.starts.push_back(0.0f);
  for (std::size_t j = 1;; ++j) {
    bool any = false;
    float start = 0.0f;
    for (const auto& row : rows) {
      // Only rows that reach column `j` push it right, so a long row with a single column adds to
      // the total width but not to the columns' starts.
      if (row.size() <= j) continue;
      const float s = m.starts[j - 1] + width(row[j - 1]) + gap;
      start = any ? std::max(start, s) : s;
      any = true;
    }
    if (!any) break;
    m.starts.push_back(start);
  }
  for (const auto& row : rows) {
    if (row.empty()) continue;
    // The loop above ran until no row had a further column, so a start exists for each row's last
    // one.
    m.width = std::max(m.width, m.starts[row.size() - 1] + width(row.back()));
  }
  return m;
}

// Spreads `rows` entries evenly down from the layout's first spot. The layout's spots supply just
// the start and the spacing, so there may be more or fewer rows than spots.
std::vector<glm::vec2> entry_spots(const Layout& layout, const Look& look, std::size_t rows) {
  if (look.fonts.size() <= kRowFont) return {};
  const auto step = static_cast<float>(look.fonts[kRowFont].line_height);
  std::vector<glm::vec2> spots;
  if (layout.class_ >= 0) {
    if (const auto ids = screen_registered_row_element_ids(static_cast<std::uint32_t>(layout.class_))) {
      for (const std::uint32_t id : *ids) {
        const Element* e = row_text(layout, id);
        if (e && e->position()) spots.push_back(at_of(*e->position()));
      }
    }
  }
  // No registered spot, or a single one where the layout has several row texts, says too little
  // about spacing, so the positioned row texts are used, ordered by height.
  if (spots.empty() || (spots.size() == 1 && count_row_texts(layout) > 1)) {
    spots.clear();
    std::vector<const Element*> by_height;
    for (const Element& e : layout.elements)
      if (e.kind == 19 && e.position()) by_height.push_back(&e);
    std::stable_sort(by_height.begin(), by_height.end(),
                     [](const Element* a, const Element* b) { return a->position()->y < b->position()->y; });
    for (const Element* e : by_height) spots.push_back(at_of(*e->position()));
  }
  std::vector<glm::vec2> out;
  if (spots.empty()) {
    // Without any spot the entries stand 30 pixels apart from (92, 108), and are not drawn closer
    // to fit.
    for (std::size_t i = 0; i < rows; ++i) out.push_back({92.0f, 108.0f + 30.0f * static_cast<float>(i)});
    return out;
  }
  const glm::vec2 first = spots.front();
  float d = spots.size() >= 2 ? (spots.back().y - first.y) / static_cast<float>(spots.size() - 1) : step;
  // Tightens the spacing so that the last row ends by y 414. Spots from 120 to 240 in 4 steps of
  // place give 40; for 10 rows with a line height of 24 the limit is (414 - 24 - 120) / 9 = 30,
  // and the last row starts at 390. One row needs no limit, and the test also avoids dividing by
  // zero.
  if (rows >= 2) d = std::min(d, (414.0f - step - first.y) / static_cast<float>(rows - 1));
  for (std::size_t i = 0; i < rows; ++i) out.push_back({first.x, first.y + static_cast<float>(i) * d});
  return out;
}

std::vector<Piece> build(const Page& page, const Look& look, Labels& labels,
                         engine::Assets<engine::Image>& images) {
  // Runs on every build, even when there are no fonts and nothing is drawn.
  labels.tidy();
  if (look.fonts.empty()) return {};
  Frame f{page, look, labels, images, layout_of(page, look), {}, {}, {}};
  caps(f);
  title(f);
  if (const auto* k = std::get_if<kind::TitleScreen>(&page.kind)) title_screen(f, *k);
  if (std::holds_alternative<kind::List>(page.kind)) table(f, false);
  if (std::holds_alternative<kind::Notice>(page.kind)) table(f, true);
  if (const auto* k = std::get_if<kind::Numbered>(&page.kind)) numbered(f, k->number);
  if (std::holds_alternative<kind::Indexed>(page.kind)) indexed(f);
  foot(f);
  // The marks join after `foot`, so they follow the help and footer in the list and escape the
  // squeeze, which runs to the list's end.
  f.pieces.insert(f.pieces.end(), f.marks.begin(), f.marks.end());
  bullets(f);
  // A member of a local object is not moved on return by itself; without the explicit move the
  // whole list would be copied.
  return std::move(f.pieces);
}

// Makes four fixed lines from (92, 330) downwards, in font 1 or, if there is just one, font 0. A
// line that yields no piece still keeps its place, since the height follows the line's index.
std::vector<Piece> notes(Labels& labels, const Look& look, engine::Assets<engine::Image>& images) {
  if (look.fonts.empty()) return {};
  const std::size_t font = look.fonts.size() >= 2 ? 1 : 0;
  const auto step = static_cast<float>(look.fonts[font].line_height);
  const std::array<std::string, 4> lines = {
      "kovo " + std::string(kProgramVersion), "Pictures, sounds and texts come from your own disc image.",
      "Settings and saves are kept on this PC.", "No game content ships with this program."};
  std::vector<Piece> out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (auto p = labels.text(look, images, font, lines[k], 92.0f, 330.0f + static_cast<float>(k) * step,
                             kNoticeColour, std::nullopt, 0)) {
      out.push_back(std::move(*p));
    }
  }
  return out;
}

}  // namespace kovo_game::look

/*
 * Keeps the lessons menu's cursor state and turns it into a list of pictures. Keys change only the
 * `LessonMenu`; `pieces` reads it together with the passed-lesson bits, finds the page's elements
 * by number in the game-side layout and appends panel, boxes, texts, rows and arrows from back to
 * front. `show` then matches that list to a pool of image nodes. List, row, mark and scroll depend
 * on one another, so whatever moves the cursor has to refresh the mark and bring the scroll along
 * before the state is drawn or the next key is handled.
 */
#include "kovo_game/match/hud/school_menu.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/text.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/writer.hpp"

namespace kovo_game::school_menu {

namespace {

using kovo_assets::font::Element;
using kovo_assets::font::Layout;

// Bits 0..25, or 0x3FFFFFF. The count is masked with it, so a set bit above the last lesson cannot
// push the total past 26.
constexpr std::uint32_t kAllLessons = (1u << kLessons) - 1;
constexpr std::uint16_t kCountLine = 0x5A00;
constexpr std::string_view kCountFallback = "%1d/%2d Lessons Complete";
constexpr std::uint16_t kPageTitle = 0x592A;   // "overlays.txt" line 42
constexpr std::uint16_t kListTitles = 0x5927;  // lines 39, 40 and 41 for the three lists
constexpr std::uint16_t kAskingLegend = 0x5907;
constexpr std::uint16_t kPassedLegend = 0x5908;
constexpr std::uint16_t kPlayLegend = 0x590A;
constexpr std::size_t kNameFont = 1, kListFont = 2;
constexpr float kNameScale = 0.9f, kNameWidth = 115.0f;
constexpr float kListTitleHeight = 17.0f;
constexpr float kDescriptionWidth = 253.0f;
constexpr std::uint32_t kDim = 127;  // of 255: the rows off the cursor
constexpr glm::vec2 kBoxSize{24.0f, 24.0f};

const Layout* page_layout(const boards::Gm& gm) { return kovo_assets::font::find_class(gm.layouts, kLayout); }

// Element `id` of the layout where it can be drawn: not the header, and placed.
const Element* element(const Layout& layout, std::uint32_t id) {
  // The first match wins. Testing `position()` here is what lets `at` dereference it without a
  // check, so `at` may only be given elements that passed through this function.
  for (const Element& e : layout.elements) {
    if (static_cast<std::uint32_t>(e.id) == id && e.kind != 0 && e.position()) return &e;
  }
  return nullptr;
}

glm::vec2 at(const Element& e) {
  const auto p = *e.position();
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A text element's scale: property 44's whole part in its low half, thousandths in its high half.
float scale_of(const Element& e) {
  // A stored 0x01F40001 gives 1 + 500 / 1000 = 1.5 and 0x03840000 gives 0.9. Without the property
  // the text keeps its full size.
  const auto stored = look::property(e, 44);
  if (!stored) return 1.0f;
  return static_cast<float>(*stored & 0xFFFFu) + static_cast<float>(*stored >> 16) / 1000.0f;
}

hud::TextStyle style(std::size_t font, std::uint32_t colour, float scale) {
  hud::TextStyle s;
  s.font = font;
  s.colour = hud::bytes(colour);
  s.scale = scale;
  return s;
}

engine::Color srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return engine::Color::srgb_u8(r, g, b); }

void fill(std::vector<look::Piece>& out, const boards::Gm& gm, look::Rect rect, engine::Color colour) {
  look::Piece p;
  p.rect = rect;
  p.image = gm.white;
  p.tint = colour;
  out.push_back(std::move(p));
}

void picture_at(std::vector<look::Piece>& out, const look::ImageHandle& image, glm::vec2 size, float x,
                float y, engine::Color tint) {
  look::add_piece(out, image, {x, y, x + size.x, y + size.y}, tint);
}

void centred(std::vector<look::Piece>& out, const look::ImageHandle& image, glm::vec2 size, glm::vec2 on) {
  look::add_piece(out, image, look::centred(on, size));
}

// Text without the marker comes back unchanged, so a line that lacks a placeholder is still shown.
std::string replace_first(std::string text, std::string_view marker, std::string_view with) {
  if (const auto where = text.find(marker); where != std::string::npos)
    text.replace(where, marker.size(), with);
  return text;
}

// A colour word with its three colour bytes and its alpha scaled by `level` / 255.
std::uint32_t dimmed(std::uint32_t colour, std::uint32_t level) {
  std::uint32_t out = 0;
  // Each channel rounds down: kRowColour 0xFFC0AD91 at level 127 gets red 145 * 127 / 255 = 72,
  // green 86 and blue 95. `level` has to stay within 0..255, or a channel would spill into its
  // neighbour.
  for (int shift = 0; shift < 24; shift += 8) out |= ((colour >> shift & 0xFFu) * level / 255u) << shift;
  // The colour's own alpha is dropped and `level` takes its place. That equals scaling only for
  // opaque colours, which both row colours are.
  return out | level << 24;
}

std::string count_text(const boards::Gm& gm, std::uint32_t done) {
  std::string text = gm.text(kCountLine);
  // The built-in line carries the same two placeholders, so the replacements below work on either
  // text.
  if (text.empty()) text = std::string(kCountFallback);
  const int passed = std::popcount(done & kAllLessons);
  text = replace_first(std::move(text), "%1d", std::to_string(passed));
  return replace_first(std::move(text), "%2d", std::to_string(kLessons));
}

// The two filled boxes go in before the 3-unit rules that frame them. The upright rule runs from
// 142.5 to 373, the middles of the top and bottom rules, so the corners join without a gap; moving
// one rule means moving the ends of the others.
void boxes(std::vector<look::Piece>& out, const boards::Gm& gm) {
  const engine::Color rule = srgb(48, 57, 141);
  fill(out, gm, {77, 144, 551, 172.5f}, srgb(0, 3, 78));
  fill(out, gm, {267.5f, 175.5f, 551, 371.5f}, srgb(0, 0, 46));
  fill(out, gm, {74, 141, 554, 144}, rule);
  fill(out, gm, {74, 172.5f, 554, 175.5f}, rule);
  fill(out, gm, {74, 371.5f, 554, 374.5f}, rule);
  fill(out, gm, {264.5f, 142.5f, 267.5f, 373}, rule);
}

void rows(std::vector<look::Piece>& out, hud::Writer& writer, const boards::Gm& gm, const Layout& layout,
          const SchoolArt* row_art, const LessonMenu& menu, std::uint32_t done) {
  const auto list = lesson_list(menu.list);
  const bool asking = menu.mark == LessonMenu::kAsking;
  const std::array<std::uint32_t, 3> spots{79, 80, 81};
  for (std::uint64_t k = 0; k < spots.size(); ++k) {
    // Spot k shows list row scroll + k: with scroll 5 the three spots hold rows 5, 6 and 7.
    const std::uint64_t row = menu.scroll + k;
    const Element* e = element(layout, spots[k]);
    // A spot past the end of the list stays empty, and a missing element costs only its own row.
    if (row >= list.size() || e == nullptr) continue;
    const std::uint8_t lesson = list[row];
    const bool cursor = row == menu.row;
    // Normally only the cursor row is at full brightness and the others at 127, about half. While
    // the menu asks, all rows are at full brightness.
    const std::uint32_t level = asking || cursor ? 255 : kDim;
    const float a = static_cast<float>(level) / 255.0f;
    const glm::vec2 p = at(*e);
    // This size stands in when there is no row art, because the name is placed from the box: 5
    // units to its right and centred on its height.
    glm::vec2 box = kBoxSize;
    if (row_art != nullptr) {
      const engine::Color tint = engine::Color::srgba(a, a, a, 1.0f);
      box = row_art->common0_t6_f4.size;
      picture_at(out, row_art->common0_t6_f4.image, box, p.x, p.y, tint);
      if ((done >> lesson & 1u) != 0)
        picture_at(out, row_art->common0_t6_f5.image, row_art->common0_t6_f5.size, p.x + 3, p.y - 4, tint);
    }
    const std::string name =
        wrap(writer.look.fonts, kNameFont, gm.text(kLessonTexts[lesson].name), kNameScale, kNameWidth);
    const std::uint32_t colour = dimmed(cursor ? kCursorColour : kRowColour, level);
    // The pulse fades only the cursor's name, between 1.0 and 125 / 255 = 0.49; its box and passed
    // mark stay steady. It stops while the menu asks.
    const float opacity = cursor && !asking ? static_cast<float>(pulse(menu.ticks)) / 255.0f : 1.0f;
    writer.text(out, name, style(kNameFont, colour, kNameScale), 1 << 2, p.x + box.x + 5, p.y + box.y / 2,
                opacity);
  }
}

void legend(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
            engine::Assets<engine::Image>& images, const boards::Gm& gm, const Element& e,
            std::uint8_t mark) {
  // Works on a copy, so the layout's own element keeps its place. Property 3 packs x in the low
  // half and y in the high half. The page looks this element up without `element`, since its
  // stored position is replaced here anyway.
  Element moved = e;
  moved.props[3] = 539u | 407u << 16;
  const look::TextSource texts = [&gm, mark](std::uint16_t id) -> std::optional<std::string> {
    // The asking line is left out unless the menu asks. The line for a passed lesson turns into
    // the play line for the other two marks, so while asking the legend offers play as it does for
    // a lesson not yet passed.
    if (id == kAskingLegend && mark != LessonMenu::kAsking) return std::nullopt;
    if (id == kPassedLegend && mark != LessonMenu::kPassed) id = kPlayLegend;
    std::string text = gm.text(id);
    if (text.empty()) return std::nullopt;
    return text;
  };
  look::legend(out, labels, look, images, moved, texts);
}

}  // namespace

// --- The menu ---

std::span<const std::uint8_t> lesson_list(std::uint64_t list) { return kLessonLists[list % 3]; }

std::uint8_t LessonMenu::lesson() const {
  const auto entries = lesson_list(list);
  // The clamp keeps the index valid for an oversized row. None of the three lists is empty, so
  // size - 1 cannot wrap below zero.
  return entries[std::min<std::uint64_t>(row, entries.size() - 1)];
}

// The mark is read from the lesson under the cursor, so list and row must be set first. Lesson 14
// sits in list 0 at row 7; starting from scroll 0, the window moves to 5 and shows rows 5..7.
void LessonMenu::open_on(std::uint64_t lesson_number, std::uint32_t done) {
  if (lesson_number < kLessons) {
    const Place p = kLessonPlace[lesson_number];
    list = p.list;
    row = p.row;
  }
  open = true;
  ticks = 0;
  remark(done);
  scroll_to_row();
}

std::optional<std::uint8_t> LessonMenu::key(std::uint32_t kind, std::int32_t delta, std::uint32_t done) {
  // Confirm answers a lesson for marks 0 and 1; on a passed lesson it only moves the mark to
  // asking. Neither confirm nor back touches `open`, so closing the menu is up to the caller.
  if (kind == 0) {
    if (mark == kPassed) {
      mark = kAsking;
      return std::nullopt;
    }
    return lesson();
  }
  if (kind == 1) {
    if (mark == kAsking) mark = kPassed;
    return std::nullopt;
  }
  // Leaving here keeps the question tied to its lesson: a move would call `remark`, which
  // overwrites the asking mark.
  if (mark == kAsking) return std::nullopt;
  if (kind == 3) {
    const auto last = static_cast<std::int64_t>(lesson_list(list).size()) - 1;
    // The sum is made in signed numbers so that row 0 with delta -1 clamps to 0 instead of
    // wrapping to a huge unsigned row.
    row =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(row) + delta, 0, last));
    remark(done);
    scroll_to_row();
    return std::nullopt;
  }
  // delta % 3 lies in -2..2, and adding 3 keeps the sum from going negative: list 0 with delta -1
  // gives (0 - 1 + 3) % 3 = 2, the last list.
  list = static_cast<std::uint64_t>((static_cast<std::int64_t>(list % 3) + delta % 3 + 3) % 3);
  row = 0;
  scroll = 0;
  remark(done);
  return std::nullopt;
}

// Reads the lesson at the current list and row, so it has to run after both are set. Lesson
// numbers end at 25, which keeps the shift within 32 bits.
void LessonMenu::remark(std::uint32_t done) { mark = ((done >> lesson()) & 1u) != 0 ? kPassed : 0; }

// Moves the window no further than needed: with scroll 0, row 5 gives scroll 3, and going back up
// to row 2 gives scroll 2. The subtraction cannot wrap, as row is at least 3 in that branch.
void LessonMenu::scroll_to_row() {
  if (row < scroll) {
    scroll = row;
  } else if (row >= scroll + kVisibleRows) {
    scroll = row - (kVisibleRows - 1);
  }
}

// --- The page ---

std::uint32_t pulse(std::uint64_t ticks) { return look::pulse_alpha(ticks); }

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                const SchoolArt* row_art, const LessonMenu& menu, std::uint32_t done) {
  std::vector<look::Piece> out;
  const Layout* layout = page_layout(gm);
  if (layout == nullptr) return out;
  hud::Writer writer{labels, look, images};
  const bool asking = menu.mark == LessonMenu::kAsking;
  const look::Mirrored* side_arrow = look.prematch ? &look.prematch->common0_t0_f1 : nullptr;
  const look::Mirrored* up_arrow = look.prematch ? &look.prematch->common0_t0_f0 : nullptr;

  // 1, 2: the panel, its boxes and rules.
  out.push_back(panels.get_inked({67, 96, 494, 326}, 255, kInk, gm, images));
  boxes(out, gm);

  // 3: the page title.
  if (const Element* e = element(*layout, 72)) {
    const std::size_t font = look::property(*e, 13).value_or(6);
    // Colours stored in the element win over the page's defaults, here and for the texts below.
    const look::Shadow shadow{e->colour(23).value_or(kTitleShadow.first),
                              e->colour(24).value_or(kTitleShadow.second)};
    const glm::vec2 p = at(*e);
    if (auto piece = labels.text(look, images, font, gm.text(kPageTitle), p.x, p.y,
                                 e->colour().value_or(kLight), shadow, look::h_align_of(e->align)))
      out.push_back(std::move(*piece));
  }

  // 4: how many lessons are passed.
  if (const Element* e = element(*layout, 70)) {
    const glm::vec2 p = at(*e);
    writer.text(out, count_text(gm, done),
                style(look::property(*e, 13).value_or(2), e->colour().value_or(kLight), 1.0f), e->align, p.x,
                p.y, 1.0f);
  }

  // 5, 6: the list arrows and the shoulder buttons that switch lists.
  if (!asking && side_arrow != nullptr) {
    // The arrows and shoulder buttons are drawn only while `key` would accept a switch, so they
    // vanish during the question.
    if (const Element* e = element(*layout, 83)) centred(out, side_arrow->image, side_arrow->size, at(*e));
    if (const Element* e = element(*layout, 82)) centred(out, side_arrow->mirrored, side_arrow->size, at(*e));
  }
  if (!asking && look.buttons) {
    const auto& frames = look.buttons->icons;
    // Frame number and centre of each button. The centres are fixed here instead of coming from
    // the layout, and the frame is drawn one unit per texel.
    const std::array<std::pair<std::size_t, glm::vec2>, 2> shoulders{{{5, {110, 157}}, {6, {232, 157}}}};
    for (const auto& [frame, on] : shoulders) {
      if (frames.size() <= frame) continue;
      const engine::PixelRect& source = frames[frame];
      const glm::vec2 size = source.max - source.min;
      look::Piece p;
      p.rect = {on.x - size.x / 2.0f, on.y - size.y / 2.0f, on.x + size.x / 2.0f, on.y + size.y / 2.0f};
      p.image = look.buttons->image;
      p.source = source;
      out.push_back(std::move(p));
    }
  }

  // 7: the list's title, 17 units tall.
  if (const Element* e = element(*layout, 74); e != nullptr && look.fonts.size() >= 3) {
    const auto height = static_cast<float>(look.fonts[kListFont].text_height);
    // Guards the division: the scale is 17 / height, so a font 34 tall is drawn at 0.5. The size
    // test above is needed because the font is indexed directly.
    if (height > 0.0f) {
      const glm::vec2 p = at(*e);
      const auto id = static_cast<std::uint16_t>(kListTitles + menu.list % 3);
      writer.text(out, gm.text(id), style(kListFont, kCursorColour, kListTitleHeight / height), 1, p.x, p.y,
                  1.0f);
    }
  }

  // 8, 9: the visible rows and the scroll arrows.
  rows(out, writer, gm, *layout, row_art, menu, done);
  if (!asking && up_arrow != nullptr) {
    const std::size_t length = lesson_list(menu.list).size();
    // The up arrow needs rows above the window and the down arrow rows below it. In the list of
    // 13, scroll 10 shows rows 10..12 and 10 + 3 < 13 fails, so only the up arrow remains.
    if (const Element* e = element(*layout, 84); e != nullptr && menu.scroll > 0)
      centred(out, up_arrow->image, up_arrow->size, at(*e));
    if (const Element* e = element(*layout, 85);
        e != nullptr && menu.scroll + LessonMenu::kVisibleRows < length)
      centred(out, up_arrow->mirrored, up_arrow->size, at(*e));
  }

  // 10, 11: the cursor lesson's name and description.
  const LessonText& text = kLessonTexts[menu.lesson()];
  if (const Element* e = element(*layout, 71)) {
    const glm::vec2 p = at(*e);
    writer.text(out, gm.text(text.name), style(look::property(*e, 13).value_or(2), kDescriptionTitle, 1.0f),
                e->align, p.x, p.y, 1.0f);
  }
  if (const Element* e = element(*layout, 86)) {
    const std::size_t font = look::property(*e, 13).value_or(1);
    const float width = e->size() ? static_cast<float>(e->size()->width) : kDescriptionWidth;
    const float scale = scale_of(*e);
    // The text for a passed lesson shows only under mark 2; while the menu asks, the ordinary
    // description returns.
    const std::uint16_t id = menu.mark == LessonMenu::kPassed ? text.done_about : text.about;
    const glm::vec2 p = at(*e);
    // Wrapping gets the same font and scale as drawing; with different ones the lines would miss
    // the intended width.
    writer.text(out, wrap(look.fonts, font, gm.text(id), scale, width), style(font, kRowColour, scale), 0,
                p.x, p.y, 1.0f);
  }

  // 12: the legend.
  if (const auto e = std::find_if(layout->elements.begin(), layout->elements.end(),
                                  [](const Element& el) { return el.id == 69 && el.kind != 0; });
      e != layout->elements.end())
    legend(out, labels, look, images, gm, *e, menu.mark);
  return out;
}

std::string wrap(std::span<const kovo_assets::font::Font> fonts, std::size_t font, std::string_view text,
                 float scale, float width) {
  if (font >= fonts.size()) return std::string(text);
  const kovo_assets::font::Font& f = fonts[font];
  std::string out;
  bool first_line = true;
  const auto close = [&](std::string& line) {
    // A flag decides on the line feed, not whether `out` is empty, so blank lines at the start
    // survive: a text opening with a break gives an empty first line.
    if (!first_line) out += '\n';
    out += line;
    first_line = false;
    line.clear();
  };
  std::string line;
  bool line_empty = true;
  std::size_t i = 0;
  while (true) {
    const bool at_end = i >= text.size();
    const bool at_break = !at_end && text.compare(i, 2, "\\n") == 0;
    if (at_end || at_break) {
      close(line);
      line_empty = true;
      if (at_end) break;
      i += 2;
      continue;
    }
    // A run of white space between words.
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    if (len != 0 && kovo_base::is_unicode_white_space(cp)) {
      // Skipping the whole run means that leading white space vanishes and several blanks between
      // words become the single space added below.
      i += len;
      continue;
    }
    // A word: up to the next white space or "\n".
    const std::size_t start = i;
    while (i < text.size() && text.compare(i, 2, "\\n") != 0) {
      const std::size_t n = kovo_base::detail::utf8_scalar(text, i, cp);
      if (n != 0 && kovo_base::is_unicode_white_space(cp)) break;
      // Bytes that do not decode advance by one, so malformed text cannot stall the loop.
      i += n == 0 ? 1 : n;
    }
    const std::string_view word = text.substr(start, i - start);
    if (line_empty) {
      line.assign(word);
      line_empty = false;
      continue;
    }
    std::string candidate = line + " ";
    candidate += word;
    // Measures are unscaled font units. At scale 0.9 and width 115, a candidate measuring 127
    // comes to 114.3 and fits, while 128 comes to 115.2 and starts a new line.
    if (static_cast<float>(f.measure(candidate)) * scale > width) {
      close(line);
      line.assign(word);
    } else {
      line = std::move(candidate);
    }
  }
  return out;
}

// --- The nodes ---

void show(engine::Commands& commands, SlotNodes& nodes, std::span<const look::Piece> pieces) {
  look::show_pool(
      nodes, pieces, [](const MenuSlot& slot) { return std::optional<std::size_t>(slot.slot); },
      [&](std::size_t i, engine::ImageNode image, engine::Node frame) {
        // The z index rises with the slot, so pieces later in the list cover earlier ones on
        // screen too.
        commands.spawn(std::move(image), frame, engine::Visibility::Inherited,
                       engine::GlobalZIndex{static_cast<std::int32_t>(300 + i)},
                       MenuSlot{static_cast<std::uint32_t>(i)},
                       engine::DespawnOnExit<Screen>{Screen::Playing});
      });
}

}  // namespace kovo_game::school_menu

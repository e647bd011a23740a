/*
 * Turns the elements of a disc layout into placed pieces for menu rows, titles, button legends and
 * item bars, and works out where a cursor lands next. `screen_rows` yields the spots that
 * `screen_row` then draws one at a time, with the caller holding them in between. `legends` feeds
 * `legend`, and `spot_group` picks the spots that `screen_step_filtered` walks. Optional settings
 * are read through `property`, and input that cannot be drawn is skipped rather than reported. The
 * only state kept here is the constant row table; the pulse count comes from the caller.
 */
#include "kovo_game/look/rows.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace kovo_game::look {

using kovo_assets::font::Element;
using kovo_assets::font::Layout;

namespace {

// Ties a layout number to its rows. The k-th id in `texts` goes with the k-th marker after
// sorting, so reordering the ids moves texts to other places on the screen.
struct RowTable {
  std::int32_t layout;
  std::vector<std::uint32_t> texts;  // the rows' text element ids, in row order
  std::uint32_t group;               // property 33 of the rows' markers
  float shift;                       // added to the markers' y
};

// Built on the first call and kept for the run, so the reference stays valid. The text ids are
// repeated in `screen_registered_row_element_ids` and the groups in `spot_group`; change them
// together, or drawing and cursor steps stop agreeing on the rows.
const std::array<RowTable, 9>& row_tables() {
  static const std::array<RowTable, 9> tables = {{
      {3, {0, 1, 23, 21, 26, 31}, 19, -20},
      {5, {15, 17, 18, 16}, 0, 0},
      {6, {1, 2}, 5, 0},
      {39, {37, 39, 41, 40, 36}, 38, 0},
      {97, {10, 11, 12, 13, 14, 15}, 9, 0},
      {102, {15, 17, 19, 22, 18}, 0, 0},
      {103, {22, 16, 18, 19, 21}, 0, 0},
      {104, {15, 16}, 0, 0},
      {105, {17, 16, 15}, 0, 0},
  }};
  return tables;
}

}  // namespace

// Keeps an absent property apart from one stored as 0; callers that want a default add `value_or`.
std::optional<std::uint32_t> property(const Element& e, std::uint16_t id) {
  const auto found = e.props.find(id);
  if (found == e.props.end()) return std::nullopt;
  return found->second;
}

// The unused value 3 folds to 0 (left). An alignment byte of 6 (binary 0110) gives 2 here and 1
// from `v_align_of`.
std::uint8_t h_align_of(std::uint8_t align) {
  const std::uint8_t h = align & 3u;
  return h == 1 || h == 2 ? h : 0;
}

// Unlike the horizontal case, 3 is passed on; the users here test for 1 and 2 only, so it acts as
// 0.
std::uint8_t v_align_of(std::uint8_t align) { return (align >> 2) & 3u; }

// Pairs rows with markers by rank, not by the value of property 34: markers ordered 0, 2 and 5
// serve rows 0, 1 and 2. Each table row gets an entry, if only an empty one, so an index into the
// result is the row number.
std::optional<std::vector<std::optional<RowSpot>>> screen_rows(const Layout& layout) {
  const auto& tables = row_tables();
  const auto table = std::find_if(tables.begin(), tables.end(),
                                  [&](const RowTable& t) { return t.layout == layout.class_; });
  if (table == tables.end()) return std::nullopt;
  std::vector<std::pair<std::uint32_t, glm::vec2>> markers;
  for (const Element& e : layout.elements) {
    const auto order = property(e, 34);
    const auto at = e.position();
    // A marker lacking a position or an order is left out, and the markers after it then serve one
    // row earlier.
    if (e.kind == 10 && property(e, 33) == table->group && at && order) {
      markers.push_back({*order, {float(at->x), float(at->y) + table->shift}});
    }
  }
  // Markers that share an order value keep their element order, because the sort is stable.
  std::stable_sort(markers.begin(), markers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::optional<RowSpot>> rows;
  for (std::size_t k = 0; k < table->texts.size(); ++k) {
    const std::uint32_t t = table->texts[k];
    // With fewer markers than rows, the rows left over get empty spots.
    if (k >= markers.size()) {
      rows.emplace_back();
      continue;
    }
    const auto text = std::find_if(layout.elements.begin(), layout.elements.end(), [&](const Element& e) {
      return e.kind == 19 && static_cast<std::uint32_t>(e.id) == t;
    });
    if (text != layout.elements.end()) {
      // The place comes from the marker; the text element supplies only the font (4 when property
      // 13 is absent) and the alignments.
      rows.push_back(RowSpot{markers[k].second, property(*text, 13).value_or(4), v_align_of(text->align),
                             h_align_of(text->align)});
    } else if ((layout.class_ == 97 && t == 11) || (layout.class_ == 3 && t == 31)) {
      // Two rows the console placed without a text element of their own.
      rows.push_back(RowSpot{markers[k].second, layout.class_ == 97 ? 2u : 4u, 0, 0});
    } else {
      rows.emplace_back();
    }
  }
  return rows;
}

// A step of 5 each frame: 255 at 0, 125 at 26, 130 at 27 and 250 at 51, after which 52 wraps to
// 255. Neither the turn nor the wrap repeats a value.
std::uint32_t pulse_alpha(std::uint64_t pulse) {
  const auto p = static_cast<std::uint32_t>(pulse % 52);
  return p < 27 ? 255 - 5 * p : 5 * p - 5;
}

void screen_row(std::vector<Piece>& pieces, std::vector<Piece>& marks, Labels& labels, const Look& look,
                engine::Assets<engine::Image>& images, const RowSpot& spot, std::string_view text,
                bool selected, bool starred, std::uint64_t pulse) {
  // The font number can come straight from layout data, so it is checked before it indexes the
  // loaded fonts.
  if (spot.font >= look.fonts.size()) return;
  const auto& font = look.fonts[spot.font];
  const auto width = static_cast<float>(font.measure(text));
  const auto line = static_cast<float>(font.text_height);
  float top = spot.at.y;
  if (spot.v_align == 1) top -= line / 2;
  if (spot.v_align == 2) top -= line;
  // `start` is the text's left edge and serves the stars only. The label gets the unshifted x
  // together with the alignment, so passing it `start` would apply the alignment twice.
  float start = spot.at.x;
  if (spot.h_align == 1) start -= width / 2;
  if (spot.h_align >= 2) start -= width;
  auto label = labels.text(look, images, spot.font, text, spot.at.x, top,
                           selected ? kSelectedRowColour : kRowColour, std::nullopt, spot.h_align);
  if (label && selected)
    label->tint = engine::Color::srgba(1, 1, 1, static_cast<float>(pulse_alpha(pulse)) / 255.0f);
  if (label) pieces.push_back(std::move(*label));
  // The stars do not depend on the label: they are placed from the measured width even if no label
  // was made.
  if (!selected || !starred) return;
  const glm::vec2 s = look.row_star_size;
  const float star_top = top + line / 2 - s.y / 2;
  // One star on each side, 5 units clear of the text. Text 100 wide centred on 320 starts at 270,
  // so stars 16 wide have their left edges at 249 and 375.
  for (const float left : {start - 5 - s.x, start + width + 5}) {
    Piece star;
    star.rect = {left, star_top, left + s.x, star_top + s.y};
    star.image = look.row_star;
    marks.push_back(std::move(star));
  }
}

// Codes 3 and 5 share icon 0. Code 6 is the one `legends` gives its added "Online" item.
std::optional<std::size_t> button_icon(std::uint32_t code) {
  constexpr std::array<std::size_t, 7> kIcons = {3, 2, 1, 0, 9, 0, 19};
  if (code >= kIcons.size()) return std::nullopt;
  return kIcons[code];
}

void title(std::vector<Piece>& pieces, hud::Writer& writer, std::size_t font, std::string_view text, float x,
           float y, std::uint64_t colours, std::uint32_t align) {
  // `pieces` may already hold other work, so the count is noted to let the group be set on this
  // title's pieces alone.
  const std::size_t first = pieces.size();
  const hud::Rgba thin = hud::bytes(static_cast<std::uint32_t>(colours));
  const hud::Rgba thick = hud::bytes(static_cast<std::uint32_t>(colours >> 32));
  hud::TextStyle style;
  style.outline = 1;
  style.font = font;
  style.outline_dx = style.outline_dy = 3.5f;
  // The first pass fills and outlines in one colour, making a solid backing; the second must
  // follow it so that its pieces come after the backing.
  style.outline_colour = style.colour = thick;
  const auto alignment = static_cast<std::uint8_t>(align);
  writer.text(pieces, text, style, alignment, x, y, 1.0f);
  style.outline_dx = style.outline_dy = 1.3f;
  style.outline_colour = thin;
  style.colour = hud::bytes(kTitleFill);
  writer.text(pieces, text, style, alignment, x, y, 1.0f);
  for (std::size_t k = first; k < pieces.size(); ++k) pieces[k].group = kTitleGroup;
}

// Collects the usable items, measures them as one run starting at 0, then shifts the whole run by
// the alignment, since its total width is known only after the last item.
void legend(std::vector<Piece>& pieces, Labels& labels, const Look& look,
            engine::Assets<engine::Image>& images, const Element& element, const TextSource& texts) {
  const auto at = element.position();
  if (!look.buttons || !at) return;
  const std::size_t font = property(element, 13).value_or(0);
  if (font >= look.fonts.size()) return;
  const auto stored = property(element, 10);
  // A stored value of all ones counts as no colour, just like an absent property.
  const std::uint32_t colour = !stored || *stored == 0xFFFFFFFFu ? kLegendColour : *element.colour();
  struct Item {
    std::string text;
    engine::PixelRect icon;
  };
  std::vector<Item> items;
  for (std::uint16_t i = 0; i < 4; ++i) {
    const auto id = property(element, 56 + i);
    // A missing or zero text id ends the list, so later slots are not read. An item whose text or
    // icon cannot be found is merely skipped.
    if (!id || *id == 0) break;
    const auto icon = button_icon(property(element, 60 + i).value_or(0));
    auto text = texts(static_cast<std::uint16_t>(*id));
    if (!text || !icon || *icon >= look.buttons->icons.size()) continue;
    items.push_back({std::move(*text), look.buttons->icons[*icon]});
  }
  if (items.empty()) return;
  const auto& f = look.fonts[font];
  // Laid out from the last item to the first: icon, 6, text, 22.
  struct Part {
    float offset;
    const Item* item;
    bool icon;
  };
  // The parts point into `items`, which must not grow or be reordered from here on.
  std::vector<Part> run;
  float offset = 0;
  float tallest = static_cast<float>(f.text_height);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const glm::vec2 size = it->icon.max - it->icon.min;
    run.push_back({offset, &*it, true});
    offset += size.x + 6;
    run.push_back({offset, &*it, false});
    offset += static_cast<float>(f.measure(it->text)) + 22;
    tallest = std::max(tallest, size.y);
  }
  const std::uint8_t h = element.align & 3u;
  // Alignment 0 ends the run at the element's x, 1 centres it and the rest start it there.
  // `offset` includes the gap after the last text: a 20 wide icon with a 50 wide text makes 98, so
  // with alignment 0 the text stops 22 short of x.
  const float shift = h == 0 ? -offset : h == 1 ? -offset / 2 : 0.0f;
  const std::uint8_t v = v_align_of(element.align);
  const float y = float(at->y);
  // `reference` is the height on which icons and texts are both centred, not their top edge.
  const float reference = v == 2 ? y - tallest : v == 1 ? y - tallest / 2 : y;
  const float x = shift + float(at->x);
  for (const Part& part : run) {
    if (part.icon) {
      const glm::vec2 size = part.item->icon.max - part.item->icon.min;
      Piece icon;
      const float left = x + part.offset, top = reference - size.y / 2;
      icon.rect = {left, top, left + size.x, top + size.y};
      icon.image = look.buttons->image;
      icon.source = part.item->icon;
      pieces.push_back(std::move(icon));
    } else if (auto label =
                   labels.text(look, images, font, part.item->text, x + part.offset,
                               reference - static_cast<float>(f.line_height) / 2, colour, std::nullopt, 0)) {
      pieces.push_back(std::move(*label));
    }
  }
}

void legends(std::vector<Piece>& pieces, Labels& labels, const Look& look,
             engine::Assets<engine::Image>& images, const Layout& layout, std::string_view page) {
  // 0xFFFE is a marker id answered here without a lookup; the added item below carries it.
  const TextSource texts = [&look](std::uint16_t id) -> std::optional<std::string> {
    if (id == 0xFFFE) return std::string("Online");
    return look.text_full(id);
  };
  for (const Element& e : layout.elements) {
    if (e.kind != 34) continue;
    if (layout.class_ != 3 || page == "Online") {
      legend(pieces, labels, look, images, e, texts);
      continue;
    }
    // Every item moves one slot on (item 3 drops out) for the "Online" item in front.
    Element moved = e;
    // Properties 56 to 59 hold text ids and 60 to 63 button codes, and both runs must shift alike
    // to keep the pairs. Reading from `e` while writing to `moved` keeps the source values intact.
    for (const std::uint16_t first : {std::uint16_t{56}, std::uint16_t{60}}) {
      for (std::uint16_t to = first + 3; to > first; --to) {
        const auto from = property(e, to - 1);
        if (from) {
          moved.props[to] = *from;
        } else {
          // Erasing keeps a gap a gap; otherwise the slot's old value would remain and show an
          // item twice.
          moved.props.erase(to);
        }
      }
    }
    moved.props[56] = 0xFFFE;
    moved.props[60] = 6;
    legend(pieces, labels, look, images, moved, texts);
  }
}

// "AB  CD E" gives (0, "AB") and (4, "CD E"): one space stays inside a column, two end it. The
// indices count characters, not bytes.
std::vector<std::pair<std::size_t, std::string>> columns(std::string_view text) {
  // By characters: a bad UTF-8 sequence counts as one U+FFFD.
  const std::vector<char32_t> chars = kovo_base::utf8_decode_lossy(text);
  const std::size_t n = chars.size();
  // False past the end, so the look-ahead to `end + 1` needs no bound of its own and a single
  // final space does not split.
  const auto is_space = [&](std::size_t c) { return c < n && chars[c] == U' '; };
  std::vector<std::pair<std::size_t, std::string>> out;
  std::size_t c = 0;
  while (true) {
    while (is_space(c)) ++c;
    if (c >= n) break;
    std::size_t end = c;
    while (end < n && !(is_space(end) && is_space(end + 1))) ++end;
    // Trimming moves only `last`; the scan resumes from `end`. A column of nothing but tabs is
    // kept, with empty text.
    std::size_t last = end;
    while (last > c && kovo_base::is_unicode_white_space(chars[last - 1])) --last;
    std::string column;
    for (std::size_t k = c; k < last; ++k) kovo_base::append_utf8(column, chars[k]);
    out.emplace_back(c, std::move(column));
    c = end;
  }
  return out;
}

std::vector<Piece> bars(const Look& look, Labels& labels, engine::Assets<engine::Image>& images,
                        const std::vector<BarItem>& items, float x, float y, float width) {
  std::vector<Piece> out;
  if (!look.bar_parts || items.empty()) return out;
  const auto& parts = *look.bar_parts;
  // Sizes follow a 175 by 19 bar. At width 175 the bar is 19 high and items are 43 apart: 18 for
  // the label, the bar, then 6 of space.
  const float g = width * 19 / 175;
  const float step = 18 + g + 6;
  const float left = std::min(x, x + width), right = std::max(x, x + width);
  const float u = (right - left) / 175;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const float top = y + static_cast<float>(k) * step;
    if (auto label = labels.text(look, images, 0, items[k].label, x, top, kBarLabelColour, std::nullopt, 0)) {
      out.push_back(std::move(*label));
    }
    Piece bar;
    bar.rect = {left, top + 18, right, top + 18 + g};
    bar.image = parts[0];
    out.push_back(std::move(bar));
    // Centres pips 10 units high on the bar. At width 175 the first starts 12.85 from the left
    // edge and the tenth ends at 162.15.
    const float pip_top = top + 18 + g / 2 - 5 * u;
    for (std::uint32_t j = 0; j < 10; ++j) {
      Piece pip;
      const float pip_left = left + 9 * u + 15.7f * u * static_cast<float>(j) + 3.85f * u;
      pip.rect = {pip_left, pip_top, pip_left + 8 * u, pip_top + 10 * u};
      // Part 2 is the lit pip and part 1 the unlit one. Level 3 lights pips 0 to 2, and a level
      // above 10 simply lights all ten.
      pip.image = j < items[k].level ? parts[2] : parts[1];
      out.push_back(std::move(pip));
    }
  }
  return out;
}

namespace {

std::optional<std::uint32_t> spot_group(const kovo_assets::font::Layout& layout, std::uint64_t count) {
  switch (layout.class_) {
    case 3:
      return 19;
    case 5:
    case 102:
    case 103:
    case 104:
    case 105:
      return 0;
    case 6:
      return 5;
    case 39:
      return 38;
    case 97:
      return 9;
    default:
      break;
  }
  // The group most spots of the page's items carry, in first-met order on a tie.
  std::vector<std::pair<std::uint32_t, std::size_t>> tally;
  for (const Element& e : layout.elements) {
    if (e.kind != 10) continue;
    const auto item = property(e, 34);
    const auto group = property(e, 33);
    // Spots for items the page does not have are not counted, so they cannot sway the choice.
    if (!item || !group || *item >= count) continue;
    auto at = std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == *group; });
    if (at == tally.end()) {
      tally.emplace_back(*group, 1);
    } else {
      ++at->second;
    }
  }
  std::optional<std::uint32_t> best;
  std::size_t most = 0;
  for (const auto& [group, n] : tally) {
    // The strict comparison lets the earlier group win: groups met as 7, 4, 4, 7 give 7. With no
    // spots counted the answer is none.
    if (n > most) {
      best = group;
      most = n;
    }
  }
  return best;
}

}  // namespace

// Two answers mean no landing: none leaves the step to the caller, while the unchanged cursor
// means stay put. `filter` must hold a callable, as calling an empty `std::function` throws.
std::optional<std::uint64_t> screen_step_filtered(const kovo_assets::font::Layout& layout,
                                                  std::uint64_t cursor, std::uint64_t count, int direction,
                                                  const ItemFilter& filter) {
  if (cursor >= count) return std::nullopt;
  std::uint16_t kind_id = 0;
  switch (direction) {
    case kStepUp:
      kind_id = 25;
      break;
    case kStepDown:
      kind_id = 27;
      break;
    case kStepLeft:
      kind_id = 29;
      break;
    case kStepRight:
      kind_id = 31;
      break;
    default:
      return std::nullopt;
  }
  const auto group = spot_group(layout, count);
  if (!group) return std::nullopt;
  const auto in_group = [&](const Element& e) { return e.kind == 10 && property(e, 33) == *group; };
  const Element* spot = nullptr;
  for (const Element& e : layout.elements) {
    if (in_group(e) && property(e, 34) == cursor) {
      spot = &e;
      break;
    }
  }
  if (spot == nullptr) return std::nullopt;
  // Each refused item is passed through at most once: a layout that links them in a ring keeps
  // the cursor instead of walking it for ever.
  std::vector<std::uint32_t> refused;
  for (;;) {
    // An absent link reads as 0 and so keeps the cursor. Link 1 gives none even when reached
    // through refused items.
    const std::uint32_t link = property(*spot, kind_id).value_or(0);
    if (link == 1) return std::nullopt;
    if (link != 2) return cursor;
    // The target is an element id, not an item number, so the spot has to be found before its item
    // can be read.
    const std::uint32_t target = property(*spot, static_cast<std::uint16_t>(kind_id + 1)).value_or(0);
    const Element* next = nullptr;
    for (const Element& e : layout.elements) {
      if (in_group(e) && static_cast<std::uint32_t>(e.id) == target) {
        next = &e;
        break;
      }
    }
    if (next == nullptr) return cursor;
    const std::optional<std::uint32_t> item = property(*next, 34);
    if (!item) return cursor;
    if (filter(*item)) return *item;
    // With cursor 0 linked to 1, 1 to 2 and 2 back to 1, and both refused, the second visit to 1
    // returns 0. Each pass adds a new item, so the loop must end.
    if (std::find(refused.begin(), refused.end(), *item) != refused.end()) return cursor;
    refused.push_back(*item);
    spot = next;
  }
}

}  // namespace kovo_game::look

/*
 * Builds the ten rows of the career slots page from the story and lays them over the anchors of a
 * layout. Either `slots` or `baller_slots` makes the rows, `pieces` draws them, and `dialog_rows`
 * and `help` word the choices from one row's name. That optional name steers all the drawing and
 * wording: none means an empty slot, while an empty text still counts as taken. Nothing is kept
 * between calls, so a changed story shows once the rows are built again.
 */
#include "kovo_game/pages/career/careers.hpp"

#include <algorithm>
#include <array>

#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_sim/career/story.hpp"

#include <fmt/format.h>

namespace kovo_game::careers {

namespace {

using kovo_assets::font::Element;

constexpr std::uint8_t kNodeKind = 10, kStyleKind = 19, kPictureKind = 3;
// Property numbers: an anchor node must hold `kRowNode` under `kRole` and is ordered by `kNumber`;
// `kFont` is read from style elements.
constexpr std::uint16_t kRole = 33, kNumber = 34, kFont = 13;
constexpr std::uint32_t kRowNode = 70;
// Must not exceed `kSlots`, because `baller_slots` indexes its ten rows up to this count.
constexpr std::size_t kOfferedBallers = 6;

std::string text_or(const look::Look& look, std::uint16_t id, std::string_view fallback) {
  return look.text_id(id).value_or(std::string(fallback));
}

// The first match in layout order wins. The pointer leads into the caller's elements and lasts
// only as long as they do.
const Element* of_kind(std::span<const Element> elements, std::uint8_t kind, std::uint32_t id) {
  for (const Element& e : elements)
    if (e.kind == kind && static_cast<std::uint32_t>(e.id) == id) return &e;
  return nullptr;
}

std::string record_name(std::span<const kovo_assets::db::Player> players, std::size_t id) {
  if (id >= players.size()) return {};
  return baller_name(players[id].firstName, players[id].lastName);
}

}  // namespace

std::string baller_name(std::string_view first, std::string_view second) {
  if (!first.empty() && !second.empty() && second.front() != ' ') return fmt::format("{} {}", first, second);
  return std::string(first.empty() ? second : first);
}

std::vector<Slot> baller_slots(const story::Story& story, std::span<const kovo_assets::db::Player> players) {
  std::vector<Slot> out(kSlots);
  for (std::size_t i = 0; i < kOfferedBallers; ++i) {
    // Matched by the baller's own slot number, so gaps or another order in the story's list do not
    // shift the rows.
    const auto b = std::find_if(story.ballers.begin(), story.ballers.end(),
                                [&](const auto& baller) { return baller.slot == i; });
    const std::size_t record = kovo_sim::career::story::kFirstCreatedPlayer + i;
    // The range is tested here too: `record_name` answers an empty text past the table, which
    // would make the slot look taken.
    if (b != story.ballers.end() && record < players.size()) out[i].name = record_name(players, record);
  }
  return out;
}

std::vector<Slot> slots(const story::Story& story) {
  std::vector<Slot> out(kSlots);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const auto career = story.career_at(i);
    if (!career) continue;
    // A career is played by one of the story's created ballers, who leads its crew: his own name.
    const auto leader = std::find_if(story.ballers.begin(), story.ballers.end(), [&](const auto& b) {
      // The emptiness test has to come first, since `front` on an empty crew is undefined.
      return !career->crew.empty() &&
             kovo_sim::career::story::kFirstCreatedPlayer + b.slot == career->crew.front();
    });
    // Set for every stored career, even to an empty text, so that its row is never offered as a
    // new one.
    out[i].name =
        leader == story.ballers.end() ? std::string() : baller_name(leader->first_name, leader->last_name);
    // Without a standing the row keeps 0 points and is not complete.
    if (const auto standing = story.career_standing(i)) {
      out[i].points = standing->points;
      out[i].complete = standing->complete;
    }
  }
  return out;
}

std::vector<std::pair<std::uint32_t, glm::vec2>> nodes(std::span<const Element> elements) {
  std::vector<std::pair<std::uint32_t, glm::vec2>> out;
  for (const Element& e : elements) {
    if (e.kind != kNodeKind) continue;
    const auto role = look::property(e, kRole), number = look::property(e, kNumber);
    const auto at = e.position();
    if (role != kRowNode || !number || !at) continue;
    out.emplace_back(*number, glm::vec2{float(at->x), float(at->y)});
  }
  // The numbers serve only as sort keys: `pieces` picks anchors by their place in this list, so
  // numbers 5, 10 and 20 become nodes 0, 1 and 2. An anchor left out moves every later one down a
  // place.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, std::span<const Slot> slot_rows,
                                std::uint64_t cursor, std::uint64_t pulse,
                                const std::optional<look::Picture>& slot_picture) {
  const auto layout = kovo_assets::font::find_class(look.layouts, kLayout);
  if (layout == nullptr) return {};
  const std::span<const Element> elements = layout->elements;
  const auto anchors = nodes(elements);
  std::vector<look::Piece> out, marks;
  // Draws one text at an anchor. A missing anchor or style drops just that text, so a sparse
  // layout still shows the rest.
  const auto row = [&](std::size_t node, std::uint32_t style_id, bool flag, bool selected,
                       std::string_view text) {
    const Element* style = of_kind(elements, kStyleKind, style_id);
    if (node >= anchors.size() || style == nullptr) return;
    const auto font = look::property(*style, kFont).value_or(2);
    const look::RowSpot spot{anchors[node].second, font, look::v_align_of(style->align),
                             look::h_align_of(style->align)};
    look::screen_row(out, marks, labels, look, images, spot, text, selected, flag, pulse);
  };
  for (std::size_t i = 0; i < slot_rows.size(); ++i) {
    const Slot& s = slot_rows[i];
    const bool selected = i == cursor;
    const auto id = static_cast<std::uint32_t>(i);
    row(3 * i, id, false, selected, fmt::format("{}.", i + 1));
    // A taken slot with an empty name stays blank here; the two fallback texts are for slots
    // without any name.
    const std::string name = s.name     ? *s.name
                             : selected ? text_or(look, 6404, "CREATE NEW BALLER")
                                        : text_or(look, 6405, "<empty>");
    row(3 * i + 1, id + 10, true, selected, name);
    std::optional<std::string> state;
    // Tested before the points, so a finished career shows the word instead of its count.
    if (s.complete) {
      state = text_or(look, 6402, "Complete");
    } else if (s.name) {
      const std::array<std::string, 2> values{std::to_string(s.points),
                                              std::to_string(kovo_sim::career::story::overall_total())};
      // With 12 points of a total of 40, "%1d/%2d" becomes "12/%2d" and then "12/40". The inserted
      // values are digits, so the second pass cannot match inside the first one's result.
      state = look::replace_all(look::replace_all(text_or(look, 6403, "%1d/%2d"), "%1d", values[0]), "%2d",
                                values[1]);
    } else if (selected) {
      state = text_or(look, 6406, "NEW");
    }
    if (state) row(3 * i + 2, id + 20, false, selected, *state);
    if (!s.name && !selected && slot_picture) {
      const Element* e = of_kind(elements, kPictureKind, id + 90);
      // A missing element and an element without a position both end as no picture.
      if (const auto at = e ? e->position() : std::nullopt) {
        const glm::vec2 half = slot_picture->size / 2.0f;
        look::Piece p;
        p.image = slot_picture->image;
        // The element's position is the centre: a 40 x 20 picture at (100, 50) covers (80, 40) to
        // (120, 60).
        p.rect = {float(at->x) - half.x, float(at->y) - half.y, float(at->x) + half.x, float(at->y) + half.y};
        out.push_back(std::move(p));
      }
    }
  }
  out.insert(out.end(), marks.begin(), marks.end());
  return out;
}

// The rows change place with the case, so a row index means nothing without the same `name` and
// `edit_only`: "Edit Baller" is row 0 when only editing and row 1 otherwise. Cancel is last in
// each list. An empty slot ignores `edit_only`.
Dialog dialog_rows(const look::Look& look, const std::optional<std::string>& name, bool edit_only) {
  const std::string cancel = text_or(look, 5, "Cancel");
  if (!name)
    return {
        "",
        {text_or(look, 6412, "Male"), text_or(look, 6413, "Female"), text_or(look, 6410, "Premade"), cancel}};
  if (edit_only)
    return {*name, {text_or(look, 6414, "Edit Baller"), text_or(look, 6415, "Edit Moves"), cancel}};
  return {*name,
          {text_or(look, 6416, "Continue Career"), text_or(look, 6414, "Edit Baller"),
           text_or(look, 6415, "Edit Moves"), cancel}};
}

// The missing name is handled first because the last line reads `*name`; a baller with an empty
// name simply leaves the placeholder's place blank.
std::string help(const look::Look& look, const std::optional<std::string>& name, bool edit_only) {
  if (!name) return text_or(look, 6409, "Create New Baller.");
  if (edit_only) return text_or(look, 6408, "Edit Baller.");
  return look::replace_all(text_or(look, 6407, "Enter Ru D Uverid Mode with %1s."), "%1s", *name);
}

}  // namespace kovo_game::careers

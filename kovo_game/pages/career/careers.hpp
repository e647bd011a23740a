// pages/career/: the career's pages (slots, map, events, brackets, regions) and their text rows.
//
// The career slots page: ten numbered career slots (or, on the edit-only page, the created
// ballers), each a number, a name and a state row on the anchor nodes of layout 54, with the
// dialog a chosen slot opens and the help line of the selected one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::careers {

inline constexpr std::int32_t kLayout = 54;
inline constexpr std::size_t kSlots = 10;

// One row of the page.
struct Slot {
  std::optional<std::string> name;  // none: an empty slot; an empty text: a baller without a name
  std::uint32_t points = 0;         // the career's overall progress points
  bool complete = false;            // the career has cleared all 17 events
  friend bool operator==(const Slot&, const Slot&) = default;
};

// A created player's display name: "first second" when both are there and the second does not
// begin with a space; else the first, or the second when the first is empty.
[[nodiscard]] std::string baller_name(std::string_view first, std::string_view second);

// --- The lists (ten rows each) ---

// Created-baller slot i (0..5): the name of player record 234 + i when the story holds a baller of
// that slot and the table has the record; slots 6..9 are always empty.
[[nodiscard]] std::vector<Slot> baller_slots(const story::Story& story,
                                             std::span<const kovo_assets::db::Player> players);
// Career slot i: empty without a career there; else the name of the story's created baller its
// crew leads with (an empty text for an empty crew or a leader who is none of the story's created
// ballers) and its standing.
[[nodiscard]] std::vector<Slot> slots(const story::Story& story);

// --- The page ---

// The row anchors of a layout: its kind-10 elements whose property 33 is 70 and that have a
// position and a property 34, as (property 34, position), sorted by number; equal numbers keep
// their layout order.
[[nodiscard]] std::vector<std::pair<std::uint32_t, glm::vec2>> nodes(
    std::span<const kovo_assets::font::Element> elements);

// The page over layout 54: for each slot its number, name and state rows on nodes 3i, 3i + 1 and
// 3i + 2, each in the style of the kind-19 element i, i + 10 or i + 20; the empty slots but the
// selected one also show `slot_picture` centred on their kind-3 element i + 90. The rows' marks
// come after the last slot. `pulse` is the front end's frame counter. Empty without the layout.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images,
                                              std::span<const Slot> slots, std::uint64_t cursor,
                                              std::uint64_t pulse,
                                              const std::optional<look::Picture>& slot_picture);

// The dialog of a chosen slot: its title (the name; empty for an empty slot) and its rows.
struct Dialog {
  std::string title;
  std::vector<std::string> rows;
  friend bool operator==(const Dialog&, const Dialog&) = default;
};
[[nodiscard]] Dialog dialog_rows(const look::Look& look, const std::optional<std::string>& name,
                                 bool edit_only);
// The help line of the selected slot.
[[nodiscard]] std::string help(const look::Look& look, const std::optional<std::string>& name,
                               bool edit_only);

}  // namespace kovo_game::careers

/*
 * Keeps the lesson menu's cursor over three lists. Opening or moving it recomputes the mark from
 * the done bits, and the mark then decides whether a confirm key returns the lesson or first asks.
 */
#include "kovo_game/school_menu.hpp"

#include <algorithm>

namespace kovo_game::school_menu {

namespace {

constexpr std::uint64_t kVisibleRows = 3;

// Each lesson's list and row.
struct Place {
  std::uint64_t list = 0;
  std::uint64_t row = 0;
};
Place place_of(std::uint8_t lesson) {
  for (std::uint64_t l = 0; l < 3; ++l) {
    const auto list = lesson_list(l);
    const auto at = std::find(list.begin(), list.end(), lesson);
    if (at != list.end()) return {l, static_cast<std::uint64_t>(at - list.begin())};
  }
  // A lesson found in no list lands on the first row of list 0.
  return {};
}

}  // namespace

std::span<const std::uint8_t> lesson_list(std::uint64_t list) {
  switch (list % 3) {
    case 0:
      return kList0;
    case 1:
      return kList1;
    default:
      return kList2;
  }
}

std::uint8_t LessonMenu::lesson() const {
  const auto entries = lesson_list(list);
  return entries[std::min<std::uint64_t>(row, entries.size() - 1)];
}

void LessonMenu::open_on(std::uint64_t lesson_number, std::uint32_t done) {
  // A number above 25 leaves the previous list and row in place.
  if (lesson_number <= 25) {
    const Place p = place_of(static_cast<std::uint8_t>(lesson_number));
    list = p.list;
    row = p.row;
  }
  open = true;
  ticks = 0;
  remark(done);
  scroll_to_row();
}

std::optional<std::uint8_t> LessonMenu::key(std::uint32_t kind, std::int32_t delta, std::uint32_t done) {
  if (kind == 0) {
    // A passed lesson takes two presses: the first only asks, the second returns it. Until
    // answered, movement is ignored.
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
  if (mark == kAsking) return std::nullopt;
  if (kind == 3) {
    const auto last = static_cast<std::int64_t>(lesson_list(list).size()) - 1;
    row =
        static_cast<std::uint64_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(row) + delta, 0, last));
    remark(done);
    scroll_to_row();
    return std::nullopt;
  }
  // Adding 3 keeps the sum non-negative: from list 0, delta -1 gives 2.
  list = static_cast<std::uint64_t>((static_cast<std::int64_t>(list % 3) + delta % 3 + 3) % 3);
  row = 0;
  scroll = 0;
  remark(done);
  return std::nullopt;
}

void LessonMenu::remark(std::uint32_t done) { mark = ((done >> lesson()) & 1u) != 0 ? kPassed : 0; }

void LessonMenu::scroll_to_row() {
  if (row < scroll) {
    scroll = row;
  } else if (row >= scroll + kVisibleRows) {
    // Scrolls just enough to make row the last visible one: row 4 from scroll 0 gives scroll 2.
    scroll = row - (kVisibleRows - 1);
  }
}

}  // namespace kovo_game::school_menu

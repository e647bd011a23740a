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
  if (lesson_number <= 25) {
    const Place p = place_of(static_cast<std::uint8_t>(lesson_number));
    list = p.list;
    row = p.row;
  }
  open = true;
  ticks = 0;
  mark = ((done >> lesson()) & 1u) != 0 ? 2 : 0;
  if (row < scroll) {
    scroll = row;
  } else if (row >= scroll + kVisibleRows) {
    scroll = row - (kVisibleRows - 1);
  }
}

}  // namespace kovo_game::school_menu

// The lessons menu drawn over a lessons match: its cursor state and the three lesson lists, and the
// pictures of the menu cut from the front end's common sheets at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kovo_game/look/look.hpp"

namespace kovo_game::school_menu {

struct SchoolArt {
  look::Picture common0_t6_f4;  // sheet 0, picture 6, frame 4
  look::Picture common0_t6_f5;  // sheet 0, picture 6, frame 5
};

// The three lists of the 26 lessons, in display order.
inline constexpr std::array<std::uint8_t, 8> kList0{0, 1, 2, 3, 4, 5, 6, 14};
inline constexpr std::array<std::uint8_t, 5> kList1{7, 8, 9, 10, 11};
inline constexpr std::array<std::uint8_t, 13> kList2{12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
[[nodiscard]] std::span<const std::uint8_t> lesson_list(std::uint64_t list);

// The menu's state; all zero is closed on list 0, row 0.
struct LessonMenu {
  std::uint64_t list = 0;    // 0..2
  std::uint64_t row = 0;     // cursor row within the list
  std::uint64_t scroll = 0;  // first of the three visible rows
  std::uint64_t ticks = 0;   // frames counted while open
  std::uint8_t mark = 0;     // the lesson under the cursor: 0 not passed, 1 asking again, 2 passed
  bool open = false;
  friend bool operator==(const LessonMenu&, const LessonMenu&) = default;

  // Opens the menu with the cursor on `lesson` (a number past 25 keeps the cursor), `ticks` 0, the
  // mark from `done` (bit i: lesson i passed) and the row scrolled into view.
  void open_on(std::uint64_t lesson, std::uint32_t done);
  // The lesson under the cursor: entry min(row, length - 1) of the current list.
  [[nodiscard]] std::uint8_t lesson() const;
};

}  // namespace kovo_game::school_menu

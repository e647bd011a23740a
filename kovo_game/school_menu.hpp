// The lessons menu drawn over a lessons match: its cursor state and the three lesson lists, and the
// pictures of the menu cut from the front end's common sheets at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
  // One menu command over the passed lessons `done`: `kind` 0 confirm, 1 back, 3 a move of
  // `delta` rows, any other a switch of `delta` lists. A passed lesson asks once (mark 1) before
  // a second confirm starts it; back stops asking; while asking moves and switches are ignored.
  // Moves clamp to the list, switches wrap around the three lists and start at the top. Answers
  // the lesson to start.
  std::optional<std::uint8_t> key(std::uint32_t kind, std::int32_t delta, std::uint32_t done);
  // The lesson under the cursor: entry min(row, length - 1) of the current list.
  [[nodiscard]] std::uint8_t lesson() const;

  static constexpr std::uint8_t kAsking = 1, kPassed = 2;

 private:
  void remark(std::uint32_t done);
  void scroll_to_row();
};

}  // namespace kovo_game::school_menu

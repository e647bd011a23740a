// The lessons menu drawn over a lessons match: its cursor state and key rules, the three lesson
// lists with each lesson's place and texts, the page it draws (laid out by game-side layout 2)
// and the image nodes that show it, and the pictures of its rows cut from the front end's common
// sheet at start-up.
//
// The page's elements of layout 2:
//   69 legend (moved to 539, 407)   70 lessons complete      71 description title
//   72 page title                   74 list title            79, 80, 81 the three visible rows
//   82, 83 list arrows              84, 85 scroll arrows     86 description
// Positions are in the 640 x 480 screen space; colour words have red in the lowest byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::school_menu {

// The row box and the passed mark, cut at start-up with the rest of the front end's art.
using SchoolArt = art::SchoolArt;

inline constexpr std::size_t kLessons = 26;

// --- The lessons ---

// The three lists of the 26 lessons, in display order.
inline constexpr std::array<std::uint8_t, 8> kList0{0, 1, 2, 3, 4, 5, 6, 14};
inline constexpr std::array<std::uint8_t, 5> kList1{7, 8, 9, 10, 11};
inline constexpr std::array<std::uint8_t, 13> kList2{12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
inline constexpr std::array<std::span<const std::uint8_t>, 3> kLessonLists{kList0, kList1, kList2};
// List `list` modulo 3.
[[nodiscard]] std::span<const std::uint8_t> lesson_list(std::uint64_t list);

// Each lesson's list and row.
struct Place {
  std::uint8_t list = 0;
  std::uint8_t row = 0;
};
inline constexpr std::array<Place, kLessons> kLessonPlace{{
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 0}, {1, 1}, {1, 2}, {1, 3},  {1, 4},  {2, 0},
    {2, 1}, {0, 7}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {2, 10}, {2, 11}, {2, 12},
}};

// Each lesson's game texts (lines of "school.txt", game file 0x5A) and its prompt's button
// selector (255: none).
struct LessonText {
  std::uint16_t name = 0;
  std::uint16_t about = 0;       // the description while the lesson is not passed
  std::uint16_t done_about = 0;  // and once it is
  std::uint16_t hint = 0;        // the prompt's second line
  std::uint16_t goal = 0;        // the prompt's first line
  std::uint16_t button = 0;
};
[[nodiscard]] constexpr std::uint16_t school_text(std::uint8_t line) { return 0x5A00 | line; }
inline constexpr std::uint16_t kNoButton = 255;
[[nodiscard]] constexpr LessonText lesson_text(std::uint8_t name, std::uint8_t about, std::uint8_t done_about,
                                               std::uint8_t hint, std::uint8_t goal, std::uint16_t button) {
  return {school_text(name), school_text(about), school_text(done_about),
          school_text(hint), school_text(goal),  button};
}
inline constexpr std::array<LessonText, kLessons> kLessonTexts{{
    lesson_text(2, 45, 89, 110, 121, 0),           lesson_text(3, 46, 90, 110, 122, 1),
    lesson_text(4, 47, 91, 110, 123, 1),           lesson_text(5, 48, 92, 111, 124, 1),
    lesson_text(13, 73, 78, 111, 132, 1),          lesson_text(6, 49, 93, 110, 125, 0),
    lesson_text(7, 50, 94, 110, 126, 2),           lesson_text(9, 51, 95, 110, 128, 0),
    lesson_text(10, 52, 96, 110, 129, 2),          lesson_text(11, 53, 97, 110, 130, 3),
    lesson_text(35, 36, 80, 113, 154, 2),          lesson_text(12, 72, 77, 113, 131, 3),
    lesson_text(18, 54, 99, 112, 137, 1),          lesson_text(19, 55, 100, 114, 138, 1),
    lesson_text(20, 56, 101, 113, 139, 1),         lesson_text(22, 57, 103, 110, 141, 6),
    lesson_text(23, 58, 104, 115, 142, kNoButton), lesson_text(14, 75, 79, 110, 133, 0),
    lesson_text(37, 61, 82, 113, 155, 0),          lesson_text(39, 62, 83, 117, 156, 0),
    lesson_text(24, 59, 105, 116, 143, 2),         lesson_text(25, 60, 106, 116, 144, 1),
    lesson_text(41, 44, 86, 158, 157, 7),          lesson_text(28, 66, 109, 110, 28, 4),
    lesson_text(26, 64, 107, 111, 26, 5),          lesson_text(27, 65, 108, 113, 27, 1),
}};

// --- The menu ---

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
  static constexpr std::uint64_t kVisibleRows = 3;

 private:
  void remark(std::uint32_t done);
  void scroll_to_row();
};

// --- The page ---

inline constexpr std::int32_t kLayout = 2;
// Colours handed to the font renderer.
inline constexpr std::uint32_t kCursorColour = 0xFF00ACFB;
inline constexpr std::uint32_t kRowColour = 0xFFC0AD91;
inline constexpr std::uint32_t kLight = 0xFFD7F4F6;
inline constexpr std::uint32_t kDescriptionTitle = 0xFFBBDCDC;
inline constexpr look::Shadow kTitleShadow{0xFF350704, 0xFF9E493E};
// The panel's accent, frame and rim, 0xRRGGBB; the instruction pages share them.
inline constexpr boards::Ink kInk{0x30398D, 0x00002E, 0x808E9C};

// The cursor's opacity level (0..255) `ticks` frames after opening: 255 down to 125 and back up
// every 52 frames.
[[nodiscard]] std::uint32_t pulse(std::uint64_t ticks);

// The page of `menu` over the passed lessons `done`; nothing without game-side layout 2. A
// missing element, text or picture leaves out only the pieces that need it.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, const SchoolArt* row_art,
                                              const LessonMenu& menu, std::uint32_t done);

// `text` broken into lines of at most `width` units in font `font` drawn at `scale`: the two
// characters "\n" break a line; the words of each line are its runs between Unicode white space;
// the first word of a line is never measured, so a word wider than the width keeps a line of its
// own. The lines are joined with line feeds. A font not in `fonts` gives the text unchanged.
[[nodiscard]] std::string wrap(std::span<const kovo_assets::font::Font> fonts, std::size_t font,
                               std::string_view text, float scale, float width);

// One lessons-menu image node: slot n shows piece n of the list last shown.
struct MenuSlot {
  std::uint32_t slot = 0;
};
using SlotNodes = engine::Query<const MenuSlot&, engine::ImageNode&, engine::Node&, engine::Visibility&>;

// Brings the menu's nodes in line with `pieces`: slot n takes piece n and is shown, the other
// nodes are hidden; missing slots are spawned (z index 300 + slot, gone when Playing is left).
void show(engine::Commands& commands, SlotNodes& nodes, std::span<const look::Piece> pieces);

}  // namespace kovo_game::school_menu

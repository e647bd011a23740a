// The lesson prompt over the HUD and the lesson instruction page: the state the lesson referee and
// the lessons menu fill, and the fixed-step timer and the drawing animate and show.
#pragma once

#include <cstdint>
#include <optional>

namespace kovo_game::school_prompt {

// The two-line prompt; all zero is hidden.
struct Prompt {
  std::optional<std::uint64_t> button;         // glyph frame drawn after line 2
  std::optional<std::uint64_t> second_button;  // a second glyph frame, drawn after a "+"
  std::uint32_t shows = 0;                     // times filled for the running lesson
  std::uint16_t goal_line = 0;                 // game-side text id of line 1
  std::uint16_t hint_line = 0;                 // game-side text id of line 2
  bool shown = false;
  bool goal_shown = false;
  std::uint8_t fade = 0;  // opacity = fade / 255
  friend bool operator==(const Prompt&, const Prompt&) = default;
};

// A full-screen instruction page; all zero is hidden.
struct Page {
  std::uint32_t ticks = 0;     // fixed ticks since the last phase change
  std::uint8_t phase = 0;      // 0 waiting, 1 counting down, 2 go
  std::uint8_t countdown = 0;  // 3, 2, 1 in phase 1
  bool shown = false;
  std::uint8_t page = 0;  // 26..30
  friend bool operator==(const Page&, const Page&) = default;
};

// One fixed tick of both: a shown prompt fades by 4 in 8 bits (255 down to 3, then 255 again: a
// 64-tick cycle); a shown page's phase timer, by the count before this tick: waiting 60 ticks,
// then counting down 3, 2, 1 at 60 ticks each, then "go" until the count passes 240.
void step(Prompt& prompt, Page& page);

}  // namespace kovo_game::school_prompt

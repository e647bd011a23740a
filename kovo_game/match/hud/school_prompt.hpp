// The lesson prompt over the HUD and the lesson instruction page: the state the lesson referee
// and the lessons menu fill, the fixed-step timer that animates them, the prompt's drawing and
// the page's pieces.
//
// The pages (texts of "school.txt"):
//   page  title  body  extra
//   26    29     67    the HUD's meter, empty
//   27    30     68    a target marker
//   28    31     69    the countdown
//   29    32     70    the HUD's meter a quarter full, with points
//   30    33     71    the HUD's meter full
// Positions are in the 640 x 480 screen space; colour words have red in the lowest byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/writer.hpp"

namespace kovo_game::school_prompt {

// A lesson's button selector (0..9) to its frame of the look's button-glyph sheet; a selector
// above 9 has no glyph.
inline constexpr std::array<std::uint8_t, 10> kButtonGlyphs{3, 0, 1, 2, 18, 18, 15, 17, 14, 16};
[[nodiscard]] std::optional<std::uint64_t> button_glyph(std::uint64_t selector);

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

  // The prompt's pieces when it is shown: the goal line at (56, 334) when it is shown, the hint
  // line at y 360 and after it its glyphs, all at the fade's opacity. Without `gm` the lines are
  // empty.
  void draw(hud::Writer& writer, std::vector<look::Piece>& pieces, const boards::Gm* gm) const;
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

// What a page draws beyond the look and the game texts; each part may be missing.
struct PageArt {
  std::optional<look::Picture> badge;    // the away team's HUD badge
  std::optional<look::ImageHandle> hud;  // the HUD sheet
  // The target marker's disc, ring quarter and second disc.
  std::optional<std::array<look::Picture, 3>> marker;
};

// The shown page's pieces: backdrop, panel, title, body, the page's extra and the line that
// says which button continues. Nothing while the page is hidden.
[[nodiscard]] std::vector<look::Piece> page_pieces(const look::Look& look, const boards::Gm& gm,
                                                   look::Labels& labels,
                                                   engine::Assets<engine::Image>& images,
                                                   boards::Panels& panels, const Page& page,
                                                   const PageArt& art);

// The page body's wrap for font `font` at `width`: "\n" breaks a line; a line's words are split
// at single spaces (two spaces give an empty word) and joined with one space; the first word of a
// line is never measured.
[[nodiscard]] std::string wrap(const kovo_assets::font::Font& font, std::string_view text, float width);

}  // namespace kovo_game::school_prompt

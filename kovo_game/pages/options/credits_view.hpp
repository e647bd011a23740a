// The credits roll: the disc's credits rising slowly up the credits page, fading in near the
// bottom edge and out near the top, under the heading "Credits" and over a backdrop fading in.
// The text is one entry of the C0FB container "/CREDITS/XCREDITS.BIN" (UTF-16 little-endian):
//   offset 0  2  C0 FB
//          4  2  entry count, big-endian
//          6  .. entries: offset (3 bytes, big-endian), size (3 bytes, big-endian), name ended by 0
// The page's flag byte picks entry 0 when odd and entry 2 when even. Any fault of the container
// gives a roll without rows: after the pause and the fade the heading rises alone.
//
// Timeline, 60 steps a real second: 18 steps of pause, the backdrop fading in by 6 a step, the
// heading placed at y 530, then every line rising 0.8 a step with rows following as space opens.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::credits {

// One line of the credits file: its tab-separated cells, trimmed, and its style character.
struct Row {
  std::vector<std::string> cells;
  std::uint16_t style = 0;
  friend bool operator==(const Row&, const Row&) = default;
};

// One line on screen.
struct Line {
  std::optional<std::size_t> cell;  // the row it shows; none for the heading
  std::size_t column = 1;           // the row's cell, from 1
  float y = 0.0f;                   // top, in 640 x 480 units
  float height = 0.0f;              // the font's height
  std::uint16_t style = 0;          // 1 for the heading
  std::uint8_t alpha = 0;
  friend bool operator==(const Line&, const Line&) = default;
};

inline constexpr std::uint16_t kHeading = 1;

// The roll (kept in the menus while the credits page is on top).
struct Roll {
  std::vector<Row> rows;
  std::vector<Line> lines;  // top to bottom
  std::size_t next_row = 0;
  std::uint64_t ticks = 0;
  double clock = 0.0;  // roll seconds consumed, 1/60 a step
  std::uint8_t variant = 0;
  bool started = false;
  bool finished = false;
  std::uint8_t fade = 0;  // the backdrop's opacity

  // One step of 1/60 s; the fonts' heights come from the look.
  void step(const look::Look& look);
  // The lines' text pieces, then the backdrop over (0, 224)-(640, 480) at the fade.
  [[nodiscard]] std::vector<look::Piece> pieces(
      look::Labels& labels, const look::Look& look, engine::Assets<engine::Image>& images,
      const std::optional<engine::Handle<engine::Image>>& backdrop) const;
};

inline constexpr std::string_view kFile = "/CREDITS/XCREDITS.BIN";

// The UTF-16 little-endian text as rows (an odd last byte is ignored, a leading byte-order mark
// skipped, bad sequences U+FFFD).
[[nodiscard]] std::vector<Row> rows(std::span<const std::uint8_t> text);
// The rows of the container's entry for flag byte `variant`; none for any fault.
[[nodiscard]] std::vector<Row> rows_of(std::span<const std::uint8_t> file, std::uint8_t variant);

}  // namespace kovo_game::credits

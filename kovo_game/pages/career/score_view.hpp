// The records page: its ten categories' cells (the first legends, the win table and the eight
// high-score tables of the story's records) and the win-loss cells "12W-3L" and ".800 W%" from the
// disc's templates in "score.txt" (lines 24 and 25), or the built-in ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_game/look/look.hpp"
#include "kovo_sim/career/records.hpp"

namespace kovo_game::score_view {

// The two text makers of one look.
struct Cells {
  std::string record_template;      // "%1d" wins, "%2d" losses
  std::string percentage_template;  // "%1S" the value, "%%%%" a percent sign

  // "%1dW-%2dL" filled in decimal.
  [[nodiscard]] std::string record(std::uint32_t wins, std::uint32_t losses) const;
  // ".000" without games, "1.000" without losses or when the rounded share reaches 1000, else "."
  // and the share in thousandths (single precision, halves up) as three digits; trailing white
  // space removed.
  [[nodiscard]] std::string percentage(std::uint32_t wins, std::uint32_t losses) const;
};
[[nodiscard]] Cells cells(const look::Look& look);

// The categories: 0 the first legends, 1 the win table, 2 to 9 high-score tables 0 to 7.
inline constexpr std::size_t kCategories = 10;
// A category's title line of "score.txt": 0, 2, then 3 to 10.
[[nodiscard]] std::size_t title_line(std::size_t category);

// The two colours of the cells (red in the lowest byte): names, and numbers and records.
inline constexpr std::uint32_t kNameColour = 0xFFBEA088;   // 136, 160, 190
inline constexpr std::uint32_t kValueColour = 0xFFBBDCDC;  // 220, 220, 187

// One text of a category, its top at y, aligned to x: 0 starting there, 1 centred, 2 ending there.
struct Cell {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t colour = kNameColour;
  std::uint8_t align = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};
// The cells of category `category` in drawing order; none past the last.
//   0: legend i: its name (with the nickname put in) centred on x 320 at y 127.5 + 51 i, and at
//      y 150 + 51 i the win-loss text from x 230 and the percentage from x 350;
//   1: win row i at y 133 + 24 i: the name ending at 280, win-loss from 300, percentage from 420;
//   2..9: row i of table category - 2 at y 133 + 24 i: the name ending at 310, the value grouped by
//      thousands from 330.
[[nodiscard]] std::vector<Cell> table(const look::Look& look,
                                      const kovo_sim::career::records::Records& records,
                                      std::size_t category);
// A legend's name as the page shows it: with a nickname, the name's first word, a space, the
// nickname in double quotes, a space and the rest of the name, trailing white space removed.
[[nodiscard]] std::string legend_name(std::string_view name, std::string_view nickname);
// A number with a comma before every group of three digits from the right: 1234567 "1,234,567".
[[nodiscard]] std::string thousands(std::uint64_t n);

// The template with each marker replaced in one pass over it: a replacement is never read again
// for markers. Markers are tried in the order given at each position.
[[nodiscard]] std::string fill(std::string_view text,
                               const std::vector<std::pair<std::string_view, std::string>>& markers);

}  // namespace kovo_game::score_view

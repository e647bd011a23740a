// The win-loss cells of the records pages: "12W-3L" and ".800 W%" from the disc's templates in
// "score.txt" (lines 24 and 25), or the built-in ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_game/look/look.hpp"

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

// The template with each marker replaced in one pass over it: a replacement is never read again
// for markers. Markers are tried in the order given at each position.
[[nodiscard]] std::string fill(std::string_view text,
                               const std::vector<std::pair<std::string_view, std::string>>& markers);

}  // namespace kovo_game::score_view

// The pass-out rows of the pass table (83 to 90): the moves that toss the ball off the guard's head
// or off the backboard instead of passing it to a hand. A toss to oneself leaves the hand at the
// row's own release tick (the pass table carries none for these rows), from the hand the move shows
// at its toss frame, and the thrower then holds the move for the row's hold ticks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim::body::timing {

struct PassOutRow {
  std::uint8_t release = 0;     // tick of the move at which a toss to oneself leaves the hand
  std::uint8_t toss_frame = 0;  // frame of the move whose hand the toss leaves from
  std::uint8_t hold = 0;        // ticks the thrower holds the move once his toss has played out
};

inline constexpr std::size_t kFirstPassOutRow = 83;
inline constexpr std::array<PassOutRow, 8> kPassOutRows{{
    {20, 21, 6},
    {20, 21, 6},
    {14, 15, 2},
    {32, 24, 2},
    {20, 21, 6},
    {15, 31, 12},
    {21, 34, 15},
    {24, 54, 12},
}};

[[nodiscard]] constexpr bool is_pass_out_row(std::size_t row) noexcept {
  return row >= kFirstPassOutRow && row < kFirstPassOutRow + kPassOutRows.size();
}

// The row's values; null outside rows 83..90.
[[nodiscard]] constexpr const PassOutRow* pass_out_row(std::size_t row) noexcept {
  return is_pass_out_row(row) ? &kPassOutRows[row - kFirstPassOutRow] : nullptr;
}

}  // namespace kovo_sim::body::timing

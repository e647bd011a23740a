// The console's display copy as a screenshot shows it. Every screen but a match's special-move
// trail goes through the plain copy (alpha 127, colour 127, dithered): each frame's value at
// 127/128, blended at 127/128 over the picture shown before and stored in 16 bits through the
// dither matrix. A frame that holds still leaves, within two frames, a picture that the copy
// keeps as it is; which of the (at most two) such values a pixel settles on depends on the picture
// shown before it, so the tests ask whether a value is one the copy keeps.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kovo_game_test {

// One plain copy of a channel: the frame's value `s` over the shown value `shown` at pixel (x, y),
// counted from the picture's top left.
inline int plain_copy(int s, int shown, std::uint32_t x, std::uint32_t y) {
  static constexpr int kDither[4][4] = {{0, -4, 1, -3}, {-2, 2, -1, 3}, {1, -3, 0, -4}, {-1, 3, -2, 2}};
  const int c = std::min(s * 127 / 128, 255);
  // floor((c - shown) x 127 / 128), also below zero
  const int step = (c - shown) * 127;
  const int blended = std::clamp((step >= 0 ? step / 128 : -((-step + 127) / 128)) + shown, 0, 255);
  return std::clamp(blended + kDither[y % 4][x % 4], 0, 255) / 8 * 8;
}

// Whether pixel (x, y) shows `got` for a still frame of colour `frame`: per channel, some frame
// value within `slack` of the frame's (for pictures that are scaled or filtered on the way) whose
// copy keeps `got` as it is.
inline testing::AssertionResult shows(const std::array<int, 3>& frame, const std::array<int, 3>& got,
                                      std::uint32_t x, std::uint32_t y, int slack = 0) {
  for (int c = 0; c < 3; ++c) {
    bool kept = false;
    for (int s = std::max(frame[c] - slack, 0); s <= std::min(frame[c] + slack, 255) && !kept; ++s)
      kept = plain_copy(s, got[c], x, y) == got[c];
    if (!kept)
      return testing::AssertionFailure()
             << fmt::format("({}, {}) shows {}, {}, {}: no plain copy of {}, {}, {}", x, y, got[0], got[1],
                            got[2], frame[0], frame[1], frame[2]);
  }
  return testing::AssertionSuccess();
}

}  // namespace kovo_game_test

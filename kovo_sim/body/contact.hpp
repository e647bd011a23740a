// How far a body overlapping a backboard is pushed back out of it.
#pragma once

#include <array>
#include <optional>

#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::body::contact {

struct BoardPush {
  std::optional<std::array<float, 2>> push;  // (x, z) in feet
  bool behind = false;                       // the body is behind the board, under it, head up
  bool operator==(const BoardPush&) const = default;
};

// The push of the board on side `side` (+1 or -1; its plane at x = 38 x side) on a body at
// `point` (x, z) with its placed `pose`. `top` is the body's top height and `rise` its vertical
// speed: a body below 11.5 ft that is not rising is never pushed. With `full_body` the hands, knees
// and feet (bones 15, 19, 2, 6, 3, 7) stand in for the point where they lie nearer the centre line
// or, raised above 9.5 ft, nearer the board; a body 4.4 ft or more off the centre line is never
// pushed. The push grows with the overlap up to a width of 1.4 ft (narrowing past 3 ft off the
// centre line), scaled by top / 11.5 below 11.5 ft.
[[nodiscard]] BoardPush board_push(std::array<float, 2> point, const pose::WorldPose& pose, bool full_body,
                                   float top, float side, float rise) noexcept;

}  // namespace kovo_sim::body::contact

// The match view's markers and the console's own arctangent that the camera yaw goes through.
#pragma once

#include <cstddef>

namespace kovo_game::view {

// Marks the match camera entity: its local transform and its camera give each person's yaw word
// and off-screen bits.
struct SidelineCamera {};
// Marks the scene entity that shows World player `index`.
struct SimPlayer {
  std::size_t index = 0;
};

// The console's arctangent in radians, evaluated through an arcsine series in the console's
// arithmetic (products and sums cut toward zero, the smaller addend's low bits dropped):
//   s = a x a; t = s / (s + 1) for |a| <= 1, else 1 / (s + 1)
//   p = ((((t x 0.0549847297 + 0.0520050302) x t + 0.0676585063) x t + 0.167702273) x t + 1)
//   h = p x sqrt(t)
//   a < -1: h - pi/2; a > 1: pi/2 - h; else h with the sign of a.
// Divisions and the square root are ordinary single-precision operations.
[[nodiscard]] float native_camera_atan(float a);

}  // namespace kovo_game::view

/*
 * Computes an arctangent from a polynomial in a reduced argument, with each product and sum going
 * through the console float helpers.
 */
#include "kovo_game/view.hpp"

#include <cmath>
#include <cstddef>

#include "base/console_float.hpp"

namespace kovo_game::view {

namespace {

// The camera's arithmetic leaves an infinite or NaN result as rounded.
constexpr auto kKeep = kovo_base::ConsoleOverflow::infinity;

float mul(float a, float b) { return kovo_base::console_mul(a, b, kKeep); }
float add(float a, float b) { return kovo_base::console_add(a, b, kKeep); }

constexpr float kHalfPi = 1.57079637f;

}  // namespace

float native_camera_atan(float a) {
  const float s = mul(a, a);
  // Keeps t at or below one half. For a = 2, t is 0.2 and h about 0.464, the arctangent of 1/2;
  // the result is kHalfPi - h, about 1.107.
  const float t = std::fabs(a) > 1.0f ? 1.0f / add(s, 1.0f) : s / add(s, 1.0f);
  float p = mul(t, 0.0549847297f);
  p = add(p, 0.0520050302f);
  p = mul(p, t);
  p = add(p, 0.0676585063f);
  p = mul(p, t);
  p = add(p, 0.167702273f);
  p = mul(p, t);
  p = add(p, 1.0f);
  const float h = mul(p, std::sqrt(t));
  if (a < -1.0f) return add(h, -kHalfPi);
  if (a > 1.0f) return add(-h, kHalfPi);
  return a < 0.0f ? -h : h;
}

}  // namespace kovo_game::view

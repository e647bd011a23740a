/*
 * Computes arctangents, sines and an arc sine in single precision from fixed polynomials. The
 * sines first pass the angle through reduce, run a polynomial on the small remainder and let the
 * quadrant number pick the function and sign. The arctangent and arc sine share poly, whose
 * argument is a squared sine of at most about a half. Regrouping a formula can change the last
 * bits of a result.
 */
#include "base/console_math.hpp"

#include <cmath>
#include <cstdint>

#include "base/num.hpp"

namespace kovo_base::console {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// The arctangent's polynomial, innermost term first.
float poly(float u) noexcept {
  float p = 0.05498473f * u + 0.05200503f;
  p = p * u + 0.06765851f;
  p = p * u + 0.16770227f;
  return p * u + 1.0f;
}

// Quadrant k of x (nearest, halves away from zero) and the remainder r = x - k pi/2.
struct Reduced {
  std::int32_t k;
  float r;
};
Reduced reduce(float x) noexcept {
  const float half = x < 0.0f ? -0.5f : 0.5f;
  // A half with x's own sign, added before the cut toward zero, rounds to nearest: x = 2 gives
  // 1.77, so k = 1 and r is about 0.43.
  const std::int32_t k = sat_cast<std::int32_t>(x * 0.63661975f + half);
  return {k, static_cast<float>(k) * -1.5707964f + x};
}

float head_sine_poly(float r) noexcept {
  const float r2 = r * r;
  return r + r * r2 * (-0.16666667f + r2 * (0.008333334f + r2 * (-0.0001984127f + r2 * 2.7557319e-6f)));
}
float head_cosine_poly(float r) noexcept {
  const float r2 = r * r;
  return 1.0f + r2 * (-0.5f + r2 * (0.041666668f + r2 * (-0.0013888889f + r2 * 2.4801588e-5f)));
}

}  // namespace

float atan(float x) noexcept {
  const float xx = x * x;
  // This is the squared sine of the angle, or of its complement once |x| passes 1. The constant
  // numerator also makes an overflowing xx give 0 instead of infinity over infinity.
  const float u = (std::fabs(x) > 1.0f ? 1.0f : xx) / (xx + 1.0f);
  const float p = poly(u) * std::sqrt(u);
  if (x < -1.0f) return p - kHalfPi;
  if (x > 1.0f) return kHalfPi - p;
  if (x < 0.0f) return -p;
  return p;
}

float atan2(float y, float x) noexcept {
  if (x == 0.0f) {
    if (y > 0.0f) return kHalfPi;
    if (y < 0.0f) return -kHalfPi;
    return y;
  }
  const float a = console::atan(y / x);
  if (x < 0.0f) return y > 0.0f ? a + kPi : a - kPi;
  return a;
}

std::array<float, 2> head_sin_cos(float x) noexcept {
  const Reduced red = reduce(x);
  const float s = head_sine_poly(red.r);
  // The positive root fits while r stays within about pi/4 of zero, where the cosine is positive.
  const float co = std::sqrt(1.0f - s * s);
  switch (rem_euclid(red.k, 4)) {
    case 0:
      return {s, co};
    case 1:
      return {co, -s};
    case 2:
      return {-s, -co};
    default:
      return {-co, s};
  }
}

float head_sin(float x) noexcept {
  const Reduced red = reduce(x);
  const std::int32_t quadrant = rem_euclid(red.k, 4);
  const float v = (quadrant & 1) == 0 ? head_sine_poly(red.r) : head_cosine_poly(red.r);
  return quadrant >= 2 ? -v : v;
}

float head_asin(float s) noexcept {
  if (std::fabs(s) <= 0.70710677f) return s * poly(s * s);
  const float c2 = 1.0f - s * s;
  if (s > 0.70710677f) return kHalfPi - poly(c2) * std::sqrt(c2);
  return poly(c2) * std::sqrt(c2) - kHalfPi;
}

float rim_sin(float x) noexcept {
  const Reduced red = reduce(x);
  const float r = red.r;
  const float u = r * r;
  float s = 0.0f;
  if ((red.k & 1) == 0) {
    s = ((((2.7557319e-6f * u - 0.0001984127f) * u + 0.008333334f) * u - 0.16666667f) * u) * r + r;
  } else {
    s = (((2.4801588e-5f * u - 0.0013888889f) * u + 0.041666668f) * u - 0.5f) * u + 1.0f;
  }
  // Negative quadrants work too: in two's complement k = -1 has bit 1 set, just as 3 does.
  return (red.k & 2) != 0 ? -s : s;
}

}  // namespace kovo_base::console

// The match camera's arithmetic, as the console's camera code computes it. Its float unit cuts
// every product and sum toward zero and shifts the smaller addend into place before a sum, losing
// the bits that fall off; its vector unit forms a matrix-times-vector product the same way, without
// the shift. The camera routines here and in the row camera and camera manager use these operations
// where the console did, so framing, zoom and shot choice come out as on the console.
//
//   mul, add, sub  a x b, a + b and a - b in the float unit (an infinite or NaN result is left as
//                  rounded, never made the largest finite value)
//   cut            an exact double sum cut toward zero, for the unaligned sums of the vector unit
//
// This file and its users are compiled without fused multiply-adds: the tests compare bits.
#pragma once

#include <array>
#include <cstdint>

#include "base/console_float.hpp"

namespace kovo_game::view {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
// Four columns m0, m1, m2, m3; m3 is the translation.
using Mat4 = std::array<Vec4, 4>;

// --- The float unit's operations ------------------------------------------------------------------
[[nodiscard]] inline float mul(float a, float b) {
  return kovo_base::console_mul(a, b, kovo_base::ConsoleOverflow::infinity);
}
[[nodiscard]] inline float add(float a, float b) {
  return kovo_base::console_add(a, b, kovo_base::ConsoleOverflow::infinity);
}
[[nodiscard]] inline float sub(float a, float b) {
  return kovo_base::console_sub(a, b, kovo_base::ConsoleOverflow::infinity);
}
[[nodiscard]] inline float cut(double exact) {
  return kovo_base::toward_zero(exact, kovo_base::ConsoleOverflow::infinity);
}

// --- The vector unit and the rotations built on it ------------------------------------------------
// out = ((m0 v.x + m1 v.y) + m2 v.z) + m3 v.w per element, each product and each sum cut toward
// zero; no operand is shifted before the sums.
[[nodiscard]] Vec4 vu_transform(const Mat4& m, const Vec4& v);
// The console's (sine, cosine) of t: a quadrant k = trunc(t x 2/pi +- 0.5) (the sign of t; beyond
// the integer range the nearest limit, NaN 0), r = t - k x pi/2, s = r P(r^2) with the degree-9
// Taylor polynomial, c = sqrt(1 - s x s); then (s, c), (c, -s), (-s, -c), (-c, s) by k mod 4. All
// in the float unit but the square root.
[[nodiscard]] std::array<float, 2> console_sin_cos(float t);
// The rotation by `angle` about the unit axis (x, y, z), in the float unit.
[[nodiscard]] Mat4 axis_rotation(const Vec3& axis, float angle);

// --- Projection into the console's 640 x 480 picture ----------------------------------------------
// A camera pose projects through one matrix: the rotations by roll 0, -pitch about x and -yaw about y
// in that order, then the move to the eye. It depends only on eye, pitch and yaw, so one serves every
// point of a pose, with the same bits as building it per point.
[[nodiscard]] Mat4 framing_matrix(const Vec3& eye, float pitch, float yaw);

struct Framing {
  bool valid = false;  // false: the point is behind the camera or within 0.5 ft of its plane
  float x = 0.0f;      // 0 the left edge, 640 the right
  float y = 0.0f;      // 0 the top, 480 the bottom
  bool operator==(const Framing&) const = default;
};
// Where `point` falls in the picture of a camera whose matrix is `m` and lens scale `e` (the
// tangent of half the vertical field of view).
[[nodiscard]] Framing project(const Mat4& m, const Vec3& point, float e);
// The same for a pose: eye, pitch (positive looks down), yaw (0 looks along +z, positive turns
// toward +x) and lens scale. A yaw that is a sum is formed with `add` by the caller.
[[nodiscard]] Framing framing_projection(const Vec3& eye, const Vec3& point, float pitch, float yaw, float e);

// --- Angles ---------------------------------------------------------------------------------------
// The console's arctangent in radians, in -pi/2..pi/2, evaluated through an arcsine series in the
// float unit:
//   s = a x a; t = s / (s + 1) for |a| <= 1, else 1 / (s + 1)
//   p = ((((t x 0.0549847297 + 0.0520050302) x t + 0.0676585063) x t + 0.167702273) x t + 1)
//   h = p x sqrt(t)
//   a < -1: h - pi/2; a > 1: pi/2 - h; else h with the sign of a.
// Divisions and the square root are ordinary single-precision operations.
[[nodiscard]] float native_camera_atan(float a);

struct Heading {
  float yaw = 0.0f;    // 0 along +z, positive toward +x, -pi..pi
  float pitch = 0.0f;  // positive looks down
  bool operator==(const Heading&) const = default;
};
// The camera's angles toward the direction (dx, dy, dz), in ordinary arithmetic but for the
// arctangent: yaw = atan(dx / dz), moved by pi toward dx's side when dz < 0 (+pi for dx > 0, -pi
// otherwise), +-pi/2 by the sign of dx when dz = 0 (0 for dx = 0); pitch = -atan(dy / |(dx, dz)|),
// -+pi/2 by the sign of dy straight up or down (0 for no direction at all).
[[nodiscard]] Heading heading(const Vec3& d);

// --- The camera's small state machines ------------------------------------------------------------
// One bounded step of `value` toward `target`: value + step while the step does not reach the
// target (|value - target| >= |step| and step != 0); otherwise 0 for a zero target or, with
// `stop_on_reverse`, for a value on the other side of zero from the target, else the value as it
// is. The caller gives the step its sign.
[[nodiscard]] float velocity_step(bool stop_on_reverse, float value, float target, float step);

// The row camera's vertical shake: a sine of `frequency` / 2 half-waves over `length` ticks, its
// count running down from count - 1 to 1 (the last tick and a count of 0 give no offset). In
// ordinary single precision; the sine's turn reduction subtracts whole turns exactly (std::fmod by
// the float 2 pi), which the console's code does not pin down.
struct RowShake {
  float amplitude = 0.0f;  // feet
  std::uint16_t count = 0;
  std::uint16_t length = 0;
  std::uint16_t frequency = 0;
  // This tick's vertical offset; advances the count.
  float next();
  bool operator==(const RowShake&) const = default;
};

// The camera's own random generator: six words read as one 192-bit number, w0 the most significant.
struct NativeWideRandom {
  std::array<std::uint32_t, 6> w{4063039062u, 2284922601u, 3324304687u, 117621916u, 2654289789u, 1876900708u};
  // Advances the generator and returns a value in [0, 1] (values within 64 of 2^31 give 1.0).
  float unit();
  bool operator==(const NativeWideRandom&) const = default;
};

}  // namespace kovo_game::view

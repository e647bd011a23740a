// The console game's own arctangent and sine routines, copied on purpose where the game's numbers
// must come out as the console computed them: fixed polynomials in single precision, in the order
// written, slightly different from the true functions and from the portable math (base/math.hpp).
//
//   atan, atan2   its arctangent: the stick and d-pad headings, the restart spots, the tip-off's
//                 aim, the rebound's turn toward the ball, the referee's and the head look's angles
//   head_sin_cos, head_sin, head_asin
//                 the head look's sine, cosine and arc sine
//   rim_sin       the rim's sine, for the dip and shake of a hit rim
//
// Compiled once in kovo_base (without fused multiply-adds), so every package gets the same bits.
#pragma once

#include <array>

namespace kovo_base::console {

// --- The arctangent ----------------------------------------------------------------------------
// With P(u) = ((((0.05498473 u + 0.05200503) u + 0.06765851) u + 0.16770227) u + 1) and
// u = (|x| > 1 ? 1 : x x x) / (x x x + 1): x < -1 gives P(u) sqrt(u) - pi/2, x > 1 gives
// pi/2 - P(u) sqrt(u), x < 0 gives -P(u) sqrt(u), else P(u) sqrt(u). atan(+-inf) = +-pi/2; NaN
// gives NaN.
[[nodiscard]] float atan(float x) noexcept;
// The angle of (x, y) in -pi..pi: atan(y / x), moved by pi toward y's side (-pi when y is not
// positive) when x < 0. On x = 0 (either sign): pi/2 for y > 0, -pi/2 for y < 0, and y itself
// otherwise (a zero keeps its sign; a NaN stays NaN, which a heading in steps takes as 0).
// Court headings are atan2(dx, dz).
[[nodiscard]] float atan2(float y, float x) noexcept;

// --- The head look's sine, cosine and arc sine -------------------------------------------------
// The quadrant k = trunc(x x 0.63661975 +- 0.5) (the sign of x) and r = float(k) x -1.5707964 + x;
// S(r) = r + r r^2 (-0.16666667 + r^2 (0.008333334 + r^2 (-0.0001984127 + r^2 2.7557319e-6))),
// C(r) = 1 + r^2 (-0.5 + r^2 (0.041666668 + r^2 (-0.0013888889 + r^2 2.4801588e-5))).
// The (sine, cosine) pair: s = S(r), c = sqrt(1 - s^2), then (s, c), (c, -s), (-s, -c), (-c, s) by
// k mod 4.
[[nodiscard]] std::array<float, 2> head_sin_cos(float x) noexcept;
// S(r) for an even k, C(r) for an odd one, negated when k mod 4 is 2 or 3.
[[nodiscard]] float head_sin(float x) noexcept;
// s P(s^2) for |s| <= 0.70710677 (P the arctangent's polynomial above), else
// +-(pi/2 - P(1 - s^2) sqrt(1 - s^2)) by the sign of s.
[[nodiscard]] float head_asin(float s) noexcept;

// --- The rim's sine ----------------------------------------------------------------------------
// The same quadrant reduction with the polynomials in the rim code's own order:
// ((((2.7557319e-6 u - 0.0001984127) u + 0.008333334) u - 0.16666667) u) r + r for an even k and
// (((2.4801588e-5 u - 0.0013888889) u + 0.041666668) u - 0.5) u + 1 for an odd one (u = r^2),
// negated when bit 1 of k is set.
[[nodiscard]] float rim_sin(float x) noexcept;

}  // namespace kovo_base::console

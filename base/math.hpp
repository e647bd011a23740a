// The portable single-precision math library of every package whose numbers reach the match world
// or the disc data's fingerprint (the simulation, the disc readers, the disc-data builder).
//
// The C library's sinf, atan2f and friends differ between libraries, versions and optimisation
// levels in their last bit, and every peer must step the same bits. These are our own: argument
// reduction and polynomials in plain double-precision arithmetic (IEEE operations only; kovo_base
// is built without contraction into fused multiply-adds and never with relaxed math, and these are
// compiled once, in kovo_base, never inline in a caller), with the result rounded once to single
// precision. Each is within one unit in the last place of the
// exact value (in practice correctly rounded but for near-ties), and gives the same bits under every
// compiler and optimisation level. A NaN result is always the one quiet NaN 0x7FC00000.
#pragma once

namespace kovo_base::math {

// --- Trigonometry (radians) --------------------------------------------------------------------
// Any finite argument, reduced exactly modulo pi/2 (large ones with a long expansion of 2/pi).
// Infinities and NaN give NaN. sin and tan keep the sign of zero.
[[nodiscard]] float sin(float x) noexcept;
[[nodiscard]] float cos(float x) noexcept;
[[nodiscard]] float tan(float x) noexcept;

// --- Inverse trigonometry ----------------------------------------------------------------------
// asin in -pi/2..pi/2 and acos in 0..pi for x in -1..1; outside it (and for NaN) NaN.
[[nodiscard]] float asin(float x) noexcept;
[[nodiscard]] float acos(float x) noexcept;
// atan in -pi/2..pi/2; atan(+-inf) = +-pi/2.
[[nodiscard]] float atan(float x) noexcept;
// The angle of the point (x, y) in -pi..pi, with the C library's rules for zeros of either sign and
// infinities. Note the argument order: atan2(y, x); court headings are atan2(dx, dz).
[[nodiscard]] float atan2(float y, float x) noexcept;

// --- Lengths -----------------------------------------------------------------------------------
// sqrt(x^2 + y^2) without overflow: an infinity of either (even beside a NaN) gives +infinity,
// else a NaN gives NaN. Squares and sum in double precision, rounded once at the end.
[[nodiscard]] float hypot(float x, float y) noexcept;

// --- Rounding ----------------------------------------------------------------------------------
// Exact operations, here so that the simulation takes all of its float functions from one place.
// The smallest whole number not below x (ceil(-0.5) = -0.0).
[[nodiscard]] float ceil(float x) noexcept;
// Nearest whole number, halves away from zero (round(-2.5) = -3).
[[nodiscard]] float round(float x) noexcept;
// The remainder of x / y with the sign of x, exact.
[[nodiscard]] float fmod(float x, float y) noexcept;

}  // namespace kovo_base::math

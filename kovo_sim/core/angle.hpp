// The exact angle and rating arithmetic the simulation shares.
//
// Integer angles ("steps") have 1024 steps per turn and are reduced with 0x3FF. A facing f in
// radians (-kPi..pi) points along (sin f, cos f) in court (x, z), so steps 512 are facing 0. Every
// conversion here is single precision in the order written, with saturating truncation (NaN gives
// 0, values above 2147483520 give 2147483647), so the same inputs give the same steps everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::angle {

// The console's constants, as single-precision values.
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kStepsPerRadian = 162.97466f;
inline constexpr float kRadiansPerStep = 0.0061359233f;

// --- Radians to steps and back -----------------------------------------------------------------
// trunc(t x 162.97466 + 0.5), saturating, masked to 10 bits. Negative angles truncate toward zero,
// so they are not rounded to the nearest step (-kPi gives 513, not 512).
[[nodiscard]] std::uint32_t steps_of_radians(float t) noexcept;
// The same without the mask (callers that compare or clamp the unreduced value).
[[nodiscard]] std::int32_t unmasked_steps_of_radians(float t) noexcept;
// The steps of a direction (dx, dz) in the court: steps_of_radians of the portable atan2(dx, dz).
[[nodiscard]] std::uint32_t steps_of_direction(float dx, float dz) noexcept;
[[nodiscard]] std::int32_t unmasked_steps_of_direction(float dx, float dz) noexcept;
// The same with the console's arctangent (kovo_base::console::atan2) in place of the portable one,
// where the console used its own: stick and d-pad headings, restart spots, the tip-off's aim, the
// rebound's turn toward the ball and the referee's heading.
[[nodiscard]] std::uint32_t console_steps_of_direction(float dx, float dz) noexcept;
[[nodiscard]] std::int32_t unmasked_console_steps_of_direction(float dx, float dz) noexcept;
// The heading from b to a (points (x, height, z)) as the referee display shows it:
// console_steps_of_direction(a.x - b.x, a.z - b.z), 0 for two equal points.
[[nodiscard]] std::int32_t native_heading(const std::array<float, 3>& a,
                                          const std::array<float, 3>& b) noexcept;
// A facing's steps: trunc((f + kPi) x 162.97466 + 0.5), saturating, masked.
[[nodiscard]] std::uint32_t steps_of_facing(float f) noexcept;
// A facing that may lie outside -kPi..pi: ((f + kPi) mod 2pi, plus 2pi when negative) x 162.97466
// + 0.5, truncated, masked.
[[nodiscard]] std::uint32_t steps_of_facing_wrapped(float f) noexcept;
[[nodiscard]] std::int32_t unmasked_steps_of_facing_wrapped(float f) noexcept;
// The facing of steps s (modulo 1024): s x 0.0061359233 + kPi, less 2pi when that is at least kPi.
// Steps 0 give -kPi and 512 give 0.
[[nodiscard]] float facing_of_steps(std::uint32_t s) noexcept;

// A difference of two step angles folded into -512..512: above 512 loses 1024, below -512 gains
// 1024, once (differences of reduced angles need no more).
[[nodiscard]] std::int32_t fold(std::int32_t d) noexcept;

// --- Step sine and cosine ----------------------------------------------------------------------
// cos1024(k) by quadrant from c(j), the double-precision cosine of (j x kPi) x 0.001953125 rounded
// to single precision (j = 0..256, a fixed table): k < 256: c(k); k < 512: -c(512 - k);
// k < 768: -c(k - 512); else c(1024 - k). Angles are taken modulo 1024.
[[nodiscard]] float cos1024(std::uint32_t k) noexcept;
// sin1024(a) = cos1024((a + 768) & 0x3FF).
[[nodiscard]] float sin1024(std::uint32_t a) noexcept;
// The quarter-turn table c(0..256) itself (for checks against the platform's cosine).
[[nodiscard]] float step_cosine_table(std::uint32_t j) noexcept;

// --- Player numbers ----------------------------------------------------------------------------
// A rating fraction (0..1) as points: rating x 99 rounded half away from zero, clamped to 0..99
// (NaN gives 0).
[[nodiscard]] std::int32_t rating_points(float rating) noexcept;
// A player's body scale from his reach value (his size in native units, 1.5694 to the foot):
// max(reach / 1.5694, 4) x 12 x 1.2 / 78, in single precision left to right. A new player's
// 10.2011 gives 1.2 (to the last bit: 1.2000002).
[[nodiscard]] float body_scale(float reach) noexcept;
// The uniform fraction of a draw w: (w & 0x7FFFFFFF) x 2^-31 in single precision, in [0, 1]. The
// 31-bit value rounds to a float first, so the top 64 draws (0x7FFFFFC0 and up) give exactly 1: a
// caller that scales it to an index bounds the index itself.
[[nodiscard]] float uniform(std::uint32_t w) noexcept;

}  // namespace kovo_sim::angle

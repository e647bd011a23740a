// Exact numeric operations the console game's arithmetic relies on and C++ leaves undefined or
// implementation-defined: saturating float-to-integer casts, wrapping integer arithmetic,
// Euclidean remainders, the min/max rule for floats, sign, and rounding half away from zero.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kovo_base {

namespace detail {
template <std::floating_point Float>
constexpr Float pow2(int n) noexcept {
  Float r = 1;
  for (int i = 0; i < n; ++i) r *= 2;
  return r;
}
}  // namespace detail

// Float to integer, truncating toward zero. Values beyond the integer's range saturate at its
// limits, NaN becomes 0. Use this wherever a float may be out of range; a bare static_cast there
// is undefined behaviour.
template <std::integral Int, std::floating_point Float>
[[nodiscard]] constexpr Int sat_cast(Float x) noexcept {
  if (x != x) return 0;
  // The bounds are powers of two (or zero), so they are exact in every floating type.
  constexpr Float hi_excl = detail::pow2<Float>(std::numeric_limits<Int>::digits);
  constexpr Float lo = std::is_signed_v<Int> ? -hi_excl : Float{0};
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi_excl) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// Wrapping (two's complement, modulo 2^N) integer arithmetic without signed-overflow UB.
template <std::integral Int>
[[nodiscard]] constexpr Int wrapping_add(Int a, Int b) noexcept {
  using U = std::make_unsigned_t<Int>;
  return static_cast<Int>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}
template <std::integral Int>
[[nodiscard]] constexpr Int wrapping_sub(Int a, Int b) noexcept {
  using U = std::make_unsigned_t<Int>;
  return static_cast<Int>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
}
template <std::integral Int>
[[nodiscard]] constexpr Int wrapping_mul(Int a, Int b) noexcept {
  using U = std::make_unsigned_t<Int>;
  // Promote small types to unsigned int so the multiplication itself cannot overflow a signed int.
  using P = std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U>;
  return static_cast<Int>(
      static_cast<U>(static_cast<P>(static_cast<U>(a)) * static_cast<P>(static_cast<U>(b))));
}
template <std::integral Int>
[[nodiscard]] constexpr Int wrapping_neg(Int a) noexcept {
  return wrapping_sub(Int{0}, a);
}
// Shift left by `n` modulo the type's width, as the console's shift instructions mask the amount.
template <std::integral Int>
[[nodiscard]] constexpr Int wrapping_shl(Int a, unsigned n) noexcept {
  using U = std::make_unsigned_t<Int>;
  constexpr unsigned bits = std::numeric_limits<U>::digits;
  return static_cast<Int>(static_cast<U>(static_cast<U>(a) << (n % bits)));
}

// Remainder that is never negative (for a positive divisor): rem_euclid(-1, 1024) == 1023.
// For signed integers, rem_euclid(MIN, -1) is 0 rather than overflowing. A zero divisor is the
// caller's error, as in integer division.
template <std::integral Int>
[[nodiscard]] constexpr Int rem_euclid(Int a, Int b) noexcept {
  if constexpr (std::is_signed_v<Int>) {
    if (b == -1) return 0;
    Int r = static_cast<Int>(a % b);
    if (r < 0) r = static_cast<Int>(b < 0 ? r - b : r + b);
    return r;
  } else {
    return static_cast<Int>(a % b);
  }
}
template <std::floating_point Float>
[[nodiscard]] inline Float rem_euclid(Float a, Float b) noexcept {
  Float r = std::fmod(a, b);
  if (r < 0) r += std::fabs(b);
  return r;
}

// The one min/max rule for floats, IEEE 754-2019 minimumNumber and maximumNumber: -0 counts below
// +0, a NaN operand gives the other operand, two NaNs give the first. std::fmin/std::fmax leave the
// signed zeros to the compiler (g++ and clang++ differ at -O2) and std::min/std::max depend on the
// operand order with a NaN, so nothing that reaches the world or the disc data uses those.
template <std::floating_point Float>
[[nodiscard]] inline Float min_number(Float a, Float b) noexcept {
  if (a != a) return b != b ? a : b;
  if (b != b) return a;
  if (a < b) return a;
  if (b < a) return b;
  return std::signbit(a) ? a : b;  // equal: only the zeros' signs can differ
}
template <std::floating_point Float>
[[nodiscard]] inline Float max_number(Float a, Float b) noexcept {
  if (a != a) return b != b ? a : b;
  if (b != b) return a;
  if (a > b) return a;
  if (b > a) return b;
  return std::signbit(a) ? b : a;
}
// min_number(max_number(x, lo), hi): a NaN x gives `lo`. For lo <= hi.
template <std::floating_point Float>
[[nodiscard]] inline Float clamp_number(Float x, Float lo, Float hi) noexcept {
  return min_number(max_number(x, lo), hi);
}

// Sign: 1.0 for +0.0 and positive values, -1.0 for -0.0 and negative values, NaN for NaN.
template <std::floating_point Float>
[[nodiscard]] inline Float signum(Float x) noexcept {
  if (x != x) return x;
  return std::signbit(x) ? Float{-1} : Float{1};
}
// Integer sign: -1, 0 or 1.
template <std::signed_integral Int>
[[nodiscard]] constexpr Int signum(Int x) noexcept {
  return static_cast<Int>((x > 0) - (x < 0));
}

// Round half away from zero (2.5 -> 3, -2.5 -> -3), keeping the sign of zero.
template <std::floating_point Float>
[[nodiscard]] inline Float round_half_away(Float x) noexcept {
  return std::round(x);
}
// The float one on the bits, inline: the C library's, the same bits (a NaN comes back as x + x),
// without a call into it for every stick and rating a tick reads.
template <>
[[nodiscard]] inline float round_half_away(float x) noexcept {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
  if (exponent >= 23) return exponent == 128 ? x + x : x;  // whole already, or infinite or NaN
  if (exponent < 0) {
    // Below 1: zero, or one at a half and above, with the sign kept.
    bits &= 0x80000000u;
    if (exponent == -1) bits |= 0x3F800000u;
  } else {
    const std::uint32_t fraction = 0x007FFFFFu >> exponent;
    if ((bits & fraction) == 0) return x;
    bits += 0x00400000u >> exponent;
    bits &= ~fraction;
  }
  return std::bit_cast<float>(bits);
}

}  // namespace kovo_base

// The console's single-precision arithmetic. Its float unit does not round to nearest: a sum
// first shifts the operand with the smaller exponent into place, losing the bits that fall off,
// and every sum and product is cut toward zero. Reproducing it bit for bit keeps decoded
// animation keys, body scales and staged playback identical to the console's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kovo_base {

// What a result too large for a single becomes: the largest finite single of its sign (what
// rounding toward zero gives), or an infinity of its sign.
enum class ConsoleOverflow { largest, infinity };

// `exact` converted to single precision toward zero. Infinities and NaN pass unchanged; a
// finite value beyond the single range becomes what `overflow` says.
[[nodiscard]] inline float toward_zero(double exact,
                                       ConsoleOverflow overflow = ConsoleOverflow::largest) noexcept {
  float f = static_cast<float>(exact);
  if (overflow == ConsoleOverflow::infinity && std::isinf(f)) return f;
  // Rounding to nearest went one step past the exact value: take the single below it in size.
  if (std::fabs(static_cast<double>(f)) > std::fabs(exact)) {
    f = std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) - 1);
  }
  return f;
}

namespace detail {
// The smaller operand as the adder sees it `gap` exponent steps below the larger: its lowest
// gap - 1 bits gone, and from 25 steps on nothing left but a zero of its sign.
[[nodiscard]] inline std::uint32_t console_align(std::uint32_t bits, int gap) noexcept {
  if (gap >= 25) return bits & 0x80000000u;
  if (gap <= 1) return bits;
  return bits & ~((std::uint32_t{1} << (gap - 1)) - 1);
}
}  // namespace detail

// a + b as the console adds.
[[nodiscard]] inline float console_add(float a, float b,
                                       ConsoleOverflow overflow = ConsoleOverflow::largest) noexcept {
  std::uint32_t ua = std::bit_cast<std::uint32_t>(a);
  std::uint32_t ub = std::bit_cast<std::uint32_t>(b);
  const int gap = static_cast<int>((ua >> 23) & 0xFF) - static_cast<int>((ub >> 23) & 0xFF);
  if (gap > 0) {
    ub = detail::console_align(ub, gap);
  } else if (gap < 0) {
    ua = detail::console_align(ua, -gap);
  }
  // Exact in double precision: the aligned operands span at most 49 significant bits.
  return toward_zero(
      static_cast<double>(std::bit_cast<float>(ua)) + static_cast<double>(std::bit_cast<float>(ub)),
      overflow);
}

// a - b as the console subtracts: a + (-b).
[[nodiscard]] inline float console_sub(float a, float b,
                                       ConsoleOverflow overflow = ConsoleOverflow::largest) noexcept {
  return console_add(a, -b, overflow);
}

// a x b as the console multiplies: the exact product (a product of two singles is exact in
// double precision) cut toward zero.
[[nodiscard]] inline float console_mul(float a, float b,
                                       ConsoleOverflow overflow = ConsoleOverflow::largest) noexcept {
  return toward_zero(static_cast<double>(a) * static_cast<double>(b), overflow);
}

}  // namespace kovo_base

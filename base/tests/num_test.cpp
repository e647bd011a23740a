/*
 * Pins down the number helpers where plain C++ arithmetic would be undefined, or would hide a
 * difference: casts out of range, integer overflow, remainders of negative numbers, signed zeros,
 * NaNs and rounding ties. Most tests hold expected values written by hand; two also sweep many
 * floats against a plain comparison or std::round. Float results go through bits_of where the sign
 * of a zero or a NaN payload matters, because == can't see either. The last two tests cover ensure
 * with its Panic exception, and the quoting, hexadecimal and UTF-8 helpers of text.hpp.
 */
#include "base/num.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/panic.hpp"
#include "base/text.hpp"

#include <gtest/gtest.h>

namespace num_test {
namespace {

using namespace kovo_base;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// One input with the result expected in each of four integer types, so that a single row shows the
// same value fitting one type and saturating another.
struct SatCase {
  float in;
  std::int32_t i32;
  std::uint32_t u32;
  std::int16_t i16;
  std::uint8_t u8;
};

class SatCast : public ::testing::TestWithParam<SatCase> {};

TEST_P(SatCast, SaturatesAtLimitsAndMapsNanToZero) {
  const SatCase& c = GetParam();
  EXPECT_EQ(sat_cast<std::int32_t>(c.in), c.i32);
  EXPECT_EQ(sat_cast<std::uint32_t>(c.in), c.u32);
  EXPECT_EQ(sat_cast<std::int16_t>(c.in), c.i16);
  EXPECT_EQ(sat_cast<std::uint8_t>(c.in), c.u8);
  // The double path agrees with the float path for values a float holds.
  EXPECT_EQ(sat_cast<std::int32_t>(static_cast<double>(c.in)), c.i32);
}

// Fractions are cut toward zero before the limits apply: 255.9 gives 255 in all four columns, and
// -1.5 gives -1 in the signed ones but 0 in the unsigned ones. 256 still fits int16 but stops at
// 255 in uint8.
INSTANTIATE_TEST_SUITE_P(
    EdgeValues, SatCast,
    ::testing::Values(SatCase{kNan, 0, 0, 0, 0}, SatCase{-kNan, 0, 0, 0, 0},
                      SatCase{kInf, INT32_MAX, UINT32_MAX, INT16_MAX, UINT8_MAX},
                      SatCase{-kInf, INT32_MIN, 0, INT16_MIN, 0}, SatCase{-0.0f, 0, 0, 0, 0},
                      SatCase{0.999f, 0, 0, 0, 0}, SatCase{-0.999f, 0, 0, 0, 0}, SatCase{-1.5f, -1, 0, -1, 0},
                      SatCase{255.9f, 255, 255, 255, 255}, SatCase{256.0f, 256, 256, 256, 255},
                      // 2147483520 is the largest float below 2^31; 2^31 itself saturates.
                      SatCase{2147483520.0f, 2147483520, 2147483520u, INT16_MAX, UINT8_MAX},
                      SatCase{2147483648.0f, INT32_MAX, 2147483648u, INT16_MAX, UINT8_MAX},
                      SatCase{-2147483648.0f, INT32_MIN, 0, INT16_MIN, 0},
                      SatCase{4294967296.0f, INT32_MAX, UINT32_MAX, INT16_MAX, UINT8_MAX}),
    [](const ::testing::TestParamInfo<SatCase>& info) { return "Case" + std::to_string(info.index); });

TEST(SatCast, SixtyFourBitLimits) {
  // 2^63 is about 9.22e18 and 2^64 about 1.84e19, so these inputs lie just outside the ranges.
  // -2^63 itself is exactly representable as a double and is a valid int64 value.
  EXPECT_EQ(sat_cast<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(sat_cast<std::int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(sat_cast<std::uint64_t>(1.9e19), UINT64_MAX);
  EXPECT_EQ(sat_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(sat_cast<std::int64_t>(-9223372036854775808.0), INT64_MIN);
}

TEST(Wrapping, WrapsInsteadOfOverflowing) {
  EXPECT_EQ(wrapping_add<std::int32_t>(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(wrapping_sub<std::int32_t>(INT32_MIN, 1), INT32_MAX);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(wrapping_mul<std::int32_t>(0x10000, 0x10000), 0);
  EXPECT_EQ(wrapping_mul<std::int32_t>(INT32_MIN, -1), INT32_MIN);
  // uint16 operands promote to int, where 65535 x 65535 = 0xFFFE0001 would overflow a 32-bit int;
  // the low 16 bits leave 1.
  EXPECT_EQ(wrapping_mul<std::uint16_t>(0xFFFF, 0xFFFF), 1);
  EXPECT_EQ(wrapping_mul<std::int16_t>(300, 300), static_cast<std::int16_t>(90000 - 65536 * 1));
  EXPECT_EQ(wrapping_neg<std::int8_t>(INT8_MIN), INT8_MIN);
  EXPECT_EQ(wrapping_add<std::uint8_t>(250, 10), 4);
  // The shift count is taken modulo the width: 33 becomes 1 for a 32-bit type, where a plain shift
  // by 33 is undefined.
  EXPECT_EQ(wrapping_shl<std::uint32_t>(1, 33), 2u);
  EXPECT_EQ(wrapping_shl<std::int32_t>(1, 31), INT32_MIN);
}

TEST(RemEuclid, NeverNegativeForPositiveDivisor) {
  struct Case {
    std::int32_t a, b, want;
  };
  // The result lies in 0..|b|-1 whatever the signs: -7 = 3 x -3 + 2 and -7 = -3 x 3 + 2 both leave
  // 2. INT32_MIN with -1 needs its own row because the built-in % is undefined there, the quotient
  // being too large for the type.
  for (Case c :
       {Case{-1, 1024, 1023}, Case{1024, 1024, 0}, Case{-1024, 1024, 0}, Case{1025, 1024, 1}, Case{-7, 3, 2},
        Case{7, -3, 1}, Case{-7, -3, 2}, Case{INT32_MIN, -1, 0}, Case{INT32_MIN, 1024, 0}}) {
    EXPECT_EQ(rem_euclid(c.a, c.b), c.want) << c.a << " rem " << c.b;
  }
  EXPECT_EQ(rem_euclid(-0.5f, 2.0f), 1.5f);
  EXPECT_EQ(rem_euclid(5.0, 2.0), 1.0);
  EXPECT_EQ(rem_euclid(-4.0f, -3.0f), 2.0f);
}

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(MinMax, FollowMinimumNumberAndMaximumNumber) {
  const float nan_a = std::bit_cast<float>(0x7FC00001u);
  const float nan_b = std::bit_cast<float>(0xFFC00002u);
  struct Case {
    float a, b, min, max;
  };
  // A NaN loses to a number on either side; of two NaNs the first operand comes back with its
  // payload intact. -0 orders below +0 in either argument order. -1e-45f is the subnormal nearest
  // zero, so treating subnormals as zero would show up here.
  const Case cases[] = {
      {1.0f, 2.0f, 1.0f, 2.0f},       {2.0f, 1.0f, 1.0f, 2.0f},     {-0.0f, 0.0f, -0.0f, 0.0f},
      {0.0f, -0.0f, -0.0f, 0.0f},     {-0.0f, -0.0f, -0.0f, -0.0f}, {kNan, 1.0f, 1.0f, 1.0f},
      {1.0f, kNan, 1.0f, 1.0f},       {kNan, -0.0f, -0.0f, -0.0f},  {-kInf, kNan, -kInf, -kInf},
      {-kInf, kInf, -kInf, kInf},     {nan_a, nan_b, nan_a, nan_a}, {nan_b, nan_a, nan_b, nan_b},
      {-1e-45f, 0.0f, -1e-45f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits_of(min_number(c.a, c.b)), bits_of(c.min)) << c.a << ", " << c.b;
    EXPECT_EQ(bits_of(max_number(c.a, c.b)), bits_of(c.max)) << c.a << ", " << c.b;
  }
  EXPECT_EQ(std::signbit(min_number(0.0, -0.0)), true);
  EXPECT_EQ(std::signbit(max_number(-0.0, 0.0)), false);

  // Away from zeros and NaNs, the plain comparison.
  std::uint32_t w = 12345;
  for (int k = 0; k < 10000; ++k) {
    w = w * 1664525u + 1013904223u;
    // The mask clears bits 30 and 23, so the exponent is at most 126: each value is finite and
    // below 1 in magnitude, with either sign. The fixed seed makes a failure repeatable.
    const float a = std::bit_cast<float>(w & 0xBF7FFFFFu);
    w = w * 1664525u + 1013904223u;
    const float b = std::bit_cast<float>(w & 0xBF7FFFFFu);
    // Equal values include +0 against -0, where the plain comparison below can't tell which zero
    // is wanted.
    if (a == b) continue;
    ASSERT_EQ(min_number(a, b), a < b ? a : b) << a << ", " << b;
    ASSERT_EQ(max_number(a, b), a < b ? b : a) << a << ", " << b;
  }
}

TEST(MinMax, ClampKeepsNanOutAndOrdersZeros) {
  // A NaN ends at the lower bound instead of passing through.
  EXPECT_EQ(clamp_number(kNan, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(clamp_number(5.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(clamp_number(-5.0f, -1.0f, 1.0f), -1.0f);
  EXPECT_EQ(clamp_number(0.25f, 0.0f, 1.0f), 0.25f);
  // A zero equal to a bound but of the other sign takes the bound's sign; only the bits show this.
  EXPECT_EQ(bits_of(clamp_number(-0.0f, 0.0f, 1.0f)), bits_of(0.0f));
  EXPECT_EQ(bits_of(clamp_number(0.0f, -1.0f, -0.0f)), bits_of(-0.0f));
  EXPECT_EQ(clamp_number(kInf, 0.0f, 1.0f), 1.0f);
}

TEST(Signum, SignOfZeroAndNan) {
  // For floats the sign bit decides, so a zero gives 1 or -1, while the integer form gives 0 for
  // zero.
  EXPECT_EQ(signum(0.0f), 1.0f);
  EXPECT_EQ(signum(-0.0f), -1.0f);
  EXPECT_EQ(signum(-kInf), -1.0f);
  EXPECT_TRUE(std::isnan(signum(kNan)));
  EXPECT_EQ(signum(-5), -1);
  EXPECT_EQ(signum(0), 0);
  EXPECT_EQ(signum(INT32_MIN), -1);
}

TEST(RoundHalfAway, TiesGoAwayFromZero) {
  EXPECT_EQ(round_half_away(2.5f), 3.0f);
  EXPECT_EQ(round_half_away(-2.5f), -3.0f);
  // This is the largest float below a half. Adding 0.5 and cutting the fraction would give 1,
  // since the sum itself rounds up to 1.
  EXPECT_EQ(round_half_away(0.49999997f), 0.0f);
  EXPECT_TRUE(std::signbit(round_half_away(-0.4f)));
  EXPECT_EQ(round_half_away(1.5), 2.0);
}

// The float rounding works on the bits; it gives the C library's bits for every kind of float:
// both signs, below a half, at and around halves, the last fractional exponents, whole numbers,
// infinities and NaNs.
TEST(RoundHalfAway, FloatGivesTheCLibrarysBits) {
  const auto check = [](float x) {
    const float mine = round_half_away(x);
    const float theirs = std::round(x);
    // Any NaN will do for a NaN; every other result must match in each bit, the sign of zero
    // included.
    if (std::isnan(theirs)) {
      EXPECT_TRUE(std::isnan(mine)) << bits_of(x);
    } else {
      EXPECT_EQ(bits_of(mine), bits_of(theirs)) << x;
    }
  };
  // The counter is 64 bits wide because a 32-bit one could never exceed the limit and the loop
  // would not end. The odd step varies the low mantissa bits too.
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFull; b += 0x1003)
    check(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
  for (int k = -70000; k <= 70000; ++k) {
    const float half = static_cast<float>(k) + 0.5f;
    // Tests the tie itself and its neighbours: from 2.5 the second nextafter heads for 6, from
    // -2.5 for -4, both away from zero. The quarter steps add whole numbers and plain fractions.
    for (const float x : {half, std::nextafter(half, 0.0f), std::nextafter(half, 2.0f * half + 1.0f),
                          static_cast<float>(k) * 0.25f})
      check(x);
  }
  // 8388607.5 is the largest float with a fractional part; from 8388608 (2^23) on, floats are
  // whole and must come back unchanged.
  for (const float x : {0.0f, -0.0f, 0.5f, -0.5f, 0.49999997f, 8388607.5f, 8388608.0f, -8388607.5f, kInf,
                        -kInf, kNan, std::bit_cast<float>(0x7FC12345u), std::bit_cast<float>(0xFFC00001u)})
    check(x);
}

TEST(Panic, EnsureThrowsWithMessage) {
  EXPECT_NO_THROW(ensure(true, "never"));
  try {
    ensure(false, "a match can't play without the disc's animations");
    // FAIL also returns from the test, so an ensure that doesn't throw can't pass unnoticed.
    FAIL() << "no throw";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(), "a match can't play without the disc's animations");
  }
}

TEST(Text, DebugQuoteEscapes) {
  EXPECT_EQ(debug_quote("common.txt"), "\"common.txt\"");
  EXPECT_EQ(debug_quote("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
  // The length is given explicitly because the text holds a NUL, at which a view made from the
  // bare literal would end.
  EXPECT_EQ(debug_quote(std::string_view("\x01\0", 2)), "\"\\u{1}\\0\"");
  EXPECT_EQ(debug_quote("\xc3\xa9"), "\"\xc3\xa9\"");
  EXPECT_EQ(debug_quote("\xff"), "\"\\xff\"");
  const std::uint8_t bytes[] = {0xC0, 0x0B};
  EXPECT_EQ(hex_list(bytes), "[c0, 0b]");
  EXPECT_EQ(hex_list({}), "[]");
  std::string s;
  append_utf8(s, 0xE9);
  append_utf8(s, 0x1F600);
  EXPECT_EQ(s, "\xc3\xa9\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace num_test

#include "base/console_float.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace console_float_test {
namespace {

using kovo_base::console_add;
using kovo_base::console_mul;
using kovo_base::console_sub;
using kovo_base::ConsoleOverflow;
using kovo_base::toward_zero;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(ConsoleFloat, TowardZeroCutsInsteadOfRounding) {
  EXPECT_EQ(bits(toward_zero(1.0 / 3.0)), 0x3EAAAAAAu);  // nearest: 0x3EAAAAAB
  EXPECT_EQ(bits(toward_zero(-1.0 / 3.0)), 0xBEAAAAAAu);
  EXPECT_EQ(bits(toward_zero(1.0 - 0x1p-30)), 0x3F7FFFFFu);
  EXPECT_EQ(bits(toward_zero(1.5)), bits(1.5f));
  EXPECT_EQ(bits(toward_zero(0.0)), 0x00000000u);
  EXPECT_EQ(bits(toward_zero(-0.0)), 0x80000000u);
  // Below the smallest subnormal: a zero of the value's sign.
  EXPECT_EQ(bits(toward_zero(0x1.8p-149)), 0x00000001u);
  EXPECT_EQ(bits(toward_zero(0x1p-160)), 0x00000000u);
  EXPECT_EQ(bits(toward_zero(-0x1p-160)), 0x80000000u);
  EXPECT_EQ(bits(toward_zero(-0x1.fffffffp-150)), 0x80000000u);
}

TEST(ConsoleFloat, OverflowGivesTheLargestSingleOrInfinityAsAsked) {
  EXPECT_EQ(toward_zero(1e300), kMax);
  EXPECT_EQ(toward_zero(-1e300), -kMax);
  EXPECT_EQ(toward_zero(0x1.fffffffp127), kMax);
  EXPECT_EQ(toward_zero(1e300, ConsoleOverflow::infinity), kInf);
  EXPECT_EQ(toward_zero(-1e300, ConsoleOverflow::infinity), -kInf);
  // Just above the largest single, nearest rounding stays finite: either way the cut gives it.
  EXPECT_EQ(toward_zero(0x1.fffffe8p127, ConsoleOverflow::infinity), kMax);
  for (ConsoleOverflow o : {ConsoleOverflow::largest, ConsoleOverflow::infinity}) {
    EXPECT_EQ(toward_zero(std::numeric_limits<double>::infinity(), o), kInf);
    EXPECT_EQ(toward_zero(-std::numeric_limits<double>::infinity(), o), -kInf);
    EXPECT_TRUE(std::isnan(toward_zero(std::nan(""), o)));
  }
  EXPECT_EQ(console_mul(0x1p100f, 0x1p100f), kMax);
  EXPECT_EQ(console_mul(0x1p100f, -0x1p100f, ConsoleOverflow::infinity), -kInf);
  EXPECT_EQ(console_add(kMax, kMax), kMax);
  EXPECT_EQ(console_add(kMax, kMax, ConsoleOverflow::infinity), kInf);
}

struct SumCase {
  float a, b;
  std::uint32_t sum;
};

class ConsoleSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(ConsoleSum, AlignsTheSmallerOperandThenCuts) {
  const SumCase& c = GetParam();
  EXPECT_EQ(bits(console_add(c.a, c.b)), c.sum);
  EXPECT_EQ(bits(console_add(c.b, c.a)), c.sum);
  EXPECT_EQ(bits(console_sub(c.a, -c.b)), c.sum);
  EXPECT_EQ(bits(console_add(c.a, c.b, ConsoleOverflow::infinity)), c.sum);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, ConsoleSum,
    ::testing::Values(
        // Gap 0: the exact sum, cut (IEEE gives 0x40000002).
        SumCase{1.0f, 1.0f + 3 * 0x1p-23f, 0x40000001u}, SumCase{0.1f, 1.0f, 0x3F8CCCCCu},
        SumCase{2.0f, 3.0f, bits(5.0f)},
        // Gap 1: nothing dropped yet, the sum still cut: 1 + 0.5(1 + 2^-23) = 1.5 + 2^-24.
        SumCase{1.0f, 0.5f + 0x1p-24f, 0x3FC00000u},
        // Gap 2: the lowest bit of the smaller goes: 1 - (0.25 + 2^-25) is 0.75 exactly.
        SumCase{1.0f, -(0.25f + 0x1p-25f), 0x3F400000u},
        // Gap 23: IEEE would give 1 + 2^-22, the console 1 + 2^-23.
        SumCase{1.0f, 1.5f * 0x1p-23f, 0x3F800001u}, SumCase{-1.0f, -1.5f * 0x1p-23f, 0xBF800001u},
        // Gap 24: only the leading bit of the smaller is left, 2^-24, which the cut loses.
        SumCase{1.0f, 0x1.FFFFFEp-24f, 0x3F800000u}, SumCase{-1.0f, 0x1.FFFFFEp-24f, 0xBF7FFFFFu},
        // Gap 25 and more: the smaller is a zero of its sign and 1 - tiny stays 1.
        SumCase{1.0f, -0x1.FFFFFEp-25f, 0x3F800000u}, SumCase{1.0f, -0x1p-30f, 0x3F800000u},
        SumCase{-0x1p-30f, 1.0f, 0x3F800000u}, SumCase{1.0f, 0x1p-149f, 0x3F800000u},
        // Zeros: x + (-x) is +0; -0 + -0 is -0; a zero leaves the other operand alone.
        SumCase{1.5f, -1.5f, 0x00000000u}, SumCase{-0.0f, -0.0f, 0x80000000u},
        SumCase{0.0f, -0.0f, 0x00000000u}, SumCase{-0.0f, -3.0f, bits(-3.0f)},
        // Subnormals add exactly.
        SumCase{0x1p-149f, 0x1p-126f, 0x00800001u},
        // Infinities pass through.
        SumCase{kInf, 1.0f, 0x7F800000u}, SumCase{1.0f, -kInf, 0xFF800000u},
        SumCase{kInf, kInf, 0x7F800000u}));

TEST(ConsoleFloat, NaNComesOutOfInvalidOperations) {
  EXPECT_TRUE(std::isnan(console_add(kInf, -kInf)));
  EXPECT_TRUE(std::isnan(console_sub(kInf, kInf)));
  EXPECT_TRUE(std::isnan(console_add(kNan, 1.0f)));
  EXPECT_TRUE(std::isnan(console_add(1.0f, kNan)));
  EXPECT_TRUE(std::isnan(console_mul(0.0f, kInf)));
  EXPECT_TRUE(std::isnan(console_mul(kNan, 2.0f, ConsoleOverflow::infinity)));
}

TEST(ConsoleFloat, ProductsAreCutTowardZero) {
  EXPECT_EQ(bits(console_mul(0.1f, 3.0f)), 0x3E999999u);  // IEEE: 0x3E99999A
  EXPECT_EQ(bits(console_mul(-0.1f, 3.0f)), 0xBE999999u);
  EXPECT_EQ(bits(console_mul(78.0f, 1.2f)), bits(93.599998f));
  EXPECT_EQ(bits(console_mul(1.5f, 2.0f)), bits(3.0f));
  EXPECT_EQ(bits(console_mul(-0.0f, 5.0f)), 0x80000000u);
  EXPECT_EQ(bits(console_mul(0x1p-100f, 0x1p-100f)), 0x00000000u);
  EXPECT_EQ(bits(console_mul(-0x1p-100f, 0x1p-100f)), 0x80000000u);
}

}  // namespace
}  // namespace console_float_test

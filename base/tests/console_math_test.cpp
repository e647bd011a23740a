/*
 * Checks the console's arctangent, head-look and rim sine routines in two ways: sweeps hold them
 * near the standard library within a small tolerance, and exact comparisons pin chosen values bit
 * for bit. The tolerance catches a broken polynomial, the exact checks catch a more accurate
 * function put in its place.
 */
#include "base/console_math.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace console_math_test {
namespace {

using namespace kovo_base::console;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Tells -0 from +0, which compare equal as floats.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(ConsoleAtan, FollowsTheConsolePolynomial) {
  // Close to the true arctangent, but its own values.
  for (float x = -50.0f; x <= 50.0f; x += 0.01f) ASSERT_NEAR(atan(x), std::atan(x), 2e-5) << x;
  EXPECT_EQ(atan(0.0f), 0.0f);
  EXPECT_EQ(atan(kInf), kHalfPi);
  EXPECT_EQ(atan(-kInf), -kHalfPi);
  EXPECT_TRUE(std::isnan(atan(kNan)));
  // At exactly 1 the polynomial runs on u = 1/2.
  EXPECT_EQ(atan(1.0f), atan(-1.0f) * -1.0f);
  // 0.78539819f is pi/4 in single precision, so an exact arctangent fails here although it would
  // pass the sweep above.
  EXPECT_NE(atan(1.0f), 0.78539819f);
}

TEST(ConsoleAtan2, AxesAndZerosFollowTheConsole) {
  EXPECT_EQ(bits(atan2(0.0f, 0.0f)), bits(0.0f));
  EXPECT_EQ(bits(atan2(-0.0f, 0.0f)), bits(-0.0f));  // y itself
  EXPECT_EQ(bits(atan2(-0.0f, -0.0f)), bits(-0.0f));
  EXPECT_EQ(atan2(5.0f, 0.0f), kHalfPi);
  EXPECT_EQ(atan2(-5.0f, -0.0f), -kHalfPi);
  EXPECT_TRUE(std::isnan(atan2(kNan, 0.0f)));
  EXPECT_EQ(atan2(0.0f, 64.0f), 0.0f);
  EXPECT_EQ(atan2(0.0f, -64.0f), -kPi);  // y = 0 is not positive: the negative side
  // For negative x the result must equal pi combined with atan in one single-precision
  // subtraction; the tolerance of the octant test would hide another order of operations.
  EXPECT_EQ(atan2(1.0f, -1.0f), kPi - atan(1.0f));
  EXPECT_EQ(atan2(-1.0f, -1.0f), atan(1.0f) - kPi);
}

TEST(ConsoleAtan2, StaysCloseToTheTrueAngleInEveryOctant) {
  for (int i = -40; i <= 40; ++i) {
    for (int j = -40; j <= 40; ++j) {
      const float y = static_cast<float>(i) * 0.37f;
      const float x = static_cast<float>(j) * 0.29f;
      if (x == 0.0f || y == 0.0f) continue;  // the axes are the test above
      EXPECT_NEAR(atan2(y, x), std::atan2(y, x), 3e-5f) << y << ", " << x;
    }
  }
}

TEST(ConsoleSines, HeadLookPolynomialsAreCloseToTheLibraryFunctions) {
  for (int i = -400; i <= 400; ++i) {
    // Covers -5 to 5, so angles beyond half a turn on both sides are checked too.
    const float x = static_cast<float>(i) * 0.0125f;
    EXPECT_NEAR(head_sin(x), std::sin(x), 2e-6f) << x;
    const auto [s, c] = head_sin_cos(x);
    EXPECT_NEAR(s, std::sin(x), 2e-6f) << x;
    EXPECT_NEAR(c, std::cos(x), 2e-6f) << x;
  }
  for (int i = -100; i <= 100; ++i) {
    const float s = static_cast<float>(i) * 0.01f;
    EXPECT_NEAR(head_asin(s), std::asin(s), 2e-5f) << s;
  }
  EXPECT_EQ(head_asin(1.0f), kHalfPi);
  EXPECT_EQ(head_sin_cos(0.0f), (std::array<float, 2>{0.0f, 1.0f}));
}

TEST(ConsoleSines, RimSineAgreesWithTheSineAcrossSeveralTurns) {
  for (float x = -12.0f; x <= 12.0f; x += 0.013f) {
    EXPECT_NEAR(rim_sin(x), std::sin(static_cast<double>(x)), 2e-6) << x;
  }
  EXPECT_EQ(rim_sin(0.0f), 0.0f);
}

TEST(ConsoleSines, HeadAndRimSinesAreTwoRoutines) {
  // The same polynomial in another order: they agree to a unit or two but not bit for bit.
  int differ = 0;
  for (int i = -400; i <= 400; ++i) {
    const float x = static_cast<float>(i) * 0.0125f;
    EXPECT_NEAR(head_sin(x), rim_sin(x), 3e-7f) << x;
    differ += bits(head_sin(x)) != bits(rim_sin(x)) ? 1 : 0;
  }
  // Fails if one routine is ever written in terms of the other, which the tolerance above would
  // let through.
  EXPECT_GT(differ, 0);
}

}  // namespace
}  // namespace console_math_test

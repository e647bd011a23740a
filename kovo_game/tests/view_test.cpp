#include <bit>
#include <cmath>
#include <numbers>

#include "kovo_game/match/view/console_math.hpp"

#include <gtest/gtest.h>

namespace view_test {
namespace {

using kovo_game::view::native_camera_atan;

TEST(NativeCameraAtan, FollowsTheArctangentWithinTheConsolesTruncation) {
  for (float a = -40.0f; a <= 40.0f; a += 0.03125f) {
    EXPECT_NEAR(native_camera_atan(a), std::atan(a), 3e-5f) << a;  // the series' own error
  }
  EXPECT_EQ(native_camera_atan(0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(native_camera_atan(std::nanf(""))));
}

TEST(NativeCameraAtan, IsOddAndStaysInsideHalfPi) {
  for (float a : {0.25f, 1.0f, 1.5f, 1e10f, 3e38f, INFINITY}) {
    EXPECT_EQ(native_camera_atan(-a), -native_camera_atan(a)) << a;
    EXPECT_LE(native_camera_atan(a), 1.57079637f) << a;
  }
  // Far out the series has nothing left: the result is pi/2 itself.
  EXPECT_EQ(native_camera_atan(1e30f), 1.57079637f);
}

TEST(NativeCameraAtan, CutsTowardZeroWhereRoundingWouldNot) {
  // At 1 (t = 0.5) the console's value lies below the correctly rounded arctangent.
  const float console = native_camera_atan(1.0f);
  EXPECT_LT(console, std::atan(1.0f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(native_camera_atan(-1.0f)), std::bit_cast<std::uint32_t>(-console));
}

}  // namespace
}  // namespace view_test

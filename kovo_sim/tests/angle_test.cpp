#include "kovo_sim/core/angle.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kovo_sim/core/input.hpp"

#include <gtest/gtest.h>

namespace angle_test {
namespace {

using namespace kovo_sim::angle;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(StepCosine, TableMatchesPlatformDoubleCosine) {
  const double pi_d = 3.141592653589793;
  for (std::uint32_t j = 0; j <= 256; ++j) {
    const float want = static_cast<float>(std::cos(static_cast<double>(j) * pi_d * 0.001953125));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(step_cosine_table(j)), std::bit_cast<std::uint32_t>(want)) << j;
  }
}

TEST(StepCosine, QuadrantsMirrorTheTable) {
  EXPECT_EQ(cos1024(0), 1.0f);
  EXPECT_EQ(cos1024(512), -1.0f);
  EXPECT_EQ(cos1024(256), -step_cosine_table(256));  // the second quadrant's rule owns 256
  EXPECT_EQ(cos1024(768), step_cosine_table(256));   // the fourth quadrant's rule owns 768
  EXPECT_GT(step_cosine_table(256), 0.0f);           // the double cosine of kPi/2 is 6.1e-17
  for (std::uint32_t k = 0; k < 1024; ++k) {
    EXPECT_EQ(cos1024(k), cos1024(k + 1024));
    EXPECT_EQ(sin1024(k), cos1024((k + 768) & 0x3FF));
    if (k > 0 && k != 256 && k != 768) {
      EXPECT_EQ(cos1024(k), cos1024(1024 - k)) << k;
    }
    EXPECT_NEAR(cos1024(k), std::cos(k * 3.141592653589793 / 512), 6e-8) << k;
  }
  EXPECT_EQ(sin1024(256), 1.0f);
  EXPECT_EQ(sin1024(768), -1.0f);
}

struct StepCase {
  float radians;
  std::uint32_t steps;
  std::int32_t unmasked;
};

TEST(StepsOfRadians, SaturatesAndMasks) {
  const StepCase cases[] = {
      {0.0f, 0, 0},
      {-0.0f, 0, 0},
      {kNan, 0, 0},
      {kInf, 1023, 2147483647},  // saturates at the top, whose low bits are all set
      {-kInf, 0, std::numeric_limits<std::int32_t>::min()},
      {2147483520.0f, 1023, 2147483647},                // 2147483520 x 162.97 is far past the top
      {2147483520.0f / 162.97466f, 0x380, 2147483520},  // the largest float below 2^31 passes through
      {1.5707964f, 256, 256},
      {-1.5707964f, 769, -255},  // truncation toward zero, not rounding
      {3.1415927f, 512, 512},
      {-3.1415927f, 513, -511},
      {0.0030679616f, 1, 1},  // half a step rounds up
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(steps_of_radians(c.radians), c.steps) << c.radians;
    EXPECT_EQ(unmasked_steps_of_radians(c.radians), c.unmasked) << c.radians;
  }
}

TEST(StepsOfDirection, PointsAlongCourtAxes) {
  // 0 looks along +z, 256 along +x; facing 0 (steps 512) looks along +z as well.
  EXPECT_EQ(steps_of_direction(0.0f, 1.0f), 0u);
  EXPECT_EQ(steps_of_direction(1.0f, 0.0f), 256u);
  EXPECT_EQ(steps_of_direction(0.0f, -1.0f), 512u);
  EXPECT_EQ(steps_of_direction(-1.0f, 0.0f), 769u);   // -kPi/2 truncates toward zero
  EXPECT_EQ(steps_of_direction(-0.0f, -1.0f), 513u);  // -kPi
  EXPECT_EQ(steps_of_direction(0.0f, 0.0f), 0u);
  EXPECT_EQ(steps_of_direction(kNan, 1.0f), 0u);
  EXPECT_EQ(unmasked_steps_of_direction(-1.0f, -1.0f), -383);
  EXPECT_EQ(steps_of_direction(-1.0f, -1.0f), 641u);
  EXPECT_EQ(steps_of_direction(kInf, kInf), 128u);
}

// Every saturating float-to-integer conversion of this module and of the input words at the edges:
// NaN gives 0, beyond the range saturates, and the sign of zero makes no difference.
TEST(SaturatingConversions, EdgeValuesTable) {
  constexpr float kBig = 2147483520.0f;  // the largest float below 2^31
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
  struct Row {
    const char* name;
    std::int64_t (*f)(float);
    std::int64_t want[6];  // NaN, +inf, -inf, 2147483520, -2147483520, -0.0
  };
  const Row rows[] = {
      {"unmasked_steps_of_radians",
       [](float x) -> std::int64_t { return unmasked_steps_of_radians(x); },
       {0, kTop, kBottom, kTop, kBottom, 0}},
      {"steps_of_radians",
       [](float x) -> std::int64_t { return steps_of_radians(x); },
       {0, 1023, 0, 1023, 0, 0}},
      {"steps_of_facing",
       [](float x) -> std::int64_t { return steps_of_facing(x); },
       {0, 1023, 0, 1023, 0, 512}},
      // The remainder by 2pi of +-2147483520 is 5.6888938 and 0.5942917 after the wrap.
      {"steps_of_facing_wrapped",
       [](float x) -> std::int64_t { return steps_of_facing_wrapped(x); },
       {0, 0, 0, 927, 97, 512}},
      {"unmasked_steps_of_direction",
       [](float x) -> std::int64_t { return unmasked_steps_of_direction(x, 1.0f); },
       {0, 256, -255, 256, -255, 0}},
      {"rating_points", [](float x) -> std::int64_t { return rating_points(x); }, {0, 99, 0, 99, 0, 0}},
      {"pack_axis",
       [](float x) -> std::int64_t { return kovo_sim::input::pack_axis(x); },
       {0, 255, 0, 255, 0, 127}},
      {"pack_vertical_axis",
       [](float x) -> std::int64_t { return kovo_sim::input::pack_vertical_axis(x); },
       {0, 0, 255, 0, 255, 127}},
  };
  const float edges[6] = {kNan, kInf, -kInf, kBig, -kBig, -0.0f};
  for (const Row& row : rows) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(row.f(edges[k]), row.want[k]) << row.name << "(" << edges[k] << ")";
  }
}

TEST(Facing, StepsAndBackAgree) {
  EXPECT_EQ(steps_of_facing(0.0f), 512u);
  EXPECT_EQ(steps_of_facing(-0.0f), 512u);
  EXPECT_EQ(steps_of_facing(-kPi), 0u);
  EXPECT_EQ(steps_of_facing(kPi), 0u);  // 1024 masked
  EXPECT_EQ(steps_of_facing(kNan), 0u);
  EXPECT_EQ(steps_of_facing(kInf), 1023u);
  EXPECT_EQ(steps_of_facing(-kInf), 0u);
  EXPECT_EQ(facing_of_steps(512), 0.0f);
  EXPECT_EQ(facing_of_steps(0), -kPi);  // kPi itself is at least kPi and wraps
  EXPECT_EQ(facing_of_steps(1024 + 512), 0.0f);
  for (std::uint32_t s = 0; s < 1024; ++s) {
    const float f = facing_of_steps(s);
    ASSERT_GE(f, -kPi);
    ASSERT_LT(f, kPi);
    ASSERT_EQ(steps_of_facing(f), s) << s;
    ASSERT_EQ(steps_of_facing_wrapped(f), s) << s;
    ASSERT_EQ(steps_of_facing_wrapped(f + kTwoPi), s) << s;
    ASSERT_EQ(steps_of_facing_wrapped(f - 2 * kTwoPi), s) << s;
  }
  // Far outside -kPi..pi the plain form wraps by masking and the wrapped form by the remainder.
  EXPECT_EQ(steps_of_facing_wrapped(kNan), 0u);
  EXPECT_EQ(steps_of_facing_wrapped(kInf), 0u);
  EXPECT_EQ(steps_of_facing_wrapped(-0.0f), 512u);
}

TEST(Fold, BringsDifferencesIntoHalfTurn) {
  const std::int32_t cases[][2] = {{0, 0},
                                   {512, 512},
                                   {513, -511},
                                   {-512, -512},
                                   {-513, 511},
                                   {1023, -1},
                                   {-1023, 1},
                                   {1024, 0},
                                   {-1024, 0},
                                   {std::numeric_limits<std::int32_t>::max(), 2147482623},
                                   {std::numeric_limits<std::int32_t>::min(), -2147482624}};
  for (const auto& c : cases) EXPECT_EQ(fold(c[0]), c[1]) << c[0];
}

TEST(NativeHeading, CourtDirectionsInSteps) {
  EXPECT_EQ(native_heading({4.0f, 1.0f, 2.0f}, {4.0f, 7.0f, 2.0f}), 0);  // equal points (height ignored)
  EXPECT_EQ(native_heading({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 256);
  EXPECT_EQ(native_heading({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}), 0);
  // Straight along -z the arc tangent gives -kPi (y = 0, x < 0), and -511.5 truncates to -511: 513.
  EXPECT_EQ(native_heading({0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 0.0f}), 513);
  // -kPi/2 truncates toward zero the same way: -255.5 becomes -255, that is 769.
  EXPECT_EQ(native_heading({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}), 769);
  EXPECT_EQ(native_heading({2.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 1.0f}), 128);
}

TEST(RatingPoints, RoundsHalfAwayAndClamps) {
  const std::pair<float, std::int32_t> cases[] = {
      {0.0f, 0},  {-0.0f, 0},          {1.0f, 99},         {0.5f, 50},  // 49.5 rounds away
      {-0.2f, 0}, {1.5f, 99},          {kNan, 0},          {kInf, 99},
      {-kInf, 0}, {2147483520.0f, 99}, {0.0101010101f, 1}, {0.3f, 30}};
  for (const auto& [r, want] : cases) EXPECT_EQ(rating_points(r), want) << r;
}

TEST(BodyScale, NewPlayerGivesOnePointTwo) {
  EXPECT_EQ(body_scale(10.2011f), 1.2000002f);  // 1.2 to the last bit of the single-precision chain
  EXPECT_FLOAT_EQ(body_scale(10.2011f), 1.2f);
  // Small and missing reaches are held at four feet.
  const float four_feet = 4.0f * 12.0f * 1.2f / 78.0f;
  for (float r : {0.0f, -0.0f, -3.0f, 6.2776f, kNan, -kInf}) EXPECT_EQ(body_scale(r), four_feet) << r;
  EXPECT_EQ(body_scale(kInf), kInf);
  EXPECT_GT(body_scale(2147483520.0f), 1e8f);
}

TEST(Uniform, FollowsTheFormulaUpToOne) {
  EXPECT_EQ(uniform(0), 0.0f);
  EXPECT_EQ(uniform(0x80000000u), 0.0f);  // the top bit is dropped
  EXPECT_EQ(uniform(0x40000000u), 0.5f);
  EXPECT_EQ(uniform(0xC0000000u), 0.5f);
  EXPECT_EQ(uniform(1), 0x1p-31f);
  EXPECT_EQ(uniform(0x7FFFFF80u), 0x1.fffffep-1f);
  EXPECT_EQ(uniform(0x7FFFFFBFu), 0x1.fffffep-1f);  // 2^31 - 65 rounds down to 2^31 - 128
  // The top 64 values round to 2^31: exactly 1.
  EXPECT_EQ(uniform(0x7FFFFFC0u), 1.0f);
  EXPECT_EQ(uniform(0x7FFFFFFFu), 1.0f);
  EXPECT_EQ(uniform(0xFFFFFFFFu), 1.0f);
}

}  // namespace
}  // namespace angle_test

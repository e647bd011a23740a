// The camera's console arithmetic bit for bit: the float unit's products and sums against a model of
// its integer mantissas, and the routines built on them.
#include "kovo_game/match/view/console_math.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace console_math_test {
namespace {

using namespace kovo_game::view;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
float of_bits(std::uint32_t u) { return std::bit_cast<float>(u); }

// --- A model of the float unit on integer mantissas -----------------------------------------------
// A finite single as sign, exponent field, significand (the hidden bit included for a normal one) and
// the weight of its last bit, 2^(max(field, 1) - 150).
struct Parts {
  bool negative;
  int field;
  std::uint64_t significand;
  int unit;  // log2 of the last bit's weight
};

Parts parts_of(float f) {
  const std::uint32_t u = bits(f);
  const int field = static_cast<int>((u >> 23) & 0xFF);
  const std::uint64_t mantissa = u & 0x7FFFFF;
  return {(u >> 31) != 0, field, field == 0 ? mantissa : mantissa | 0x800000, (field == 0 ? 1 : field) - 150};
}

// (-1)^negative x magnitude x 2^unit cut toward zero to a single: renormalised to 24 bits by
// dropping low bits, infinity past the largest exponent, a subnormal (low bits dropped) below the
// smallest. A zero magnitude is a zero of `negative`'s sign.
float cut_of(bool negative, std::uint64_t magnitude, int unit) {
  const std::uint32_t sign = negative ? 0x80000000u : 0u;
  if (magnitude == 0) return of_bits(sign);
  int length = std::bit_width(magnitude);
  if (length > 24) {
    magnitude >>= length - 24;
    unit += length - 24;
    length = 24;
  }
  // Normalised, the leading bit at 23: a normal single's last bit weighs 2^(field - 150).
  std::uint64_t m = magnitude << (24 - length);
  const int field = unit - (24 - length) + 150;
  if (field >= 255) return of_bits(sign | 0x7F800000u);
  if (field < 1) {
    const int shift = 1 - field;
    m = shift >= 64 ? 0 : m >> shift;
    return of_bits(sign | static_cast<std::uint32_t>(m));  // field 0: subnormal, or zero
  }
  return of_bits(sign | static_cast<std::uint32_t>(field) << 23 | static_cast<std::uint32_t>(m & 0x7FFFFF));
}

float model_mul(float a, float b) {
  const Parts x = parts_of(a);
  const Parts y = parts_of(b);
  return cut_of(x.negative != y.negative, x.significand * y.significand, x.unit + y.unit);
}

float model_add(float a, float b) {
  Parts x = parts_of(a);
  Parts y = parts_of(b);
  // The smaller operand keeps one bit below the larger one's last bit; 25 steps down it is a zero.
  const auto align = [](Parts& small, int gap) {
    if (gap > 24) {
      small.significand = 0;
    } else if (gap > 1) {
      small.significand &= ~((std::uint64_t{1} << (gap - 1)) - 1);
    }
  };
  const int gap = x.field - y.field;
  if (gap > 0) align(y, gap);
  if (gap < 0) align(x, -gap);
  if (x.significand == 0 && y.significand == 0) return of_bits((x.negative && y.negative) ? 0x80000000u : 0u);
  if (x.significand == 0) return cut_of(y.negative, y.significand, y.unit);
  if (y.significand == 0) return cut_of(x.negative, x.significand, x.unit);
  // Both on the finer grid: at most 24 steps apart now, so the sum fits 64 bits.
  const int unit = std::min(x.unit, y.unit);
  const auto sx = static_cast<std::int64_t>(x.significand << (x.unit - unit)) * (x.negative ? -1 : 1);
  const auto sy = static_cast<std::int64_t>(y.significand << (y.unit - unit)) * (y.negative ? -1 : 1);
  const std::int64_t sum = sx + sy;
  if (sum == 0) return 0.0f;
  return cut_of(sum < 0, static_cast<std::uint64_t>(sum < 0 ? -sum : sum), unit);
}

bool same(float a, float b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

// A single with the given exponent field and random sign and mantissa.
float with_field(std::mt19937& g, int field) {
  const std::uint32_t u = g();
  return of_bits((u & 0x807FFFFFu) | static_cast<std::uint32_t>(field) << 23);
}

TEST(ConsoleUnit, ProductsAndSumsMatchTheMantissaModelOverAMillionPairs) {
  std::mt19937 g(20261228);
  std::size_t checked = 0;
  const auto check = [&](float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    ASSERT_TRUE(same(mul(a, b), model_mul(a, b))) << std::hex << bits(a) << " x " << bits(b);
    ASSERT_TRUE(same(add(a, b), model_add(a, b))) << std::hex << bits(a) << " + " << bits(b);
    ASSERT_TRUE(same(sub(a, b), model_add(a, -b))) << std::hex << bits(a) << " - " << bits(b);
    ++checked;
  };
  for (int k = 0; k < 1'000'000; ++k) check(of_bits(g()), of_bits(g()));
  // The shapes: equal exponents, the alignment's edges, subnormals and the top of the range.
  for (const int gap : {0, 1, 2, 23, 24, 25, 26}) {
    for (int k = 0; k < 20'000; ++k) {
      const int field = gap + 1 + static_cast<int>(g() % static_cast<std::uint32_t>(253 - gap));
      const float a = with_field(g, field);
      const float b = with_field(g, field - gap);
      check(a, b);
      check(b, a);
    }
  }
  for (int k = 0; k < 20'000; ++k) {
    check(with_field(g, 0), with_field(g, static_cast<int>(g() % 3)));
    check(with_field(g, 254), with_field(g, 254 - static_cast<int>(g() % 2)));
    check(with_field(g, 127 + static_cast<int>(g() % 128)), with_field(g, 127 + static_cast<int>(g() % 128)));
  }
  EXPECT_GT(checked, 1'100'000u);
}

TEST(ConsoleUnit, ZerosInfinitiesAndNaN) {
  EXPECT_EQ(bits(add(1.5f, -1.5f)), 0x00000000u);
  EXPECT_EQ(bits(add(-0.0f, -0.0f)), 0x80000000u);
  EXPECT_EQ(bits(mul(-0.0f, 3.0f)), 0x80000000u);
  EXPECT_EQ(mul(FLT_MAX, 2.0f), INFINITY);
  EXPECT_EQ(add(FLT_MAX, FLT_MAX), INFINITY);
  EXPECT_EQ(mul(-FLT_MAX, 2.0f), -INFINITY);
  EXPECT_TRUE(std::isnan(add(INFINITY, -INFINITY)));
  EXPECT_TRUE(std::isnan(mul(std::nanf(""), 1.0f)));
  EXPECT_EQ(bits(cut(1.0 / 3.0)), 0x3EAAAAAAu);
  EXPECT_EQ(cut(1e300), INFINITY);
}

TEST(ConsoleUnit, TheWorkedProductsAndSums) {
  struct Case {
    const char* name;
    float got;
    std::uint32_t want;
  };
  const float tiny = 0x1p-40f;  // exponent field 87, below 98
  for (const Case& c : {
           Case{"0.7 x 10, ordinary 7.0", mul(0.7f, 10.0f), 0x40DFFFFFu},
           Case{"0.1 x 3, ordinary 0x3E99999A", mul(0.1f, 3.0f), 0x3E999999u},
           Case{"1 + 2^-25", add(1.0f, 0x1p-25f), bits(1.0f)},
           Case{"1 + 3 x 2^-25, ordinary 1.0000001", add(1.0f, 3.0f * 0x1p-25f), bits(1.0f)},
           Case{"0.0520050302 + a small b", add(0.0520050302f, tiny), bits(0.0520050302f)},
           Case{"0.0520050302 + a small negative b", add(0.0520050302f, -tiny), bits(0.0520050302f)},
       }) {
    EXPECT_EQ(bits(c.got), c.want) << c.name;
  }
}

// --- The vector unit and the rotations --------------------------------------------------------------

TEST(VuTransform, SumsInItsOrderWithoutAligning) {
  const Mat4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(vu_transform(identity, {1.5f, -2.0f, 3.0f, 1.0f}), (Vec4{1.5f, -2.0f, 3.0f, 1.0f}));
  // 1 - 3 x 2^-26: the float unit shifts the small addend 25 steps down to nothing and gives 1;
  // the vector unit cuts the exact sum to the single below 1.
  const Mat4 sums{{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}};
  EXPECT_EQ(bits(add(1.0f, -3.0f * 0x1p-26f)), bits(1.0f));
  EXPECT_EQ(bits(vu_transform(sums, {1.0f, -3.0f * 0x1p-26f, 0.0f, 0.0f})[0]), 0x3F7FFFFFu);
}

TEST(ConsoleSinCos, FollowsTheSineAndCosineWithinTheSeriesError) {
  for (float t = -20.0f; t <= 20.0f; t += 0.01f) {
    const auto [s, c] = console_sin_cos(t);
    EXPECT_NEAR(s, std::sin(t), 2e-6f) << t;
    EXPECT_NEAR(c, std::cos(t), 2e-6f) << t;
  }
  // The quadrant of -1 is 3 (two's complement): (-c, s).
  const auto [s, c] = console_sin_cos(-1.5707964f);
  EXPECT_NEAR(s, -1.0f, 1e-6f);
  EXPECT_NEAR(c, 0.0f, 1e-6f);
  // NaN and far-out angles stay numbers of the quadrant 0 or the integer limit, never undefined.
  EXPECT_TRUE(std::isnan(console_sin_cos(std::nanf(""))[0]));
}

TEST(AxisRotation, TurnsAboutItsAxis) {
  const Mat4 r = axis_rotation({0.0f, 1.0f, 0.0f}, 1.5707964f);
  const Vec4 v = vu_transform(r, {0.0f, 0.0f, 1.0f, 1.0f});  // +z a quarter turn about +y: +x
  EXPECT_NEAR(v[0], 1.0f, 1e-6f);
  EXPECT_NEAR(v[2], 0.0f, 1e-6f);
  EXPECT_EQ(v[3], 1.0f);
  EXPECT_EQ(axis_rotation({0.0f, 0.0f, 1.0f}, -0.0f)[0], (Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
}

// --- Projection ----------------------------------------------------------------------------------------

TEST(FramingProjection, TheWorkedPoses) {
  const Framing ahead = framing_projection({0, 0, 0}, {0, 0, 10}, 0.0f, 0.0f, 0.33f);
  ASSERT_TRUE(ahead.valid);
  EXPECT_EQ(ahead.x, 320.0f);
  EXPECT_EQ(ahead.y, 240.0f);
  EXPECT_FALSE(framing_projection({0, 0, 0}, {0, 0, 0.5f}, 0.0f, 0.0f, 0.33f).valid);
  EXPECT_FALSE(framing_projection({0, 0, 0}, {0, 0, -10}, 0.0f, 0.0f, 0.33f).valid);
  EXPECT_TRUE(framing_projection({0, 0, 0}, {0, 0, 0.50000006f}, 0.0f, 0.0f, 0.33f).valid);

  const Framing p = framing_projection({0, 12, -30}, {5, 4, 10}, 0.2f, 0.1f, 0.33f);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(bits(p.x), 0x43974FB5u);  // about 302.62271
  EXPECT_EQ(bits(p.y), 0x436D1112u);  // about 237.06668
}

TEST(FramingProjection, LeftAndUpAreSmallerScreenValues) {
  const Framing left = framing_projection({0, 0, 0}, {1, 0, 10}, 0.0f, 0.0f, 0.33f);
  const Framing up = framing_projection({0, 0, 0}, {0, 1, 10}, 0.0f, 0.0f, 0.33f);
  EXPECT_LT(left.x, 320.0f);
  EXPECT_LT(up.y, 240.0f);
}

TEST(FramingProjection, OneMatrixPerPoseGivesTheSameBits) {
  const Vec3 eye{-13.889671f, 5.6823187f, -43.346954f};
  const Mat4 m = framing_matrix(eye, 0.11f, -0.3f);
  for (const Vec3& point : {Vec3{0, 0, 0}, Vec3{30, 4, 10}, Vec3{-36.75f, 12, 0}, Vec3{5, 9, -26.5f}}) {
    EXPECT_EQ(project(m, point, 0.23f), framing_projection(eye, point, 0.11f, -0.3f, 0.23f));
  }
}

// --- Angles --------------------------------------------------------------------------------------------

TEST(Heading, AlongTheAxes) {
  struct Case {
    Vec3 d;
    float yaw, pitch;
  };
  for (const Case& c :
       {Case{{1, 0, 0}, 1.5707964f, 0.0f}, Case{{-1, 0, 0}, -1.5707964f, 0.0f},
        Case{{0, 0, -1}, -3.1415927f, 0.0f}, Case{{0, 0, 1}, 0.0f, 0.0f}, Case{{0, 1, 0}, 0.0f, -1.5707964f},
        Case{{0, -1, 0}, 0.0f, 1.5707964f}, Case{{0, 0, 0}, 0.0f, 0.0f}}) {
    const Heading h = heading(c.d);
    EXPECT_EQ(h.yaw, c.yaw) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    EXPECT_EQ(h.pitch, c.pitch) << c.d[0] << " " << c.d[1] << " " << c.d[2];
  }
  // Behind and to the right: atan(1 / -1) + pi; looking up 45 degrees is a negative pitch.
  EXPECT_EQ(heading({1, 0, -1}).yaw, native_camera_atan(-1.0f) + 3.1415927f);
  EXPECT_EQ(heading({0, 1, 1}).pitch, -native_camera_atan(1.0f));
}

// --- The small state machines -------------------------------------------------------------------------

TEST(VelocityStep, StepsWithoutOvershooting) {
  struct Case {
    bool stop_on_reverse;
    float value, target, step, want;
  };
  for (const Case& c : {Case{false, 5.0f, 5.5f, 1.0f, 5.0f}, Case{true, -2.0f, 3.0f, 10.0f, 0.0f},
                        Case{false, 0.3f, 0.0f, 0.5f, 0.0f}, Case{false, -2.0f, 3.0f, 10.0f, -2.0f},
                        Case{false, 1.0f, 5.0f, 1.0f, 2.0f}, Case{false, 5.0f, 1.0f, -1.0f, 4.0f},
                        Case{false, 5.0f, 4.0f, -1.0f, 4.0f}, Case{false, 2.0f, 3.0f, 0.0f, 2.0f}}) {
    EXPECT_EQ(velocity_step(c.stop_on_reverse, c.value, c.target, c.step), c.want)
        << c.stop_on_reverse << " " << c.value << " " << c.target << " " << c.step;
  }
}

TEST(RowShake, CountFortyLengthFortyFrequencyFifteen) {
  RowShake shake{1.5f, 40, 40, 15};
  std::vector<float> offsets;
  for (int k = 0; k < 45; ++k) offsets.push_back(shake.next());
  for (int k = 0; k < 39; ++k) EXPECT_NE(offsets[static_cast<std::size_t>(k)], 0.0f) << k;
  for (int k = 39; k < 45; ++k) EXPECT_EQ(offsets[static_cast<std::size_t>(k)], 0.0f) << k;
  // The first offset is count 39 of 15 half-waves over 40 ticks: 1.5 sin(39 x 15 pi / 40).
  EXPECT_NEAR(offsets[0], 1.5f * std::sin(39.0 * 15.0 * 3.14159265358979 / 40.0), 1e-5);
  EXPECT_EQ(shake.count, 0);
  EXPECT_EQ(RowShake{}.next(), 0.0f);
}

TEST(NativeWideRandom, TheFirstDrawsFromTheInitialState) {
  NativeWideRandom r;
  EXPECT_EQ(bits(r.unit()), 0x3F2B34A4u);
  EXPECT_EQ(bits(r.unit()), 0x3E9D3AA0u);
  EXPECT_EQ(bits(r.unit()), 0x3F504FF0u);
  NativeWideRandom a;
  NativeWideRandom b;
  for (int k = 0; k < 1000; ++k) {
    const float u = a.unit();
    ASSERT_EQ(bits(u), bits(b.unit()));
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
}

TEST(NativeWideRandom, TheCarryRipplesThroughAllSixWords) {
  NativeWideRandom r;
  r.w = {0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // Each word adds the updated word below it: w4 + w5 carries into w3, w3 takes the new w4 and so
  // up; then the 1 added ripples out of w5. The low 31 bits of w0 are all ones: 1.0 exactly.
  EXPECT_EQ(r.unit(), 1.0f);
  EXPECT_EQ(r.w, (std::array<std::uint32_t, 6>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                               0xFFFFFFFFu, 0u}));
}

}  // namespace
}  // namespace console_math_test

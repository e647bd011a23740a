/*
 * Measures the portable float functions against the C library's double-precision ones and pins
 * their special values. Sweeps feed each result and its reference through an error measure in
 * units in the last place, keep the worst one with its input, and compare it with a bound at the
 * end. Zeros, infinities, NaNs and the rounding functions are compared bit for bit instead. Last,
 * two hashes over a fixed grid tie the results to recorded bits.
 */
#include "base/math.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "base/tests/math_grid.hpp"

#include <gtest/gtest.h>

namespace math_test {
namespace {

namespace math = kovo_base::math;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Dense sweeps are cut down in unoptimised (sanitizer) builds to keep the test quick.
#ifdef __OPTIMIZE__
constexpr std::uint32_t kSweep = 1u << 21;
#else
constexpr std::uint32_t kSweep = 1u << 15;
#endif

// Needed wherever the sign of zero or the exact NaN matters: as floats, -0 equals +0 and a NaN
// equals nothing.
std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Error of `got` in units of the last place of single precision at the exact value `ref`.
double ulp_error(float got, double ref) {
  // A mismatch in kind counts as an infinite error. Returning NaN instead would hide it, since
  // Worst::check keeps an error only if it compares greater.
  if (std::isnan(ref)) return std::isnan(got) ? 0.0 : INFINITY;
  if (std::isinf(ref)) return got == static_cast<float>(ref) ? 0.0 : INFINITY;
  if (std::isnan(got) || std::isinf(got)) return INFINITY;
  const double a = std::fabs(ref);
  // The spacing of floats around the reference: for 1.5 it is 2^-23, so a result one float off
  // scores 1. Below 2^-126 the spacing stays at 2^-149, and this branch also keeps zero away from
  // ilogb.
  const double ulp = a < 0x1p-126 ? 0x1p-149 : std::ldexp(1.0, std::ilogb(a) - 23);
  return std::fabs(static_cast<double>(got) - ref) / ulp;
}

struct Worst {
  double error = 0.0;
  float at = 0.0f;
  void check(float x, float got, double ref) {
    const double e = ulp_error(got, ref);
    if (e > error) {
      error = e;
      at = x;
    }
  }
};

using Unary = float (*)(float);
using Reference = double (*)(double);

// Every float in [lo_bits, hi_bits] (bit patterns of non-negative floats) at an even stride, and
// their negatives.
Worst sweep_bits(Unary f, Reference ref, std::uint32_t lo_bits, std::uint32_t hi_bits) {
  Worst w;
  // Bit patterns of non-negative floats rise with their value, so an even stride samples each
  // power of two equally. Up to 0x3F800000 with 2^21 steps the stride is exactly 508, so the sweep
  // ends on 1.0 itself. The minimum of 1 keeps the loop moving when the range is shorter than
  // kSweep.
  const std::uint32_t stride = std::max<std::uint32_t>(1, (hi_bits - lo_bits) / kSweep);
  for (std::uint32_t b = lo_bits; b <= hi_bits && b >= lo_bits; b += stride) {
    for (float x : {std::bit_cast<float>(b), -std::bit_cast<float>(b)}) w.check(x, f(x), ref(x));
  }
  return w;
}

// Evenly spaced over [lo, hi].
Worst sweep_range(Unary f, Reference ref, float lo, float hi) {
  Worst w;
  for (std::uint32_t k = 0; k <= kSweep; ++k) {
    // kSweep is a power of two below 2^24, so the fraction is exact and runs from 0 to 1
    // inclusive.
    const float x = lo + (hi - lo) * (static_cast<float>(k) / static_cast<float>(kSweep));
    w.check(x, f(x), ref(x));
  }
  return w;
}

// Plain functions of the Reference type: std::sin and the others are overloaded, and the double
// argument selects the version precise enough to judge a float result.
double ref_sin(double x) { return std::sin(x); }
double ref_cos(double x) { return std::cos(x); }
double ref_tan(double x) { return std::tan(x); }
double ref_asin(double x) { return std::asin(x); }
double ref_acos(double x) { return std::acos(x); }
double ref_atan(double x) { return std::atan(x); }

struct FunctionCase {
  const char* name;
  Unary f;
  Reference ref;
  std::uint32_t hi_bits;  // the sweep over bit patterns stops here
  float range;            // the even sweep covers -range..range
  // googletest finds this by argument-dependent lookup and prints the name; without it a failure
  // would show the raw bytes of the struct.
  friend void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }
};

class PortableMath : public testing::TestWithParam<FunctionCase> {};

TEST_P(PortableMath, StaysWithinOneUlpOverItsDomain) {
  const FunctionCase& c = GetParam();
  const Worst everywhere = sweep_bits(c.f, c.ref, 0, c.hi_bits);
  const Worst near = sweep_range(c.f, c.ref, -c.range, c.range);
  // 1.0 is the bound the header promises. The tighter 0.501 below sits just above 0.5, the error
  // even perfect rounding makes on a value halfway between two floats.
  EXPECT_LE(everywhere.error, 1.0) << c.name << " at " << everywhere.at;
  EXPECT_LE(near.error, 1.0) << c.name << " at " << near.at;
  // Double-precision kernels round once, so the results are correctly rounded but for near-ties.
  EXPECT_LT(everywhere.error, 0.501) << c.name << " at " << everywhere.at;
  EXPECT_LT(near.error, 0.501) << c.name << " at " << near.at;
}

// The bit sweeps end at the edge of each domain: the largest finite float for sin, cos and tan,
// 1.0 for asin and acos, and infinity for atan, which has a limit there.
INSTANTIATE_TEST_SUITE_P(Functions, PortableMath,
                         testing::Values(FunctionCase{"sin", math::sin, ref_sin, 0x7F7FFFFF, 40.0f},
                                         FunctionCase{"cos", math::cos, ref_cos, 0x7F7FFFFF, 40.0f},
                                         FunctionCase{"tan", math::tan, ref_tan, 0x7F7FFFFF, 40.0f},
                                         FunctionCase{"asin", math::asin, ref_asin, 0x3F800000, 1.0f},
                                         FunctionCase{"acos", math::acos, ref_acos, 0x3F800000, 1.0f},
                                         FunctionCase{"atan", math::atan, ref_atan, 0x7F800000, 64.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortableMath, TrigReducesArgumentsNearMultiplesOfHalfPi) {
  // The floats nearest to n x pi/2 leave the smallest remainders, where a careless reduction loses
  // every bit; huge arguments need the long expansion of 2/pi.
  Worst w;
  for (std::uint32_t n = 1; n < kSweep / 16; ++n) {
    const float x = static_cast<float>(n * 1.5707963267948966);
    // Near a zero the error unit shrinks with the result. cos(1.5707964f) is about -4.4e-8, where
    // one unit is 2^-48, so an absolute slip of only 1e-10 would count as some 28,000 units.
    for (float y : {std::nextafter(x, 0.0f), x, std::nextafter(x, kInf)}) {
      w.check(y, math::sin(y), std::sin(static_cast<double>(y)));
      w.check(y, math::cos(y), std::cos(static_cast<double>(y)));
      w.check(y, math::tan(y), std::tan(static_cast<double>(y)));
    }
  }
  for (float y :
       {0x1p24f, 0x1.000002p24f, 3.0e38f, 0x1.fffffep127f, 1e10f, 1e20f, 1e30f, 8.9e25f, 0x1.3f9ef8p+100f}) {
    w.check(y, math::sin(y), std::sin(static_cast<double>(y)));
    w.check(y, math::cos(y), std::cos(static_cast<double>(y)));
    w.check(y, math::tan(y), std::tan(static_cast<double>(y)));
  }
  EXPECT_LT(w.error, 0.501) << "at " << w.at;
}

TEST(PortableMath, Atan2StaysWithinOneUlp) {
  std::mt19937 rng(12345);
  Worst w;
  const auto check = [&](float y, float x) {
    const float got = math::atan2(y, x);
    const double ref = std::atan2(static_cast<double>(y), static_cast<double>(x));
    const double e = ulp_error(got, ref);
    if (e > w.error) {
      w.error = e;
      w.at = y;
    }
    // ASSERT leaves only the lambda, so the loop goes on after a failure. This message gives both
    // arguments, while Worst records y alone.
    ASSERT_LE(e, 1.0) << "atan2(" << y << ", " << x << ")";
  };
  for (std::uint32_t k = 0; k < kSweep; ++k) {
    // Any two finite floats, then two of a similar size.
    const float y = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0xFF7FFFFFu);
    // The mask clears the lowest exponent bit, so the exponent can never be all ones and the value
    // is always finite.
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0xFF7FFFFFu);
    check(y, x);
    // 24 random bits convert to float exactly and give -128 up to just under 128. Independent bit
    // patterns mostly differ hugely in size, which puts the angle next to an axis; these pairs
    // fill the space between.
    const float a = static_cast<float>(static_cast<std::uint32_t>(rng()) >> 8) / 65536.0f - 128.0f;
    const float b = static_cast<float>(static_cast<std::uint32_t>(rng()) >> 8) / 65536.0f - 128.0f;
    check(a, b);
  }
  EXPECT_LT(w.error, 0.501) << "at y = " << w.at;
}

TEST(PortableMath, HypotIsCorrectlyRoundedWithoutOverflow) {
  std::mt19937 rng(2024);
  Worst w;
  for (std::uint32_t k = 0; k < kSweep; ++k) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0xFF7FFFFFu);
    const float y = std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0xFF7FFFFFu);
    const double ref = std::hypot(static_cast<double>(x), static_cast<double>(y));
    // ulp_error would score an infinite result against a finite double as an infinite error, so
    // sums beyond single precision are checked apart.
    if (ref > std::numeric_limits<float>::max()) {
      ASSERT_EQ(math::hypot(x, y), kInf) << x << ", " << y;  // beyond single precision
    } else {
      w.check(x, math::hypot(x, y), ref);
    }
    const float a = static_cast<float>(rng() >> 8) / 65536.0f - 128.0f;
    const float b = static_cast<float>(rng() >> 8) / 65536.0f - 128.0f;
    w.check(a, math::hypot(a, b), std::hypot(static_cast<double>(a), static_cast<double>(b)));
  }
  EXPECT_LT(w.error, 0.501) << "at x = " << w.at;
  EXPECT_EQ(math::hypot(-3.0f, 4.0f), 5.0f);
  EXPECT_EQ(math::hypot(3e38f, 3e38f), static_cast<float>(std::hypot(3e38, 3e38)));  // no overflow
  EXPECT_EQ(bits(math::hypot(0.0f, -0.0f)), bits(0.0f));
  EXPECT_EQ(math::hypot(-kInf, kNan), kInf);
  EXPECT_EQ(math::hypot(kNan, kInf), kInf);
  EXPECT_EQ(bits(math::hypot(kNan, 1.0f)), 0x7FC00000u);
}

TEST(PortableMath, SpecialValuesFollowTheCLibrary) {
  const float values[] = {0.0f, -0.0f, kInf, -kInf, 1.0f, -1.0f, 0x1p-149f, -0x1p-149f, 3.0f, -2.5f};
  for (float y : values) {
    for (float x : values) {
      const float got = math::atan2(y, x);
      const float want = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
      EXPECT_EQ(bits(got), bits(want)) << "atan2(" << y << ", " << x << ")";
    }
    EXPECT_TRUE(std::isnan(math::atan2(y, kNan)));
    EXPECT_TRUE(std::isnan(math::atan2(kNan, y)));
  }
  for (float x : {0.0f, -0.0f, 0x1p-149f, -0x1p-130f}) {
    EXPECT_EQ(bits(math::sin(x)), bits(x));
    EXPECT_EQ(bits(math::tan(x)), bits(x));
    EXPECT_EQ(bits(math::atan(x)), bits(x));
    EXPECT_EQ(bits(math::asin(x)), bits(x));
    EXPECT_EQ(math::cos(x), 1.0f);
  }
  EXPECT_EQ(math::acos(1.0f), 0.0f);
  // The equality above would also accept -0.
  EXPECT_FALSE(std::signbit(math::acos(1.0f)));
  EXPECT_EQ(math::acos(-1.0f), 3.14159274f);
  EXPECT_EQ(math::acos(0.0f), 1.57079637f);
  EXPECT_EQ(math::asin(-1.0f), -1.57079637f);
  EXPECT_EQ(math::atan(kInf), 1.57079637f);
  EXPECT_EQ(math::atan(-kInf), -1.57079637f);
  // Every NaN result is the one quiet NaN.
  const std::uint32_t qnan = 0x7FC00000;
  // The negated NaNs and 0x7F800001, a signalling NaN, show that neither sign nor payload of the
  // input reaches the result.
  for (float x : {kInf, -kInf, kNan, -kNan, std::bit_cast<float>(0x7F800001u)}) {
    EXPECT_EQ(bits(math::sin(x)), qnan);
    EXPECT_EQ(bits(math::cos(x)), qnan);
    EXPECT_EQ(bits(math::tan(x)), qnan);
  }
  for (float x : {1.0000001f, -1.0000001f, 2.0f, kInf, -kInf, kNan, -kNan}) {
    EXPECT_EQ(bits(math::asin(x)), qnan) << x;
    EXPECT_EQ(bits(math::acos(x)), qnan) << x;
  }
  EXPECT_EQ(bits(math::atan(-kNan)), qnan);
  EXPECT_EQ(bits(math::atan2(-kNan, 1.0f)), qnan);
  EXPECT_EQ(bits(math::fmod(1.0f, 0.0f)), qnan);
  EXPECT_EQ(bits(math::fmod(kInf, 2.0f)), qnan);
  EXPECT_EQ(bits(math::fmod(1.0f, kNan)), qnan);
  EXPECT_EQ(bits(math::fmod(-kNan, kInf)), qnan);
}

TEST(PortableMath, RoundingFunctionsAreExact) {
  // The stride is odd, so the lowest mantissa bit varies from sample to sample instead of staying
  // fixed.
  const std::uint32_t stride = 0xFFFFFFFFu / kSweep | 1u;
  // The counter has 64 bits because a 32-bit one would wrap before it could pass the upper limit,
  // and the loop would not end.
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFull; b += stride) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(b));
    const float y = std::bit_cast<float>(static_cast<std::uint32_t>(b * 0x9E3779B1ull));
    if (std::isnan(x)) {
      ASSERT_TRUE(std::isnan(math::ceil(x)));
      ASSERT_TRUE(std::isnan(math::round(x)));
      continue;
    }
    ASSERT_EQ(bits(math::ceil(x)), bits(std::ceil(x))) << x;
    ASSERT_EQ(bits(math::round(x)), bits(std::round(x))) << x;
    const float r = std::fmod(x, y);
    // NaN remainders are left out, as the C library's NaN may carry other bits; the special-values
    // test checks ours.
    if (!std::isnan(r)) {
      ASSERT_EQ(bits(math::fmod(x, y)), bits(r)) << x << " " << y;
    }
  }
  // Columns are the input, its ceil and its round. -0.49999997f catches rounding done by adding a
  // half, since 0.49999997f + 0.5f is already 1.0f in single precision; 8388607.5f is the largest
  // float with a fraction.
  const float cases[][3] = {{-0.5f, -0.0f, -1.0f},
                            {0.5f, 1.0f, 1.0f},
                            {-0.0f, -0.0f, -0.0f},
                            {2.5f, 3.0f, 3.0f},
                            {-2.5f, -2.0f, -3.0f},
                            {0x1p23f, 0x1p23f, 0x1p23f},
                            {8388607.5f, 8388608.0f, 8388608.0f},
                            {-0.49999997f, -0.0f, -0.0f},
                            {0x1p-149f, 1.0f, 0.0f},
                            {kInf, kInf, kInf},
                            {-kInf, -kInf, -kInf}};
  for (const auto& c : cases) {
    EXPECT_EQ(bits(math::ceil(c[0])), bits(c[1])) << c[0];
    EXPECT_EQ(bits(math::round(c[0])), bits(c[2])) << c[0];
  }
}

TEST(PortableMath, GridHashMatchesRecordedBits) {
  // Recorded once; every compiler and optimisation level must give the same bits
  // (scripts/fmath-hash-check.sh builds the grid program six ways).
  EXPECT_EQ(kovo_base::math_grid::hash(), 0xbdcade2de8082003ull);
  // The hash also depends on the grid and on the order in which results are added, so a change to
  // either in math_grid.hpp alters it even when the functions still give the same bits.
  EXPECT_EQ(kovo_base::math_grid::hash_more(), 0xdb7af538cc93fac9ull);
}

}  // namespace
}  // namespace math_test

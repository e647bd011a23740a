#include "base/math.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#ifdef __FAST_MATH__
#error "kovo_base must not be built with -ffast-math: peers would step different bits"
#endif
// Float and double arithmetic must be evaluated in their own widths (SSE, never the x87's 80 bits).
static_assert(FLT_EVAL_METHOD == 0, "kovo_base needs float arithmetic evaluated in float (SSE, not x87)");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559);

namespace kovo_base::math {

namespace {

constexpr float kQuietNan = std::bit_cast<float>(std::uint32_t{0x7FC00000});

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// pi/2 in pieces: three of 24 bits each, so that a multiple by a whole number below 2^24 is exact,
// and the rest rounded to double.
constexpr double kHalfPi1 = 0x1.921fb4p+0;
constexpr double kHalfPi2 = 0x1.4442d0p-24;
constexpr double kHalfPi3 = 0x1.846988p-48;
constexpr double kHalfPi4 = 0x1.8cc51701b839ap-72;

// 2/pi in binary, 256 bits after the point (enough for the largest float exponent).
constexpr std::uint32_t kTwoOverPiBits[8] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                             0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

std::uint32_t abs_bits(float x) noexcept { return std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu; }
bool is_nan(float x) noexcept { return abs_bits(x) > 0x7F800000u; }
bool is_inf(float x) noexcept { return abs_bits(x) == 0x7F800000u; }
bool sign_bit(float x) noexcept { return (std::bit_cast<std::uint32_t>(x) >> 31) != 0; }
float with_sign(float magnitude, bool negative) noexcept {
  const std::uint32_t m = std::bit_cast<std::uint32_t>(magnitude) & 0x7FFFFFFFu;
  return std::bit_cast<float>(negative ? (m | 0x80000000u) : m);
}
double abs_d(double x) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7FFFFFFFFFFFFFFFull);
}

// Bits j .. j+63 of 2/pi (bit j weighs 2^-(j+1); the bit before the point, j = -1, is 0).
std::uint64_t two_over_pi_window(int j) noexcept {
  if (j < 0) return two_over_pi_window(0) >> 1;
  const int w = j >> 5;
  const int shift = j & 31;
  const auto word = [](int k) -> std::uint64_t { return k < 8 ? kTwoOverPiBits[k] : 0u; };
  std::uint64_t out = (word(w) << 32 | word(w + 1)) << shift;
  if (shift != 0) out |= word(w + 2) >> (32 - shift);
  return out;
}

// x = n x pi/2 + r with |r| <= pi/4 (a hair more from rounding); returns n mod 4.
struct Reduced {
  unsigned quadrant;
  double r;
};

Reduced reduce(float ax) noexcept {
  const double x = ax;
  if (ax <= 0x1.921fb6p-1f) return {0, x};
  if (ax < 0x1p24f) {
    // n below 2^24: n times each 24-bit piece is exact, and so are the first two subtractions.
    // Round to the nearest whole number by pushing the fraction out of a double's 53 bits.
    const double n = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
    const double r = (((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3) - n * kHalfPi4;
    return {static_cast<unsigned>(static_cast<std::int64_t>(n) & 3), r};
  }
  // x = m x 2^e with a 24-bit m and e >= 1. Only bits of 2/pi from j = e - 2 on matter modulo 4:
  // m x (96 bits from j) x 2^-94 is x x 2/pi modulo 4, to within 2^-70.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(ax);
  const int e = static_cast<int>(bits >> 23) - 150;
  const std::uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
  const int j = e - 2;
  const unsigned __int128 w =
      (static_cast<unsigned __int128>(two_over_pi_window(j)) << 32) | (two_over_pi_window(j + 64) >> 32);
  const unsigned __int128 p = w * m;  // below 2^120
  unsigned quadrant = static_cast<unsigned>(p >> 94) & 3u;
  const std::uint64_t fraction = static_cast<std::uint64_t>(p >> 30);  // 2^-1 .. 2^-64 of a quadrant
  // Centre the fraction on the nearest quadrant: a fraction of a half or more belongs to the next.
  const std::int64_t centred = std::bit_cast<std::int64_t>(fraction);
  if (centred < 0) quadrant = (quadrant + 1) & 3u;
  return {quadrant, static_cast<double>(centred) * 0x1p-64 * kHalfPi};
}

// Taylor series on |r| <= pi/4, to about 2^-45 relative.
double sin_kernel(double r) noexcept {
  const double z = r * r;
  double p = 0x1.6124613a86d09p-33;
  p = p * z + -0x1.ae64567f544e4p-26;
  p = p * z + 0x1.71de3a556c734p-19;
  p = p * z + -0x1.a01a01a01a01ap-13;
  p = p * z + 0x1.1111111111111p-7;
  p = p * z + -0x1.5555555555555p-3;
  return r + r * z * p;
}

double cos_kernel(double r) noexcept {
  const double z = r * r;
  double p = -0x1.93974a8c07c9dp-37;
  p = p * z + 0x1.1eed8eff8d898p-29;
  p = p * z + -0x1.27e4fb7789f5cp-22;
  p = p * z + 0x1.a01a01a01a01ap-16;
  p = p * z + -0x1.6c16c16c16c17p-10;
  p = p * z + 0x1.5555555555555p-5;
  return 1.0 + z * (-0.5 + z * p);
}

// atan(k/8), k = 0..8.
constexpr double kAtanEighths[9] = {0.0,
                                    0x1.fd5ba9aac2f6ep-4,
                                    0x1.f5b75f92c80ddp-3,
                                    0x1.6f61941e4def1p-2,
                                    0x1.dac670561bb4fp-2,
                                    0x1.1e00babdefeb4p-1,
                                    0x1.4978fa3269ee1p-1,
                                    0x1.700a7c5784634p-1,
                                    0x1.921fb54442d18p-1};

// atan of 0 <= t <= 1: atan(c) + atan((t - c) / (1 + t c)) with c the nearest eighth, so the series
// runs on |u| <= 1/16.
double atan_unit(double t) noexcept {
  const int k = static_cast<int>(t * 8.0 + 0.5);
  const double c = k * 0.125;
  const double u = k == 0 ? t : (t - c) / (1.0 + t * c);
  const double z = u * u;
  double p = 0x1.3b13b13b13b14p-4;
  p = p * z + -0x1.745d1745d1746p-4;
  p = p * z + 0x1.c71c71c71c71cp-4;
  p = p * z + -0x1.2492492492492p-3;
  p = p * z + 0x1.999999999999ap-3;
  p = p * z + -0x1.5555555555555p-2;
  return kAtanEighths[k] + (u + u * z * p);
}

// atan of t >= 0, any size (infinity included).
double atan_positive(double t) noexcept {
  if (t <= 1.0) return atan_unit(t);
  return kHalfPi - atan_unit(1.0 / t);
}

}  // namespace

float sin(float x) noexcept {
  if (is_nan(x) || is_inf(x)) return kQuietNan;
  const Reduced red = reduce(with_sign(x, false));
  double s = (red.quadrant & 1u) ? cos_kernel(red.r) : sin_kernel(red.r);
  if (red.quadrant & 2u) s = -s;
  return sign_bit(x) ? -static_cast<float>(s) : static_cast<float>(s);
}

float cos(float x) noexcept {
  if (is_nan(x) || is_inf(x)) return kQuietNan;
  const Reduced red = reduce(with_sign(x, false));
  double c = (red.quadrant & 1u) ? -sin_kernel(red.r) : cos_kernel(red.r);
  if (red.quadrant & 2u) c = -c;
  return static_cast<float>(c);
}

float tan(float x) noexcept {
  if (is_nan(x) || is_inf(x)) return kQuietNan;
  const Reduced red = reduce(with_sign(x, false));
  const double s = sin_kernel(red.r);
  const double c = cos_kernel(red.r);
  const double t = (red.quadrant & 1u) ? -c / s : s / c;
  return sign_bit(x) ? -static_cast<float>(t) : static_cast<float>(t);
}

float atan(float x) noexcept {
  if (is_nan(x)) return kQuietNan;
  const double a = atan_positive(abs_d(x));
  return with_sign(static_cast<float>(a), sign_bit(x));
}

float asin(float x) noexcept {
  if (is_nan(x) || abs_bits(x) > 0x3F800000u) return kQuietNan;
  const double ax = abs_d(x);
  // 1 - x^2 is exact in double for a float x near 1, so the steep end loses nothing.
  const double c = std::sqrt(1.0 - ax * ax);
  const double a = ax <= c ? atan_unit(ax / c) : kHalfPi - atan_unit(c / ax);
  return with_sign(static_cast<float>(a), sign_bit(x));
}

float acos(float x) noexcept {
  if (is_nan(x) || abs_bits(x) > 0x3F800000u) return kQuietNan;
  if (abs_bits(x) == 0) return static_cast<float>(kHalfPi);
  const double ax = abs_d(x);
  const double s = std::sqrt(1.0 - ax * ax);
  const double a = s <= ax ? atan_unit(s / ax) : kHalfPi - atan_unit(ax / s);
  return static_cast<float>(sign_bit(x) ? kPi - a : a);
}

float atan2(float y, float x) noexcept {
  if (is_nan(x) || is_nan(y)) return kQuietNan;
  const bool ny = sign_bit(y);
  const bool x_left = sign_bit(x);  // -0 counts as the left half, as in the C library
  if (abs_bits(y) == 0) return x_left ? with_sign(static_cast<float>(kPi), ny) : y;
  if (abs_bits(x) == 0) return with_sign(static_cast<float>(kHalfPi), ny);
  if (is_inf(x)) {
    if (is_inf(y)) return with_sign(static_cast<float>(x_left ? 3.0 * kQuarterPi : kQuarterPi), ny);
    return with_sign(x_left ? static_cast<float>(kPi) : 0.0f, ny);
  }
  if (is_inf(y)) return with_sign(static_cast<float>(kHalfPi), ny);
  // Both finite and non-zero: the ratio of two floats neither overflows nor underflows a double.
  const double a = atan_positive(abs_d(y) / abs_d(x));
  return with_sign(static_cast<float>(x_left ? kPi - a : a), ny);
}

float hypot(float x, float y) noexcept {
  if (is_inf(x) || is_inf(y)) return with_sign(std::bit_cast<float>(std::uint32_t{0x7F800000}), false);
  if (is_nan(x) || is_nan(y)) return kQuietNan;
  // Each square of a float is exact in double, and their sum cannot overflow it.
  const double dx = x;
  const double dy = y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float ceil(float x) noexcept {
  if (is_nan(x)) return kQuietNan;
  if (!(abs_bits(x) < 0x4B000000u)) return x;  // 2^23 and up (and infinities) are whole already
  float t = static_cast<float>(static_cast<std::int32_t>(x));
  if (t < x) t += 1.0f;
  return with_sign(t, sign_bit(x));
}

float round(float x) noexcept {
  if (is_nan(x)) return kQuietNan;
  if (!(abs_bits(x) < 0x4B000000u)) return x;
  float t = static_cast<float>(static_cast<std::int32_t>(x));
  if (with_sign(x - t, false) >= 0.5f) t += sign_bit(x) ? -1.0f : 1.0f;
  return with_sign(t, sign_bit(x));
}

float fmod(float x, float y) noexcept {
  // A dividend smaller than the divisor is its own remainder (most calls: a frame inside its
  // clip), without the call.
  if (abs_bits(x) < abs_bits(y) && !is_nan(y)) return x;
  // The remainder is exact in IEEE arithmetic, so the C library's is the same everywhere.
  const float r = std::fmod(x, y);
  return is_nan(r) ? kQuietNan : r;
}

}  // namespace kovo_base::math

/*
 * Turns radians, court directions and facings into integer steps and back, and gives sines and
 * cosines of steps from a fixed table. A direction first passes through one of two arctangents and
 * a facing first gains half a turn; both then reach unmasked_steps_of_radians, which does the
 * scaling, rounding and saturation for every conversion to steps. The masked forms only cut that
 * result to 10 bits. Nothing here keeps mutable state, so calls may come in any order.
 */
#include "kovo_sim/core/angle.hpp"

#include <array>
#include <cmath>

#include "base/console_math.hpp"
#include "base/math.hpp"
#include "base/num.hpp"

namespace kovo_sim::angle {

namespace {

// c(j) = cos((j x kPi) x 0.001953125) in double precision, rounded to single precision, j = 0..256.
// Written out so that every machine uses the same bits whatever its C library's cosine does; a test
// checks the table against the platform's cosine.
constexpr std::array<float, 257> kQuarterCosine = {
    0x1p+0,        0x1.fffd88p-1, 0x1.fff622p-1, 0x1.ffe9ccp-1, 0x1.ffd886p-1,  0x1.ffc252p-1, 0x1.ffa72ep-1,
    0x1.ff871ep-1, 0x1.ff621ep-1, 0x1.ff383p-1,  0x1.ff0956p-1, 0x1.fed58ep-1,  0x1.fe9cdap-1, 0x1.fe5f3ap-1,
    0x1.fe1cbp-1,  0x1.fdd53ap-1, 0x1.fd88dap-1, 0x1.fd3792p-1, 0x1.fce16p-1,   0x1.fc8646p-1, 0x1.fc2648p-1,
    0x1.fbc162p-1, 0x1.fb5798p-1, 0x1.fae8e8p-1, 0x1.fa7558p-1, 0x1.f9fce6p-1,  0x1.f97f92p-1, 0x1.f8fd6p-1,
    0x1.f8765p-1,  0x1.f7ea62p-1, 0x1.f7599ap-1, 0x1.f6c3f8p-1, 0x1.f6297cp-1,  0x1.f58a2cp-1, 0x1.f4e604p-1,
    0x1.f43d08p-1, 0x1.f38f3ap-1, 0x1.f2dc9cp-1, 0x1.f2253p-1,  0x1.f168f6p-1,  0x1.f0a7fp-1,  0x1.efe22p-1,
    0x1.ef178ap-1, 0x1.ee482ep-1, 0x1.ed740ep-1, 0x1.ec9b2ep-1, 0x1.ebbd8cp-1,  0x1.eadb2ep-1, 0x1.e9f416p-1,
    0x1.e90844p-1, 0x1.e817bap-1, 0x1.e7227ep-1, 0x1.e6288ep-1, 0x1.e529fp-1,   0x1.e426a4p-1, 0x1.e31eaep-1,
    0x1.e2121p-1,  0x1.e100ccp-1, 0x1.dfeae6p-1, 0x1.ded06p-1,  0x1.ddb13cp-1,  0x1.dc8d7cp-1, 0x1.db6526p-1,
    0x1.da383ap-1, 0x1.d906bcp-1, 0x1.d7d0bp-1,  0x1.d69618p-1, 0x1.d556f6p-1,  0x1.d4134ep-1, 0x1.d2cb22p-1,
    0x1.d17e78p-1, 0x1.d02d5p-1,  0x1.ced7bp-1,  0x1.cd7d98p-1, 0x1.cc1f1p-1,   0x1.cabc16p-1, 0x1.c954b2p-1,
    0x1.c7e8e6p-1, 0x1.c678b4p-1, 0x1.c5042p-1,  0x1.c38b3p-1,  0x1.c20de4p-1,  0x1.c08c42p-1, 0x1.bf064ep-1,
    0x1.bd7c0ap-1, 0x1.bbed7cp-1, 0x1.ba5aa6p-1, 0x1.b8c38ep-1, 0x1.b72834p-1,  0x1.b588ap-1,  0x1.b3e4d4p-1,
    0x1.b23cd4p-1, 0x1.b090a6p-1, 0x1.aee04cp-1, 0x1.ad2bcap-1, 0x1.ab7326p-1,  0x1.a9b662p-1, 0x1.a7f586p-1,
    0x1.a63092p-1, 0x1.a4678cp-1, 0x1.a29a7ap-1, 0x1.a0c95ep-1, 0x1.9ef43ep-1,  0x1.9d1b2p-1,  0x1.9b3e04p-1,
    0x1.995cf2p-1, 0x1.9777fp-1,  0x1.958efep-1, 0x1.93a224p-1, 0x1.91b166p-1,  0x1.8fbccap-1, 0x1.8dc454p-1,
    0x1.8bc806p-1, 0x1.89c7eap-1, 0x1.87c4p-1,   0x1.85bc52p-1, 0x1.83b0ep-1,   0x1.81a1b4p-1, 0x1.7f8ecep-1,
    0x1.7d7836p-1, 0x1.7b5df2p-1, 0x1.794006p-1, 0x1.771e76p-1, 0x1.74f948p-1,  0x1.72d084p-1, 0x1.70a42cp-1,
    0x1.6e7446p-1, 0x1.6c40d8p-1, 0x1.6a09e6p-1, 0x1.67cf78p-1, 0x1.659192p-1,  0x1.63503ap-1, 0x1.610b76p-1,
    0x1.5ec34ap-1, 0x1.5c77bcp-1, 0x1.5a28d2p-1, 0x1.57d694p-1, 0x1.558104p-1,  0x1.53282ap-1, 0x1.50cc0ap-1,
    0x1.4e6cacp-1, 0x1.4c0a14p-1, 0x1.49a44ap-1, 0x1.473b52p-1, 0x1.44cf32p-1,  0x1.425ff2p-1, 0x1.3fed96p-1,
    0x1.3d7824p-1, 0x1.3affa2p-1, 0x1.388418p-1, 0x1.36058cp-1, 0x1.3384p-1,    0x1.30ff8p-1,  0x1.2e780ep-1,
    0x1.2bedb2p-1, 0x1.296072p-1, 0x1.26d054p-1, 0x1.243d6p-1,  0x1.21a79ap-1,  0x1.1f0f08p-1, 0x1.1c73b4p-1,
    0x1.19d5ap-1,  0x1.1734d6p-1, 0x1.14915ap-1, 0x1.11eb36p-1, 0x1.0f426cp-1,  0x1.0c9704p-1, 0x1.09e908p-1,
    0x1.07387ap-1, 0x1.048562p-1, 0x1.01cfc8p-1, 0x1.fe2f64p-2, 0x1.f8ba4ep-2,  0x1.f3405ap-2, 0x1.edc196p-2,
    0x1.e83e0ep-2, 0x1.e2b5d4p-2, 0x1.dd28f2p-2, 0x1.d79776p-2, 0x1.d2016ep-2,  0x1.cc66eap-2, 0x1.c6c7f4p-2,
    0x1.c1249ep-2, 0x1.bb7cf2p-2, 0x1.b5d1p-2,   0x1.b020d6p-2, 0x1.aa6c82p-2,  0x1.a4b412p-2, 0x1.9ef794p-2,
    0x1.993716p-2, 0x1.9372a6p-2, 0x1.8daa52p-2, 0x1.87de2ap-2, 0x1.820e3cp-2,  0x1.7c3a94p-2, 0x1.76634p-2,
    0x1.708854p-2, 0x1.6aa9d8p-2, 0x1.64c7dep-2, 0x1.5ee274p-2, 0x1.58f9a8p-2,  0x1.530d88p-2, 0x1.4d1e24p-2,
    0x1.472b8ap-2, 0x1.4135cap-2, 0x1.3b3cfp-2,  0x1.35410cp-2, 0x1.2f422ep-2,  0x1.294062p-2, 0x1.233bbap-2,
    0x1.1d3444p-2, 0x1.172a0ep-2, 0x1.111d26p-2, 0x1.0b0d9cp-2, 0x1.04fb8p-2,   0x1.fdcdc2p-3, 0x1.f19f98p-3,
    0x1.e56ca2p-3, 0x1.d934fep-3, 0x1.ccf8ccp-3, 0x1.c0b826p-3, 0x1.b4732ep-3,  0x1.a82a02p-3, 0x1.9bdccp-3,
    0x1.8f8b84p-3, 0x1.83366ep-3, 0x1.76dd9ep-3, 0x1.6a813p-3,  0x1.5e2144p-3,  0x1.51bdf8p-3, 0x1.45576cp-3,
    0x1.38edbcp-3, 0x1.2c8106p-3, 0x1.20116ep-3, 0x1.139f0cp-3, 0x1.072a04p-3,  0x1.f564e6p-4, 0x1.dc70ecp-4,
    0x1.c3785cp-4, 0x1.aa7b72p-4, 0x1.917a6cp-4, 0x1.787586p-4, 0x1.5f6dp-4,    0x1.466118p-4, 0x1.2d520ap-4,
    0x1.144014p-4, 0x1.f656e8p-5, 0x1.c428d2p-5, 0x1.91f66p-5,  0x1.5fc00ep-5,  0x1.2d8658p-5, 0x1.f69374p-6,
    0x1.92156p-6,  0x1.2d936cp-6, 0x1.921d2p-7,  0x1.921f1p-8,  0x1.1a6264p-54,
};

}  // namespace

// Adding 0.5 before truncation rounds to the nearest step only from zero up. A quarter turn,
// 1.5707964, scales to 256 and stays 256, while its negative becomes -255.5 and truncates to -255.
std::int32_t unmasked_steps_of_radians(float t) noexcept {
  return kovo_base::sat_cast<std::int32_t>(t * kStepsPerRadian + 0.5f);
}

std::uint32_t steps_of_radians(float t) noexcept {
  // The unsigned cast keeps the low bits of a negative count, so the mask wraps it into the turn:
  // -255 becomes 769.
  return static_cast<std::uint32_t>(unmasked_steps_of_radians(t)) & 0x3FFu;
}

// With dx as the first argument the angle runs from +z toward +x, as facings do, but no half turn
// is added. Direction (0, 1) is therefore step 0, while facing 0, which points the same way, is
// step 512.
std::int32_t unmasked_steps_of_direction(float dx, float dz) noexcept {
  return unmasked_steps_of_radians(kovo_base::math::atan2(dx, dz));
}

std::uint32_t steps_of_direction(float dx, float dz) noexcept {
  return steps_of_radians(kovo_base::math::atan2(dx, dz));
}

std::int32_t unmasked_console_steps_of_direction(float dx, float dz) noexcept {
  return unmasked_steps_of_radians(kovo_base::console::atan2(dx, dz));
}

std::uint32_t console_steps_of_direction(float dx, float dz) noexcept {
  return steps_of_radians(kovo_base::console::atan2(dx, dz));
}

// Only x and z count: two points that differ in height alone also give 0.
std::int32_t native_heading(const std::array<float, 3>& a, const std::array<float, 3>& b) noexcept {
  const float y = a[0] - b[0];
  const float x = a[2] - b[2];
  if (y == 0.0f && x == 0.0f) return 0;
  return static_cast<std::int32_t>(console_steps_of_direction(y, x));
}

// The half turn makes every facing from -kPi up non-negative, where the rounding is to nearest.
// Facing kPi reaches 1024 and masks to 0, the same step as -kPi.
std::uint32_t steps_of_facing(float f) noexcept { return steps_of_radians(f + kPi); }

// For a finite facing the result is 0..1024, not 0..1023: a remainder within half a step of the
// full turn rounds up to 1024.
std::int32_t unmasked_steps_of_facing_wrapped(float f) noexcept {
  // Exact: fmod never rounds, and an angle already inside a turn (the usual facing) is its own
  // remainder, left without the call.
  const float a = f + kPi;
  float r = std::fabs(a) < kTwoPi ? a : std::fmod(a, kTwoPi);
  // fmod keeps the sign of its dividend, so a facing below -kPi can leave a negative remainder.
  // Facing -4 gives about -0.858, then 5.425 after the added turn, which is step 884.
  if (r < 0.0f) r += kTwoPi;
  return unmasked_steps_of_radians(r);
}

std::uint32_t steps_of_facing_wrapped(float f) noexcept {
  return static_cast<std::uint32_t>(unmasked_steps_of_facing_wrapped(f)) & 0x3FFu;
}

float facing_of_steps(std::uint32_t s) noexcept {
  float f = static_cast<float>(s & 0x3FFu) * kRadiansPerStep + kPi;
  // The test must include equality: step 0 gives exactly kPi and has to become -kPi. Step 768
  // gives about 7.854 and becomes 1.571.
  if (f >= kPi) f -= kTwoPi;
  return f;
}

// Both limits are strict, so a half turn keeps its sign as 512 or -512. A difference of 1000
// becomes -24, and -980 becomes 44.
std::int32_t fold(std::int32_t d) noexcept {
  if (d > 512) return kovo_base::wrapping_sub(d, 1024);
  if (d < -512) return kovo_base::wrapping_add(d, 1024);
  return d;
}

// Indices past the quarter turn read the last entry instead of running off the table.
float step_cosine_table(std::uint32_t j) noexcept { return kQuarterCosine[j <= 256 ? j : 256]; }

float cos1024(std::uint32_t k) noexcept {
  k &= 0x3FFu;
  if (k < 256) return kQuarterCosine[k];
  // Each mirrored index stays within 0..256, which is why the table has 257 entries: k = 256 reads
  // entry 256 here and k = 768 reads it in the last quadrant. That entry is about 6.1e-17, so
  // quarter turns do not give an exact zero.
  if (k < 512) return -kQuarterCosine[512 - k];
  if (k < 768) return -kQuarterCosine[k - 512];
  return kQuarterCosine[1024 - k];
}

// Adding 768 steps takes away a quarter turn without going below zero: a = 256 becomes 0, whose
// cosine is 1. The sum may overflow harmlessly, since 2^32 is a multiple of 1024.
float sin1024(std::uint32_t a) noexcept { return cos1024((a + 768u) & 0x3FFu); }

std::int32_t rating_points(float rating) noexcept {
  const float points = kovo_base::round_half_away(rating * 99.0f);
  // Clamping comes after rounding and before the conversion. A rating of 0.5 gives 49.5, which
  // rounds to 50.
  return kovo_base::sat_cast<std::int32_t>(kovo_base::clamp_number(points, 0.0f, 99.0f));
}

float body_scale(float reach) noexcept {
  // A reach below about 6.2776 counts as 4, so the scale never drops under about 0.738. Folding
  // the constants into one factor could change the last bit.
  return kovo_base::max_number(reach / 1.5694f, 4.0f) * 12.0f * 1.2f / 78.0f;
}

// The top bit of w is dropped, so w and w + 2^31 give the same fraction; 0x40000000 gives 0.5.
// Scaling by a power of two is exact, which leaves the conversion to float as the only rounding.
float uniform(std::uint32_t w) noexcept {
  // The 31-bit value rounds to single precision: the top 64 draws round up to exactly 1, as the
  // console's fraction does.
  return static_cast<float>(w & 0x7FFFFFFFu) * 0x1p-31f;
}

}  // namespace kovo_sim::angle

/*
 * Projects points through a camera pose into the picture, and supplies the angle, stepping, shake
 * and random helpers that go with it. framing_projection has framing_matrix chain three
 * axis_rotation results through vu_transform, then passes the matrix to project. The order of
 * operations and the choice between mul, add, cut and plain arithmetic decide the low bits of a
 * result, so regrouping a formula changes it. RowShake and NativeWideRandom carry state from call
 * to call.
 */
#include "kovo_game/match/view/console_math.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/num.hpp"

namespace kovo_game::view {

namespace {

constexpr float kHalfPi = 1.57079637f;
constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;

// The float unit's a x b + c with the product cut first.
float mul_add(float a, float b, float c) { return add(mul(a, b), c); }

// The ordinary single-precision sine of the shake: whole turns off, the quadrant, then the Taylor
// sine or cosine of the rest.
float shake_sin(float arg) {
  if (std::fabs(arg) >= kTurn) arg = std::fmod(arg, kTurn);
  const float half = arg < 0.0f ? -0.5f : 0.5f;
  // k is the nearest quarter turn and r the rest. For arg 2.0, 1.273 + 0.5 cuts to k = 1 and r =
  // 0.429; an odd k takes the cosine, 0.909, which is sin 2.0.
  const auto k = kovo_base::sat_cast<std::int32_t>(arg * 0.636619747f + half);
  const float r = static_cast<float>(k) * -kHalfPi + arg;
  const float r2 = r * r;
  float v = 0.0f;
  if ((k & 1) == 0) {
    v = r + r * r2 * (-0.166666672f + r2 * (8.33333377e-3f + r2 * (-1.98412701e-4f + r2 * 2.75573188e-6f)));
  } else {
    v = 1.0f + r2 * (-0.5f + r2 * (0.0416666679f + r2 * (-1.38888892e-3f + r2 * 2.48015876e-5f)));
  }
  return (k & 2) != 0 ? -v : v;
}

}  // namespace

Vec4 vu_transform(const Mat4& m, const Vec4& v) {
  Vec4 out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const float a = mul(m[0][i], v[0]);
    const float b = mul(m[1][i], v[1]);
    const float c = mul(m[2][i], v[2]);
    const float d = mul(m[3][i], v[3]);
    const float ab = cut(static_cast<double>(a) + static_cast<double>(b));
    const float abc = cut(static_cast<double>(ab) + static_cast<double>(c));
    out[i] = cut(static_cast<double>(abc) + static_cast<double>(d));
  }
  return out;
}

std::array<float, 2> console_sin_cos(float t) {
  float q = mul(t, 0.636619747f);
  q = add(q, t >= 0.0f ? 0.5f : -0.5f);
  const auto k = kovo_base::sat_cast<std::int32_t>(q);
  const float r = sub(t, mul(static_cast<float>(k), kHalfPi));
  const float r2 = mul(r, r);
  float p = mul_add(r2, 2.75573188e-6f, -1.98412701e-4f);
  p = mul_add(p, r2, 8.33333377e-3f);
  p = mul_add(p, r2, -0.166666672f);
  p = mul_add(p, r2, 1.0f);
  const float s = mul(r, p);
  const float c = std::sqrt(sub(1.0f, mul(s, s)));
  // The unsigned cast brings negative quadrants into 0..3: t = -pi/2 gives k = -1, the default
  // case, and so (-1, 0).
  switch (static_cast<std::uint32_t>(k) & 3u) {
    case 0:
      return {s, c};
    case 1:
      return {c, -s};
    case 2:
      return {-s, -c};
    default:
      return {-c, s};
  }
}

Mat4 axis_rotation(const Vec3& axis, float angle) {
  const auto [s, c] = console_sin_cos(angle);
  const auto [x, y, z] = axis;
  const float t = sub(1.0f, c);
  const float xt = mul(x, t);
  const float yt = mul(y, t);
  const float zt = mul(z, t);
  // Each inner list is a column, not a row. About +y the third column is (s, 0, c), so a positive
  // angle turns +z toward +x.
  return {{{add(mul(x, xt), c), add(mul(y, xt), mul(z, s)), sub(mul(z, xt), mul(y, s)), 0.0f},
           {sub(mul(x, yt), mul(z, s)), add(mul(y, yt), c), add(mul(z, yt), mul(x, s)), 0.0f},
           {add(mul(x, zt), mul(y, s)), sub(mul(y, zt), mul(x, s)), add(mul(z, zt), c), 0.0f},
           {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Mat4 framing_matrix(const Vec3& eye, float pitch, float yaw) {
  Mat4 m{{{1.0f, 0.0f, 0.0f, 0.0f},
          {0.0f, 1.0f, 0.0f, 0.0f},
          {0.0f, 0.0f, 1.0f, 0.0f},
          {0.0f, 0.0f, 0.0f, 1.0f}}};
  const std::array<std::pair<Vec3, float>, 3> turns{
      {{{0.0f, 0.0f, 1.0f}, -0.0f}, {{1.0f, 0.0f, 0.0f}, -pitch}, {{0.0f, 1.0f, 0.0f}, -yaw}}};
  for (const auto& [axis, angle] : turns) {
    const Mat4 r = axis_rotation(axis, angle);
    Mat4 next{};
    // Every new column reads the whole old m, so the product is built apart from it.
    for (std::size_t j = 0; j < 4; ++j) next[j] = vu_transform(m, r[j]);
    m = next;
  }
  // Has to follow the rotations, since it stores the rotated -eye. With eye (0, 0, -10) and no
  // turn the column is (0, 0, 10, 1), which puts the origin at depth 10.
  m[3] = vu_transform(m, {-eye[0], -eye[1], -eye[2], 1.0f});
  return m;
}

Framing project(const Mat4& m, const Vec3& point, float e) {
  const Vec4 p = vu_transform(m, {point[0], point[1], point[2], 1.0f});
  // The negated test rejects a NaN depth as well.
  if (!(p[2] > 0.5f)) return {};
  const float inv = cut(1.0 / static_cast<double>(p[2]));
  const float c = mul(e, 1.3333333730697632f);
  const float kx = mul(640.0f / c, -0.5f);
  const float ky = mul(480.0f / e, -0.5f);
  // The negative k puts positive view x on the left and positive view y at the top. With e = 0.5,
  // c is 0.667 and kx is -480, so along = 0 gives x = 320.
  const auto screen = [&](float along, float k, float edge) {
    const float scaled = mul(along, inv);
    return mul(k, cut(static_cast<double>(scaled) - static_cast<double>(edge)));
  };
  return {true, screen(p[0], kx, c), screen(p[1], ky, e)};
}

Framing framing_projection(const Vec3& eye, const Vec3& point, float pitch, float yaw, float e) {
  return project(framing_matrix(eye, pitch, yaw), point, e);
}

float native_camera_atan(float a) {
  const float s = mul(a, a);
  // Both branches keep t at or below 0.5. For a = 2, t is 0.2 and h 0.4636, giving pi/2 - 0.4636 =
  // 1.107. An infinite s gives t = 0 here, where s / (s + 1) would be NaN.
  const float t = std::fabs(a) > 1.0f ? 1.0f / add(s, 1.0f) : s / add(s, 1.0f);
  float p = mul(t, 0.0549847297f);
  p = add(p, 0.0520050302f);
  p = mul(p, t);
  p = add(p, 0.0676585063f);
  p = mul(p, t);
  p = add(p, 0.167702273f);
  p = mul(p, t);
  p = add(p, 1.0f);
  const float h = mul(p, std::sqrt(t));
  if (a < -1.0f) return add(h, -kHalfPi);
  if (a > 1.0f) return add(-h, kHalfPi);
  return a < 0.0f ? -h : h;
}

Heading heading(const Vec3& d) {
  const auto [dx, dy, dz] = d;
  const auto sign = [](float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; };
  Heading h;
  if (dz != 0.0f) {
    h.yaw = native_camera_atan(dx / dz);
    if (dz < 0.0f) h.yaw = dx > 0.0f ? h.yaw + kPi : h.yaw - kPi;
  } else if (dx != 0.0f) {
    h.yaw = 1.5707964f * sign(dx);
  }
  const float h2 = dx * dx + dz * dz;
  if (h2 != 0.0f) {
    h.pitch = -native_camera_atan(dy / std::sqrt(h2));
  } else if (dy != 0.0f) {
    h.pitch = -1.5707964f * sign(dy);
  }
  return h;
}

float velocity_step(bool stop_on_reverse, float value, float target, float step) {
  // A value less than one step away is not moved onto a non-zero target: 2.5 toward 3 with step 1
  // stays 2.5.
  if (step != 0.0f && std::fabs(sub(value, target)) >= std::fabs(step)) return add(value, step);
  if (target == 0.0f) return 0.0f;
  if (stop_on_reverse && mul(value, target) < 0.0f) return 0.0f;
  return value;
}

float RowShake::next() {
  if (count == 0) return 0.0f;
  // The count drops before it is used: length 4, count 4 and frequency 2 give the angles 1.5 pi,
  // pi and 0.5 pi, then no offset.
  --count;
  if (count == 0) return 0.0f;
  const float arg = (1.0f / static_cast<float>(length)) *
                    (static_cast<float>(count) * (static_cast<float>(frequency) * kPi));
  return amplitude * shake_sin(arg);
}

float NativeWideRandom::unit() {
  std::uint64_t carry = 0;
  // Works from the least significant end in place, so w[i + 1] already holds its new value when it
  // is added to w[i].
  for (std::size_t i = 5; i-- > 0;) {
    const std::uint64_t sum = std::uint64_t{w[i]} + w[i + 1] + carry;
    w[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
  for (std::size_t i = 6; i-- > 0;) {
    if (++w[i] != 0) break;
  }
  return static_cast<float>(w[0] & 0x7FFFFFFFu) * 0x1p-31f;
}

}  // namespace kovo_game::view

/*
 * Turns a head toward a target and blends between rotations as looking starts or stops. A step
 * takes a world direction into the frame of the base orientation, limits the two turn angles, adds
 * a limited roll, and either shows the result at once or eases to it from a stored rotation while
 * the fade runs down. The trigonometry rests on short polynomials; quaternions are stored x, y, z,
 * w, and +y is the head's forward axis.
 */
#include "kovo_sim/head.hpp"

#include <cmath>

#include "base/num.hpp"

namespace kovo_sim::head {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterPi = 0.7853982f;

// The console's arc tangent polynomial: P(m) x sqrt(m) is the angle whose squared sine is m.
float poly(float m) {
  return 1.0f + m * (0.16770227f + m * (0.06765851f + m * (0.05200503f + m * 0.05498473f)));
}

float sine_poly(float r) {
  const float r2 = r * r;
  return r + r * r2 * (-0.16666667f + r2 * (0.008333334f + r2 * (-0.0001984127f + r2 * 2.7557319e-6f)));
}
float cosine_poly(float r) {
  const float r2 = r * r;
  return 1.0f + r2 * (-0.5f + r2 * (0.041666668f + r2 * (-0.0013888889f + r2 * 2.4801588e-5f)));
}

// Quadrant k of x (nearest, halves away from zero) and the remainder r = x - k pi/2.
struct Reduced {
  std::int32_t k;
  float r;
};
// For x = 2.0, 1.273 + 0.5 truncates to k = 1 and leaves r = 2.0 - 1.5708 = 0.4292.
Reduced reduce(float x) {
  const float half = x < 0.0f ? -0.5f : 0.5f;
  const std::int32_t k = kovo_base::sat_cast<std::int32_t>(x * 0.63661975f + half);
  return {k, static_cast<float>(k) * -1.5707964f + x};
}

// The product applies b first, then a.
Quat multiply(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
// This undoes a rotation only when q has unit length, which rotate relies on.
Quat conj(const Quat& q) { return {-q[0], -q[1], -q[2], q[3]}; }
Vec3 rotate(const Quat& q, const Vec3& v) {
  const Quat r = multiply(multiply(q, {v[0], v[1], v[2], 0.0f}), conj(q));
  return {r[0], r[1], r[2]};
}
float length(const Vec3& v) { return std::sqrt(v[2] * v[2] + (v[0] * v[0] + v[1] * v[1])); }
Vec3 normalised(const Vec3& v) {
  const float l = length(v);
  return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Folds an angle beyond +-pi/2 back inside; true when it did.
bool fold(float& a) {
  // Mirrors about pi/2: 2.0 becomes 3.1416 - 2.0 = 1.1416.
  if (a > kHalfPi) {
    a = a - 2.0f * (a - kHalfPi);
    return true;
  }
  if (a < -kHalfPi) {
    a = a + 2.0f * (-kHalfPi - a);
    return true;
  }
  return false;
}

}  // namespace

namespace native {

std::array<float, 2> sin_cos(float x) {
  const Reduced red = reduce(x);
  const float s = sine_poly(red.r);
  // The remainder stays within about pi/4 of zero, so its cosine is the positive root; the switch
  // then places the pair in its quadrant.
  const float co = std::sqrt(1.0f - s * s);
  switch (kovo_base::rem_euclid(red.k, 4)) {
    case 0: return {s, co};
    case 1: return {co, -s};
    case 2: return {-s, -co};
    default: return {-co, s};
  }
}

float sin(float x) {
  const Reduced red = reduce(x);
  const std::int32_t quadrant = kovo_base::rem_euclid(red.k, 4);
  const float v = (quadrant & 1) == 0 ? sine_poly(red.r) : cosine_poly(red.r);
  return quadrant >= 2 ? -v : v;
}

float asin(float s) {
  // Past 45 degrees the angle comes from the squared cosine, which keeps the polynomial's argument
  // at or below about 0.5.
  if (std::fabs(s) <= 0.70710677f) return s * poly(s * s);
  const float c2 = 1.0f - s * s;
  if (s > 0.70710677f) return kHalfPi - poly(c2) * std::sqrt(c2);
  return poly(c2) * std::sqrt(c2) - kHalfPi;
}

}  // namespace native

float atan2(float y, float x) {
  if (x == 0.0f) {
    if (y == 0.0f) return y;
    return y > 0.0f ? kHalfPi : -kHalfPi;
  }
  const float r = y / x;
  float a;
  if (r < -1.0f) {
    const float m = 1.0f / (r * r + 1.0f);
    a = poly(m) * std::sqrt(m) - kHalfPi;
  } else if (r > 1.0f) {
    const float m = 1.0f / (r * r + 1.0f);
    a = kHalfPi - poly(m) * std::sqrt(m);
  } else {
    const float m = r * r / (r * r + 1.0f);
    a = poly(m) * std::sqrt(m);
    if (r < 0.0f) a = -a;
  }
  // The ratio loses the quadrant, so a half turn restores it: y = 1, x = -1 gives -pi/4 + pi =
  // 3pi/4. A zero y gives -pi here.
  if (x < 0.0f) a += y > 0.0f ? kPi : -kPi;
  return a;
}

Vec3 direction(const Vec3& from, const Vec3& to) {
  const Vec3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float l = length(d);
  // The negated test sends a NaN length to the fallback too.
  if (!(l > 1e-4f)) return {0.0f, 1.0f, 0.0f};
  return {d[0] / l, d[1] / l, d[2] / l};
}

// dir is a world direction and must not have zero length, since it is normalised by division; the
// result is relative to base.
Quat look_rotation(const Quat& base, const Vec3& dir) {
  // The direction in the head's own frame.
  const Quat t = multiply(multiply(conj(base), {dir[0], dir[1], dir[2], 0.0f}), base);
  const Vec3 n = normalised({t[0], t[1], t[2]});
  const float a1 = atan2(n[2], n[1]);
  const float a2 = atan2(n[0], std::sqrt(n[1] * n[1] + n[2] * n[2]));

  float r = a1;
  if (r > kPi) {
    r -= kTwoPi;
  } else if (r < -kPi) {
    r += kTwoPi;
  }
  float u;
  if (a2 < -kPi) {
    u = -kTwoPi - a2;
  } else if (a2 > kPi) {
    u = kTwoPi - a2;
  } else {
    u = -a2;
  }
  // A look behind the head turns the other way round and never up.
  const bool folded = fold(r);
  if (folded && u > 0.0f) {
    u = 0.0f;
  } else {
    fold(u);
  }

  const float v = kovo_base::fclamp(r, -kQuarterPi, kQuarterPi);
  u = kovo_base::fmax(u, -kQuarterPi);
  // The upper limit follows an ellipse: 0.314 at v = 0, about 0.272 at v = pi/8, and shrinking
  // toward 0 as v nears pi/4.
  if (u > 0.0f) {
    const float w = std::sqrt(v * v / -0.6168503f + 1.0f) * 0.31415927f;
    u = kovo_base::fmin(u, w);
  }
  const auto [sv, cv] = native::sin_cos(v * 0.5f);
  const auto [su, cu] = native::sin_cos(u * 0.5f);
  // The turn by u about z followed by the turn by v about x, multiplied out.
  const Quat look{sv * cu, -sv * su, cv * su, cv * cu};

  // Roll the head so that its sideways axis stays level with the world's up.
  float roll = 0.0f;
  const Quat turned = multiply(base, look);
  const Vec3 f = normalised(rotate(turned, {0.0f, 1.0f, 0.0f}));
  // Near vertical, up's part across f shrinks to nothing and could not be normalised.
  if (std::fabs(f[1]) < 0.9999f) {
    const Vec3 side = normalised(rotate(turned, {1.0f, 0.0f, 0.0f}));
    if (side[1] > 1e-4f) {
      const Vec3 up = normalised({-f[0] * f[1], 1.0f - f[1] * f[1], -f[2] * f[1]});
      const Vec3 c = cross(up, side);
      const float s = kovo_base::fmin(length(c), 0.999f);
      roll = native::asin(s);
      if (dot(f, c) < 0.0f) roll = -roll;
      // The cap is 0.471 until |f[1]| passes 0.7, then falls: 0.157 at 0.9.
      const float limit = kovo_base::fmin((1.0f - std::fabs(f[1])) * kHalfPi, 0.47123894f);
      roll = kovo_base::fclamp(roll, -limit, limit);
    }
  }
  const auto [sr, cr] = native::sin_cos(roll * 0.5f);
  // The roll acts first, about the forward axis, so it leaves the facing direction unchanged.
  return multiply(look, {0.0f, sr, 0.0f, cr});
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  if (t < 1e-4f) return a;
  if (t > 0.9999f) return b;
  const float d = ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3];
  const float g = kovo_base::fmin(std::fabs(d), 1.0f);
  const float theta = kHalfPi - native::asin(g);
  float wa, wb;
  // Dividing by the sine of a tiny angle would blow up, so the weights become linear.
  if (std::fabs(theta) <= 1e-4f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    const float inv = 1.0f / native::sin(theta);
    wa = native::sin((1.0f - t) * theta) * inv;
    wb = native::sin(t * theta) * inv;
  }
  // q and -q are the same rotation; flipping b's weight takes the shorter arc.
  if (d < 0.0f) wb = -wb;
  return {b[0] * wb + a[0] * wa, b[1] * wb + a[1] * wa, b[2] * wb + a[2] * wa, b[3] * wb + a[3] * wa};
}

void Head::step(Quat& out, Quat& anim, const Quat& base, const std::optional<Vec3>& target) {
  const Vec3 dir = target.value_or(Vec3{0.0f, 1.0f, 0.0f});
  if (fade == 0.0f) {
    out = looking ? look_rotation(base, dir) : anim;
  } else {
    // During a fade the caller's anim is overwritten with the look rotation; without a fade it is
    // left alone.
    if (looking) anim = look_rotation(base, dir);
    // The fade drops before it is used, so starting at 1 the first blend already has t = 0.1.
    fade = kovo_base::fmax(fade - 0.1f, 0.0f);
    out = slerp(from, anim, 1.0f - fade);
  }
  shown = out;
}

}  // namespace kovo_sim::head

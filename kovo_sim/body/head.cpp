/*
 * Turns a head toward a target and blends that turn with the animated one. `step` chooses between
 * `look_rotation` and the clip's rotation, and while `fade` is above 0 it moves there from `from`
 * through `slerp`. The head's own y axis is its line of sight throughout, so (0, 1, 0) is the
 * direction used when there is nothing to aim at.
 */
#include "kovo_sim/body/head.hpp"

#include <cmath>

#include "base/console_math.hpp"
#include "base/num.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::body::head {

namespace console = kovo_base::console;
using namespace kovo_base::vec;

namespace {

using angle::kHalfPi;
using angle::kPi;
using angle::kTwoPi;
constexpr float kQuarterPi = 0.7853982f;

// Folds an angle beyond +-pi/2 back inside; true when it did.
bool fold(float& a) {
  if (a > kHalfPi) {
    // Mirrors the angle about the quarter turn: 2.0 becomes pi - 2.0 = 1.1416.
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

Vec3 direction(const Vec3& from, const Vec3& to) {
  const Vec3 d = kovo_base::vec::sub(to, from);
  const float l = length(d);
  // Written as a negated test so that a NaN length also takes the fallback instead of being
  // divided by.
  if (!(l > 1e-4f)) return {0.0f, 1.0f, 0.0f};
  return kovo_base::vec::divide(d, l);
}

Quat look_rotation(const Quat& base, const Vec3& dir) {
  // The direction in the head's own frame.
  const Quat t = multiply(multiply(conjugate(base), {dir[0], dir[1], dir[2], 0.0f}), base);
  const Vec3 n = normalised(Vec3{t[0], t[1], t[2]});
  const float a1 = console::atan2(n[2], n[1]);
  const float a2 = console::atan2(n[0], std::sqrt(n[1] * n[1] + n[2] * n[2]));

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
    // A positive turn about z carries +y toward -x, so the sideways angle enters negated.
    u = -a2;
  }
  // A look behind the head turns the other way round and never up.
  const bool folded = fold(r);
  if (folded && u > 0.0f) {
    u = 0.0f;
  } else {
    fold(u);
  }

  const float v = kovo_base::clamp_number(r, -kQuarterPi, kQuarterPi);
  u = kovo_base::max_number(u, -kQuarterPi);
  if (u > 0.0f) {
    // The limit on a positive u follows an ellipse: 0.314 at v = 0, 0.272 at v = 0.3927, and down
    // to about 0 as v nears a quarter of pi.
    const float w = std::sqrt(v * v / -0.6168503f + 1.0f) * 0.31415927f;
    u = kovo_base::min_number(u, w);
  }
  const auto [sv, cv] = console::head_sin_cos(v * 0.5f);
  const auto [su, cu] = console::head_sin_cos(u * 0.5f);
  const Quat look{sv * cu, -sv * su, cv * su, cv * cu};

  // Roll the head so that its sideways axis stays level with the world's up.
  float roll = 0.0f;
  const Quat turned = multiply(base, look);
  const Vec3 f = normalised(rotate(turned, {0.0f, 1.0f, 0.0f}));
  if (std::fabs(f[1]) < 0.9999f) {
    const Vec3 side = normalised(rotate(turned, {1.0f, 0.0f, 0.0f}));
    // Only an x axis pointing upward is corrected; its angle to `up` is then below a quarter turn,
    // the range an arcsine can give back.
    if (side[1] > 1e-4f) {
      const Vec3 up = normalised(Vec3{-f[0] * f[1], 1.0f - f[1] * f[1], -f[2] * f[1]});
      const Vec3 c = cross(up, side);
      const float s = kovo_base::min_number(length(c), 0.999f);
      roll = console::head_asin(s);
      if (dot(f, c) < 0.0f) roll = -roll;
      // The allowed roll shrinks as the line of sight nears the vertical: 0.157 at |f[1]| = 0.9,
      // while the fixed cap rules below about 0.7.
      const float limit = kovo_base::min_number((1.0f - std::fabs(f[1])) * kHalfPi, 0.47123894f);
      roll = kovo_base::clamp_number(roll, -limit, limit);
    }
  }
  const auto [sr, cr] = console::head_sin_cos(roll * 0.5f);
  // The roll is about y, the line of sight, so it leaves the aim unchanged.
  return multiply(look, {0.0f, sr, 0.0f, cr});
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  if (t < 1e-4f) return a;
  if (t > 0.9999f) return b;
  const float d = dot(a, b);
  const float g = kovo_base::min_number(std::fabs(d), 1.0f);
  const float theta = kHalfPi - console::head_asin(g);
  float wa, wb;
  // Nearly equal rotations have a sine close to 0, so plain linear weights replace the division.
  if (std::fabs(theta) <= 1e-4f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    const float inv = 1.0f / console::head_sin(theta);
    wa = console::head_sin((1.0f - t) * theta) * inv;
    wb = console::head_sin(t * theta) * inv;
  }
  // q and -q are the same rotation; flipping b's weight takes the shorter way round.
  if (d < 0.0f) wb = -wb;
  return {b[0] * wb + a[0] * wa, b[1] * wb + a[1] * wa, b[2] * wb + a[2] * wa, b[3] * wb + a[3] * wa};
}

void Head::step(Quat& out, Quat& anim, const Quat& base, const std::optional<Vec3>& target) {
  const Vec3 dir = target.value_or(Vec3{0.0f, 1.0f, 0.0f});
  if (fade == 0.0f) {
    out = looking ? look_rotation(base, dir) : anim;
  } else {
    // During a fade the look also overwrites the caller's `anim`; without one `anim` is left as it
    // came.
    if (looking) anim = look_rotation(base, dir);
    fade = kovo_base::max_number(fade - 0.1f, 0.0f);
    // `fade` is lowered first, so a call that starts at 0.5 blends with t = 0.6.
    out = slerp(from, anim, 1.0f - fade);
  }
  shown = out;
}

}  // namespace kovo_sim::body::head

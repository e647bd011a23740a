// Head look: players turn their heads toward what they watch, with a short fade when a look starts
// or stops.
//
// The client computes the look target and steps a `Head` once per elapsed simulation tick; the
// result is a rotation applied on top of the animated head bone. Nothing here changes the match,
// but every machine must draw the same heads, so the arithmetic is the console's own: its arc
// tangent and its head-look sine, cosine and arc sine (base/console_math.hpp), all single
// precision in the order written.
//
// Quaternions are (x, y, z, w) with Hamilton products; Rx, Ry, Rz(t) turn about x, y, z by t.
// The head bone's own axis is +y.
#pragma once

#include <array>
#include <optional>

#include "base/vec.hpp"

namespace kovo_sim::body::head {

using kovo_base::vec::Quat;
using kovo_base::vec::Vec3;

// One player's head turning. Its owner sets `fade` = 1 and `from` = `shown` whenever a look
// starts or stops, and sets or clears `looking`; a fade lasts ten steps.
struct Head {
  float fade = 0.0f;                   // 1 when a fade begins, down to 0 by 0.1 a step
  Quat from{0.0f, 0.0f, 0.0f, 1.0f};   // the rotation shown when the fade began
  Quat shown{0.0f, 0.0f, 0.0f, 1.0f};  // the rotation of the last step
  bool looking = false;                // a look target is active
  bool operator==(const Head&) const = default;

  // Writes this tick's head rotation into `out`. `anim` is the animation's own head rotation
  // (replaced by the look while fading toward a look), `base` the rotation of the head bone's
  // frame in the world, `target` the look direction in world space ((0, 1, 0) when none).
  void step(Quat& out, Quat& anim, const Quat& base, const std::optional<Vec3>& target);
};

// The head rotation, relative to `base`, that looks along `direction` within the neck's limits:
// at most 45 degrees aside and down, up to 18 degrees up straight ahead (less when turned aside),
// with the roll that keeps the face upright.
[[nodiscard]] Quat look_rotation(const Quat& base, const Vec3& direction);

// Spherical mix of two rotations (a when t < 1e-4, b when t > 0.9999), the nearer way round.
[[nodiscard]] Quat slerp(const Quat& a, const Quat& b, float t);

// Unit vector from `from` to `to`; (0, 1, 0) when they are at most 1e-4 apart.
[[nodiscard]] Vec3 direction(const Vec3& from, const Vec3& to);

}  // namespace kovo_sim::body::head

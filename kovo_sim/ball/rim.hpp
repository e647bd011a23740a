// The two rims: how each dips and springs back when the ball hits it, shakes after a dunk and
// bends while a dunker hangs on it, and the displacement of the five rig nodes the client bends
// the rim mesh with. Rim 0 is the rim at negative x, rim 1 the one at positive x (rim and hoop
// numbers run opposite ways). Angles are in degrees.
//
// Rules of use: `Rim::update` runs once per tick for both rims (the world's tick); the ball code
// sets `hit`, the dunk code `shake_on`, `held`, `hanging` and `swing`. Everything is part of the
// world's checksum, single precision in the order written.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/vec.hpp"
#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"

namespace kovo_sim::ball::rim {

using kovo_base::vec::Quat;
using kovo_base::vec::Vec3;

// The console's rim sine (kovo_base::console::rim_sin) of `degrees`, converted as
// ((a + a) x 3.1415927) / 360.
[[nodiscard]] float rim_sin_degrees(float degrees) noexcept;

// One rig node's displacement: its rotation since rest and its rest and moved positions.
struct Move {
  Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3 rest{};
  Vec3 moved{};
  bool operator==(const Move&) const = default;

  // The move in court axes for rim 0 or 1 (any other rim is a broken invariant).
  [[nodiscard]] Move to_court(std::size_t rim) const;
};

// A node of the posed rig: its rotation and position.
struct Node {
  Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3 position{};
  bool operator==(const Node&) const = default;
};

struct Rig;

struct Rim {
  float bend_angle = 0.0f;
  float bend = 0.0f;  // the dip: negative is down
  float shake_angle = 0.0f;
  float shake = 0.0f;
  float bend_speed = 0.0f;
  float shake_speed = 0.0f;
  float shake_amplitude = 3.0f;
  float bend_amplitude = 0.0f;
  float shake_start = 3.0f;
  float shake_decay = 0.6f;
  float hang = 0.0f;
  bool hit = false;
  bool shake_on = false;
  bool held = false;
  bool hanging = false;
  bool shaking = false;
  bool swing = false;
  bool bending = false;
  bool returning = false;
  bool swung = false;
  bool operator==(const Rim& o) const { return fields::equal(*this, o); }

  // The nine flags, then the eleven floats.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("hit", &Rim::hit), Flag{});
    v(field("shake_on", &Rim::shake_on), Flag{});
    v(field("held", &Rim::held), Flag{});
    v(field("hanging", &Rim::hanging), Flag{});
    v(field("shaking", &Rim::shaking), Flag{});
    v(field("swing", &Rim::swing), Flag{});
    v(field("bending", &Rim::bending), Flag{});
    v(field("returning", &Rim::returning), Flag{});
    v(field("swung", &Rim::swung), Flag{});
    v(field("bend_angle", &Rim::bend_angle), F32{});
    v(field("bend", &Rim::bend), F32{});
    v(field("shake_angle", &Rim::shake_angle), F32{});
    v(field("shake", &Rim::shake), F32{});
    v(field("bend_speed", &Rim::bend_speed), F32{});
    v(field("shake_speed", &Rim::shake_speed), F32{});
    v(field("shake_amplitude", &Rim::shake_amplitude), F32{});
    v(field("bend_amplitude", &Rim::bend_amplitude), F32{});
    v(field("shake_start", &Rim::shake_start), F32{});
    v(field("shake_decay", &Rim::shake_decay), F32{});
    v(field("hang", &Rim::hang), F32{});
  }

  // One tick: start a wanted shake or a hit's dip, run the shake, then the dip.
  void update();
  // The game-winning finish of a dunk: the rim is hit, hung on and left to swing. Once the dunker
  // lets go (`held` clear) `update` bends it fully down (-90) and swings it with a halving amplitude;
  // while it hangs so, no one else hangs on it.
  void finish() {
    hit = true;
    hanging = true;
    swing = true;
  }
  // The five nodes' displacements for this state; exact identities while neither `hit` nor
  // `shake_on` is set.
  [[nodiscard]] std::array<Move, 5> moves(const Rig& rig) const;
};

// Four node rotations (quaternions x, y, z, w, all about z) and four node offsets.
struct Rig {
  std::array<Quat, 4> rotations{{
      {0.0f, 0.0f, 0.7059f, 0.7083f},
      {0.0f, 0.0f, 0.3649f, 0.931f},
      {0.0f, 0.0f, -0.8971f, 0.4418f},
      {0.0f, 0.0f, -0.0476f, 0.9989f},
  }};
  std::array<Vec3, 4> offsets{{
      {-2.8864f, -9.5973f, 0.0f},
      {9.4829f, 0.0f, 0.0f},
      {2.7912f, 0.0f, 0.0f},
      {8.196f, 0.0f, 0.0f},
  }};
  bool operator==(const Rig& o) const { return fields::equal(*this, o); }

  // The offsets come first.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("offsets", &Rig::offsets), Each<F32>{});
    v(field("rotations", &Rig::rotations), Each<F32>{});
  }

  // Forward kinematics: node 0 at the origin, node i + 1 turned by node i's rotation times
  // rotations[i] and moved by node i's rotation applied to offset i.
  [[nodiscard]] std::array<Node, 5> pose(const std::array<Quat, 4>& rotations) const;
};

// A rest rotation for a rig taken from a disc's hoop skeleton. The moves undo a rest rotation by
// its conjugate, which is its inverse only at unit length: a longer one scales every move (a
// dunker hanging on the rim would be carried yards off it). The console's rigs are unit to
// within their rounding (the built-in one to four digits), so a rotation whose squared length is
// within 0.001 of 1 is kept as stored; any other is divided by its length. None for a rotation
// with a component that is not finite or with no length to divide by.
[[nodiscard]] std::optional<Quat> rest_rotation(const Quat& q) noexcept;

}  // namespace kovo_sim::ball::rim

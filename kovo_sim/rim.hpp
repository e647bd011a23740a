// The two rims' bend and shake state and their rigs. The per-tick rim update and the rim moves are
// built on these records. Rim 0 is the rim at negative x, rim 1 the one at positive x (rim and
// hoop numbers run opposite ways). Angles are in degrees.
#pragma once

#include <array>

namespace kovo_sim::rim {

struct Rim {
  float bend_angle = 0.0f;
  float bend = 0.0f;              // the dip: negative is down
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
  bool operator==(const Rim&) const = default;
};

// Four node rotations (quaternions x, y, z, w, all about z) and four node offsets.
struct Rig {
  std::array<std::array<float, 4>, 4> rotations{{
      {0.0f, 0.0f, 0.7059f, 0.7083f},
      {0.0f, 0.0f, 0.3649f, 0.931f},
      {0.0f, 0.0f, -0.8971f, 0.4418f},
      {0.0f, 0.0f, -0.0476f, 0.9989f},
  }};
  std::array<std::array<float, 3>, 4> offsets{{
      {-2.8864f, -9.5973f, 0.0f},
      {9.4829f, 0.0f, 0.0f},
      {2.7912f, 0.0f, 0.0f},
      {8.196f, 0.0f, 0.0f},
  }};
  bool operator==(const Rig&) const = default;
};

}  // namespace kovo_sim::rim

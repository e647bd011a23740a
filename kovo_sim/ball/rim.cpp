#include "kovo_sim/ball/rim.hpp"

#include <cmath>

#include "base/console_math.hpp"
#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::ball::rim {

using namespace kovo_base::vec;

namespace {

using angle::kHalfPi;
using angle::kPi;
using angle::kTwoPi;
constexpr float kHalfDegree = 0.008726646f;  // half a degree in radians

// A turn of `degrees` about the z axis, from the rim sine of half the angle.
Quat about_z(float degrees) {
  const float half = degrees * kHalfDegree;
  const float s = kovo_base::console::rim_sin(half);
  float c = std::sqrt(1.0f - s * s);
  const float a = kovo_base::math::fmod(std::fabs(half), kTwoPi);
  if (a > kHalfPi && a < kPi + kHalfPi) c = -c;
  return {0.0f, 0.0f, s, c};
}

// A phase above 359 degrees loses whole turns; each turn runs `per_turn` on the amplitude.
template <class F>
void wrap_turns(float& angle, F per_turn) {
  while (angle > 359.0f) {
    angle -= 360.0f;
    per_turn();
  }
}

}  // namespace

float rim_sin_degrees(float degrees) noexcept {
  return kovo_base::console::rim_sin(((degrees + degrees) * 3.1415927f) / 360.0f);
}

void Rim::update() {
  if (shake_on && !shaking) {
    shake_amplitude = shake_start;
    shake_angle = 0.0f;
    shake = 0.0f;
    shake_speed = 120.0f / shake_amplitude;
    shaking = true;
    if (shake_speed >= 120.0f) shake_on = false;  // an amplitude of 1 or less does not shake
  }
  if (hit && !bending) {
    bend_amplitude = 40.0f;
    bend_speed = 3.0f;
    bending = true;
    returning = false;
    bend_angle = 0.0f;
  }

  if (shake_on) {
    shake_angle += shake_speed;
    if (shake_angle > 90.0f && held) {
      shake_angle = 90.0f;  // a held rim stays bent at the top of its shake
    } else if (shake_angle > 359.0f) {
      wrap_turns(shake_angle, [&] {
        shake_amplitude *= shake_decay;
        if (shake_amplitude <= 0.001f) {
          shake_on = false;
          shaking = false;
        }
      });
      shake_speed = 120.0f / shake_amplitude;
    }
    shake = -shake_amplitude * rim_sin_degrees(shake_angle);
  }

  if (!hit) return;
  if (bend_angle < 60.0f && !returning && !hanging) {
    bend_angle += 6.0f;
    bend = -6.0f * rim_sin_degrees(bend_angle);
    return;
  }
  if (!held) {
    if (hanging) {
      bend -= 4.0f;
      if (bend <= -90.0f) {
        // The console lets a hanging dip without a swing bend on past -90 degrees, turning the rim
        // over and on around its mount; it stops at -90 here.
        bend = -90.0f;
        if (swing) {
          bend_angle += bend_speed;
          swung = true;
          if (bend_angle > 359.0f) {
            wrap_turns(bend_angle,
                       [&] { bend_amplitude = bend_amplitude > 0.0001f ? bend_amplitude * 0.5f : 0.0f; });
            bend_speed = bend_amplitude < 0.0001f ? 120.0f : 120.0f / bend_amplitude;
          }
          hang = -bend_amplitude * rim_sin_degrees(bend_angle);
        }
      }
    } else {
      bend_angle -= 6.0f;
      returning = true;
      bend = -6.0f * rim_sin_degrees(bend_angle);
    }
  }
  if (bend_angle <= 0.0f && returning) {
    bend_angle = 0.0f;
    hit = false;
    bending = false;
    returning = false;
  }
}

std::array<Node, 5> Rig::pose(const std::array<Quat, 4>& rots) const {
  std::array<Node, 5> nodes{};
  for (std::size_t i = 0; i < 4; ++i) {
    nodes[i + 1].rotation = multiply(nodes[i].rotation, rots[i]);
    nodes[i + 1].position = add(nodes[i].position, rotate(nodes[i].rotation, offsets[i]));
  }
  return nodes;
}

std::array<Move, 5> Rim::moves(const Rig& rig) const {
  std::array<Move, 5> out{};
  if (!hit && !shake_on) return out;
  std::array<Quat, 4> changed = rig.rotations;
  if (shake_on) {
    changed[1] = multiply(about_z(shake), changed[1]);
    changed[2] = multiply(about_z(shake * 0.5f), changed[2]);
  }
  if (hit) changed[3] = multiply(about_z(bend + hang), changed[3]);
  const auto rest = rig.pose(rig.rotations);
  const auto moved = rig.pose(changed);
  for (std::size_t k = 0; k < 5; ++k) {
    out[k] =
        Move{multiply(moved[k].rotation, conjugate(rest[k].rotation)), rest[k].position, moved[k].position};
  }
  return out;
}

std::optional<Quat> rest_rotation(const Quat& q) noexcept {
  for (const float c : q) {
    if (!std::isfinite(c)) return std::nullopt;
  }
  const float squared = ((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3];
  if (std::fabs(squared - 1.0f) <= 0.001f) return q;
  // Too short to tell a direction, or so long that the sum overflowed.
  if (!(squared >= 1e-12f) || !std::isfinite(squared)) return std::nullopt;
  return divide(q, std::sqrt(squared));
}

Move Move::to_court(std::size_t rim) const {
  if (rim > 1) throw kovo_base::Panic(fmt::format("rim index {} out of range (2 rims)", rim));
  // The rims' frames in the court: rim 1 is rim 0 turned half a turn about the vertical.
  static constexpr std::array<Vec3, 2> kAt{
      {{-41.012074f, 9.3691f, -0.0026f}, {41.023125f, 9.3691f, -0.0026f}}};
  static constexpr std::array<Quat, 2> kTurn{{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}}};
  const Quat& q = kTurn[rim];
  return Move{multiply(multiply(q, rotation), conjugate(q)), add(kAt[rim], rotate(q, rest)),
              add(kAt[rim], rotate(q, moved))};
}

}  // namespace kovo_sim::ball::rim

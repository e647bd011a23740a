// Where a pass meets its players: the lead spot of a running receiver and the head point of a
// defender a head pass-out is thrown at.
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

std::array<float, 3> World::head_point(std::size_t j) const {
  const body::player::Player& p = player_at(j);
  const std::array<float, 3> plain{p.position[0], p.reach - 2.2f, p.position[1]};
  const auto pose = actor_pose(j);
  if (!pose) return plain;
  const body::pose::PlacedBone& head = pose->bones[21];
  const std::array<float, 3> d = kovo_base::vec::rotate(head.rotation, {1.0f, 1.0f, 0.0f});
  const float len = kovo_base::vec::length(d);
  if (len == 0.0f) return plain;
  const float out = (scales_of(p)[0] / 2.0f + ball.radius) / len;
  return kovo_base::vec::add(head.position, kovo_base::vec::scale(d, out));
}

namespace {

// The box a led pass keeps its receiver in.
constexpr float kLeadX = 40.5f;
constexpr float kLeadZ = 25.0f;

// s with the sign of v, 0 when v is 0.
float signed_like(float s, float v) {
  if (v > 0.0f) return s;
  if (v < 0.0f) return -s;
  return 0.0f;
}

}  // namespace

std::array<float, 2> World::lead_spot(std::size_t n, std::int32_t ticks) const {
  const body::player::Player& p = player_at(n);
  const float vx = kovo_base::math::sin(p.course) * p.speed / 60.0f;
  const float vz = kovo_base::math::cos(p.course) * p.speed / 60.0f;
  const float s = std::sqrt(vx * vx + vz * vz);
  const auto g = static_cast<float>(ticks);
  const float x = p.position[0];
  const float z = p.position[1];
  const float ax = x + vx * g;
  const float az = z + vz * g;
  if (std::fabs(ax) < kLeadX && std::fabs(az) < kLeadZ) return {ax, az};
  // Out over an end: he runs to the edge in k ticks, then slides along it at his full speed.
  if (std::fabs(ax) >= kLeadX) {
    const float edge = ax > 0.0f ? kLeadX : -kLeadX;
    const float k = std::fabs(vx) >= 0.001f ? kovo_base::max_number(1.0f, (edge - x) / vx) : 1.0f;
    const float slid = z + vz * k + (g - k) * signed_like(s, vz);
    return {edge, kovo_base::clamp_number(slid, -kLeadZ, kLeadZ)};
  }
  const float edge = az > 0.0f ? kLeadZ : -kLeadZ;
  const float k = std::fabs(vz) >= 0.001f ? kovo_base::max_number(1.0f, (edge - z) / vz) : 1.0f;
  const float slid = x + vx * k + (g - k) * signed_like(s, vx);
  return {kovo_base::clamp_number(slid, -kLeadX, kLeadX), edge};
}

}  // namespace kovo_sim

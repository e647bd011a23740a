// Plant points (the pair of bones a scripted move plants, and their midpoint), how high a player
// reaches, and whom his head turns toward.
#include <algorithm>

#include "base/num.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// A mark's bones past the skeleton read its last bone.
const body::pose::Vec3& bone_at(const body::pose::WorldPose& pose, std::uint8_t bone) {
  return pose.bones[std::min<std::size_t>(bone, body::pose::kBones - 1)].position;
}

// The angle the facing rules measure along: the yaw of the placed root's axis in 1024ths of a turn
// (0 along +z, truncated toward zero, unmasked) less half a turn, which the step cosine reads
// modulo 1024: a root whose yaw cannot be read (NaN) gives 512, a saturated one 511.
std::uint32_t root_angle(const body::pose::WorldPose& pose) {
  const body::pose::Vec3 axis = body::pose::root_axis(pose);
  return static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(axis[0], axis[2])) - 512u;
}

// The height of the highest of the two hands and the head.
float highest_bone(const body::pose::WorldPose& pose) {
  const auto& b = pose.bones;
  return kovo_base::max_number(kovo_base::max_number(b[15].position[1], b[19].position[1]),
                               b[21].position[1]);
}

}  // namespace

World::Plant World::plant_point(std::size_t i, std::uint64_t mark, const body::pose::WorldPose& bones,
                                bool posed, std::uint16_t clip, std::uint32_t previous) const {
  const body::player::Player& p = player_at(i);
  const bool keep = (mark >> 8) & 1;
  const auto rule = static_cast<std::uint8_t>(mark >> 16);
  const auto a = static_cast<std::uint8_t>(mark >> 24);
  const auto b = static_cast<std::uint8_t>(mark >> 32);
  const auto p1 = static_cast<std::uint8_t>(previous >> 8);
  const auto p2 = static_cast<std::uint8_t>(previous >> 16);

  Plant out{a, b, {}};
  const auto one = [&](bool second) { out.bone1 = out.bone2 = second ? b : a; };
  if ((previous & 1) != 0 && keep && (a == p1 || a == p2) && (b == p1 || b == p2)) {
    out.bone1 = p1;
    out.bone2 = p2;
  } else if (rule == 236) {
    one(p.team != 0 ? p.position[1] > 0.0f : p.position[1] < 0.0f);
  } else if (rule == 242) {
    one(p.gait.mark == 1);
  } else if (rule == 243 || rule == 244) {
    const std::uint32_t d = root_angle(bones);
    const std::uint32_t e = (d + 768) & 0x3FF;
    const auto projection = [&](std::uint8_t bone) {
      const body::pose::Vec3& at = bone_at(bones, bone);
      return -(angle::cos1024(e) * at[0] + angle::cos1024(d) * at[2]);
    };
    one(rule == 243 ? projection(a) > projection(b) : projection(b) >= projection(a));
  } else if (rule == 247) {
    const std::uint32_t s = posed && poses ? poses->state(clip, 0) : 0;
    if ((s & 0x2400) != 0x2400) {
      out.bone1 = (s & 0x40) != 0 ? b : a;
      out.bone2 = (s & 0x200) != 0 ? out.bone1 : b;
    }
  } else if (rule == 248) {
    one(p.gait.side == 2);
  }
  const body::pose::Vec3& u = bone_at(bones, out.bone1);
  const body::pose::Vec3& v = bone_at(bones, out.bone2);
  out.point = {(u[0] + v[0]) * 0.5f, (u[1] + v[1]) * 0.5f, (u[2] + v[2]) * 0.5f};
  return out;
}

std::optional<float> World::top_bone(std::size_t i) const {
  const body::player::Player& p = player_at(i);
  if (!poses) return std::nullopt;
  if (const auto* jump = p.action.get_if<body::player::Jumping>();
      jump != nullptr && jump->block && jump->block->tick != 0xFFFF) {
    const auto pose = jump->block->pose(*poses, scales_of(p), placement_of(p));
    if (!pose) return std::nullopt;
    return highest_bone(*pose);
  }
  const auto pose = actor_pose(i);
  if (!pose) return std::nullopt;
  return highest_bone(*pose);
}

std::optional<std::size_t> World::guard_of(std::size_t i) const {
  const body::player::Player& p = player_at(i);
  if (p.team == possession) return holder_defender(i);
  const std::int32_t man = ai.man(p.team, std::min<std::size_t>(place_in_team(i), 2));
  if (man < 0 || static_cast<std::size_t>(man) >= players.size()) return std::nullopt;
  return static_cast<std::size_t>(man);
}

}  // namespace kovo_sim

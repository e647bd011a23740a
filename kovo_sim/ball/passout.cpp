// The hand a pass-out toss leaves from.
#include "kovo_sim/ball/passout.hpp"

#include "base/vec.hpp"
#include "kovo_sim/body/held.hpp"

namespace kovo_sim::ball::passout {

std::optional<std::array<float, 3>> hand_at(const body::pose::Poses& poses, std::uint16_t clip,
                                            bool root_motion, float start_frame, std::uint8_t toss_frame,
                                            const std::array<float, 3>& base, std::int32_t facing,
                                            const body::pose::Scales& scales, float radius) {
  const auto frame = static_cast<float>(toss_frame);
  const auto at_toss = poses.local(body::pose::clip_arg(clip, frame, false));
  // Only the toss frame's pose is required; the start frame's may be missing.
  if (!at_toss) return std::nullopt;
  // The clip's own travel on the floor since the move's frame, turned to the facing.
  std::array<float, 3> travel{};
  if (root_motion) {
    // Without a pose at the start frame, travel stays zero and the toss is placed at the base
    // itself.
    if (const auto at_start = poses.local(body::pose::clip_arg(clip, start_frame, false))) {
      // Height change is dropped and both floor axes take the first scale: a root going from x 1
      // to x 3 at scale 1.5 travels 3.
      const std::array<float, 3> d{(at_toss->root[0] - at_start->root[0]) * scales[0], 0.0f,
                                   (at_toss->root[2] - at_start->root[2]) * scales[0]};
      // The difference is still in the clip's own axes, so it must be turned before it is added to
      // the base.
      travel = kovo_base::vec::rotate(body::held::yaw(facing), d);
    }
  }
  const body::pose::Placement at{base[0] + travel[0], base[1], base[2] + travel[2], facing};
  const body::pose::WorldPose pose = poses.place(*at_toss, scales, at);
  const std::uint8_t hand = (poses.state(clip, toss_frame) & 0x8u) != 0 ? 1 : 2;
  return body::pose::hand_point(pose, clip, toss_frame, hand, scales, radius, true);
}

}  // namespace kovo_sim::ball::passout

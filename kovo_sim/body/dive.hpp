// A dive's hop at a moving ball.
//
// How the world's flight step calls it (the dive-hop mark): the diver's position (x, height, z),
// the ball's position, the ball's velocity per tick (its velocity x 1/60), far = his shown clip is
// clip 71, the mark's two values as max_speed and vy, the root height of his shown clip's local
// pose at its frame as `height` (0 without poses or without a shown clip), the ball's radius as
// `reach` and his body scale. The result is his velocity and his body heading.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::body::dive {

struct HopPlan {
  std::array<float, 3> velocity{};  // feet per tick
  std::uint32_t heading = 0;        // 1024ths
  bool operator==(const HopPlan&) const = default;
};

// The flight time T follows from the vertical speed against gravity 0.01125 ft per tick per tick:
// T = (vy + sqrt(|vy^2 + 0.0225 D|)) / 0.01125 with D = (height + target.y) - (2 reach + 1). The
// diver flies toward where the ball will be after T ticks, stopping short by 6.5 x scale x 0.4
// (far) or 0.1 (near) feet, at most at max_speed.
[[nodiscard]] HopPlan dive_hop(const std::array<float, 3>& diver, const std::array<float, 3>& target,
                               const std::array<float, 3>& target_velocity, bool far, float max_speed,
                               float vy, float height, float reach, float scale);

}  // namespace kovo_sim::body::dive

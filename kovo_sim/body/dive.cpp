#include "kovo_sim/body/dive.hpp"

#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::body::dive {

HopPlan dive_hop(const std::array<float, 3>& diver, const std::array<float, 3>& target,
                 const std::array<float, 3>& target_velocity, bool far, float max_speed, float vy,
                 float height, float reach, float scale) {
  const float drop = (height + target[1]) - (2.0f * reach + 1.0f);
  const float ticks = (vy + std::sqrt(std::fabs(vy * vy + 0.0225f * drop))) / 0.01125f;

  const float px = target[0] + target_velocity[0] * ticks;
  const float pz = target[2] + target_velocity[2] * ticks;
  const float dx = diver[0] - px;
  const float dz = diver[2] - pz;
  const std::uint32_t a = angle::steps_of_direction(dx, dz);

  const float dist = kovo_base::vec::planar_length(dx, dz);
  const float quotient = (dist + scale * -6.5f * (far ? 0.4f : 0.1f)) / ticks;
  // A flight time of 0 makes the quotient infinite or NaN: the NaN-aware min turns +infinity and
  // NaN into max_speed, and a diver inside his stopping distance (-infinity) stays put rather than
  // flying off at an infinite speed as the console did.
  const float speed =
      quotient == -std::numeric_limits<float>::infinity() ? 0.0f : kovo_base::min_number(quotient, max_speed);
  return HopPlan{{-speed * angle::cos1024(a + 768), vy, -speed * angle::cos1024(a)}, a};
}

}  // namespace kovo_sim::body::dive

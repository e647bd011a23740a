/*
 * Tests a defender's position by a chain of refusals, the man's facing first, and leaves the
 * comparison of distances to the basket for last.
 */
#include "kovo_sim/body/guard.hpp"

#include <algorithm>
#include <cmath>

#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::body::guard {

namespace {

constexpr float kHoopX = 36.75f;

std::int32_t heading(float dx, float dz) noexcept {
  return static_cast<std::int32_t>(angle::steps_of_direction(dx, dz));
}

using kovo_base::vec::planar_distance;

}  // namespace

bool placed(std::array<float, 2> d, std::array<float, 2> m, std::uint32_t back,
            std::array<float, 3> s) noexcept {
  const auto l = static_cast<std::int32_t>(
      (back - static_cast<std::uint32_t>(heading(m[0] + s[0] * -kHoopX, m[1]))) & 0x3FFu);
  // The mask leaves l in 0..1023, so the shorter way round is compared: l = 1000 counts as a turn
  // of 24 and passes.
  if (std::min(l, 1024 - l) > 483) return false;
  if (planar_distance(d, m) > 15.0f) return false;
  if ((s[1] > 0.0f) == (d[0] >= 0.0f)) return false;
  const float hx = s[2] * kHoopX;
  const std::int32_t a = angle::fold(heading(m[0] - hx, m[1]) - heading(d[0] - hx, d[1]));
  if (a < -100 || a > 100) return false;
  // Equal distances count as placed.
  return planar_distance(m, {hx, 0.0f}) >= planar_distance(d, {hx, 0.0f});
}

}  // namespace kovo_sim::body::guard

/*
 * Measures a heading from x and z alone, so two points that differ only in height give 0.
 */
#include "kovo_sim/ordinary.hpp"

#include "kovo_sim/body/angle.hpp"

namespace kovo_sim::ordinary {

std::int32_t native_heading(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float y = a[0] - b[0];
  const float x = a[2] - b[2];
  if (y == 0.0f && x == 0.0f) return 0;
  return static_cast<std::int32_t>(angle::console_steps_of_direction(y, x));
}

}  // namespace kovo_sim::ordinary

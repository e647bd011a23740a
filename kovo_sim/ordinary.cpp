#include "kovo_sim/ordinary.hpp"

#include "base/num.hpp"
#include "kovo_sim/head.hpp"

namespace kovo_sim::ordinary {

std::int32_t native_heading(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  const float y = a[0] - b[0];
  const float x = a[2] - b[2];
  if (y == 0.0f && x == 0.0f) return 0;
  const float angle = head::atan2(y, x);
  return kovo_base::sat_cast<std::int32_t>(angle * 162.97466f + 0.5f) & 0x3FF;
}

}  // namespace kovo_sim::ordinary

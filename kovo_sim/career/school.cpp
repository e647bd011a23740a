// The lesson rules' own arithmetic: the instruction pages and the headings around the hoop.
#include "kovo_sim/career/school.hpp"

#include <cstdint>

#include "base/math.hpp"
#include "base/num.hpp"

namespace kovo_sim::career::school {

std::optional<std::uint8_t> page_due(std::size_t lesson, std::uint8_t seen) {
  std::uint8_t page = 0;
  switch (lesson) {
    case 3:
      page = 26;
      break;
    case 1:
    case 2:
      page = 27;
      break;
    case 6:
    case 20:
      page = 29;
      break;
    case 14:
      page = 30;
      break;
    default:
      return std::nullopt;
  }
  // Pages chosen above run from 26 to 30, so the shift stays within bits 0..4; page 29 tests bit
  // 3.
  if (((seen >> (page - kFirstPage)) & 1u) != 0) return std::nullopt;
  return page;
}

std::uint32_t hoop_heading(float x, float z, float hoop_x, float hoop_z) {
  constexpr float kStepsPerRadian = 162.97466f;  // 1024 / 2 pi
  // With x as the first argument, heading 0 points along +z from the hoop and 256 along +x.
  const float turn = kovo_base::math::atan2(x - hoop_x, z - hoop_z) * kStepsPerRadian + 0.5f;
  // The mask wraps negative turns into range: -256 becomes 768.
  return static_cast<std::uint32_t>(kovo_base::sat_cast<std::int32_t>(turn)) & 1023u;
}

bool headings_near(std::uint32_t holder, std::uint32_t person) {
  std::int32_t d = static_cast<std::int32_t>(person & 1023u) - static_cast<std::int32_t>(holder & 1023u);
  if (d > 512) d -= 1024;
  // Holder 1000 and person 10 differ by -990, which becomes 34 across the wrap, so they are near.
  if (d < -512) d += 1024;
  return d >= -85 && d <= 85;
}

}  // namespace kovo_sim::career::school

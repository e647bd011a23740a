// Small court measures of ordinary play that the referee display shares with the simulation.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::ordinary {

// The heading from b to a in 1024ths of a turn (0..1023) with the console's arc tangent:
// atan2(a.x - b.x, a.z - b.z) times 162.97466 plus 0.5, truncated (saturating, NaN 0), low 10 bits;
// 0 for two equal points. Points are (x, height, z).
[[nodiscard]] std::int32_t native_heading(const std::array<float, 3>& a, const std::array<float, 3>& b);

}  // namespace kovo_sim::ordinary

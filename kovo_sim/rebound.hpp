// Rebound jumps.
#pragma once

#include <cstdint>

namespace kovo_sim::rebound {

// Ticks a rebound jump of script `script` (0..16) spends on the floor after landing. Comes with
// the rebound script table.
[[nodiscard]] std::uint16_t landing_ticks(std::uint8_t script);

}  // namespace kovo_sim::rebound

// Rebound jumps.
#pragma once

#include <cstdint>

namespace kovo_sim::rebound {

// Ticks a rebound jump of script `script` (0..16) spends on the floor after landing; a script
// past the table is a broken invariant.
[[nodiscard]] std::uint16_t landing_ticks(std::uint8_t script);

}  // namespace kovo_sim::rebound

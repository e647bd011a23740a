/*
 * Walks the shot rows from 0 upward, so the lowest index wins when several rows share one script
 * address.
 */
#include "kovo_sim/body/channel.hpp"

#include "kovo_sim/body/timing.hpp"

namespace kovo_sim::body::channel {

std::optional<std::uint8_t> shot_of_script(std::uint32_t script) {
  for (std::size_t k = 0; k < timing::kShotRowCount; ++k) {
    if (timing::shot_row(k).script == script) return static_cast<std::uint8_t>(k);
  }
  return std::nullopt;
}

}  // namespace kovo_sim::body::channel

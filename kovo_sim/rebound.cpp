#include "kovo_sim/rebound.hpp"

#include <array>

#include <fmt/format.h>

#include "base/panic.hpp"

namespace kovo_sim::rebound {

namespace {
// The landing column of the seventeen rebound scripts; row 16, the standing catch, never leaves
// the floor and ends after its 59 landing ticks.
constexpr std::array<std::uint8_t, 17> kLandingTicks{6, 6, 12, 13, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 59};
}  // namespace

std::uint16_t landing_ticks(std::uint8_t script) {
  if (script >= kLandingTicks.size()) {
    throw kovo_base::Panic(fmt::format("rebound script {} out of range (17 rows)", script));
  }
  return kLandingTicks[script];
}

}  // namespace kovo_sim::rebound

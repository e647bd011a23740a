// Netplay objects own no clock: their owner passes "now", a duration since a fixed instant of its
// monotonic clock, to every update.
#pragma once

#include <chrono>

namespace kovo_net::netplay {

using Time = std::chrono::nanoseconds;

// now - then, or 0 when now is earlier (a stamp from the future never gives a negative age).
[[nodiscard]] constexpr Time elapsed(Time now, Time then) noexcept {
  return now > then ? now - then : Time{0};
}

}  // namespace kovo_net::netplay

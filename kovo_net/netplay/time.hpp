// Netplay objects own no clock: their owner passes "now", a duration since a fixed instant of its
// monotonic clock, to every update.
#pragma once

#include <chrono>
#include <optional>

namespace kovo_net::netplay {

using Time = std::chrono::nanoseconds;

// now - then, or 0 when now is earlier (a stamp from the future never gives a negative age).
[[nodiscard]] constexpr Time elapsed(Time now, Time then) noexcept {
  return now > then ? now - then : Time{0};
}

// Whether `every` has passed at `now` since `sent`, or nothing was sent (a ration's turn has come).
[[nodiscard]] constexpr bool waited(const std::optional<Time>& sent, Time every, Time now) noexcept {
  return !sent || elapsed(now, *sent) >= every;
}
// The first time at which waited holds (Time::min() when nothing was sent).
[[nodiscard]] constexpr Time turn(const std::optional<Time>& sent, Time every) noexcept {
  if (!sent) return Time::min();
  return *sent > Time::max() - every ? Time::max() : *sent + every;
}

}  // namespace kovo_net::netplay

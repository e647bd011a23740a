// Small helpers the tick's ball-touching phases share: the ball against a posed body, and the
// rounding the flight clocks are counted in.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/num.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/body/pose.hpp"

namespace kovo_sim::tick::touches {

// Where the ball met a limb, as the ball's deflection reads it: the limb's radius, the normal from
// the limb toward the ball and the limb point it met.
[[nodiscard]] inline ball::BodyContact body_contact(const body::pose::Contact& c) {
  return ball::BodyContact{c.radius, c.offset, c.closest};
}

// A float rounded to the nearest whole number, halves away from zero, saturating (NaN gives 0).
[[nodiscard]] inline std::int32_t rounded(float v) {
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v));
}

// The ticks a flight has flown and the ticks it lasts, from the ball's flight clock (remaining,
// planned, at launch; seconds).
struct FlightTicks {
  std::int32_t elapsed = 0;
  std::int32_t total = 0;
  // The length the late-touch rules divide by: a flight of fewer than two ticks lasts one.
  [[nodiscard]] std::int32_t length() const { return total < 2 ? 1 : total; }
};
[[nodiscard]] inline FlightTicks flight_ticks(const ball::Ball& b) {
  return {rounded((b.flight_time[2] - b.flight_time[0]) * 60.0f), rounded(b.flight_time[1] * 60.0f)};
}

}  // namespace kovo_sim::tick::touches

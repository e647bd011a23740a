// The ball's forecast written into a caller's buffer: what World::ball_path returns as a list, for
// the tick's phases that aim at the ball every jump and must not allocate.
#pragma once

#include <array>
#include <span>

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/body/rebound.hpp"

namespace kovo_sim::ball {

// Steps a copy of `ball` once per entry of `out` (forecast rules: going down through the hoop keeps
// the copy's `under_rim`; no rim with `no_rim`, which a pending staged start asks for) and writes
// its position and its velocity in feet per tick, entry n - 1 being n ticks ahead.
inline void forecast_path(const Ball& ball, const std::array<std::array<float, 3>, 2>& centres, bool no_rim,
                          std::span<body::rebound::PathPoint> out) {
  constexpr float kTick = 0.016666668f;
  Ball copy = ball;
  const StepOptions options{false, 1.0f, true, false, no_rim};
  for (body::rebound::PathPoint& point : out) {
    copy.step(centres, options);
    const auto& v = copy.velocity;
    point = body::rebound::PathPoint{copy.position, {v[0] * kTick, v[1] * kTick, v[2] * kTick}};
  }
}

}  // namespace kovo_sim::ball

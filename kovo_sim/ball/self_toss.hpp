// The timing of a self toss that bounces once on the floor before it reaches the hand.
#pragma once

#include <optional>

namespace kovo_sim::ball::self_toss {

// A ball tossed from height `start` bounces once on the floor level `floor` with restitution
// `restitution` under `gravity` (feet per tick per tick) and must be at height `target` at tick
// `ticks`: the tick of the bounce, a root in (0, ticks) of the cubic that ties the two arcs
// together. None when ticks <= 1, gravity <= 0 or restitution <= 0.
[[nodiscard]] std::optional<float> solve_bounce_time(float start, float floor, float target, float ticks,
                                                     float gravity, float restitution);

}  // namespace kovo_sim::ball::self_toss

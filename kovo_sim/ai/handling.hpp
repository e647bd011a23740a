// Small sums the ball handler's and the carrier's acts share.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::offence::handling {

// The distance between two floor points.
inline float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// The skill scale's value for p's team over (a, b, c, d), rounded to a whole number.
inline std::int32_t skill_points(const Ctx& ctx, std::size_t p, float a, float b, float c, float d) {
  return kovo_base::sat_cast<std::int32_t>(skill::value(ctx, ctx.team(p), a, b, c, d) + 0.5f);
}

}  // namespace kovo_sim::ai::offence::handling

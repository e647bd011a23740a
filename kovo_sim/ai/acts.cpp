/*
 * Works out where a pass should lead a receiver who is cutting to a spot or to the rim. The kind
 * of cut and the receiver's distance or angle to the hoop choose between his spot, his own
 * position and a point near the rim. Nothing here draws or changes an act, so a target can be
 * asked for at any time.
 */
#include "kovo_sim/ai/acts.hpp"

#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai {

namespace {

using angle::cos1024;
using angle::steps_of_direction;

float length(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

// `from` + k times the unit vector from `from` toward `to`; `from` itself when the two coincide.
Point toward(Point from, Point to, float k) {
  const float dx = to[0] - from[0];
  const float dz = to[1] - from[1];
  const float d = length(dx, dz);
  if (d == 0.0f) return from;
  return {from[0] + k * (dx / d), from[1] + k * (dz / d)};
}

std::int32_t heading(Point a, Point b) {
  return static_cast<std::int32_t>(steps_of_direction(a[0] - b[0], a[1] - b[1]));
}

// |wrap(a - b)|, wrapping in 32 bits: a stored heading may hold any word.
std::int64_t turn_between(std::int32_t a, std::int32_t b) {
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  // Takes the shorter way round the 1024 steps: 1000 against 10 gives 990, then -34, so 34.
  return std::abs(static_cast<std::int64_t>(d > 512 ? d - 1024 : d < -512 ? d + 1024 : d));
}

}  // namespace

Point spots::near_rim(Point at, Point hoop) {
  const std::uint32_t a = steps_of_direction(hoop[0] - at[0], hoop[1] - at[1]);
  const float k = kovo_base::min_number(length(at[0] - hoop[0], at[1] - hoop[1]), 7.0f);
  // Adding 768 of 1024 steps turns the cosine into the sine for x.
  return {hoop[0] - k * cos1024((a + 768) & 1023), hoop[1] - k * cos1024(a & 1023)};
}

Point spots::CutMove::pass_target(Point at, Point hoop) const {
  switch (cut) {
    case Cut::Straight:
    case Cut::Arc:
      return spot;
    case Cut::Basket:
      if (!inside) return near_rim(at, hoop);
      if (length(at[0] - hoop[0], at[1] - hoop[1]) > 10.0f) return spot;
      return toward(hoop, spot, 10.0f);
    case Cut::Curl: {
      const std::int64_t e = turn_between(run_heading, heading(at, hoop));
      if (e > 256 || inside) return spot;
      if (e >= 128) return at;
      return near_rim(at, hoop);
    }
  }
  return spot;
}

Point spots::PostCut::pass_target(Point at, Point hoop) const {
  if (length(at[0] - hoop[0], at[1] - hoop[1]) < 7.0f) return at;
  // Both headings are taken the same way round, so their difference is the angle at the receiver;
  // 199 steps are about 70 degrees.
  if (turn_between(heading(at, spot), heading(at, hoop)) > 199) return at;
  return toward(hoop, at, 7.0f);
}

}  // namespace kovo_sim::ai

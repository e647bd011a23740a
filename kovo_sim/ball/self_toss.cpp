/*
 * Finds when a tossed ball has to strike the floor for its fall and its rebound to fill a given
 * number of ticks. The solver folds both arcs into one cubic, splits the time range at the turning
 * points so that no piece hides two crossings, and passes the first piece whose ends differ in
 * sign to the bisection.
 */
#include "kovo_sim/ball/self_toss.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace kovo_sim::ball::self_toss {

namespace {

struct Cubic {
  float a, b, c, d;
  [[nodiscard]] float at(float t) const { return a * t * t * t + b * t * t + c * t + d; }
};

// Bisects [lo, hi] down to a tick, then interpolates between its ends.
float refine(const Cubic& p, float lo, float hi) {
  float plo = p.at(lo);
  float phi = p.at(hi);
  while (hi - lo > 1.0f) {
    const float mid = (lo + hi) * 0.5f;
    const float pm = p.at(mid);
    if (pm == 0.0f) return mid;
    if ((plo < 0.0f) != (pm < 0.0f)) {
      hi = mid;
      phi = pm;
    } else {
      lo = mid;
      plo = pm;
    }
  }
  // Nearly equal ends would blow up the division. Values 3 and -1 on [4, 5] give 4 - 3 * 1 / -4 =
  // 4.75.
  if (std::fabs(phi - plo) > 1e-4f) return lo - plo * (hi - lo) / (phi - plo);
  return hi;
}

}  // namespace

std::optional<float> solve_bounce_time(float start, float floor, float target, float ticks, float gravity,
                                       float restitution) {
  if (ticks <= 1.0f || gravity <= 0.0f || restitution <= 0.0f) return std::nullopt;
  const float h = start - floor;
  const float h2 = target - floor;
  const float e = restitution;
  // A first arc of t ticks lands at speed h / t + gravity * t / 2; `e` times that must carry the
  // second arc to h2 in ticks - t. Multiplying by t gives these terms, with p(0) = h * e * ticks
  // and p(ticks) = -h2 * ticks, opposite in sign when both heights are above the floor.
  const Cubic p{-0.5f * gravity * (e + 1.0f), gravity * ticks * (0.5f * e + 1.0f),
                -0.5f * gravity * ticks * ticks - h * e - h2, h * e * ticks};

  // Break [0, ticks] at the cubic's turning points inside it.
  std::array<float, 4> ends{0.0f, 0.0f, 0.0f, 0.0f};
  std::size_t count = 1;
  const float q = 4.0f * p.b * p.b - 12.0f * p.a * p.c;
  if (q >= 0.0f) {
    const float root = std::sqrt(q);
    float t1 = (-2.0f * p.b - root) / (6.0f * p.a);
    float t2 = (-2.0f * p.b + root) / (6.0f * p.a);
    // `a` is negative, so the minus root comes out as the larger one.
    if (t2 < t1) std::swap(t1, t2);
    const bool in1 = t1 > 0.0f && t1 < ticks;
    const bool in2 = t2 > 0.0f && t2 < ticks;
    if (in1) ends[count++] = t1;
    if (in2 && (!in1 || t2 - t1 > 1e-4f)) ends[count++] = t2;
  }
  ends[count++] = ticks;

  for (std::size_t i = 0; i + 1 < count; ++i) {
    const float lo = ends[i];
    const float hi = ends[i + 1];
    const float plo = p.at(lo);
    const float phi = p.at(hi);
    if (plo == 0.0f) return lo;
    if (phi == 0.0f) return hi;
    if ((plo < 0.0f) != (phi < 0.0f)) return refine(p, lo, hi);
  }
  return refine(p, 0.0f, ticks);
}

}  // namespace kovo_sim::ball::self_toss

/*
 * Computes the push along x that moves a body out of the backboard plane at x = 38 times side. It
 * picks the z closest to the centre line, derives a margin from it, finds the part reaching
 * furthest toward the board, and pushes that part to the margin on the side where the point
 * stands.
 */
#include "kovo_sim/body/contact.hpp"

#include <cmath>

namespace kovo_sim::body::contact {

namespace {

// Hands, knees and feet: the body parts that reach past the point.
constexpr std::array<std::size_t, 6> kLimbs{15, 19, 2, 6, 3, 7};
constexpr std::size_t kHead = 21;

const pose::Vec3& at(const pose::WorldPose& pose, std::size_t bone) { return pose.bones[bone].position; }

}  // namespace

BoardPush board_push(std::array<float, 2> point, const pose::WorldPose& pose, bool full_body, float top,
                     float side, float rise) noexcept {
  if (top < 11.5f && rise <= 0.0f) return {};
  float mz = point[1];
  if (full_body) {
    for (std::size_t b : kLimbs) {
      if (std::fabs(at(pose, b)[2]) < std::fabs(mz)) mz = at(pose, b)[2];
    }
  }
  if (std::fabs(mz) >= 4.4f) return {};
  // The margin tapers past the half width of 3: 1.4 up to there, 0.9 at 3.5, nothing at 4.4.
  const float w = std::fabs(mz) < 3.0f ? 1.4f : 1.4f - (std::fabs(mz) - 3.0f);
  const float bx = side * 38.0f;

  BoardPush out;
  float t = 0.0f;
  float l = point[0];
  if (std::fabs(point[0]) < std::fabs(bx)) {
    t = bx >= 0.0f ? -1.0f : 1.0f;
    if (full_body) {
      const pose::Vec3& left = at(pose, 15);
      const pose::Vec3& right = at(pose, 19);
      // In front of the board a hand counts only above 9.5.
      if (left[1] > 9.5f && std::fabs(point[0]) < std::fabs(left[0])) l = left[0];
      if (right[1] > 9.5f && std::fabs(l) < std::fabs(right[0])) l = right[0];
    }
  } else {
    t = bx >= 0.0f ? 1.0f : -1.0f;
    for (std::size_t b : kLimbs) {
      if (std::fabs(at(pose, b)[0]) < std::fabs(l)) l = at(pose, b)[0];
    }
    out.behind = std::fabs(point[1]) < 3.0f && at(pose, kHead)[1] > 10.5f &&
                 (std::fabs(l) < std::fabs(bx) + 1.0f || std::fabs(point[1]) < 1.5f);
  }
  if (!(std::fabs(l - bx) < w)) return out;
  // With bx 38, reach 37 and margin 1.4, p is -0.4, putting the reach at 36.6; a top of 9.2 scales
  // that to -0.32.
  const float p = w * t + (bx - l);
  const float scale = top < 11.5f ? top / 11.5f : 1.0f;
  out.push = std::array<float, 2>{p * scale, 0.0f * scale};
  return out;
}

}  // namespace kovo_sim::body::contact

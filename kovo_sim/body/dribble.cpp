/*
 * Reads the ball's place and the live hand out of a clip's state words and poses. `ball_place`
 * wraps the frame position and asks `flying` which case holds: in hand it takes the hand's point
 * from the pose at that position, in flight it has `ends` find the two end frames and shapes a
 * path between the hand points there. `live_hand` splits the same way for the hand number alone.
 * Functions that wrap a frame position first turn away a clip with no frames, because the wrapping
 * divides by the count.
 */
#include "kovo_sim/body/dribble.hpp"

#include <algorithm>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"

namespace kovo_sim::body::dribble {

namespace {

using body::pose::Vec3;

struct Position {
  float wrapped = 0.0f;
  std::int32_t whole = 0;
};

// Needs n above 0. With 30 frames, 64.25 gives wrapped 4.25 and whole 4, and -0.5 gives 29.5 and
// 29. The cap at n - 1 matters when adding n to a tiny negative rest rounds up to n itself.
Position position(float frame, std::size_t n) {
  const float nf = static_cast<float>(n);
  float w = kovo_base::math::fmod(frame, nf);
  if (w < 0.0f) w += nf;
  const auto last = static_cast<std::int32_t>(std::min<std::size_t>(n - 1, 0x7FFFFFFF));
  return {w, std::min(last, kovo_base::sat_cast<std::int32_t>(w))};
}

// A step past either end comes back at the other: -1 becomes n - 1 and n becomes 0.
std::int32_t wrap(std::int64_t k, std::size_t n) {
  return static_cast<std::int32_t>(kovo_base::rem_euclid<std::int64_t>(k, static_cast<std::int64_t>(n)));
}

bool is_dribble(const body::pose::Poses& poses, std::uint16_t clip, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if ((poses.state(clip, static_cast<std::int32_t>(i)) & kReleaseBit) != 0) return true;
  }
  return false;
}

bool names_a_hand(std::uint32_t s) { return (s & (kHand1Bit | kHand2Bit)) != 0; }

bool pair_is(std::uint16_t clip, std::uint16_t first) { return clip == first || clip == first + 1; }

}  // namespace

// Must choose hands exactly as `in_hand` does, since `ball_place` samples its poses with these
// bones. A state that names no hand counts as hand 2 in both.
body::pose::Bones in_hand_bones(std::uint16_t clip, std::int32_t frame, std::uint32_t state) {
  const auto bone = [&](std::uint8_t h) { return body::pose::hand_bone(clip, frame, h); };
  if ((state & kHand2Bit) != 0 && (state & kHand1Bit) != 0) return bone(1) | bone(2);
  return bone((state & kHand1Bit) != 0 ? 1 : 2);
}

Vec3 in_hand(const body::pose::WorldPose& pose, std::uint16_t clip, std::int32_t frame, std::uint32_t state,
             const body::pose::Scales& scales, float radius) {
  const auto hand = [&](std::uint8_t h) {
    return body::pose::hand_point(pose, clip, frame, h, scales, radius, true);
  };
  if ((state & kHand2Bit) != 0 && (state & kHand1Bit) != 0) {
    const Vec3 a = hand(1);
    const Vec3 b = hand(2);
    return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
  }
  return hand((state & kHand1Bit) != 0 ? 1 : 2);
}

bool flying(const body::pose::Poses& poses, std::uint16_t clip, float frame) {
  const std::size_t n = poses.frame_count(clip);
  if (n == 0) return false;
  const Position p = position(frame, n);
  const std::uint32_t s = poses.state(clip, p.whole);
  if (!is_dribble(poses, clip, n)) return false;
  if (!names_a_hand(s)) return true;
  // A release at frame 12 that names a hand is still held at 12.0 and in the air at 12.25.
  if ((s & kReleaseBit) != 0) return p.wrapped != static_cast<float>(p.whole);
  return false;
}

std::optional<Ends> ends(const body::pose::Poses& poses, std::uint16_t clip, float wrapped) {
  const std::size_t n = poses.frame_count(clip);
  if (n == 0) return std::nullopt;
  const auto last = static_cast<std::int32_t>(std::min<std::size_t>(n - 1, 0x7FFFFFFF));
  const std::int32_t h = std::min(last, kovo_base::sat_cast<std::int32_t>(wrapped));
  const auto has = [&](std::int32_t k, std::uint32_t bit) {
    return (poses.state(clip, wrap(k, n)) & bit) != 0;
  };

  // The starting frame is tested before any step, so a release on it counts. Coming back to h
  // after a full turn ends the search, which would otherwise never stop on a clip without the bit.
  std::int32_t r = h;
  while (!has(r, kReleaseBit)) {
    r = wrap(std::int64_t{r} - 1, n);
    if (r == h) break;
  }
  std::int32_t e = h;
  while (!has(e, kCatchBit)) {
    e = wrap(std::int64_t{e} + 1, n);
    if (e == h) break;
  }

  const float nf = static_cast<float>(n);
  const float rf = static_cast<float>(r);
  const float cf = static_cast<float>(e);
  float span, elapsed;
  if (cf >= rf) {
    span = cf - rf;
    elapsed = wrapped - rf;
  } else {
    // The flight runs through the clip's end.
    span = cf + (nf - rf);
    // With 30 frames, release 25 and catch 5, the span is 5 + 5 = 10: position 28 is 3 past the
    // release (progress 0.3) and position 2 is 2 + 5 = 7 past it (0.7).
    elapsed = wrapped >= rf ? wrapped - rf : wrapped + (nf - rf);
  }
  const float progress = span > 0.0f ? kovo_base::clamp_number(elapsed / span, 0.0f, 1.0f) : 0.0f;
  return Ends{r, e, progress};
}

std::uint8_t live_hand(const body::pose::Poses& poses, std::uint16_t clip, std::uint8_t current,
                       float frame) {
  const std::size_t n = poses.frame_count(clip);
  if (n == 0) return current;
  const Position p = position(frame, n);
  const std::uint32_t s = poses.state(clip, p.whole);
  if (!is_dribble(poses, clip, n)) {
    if ((s & 0xC) == kHand2Bit) return 2;
    if ((s & 0xC) == kHand1Bit) return 1;
    return current;
  }
  // A dribble frame that is not in flight names at least one hand, so failing the hand 2 test
  // means hand 1.
  if (!flying(poses, clip, frame)) return (s & kHand2Bit) != 0 ? 2 : 1;
  const auto flight = ends(poses, clip, p.wrapped);
  if (!flight) return current;
  const std::uint32_t w = poses.state(clip, flight->progress >= 0.5f ? flight->catch_ : flight->release);
  if (!names_a_hand(w)) return current;
  return (w & kHand1Bit) != 0 ? 1 : 2;
}

std::optional<BallPlace> ball_place(const body::pose::Poses& poses, std::uint16_t clip,
                                    const body::pose::Scales& scales, const body::pose::Placement& at,
                                    float frame, float radius) {
  const std::size_t n = poses.frame_count(clip);
  if (n == 0) return std::nullopt;
  const Position pos = position(frame, n);

  if (!flying(poses, clip, frame)) {
    const std::uint32_t state = poses.state(clip, pos.whole);
    const auto body = poses.pose(body::pose::clip_arg(clip, pos.wrapped, true), scales, at,
                                 in_hand_bones(clip, pos.whole, state));
    if (!body) return std::nullopt;
    const Vec3 point = in_hand(*body, clip, pos.whole, state, scales, radius);
    return BallPlace{point, is_dribble(poses, clip, n) ? 0 : 2, 0.0f, 0.0f};
  }

  const auto flight = ends(poses, clip, pos.wrapped);
  if (!flight) return std::nullopt;
  const auto now = poses.local(body::pose::clip_arg(clip, pos.wrapped, true));
  if (!now) return std::nullopt;
  // Half the facing in radians, as a rotation quaternion takes it: a facing of 256 is a quarter
  // turn, so h is 0.7854.
  const float h = static_cast<float>(at.facing) * 6.2831855f * 0.0009765625f * 0.5f;
  const body::pose::Quat yaw{0.0f, kovo_base::math::sin(h), 0.0f, kovo_base::math::cos(h)};

  // Where the hand holds the ball at frame k, plus how far the body travels from now to then.
  const auto end_point = [&](std::int32_t k) -> std::optional<Vec3> {
    const std::uint32_t state = poses.state(clip, k);
    const body::pose::Bones bones = in_hand_bones(clip, k, state);
    const auto local = poses.local(body::pose::clip_arg(clip, static_cast<float>(k), false), bones);
    if (!local) return std::nullopt;
    const Vec3 hand = in_hand(poses.place(*local, scales, at, bones), clip, k, state, scales, radius);
    // Both end poses are placed at the body's present spot, so the root's travel between frame k
    // and now is added, scaled to the body and turned from the clip's axes by the facing.
    const Vec3 travel = kovo_base::vec::rotate(yaw, {(local->root[0] - now->root[0]) * scales[0], 0.0f,
                                                     (local->root[2] - now->root[2]) * scales[0]});
    return kovo_base::vec::add(hand, travel);
  };
  const auto released = end_point(flight->release);
  const auto caught = end_point(flight->catch_);
  if (!released || !caught) return std::nullopt;
  const Vec3& a = *released;
  const Vec3& b = *caught;
  const float p = flight->progress;
  const Vec3 line{b[0] * p + a[0] * (1.0f - p), b[1] * p + a[1] * (1.0f - p), b[2] * p + a[2] * (1.0f - p)};

  const std::int32_t e = flight->catch_;
  // Clips 222/223 and 300/301 roll in any flight, 270/271 only when caught before frame 24 and
  // 252/253 before 45; a later catch falls through to the cases below.
  const bool rolls = pair_is(clip, 222) || pair_is(clip, 300) || (pair_is(clip, 270) && e < 24) ||
                     (pair_is(clip, 252) && e < 45);
  if (rolls) return BallPlace{{line[0], radius, line[2]}, 2, 0.0f, 0.0f};
  if (pair_is(clip, 302)) return BallPlace{line, 2, 0.0f, 0.0f};

  // A bounce: the drop from the releasing hand to the floor, then the rise to the catching hand,
  // the rise slower by the floor's 0.8 rebound.
  const float drop = a[1] - radius;
  const float rise = b[1] - radius;
  const float total = rise / 0.8f + drop;
  if (total <= 0.0f) return BallPlace{line, 2, 0.0f, 0.0f};
  // With a radius of 0.4, a release at 3.4 and a catch at 2.8, drop is 3, rise 2.4, total 3 + 3 =
  // 6 and fall 0.5. At p = 0.25 the ball is at 3.4 - 3 x 0.5 = 1.9, at p = 0.75 at 0.4 + 2.4 x 0.5
  // = 1.6.
  const float fall = drop / total;
  float height;
  if (p <= fall) {
    // A release at the floor itself has no drop, and p / fall would be 0 / 0 at the release
    // frame (a NaN ball): the ball stays at the hand there.
    height = fall > 0.0f ? a[1] - drop * (p / fall) : a[1];
  } else {
    height = radius + rise * ((p - fall) / (1.0f - fall));
  }
  return BallPlace{{line[0], height, line[2]}, 1, p, fall};
}

}  // namespace kovo_sim::body::dribble

/*
 * Computes where a jumping body's hands and root are and the velocity that carries a chosen hand
 * point to the rim. `aim` asks a `Hands` for posed points, picks one, settles the approach
 * direction, may turn the body and pose again, then solves the ballistic flight. `PosedHands`
 * answers by sampling and placing a clip through `aim_pose`. `side_fade` and `root_y` stand apart
 * from that path, and nothing here keeps state between calls.
 */
#include "kovo_sim/body/jump.hpp"

#include <algorithm>
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::body::jump {

using angle::cos1024;
using angle::sin1024;

bool scripted(const player::Action& action) {
  if (action.get_if<player::Shooting>() != nullptr || action.get_if<player::Layup>() != nullptr ||
      action.get_if<player::Dive>() != nullptr) {
    return true;
  }
  if (const auto* dunk = action.get_if<player::Dunking>()) return dunk->row <= 137;
  if (const auto* pass = action.get_if<player::Passing>())
    return pass->row < 93 && !(pass->row >= 83 && pass->row <= 90);
  return false;
}

std::array<float, 3> side_fade(std::uint16_t script, std::uint32_t facing, bool aimed, float hoop_x) {
  float f = 0.12f;
  std::uint32_t e = 0;
  if (script == 326 || script == 327) {
    e = 512;
  } else if (script >= 316 && script <= 319) {
    e = static_cast<std::uint32_t>(-512);
  } else if (script >= 320 && script <= 323) {
    if (aimed) {
      // With e = 0 the x drift is -f times the sine of `facing`, so 768 drifts toward +x, away
      // from a hoop at negative x.
      facing = hoop_x < 0.0f ? 768 : 256;
      f = 0.162f;
      e = 0;
    } else {
      e = (script == 320 || script == 322) ? static_cast<std::uint32_t>(-256) : 256u;
    }
  }
  // The mask undoes the unsigned wrap of a negative e: facing 0 with -256 gives 768. In the
  // return, cos1024(a + 768) serves as the sine of a, so script 320 then drifts by (0.12, 0.25,
  // 0).
  const std::uint32_t a = (facing + e) & 0x3FFu;
  return {-f * cos1024(a + 768), 0.25f, -f * cos1024(a)};
}

namespace {

std::optional<float> root_height(const pose::Poses& poses, std::uint16_t clip, float frame, bool looping) {
  const auto local = poses.local(pose::clip_arg(clip, frame, looping));
  if (!local) return std::nullopt;
  return local->root[1];
}

}  // namespace

std::optional<float> root_y(const pose::Poses& poses, const ScriptRoot& script, const GaitRoot& gait) {
  if (script.mode == 2) {
    if (gait.present == 0) return std::nullopt;
    return root_height(poses, gait.clip, gait.frame, true);
  }
  if (script.present == 0) return std::nullopt;
  const auto y1 = root_height(poses, script.clip, script.frame, false);
  if (!y1) return std::nullopt;
  // Script height 4, gait height 3 and weight 0.25 give 3.25. A gait clip that does not sample
  // leaves the script's height unblended instead of failing.
  if (script.mode == 1 && gait.present != 0) {
    if (const auto y2 = root_height(poses, gait.clip, gait.frame, true)) {
      return kovo_base::clamp_number(script.weight, 0.0f, 1.0f) * (*y1 - *y2) + *y2;
    }
  }
  return y1;
}

std::optional<pose::WorldPose> aim_pose(const pose::Poses& poses, std::uint16_t clip, std::uint8_t frame,
                                        const pose::Scales& scales, const pose::Placement& at,
                                        float root_height, std::uint32_t lift) {
  const auto local = poses.local(pose::clip_arg(clip, static_cast<float>(frame), false));
  if (!local) return std::nullopt;
  pose::WorldPose placed = poses.place(*local, scales, at);
  if ((lift & 1u) != 0) {
    // The height difference is in the clip's own units, hence the scale: 3.5 against a sampled 3.0
    // at scale 1.1 raises each bone by 0.55. One offset for all bones keeps the pose's shape.
    const float raise = (root_height - local->root[1]) * scales[0];
    for (auto& bone : placed.bones) bone.position[1] += raise;
  }
  return placed;
}

HandPoints PosedHands::bones(std::uint16_t clip, std::uint8_t frame, std::uint32_t facing) const {
  const float x = player_.position[0];
  const float z = player_.position[1];
  const std::array<float, 3> top{x, player_.height + player_.reach, z};
  // State 8 says the first hand holds the ball, so `aim` still has a hand to choose.
  const HandPoints fallback{{top, top, top, top}, 8};
  if (poses_ == nullptr) return fallback;

  pose::Scales scales{};
  if (player_.body_scales) {
    scales = *player_.body_scales;
  } else {
    const float s = angle::body_scale(player_.reach);
    scales = {s, s, 1.0f};
  }
  const pose::Placement at{x, player_.height, z, static_cast<std::int32_t>(facing & 0x3FFu)};
  const auto posed = aim_pose(*poses_, clip, frame, scales, at, root_height_, lift_);
  if (!posed) return fallback;
  HandPoints out;
  // `aim` indexes these as 2 x k + hand, with k = 1 for forearms, and takes the midpoint of the
  // first two, so the order must stay.
  out.points = {posed->bones[19].position, posed->bones[15].position, posed->bones[18].position,
                posed->bones[14].position};
  out.state = poses_->state(clip, frame);
  return out;
}

// --- Flight aim -------------------------------------------------------------------------------------

namespace {

constexpr float kRimReach = 0.893225f;
constexpr std::size_t kMidpoint = 4;  // the aiming point is the midpoint of both hands

bool swapped(std::uint16_t clip) { return clip == kSwappedClips[0] || clip == kSwappedClips[1]; }

// Radians to 1024ths, 162.97466 being 1024 / 2pi; the added half rounds positive angles to the
// nearest step.
std::int32_t beta_steps(float radians) {
  return kovo_base::sat_cast<std::int32_t>(radians * 162.97466f + 0.5f);
}

std::array<float, 3> point(const HandPoints& p, std::size_t index) {
  if (index == kMidpoint) return kovo_base::vec::midpoint(p.points[0], p.points[1]);
  return p.points[index];
}

// Negative steps survive the cast because 2^32 is a multiple of 1024: -1 stands for 1023.
float sin_of(std::int32_t a) { return sin1024(static_cast<std::uint32_t>(a)); }
float cos_of(std::int32_t a) { return cos1024(static_cast<std::uint32_t>(a)); }

}  // namespace

AimPlan aim(const Hands& hands, const AimRequest& request, std::uint16_t default_clip, std::uint32_t facing,
            float side_x, float hoop_x, float ball_radius, std::uint32_t bits) {
  const std::int32_t face = static_cast<std::int32_t>(facing & 0x3FFu);
  const std::uint16_t c0 = request.clips[0] == 65535 ? default_clip : request.clips[0];
  const std::uint16_t c1 = request.clips[1] == 65535 ? default_clip : request.clips[1];
  HandPoints posed = hands.bones(c0, request.frame, facing);
  std::uint16_t kept = c0;

  // The aiming point, as an index into the posed points.
  std::size_t index = 0;
  if (request.both) {
    index = kMidpoint;
  } else {
    const std::size_t k = request.forearm ? 1 : 0;
    const bool first = (posed.state & 8u) != 0;
    const bool second = (posed.state & 4u) != 0;
    // When both hands hold the ball, `side` decides. When both hold it with side 0, or neither
    // does, the last branch takes a hand point even if a forearm was asked for.
    if (first && (!second || request.side == 1)) {
      index = 2 * k;
      if (swapped(c0) && index == 0) index = 1;
    } else if (second && (!first || request.side == -1)) {
      // `kept` picks the clip for posing again after a turn and for the high-clip test below.
      kept = c1;
      index = 2 * k + 1;
      if (swapped(c1) && index == 1) index = 0;
    } else {
      index = swapped(c0) ? 1 : 0;
    }
  }
  std::array<float, 3> h = point(posed, index);

  float r = kRimReach;
  if ((bits & 0x2000u) != 0) r = kRimReach + (1.0f + ball_radius);

  std::int32_t a0 = 0;
  if (request.turn == 0) {
    // On a masked angle, the exclusive or with 512 is a half turn: 100 becomes 612. Turns from 2
    // up add (turn - 1) x 128 to it, modulo 1024.
    a0 = face ^ 512;
  } else if (request.turn == 1) {
    a0 = side_x <= 0.0f ? 768 : 256;
  } else {
    a0 = ((face ^ 512) + 128 * std::int32_t{request.turn} + 896) & 0x3FF;
  }

  // The body turns toward his half's hoop end when leading along d would take him away from it.
  std::int32_t dir = 0;
  std::int32_t turned_facing = face;
  bool turned = false;
  // Reads and shifts `dir`, which must therefore be set before the call. It acts only if the sine
  // of d and `side_x` have opposite signs, and turns body and lead by the same m. With side_x =
  // 40, g = 256, d = dir = 600 and face 88: t = 768, w = -168, m = 512 - 600 = -88, so the body
  // faces 0 and `dir` becomes 512. The hands are posed again, so the caller must fetch `h` anew
  // when `turned` is set.
  const auto turn_test = [&](std::int32_t d, std::int32_t g) {
    const float s = sin_of(d);
    if (!((s > 0.0f && side_x < 0.0f) || (s <= 0.0f && side_x >= 0.0f))) return;
    const std::int32_t t = side_x > 0.0f ? 768 : 256;
    const std::int32_t w = angle::fold(dir - t);
    const std::int32_t m = w >= 0 ? (t + g) - d : (t - g) - d;
    if (!((m > 0 && w > 0) || (m < 0 && w < 0))) return;
    turned_facing = (face + m) & 0x3FF;
    posed = hands.bones(kept, request.frame, static_cast<std::uint32_t>(turned_facing));
    dir += m;
    turned = true;
  };

  float y = 0.0f;
  float radius = 0.0f;
  if (!request.both && request.side == 0) {
    dir = a0;
    if (!request.forearm) r += 0.125f;
    y = request.forearm ? 12.33333f : 11.66667f;
    turn_test(a0, 256);
    if (turned) h = point(posed, index);
    radius = r;
  } else {
    const float dx = posed.points[0][0] - posed.points[1][0];
    const float dz = posed.points[0][2] - posed.points[1][2];
    const std::int32_t a = angle::unmasked_steps_of_direction(dx, dz);
    // The two perpendiculars to the line between the hands; the one nearer the approach a0 wins.
    // With a = 0 and a0 = 300 that is 256, not 768.
    const std::int32_t p1 = (a + 768) & 0x3FF;
    const std::int32_t p2 = (a + 256) & 0x3FF;
    dir = std::abs(angle::fold(p1 - a0)) < std::abs(angle::fold(p2 - a0)) ? p1 : p2;

    const float half = std::sqrt(dz * dz + dx * dx) * 0.5f;
    // Half the angle that the hands' spacing spans as a chord of the circle. The clamp keeps asin
    // defined when the hands are wider apart than the circle.
    const std::int32_t beta =
        beta_steps(kovo_base::math::asin(kovo_base::clamp_number(half / r, -1.0f, 1.0f)));
    const bool rising = (sin_of(dir + beta) - sin_of(dir - beta)) >= 0.0f;
    // Of the chord's two ends, takes the one whose sine leans most against `side_x`, so the turn
    // test sees the less favourable one.
    const std::int32_t d = rising != (side_x >= 0.0f) ? dir + beta : dir - beta;
    turn_test(d & 0x3FF, 114);
    if (turned) h = point(posed, request.side == 1 ? 0 : request.side == -1 ? 1 : kMidpoint);

    y = 11.6f;
    // Distance from the hoop's centre to the chord: r = 0.893225 and half = 0.5 give about 0.740.
    // The r > half test keeps a negative number out of the root.
    const float o = r > half ? kovo_base::max_number(std::sqrt(r * r - half * half), 0.158645f) : 0.158645f;
    // Without a side, the midpoint is aimed at the chord's middle. With one, `dir` swings by the
    // arc cosine of o / kRimReach, about 97 steps for o = 0.740, and the leading hand goes to the
    // circle itself.
    if (request.side == 0) {
      radius = o;
    } else {
      // A lay-up's wider circle gives asinf an argument above 1: its NaN converts to 0 steps.
      dir += std::int32_t{request.side} * beta_steps(1.5707964f - kovo_base::math::asin(o / kRimReach));
      radius = kRimReach;
    }
  }

  if ((bits & 0x2100u) == 0x2000u) {
    y -= ball_radius;
  } else if (kept == kHighClips[0] || kept == kHighClips[1]) {
    y += 1.0f + ball_radius;
  }

  // Subtracting puts the point on the side met first: with `dir` 0, motion along +z, z is -radius.
  const std::array<float, 3> target{hoop_x - sin_of(dir) * radius, y, -(cos_of(dir) * radius)};
  const float t = static_cast<float>(request.ticks == 0 ? 1 : request.ticks);
  AimPlan plan;
  // The 0.005625 x t term makes up for the fall of 0.005625 x t squared over the flight: a 4 ft
  // rise in 20 ticks needs 0.1125 + 0.2 = 0.3125 ft per tick.
  plan.velocity = {(target[0] - h[0]) / t, 0.005625f * t + (y - h[1]) / t, (target[2] - h[2]) / t};
  plan.facing = static_cast<std::uint32_t>(turned_facing);
  plan.target = target;
  return plan;
}

}  // namespace kovo_sim::body::jump

/*
 * Drives the toss referee as a small state machine that follows the world's toss state.
 * Referee::step switches him off at state 0, derives the cradle and the toss from the countdown at
 * state 1, and at other states finishes the toss and sends him to the exit. After choosing clip
 * and frame it adds root motion and running velocity, then turns him, so movement uses the heading
 * from before that turn. The sync system only reads the Referee resource and copies it onto the
 * figures, so rendering cannot change his state.
 */
#include "kovo_game/match/court/toss_referee.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/vec.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/core/input.hpp"

#include <glm/gtc/quaternion.hpp>

namespace kovo_game::referee {

namespace {

namespace angle = kovo_sim::angle;
using kovo_base::vec::Quat;
using kovo_base::vec::Vec3;

// Elapsed ticks are this less the world's countdown: a countdown of 58 gives 60, the tick the toss
// starts.
constexpr std::int32_t kCountdownStart = 118;
constexpr std::int32_t kTossAt = 60;     // countdown ticks elapsed when the toss starts
// Equals kTossAt + kHoldTicks: the hold set at 60 is used up at 67, and 68 shows the first moving
// frame.
constexpr std::int32_t kTossPlays = 67;  // ... and when its frames start to run
constexpr float kCradleRate = 0.4f;      // frames per tick
constexpr float kFinishRate = 2.0f / 3.0f;
// toss_timing writes the same value out as 6.0f; change both together, or the toss jumps when the
// ball goes up.
constexpr float kTossEndFrame = 6.0f;     // where the toss stands when the ball goes up
constexpr std::int32_t kKeepWithin = 22;  // a clip switch turning less than this keeps the heading
constexpr std::int32_t kReaimFrom = 6;

// The horizontal distance to the exit.
float to_exit(const Vec3& p) { return std::sqrt(p[0] * p[0] + (p[2] + 51.5f) * (p[2] + 51.5f)); }

// The root translation of `clip` at `time`, zero without a sample.
Vec3 root_at(const kovo_assets::clip::Clip& clip, bool looping, float time) {
  return clip.root(looping, false, time).value_or(Vec3{0.0f, 0.0f, 0.0f});
}

void advance(Referee& r) {
  if (r.hold > 0) {
    --r.hold;
  } else {
    r.frame += 1.0f;
  }
}

// The toss's frames: held first, then reaching its end frame on the last countdown tick.
void toss_timing(Referee& r, std::int32_t e) {
  if (r.hold > 0) {
    --r.hold;
  } else {
    // Computed from the elapsed ticks rather than accumulated: 68 gives 0.12, 117 gives 50 x 6 /
    // 50 = 6.
    r.frame = static_cast<float>(std::max(e - kTossPlays, 0)) * 6.0f / 50.0f;
  }
}

void start_toss(Referee& r) {
  r.clip = kToss;
  r.frame = 0.0f;
  r.hold = kHoldTicks;
}

void restart(Referee& r) {
  // Setting both headings alike leaves turn nothing to do until an aim is taken.
  r.heading = r.target_heading = static_cast<std::uint32_t>(angle::native_heading(kStartSpot, kCentre));
  r.yaw = yaw_of(r.heading);
  r.position = kStartSpot;
  r.has_aim = false;
  r.frame = 0.0f;
  r.active = true;
  r.arrived = false;
  r.leaving = false;
  r.clip = kCradle;
  r.hold = kHoldTicks;
}

// Steps toward the target the shorter way round. From 1000 to 100 the difference is -900, so he
// turns left through 24 and 72, then lands on 100. The early return leaves yaw alone, so code that
// sets heading elsewhere must set yaw too.
void turn(Referee& r) {
  if (r.target_heading == r.heading) return;
  // Both lie in 0..1023 (the aim and the start heading are masked), so the difference is small.
  const std::int32_t diff =
      static_cast<std::int32_t>(r.target_heading) - static_cast<std::int32_t>(r.heading);
  if (std::abs(diff) <= static_cast<std::int32_t>(kTurnRate)) {
    r.heading = r.target_heading & 1023u;
  } else {
    const bool left = (diff >= 1 && diff <= 512) || diff < -512;
    // Adding 1024 - 48 and masking is a step of -48 without unsigned underflow.
    const std::uint32_t step = left ? kTurnRate : 1024u - kTurnRate;
    r.heading = (r.heading + step) & 1023u;
  }
  r.yaw = yaw_of(r.heading);
}

}  // namespace

ClipTable clip_table(const kovo_assets::clip::Clips& clips) {
  ClipTable t;
  for (std::size_t i = 0; i < kClipCount; ++i) t[i] = clips.get(kClipNames[i]);
  return t;
}

// Needs a heading in 0..1023, since one subtraction is all the wrapping done: 0 gives -pi, 256
// gives -pi/2, 512 gives 0.
float yaw_of(std::uint32_t heading) noexcept {
  float y = static_cast<float>(heading) * angle::kTwoPi / 1024.0f + angle::kPi;
  if (y >= angle::kPi) y -= angle::kTwoPi;
  return y;
}

std::array<float, 4> heading_rotation(std::uint32_t heading) noexcept {
  // Halving drops the lowest bit, so headings 256 and 257 share one rotation.
  const std::uint32_t a = (heading >> 1) & 511u;
  const float s = kovo_sim::input::native_sin_1024(a);
  // Uses cos(x) = -cos(pi - x) to keep the cosine's argument within a quarter turn: heading 768
  // gives a = 384 and -cos(pi / 4).
  const float c = a > 255 ? -kovo_base::math::cos(static_cast<float>(512u - a) * angle::kPi / 512.0f)
                          : kovo_base::math::cos(static_cast<float>(a) * angle::kPi / 512.0f);
  return {0.0f, s, 0.0f, c};
}

// Not the inverse of heading_rotation: a pure turn about +y leaves +y upright, with no direction
// on the court plane. It suits clip roots that tip +y over.
std::int32_t heading_of_rotation(const std::array<float, 4>& q) noexcept {
  const Vec3 up = kovo_base::vec::rotate(q, Vec3{0.0f, 1.0f, 0.0f});
  return kovo_base::sat_cast<std::int32_t>(kovo_base::math::atan2(up[0], up[2]) * angle::kStepsPerRadian +
                                           0.5f);
}

void Referee::start(std::uint8_t n, const ClipTable& clips) {
  const auto& current = clip < kClipCount ? clips[clip] : nullptr;
  const auto& next = clips[n == kRunon ? kRunon : kRunoff];
  // Sampled before clip and frame are overwritten below, as the old pose is needed to match the
  // facing.
  const auto from = current ? current->root_rotation(kClipLoops[clip], frame) : std::nullopt;
  const auto to = next ? next->root_rotation(true, 0.0f) : std::nullopt;
  if (from && to) {
    const std::int32_t g = heading_of_rotation(kovo_base::vec::multiply(heading_rotation(heading), *from));
    const std::int32_t f = heading_of_rotation(*to);
    // Both are atan2's angle in heading units, so the difference cannot overflow.
    const std::int32_t h = g - f;
    // Wrapped so that small changes either way lie near 0 or 1024. With heading 1000, h = -14
    // gives 1014 and keeps it; h = -100 gives 76 and turns him to 924.
    const std::int64_t change = kovo_base::rem_euclid<std::int64_t>(std::int64_t{heading} - h, 1024);
    if (change > kKeepWithin && change < 1024 - kKeepWithin) heading = static_cast<std::uint32_t>(h) & 1023u;
    yaw = yaw_of(heading);
  }
  clip = n;
  frame = 0.0f;
  hold = kHoldTicks;
}

void Referee::step(std::uint64_t tick, const kovo_sim::Toss& toss, const ClipTable& clips) {
  if (stepped_tick == tick) return;
  stepped_tick = tick;

  if (toss.state == 0) {
    active = false;
    return;
  }

  // Kept from before any change, so the root motion below can measure how far this step moved the
  // clip.
  const std::uint8_t c0 = clip;
  const float f0 = frame;
  std::array<float, 2> v{0.0f, 0.0f};

  if (toss.state == 1) {
    const std::int32_t e = std::max(kCountdownStart - static_cast<std::int32_t>(toss.countdown), 0);
    // A countdown that begins while he is still running off also puts him back at the start spot.
    if (!active || leaving) {
      restart(*this);
      if (e == kTossAt) {
        start_toss(*this);
      } else if (e > kTossAt) {
        toss_timing(*this, e);
      }
    } else if (e < kTossAt) {
      if (hold > 0) {
        --hold;
      } else {
        frame = f0 + kCradleRate;
      }
    } else if (e == kTossAt || clip != kToss) {
      // The clip test catches a referee first stepped after tick 60: restart left him cradling, so
      // his toss begins one step later.
      start_toss(*this);
    } else {
      toss_timing(*this, e);
    }
  } else {
    if (!active) return;  // the ball went up unseen: he stays off
    if (!leaving) {
      leaving = true;
      clip = kToss;
      frame = kTossEndFrame;
    }
    if (!arrived) {
      if (to_exit(position) < kArrivedWithin) {
        arrived = true;
        has_aim = false;
      } else {
        // The aim is retaken only when it is off by 6 units or more, so small drift does not keep
        // changing his course. After arrival it stays as it was.
        const std::int32_t h = angle::native_heading(position, kExit);
        if (!has_aim || std::abs(angle::fold(h - aim)) >= kReaimFrom) {
          aim = h;
          has_aim = true;
        }
      }
    }
    if (clip == kToss) {
      const auto& toss_clip = clips[kToss];
      const std::size_t frames = toss_clip ? toss_clip->frame_count() : 0;
      // A missing or empty toss clip gives 0, so the next test passes at once and he moves on
      // without it.
      const float last = frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
      if (frame >= last - 0.001f) {
        start(kRunoff, clips);
      } else {
        frame = kovo_base::min_number(frame + kFinishRate, last);
      }
    } else if (!arrived) {
      target_heading = static_cast<std::uint32_t>(aim);
      if (clip != kRunon) {
        start(kRunon, clips);
      } else {
        // The velocity follows the aim, not the heading, so he heads for the exit even while his
        // body is still turning, and during the clip's hold as well.
        v = kovo_sim::input::native_velocity_step(static_cast<std::uint32_t>(aim), kRunSpeed);
        advance(*this);
      }
    } else {
      advance(*this);
    }
  }

  // The clip's own root motion, turned to his heading.
  if (clip == c0 && clip < kClipCount && clips[clip]) {
    // Reached only when the step ends on the clip it began with; frames of two different clips
    // give no meaningful root difference.
    const auto& c = *clips[clip];
    const Vec3 d = kovo_base::vec::sub(root_at(c, kClipLoops[clip], frame), root_at(c, kClipLoops[clip], f0));
    position = kovo_base::vec::add(position, kovo_base::vec::rotate(heading_rotation(heading), d));
  }
  position[0] += v[0];
  position[2] += v[1];
  turn(*this);
}

void step(engine::Res<game::Sim> sim, engine::Res<setup::GameClips> clips, engine::ResMut<Referee> referee) {
  referee->step(sim->world.tick, sim->world.toss, clip_table(clips->clips));
}

void sync(engine::World& world) {
  const auto* referee = world.find_resource<Referee>();
  if (referee == nullptr) return;
  const auto* game_clips = world.find_resource<setup::GameClips>();
  // Copied out, like the clip table, so the loop does not read the resources through pointers
  // while it changes the world.
  const Referee r = *referee;
  const ClipTable clips = game_clips != nullptr ? clip_table(game_clips->clips) : ClipTable{};

  // Gathered first so that the insert below does not run inside the query's iteration.
  std::vector<engine::Entity> figures;
  engine::Query<engine::Entity, engine::With<RefereeView>>(world).each(
      [&](engine::Entity e) { figures.push_back(e); });
  for (const engine::Entity e : figures) {
    const engine::Visibility shown = r.active ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    if (const auto* now = world.get<engine::Visibility>(e); now == nullptr || *now != shown)
      world.insert(e, shown);
    if (!r.active) continue;

    if (auto* t = world.get_mut<engine::Transform>(e)) {
      const Quat q = heading_rotation(r.heading);
      t->translation = glm::vec3(r.position[0], r.position[1], r.position[2]);
      // glm::quat takes w first, while heading_rotation returns it last.
      t->rotation = glm::quat(q[3], q[0], q[1], q[2]);
    }
    auto* animator = world.get_mut<kovo_render::animation::Animator>(e);
    if (animator == nullptr || r.clip >= kClipCount || !clips[r.clip]) continue;
    animator->play_with_mirror_and_heading(clips[r.clip], kClipLoops[r.clip], true, false, r.yaw,
                                           kFadeSeconds);
    // Set after the play call, so the referee's own frame is what the animator ends up with.
    animator->time = r.frame;
    animator->speed = 0.0f;
    if (animator->fade) animator->fade->speed = 0.0f;
  }
}

}  // namespace kovo_game::referee

/*
 * Turns a running special move or the intro's current part into one Staging, so its users need not
 * know which of the two is playing. staging() chooses the source, and of_sequence and of_intro map
 * that source's clock to a pose time and a camera time, which can part during a hold.
 * Staging::pose then finds a player's role and evaluates the plan at the pose time, negating court
 * x and facing for a mirrored staging.
 */
#include "kovo_game/match/view/staging.hpp"

#include "base/num.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::view {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

std::optional<Staging> of_sequence(const kovo_sim::World& world) {
  const auto& s = world.staged.sequence;
  if (!s || !world.staged_config) return std::nullopt;
  const kovo_sim::brevanto::SequencePlan* plan = world.staged_config->plan(s->script);
  if (plan == nullptr) return std::nullopt;
  Staging out;
  out.plan = plan;
  out.sequence = &*s;
  out.pose_time = static_cast<float>(s->pose_frame());
  // The sequence's clock stands at the hold frame while the ticks past it count; it resumes once
  // the hold has run.
  const std::uint32_t n = s->frame, k = s->freeze;
  if (k != 0 && !s->resume && plan->hold && n == plan->hold->frame) {
    // k counts from 1, so the camera time runs on without a jump: at hold frame 100, k = 0 gives
    // 99 below, k = 1 gives 100 and k = 3 gives 102. The sum is 64 bits wide so that it cannot
    // wrap.
    out.camera_time = static_cast<float>(std::uint64_t{n} + k - 1);
    out.camera = plan->hold->code;
  } else {
    // n is unsigned, so frame 0 is kept at 0 instead of wrapping round to a huge time.
    out.camera_time = static_cast<float>(n == 0 ? 0u : n - 1);
    out.camera = 0;
  }
  out.hoop = kovo_sim::target_hoop(s->team);
  out.mirrored = s->team == 0;
  out.hide_others = false;
  out.actors = s->actors;
  out.timeline = s->script;
  return out;
}

std::optional<Staging> of_intro(const intro::MatchIntro& intro) {
  if (!intro.current) return std::nullopt;
  const intro::Part& part = *intro.current;
  Staging out;
  out.actors = part.binding;
  out.plan = &part.plan;
  out.timeline = part.timeline;
  out.hoop = part.hoop;
  out.mirrored = part.mirrored;
  out.hide_others = part.from_intro;
  switch (intro.phase) {
    case 0:
      out.camera = 0;
      out.camera_time = out.pose_time = intro.clock;
      break;
    case 1:  // the hold: the poses stay at the hold frame while the camera runs on
      if (!part.plan.hold) return std::nullopt;
      out.camera = part.plan.hold->code;
      out.pose_time = intro.clock;
      // With the hold at frame 100 and 5 frames into this phase the camera reads 105, while
      // pose_time stays on the intro's clock.
      out.camera_time = static_cast<float>(part.plan.hold->frame) + intro.phase_time;
      break;
    default:  // the slow replay
      if (!part.plan.rerun) return std::nullopt;
      out.camera = part.plan.rerun->camera;
      out.camera_time = out.pose_time = intro.phase_time;
      break;
  }
  return out;
}

}  // namespace

std::optional<Staging> staging(const kovo_sim::World& world, const intro::MatchIntro* intro) {
  // A world sequence wins even when of_sequence gives none for want of a config or plan; the intro
  // is not tried then.
  if (world.staged.sequence) return of_sequence(world);
  if (intro != nullptr) return of_intro(*intro);
  return std::nullopt;
}

std::optional<StagingPose> Staging::pose(std::size_t i, const kovo_assets::timeline::ScriptBank& bank) const {
  std::optional<std::size_t> role;
  for (std::size_t r = 0; r < actors.size(); ++r) {
    if (actors[r] == i) {
      role = r;
      break;
    }
  }
  if (!role) return std::nullopt;
  const std::size_t r = *role;
  // Bit r of finishing stands for role r. Only a world sequence has these bits; an intro part has
  // no sequence and skips the test.
  if (sequence != nullptr && ((sequence->finishing >> r) & 1u) != 0) return std::nullopt;
  const kovo_sim::brevanto::Poses poses = plan->pose_at(pose_time);
  if (!poses[r]) return std::nullopt;
  const kovo_sim::brevanto::Pose& p = *poses[r];
  const kovo_assets::timeline::Animation* animation = bank.animation(p.animation, mirrored);
  if (animation == nullptr || !animation->name) return std::nullopt;

  // The sequence's own display phase comes first, then the plan's at this time. With neither, the
  // pose's phase is used and loop stays kUnset.
  std::optional<kovo_sim::brevanto::DisplayPhase> phase;
  if (sequence != nullptr) phase = plan->runtime_display_phase(*sequence, r);
  if (!phase) phase = plan->display_phase_at(r, pose_time);

  StagingPose out;
  out.clip = *animation->name;
  out.position = {mirrored ? -p.x : p.x, kovo_base::max_number(p.y, 0.0f), p.z};
  // The result lies in -pi..pi and makes up for the half turn the figure adds. A facing of 1
  // mirrored is -1, wraps to 5.283 and leaves 2.142; adding pi gives 5.283 again, the same
  // direction as -1.
  out.heading = kovo_base::rem_euclid(mirrored ? -p.facing : p.facing, kTwoPi) - kPi;
  out.time = phase ? phase->phase : p.phase;
  out.mirror = animation->linked ? 1 : 0;
  out.loop = phase ? (phase->cycle ? StagingPose::kLoops : StagingPose::kOnce) : StagingPose::kUnset;
  return out;
}

}  // namespace kovo_game::view

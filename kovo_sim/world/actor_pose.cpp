// A player's full skeleton on the current tick, placed on the court: what contacts, reaches, head
// looks, ball touches and the ball step read.
#include <algorithm>

#include "kovo_sim/body/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::pose::clip_arg;
using body::pose::WorldPose;

// A clip state (a run) posed from its own clip: while its fade is marked active, a blend from the
// clip at its frame toward the fade's clip at the fade's byte frame; otherwise the clip itself.
// None when the run shows no clip or nothing samples.
std::optional<WorldPose> from_run(const body::pose::Poses& poses, const body::trick::Run& run,
                                  const body::pose::Scales& scales, const body::pose::Placement& at) {
  if (!run.record) return std::nullopt;
  const auto current = clip_arg(*run.record, run.frame, false);
  if (run.span && run.span->blend) {
    const float weight = static_cast<float>(run.span->counter) /
                         static_cast<float>(std::max<std::uint16_t>(run.span->length, 1));
    const auto target =
        clip_arg(run.span->to_record.value_or(*run.record), static_cast<float>(run.span->to), false);
    return poses.blend(current, target, scales, at, weight);
  }
  return poses.pose(current, scales, at);
}

}  // namespace

body::pose::Scales World::scales_of(const body::player::Player& p) {
  if (p.body_scales) return *p.body_scales;
  const float s = body::angle::body_scale(p.reach);
  return {s, s, 1.0f};
}

body::pose::Placement World::placement_of(const body::player::Player& p) {
  return {p.position[0], p.height, p.position[1],
          static_cast<std::int32_t>(body::angle::steps_of_facing_wrapped(p.facing))};
}

std::optional<WorldPose> World::actor_pose(std::size_t i) const {
  check_player(i);
  if (!poses) return std::nullopt;
  const body::player::Player& p = players[i];
  const body::pose::Scales scales = scales_of(p);
  const body::pose::Placement at = placement_of(p);

  // The action's own clip state.
  const body::trick::Run* own = nullptr;
  if (p.action.is_none()) {
    if (p.stand) own = &p.stand->run;
  } else if (const auto* steal = p.action.get_if<body::player::Stealing>()) {
    if (steal->stance) own = &steal->stance->run;
  } else if (const auto* trick = p.action.get_if<body::player::Trick>()) {
    own = &trick->play.run;
  } else if (const auto* stumble = p.action.get_if<body::player::Stumbling>()) {
    if (stumble->reaction) own = &stumble->reaction->run;
  }
  if (own != nullptr) {
    if (auto pose = from_run(*poses, *own, scales, at)) return pose;
  }

  // A started catch.
  if (catching && catching->player == i && !catching->flags[0]) {
    const body::trick::Shown shown = catching->run.shown();
    std::optional<WorldPose> pose;
    if (shown.record && catching->lower) {
      std::optional<std::pair<body::pose::ClipArg, float>> mix;
      if (shown.blend && catching->from) {
        mix = std::pair{clip_arg(catching->from->clip, catching->from->frame, true), shown.weight};
      }
      pose = poses->overlay(clip_arg(catching->lower->clip, catching->lower->frame, false),
                            clip_arg(*shown.record, shown.frame, false), mix, 9, scales, at);
    } else {
      pose = body::trick::pose(*poses, shown, catching->from, scales, at);
    }
    if (pose) return pose;
  }

  // The channel, unless it is the base clip.
  if (const auto c = channel(i); c && c->clip && !c->gait) {
    const auto to = clip_arg(*c->clip, c->frame, false);
    const auto pose = c->fading != 0 && c->from ? poses->blend(clip_arg(c->from->clip, c->from->frame, true),
                                                               to, scales, at, c->weight)
                                                : poses->pose(to, scales, at);
    if (pose) return pose;
  }

  // The swipe of a steal, else the stand and locomotion with the locomotion's cross-fade.
  if (const auto* steal = p.action.get_if<body::player::Stealing>(); steal != nullptr && steal->swipe) {
    return steal->swipe->pose(*poses, scales, at);
  }
  const auto [frame, clip] = gait_frame(i);
  const auto current = clip_arg(clip, frame, true);
  const std::int32_t r = p.gait.blend;
  if (p.gait.previous && r >= 1 && r <= 6) {
    const float weight = static_cast<float>(r ^ 7) / 6.0f;
    return poses->blend(clip_arg(p.gait.previous->clip, p.gait.previous->phase, true), current, scales, at,
                        weight);
  }
  return poses->pose(current, scales, at);
}

}  // namespace kovo_sim

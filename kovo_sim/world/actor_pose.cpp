// A player's full skeleton on the current tick, placed on the court: what contacts, reaches, head
// looks, ball touches and the ball step read.
#include <algorithm>

#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::pose::clip_arg;
using body::pose::Recipe;
using body::pose::WorldPose;

// How a clip state (a run) is sampled from its own clip: while its fade is marked active, a blend
// from the clip at its frame toward the fade's clip at the fade's byte frame; otherwise the clip
// itself. None when the run shows no clip.
std::optional<body::pose::Recipe> from_run(const body::trick::Run& run) {
  if (!run.record) return std::nullopt;
  const auto current = clip_arg(*run.record, run.frame, false);
  if (run.span && run.span->blend) {
    const float weight = static_cast<float>(run.span->counter) /
                         static_cast<float>(std::max<std::uint16_t>(run.span->length, 1));
    const auto target =
        clip_arg(run.span->to_record.value_or(*run.record), static_cast<float>(run.span->to), false);
    return body::pose::Recipe::blend(current, target, weight);
  }
  return body::pose::Recipe::clip(current);
}

}  // namespace

body::pose::Scales World::scales_of(const body::player::Player& p) {
  if (p.body_scales) return *p.body_scales;
  const float s = angle::body_scale(p.reach);
  return {s, s, 1.0f};
}

body::pose::Placement World::placement_of(const body::player::Player& p) {
  return {p.position[0], p.height, p.position[1],
          static_cast<std::int32_t>(angle::steps_of_facing_wrapped(p.facing))};
}

std::optional<WorldPose> World::actor_pose(std::size_t i) const {
  const auto sampled = actor_sampled(i);
  if (!sampled) return std::nullopt;
  return poses->pose(sampled->recipe, sampled->scales, sampled->at);
}

std::optional<body::pose::Sampled> World::actor_sampled(std::size_t i) const {
  check_player(i);
  if (!poses) return std::nullopt;
  const body::player::Player& p = players[i];
  // A source poses him when its recipe samples; else the next one is asked.
  const auto sampling = [&](const std::optional<Recipe>& recipe) -> std::optional<body::pose::Sampled> {
    if (!recipe || !poses->samples(*recipe)) return std::nullopt;
    return body::pose::Sampled{*recipe, scales_of(p), placement_of(p)};
  };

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
    if (auto s = sampling(from_run(*own))) return s;
  }

  // A started catch.
  if (catching && catching->player == i && !catching->flags[0]) {
    const body::trick::Shown shown = catching->run.shown();
    std::optional<Recipe> recipe;
    if (shown.record && catching->lower) {
      std::optional<std::pair<body::pose::ClipArg, float>> mix;
      if (shown.blend && catching->from) {
        mix = std::pair{clip_arg(catching->from->clip, catching->from->frame, true), shown.weight};
      }
      recipe = Recipe::overlay(clip_arg(catching->lower->clip, catching->lower->frame, false),
                               clip_arg(*shown.record, shown.frame, false), mix, 9);
    } else {
      recipe = body::trick::recipe(shown, catching->from);
    }
    if (auto s = sampling(recipe)) return s;
  }

  // The channel, unless it is the base clip.
  if (const auto c = channel(i); c && c->clip && !c->gait) {
    const auto to = clip_arg(*c->clip, c->frame, false);
    const Recipe recipe = c->fading != 0 && c->from
                              ? Recipe::blend(clip_arg(c->from->clip, c->from->frame, true), to, c->weight)
                              : Recipe::clip(to);
    if (auto s = sampling(recipe)) return s;
  }

  // The swipe of a steal, else the stand and locomotion with the locomotion's cross-fade.
  if (const auto* steal = p.action.get_if<body::player::Stealing>(); steal != nullptr && steal->swipe) {
    return sampling(steal->swipe->recipe());
  }
  const auto [frame, clip] = gait_frame(i);
  const auto current = clip_arg(clip, frame, true);
  const std::int32_t r = p.gait.blend;
  if (p.gait.previous && r >= 1 && r <= 6) {
    const float weight = static_cast<float>(r ^ 7) / 6.0f;
    return sampling(
        Recipe::blend(clip_arg(p.gait.previous->clip, p.gait.previous->phase, true), current, weight));
  }
  return sampling(Recipe::clip(current));
}

}  // namespace kovo_sim

/*
 * Shows motion between ticks by overwriting each live transform with a blended one for the frame
 * and putting the true one back before the game reads it again. clock notes when a new tick was
 * first seen; blend turns the time since then into t, has advance update the two stored poses and
 * keeps the true transform in `shown`. Without restore, a blended pose would be taken for the true
 * one and enter the history.
 */
#include "kovo_game/match/smooth.hpp"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/glm.hpp>

namespace kovo_game::smooth {

// 0.005 s after `since` gives t = 0.3; 0.02 s gives 1.2, cut to 1 so that a late tick holds the
// newest pose instead of running past it.
double blend_t(double now, double since) {
  const double t = (now - since) / kTickSeconds;
  if (!(t > 0.0)) return 0.0;  // NaN too
  return t < 1.0 ? t : 1.0;
}

bool jumped(const engine::Transform& from, const engine::Transform& to) {
  if (glm::length(to.translation - from.translation) > kJumpDistance) return true;
  // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps a rounded-up dot
  // from turning acos into NaN. The 1.2 rad limit is crossed once |dot| falls below cos 0.6, about
  // 0.825.
  const float dot = std::fabs(glm::dot(from.rotation, to.rotation));
  return 2.0f * std::acos(dot < 1.0f ? dot : 1.0f) > kJumpAngle;
}

void advance(Smooth& s, const engine::Transform& now, std::uint64_t tick) {
  // Several frames can fall in one tick; shifting again would leave both poses equal and stop the
  // motion early.
  if (s.tick && *s.tick == tick) return;
  if (s.tick && *s.tick < tick) {
    // If ticks 6 and 7 both ran since the last frame, `from` is the pose taken at 5, and the whole
    // move is spread over one tick's time.
    s.from = s.to;
    s.to = now;
    if (jumped(s.from, s.to)) s.from = s.to;
  } else {
    // Never seen, or the count went back: start afresh from here.
    s.from = now;
    s.to = now;
  }
  s.tick = tick;
}

engine::Transform between(const engine::Transform& from, const engine::Transform& to, float t) {
  engine::Transform out;
  out.translation = from.translation + (to.translation - from.translation) * t;
  out.scale = from.scale + (to.scale - from.scale) * t;
  out.rotation = kovo_render::animation::blend(from.rotation, to.rotation, t);
  return out;
}

void restore(engine::World& world) {
  engine::Query<engine::Transform&, Smooth&>(world).each([](engine::Transform& t, Smooth& s) {
    if (s.shown) t = *s.shown;
    // Cleared so that a later frame that blends nothing is not overwritten with an old pose.
    s.shown.reset();
  });
}

void track(engine::World& world) {
  engine::Commands commands(world);
  const auto give = [&](engine::Entity e) {
    if (!world.has<Smooth>(e)) commands.insert(e, Smooth{});
  };
  engine::Query<engine::Entity, engine::With<view::SimPlayer>, engine::Without<Smooth>>(world).each(give);
  engine::Query<engine::Entity, engine::With<referee::RefereeView>, engine::Without<Smooth>>(world).each(
      give);
  engine::Query<engine::Entity, engine::With<view::BallView>, engine::Without<Smooth>>(world).each(give);
  engine::Query<engine::Entity, engine::With<view::SidelineCamera>, engine::Without<Smooth>>(world).each(
      give);

  // The bones of the player and referee figures; an entity marked twice still gets one command.
  std::vector<engine::Entity> bones;
  const auto bones_of = [&](const kovo_render::animation::Rig& rig) {
    for (const engine::Entity b : rig.bones) {
      if (world.alive(b) && !world.has<Smooth>(b)) bones.push_back(b);
    }
  };
  engine::Query<const kovo_render::animation::Rig&, engine::With<view::SimPlayer>>(world).each(bones_of);
  engine::Query<const kovo_render::animation::Rig&, engine::With<referee::RefereeView>,
                engine::Without<view::SimPlayer>>(world)
      .each(bones_of);
  std::vector<engine::Entity> given;
  // The inserts are deferred, so has<Smooth> cannot see those queued in this pass.
  for (const engine::Entity b : bones) {
    if (std::find(given.begin(), given.end(), b) != given.end()) continue;
    given.push_back(b);
    commands.insert(b, Smooth{});
  }
}

void clock(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  const auto* real = world.find_resource<engine::RealTime>();
  if (sim == nullptr || real == nullptr) return;
  SmoothClock& c = world.init_resource<SmoothClock>();
  // Unequal rather than greater, so a count that went back is noted as well.
  if (sim->world.tick == c.tick) return;
  c.tick = sim->world.tick;
  c.since = real->elapsed_secs_f64();
}

void blend(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  const auto* c = world.find_resource<SmoothClock>();
  const auto* real = world.find_resource<engine::RealTime>();
  if (sim == nullptr || c == nullptr || real == nullptr) return;
  const double t = blend_t(real->elapsed_secs_f64(), c->since);
  const auto* options = world.find_resource<options::Options>();
  const bool snap = (options != nullptr && !options->on(options::byte::SMOOTH)) || t >= kBlendEnd;
  const bool held = std::holds_alternative<kovo_sim::ball::Held>(sim->world.ball.state);
  const std::uint64_t tick = c->tick;
  const auto shown_t = static_cast<float>(t);

  engine::Query<engine::Transform&, Smooth&, const view::BallView*>(world).each(
      [&](engine::Transform& now, Smooth& s, const view::BallView* ball) {
        // Comes before the snap test so that the stored poses stay current while blending is off.
        advance(s, now, tick);
        if (snap || (held && ball != nullptr)) return;
        s.shown = now;
        now = between(s.from, s.to, shown_t);
      });
}

}  // namespace kovo_game::smooth

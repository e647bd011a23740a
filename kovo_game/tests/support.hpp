// What the client's tests share: a match world, an app with the engine's core plugins on a manual
// clock, and a stand-in for the renderer's captures.
#pragma once

#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/window.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game_test {

// Three players a side, home (team 0) first, spread along the court's length.
inline kovo_sim::World six_player_world() {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 0.0f}, 0.0f);
  }
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  return kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(ps), rules,
                                         kovo_sim::rng::Rng(11));
}

// An app with input and a primary window (no devices), each frame `step` real seconds long.
inline void core_app(engine::App& app, double step) {
  app.add_plugin(engine::InputPlugin{});
  app.add_plugin(engine::WindowPlugin{});
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(step)));
}

// Stands in for the renderer: hands every screenshot request a 4 x 2 picture at frame end.
inline void deliver_captures(engine::World& world) {
  std::vector<engine::Entity> requests;
  engine::Query<engine::Entity, const engine::Screenshot&>(world).each(
      [&](engine::Entity e, const engine::Screenshot&) { requests.push_back(e); });
  const engine::Image picture = engine::Image::filled(4, 2, 10, 20, 30);
  for (engine::Entity e : requests) {
    const auto handlers = world.get<engine::Screenshot>(e)->handlers;
    for (const auto& h : handlers) h(world, picture);
    world.despawn(e);
  }
}

}  // namespace kovo_game_test

// Courts for the AI tests: players placed by hand, one Brain each, and a court view over the world
// with every player a computer seat. Draws are counted by stepping a copy of the world's generator
// (kovo_sim/tests/draws.hpp) against the view's own.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

namespace ai_court_fixture {

using body_world_fixture::Spot;
using kovo_sim::World;
namespace ai = kovo_sim::ai;

// A world with one player per spot (no disc data), team `attacking` in possession, one Brain each.
inline World court(const std::vector<Spot>& spots, std::size_t attacking = 0) {
  World w = body_world_fixture::world_of(spots);
  w.possession = attacking;
  w.fit_brains();
  return w;
}

// Team 0 (players 0..2) holds the ball with player 0 in its front court (it attacks the hoop at
// x = 36.75); team 1 (players 3..5) stands between them and the hoop.
inline World half_court() {
  World w = court({{0, 15.0f, -12.0f},
                   {0, 25.0f, 0.0f},
                   {0, 15.0f, 12.0f},
                   {1, 20.0f, -8.0f},
                   {1, 30.0f, 0.0f},
                   {1, 20.0f, 8.0f}},
                  0);
  w.ball.state = kovo_sim::ball::Held{0};
  return w;
}

// The front act of a Brain when it is an `A`.
template <class A>
const A* front_act(const ai::Brain& b) {
  return b.nodes.empty() ? nullptr : std::get_if<A>(&b.nodes.front().act);
}

// A frame with every player a computer seat and no input.
inline ai::Frame computers(std::size_t n) {
  ai::Frame f;
  f.computer.assign(n, 1);
  f.pad_off.assign(n, 0);
  f.inputs.assign(n, kovo_sim::input::Input{});
  return f;
}

// A court view over a world, with its own frame and a copy of the world's generator in `draws`.
struct View {
  explicit View(const World& w) : world(w), frame(computers(w.players.size())), draws(w.generator) {}
  ai::Ctx ctx() { return frame.ctx(world, draws, world.ai); }
  const World& world;
  ai::Frame frame;
  kovo_sim::rng::Rng draws;
};

}  // namespace ai_court_fixture

// A half-court scene of six computer players running hand-queued acts, for the determinism test
// and the AI benchmark: a carrier holding the ball with his man pressing him, a curl cut, a post
// player, then a screen and the run off it, and at the end a chase for a loose ball. The acts are
// queued at fixed ticks, so a world restored from a snapshot takes the same turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

namespace ai_scene {

using kovo_sim::World;
namespace ai = kovo_sim::ai;

// The ticks at which the screen is called and the ball comes loose.
inline constexpr std::uint64_t kScreenTick = 100;
inline constexpr std::uint64_t kLooseTick = 200;

// The disc data the scene's worlds install: the synthetic poses and empty step tables.
inline kovo_sim::disc::Data data() {
  kovo_sim::disc::Data d;
  d.poses = std::make_shared<const kovo_sim::body::pose::Poses>(body_world_fixture::poses());
  d.steps = step_fixture::tables();
  return d;
}

// Room for every Brain's longest queue, so that queuing acts allocates nothing (a copied world
// keeps only the room its queues fill).
inline void reserve(World& w) {
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
}

// Team 0 attacks the hoop at x = 36.75 with the ball in the hands of 0, 20 ft out, the defenders
// coming out to the three attackers; each player's first act is queued.
inline World scene(const kovo_sim::disc::Data& disc) {
  World w = ai_court_fixture::court({{0, 16.75f, 0.0f},
                                     {0, 22.0f, 16.0f},
                                     {0, 28.0f, -7.0f},
                                     {1, 30.0f, 6.0f},
                                     {1, 34.0f, 14.0f},
                                     {1, 34.0f, -12.0f}});
  w.set_match_values(std::vector<kovo_sim::body::gait_select::GaitProfile>(6), std::vector<float>(6, 1.0f),
                     std::vector<float>(6, 1.0f));
  if (!w.install(disc)) throw std::runtime_error("the scene's disc data does not install");
  w.ball.state = kovo_sim::ball::Held{0};
  w.ai.game.phase = 4;
  reserve(w);
  ai::Frame f = ai_court_fixture::computers(6);
  kovo_sim::rng::Rng draws = w.generator;
  ai::Ctx ctx = f.ctx(w, draws, w.ai);
  auto& brains = w.ai.brains;
  brains[0].push(ai::offence::CarrierPause{});
  brains[1].push(ai::spots::CutMove::make(ctx, 1, ai::spots::Cut::Curl, 4, false, false));
  brains[2].push(ai::spots::PostPlayer{});
  brains[3].push(ai::offball::Goto{{17.5f, 0.5f}, false, 2, true, 100000});
  brains[4].push(ai::offball::Goto{{25.0f, 14.0f}, false, 1, true, 100000});
  brains[5].push(ai::offball::Goto{{31.0f, -5.0f}, false, 1, true, 100000});
  w.generator = draws;
  return w;
}

// The acts the scene queues at its fixed ticks: the screen for the holder and the loose ball.
inline void turn(World& w) {
  if (w.tick == kScreenTick) {
    auto& brains = w.ai.brains;
    brains[0].nodes.clear();
    brains[0].push(ai::picks::RunPick::make({18.0f, -2.0f}, 1, -1, true));
    brains[1].nodes.clear();
    brains[1].push(ai::picks::SetPick::make(0, false));
  } else if (w.tick == kLooseTick) {
    w.ball.state = kovo_sim::ball::Loose{};
    w.ball.position = {26.0f, 0.8f, 6.0f};
    w.ball.velocity = {-3.0f, 0.0f, 2.0f};
    for (auto& b : w.ai.brains) {
      b.nodes.clear();
      b.push(ai::loose::LooseBall{.mode = 3, .may_dive = true});
    }
  }
}

// One tick: the scene's turn, the game memory, then every player's run and walk in the six-player
// order, `run(p)` giving player p's input.
template <class Run>
void step(World& w, const ai::Frame& frame, Run&& run) {
  turn(w);
  ai::track(w.ai.game, w, frame.computer);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t p = w.update_order[k];
    const std::optional<kovo_sim::input::Input> in = run(p);
    w.players[p].walk(*in, false, kovo_sim::body::player::FaceLock{}, 1.0f);
  }
  ++w.tick;
}
// The same with the world's own AI run.
inline void step(World& w, const ai::Frame& frame) {
  step(w, frame, [&](std::size_t p) { return w.ai_player(frame, p); });
}

}  // namespace ai_scene

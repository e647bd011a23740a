// The AI's view of one tick, as the world builds it before the players' turns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kovo_sim/core/input.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_sim::ai {

struct Ctx;
struct State;

struct Frame {
  std::vector<std::uint8_t> computer;  // per player: 1 when his input carries the computer mark
  std::vector<std::uint8_t> pad_off;   // per player: 1 when the AI steers a person's player this tick
  bool restart_drive = false;          // restart countdown with six players and no hold
  std::array<bool, 2> person_team{};   // per team: a person controls one of its players
  std::vector<input::Input> inputs;    // the tick's inputs

  // The court view of this tick over `world` and `generator` (a copy the caller writes back), with
  // snapshots of the Brains and a copy of the game memory from `state`. Changes nothing.
  [[nodiscard]] Ctx ctx(const World& world, rng::Rng& generator, const State& state) const;

  bool operator==(const Frame&) const = default;
};

}  // namespace kovo_sim::ai

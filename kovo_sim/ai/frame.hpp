// The AI's view of one tick, as the world builds it before the players' turns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kovo_sim/input.hpp"

namespace kovo_sim::ai {

struct Frame {
  std::vector<std::uint8_t> computer;  // per player: 1 when his input carries the computer mark
  std::vector<std::uint8_t> pad_off;   // per player: 1 when the AI steers a person's player this tick
  bool restart_drive = false;          // restart countdown with six players and no hold
  std::array<bool, 2> person_team{};   // per team: a person controls one of its players
  std::vector<input::Input> inputs;    // the tick's inputs
  bool operator==(const Frame&) const = default;
};

// What running one player's behaviour leaves behind: his input and the world requests, each a
// player number plus one (0 = none).
struct Drive {
  input::Input input;
  std::uint32_t take = 0;          // the ball goes to this player when it is not held
  std::uint32_t special_pass = 0;  // this holder starts a special pass ...
  std::uint32_t target = 0;        // ... to this player
  std::uint32_t head = 0;          // ... looking at this player's head
  bool operator==(const Drive&) const = default;
};

}  // namespace kovo_sim::ai

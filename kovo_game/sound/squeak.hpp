// Shoe squeaks: sharp cuts and hard stops of the simulated players, heard through the match's
// sound effects.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/sound/sfx.hpp"

#include <glm/glm.hpp>

namespace kovo_sim {
class World;
}

namespace kovo_game::squeak {

// One player's last ten (facing, speed) samples, oldest first, and the steps before he may
// squeak again.
struct CutState {
  std::vector<std::pair<float, float>> history;
  std::int32_t cooldown = 0;
};

// What the squeaks keep for the whole run (not per match): the players' states, the running
// squeak count and the alternator of the second squeak sound.
struct Squeaks {
  std::vector<CutState> players;
  std::uint32_t count = 0;
  bool alternator = false;
};

// One fixed step: a player squeaks on a turn of more than 50 degrees within nine steps or on a
// stop from above 8 ft/s to below 2, while one of his last ten speeds is above 6; then not again
// for 15 steps. A player without an action squeaks aloud only on every fifth squeak counted.
void squeak_step(sfx::Effects& fx, Squeaks& state, const kovo_sim::World& world, const glm::mat4& camera);

// Registers the squeaks in the fixed step, after the match step, while a match plays.
struct SqueakPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::squeak

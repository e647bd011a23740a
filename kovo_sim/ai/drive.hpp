// The AI's per-player drive and its inbound formations, as the world calls them.
#pragma once

#include <cstddef>

#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/rng.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_sim::ai {

// Runs player `player`'s behaviour stack for this tick in the AI context of `frame` and turns his
// virtual pad into an input. Draws only from `generator` (a copy the world writes back).
[[nodiscard]] Drive run_player(const Frame& frame, const World& world, rng::Rng& generator, State& state,
                               std::size_t player);

namespace inbound {
// Set up the restarting team's formation (the restart plan and its spot runs) ...
void start_offence(World& world, std::size_t team);
// ... and the defending team's.
void start_defence(World& world, std::size_t team);
}  // namespace inbound

}  // namespace kovo_sim::ai

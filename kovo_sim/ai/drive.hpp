// The AI's per-player drive and its inbound formations, as the world calls them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/rng.hpp"

namespace kovo_sim::ai {

// Runs player `player`'s behaviour stack for this tick in the AI context of `frame` and turns his
// virtual pad into an input. Draws only from `generator` (a copy the world writes back). The court
// view the behaviours read comes with them.
[[nodiscard]] Drive run_player(const Frame& frame, rng::Rng& generator, State& state, std::size_t player);

namespace inbound {
// Set up the restarting team's formation on `state` (a fresh AI state the world then drops): the
// world's restart plan (its four counters) and the spot run ...
void start_offence(State& state, inbound::Restart& restart, SpotRun& spot_run, std::size_t team);
// ... and the defending team's.
void start_defence(State& state, inbound::Restart& restart, SpotRun& spot_run, std::size_t team);
}  // namespace inbound

}  // namespace kovo_sim::ai

// The team tactics as the runtime calls them. Until the tactics are in, a player with nothing
// queued stays idle, the coaches' tick does nothing, and the inbound formations leave every player
// where the formation snap puts him. Nothing here draws from the generator.
#pragma once

#include <cstddef>
#include <span>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"

namespace kovo_sim::ai {

namespace team {
// Gives a player whose queue is empty his default act; for now it leaves the queue empty.
void decide(Ctx& ctx, Brain& brain, std::size_t player);
// One side's tactics for one tick, before the players run; for now nothing.
void update(Ctx& ctx, std::array<Coach, 2>& coaches, std::span<Brain> brains, std::size_t team);
}  // namespace team

namespace inbound {
// Set up the restarting team's formation on `state` (a fresh AI state the world then drops): the
// world's restart plan and the spot run ...
void start_offence(State& state, Restart& restart, SpotRun& spot_run, std::size_t team);
// ... and the defending team's.
void start_defence(State& state, Restart& restart, SpotRun& spot_run, std::size_t team);
}  // namespace inbound

}  // namespace kovo_sim::ai

// The team tactics as the runtime calls them. Until the tactics are in, a player with nothing
// queued stays idle and the coaches' tick does nothing. Nothing here draws from the generator.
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

}  // namespace kovo_sim::ai

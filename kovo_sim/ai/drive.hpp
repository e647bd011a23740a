// The team tactics as the runtime calls them. The team coach (kovo_sim/ai/team.hpp) hands out acts
// whose steps are not all written yet (the fast break's, the defence's, ...), and running one stops
// the match; until they are, the runtime calls these instead: a player with nothing queued stays
// idle and the coaches' tick does nothing. Nothing here draws from the generator.
#pragma once

#include <cstddef>
#include <span>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"

namespace kovo_sim::ai {

namespace drive {
// Gives a player whose queue is empty his default act; for now it leaves the queue empty.
void decide(Ctx& ctx, Brain& brain, std::size_t player);
// One side's tactics for one tick, before the players run; for now nothing.
void update(Ctx& ctx, std::array<team::Coach, 2>& coaches, std::span<Brain> brains, std::size_t team);
}  // namespace drive

}  // namespace kovo_sim::ai

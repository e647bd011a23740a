// The special-move meter in the world: it comes with its fill rules, counters and score snapshots.
#include "kovo_sim/not_built.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

void World::fill_meter(std::size_t, float) { not_built("the special-move meter"); }
void World::set_meter(std::size_t, float) { not_built("the special-move meter"); }

}  // namespace kovo_sim

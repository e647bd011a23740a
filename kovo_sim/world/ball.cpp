// The ball's life in the world.
#include "kovo_sim/not_built.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

// Taking the ball belongs with the ball's life each tick (possession scoring, steals, blocks,
// rebounds); the world refuses to hand the ball over without it rather than skip that scoring.
void World::take_ball(std::size_t) { not_built("taking the ball"); }

}  // namespace kovo_sim

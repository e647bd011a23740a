// Passes and the held ball's hands in the world: they come with the passing.
#include "kovo_sim/not_built.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

void World::special_pass_press(std::size_t, std::size_t, const std::array<float, 3>&, bool, std::size_t) {
  not_built("the special pass");
}
std::array<float, 3> World::head_point(std::size_t) const { not_built("the head point"); }
void World::tip_pass_launch(std::size_t, std::size_t) { not_built("the pass launch"); }

}  // namespace kovo_sim

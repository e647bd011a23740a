// The start and the tick of a reaction, until the reactions are built: both stop with a broken
// invariant, so that a change that reaches them leaves no half-made reaction behind. The file goes
// when the reactions define these two.
#include "kovo_sim/not_built.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

void World::begin_reaction_by(std::size_t i, std::uint8_t kind, std::uint8_t mirrored) {
  check_player(i);
  (void)kind;
  (void)mirrored;
  not_built("the start of a reaction (World::begin_reaction_by)");
}

void World::reaction_tick(std::size_t i) {
  check_player(i);
  not_built("the reaction tick (World::reaction_tick)");
}

}  // namespace kovo_sim

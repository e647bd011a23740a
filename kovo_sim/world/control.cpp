// Which player each person steers.
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

std::optional<std::size_t> World::person_on(std::size_t side) const {
  std::uint32_t sum = 0;
  std::optional<std::size_t> first;
  for (std::size_t k = 0; k < players.size() && k < person.size(); ++k) {
    if (players[k].team != side || person[k] == 0) continue;
    sum += person[k];
    if (!first) first = k;
  }
  if (sum != 1) return std::nullopt;
  return first;
}

}  // namespace kovo_sim

// Who stands against whom: the defender who guards a player (his nearest opponent is inline in
// the world's header).
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

std::optional<std::size_t> World::holder_defender(std::size_t a) const {
  check_player(a);
  // The opponent at place `e` among a's opponents, in player order (counted without a list: this
  // runs inside the tick, which allocates nothing).
  const auto opponent = [&](std::size_t e) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < players.size(); ++k) {
      if (players[k].team != players[a].team && e-- == 0) return k;
    }
    return std::nullopt;
  };
  const std::size_t defending = players[a].team == 0 ? 1 : 0;
  for (std::size_t e = 0; e < 3; ++e) {
    const std::int32_t man = ai.man(defending, e);
    if (man < 0 || static_cast<std::size_t>(man) != a) continue;
    if (const auto o = opponent(e)) return o;
  }
  return opponent(std::min<std::size_t>(place_in_team(a), 2));
}

}  // namespace kovo_sim

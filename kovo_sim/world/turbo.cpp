// The world's turbo pools: whose pool a player draws on, draining and spending it, and the
// players' copies of their pools' values.
#include "kovo_sim/rules/turbo.hpp"

#include <vector>

#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

// Works out whose pool a player draws on: players become side flags, 0 for team 0 and 1 for any
// other team, and the turbo rules choose the pool from those and the person flags. The pools hold
// the real values and each player's turbo is a copy, so a write to a pool is followed by
// sync_turbo.
std::vector<std::uint8_t> sides_of(const World& w) {
  std::vector<std::uint8_t> sides(w.players.size());
  for (std::size_t k = 0; k < w.players.size(); ++k) sides[k] = w.players[k].team == 0 ? 0 : 1;
  return sides;
}

std::size_t pool_of(const World& w, std::size_t player) {
  w.check_player(player);
  return rules::turbo::pool_index(player, sides_of(w), w.person);
}

}  // namespace

void World::sync_turbo() {
  const auto sides = sides_of(*this);
  for (std::size_t k = 0; k < players.size(); ++k)
    players[k].turbo = turbo_pools[rules::turbo::pool_index(k, sides, person)];
}

rules::turbo::PoolValue World::turbo_of(std::size_t player) const {
  const std::size_t pool = pool_of(*this, player);
  return {pool, turbo_pools[pool]};
}

void World::drain_turbo(std::size_t player, float amount) {
  rules::turbo::drain(turbo_pools, pool_of(*this, player), amount);
  sync_turbo();
}

rules::turbo::Spend World::spend_turbo(std::size_t player, float amount) {
  const rules::turbo::Spend spent = rules::turbo::spend(turbo_pools, pool_of(*this, player), amount);
  // A spend that did not go through leaves the players' copies as they are.
  if (spent.spent) sync_turbo();
  return spent;
}

void World::no_turbo(std::size_t player) { events.push_back(event::NoTurbo{player}); }

}  // namespace kovo_sim

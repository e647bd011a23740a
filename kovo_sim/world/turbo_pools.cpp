// The world's turbo pools: whose pool a player draws on, draining and spending it, and the
// players' copies of their pools' values.
#include <array>
#include <span>

#include "base/panic.hpp"
#include "kovo_sim/rules/turbo.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

// Every player's side, in fixed storage: the turbo operations run several times a tick and must
// not allocate. A world holds at most 64 players.
struct Sides {
  std::array<std::uint8_t, snapshot::kMaxPlayers> side{};
  std::size_t count = 0;
  [[nodiscard]] std::span<const std::uint8_t> view() const { return std::span(side).first(count); }
};

void check_count(const World& w) {
  if (w.players.size() > snapshot::kMaxPlayers) {
    throw kovo_base::Panic(fmt::format("{} players, more than a world holds", w.players.size()));
  }
}

Sides sides_of(const World& w) {
  check_count(w);
  Sides s;
  s.count = w.players.size();
  for (std::size_t k = 0; k < s.count; ++k) s.side[k] = w.players[k].team == 0 ? 0 : 1;
  return s;
}

std::size_t pool_of(const World& w, std::size_t player) {
  w.check_player(player);
  return rules::turbo::pool_index(player, sides_of(w).view(), w.person);
}

}  // namespace

// Every player's pool in one pass (the turbo ticks sync after each player's tick): a person's pool
// counts the person flags of the players before him on his side, as pool_index counts them.
void World::sync_turbo() {
  check_count(*this);
  std::array<std::size_t, 2> persons{};
  for (std::size_t k = 0; k < players.size(); ++k) {
    const std::uint32_t side = players[k].team == 0 ? 0 : 1;
    const std::size_t flag = k < person.size() ? person[k] : 0;
    players[k].turbo = turbo_pools[rules::turbo::pool_for(side, flag == 1, persons[side])];
    persons[side] += flag;
  }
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
  if (spent.spent) sync_turbo();
  return spent;
}

void World::no_turbo(std::size_t player) { events.push_back(event::NoTurbo{player}); }

}  // namespace kovo_sim

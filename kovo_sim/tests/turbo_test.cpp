#include "kovo_sim/rules/turbo.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace turbo_test {
namespace {

using namespace kovo_sim::rules::turbo;
namespace button = kovo_sim::input::button;

// Three players a side: 0..2 on side 0, 3..5 on side 1.
const std::vector<std::uint8_t> sides = {0, 0, 0, 1, 1, 1};

std::array<std::size_t, 6> pools_of(const std::vector<std::uint8_t>& person) {
  std::array<std::size_t, 6> out{};
  for (std::size_t i = 0; i < 6; ++i) out[i] = pool_index(i, sides, person);
  return out;
}

TEST(TurboPools, PersonsTakePoolsInPlayerOrder) {
  using P = std::array<std::size_t, 6>;
  // Computer players share their side's first pool.
  EXPECT_EQ(pools_of({0, 0, 0, 0, 0, 0}), (P{3, 3, 3, 0, 0, 0}));
  // One person on side 0 shares the first pool with his team-mates.
  EXPECT_EQ(pools_of({0, 1, 0, 0, 0, 0}), (P{3, 3, 3, 0, 0, 0}));
  // Persons on all three players of side 1 use pools 0, 1 and 2.
  EXPECT_EQ(pools_of({0, 0, 0, 1, 1, 1}), (P{3, 3, 3, 0, 1, 2}));
  // Persons of the other side do not count.
  EXPECT_EQ(pools_of({1, 1, 0, 0, 1, 0}), (P{3, 4, 3, 0, 0, 0}));
  // A short flag list counts the missing flags as computer players.
  EXPECT_EQ(pools_of({1, 1}), (P{3, 4, 3, 0, 0, 0}));
}

TEST(TurboPools, MixedSidesCountOnlyTheirOwnPersons) {
  // Sides interleaved, four persons on side 1: the third and later share the side's third pool.
  const std::vector<std::uint8_t> mixed = {1, 0, 1, 1, 0, 1, 1};
  const std::vector<std::uint8_t> person = {1, 1, 1, 1, 0, 0, 1};
  const std::size_t want[] = {0, 3, 1, 2, 3, 0, 2};
  for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_EQ(pool_index(i, mixed, person), want[i]) << i;
  EXPECT_EQ(pool_index(mixed.size(), mixed, person), 0u);  // past the players
  EXPECT_EQ(pool_index(1000, mixed, person), 0u);
}

TEST(TurboPools, DrainShowsInEveryPlayerOfThePool) {
  // One person on side 0 (player 1) with computer players 0 and 2: all three use pool 3.
  const std::vector<std::uint8_t> person = {0, 1, 0, 0, 0, 0};
  Pools pools = kFullPools;
  drain(pools, pool_index(2, sides, person), 0.25f);
  std::array<float, 6> values{};
  sync(pools, sides, person, values);
  EXPECT_EQ(values, (std::array<float, 6>{0.75f, 0.75f, 0.75f, 1.0f, 1.0f, 1.0f}));
}

TEST(TurboPools, SpendToleratesRoundingAndNeverGoesNegative) {
  Pools pools{};
  pools[3] = 0.1999995f;
  const Spend s = spend(pools, 3, 0.2f);
  EXPECT_TRUE(s.spent);
  EXPECT_EQ(s.amount, 0.2f);
  EXPECT_EQ(pools[3], 0.0f);
  EXPECT_FALSE(std::signbit(pools[3]));

  pools[0] = 0.19f;
  const Spend refused = spend(pools, 0, 0.2f);
  EXPECT_FALSE(refused.spent);
  EXPECT_EQ(refused.amount, 0.2f);
  EXPECT_EQ(pools[0], 0.19f);
  EXPECT_FALSE(spend(pools, 0, std::nanf("")).spent);
  EXPECT_EQ(pools[0], 0.19f);

  pools[1] = 0.5f;
  EXPECT_TRUE(spend(pools, 1, kStrategyCost).spent);
  EXPECT_EQ(pools[1], 0.0f);
  drain(pools, 1, 3.0f);
  EXPECT_EQ(pools[1], 0.0f);
  pools[2] = 0.1f;
  drain(pools, 2, 0.3f);
  EXPECT_EQ(pools[2], 0.0f);
}

TEST(TurboPools, TickDrainsOnlyInLivePlay) {
  for (std::int32_t state = -1; state <= 10; ++state) {
    Pools pools{};
    pools[4] = 0.5f;
    tick(pools, 4, button::kTurbo3, state);
    const bool live = state >= 2 && state <= 5;
    EXPECT_EQ(pools[4], live ? 0.5f - kDrainPerTick : 0.5f + kRefillPerTick) << state;
  }
  // No turbo button held refills even in live play; the other bits do not count.
  Pools pools{};
  tick(pools, 0, button::kShoot | button::kPass | button::kDive | button::kComputer, 3);
  EXPECT_EQ(pools[0], kRefillPerTick);
}

TEST(TurboPools, TickStaysInsideTheBar) {
  Pools pools{};
  pools[0] = 0.999f;
  pools[1] = 0.001f;
  tick(pools, 0, 0, 3);
  tick(pools, 1, button::kTurbo1, 3);
  EXPECT_EQ(pools[0], 1.0f);
  EXPECT_EQ(pools[1], 0.0f);
  // A full bar drains in 300 ticks and an empty one refills in 450 (within a tick of rounding).
  Pools run{};
  run[5] = 1.0f;
  int ticks = 0;
  while (run[5] > 0.0f) {
    tick(run, 5, button::kTurbo4, 4);
    ++ticks;
  }
  EXPECT_NEAR(ticks, 300, 1);
  ticks = 0;
  while (run[5] < 1.0f) {
    tick(run, 5, 0, 4);
    ++ticks;
  }
  EXPECT_NEAR(ticks, 450, 1);
}

TEST(TurboPools, SharedPoolChangesOncePerOwner) {
  Pools pools{};
  pools[3] = 0.5f;
  for (int owner = 0; owner < 3; ++owner) tick(pools, 3, button::kTurbo2, 2);
  float want = 0.5f;
  for (int owner = 0; owner < 3; ++owner) want -= kDrainPerTick;
  EXPECT_EQ(pools[3], want);
}

TEST(TurboPools, RefillFillsAllSix) {
  Pools pools = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  refill(pools);
  EXPECT_EQ(pools, kFullPools);
  // Out-of-range pools are left alone.
  drain(pools, 6, 1.0f);
  tick(pools, 9, button::kTurbos, 3);
  EXPECT_EQ(pools, kFullPools);
}

// --- The world's pools ---------------------------------------------------------------------------

kovo_sim::World turbo_world(std::vector<std::uint8_t> person) {
  std::vector<kovo_sim::body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{}, 0.0f);
  kovo_sim::World w(kovo_sim::Hoop::native(), std::move(ps), kovo_sim::rules::Rules{}, 1);
  w.person = std::move(person);
  return w;
}

TEST(WorldTurbo, TurboOfGivesThePlayersPoolAndItsValue) {
  kovo_sim::World w = turbo_world({0, 1, 0, 1, 1, 1});
  w.turbo_pools = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f};
  const std::array<PoolValue, 6> want{
      {{3, 0.375f}, {3, 0.375f}, {3, 0.375f}, {0, 0.0f}, {1, 0.125f}, {2, 0.25f}}};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(w.turbo_of(i), want[i]) << i;
  EXPECT_THROW((void)w.turbo_of(6), kovo_base::Panic);
}

TEST(WorldTurbo, SpendAndDrainChangeThePoolAndEveryPlayersCopy) {
  // One person on side 0 (player 1) with computer players 0 and 2: all three use pool 3.
  kovo_sim::World w = turbo_world({0, 1, 0, 0, 0, 0});
  w.turbo_pools[3] = 0.1999995f;
  const Spend spent = w.spend_turbo(2, 0.2f);  // within the 0.000001 tolerance
  EXPECT_TRUE(spent.spent);
  EXPECT_EQ(spent.amount, 0.2f);
  EXPECT_EQ(w.turbo_pools[3], 0.0f);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(w.players[i].turbo, 0.0f) << i;
  EXPECT_EQ(w.players[3].turbo, 1.0f);

  w.turbo_pools[0] = 0.5f;
  w.sync_turbo();
  const Spend refused = w.spend_turbo(4, 0.6f);
  EXPECT_FALSE(refused.spent);
  EXPECT_EQ(refused.amount, 0.6f);
  EXPECT_EQ(w.turbo_pools[0], 0.5f);
  EXPECT_EQ(w.players[4].turbo, 0.5f);

  w.drain_turbo(5, 0.75f);
  EXPECT_EQ(w.turbo_pools[0], 0.0f);  // never below empty
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(w.players[i].turbo, 0.0f) << i;
  EXPECT_TRUE(w.events.empty());
}

// The players' copies after a sync are the pools pool_index names: sides interleaved, persons
// past a side's third pool, a flag above 1 (counted, as pool_index counts it, but no person) and
// flag lists shorter than the players.
TEST(WorldTurbo, SyncGivesEveryPlayerThePoolItsIndexNames) {
  const std::vector<std::uint8_t> teams = {1, 0, 1, 1, 0, 1, 1};
  const std::vector<std::vector<std::uint8_t>> flags = {
      {}, {1}, {0, 1, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 2, 1, 0, 1, 1}, {0, 0, 3, 0, 1, 1, 1}};
  for (const auto& person : flags) {
    std::vector<kovo_sim::body::player::Player> ps;
    for (const std::uint8_t t : teams) ps.emplace_back(t, std::array<float, 2>{}, 0.0f);
    kovo_sim::World w(kovo_sim::Hoop::native(), std::move(ps), kovo_sim::rules::Rules{}, 1);
    w.person = person;
    w.turbo_pools = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f};
    w.sync_turbo();
    for (std::size_t i = 0; i < teams.size(); ++i)
      EXPECT_EQ(w.players[i].turbo, w.turbo_pools[pool_index(i, teams, person)]) << person.size() << " " << i;
  }
}

TEST(WorldTurbo, NoTurboOnlyPushesItsEvent) {
  kovo_sim::World w = turbo_world({0, 0, 0, 0, 0, 0});
  const kovo_sim::World before = w;
  w.no_turbo(4);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0], kovo_sim::Event{kovo_sim::event::NoTurbo{4}});
  w.events.clear();
  EXPECT_TRUE(w == before);
}

}  // namespace
}  // namespace turbo_test

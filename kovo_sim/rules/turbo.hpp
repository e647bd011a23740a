// Turbo pools: six shared bars, three per side, each 0.0..1.0 (1.0 = a full bar).
//
// Side 0 owns pools 3, 4, 5 and side 1 owns pools 0, 1, 2. Computer players of a side share the
// side's first pool; each person on a side gets a pool of his own, in player order (the first
// person shares the first pool with the computer players, the second person takes the second, any
// further person the third), so that two people on one team do not drain each other.
//
// The pools live in the World (`turbo_pools`); world/turbo_pools.cpp wraps these rules in
// World::turbo_of, drain_turbo, spend_turbo, no_turbo and sync_turbo, and every player record keeps
// a copy of his pool's value so that code with only the player at hand can read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kovo_sim::rules::turbo {

using Pools = std::array<float, 6>;

inline constexpr Pools kFullPools = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
// The first pool of each side, indexed by side.
inline constexpr std::array<std::size_t, 2> kFirstPool = {3, 0};
// Holding turbo in live play drains 1/300 of a bar per tick; otherwise a bar refills in 450 ticks.
inline constexpr float kDrainPerTick = 0.0033333334f;
inline constexpr float kRefillPerTick = 0.0022222223f;
// A spend succeeds when the pool is short of the amount by at most this much.
inline constexpr float kSpendTolerance = 0.000001f;
// What the button handling charges for a counter and for a strategy call.
inline constexpr float kCounterCost = 0.2f;
inline constexpr float kStrategyCost = 0.5f;

// --- Whose pool --------------------------------------------------------------------------------
// The pool of a player of `side` (0 or 1; any other side counts as side 1): the side's first pool,
// plus, for a person-steered player, the number of persons of his side before him, capped at 2.
[[nodiscard]] std::size_t pool_for(std::uint32_t side, bool person, std::size_t persons_before) noexcept;
// The pool of player i, given every player's side and the World's `person` flags (1 = steered by a
// person; a flag missing from a short list counts as 0). An index past the player list gives pool 0.
[[nodiscard]] std::size_t pool_index(std::size_t i, std::span<const std::uint8_t> sides,
                                     std::span<const std::uint8_t> person) noexcept;
// Every player's copy of his pool's value (what World::sync_turbo writes into the player records):
// out[k] = pools[pool_index(k)] for k below out.size().
void sync(const Pools& pools, std::span<const std::uint8_t> sides, std::span<const std::uint8_t> person,
          std::span<float> out) noexcept;

// --- Changing a pool ---------------------------------------------------------------------------
// Operations on a pool index past the six do nothing (reads give 0).
// pool = max(pool - amount, 0).
void drain(Pools& pools, std::size_t pool, float amount) noexcept;

// A player's pool and its value (World::turbo_of).
struct PoolValue {
  std::size_t pool = 0;
  float value = 0.0f;
  bool operator==(const PoolValue&) const = default;
};

struct Spend {
  bool spent = false;
  float amount = 0.0f;  // the amount asked for, whether spent or not
};
// When amount <= value + 0.000001 the amount is drained (never below 0) and spent is true;
// otherwise the pool is left alone.
[[nodiscard]] Spend spend(Pools& pools, std::size_t pool, float amount) noexcept;

// The per-tick change for one turbo owner of the pool: with any turbo button (0x00F0) held while the
// game phase state is 2 to 5 (live play) it drains by 1/300, else it refills by 1/450, up to 1.
// A pool shared by several owners is changed once for each of them.
void tick(Pools& pools, std::size_t pool, std::uint16_t buttons, std::int32_t phase_state) noexcept;

// All six pools full (a restart begins; every tick while the set-up asks for it).
void refill(Pools& pools) noexcept;

}  // namespace kovo_sim::rules::turbo

/*
 * Works on turbo pools the caller owns: side, person flag and player order choose a pool, and the
 * other functions drain, spend, refill or copy it. sync finds each pool through pool_index, and
 * spend tests the value before handing over to drain.
 */
#include "kovo_sim/rules/turbo.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_sim::rules::turbo {

std::size_t pool_for(std::uint32_t side, bool person, std::size_t persons_before) noexcept {
  const std::size_t base = kFirstPool[side == 0 ? 0 : 1];
  return person ? base + std::min<std::size_t>(persons_before, 2) : base;
}

std::size_t pool_index(std::size_t i, std::span<const std::uint8_t> sides,
                       std::span<const std::uint8_t> person) noexcept {
  if (i >= sides.size()) return 0;
  const auto flag = [&](std::size_t k) -> std::size_t { return k < person.size() ? person[k] : 0; };
  std::size_t before = 0;
  if (flag(i) == 1) {
    // Only earlier persons of the same side count. With sides 0, 0, 1, 0 and person flags 1, 0, 1,
    // 1, player 3 has one before him and gets pool 3 + 1 = 4.
    for (std::size_t k = 0; k < i; ++k) {
      if (sides[k] == sides[i]) before += flag(k);
    }
  }
  return pool_for(sides[i], flag(i) == 1, before);
}

void sync(const Pools& pools, std::span<const std::uint8_t> sides, std::span<const std::uint8_t> person,
          std::span<float> out) noexcept {
  for (std::size_t k = 0; k < out.size(); ++k) out[k] = pools[pool_index(k, sides, person)];
}

void drain(Pools& pools, std::size_t pool, float amount) noexcept {
  if (pool >= pools.size()) return;
  pools[pool] = kovo_base::max_number(pools[pool] - amount, 0.0f);
}

Spend spend(Pools& pools, std::size_t pool, float amount) noexcept {
  const float value = pool < pools.size() ? pools[pool] : 0.0f;
  // The negated test also refuses a NaN amount. A pool of 0.4999995 can pay 0.5, and drain then
  // stops at 0.
  if (!(amount <= value + kSpendTolerance)) return {false, amount};
  drain(pools, pool, amount);
  return {true, amount};
}

void tick(Pools& pools, std::size_t pool, std::uint16_t buttons, std::int32_t phase_state) noexcept {
  if (pool >= pools.size()) return;
  const bool live = phase_state >= 2 && phase_state <= 5;
  float& p = pools[pool];
  // Turbo held outside live play still refills the pool.
  if ((buttons & input::button::kTurbos) != 0 && live) {
    p = kovo_base::max_number(p - kDrainPerTick, 0.0f);
  } else {
    p = kovo_base::min_number(p + kRefillPerTick, 1.0f);
  }
}

void refill(Pools& pools) noexcept { pools = kFullPools; }

}  // namespace kovo_sim::rules::turbo

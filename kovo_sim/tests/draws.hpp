// Counting draws: how many draws of the match generator lie between two of its states, and a
// generator whose next draws have a wanted property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/core/rng.hpp"

namespace draws {

// The draws that take `before` to `after`; 1000 when it is not reached within 1000 draws.
inline std::size_t between(kovo_sim::rng::Rng before, const kovo_sim::rng::Rng& after) {
  for (std::size_t n = 0; n < 1000; ++n) {
    if (before == after) return n;
    (void)before.next_u32();
  }
  return 1000;
}

// The first generator seeded from 0, 1, 2 ... whose draws satisfy `wanted` (given a copy to draw
// from); none within 100000 seeds.
template <class F>
std::optional<kovo_sim::rng::Rng> seeded(F&& wanted) {
  for (std::uint32_t seed = 0; seed < 100000; ++seed) {
    const kovo_sim::rng::Rng g(seed * 2654435761u + 1u);
    kovo_sim::rng::Rng probe = g;
    if (wanted(probe)) return g;
  }
  return std::nullopt;
}

}  // namespace draws

/*
 * Feeds the shared `scan` its tie and pick values, either both cut from one 64-bit roll or drawn
 * from the generator, the pick only when `scan` asks for it.
 */
#include "kovo_sim/body/gait_select.hpp"

namespace kovo_sim::body::gait_select {

std::size_t select(std::span<const GaitRecord> records, bool match_current, std::uint16_t current,
                   std::uint32_t wanted, const GaitProfile& profile, std::uint64_t roll) {
  // A roll of 0x500000082 gives tie 130 % 100 = 30 and pick 5, which among 3 candidates lands on 5
  // % 3 = 2.
  const auto tie = static_cast<std::uint32_t>(roll) % 100;
  const auto pick = static_cast<std::uint32_t>(roll >> 32);
  return scan(records, match_current, current, wanted, profile, tie, [pick](std::uint32_t) { return pick; });
}

std::size_t select_drawing(std::span<const GaitRecord> records, bool keep, std::uint16_t current,
                           std::uint32_t need, const GaitProfile& profile, rng::Rng& rng) {
  const std::uint32_t tie = rng.next_u32() % 100;
  return scan(records, keep, current, need, profile, tie, [&rng](std::uint32_t) { return rng.next_u32(); });
}

}  // namespace kovo_sim::body::gait_select

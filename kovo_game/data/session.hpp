// The run's dice: the front end's randomness outside any match (which loading picture shows after
// a return, the menus' random choices), on the simulation's own generator.
//
// Boot seed, from the wall clock shifted by nine hours: t = Unix seconds + 32400 (32400 before
// 1970); each of hours (t / 3600 mod 24), minutes and seconds is read as a packed decimal byte,
// B(v) = v + (v / 10) x 6 (59 gives 0x59 = 89); seed = B(h) x 3600 + B(m) x 60 + B(s) + 1.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "kovo_sim/core/rng.hpp"

namespace kovo_game::setup {
struct MatchSetup;
}

namespace kovo_game::session {

struct Session {
  // The moment of boot; none when the run uses a fixed seed.
  std::optional<std::chrono::steady_clock::time_point> start;
  kovo_sim::rng::Rng rng{2002};
  std::uint32_t seed = 2002;

  // Dice with a fixed seed.
  [[nodiscard]] static Session fixed(std::uint32_t seed);
  // Dice seeded from the wall clock, started now.
  [[nodiscard]] static Session boot();
  // The generator's next value.
  std::uint32_t draw() { return rng.next_u32(); }
  // When a team is set for a side that no person plays (any side in a demonstration match, never
  // online, never with a fixed seed), the dice are seeded again from the hundredths of a second
  // since boot.
  void team_set(const setup::MatchSetup& setup, std::size_t side);
  // Seeds the dice again from the hundredths of a second since boot (the elapsed milliseconds
  // halved, then divided by 5, cut to 32 bits); nothing without a boot moment.
  void reseed();
};

// The boot seed for `unix_seconds` of the wall clock (negative: before 1970).
[[nodiscard]] std::uint32_t boot_seed(std::int64_t unix_seconds);

}  // namespace kovo_game::session

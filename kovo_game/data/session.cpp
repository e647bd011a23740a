/*
 * Seeds the generator from the wall clock at boot, then again from the time since boot when an
 * offline match sets a team for a side nobody plays. Only boot() fills in the start moment, and
 * reseed() returns early without it, so a fixed seed keeps its sequence however often team_set()
 * runs.
 */
#include "kovo_game/data/session.hpp"

#include <algorithm>

#include "kovo_game/data/setup.hpp"

namespace kovo_game::session {

namespace {

constexpr std::int64_t kShift = 32400;  // nine hours

std::uint32_t packed_decimal(std::int64_t v) { return static_cast<std::uint32_t>(v + (v / 10) * 6); }

}  // namespace

// Unix second 18000 gives t = 50400, hour 14, packed as 14 + 6 = 20, so the seed is 20 x 3600 + 1
// = 72001.
std::uint32_t boot_seed(std::int64_t unix_seconds) {
  const std::int64_t t = std::max<std::int64_t>(unix_seconds, 0) + kShift;
  const std::int64_t h = (t / 3600) % 24;
  const std::int64_t m = (t / 60) % 60;
  const std::int64_t s = t % 60;
  return packed_decimal(h) * 3600 + packed_decimal(m) * 60 + packed_decimal(s) + 1;
}

Session Session::fixed(std::uint32_t seed) {
  Session dice;
  dice.rng = kovo_sim::rng::Rng(seed);
  dice.seed = seed;
  return dice;
}

Session Session::boot() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  Session dice = fixed(boot_seed(std::chrono::duration_cast<std::chrono::seconds>(wall).count()));
  dice.start = std::chrono::steady_clock::now();
  return dice;
}

void Session::team_set(const setup::MatchSetup& setup, std::size_t side) {
  if (setup.online) return;
  if (!setup.computer_only) {
    const bool person_on_side = std::any_of(setup.seats.begin(), setup.seats.end(),
                                            [&](const controls::Person& s) { return s.side == side; });
    if (!setup.seats.empty() && person_on_side) return;
    // An empty seat list counts side 0 as taken.
    if (setup.seats.empty() && side == 0) return;
  }
  reseed();
}

void Session::reseed() {
  if (!start) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *start);
  // 12345 ms gives 6172, then 1234.
  seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()) / 2 / 5);
  rng = kovo_sim::rng::Rng(seed);
}

}  // namespace kovo_game::session

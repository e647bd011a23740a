// Netplay matches on the real simulation over the sample primary disc (testkit/primary_disc.hpp):
// its disc data as the netplay library's SimDisc, read once per process with disc::Disc::read,
// and match set-ups whose world is a fresh six-player world of that disc.
#pragma once

#include <cstdint>
#include <memory>

#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_testkit {

// The sample disc's disc data; throws std::runtime_error with the reader's text if it does not
// read (a fault of the sample disc, never of a test).
[[nodiscard]] std::shared_ptr<const kovo_net::netplay::SimDisc> sample_sim_disc();

// A fresh world for the sample disc, not installed: three players a side in their halves (team 0
// of records 0..2, team 1 of records 4..6), a points match to 21, its generator seeded from `seed`,
// the match values set and the opening toss started.
[[nodiscard]] kovo_sim::World sim_world(std::uint32_t seed);

// A match set-up around sim_world(seed): seats 0..2 home, 3..5 away, the six record numbers, the
// disc's own roster and no looks.
[[nodiscard]] kovo_net::netplay::protocol::MatchSetup sim_setup(std::uint32_t seed);

}  // namespace kovo_testkit

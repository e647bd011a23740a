// Netplay matches on the real simulation over the sample primary disc (testkit/samples/primary_disc.hpp):
// its disc data as the netplay library's SimDisc, read once per process with disc::Disc::read,
// and match set-ups whose world is the disc's match world (kovo_matchdata/match/match.hpp) of its two full
// teams.
#pragma once

#include <cstdint>
#include <memory>

#include "kovo_matchdata/match/match.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_testkit {

// The sample disc's disc data; throws std::runtime_error with the reader's text if it does not
// read (a fault of the sample disc, never of a test).
[[nodiscard]] std::shared_ptr<const kovo_net::netplay::SimDisc> sample_sim_disc();

// The plan of the sample disc's two full teams (team 0 at home, team 2 away) with seed `seed`.
[[nodiscard]] kovo_matchdata::match::Plan sim_plan(std::uint32_t seed);

// The plan's world, installed and at the opening toss; throws std::runtime_error when it does not
// build.
[[nodiscard]] kovo_sim::World sim_world(std::uint32_t seed);

// A match set-up around sim_world(seed): seats 0..2 home, 3..5 away, the plan's teams and six
// records, the disc's own roster and no looks.
[[nodiscard]] kovo_net::netplay::protocol::MatchSetup sim_setup(std::uint32_t seed);

}  // namespace kovo_testkit

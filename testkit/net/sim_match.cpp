/*
 * Builds matches from the sample disc in a chain: the disc gives the tables for a plan, the plan
 * gives a world, and the set-up carries both. Only the disc is shared; each call makes its own
 * plan and world. A step that reports an error throws with that error's text.
 */
#include "testkit/net/sim_match.hpp"

#include <stdexcept>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/samples/primary_disc.hpp"

namespace kovo_testkit {

namespace {

std::shared_ptr<const kovo_net::netplay::SimDisc> read_sample() {
  auto image = SamplePrimaryDisc::make().open();
  auto disc = kovo_matchdata::disc::Disc::read(image);
  if (!disc) throw std::runtime_error("the sample disc's data: " + disc.error().to_string());
  return std::make_shared<const kovo_net::netplay::SimDisc>(
      std::make_shared<const kovo_matchdata::disc::Disc>(std::move(*disc)));
}

}  // namespace

std::shared_ptr<const kovo_net::netplay::SimDisc> sample_sim_disc() {
  // Concurrent first callers wait for one read; if it throws, the next call tries again.
  static const std::shared_ptr<const kovo_net::netplay::SimDisc> disc = read_sample();
  return disc;
}

kovo_matchdata::match::Plan sim_plan(std::uint32_t seed) {
  auto plan = kovo_matchdata::match::Plan::make(sample_sim_disc()->disc().tables, 0, 2);
  if (!plan) throw std::runtime_error("the sample disc's plan: " + plan.error().to_string());
  // make is given no seed, so it is set before the plan goes on to build a world.
  plan->seed = seed;
  return *plan;
}

kovo_sim::World sim_world(std::uint32_t seed) {
  auto world = kovo_matchdata::match::world(sample_sim_disc()->disc(), sim_plan(seed));
  if (!world) throw std::runtime_error("the sample disc's world: " + world.error().to_string());
  return std::move(*world);
}

kovo_net::netplay::protocol::MatchSetup sim_setup(std::uint32_t seed) {
  const auto plan = sim_plan(seed);
  kovo_net::netplay::protocol::MatchSetup s;
  s.court = "Pier";
  s.teams = {static_cast<std::uint16_t>(plan.teams[0]), static_cast<std::uint16_t>(plan.teams[1])};
  // Flattened side by side, so the first side's records lead, as in seat_teams.
  for (const auto& side : plan.players) {
    for (const std::size_t r : side) s.players.push_back(static_cast<std::uint16_t>(r));
  }
  s.seed = seed;
  s.seat_teams = {0, 0, 0, 1, 1, 1};
  // sim_world makes its plan afresh, so it needs the same seed as the plan above.
  s.world = kovo_net::netplay::OwnedWorld(std::make_unique<kovo_net::netplay::SimWorld>(sim_world(seed)));
  return s;
}

}  // namespace kovo_testkit

/*
 * Supplies netplay tests with the sample disc's data and with matches that start from a known
 * state. The disc data is read on first use and then shared, while each call for a world or a
 * set-up builds a new one. The set-up wraps a world made from the same seed, so the seed it
 * announces and the world it carries agree.
 */
#include "testkit/sim_match.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include "kovo_assets/iso.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "testkit/primary_disc.hpp"

namespace kovo_testkit {

namespace {

// A player's place in this list is also its place among sim_world's spots and profiles and in
// sim_setup's players and seats, so a change of order or length must be made in all of them.
constexpr std::array<std::uint16_t, 6> kRecords{0, 1, 2, 4, 5, 6};

std::shared_ptr<const kovo_net::netplay::SimDisc> read_sample() {
  auto image = SamplePrimaryDisc::make().open();
  auto disc = kovo_net::disc::Disc::read(image);
  if (!disc) throw std::runtime_error("the sample disc's data: " + disc.error().to_string());
  return std::make_shared<const kovo_net::netplay::SimDisc>(
      std::make_shared<const kovo_net::disc::Disc>(std::move(*disc)));
}

}  // namespace

std::shared_ptr<const kovo_net::netplay::SimDisc> sample_sim_disc() {
  // Initialised once even when threads race here; if the read throws, nothing is kept and the next
  // call tries again.
  static const std::shared_ptr<const kovo_net::netplay::SimDisc> disc = read_sample();
  return disc;
}

kovo_sim::World sim_world(std::uint32_t seed) {
  using kovo_sim::body::player::Player;
  constexpr std::array<std::array<float, 2>, 6> kSpots{
      {{-20.0f, 5.0f}, {-10.0f, -5.0f}, {-15.0f, 12.0f}, {20.0f, 5.0f}, {10.0f, -5.0f}, {15.0f, 12.0f}}};
  std::vector<Player> players;
  // i / 3 gives the side: players 0 to 2 get 0 and players 3 to 5 get 1, so player 4 stands at
  // (10, -5) on side 1 with 512 as its last value.
  for (std::size_t i = 0; i < kSpots.size(); ++i)
    players.emplace_back(i / 3, kSpots[i], i < 3 ? 0.0f : 512.0f);
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  kovo_sim::World w = kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(players), rules,
                                                      kovo_sim::rng::Rng(seed));
  std::vector<kovo_sim::body::gait_select::GaitProfile> profiles;
  for (const std::uint16_t r : kRecords) profiles.push_back({1, r, 50});
  w.set_match_values(std::move(profiles), std::vector<float>(6, 1.0f), std::vector<float>(6, 1.0f));
  w.start_opening_toss();
  return w;
}

kovo_net::netplay::protocol::MatchSetup sim_setup(std::uint32_t seed) {
  kovo_net::netplay::protocol::MatchSetup s;
  s.court = "Pier";
  s.teams = {0, 2};
  s.players.assign(kRecords.begin(), kRecords.end());
  s.seed = seed;
  s.seat_teams = {0, 0, 0, 1, 1, 1};
  s.world = kovo_net::netplay::OwnedWorld(std::make_unique<kovo_net::netplay::SimWorld>(sim_world(seed)));
  return s;
}

}  // namespace kovo_testkit

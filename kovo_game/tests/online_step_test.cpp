#include <vector>

#include "engine/ecs.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/online.hpp"
#include "kovo_game/online/net_step.hpp"

#include <gtest/gtest.h>

namespace {

namespace online = kovo_game::online;

kovo_sim::World world_of_teams(std::vector<std::size_t> teams) {
  kovo_sim::World w(std::array<kovo_sim::Hoop, 2>{},
                    std::vector<kovo_sim::body::player::Player>(teams.size()), kovo_sim::rules::Rules{}, 0);
  for (std::size_t p = 0; p < teams.size(); ++p) w.players[p].team = teams[p];
  return w;
}

TEST(ControlFor, GivesEachSeatItsTeamsNextFreePlayer) {
  const kovo_sim::World w = world_of_teams({0, 1, 0, 1});
  const std::array<std::uint8_t, 6> teams{0, 0, 0, 1, 1, 1};
  struct Case {
    std::vector<std::uint8_t> seats;
    std::vector<std::array<std::size_t, 3>> want;  // person, side, player
  } cases[] = {
      {{0, 1}, {{0, 0, 0}, {1, 0, 2}}},
      {{0, 1, 2}, {{0, 0, 0}, {1, 0, 2}, {2, 0, 0}}},  // none left: player 0
      {{7, 3}, {{3, 1, 1}}},                           // seat 7 is no match seat
      {{4, 9, 5}, {{4, 1, 1}, {5, 1, 3}}},
  };
  for (const Case& c : cases) {
    const auto control = online::control_for(c.seats, teams, w);
    std::vector<std::array<std::size_t, 3>> got;
    for (const auto& s : control.seats) {
      got.push_back({s.person, s.side, s.player});
      EXPECT_FALSE(s.device);
    }
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(control.remotes.empty());
    EXPECT_FALSE(control.demo);
  }
}

TEST(NetStep, WithoutAClientOnlyClearsTheTicksEvents) {
  engine::World world;
  kovo_game::game::TickEvents ticks;
  ticks.events.resize(2);
  ticks.replaying = true;
  world.insert_resource(std::move(ticks));
  kovo_sim::World w = world_of_teams({0, 1});
  w.tick = 41;
  world.insert_resource(kovo_game::game::Sim(w));
  world.insert_resource(online::Online{});
  online::net_step(world);
  EXPECT_TRUE(world.resource<kovo_game::game::TickEvents>().events.empty());
  EXPECT_FALSE(world.resource<kovo_game::game::TickEvents>().replaying);
  EXPECT_EQ(world.resource<kovo_game::game::Sim>().world.tick, 41u);
}

}  // namespace

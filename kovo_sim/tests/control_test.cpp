#include <optional>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace {

World six_player_world() {
  std::vector<body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i), 0.0f}, 0.0f);
  }
  rules::Rules rules;
  rules.target = 21;
  return World::from_generator(Hoop::native(), std::move(ps), rules, rng::Rng(7));
}

TEST(PersonOn, NamesASidesPlayerOnlyWhenExactlyOneIsAPerson) {
  struct Case {
    std::vector<std::uint8_t> person;
    std::optional<std::size_t> home, away;
  };
  World w = six_player_world();
  for (const Case& c : std::vector<Case>{
           {{0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
           {{0, 1, 0, 0, 0, 0}, 1, std::nullopt},
           {{0, 0, 0, 0, 0, 1}, std::nullopt, 5},
           {{1, 0, 1, 0, 1, 0}, std::nullopt, 4},             // two home persons: neither is named
           {{0, 2, 0, 0, 0, 0}, std::nullopt, std::nullopt},  // a flag of 2 counts as two
           {{0, 0, 1}, 2, std::nullopt},  // a short flag list: the rest are computer players
       }) {
    w.person = c.person;
    EXPECT_EQ(w.person_on(0), c.home);
    EXPECT_EQ(w.person_on(1), c.away);
  }
}

}  // namespace
}  // namespace kovo_sim

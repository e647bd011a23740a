// High scores: a finished match into the records users, the win table and the nine tables, and
// typed names bound to seats.
#include "kovo_game/data/highscores.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace highscores_test {
namespace {

namespace highscores = kovo_game::highscores;
namespace records = kovo_sim::career::records;
using kovo_game::story::Story;

// A finished match of two people on side 0 against the computer, side 0 ahead 21 to 9; every
// column holds distinct values per player, so each table's value names its column.
struct Match {
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::game::Stats stats = kovo_game::game::Stats::make(6);
  kovo_game::setup::MatchSetup setup;
  Story story;

  Match() {
    for (int k = 0; k < 2; ++k) setup.seats.push_back({kovo_game::controls::Device::keyboard(), 0});
    world.goal_scores = {21, 9};
    world.teams[0].trick_points = 5000;
    world.teams[1].trick_points = 7000;
    const auto column = [](std::uint32_t base) {
      return std::vector<std::uint32_t>{base, base, base, 100 * base, 100 * base, 100 * base};
    };
    stats.level1 = column(1);
    stats.level2 = column(2);
    stats.steals = column(3);
    stats.blocks = column(4);
    stats.alley_oops = column(5);
    stats.two_pointers = column(6);
    stats.dunks = column(7);
    stats.special_passes = column(8);
    stats.trick_points = column(9);  // the players' shares are never offered
  }
  void record(std::uint8_t winner = 0) { highscores::record_match(story, world, stats, setup, winner); }
};

TEST(HighScores, EachNamedSeatGetsTheWholeSidesTotalsAndOffers) {
  Match m;
  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 0, "  Ann "));
  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 1, "Bo"));
  ASSERT_EQ(m.setup.user_names, (std::vector<std::optional<std::string>>{"Ann", "Bo"}));
  m.record();
  const auto& users = m.story.records.users;
  ASSERT_EQ(users.size(), 2u);
  for (const auto& u : users) {
    EXPECT_EQ(u.wins, 1u);
    EXPECT_EQ(u.losses, 0u);
    EXPECT_EQ(u.totals, (std::array<std::uint32_t, 6>{21, 5000, 21, 9, 12, 9})) << u.name;
  }
  // Table t got both names with the side's value; table 0 the side's own trick-point counter.
  const std::array<std::uint32_t, 9> values{5000, 3, 6, 9, 12, 15, 18, 21, 24};
  for (std::size_t t = 0; t < values.size(); ++t) {
    const auto& rows = m.story.records.tables[t];
    ASSERT_EQ(rows.size(), 2u) << t;
    for (const auto& row : rows) {
      EXPECT_EQ(row.value, values[t]) << t;
      EXPECT_EQ(row.name, row.label) << t;
    }
  }

  // The side lost the next one: a loss for both, as the side's result.
  m.record(1);
  for (const auto& u : m.story.records.users) {
    EXPECT_EQ(u.wins, 1u);
    EXPECT_EQ(u.losses, 1u);
  }
  // The win table takes a name from its tenth game on, with its counters after that game.
  for (int k = 0; k < 7; ++k) m.record();
  EXPECT_TRUE(m.story.records.win_rows.empty());
  m.record();
  ASSERT_EQ(m.story.records.win_rows.size(), 2u);
  EXPECT_EQ(m.story.records.win_rows[0].wins, 9u);
  EXPECT_EQ(m.story.records.win_rows[0].losses, 1u);
}

TEST(HighScores, SeatsWithoutAUsersNameOrInADemoRecordNothing) {
  Match m;
  m.record();  // seats, no names
  EXPECT_EQ(m.story.records, records::Records{});
  m.setup.user_names = {std::string("Gone"), std::nullopt};
  m.record();  // a name no longer among the users
  EXPECT_EQ(m.story.records, records::Records{});

  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 1, "Cy"));
  const records::Records named = m.story.records;
  m.setup.demo = true;
  m.record();
  EXPECT_EQ(m.story.records, named);
  m.setup.demo = false;
  m.setup.seats[1].side = 2;  // no such side
  m.record();
  EXPECT_EQ(m.story.records, named);
  m.setup.seats.clear();
  m.record();
  EXPECT_EQ(m.story.records, named);
}

TEST(HighScores, ANameSeatedTwiceIsRecordedTwice) {
  Match m;
  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 0, "Ann"));
  m.setup.user_names[1] = "ann";
  m.record();
  EXPECT_EQ(m.story.records.users[0].wins, 2u);
  EXPECT_EQ(m.story.records.tables[0].size(), 2u);
}

TEST(NameSeat, RefusesEmptyTakenAndTheThirtyThirdNameKeepingTheSeat) {
  Match m;
  EXPECT_EQ(highscores::name_seat(m.story, m.setup, 0, "   "), "No name entered.");
  EXPECT_TRUE(m.setup.user_names.empty());
  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 0, "Ann"));
  EXPECT_EQ(highscores::name_seat(m.story, m.setup, 1, "ANN"), "The name already exists.");
  EXPECT_EQ(m.setup.user_names[1], std::nullopt);
  for (int k = 1; k < 32; ++k)
    ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 1, fmt::format("N{}", k)));
  EXPECT_EQ(m.setup.user_names[1], "N31");
  EXPECT_EQ(highscores::name_seat(m.story, m.setup, 1, "Last"), "Maximum number of names has been reached.");
  EXPECT_EQ(m.setup.user_names[1], "N31");
  EXPECT_EQ(m.story.records.users.size(), 32u);
}

TEST(NameSeat, ASeatPastTheSeatsAddsTheUserOnly) {
  Match m;
  ASSERT_FALSE(highscores::name_seat(m.story, m.setup, 5, "Dee"));
  EXPECT_EQ(m.setup.user_names, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
  EXPECT_TRUE(m.story.records.user("Dee"));
}

}  // namespace
}  // namespace highscores_test

/*
 * Checks the text shown after a match: the result pages built from the world, the per-player
 * counters, the names and the winning side, and the lines and stage names for career notices.
 * SixPlayers is the shared starting point, and tests change their own copy of it to reach short
 * lists, missing players and overflow. Expected lines are compared space by space, so a change to
 * a column width breaks them.
 */
#include "kovo_game/match/postgame.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace postgame_test {
namespace {

namespace game = kovo_game::game;
namespace notice = kovo_sim::career::story::notice;
using Pages = std::vector<std::vector<std::string>>;

// Each side has two strings, and the pages print only the second: "Gulls", not "Harbor".
kovo_game::setup::TeamNames sides() { return {{{{"Harbor", "Gulls"}, {"Summit", "Owls"}}}}; }

// Six players, three a side, 21 to 17: points tied between players 0 and 2, no blocks at all,
// a steals column two entries long.
struct SixPlayers {
  // Players 0 to 2 play for side 0 and players 3 to 5 for side 1; the side totals expected below
  // depend on this split.
  kovo_sim::World world = kovo_game_test::six_player_world();
  game::Stats stats = game::Stats::make(6);
  std::vector<std::string> names{"Ana Ruiz", "Bo", "Cy", "Dee", "Ed", "Flo"};

  SixPlayers() {
    world.goal_scores = {21, 17};
    // The rundown takes trick points from these side records and not from the players' counters,
    // which for side 0 would add up to 100 + 2500 + 0 = 2600 instead of 12000.
    world.teams[0].trick_points = 12000;
    world.teams[1].trick_points = 80000;
    // Players 0 and 2 both have 10, and the page names Cy: a tie goes to the later player. By the
    // same rule Flo, the last one, leads the blocks with 0.
    stats.points = {10, 4, 10, 2, 0, 8};
    stats.dunks = {1, 2, 0, 0, 3, 0};
    // Players 2 to 5 have no entry here and show 0 steals.
    stats.steals = {2, 1};
    // Side totals are sums over three players: 1 + 1 + 1 = 3 and 5 + 1 + 1 = 7 in the rundown.
    stats.rebounds = {1, 1, 1, 5, 1, 1};
    stats.trick_points = {100, 2500, 0, 0, 0, 75000};
    stats.two_pointers = {1, 0, 1, 2, 0, 0};
    stats.level1 = {1, 0, 0, 0, 1, 0};
    stats.level2 = {0, 0, 1, 0, 0, 0};
  }
};

TEST(PostgamePages, SixPlayersGiveTheThreePagesAndTheRewards) {
  const SixPlayers m;
  const std::vector<std::string> notices{"Reward Points: 500"};
  // The 0 is the winning side, which picks the name in the headline. A notice adds the fourth
  // page.
  const Pages pages = game::postgame_pages(m.world, m.stats, m.names, sides(), 0, notices);
  const Pages expected{
      {
          "GULLS WIN",
          "Gulls 21  -  17 Owls",
          "",
          "TOP BALLERS",
          "POINTS        Cy                           10",
          "DUNKS         Ed                            3",
          "BLOCKS        Flo                           0",
          "STEALS        Ana Ruiz                      2",
          "REBOUNDS      Dee                           5",
          "TRICK POINTS  Flo                       75000",
      },
      {
          "GULLS WIN",
          "Gulls 21  -  17 Owls",
          "",
          "BALLER BREAKDOWN",
          "                      PTS   DNK   BLK   STL   REB   TRICKS",
          "Ana Ruiz               10     1     0     2     1      100",
          "Bo                      4     2     0     1     1     2500",
          "Cy                     10     0     0     0     1        0",
          "",
          "Dee                     2     0     0     0     5        0",
          "Ed                      0     3     0     0     1        0",
          "Flo                     8     0     0     0     1    75000",
      },
      {
          "GULLS WIN",
          "Gulls 21  -  17 Owls",
          "",
          "THE RUNDOWN",
          "                            Gulls       Owls",
          "TRICK POINTS                12000      80000",
          "LEVEL 1 BREVANTOS               1          1",
          "LEVEL 2 BREVANTOS               1          0",
          "2 POINTERS                      2          2",
          "DUNKS                           3          3",
          "REBOUNDS                        3          7",
      },
      {"REWARDS", "", "Reward Points: 500"},
  };
  EXPECT_EQ(pages, expected);
}

TEST(PostgamePages, ShortListsPlayerCountsAndTheWinnersName) {
  SixPlayers m;
  // Names and counters shorter than the player list read as empty and 0; no notices, three pages.
  m.names.resize(1);
  // Player 5 leads with 7 but has no name left, so the line shows blanks where the name would be.
  m.stats.points = {0, 0, 0, 0, 0, 7};
  const std::vector<std::string> none;
  Pages pages = game::postgame_pages(m.world, m.stats, m.names,
                                     {{{{"a", "\xC3\xA9toiles"}, {"b", "Stra\xC3\x9F"}}}}, 1, none);
  ASSERT_EQ(pages.size(), 3u);
  // Upper-casing works on characters beyond ASCII and may lengthen the text: "ß" becomes "SS".
  EXPECT_EQ(pages[0][0], "STRASS WIN");
  EXPECT_EQ(pages[0][4], "POINTS" + std::string(38, ' ') + "7");
  // Index 6 is player 1: four head lines and the column titles come before player 0 at index 5.
  EXPECT_EQ(pages[1][6], std::string(20, ' ') + "    0     2     0     1     1     2500");
  // Side names count characters: "étoiles" pads to 10 like a 7-letter ASCII name.
  EXPECT_EQ(pages[2][4], std::string(22, ' ') + "    \xC3\xA9toiles" + std::string(6, ' ') + "Stra\xC3\x9F");

  // No players: the head and titles only, but the side records' trick points stay.
  m.world.players.clear();
  pages = game::postgame_pages(m.world, m.stats, m.names, sides(), 0, none);
  EXPECT_EQ(pages[0].size(), 4u);
  EXPECT_EQ(pages[1].size(), 5u);
  EXPECT_EQ(pages[2][5], "TRICK POINTS                12000      80000");
  // The rebound counters are still filled, yet the sums are 0, because they run over the world's
  // players and not over the counter columns.
  EXPECT_EQ(pages[2][10], "REBOUNDS                        0          0");

  // One a side: one player, an empty line, one player.
  m.world = kovo_game_test::six_player_world();
  // Erasing positions 1 to 4 leaves the first and the last player, one from each side.
  m.world.players.erase(m.world.players.begin() + 1, m.world.players.begin() + 5);
  pages = game::postgame_pages(m.world, m.stats, m.names, sides(), 0, none);
  // Four head lines, the column titles, a player, the empty line between the sides and a player
  // make 8.
  ASSERT_EQ(pages[1].size(), 8u);
  EXPECT_EQ(pages[1][6], "");

  // There are only sides 0 and 1, so a winner of 2 panics.
  EXPECT_THROW((void)game::postgame_pages(m.world, m.stats, m.names, sides(), 2, none), kovo_base::Panic);
}

TEST(PostgamePages, SumsWrapInThirtyTwoBits) {
  SixPlayers m;
  // 4294967295 + 2 passes the 32-bit range and comes out as 1.
  m.stats.dunks = {std::numeric_limits<std::uint32_t>::max(), 2, 0, 0, 0, 0};
  const std::vector<std::string> none;
  const Pages pages = game::postgame_pages(m.world, m.stats, m.names, sides(), 0, none);
  EXPECT_EQ(pages[2][9], "DUNKS                           1          0");
}

TEST(Notices, EveryKindHasItsLine) {
  kovo_sim::career::story::Story story;
  // Reputation lines show the remainder by 11: 25 = 2 * 11 + 3 gives "3 of 11". The rank's name
  // comes from the notice instead, so ranks 2 and 9 share the same points.
  story.reputation = 25;
  struct Case {
    kovo_sim::career::story::Notice notice;
    std::string line;
  };
  // A milestone is printed one higher than stored, within a byte: 4 gives #5 and 255 wraps to #0.
  // NextRound holds a shape and a stage, and a shape without stage names leaves the line ending
  // after "On to the ".
  const Case cases[] = {
      {notice::RewardPoints{500}, "Reward Points: 500"},
      {notice::TeamUnlocked{12}, "Team unlocked in Pick Up: 12"},
      {notice::CourtUnlocked{3}, "Court unlocked"},
      {notice::RivalJoins{160}, "A rival asked to join your crew"},
      {notice::JerseyCard{47}, "Jersey unlocked: card 47"},
      {notice::CardUnlocked{48}, "Card unlocked: 48"},
      {notice::ChampJersey{}, "Kovo Champ jersey"},
      {notice::BossMove{41}, "Boss move unlocked: 41"},
      {notice::ProgressPoints{250}, "+250 progress points"},
      {notice::Reputation{2}, "Reputation: Baller (3 of 11 points)"},
      {notice::Reputation{9}, "Reputation: Legend (3 of 11 points)"},
      {notice::Nickname{}, "A new nickname"},
      {notice::NextRound{2, 5}, "On to the Loser's Bracket Final"},
      {notice::NextRound{0, 7}, "On to the Finals"},
      {notice::NextRound{5, 0}, "On to the "},
      {notice::KnockedOut{}, "Knocked out of the tournament"},
      {notice::Breakdown{{1, 2, 3, 4, 5}},
       "Trick Points: 1   Level 1 Brevantos: 2   Level 2 Brevantos: 3   Completed Court: 4   Win / Loss "
       "Bonus: 5"},
      {notice::Milestone{4}, "Kovo Milestone #5"},
      {notice::Milestone{255}, "Kovo Milestone #0"},
      {notice::EventUnlocked{16}, "Event 16 unlocked"},
  };
  for (const Case& c : cases) EXPECT_EQ(game::describe_notice(c.notice, story), c.line) << c.line;

  // The remainder keeps its sign, so -3 stays -3 and does not turn into 8. This has to follow the
  // loop, whose lines expect 25.
  story.reputation = -3;
  EXPECT_EQ(game::describe_notice(notice::Reputation{0}, story), "Reputation: None (-3 of 11 points)");
  // The total comes from the story, so the expected line asks the story for it too.
  EXPECT_EQ(game::describe_notice(notice::DevelopmentPoints{40}, story),
            fmt::format("+40 development points ({} total)", story.star_points()));
}

TEST(Notices, StageNamesByShapeAndStage) {
  struct Case {
    std::uint8_t shape, stage;
    std::string_view name;
  };
  // The same stage number means different things by shape: stage 0 is "Quarters" in shape 0 and
  // "Final Series" in shape 3. Stage 200 of shape 4 still gets a name, while shape 5 gives an
  // empty one.
  const Case cases[] = {{0, 0, "Quarters"},
                        {0, 7, "Finals"},
                        {1, 0, "Round 1"},
                        {1, 3, "Finals"},
                        {2, 1, "Winner's and Loser's Brackets"},
                        {2, 4, "Loser's Bracket Final"},
                        {2, 5, "Loser's Bracket Final"},
                        {3, 0, "Final Series"},
                        {4, 0, "Series 1"},
                        {4, 200, "Final Series"},
                        {5, 0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(game::stage_name(c.shape, c.stage), c.name) << int(c.shape) << int(c.stage);
}

// With true the spaces go after the text, with false before it. "é" is two bytes but one
// character, so a width of 3 adds two spaces. Text longer than the width comes back whole.
TEST(Notices, PaddingCountsCharactersAndNeverCuts) {
  EXPECT_EQ(game::pad("ab", 4, true), "ab  ");
  EXPECT_EQ(game::pad("ab", 4, false), "  ab");
  EXPECT_EQ(game::pad("\xC3\xA9", 3, true), "\xC3\xA9  ");
  EXPECT_EQ(game::pad("\xFF", 2, false), " \xFF");  // a bad byte is one character
  EXPECT_EQ(game::pad("toolong", 3, true), "toolong");
}

}  // namespace
}  // namespace postgame_test

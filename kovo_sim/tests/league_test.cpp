// The league challenge: regions, boss games, the region state word and league users.
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace league_test {
namespace {

using Notices = std::vector<Notice>;
using Ids = std::vector<std::uint16_t>;

// Fills in only `won` and `difficulty`; the other fields keep their defaults. In these tests
// difficulty 0 pays 100 points for a win, 1 pays 200 and 9 pays 300.
Outcome result(bool won, std::uint8_t difficulty = 0) {
  Outcome o;
  o.won = won;
  o.difficulty = difficulty;
  return o;
}

// Every regular game of the region won.
void win_games(Story& s, std::size_t region) {
  // Stops before the boss game, whose index is `length`, so the boss is open afterwards but not
  // beaten. Each region owns eight bits of `league_wins`: region 4's game 0 is bit 32, which is
  // why the shifted one must be 64 bits wide.
  for (std::size_t g = 0; g < REGIONS[region].length; ++g)
    s.league_wins |= std::uint64_t{1} << (region * 8 + g);
}

// Region 0 has regular games 0 to 5 and its boss at 6; region 4 is one game shorter, with its boss
// at 5. An index past the boss, or region 5, gives no opponent.
TEST(League, RegionsAndTheirOpponents) {
  const Story s;
  EXPECT_EQ(s.league_opponent(0, 0), 7);
  EXPECT_EQ(s.league_opponent(0, 5), 5);
  EXPECT_EQ(s.league_opponent(0, 6), 31);  // the boss game
  EXPECT_EQ(s.league_opponent(0, 7), std::nullopt);
  EXPECT_EQ(s.league_opponent(4, 4), 0);
  EXPECT_EQ(s.league_opponent(4, 5), 35);
  EXPECT_EQ(s.league_opponent(4, 6), std::nullopt);
  EXPECT_EQ(s.league_opponent(5, 0), std::nullopt);
  EXPECT_FALSE(s.league_boss_open(5));
  // Unlike the two queries above, `league_done` panics on a region out of range instead of giving
  // an empty answer.
  EXPECT_THROW((void)s.league_done(5, 0), kovo_base::Panic);
}

TEST(League, AFreshStoryCannotPlayABoss) {
  Story s;
  EXPECT_FALSE(s.league_boss_open(0));
  // Three refusals: a boss that is still closed, a game past the boss, and a region past the last.
  // Each returns no notices, and the comparison with a blank Story shows that no field was
  // touched.
  EXPECT_EQ(s.play_league(0, 6, result(true)), Notices{});
  EXPECT_EQ(s.play_league(0, 7, result(true)), Notices{});
  EXPECT_EQ(s.play_league(5, 0, result(true)), Notices{});
  EXPECT_EQ(s, Story{});
}

TEST(League, TheHeldTeamsGameCountsAsDone) {
  Story s;
  s.league_held = 22;  // region 0's game 1
  EXPECT_TRUE(s.league_done(0, 1));
  EXPECT_FALSE(s.league_done(0, 0));
  // Game 3 is lost, so the only win bit that appears is bit 1, for the held team's game. The loss
  // itself is recorded in `regions_done`.
  EXPECT_EQ(s.play_league(0, 3, result(false)), Notices{});
  EXPECT_EQ(s.league_wins, 1u << 1);  // set whatever the outcome of a regular game
  EXPECT_EQ(s.regions_done, 1u);
  EXPECT_EQ(s.play_league(0, 0, result(true, 1)), (Notices{notice::RewardPoints{200}}));
  EXPECT_EQ(s.league_wins, 0b11u);
  EXPECT_EQ(s.reward_points, 200u);
  // Together with games 0 and 1 this makes all six regular games done, which is what opens the
  // boss.
  for (const std::size_t g : {2, 3, 4, 5}) s.play_league(0, g, result(true));
  EXPECT_TRUE(s.league_boss_open(0));
}

TEST(League, ACleanBossWinGivesMilestoneCourtAndTeamOnce) {
  Story s;
  win_games(s, 4);
  ASSERT_TRUE(s.league_boss_open(4));
  // The comparison also fixes the order of the notices: points, milestone, court, team. Team 35 is
  // the boss opponent of region 4.
  EXPECT_EQ(s.play_league(4, 5, result(true)), (Notices{notice::RewardPoints{100}, notice::Milestone{9},
                                                        notice::CourtUnlocked{1}, notice::TeamUnlocked{35}}));
  EXPECT_EQ(s.regions_cleared, 1u << 4);
  EXPECT_EQ(s.milestones, 1u << 9);
  EXPECT_EQ(s.unlocked_teams, Ids{35});
  EXPECT_TRUE(s.league_done(4, 5));
  // Beaten again: only the win points.
  EXPECT_EQ(s.play_league(4, 5, result(true)), (Notices{notice::RewardPoints{100}}));
  EXPECT_EQ(s.reward_points, 200u);
}

TEST(League, ALossLocksTheRegionUntilItsBossIsBeaten) {
  Story s;
  // Chosen so that team 32 has to be inserted between the two, not appended.
  s.unlocked_teams = {29, 40};
  s.start_league_region(1);
  // The low byte joins the region number with a state in its top bits: 0x40 for a started region,
  // 0x80 after a loss. Region 1 therefore goes from 0x41 to 0x81.
  EXPECT_EQ(s.league_region, 0x41);
  s.play_league(1, 0, result(false));
  EXPECT_EQ(s.league_region, 0x81);
  EXPECT_EQ(s.regions_done, 1u << 1);
  // Refused while region 1 is locked. The regular win further down does not lift the lock either;
  // only the boss win does, leaving 0x3F.
  s.start_league_region(2);
  EXPECT_EQ(s.league_region, 0x81);
  win_games(s, 1);
  s.play_league(1, 2, result(true));
  EXPECT_EQ(s.league_region, 0x81);
  // A boss win after a loss in the region gives no milestone; the team goes in sorted.
  EXPECT_EQ(s.play_league(1, 6, result(true)),
            (Notices{notice::RewardPoints{100}, notice::CourtUnlocked{2}, notice::TeamUnlocked{32}}));
  EXPECT_EQ(s.unlocked_teams, (Ids{29, 32, 40}));
  EXPECT_EQ(s.league_region, 0x3F);
  s.start_league_region(2);
  EXPECT_EQ(s.league_region, 0x42);
  EXPECT_EQ(s.regions_done, 1u << 1);  // only the started region's bit is cleared
  // Region 2 is started but not locked, so another start is accepted, and it clears bit 1, the
  // last one set.
  s.start_league_region(1);
  EXPECT_EQ(s.regions_done, 0u);
  // The upper byte of the word is kept.
  s.league_region = 0x1203;
  // The low byte 0x03 is replaced by 0x40 | 4, giving 0x1244.
  s.start_league_region(4);
  EXPECT_EQ(s.league_region, 0x1244);
}

// Without a state word (no region started) games still count, and no word appears.
TEST(League, AnAbsentStateWordStaysAbsent) {
  Story s;
  for (const bool won : {true, false}) {
    s.play_league(0, 0, result(won));
    EXPECT_FALSE(s.league_region.has_value());
  }
  // The win came first and the loss second, so a later loss does not take a won game back.
  EXPECT_TRUE(s.league_done(0, 0));
  EXPECT_EQ(s.regions_done, 1u);
  win_games(s, 0);
  (void)s.play_league(0, 6, result(true));
  EXPECT_FALSE(s.league_region.has_value());
  EXPECT_EQ(s.regions_cleared, 1u);
}

TEST(League, TheGameThatCompletesTheLeaguePaysTheCompletionToo) {
  Story s;
  for (std::size_t r = 0; r < kRegions; ++r) win_games(s, r);
  // Regions 0 to 3 are cleared, so region 4's boss is the last thing missing.
  s.regions_cleared = 0x0F;
  // Owned beforehand, so the boss win below lists no `TeamUnlocked`.
  s.unlocked_teams = {35};
  EXPECT_FALSE(s.complete_league());
  // `play_league` completes the league itself and puts the 1500 points after the boss's own
  // notices: 200 + 1500 = 1700.
  EXPECT_EQ(s.play_league(4, 5, result(true, 1)),
            (Notices{notice::RewardPoints{200}, notice::Milestone{9}, notice::CourtUnlocked{1},
                     notice::RewardPoints{1500}}));
  EXPECT_TRUE(s.complete_league());
  EXPECT_TRUE(s.league_complete);
  EXPECT_EQ(s.reward_points, 1700u);
  // Completed already: no second payment.
  EXPECT_EQ(s.play_league(4, 5, result(true, 9)), (Notices{notice::RewardPoints{300}}));

  // The restart puts the low byte back to 0x3F and keeps the upper 0x12.
  s.league_region = 0x1285;
  s.restart_league();
  EXPECT_EQ(s.league_wins, 0u);
  EXPECT_EQ(s.regions_cleared, 0u);
  EXPECT_EQ(s.regions_done, 0u);
  EXPECT_EQ(s.league_region, 0x123F);
  EXPECT_TRUE(s.league_complete);
  // Before completion a restart changes nothing.
  s.league_wins = 5;
  // `league_complete` is still true here, so that flag alone does not let a restart through: with
  // no region cleared, `league_wins` stays 5.
  const Story before = s;
  s.restart_league();
  EXPECT_EQ(s, before);
}

TEST(League, RostersAreThreeDistinctPlayers) {
  Story s;
  EXPECT_FALSE(s.select_league_roster(Ids{5, 5, 7}));
  EXPECT_FALSE(s.select_league_roster(Ids{5, 6}));
  EXPECT_FALSE(s.select_league_roster(Ids{5, 6, 7, 8}));
  EXPECT_TRUE(s.league_roster.empty());
  // An accepted roster keeps the order it was given in; the refused ones above left the roster
  // empty.
  EXPECT_TRUE(s.select_league_roster(Ids{7, 5, 6}));
  EXPECT_EQ(s.league_roster, (Ids{7, 5, 6}));
}

TEST(League, UsersCarryTheirOwnProgressAndTheGuestsIsSetAside) {
  Story s;
  ASSERT_TRUE(s.records.add_user("Ann"));
  ASSERT_TRUE(s.records.add_user("Bo"));
  s.records.users[1].league_wins = 0xF0;
  s.records.users[1].league_held = 3;
  s.league_wins = 0b101;
  s.league_roster = {1, 2, 3};
  // Two users exist, so index 2 is one past the end. The refusal must not mark a user as selected.
  EXPECT_FALSE(s.select_league_user(2));
  EXPECT_FALSE(s.league_user_selected);

  ASSERT_TRUE(s.select_league_user(0));
  ASSERT_TRUE(s.guest_league);
  EXPECT_EQ(s.guest_league->league_wins, 0b101u);
  EXPECT_EQ(s.guest_league->league_roster, (Ids{1, 2, 3}));
  EXPECT_EQ(s.league_wins, 0u);
  EXPECT_EQ(s.league_user, "Ann");
  // A game played by a selected user reaches that user's record at once, without waiting for a
  // switch.
  s.play_league(0, 0, result(true));
  EXPECT_EQ(s.records.users[0].league_wins, 1u);

  // Switching keeps the outgoing user's progress; the guest's is not taken again.
  ASSERT_TRUE(s.select_league_user(1));
  EXPECT_EQ(s.league_wins, 0xF0u);
  EXPECT_EQ(s.league_held, 3);
  EXPECT_EQ(s.guest_league->league_wins, 0b101u);
  // Changes the live field only. The switch to the guest stores it in Bo's record, 0xF0 | 1 =
  // 0xF1.
  s.league_wins |= 1;
  ASSERT_TRUE(s.select_league_user(std::nullopt));
  EXPECT_EQ(s.records.users[1].league_wins, 0xF1u);
  EXPECT_EQ(s.records.users[0].league_wins, 1u);
  // Going back to the guest starts from blank progress; the 0b101 set aside earlier stays in
  // `guest_league` and is not loaded.
  EXPECT_EQ(s.league_wins, 0u);
  EXPECT_TRUE(s.league_roster.empty());
  EXPECT_FALSE(s.league_held);
  EXPECT_FALSE(s.league_user);
  EXPECT_EQ(s.guest_league->league_wins, 0b101u);
}

}  // namespace
}  // namespace league_test
}  // namespace kovo_sim::career::story

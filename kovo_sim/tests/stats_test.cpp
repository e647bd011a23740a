#include "kovo_sim/rules/stats.hpp"

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::rules::stats {
namespace stats_test {
namespace {

TEST(StatsTest, NewHasOneZeroRowPerPlayer) {
  const Stats s(4);
  EXPECT_EQ(s.rows, std::vector<Row>(4, Row{}));
  EXPECT_EQ(s.ticks, std::vector<std::uint32_t>(4, 0));
  EXPECT_FALSE(s.shot_up || s.change_credited || s.fake_pending);
  const Stats none(0);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.ticks.empty());
}

TEST(StatsTest, BasketCountsOnPlayerAndTeam) {
  Stats s(6);
  s.basket(4, 1, 2, 0, 4, true, 0, 0);  // a long dunk by player 4 of team 1
  for (const Row* row : {&s.rows[4], &s.team_rows[1]}) {
    EXPECT_EQ((*row)[0], 2);
    EXPECT_EQ((*row)[1], 1);
    EXPECT_EQ((*row)[2], 0);
    EXPECT_EQ((*row)[7], 1);
    EXPECT_EQ((*row)[8], 1);
  }
  EXPECT_EQ(s.team(1, 21), 2);
  EXPECT_EQ(s.team(0, 21), 0);
  s.basket(0, 0, 1, 0, 3, false, 1, 500);  // an alley-oop at special-move level 1 with extra points
  EXPECT_EQ(s.rows[0][2], 1);
  EXPECT_EQ(s.rows[0][12], 1);
  EXPECT_EQ(s.rows[0][11], 500);
  EXPECT_EQ(s.team(0, 11), 500);
  s.basket(0, 0, 1, 0, 2, false, 2, 0);
  EXPECT_EQ(s.rows[0][13], 1);
  EXPECT_EQ(s.team(0, 13), 1);
}

TEST(StatsTest, BasketWithoutRowsStillCountsForTheTeam) {
  Stats s(0);
  s.basket(0, 0, 3, 0, 2, false, 0, 0);
  EXPECT_EQ(s.team(0, 0), 3);
  Stats t(2);
  t.basket(9, 5, 2, 0, 2, false, 0, 0);  // unknown player, side 5 counts as team 1
  EXPECT_EQ(t.rows, std::vector<Row>(2, Row{}));
  EXPECT_EQ(t.team(1, 0), 2);
}

TEST(StatsTest, DeductionNeverTakesTheOtherTeamBelowZero) {
  Stats s(6);
  s.basket(0, 0, 5, 0, 2, false, 0, 0);
  s.basket(3, 1, 2, 3, 2, false, 0, 0);
  EXPECT_EQ(s.team(0, 0), 2);
  s.basket(3, 1, 2, 10, 2, false, 0, 0);
  EXPECT_EQ(s.team(0, 0), 0);
  EXPECT_EQ(s.team(1, 0), 4);
  // Team 0's biggest lead was 5 and stays; team 1 now leads by 4.
  EXPECT_EQ(s.team(0, 21), 5);
  EXPECT_EQ(s.team(1, 21), 4);
}

TEST(StatsTest, TeamCountersRefuseFifteenAndPastThirtyNine) {
  Stats s(1);
  EXPECT_THROW((void)s.team(0, 15), kovo_base::Panic);
  EXPECT_THROW((void)s.team(0, 40), kovo_base::Panic);
  EXPECT_THROW(s.add_team(1, 15, 1), kovo_base::Panic);
  s.add_team(1, 39, 7);
  s.add_team(1, 16, -3);
  EXPECT_EQ(s.team(5, 39), 7);
  EXPECT_EQ(s.team(1, 16), -3);
  s.add_team(0, 11, 2147483647);
  s.add_team(0, 11, 1);
  EXPECT_EQ(s.team(0, 11), -2147483647 - 1);  // wraps
}

TEST(StatsTest, StarWeightsScaleByTheSideRateOnceAMinuteIsPlayed) {
  Stats s(3);
  const std::size_t players[] = {0, 1, 2};
  const std::int32_t weights[] = {1, 1, 2};
  // Nobody has a minute yet: plain shares.
  auto w = s.star_weights(0, players, weights);
  EXPECT_EQ(w, (ShortList<float, kMaxPlayers>{0.25f, 0.25f, 0.5f}));

  s.ticks = {120, 60, 30};
  s.rows[0][10] = 4;  // rate (4 + 2 + 2) / 2 = 4
  s.rows[0][0] = 2;
  s.rows[1][10] = 1;  // rate 1
  s.team_rows[0][10] = 5;
  s.team_rows[0][0] = 2;  // side rate (5 + 2 + 2) / 3 = 3
  w = s.star_weights(0, players, weights);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], 0.25f * 3.0f / 4.0f);
  EXPECT_EQ(w[1], 0.25f * 3.0f / 1.0f);
  EXPECT_EQ(w[2], 0.5f);  // under a minute

  // A side with no points and no attempts leaves the shares alone.
  const Stats quiet(3);
  Stats q = quiet;
  q.ticks = {600, 600, 600};
  EXPECT_EQ(q.star_weights(1, players, weights), (ShortList<float, kMaxPlayers>{0.25f, 0.25f, 0.5f}));
  // As many as the shorter list.
  EXPECT_EQ(q.star_weights(1, std::span<const std::size_t>(players, 2), weights).size(), 2u);
}

}  // namespace
}  // namespace stats_test
}  // namespace kovo_sim::rules::stats

/*
 * Pins down what a basket is worth and whether it would end the match. A Basket gives a column and
 * a points level, the rules give a row, and points(row, level, column) turns the three into the
 * scorer's gain and the other side's deduction. Trick points are worked out apart from these, from
 * the kind of basket, a dunk's grade and the putback flag. The last tests ask basket_would_win
 * about two-player worlds in which no basket has been scored yet.
 */
#include "kovo_sim/ball/scoring.hpp"

#include "base/panic.hpp"
#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace scoring_test {
namespace {

using ball::scoring::Points;
using rules::kovo::Basket;

TEST(Basket, VariantsPackAndReadTheirTables) {
  struct Case {
    const char* name;
    Basket basket;
    Basket packed;
    // The column is 0 for a dunk or alley-oop, 1 for a lay-up or short shot and 2 for a long one;
    // a long special dunk still reads column 0. Level 3 reads as points level 2.
    std::uint8_t column, level, stats_kind;
    std::int32_t hud;
  };
  const Case cases[] = {
      {"jumper", Basket::jumper(false), {2, 0, 0}, 1, 0, 2, 250},
      {"long jumper", Basket::jumper(true), {2, 1, 0}, 2, 0, 2, 750},
      {"dunk", Basket::dunk(false), {3, 0, 0}, 0, 0, 4, 1500},
      {"advanced dunk", Basket::dunk(true), {3, 1, 0}, 0, 0, 4, 5000},
      {"lay-up", Basket::layup(), {4, 0, 0}, 1, 0, 5, 1000},
      {"alley-oop", Basket::alley_oop(false), {5, 0, 0}, 0, 0, 3, 3000},
      {"advanced alley-oop", Basket::alley_oop(true), {5, 1, 0}, 0, 0, 4, 3000},
      {"special shot, level 1", Basket::brevanto(1, false, false), {0, 0, 1}, 1, 1, 2, 25000},
      {"long special shot, level 2", Basket::brevanto(2, true, false), {1, 0, 2}, 2, 2, 2, 50000},
      {"special dunk, level 3", Basket::brevanto(3, false, true), {0, 1, 3}, 0, 2, 4, 50000},
      {"long special dunk counts as a dunk", Basket::brevanto(0, true, true), {1, 1, 0}, 0, 0, 4, 25000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.basket, c.packed) << c.name;
    EXPECT_EQ(c.basket.column(), c.column) << c.name;
    EXPECT_EQ(c.basket.points_level(), c.level) << c.name;
    EXPECT_EQ(c.basket.stats_kind(), c.stats_kind) << c.name;
    EXPECT_EQ(c.basket.trick_points(), c.hud) << c.name;
  }
  // One past the highest kind packed above, which is 5 for the alley-oop.
  const Basket no_kind{6, 0, 0};
  EXPECT_THROW((void)no_kind.column(), kovo_base::Panic);
}

TEST(ScoringRow, EachGameTypeScoresByItsOwnRow) {
  // Normal, trick points, dunks only, no special moves, league, old school, special-move game,
  // back to basics.
  for (std::uint32_t type = 0; type < 8; ++type) {
    const rules::Rules r = rules::Rules::from_setup(type, 0, 21, 0, rules::Rules{});
    EXPECT_EQ(ball::scoring::scoring_row(r), type) << "game type " << type;
  }
  rules::Rules bad = rules::Rules::from_setup(4, 0, 21, 0, rules::Rules{});
  // Type 4 has a row of its own; changing game_mode alone leaves a combination that has none, and
  // it must panic instead of borrowing another row.
  bad.game_mode = 3;
  EXPECT_THROW((void)ball::scoring::scoring_row(bad), kovo_base::Panic);
}

TEST(PointsTable, EntriesAndBounds) {
  EXPECT_EQ(ball::scoring::points(4, 2, 2), (Points{3, -7}));
  EXPECT_EQ(ball::scoring::points(0, 0, 2), (Points{2, 0}));
  EXPECT_EQ(ball::scoring::points(7, 2, 2), (Points{2, -5}));
  EXPECT_EQ(ball::scoring::points(2, 0, 1), (Points{0, 0}));  // dunks only: a jumper is worth nothing
  EXPECT_EQ(ball::scoring::points(2, 2, 0), (Points{2, -3}));
  EXPECT_EQ(ball::scoring::points(5, 0, 2), (Points{1, 0}));
  // Rows run from 0 to 7 and levels from 0 to 2, so a raw level 3 has to go through points_level
  // first.
  EXPECT_THROW((void)ball::scoring::points(8, 0, 0), kovo_base::Panic);
  EXPECT_THROW((void)ball::scoring::points(0, 3, 0), kovo_base::Panic);
}

// An award is the points and a kind number. A plain alley-oop stays at 3000 whatever the grade and
// putback, while a putback dunk pays 2000 even at grade 4. A special dunk gets 0 here, because
// score_basket awards its combo entry's points instead.
TEST(BasketTrickPoints, ByKindGradeAndPutback) {
  using ball::scoring::basket_trick_points;
  using ball::scoring::TrickAward;
  EXPECT_EQ(basket_trick_points(Basket::jumper(true), 0, false), (TrickAward{750, 2}));
  EXPECT_EQ(basket_trick_points(Basket::jumper(false), 0, false), (TrickAward{250, 3}));
  EXPECT_EQ(basket_trick_points(Basket::layup(), 0, false), (TrickAward{1000, 4}));
  EXPECT_EQ(basket_trick_points(Basket::alley_oop(false), 4, true), (TrickAward{3000, 6}));
  EXPECT_EQ(basket_trick_points(Basket::dunk(false), 0, false), (TrickAward{1000, 5}));
  EXPECT_EQ(basket_trick_points(Basket::dunk(true), 3, false), (TrickAward{5000, 5}));
  EXPECT_EQ(basket_trick_points(Basket::alley_oop(true), 4, false), (TrickAward{7500, 5}));
  EXPECT_EQ(basket_trick_points(Basket::dunk(false), 4, true), (TrickAward{2000, 13}));
  EXPECT_EQ(basket_trick_points(Basket::brevanto(2, false, true), 4, false), (TrickAward{0, 9}));
  EXPECT_EQ(ball::scoring::dunk_grade(0x00F0), 4);
  // Only bits 4 to 7 count: 0x0151 has 0x0040 and 0x0010 there, while 0x0100 and 0x0001 are left
  // out, hence 2.
  EXPECT_EQ(ball::scoring::dunk_grade(0x0151), 2);
}

World two_teams() { return body_world_fixture::world_of({{0, 0.0f, 0.0f}, {1, 1.0f, 0.0f}}); }

TEST(BasketWouldWin, ByGoal) {
  struct Case {
    const char* name;
    std::uint8_t goal;
    std::uint8_t game_type;
    std::array<std::uint32_t, 2> scores;
    // A special-move level brings a deduction too: level 2 adds 2 and takes 3, so 20-22 becomes
    // 22-19, while level 1 adds 1 and takes 1.
    std::uint8_t level;
    bool wins;
  };
  const Case cases[] = {
      {"20-20 to 21-20 goes on", 0, 0, {20, 20}, 0, false},
      {"21-20 to 22-20 wins", 0, 0, {21, 20}, 0, true},
      {"league: 20-19 to 22-19 wins", 0, 4, {20, 19}, 0, true},
      {"a level-2 basket: 20-22 to 22-19", 0, 0, {20, 22}, 2, true},
      {"a level-1 basket: 19-20 to 20-19 goes on", 0, 0, {19, 20}, 1, false},
      // The test reads both sides against the target: the other side reaching it counts too.
      {"the other side at the target", 0, 4, {0, 21}, 0, true},
      {"dunks only: a jumper is worth nothing", 0, 2, {20, 19}, 0, false},
  };
  for (const Case& c : cases) {
    World w = two_teams();
    w.rules = rules::Rules::from_setup(c.game_type, 0, 21, 0, rules::Rules{});
    w.goal_scores = c.scores;
    EXPECT_EQ(w.basket_would_win(0, Basket::kJumper, c.level), c.wins) << c.name;
  }
}

TEST(BasketWouldWin, TrickPointsSpecialMovesAndLessons) {
  World w = two_teams();
  w.rules = rules::Rules::from_setup(1, 0, 50000, 0, rules::Rules{});
  // This goal reads column 11 of the team stats, not goal_scores. Side 1 is past 50000 and ahead,
  // so it wins; once side 0 has 60000, being past the target is no longer enough.
  w.stats.add_team(1, 11, 50001);
  EXPECT_TRUE(w.basket_would_win(1, 2, 0));
  w.stats.add_team(0, 11, 60000);
  EXPECT_FALSE(w.basket_would_win(1, 2, 0));
  EXPECT_TRUE(w.basket_would_win(0, 2, 0));

  World s = two_teams();
  s.rules = rules::Rules::from_setup(6, 0, 2, 0, rules::Rules{});  // decided at level 1
  EXPECT_TRUE(s.basket_would_win(0, Basket::kBrevanto, 1));
  EXPECT_TRUE(s.basket_would_win(0, Basket::kLongBrevanto, 2));
  EXPECT_FALSE(s.basket_would_win(0, Basket::kJumper, 2));
  EXPECT_FALSE(s.basket_would_win(0, Basket::kBrevanto, 0));
  // goal_detail is the lowest level that decides: raised to 2, the level-1 basket that won above
  // no longer does.
  s.rules.goal_detail = 2;
  EXPECT_FALSE(s.basket_would_win(0, Basket::kBrevanto, 1));
  EXPECT_TRUE(s.basket_would_win(0, Basket::kBrevanto, 2));

  World l = two_teams();
  l.rules = rules::Rules::from_setup(0, 0, 21, 0, rules::Rules{});
  l.goal_scores = {21, 0};
  EXPECT_TRUE(l.basket_would_win(0, 2, 0));
  l.lesson.on = true;
  EXPECT_FALSE(l.basket_would_win(0, 2, 0));
  // The lesson is still on here, so a bad side index panics even where the answer would be false.
  EXPECT_THROW((void)l.basket_would_win(2, 2, 0), kovo_base::Panic);
}

}  // namespace
}  // namespace scoring_test
}  // namespace kovo_sim

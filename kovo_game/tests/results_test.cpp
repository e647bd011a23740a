/*
 * Checks which rows the quit question offers for each match kind, and how the lesson-name and
 * boss-move lookups answer inside and outside their tables.
 */
#include "kovo_game/match/results.hpp"

#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/pause/pause.hpp"

#include <gtest/gtest.h>

namespace results_test {
namespace {

namespace game = kovo_game::game;

TEST(QuitRows, AQuickMatchAsksAThirdQuestion) {
  kovo_game::boards::Gm gm;
  ASSERT_EQ(kovo_game::look::kTextFiles[0x58], "pause.txt");
  // Only indexes 2 and 3 here and index 14 of pause.txt hold text, so a row read from a
  // neighbouring line would come back empty and fail.
  gm.texts["common.txt"] = {"", "", "KEEP PLAYING", "QUIT"};
  gm.texts["pause.txt"] = std::vector<std::string>(15, "");
  gm.texts["pause.txt"][14] = "NEW RULES";
  struct Case {
    std::uint8_t kind;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, {"KEEP PLAYING", "QUIT"}},               // lesson
      {2, {"KEEP PLAYING", "QUIT", "NEW RULES"}},  // quick match
      {4, {"KEEP PLAYING", "QUIT"}},               // league game
      {5, {"KEEP PLAYING", "QUIT"}},               // career event
      {3, {"KEEP PLAYING", "QUIT", "NEW RULES"}},
  };
  for (const Case& c : cases) EXPECT_EQ(game::quit_rows(gm, c.kind), c.rows) << int(c.kind);
  gm.texts.clear();
  // The number of rows follows from the kind alone: kind 2 still gives three, each empty, when no
  // text is loaded.
  EXPECT_EQ(game::quit_rows(gm, 2), (std::vector<std::string>{"", "", ""}));
}

TEST(ResultTables, LessonNamesAndBossMoves) {
  EXPECT_EQ(game::lesson_name(0), "Pass");
  EXPECT_EQ(game::lesson_name(18), "Off the Zarozo");
  EXPECT_EQ(game::lesson_name(25), "Level 2 Brevanto");
  // Names run from 0 to 25, and 26 panics, whereas boss_move answers nullopt for a player without
  // a move.
  EXPECT_THROW((void)game::lesson_name(26), kovo_base::Panic);
  EXPECT_EQ(game::boss_move(159), 41);
  EXPECT_EQ(game::boss_move(173), 40);
  EXPECT_EQ(game::boss_move(175), 47);
  EXPECT_EQ(game::boss_move(158), std::nullopt);
  // Cards 12, 14 and 16 of the player kind are the three boss-move players.
  EXPECT_EQ(game::kPlayerCards[12], 159);
  EXPECT_EQ(game::kPlayerCards[14], 173);
  EXPECT_EQ(game::kPlayerCards[16], 175);
}

}  // namespace
}  // namespace results_test

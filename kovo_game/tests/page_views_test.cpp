// The small front-end views: the team-update cursor, the join page's joiners and question, the
// game-data rows and delete questions, and the exit question.
#include <algorithm>
#include <string>
#include <vector>

#include "kovo_game/look/dialog.hpp"
#include "kovo_game/menu/draw/exit_ask.hpp"
#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/update_view.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace page_views_test {
namespace {

using kovo_game::look::Look;

// The expected values describe a grid two cells wide: dx moves the cursor by 1 and dy by 2. A move
// whose target falls outside the range leaves the cursor where it was.
TEST(UpdateCursor, StepsInsideAGridOfAtMostFiveCells) {
  struct Case {
    std::uint64_t cursor;
    std::int32_t dx, dy;
    std::uint64_t count, next;
  };
  // From 1, dy 1 gives 1 + 2 = 3, while from 3 it would give 5, so the cursor stays. The columns
  // are no barrier: dx -1 from 2 lands on 1, the end of the row above. With dx and dy both set
  // nothing moves, although 0 + 1 + 2 = 3 would be in range.
  const Case cases[] = {
      {1, 0, 1, 5, 3},  {3, 0, 1, 5, 3},   // 5 is not below 5
      {4, 1, 0, 6, 4},                     // at most five cells
      {0, -1, 0, 5, 0}, {1, 0, -1, 5, 1},  // nothing below 0 or above the first row
      {2, -1, 0, 5, 1}, {3, 0, -1, 5, 1}, {0, 1, 0, 5, 1}, {0, 1, 1, 5, 0},  // diagonal
      {2, 0, 0, 5, 2},  {1, 1, 0, 2, 1},  {0, 0, 1, 2, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kovo_game::update_view::step(c.cursor, c.dx, c.dy, c.count), c.next)
        << c.cursor << " " << c.dx << "," << c.dy << " of " << c.count;
}

struct JoinFixture : testing::Test {
  std::vector<kovo_assets::db::Team> teams;
  std::vector<kovo_assets::db::Player> players;
  kovo_game::story::Story story;
  Look look;
  void SetUp() override {
    teams.resize(4);
    // A created player's index is 234 plus the baller's slot, so slots 2 and 7 below make 236 and
    // 241 joiners. 239 would be slot 5, which no baller holds, and 10 lies below the created
    // range.
    teams[1].players = {236, 10, 239, 241};
    teams[3].city = "Rio";
    teams[3].nickname = "Owls";
    // 241 is the highest index a roster uses, so the table needs 242 entries.
    players.resize(242);
    players[236].firstName = "Kai";
    players[236].lastName = "Dee";
    for (std::uint8_t slot : {2, 7}) {
      kovo_sim::career::story::CreatedBaller b;
      b.slot = slot;
      story.ballers.push_back(b);
    }
  }
};

TEST_F(JoinFixture, JoinersAreTheLeagueTeamsCreatedPlayersInRosterOrder) {
  EXPECT_TRUE(kovo_game::join_view::joiners(teams, story).empty());
  story.league_held = 1;
  EXPECT_EQ(kovo_game::join_view::joiners(teams, story), (std::vector<std::size_t>{236, 241}));
  // league_held indexes the teams directly. With four teams the last index is 3, so 4 must give an
  // empty list and not a read past the end.
  story.league_held = 4;
  EXPECT_TRUE(kovo_game::join_view::joiners(teams, story).empty());
}

TEST_F(JoinFixture, TheQuestionNamesThePlayerFirstUnlessTheTeamHasASixthMan) {
  using kovo_game::join_view::question;
  EXPECT_EQ(question(look, teams, players, story, 236, 3),
            "Are you sure you would like \nKai Dee\n to join Rio Owls?");
  // The first number is the team. An entry for team 3 is enough to switch its question to the
  // replacement wording.
  story.sixth_men.push_back({3, 240});
  EXPECT_EQ(question(look, teams, players, story, 236, 3),
            "Rio Owls already contains a 6th Man. Would you like Kai Dee to make a replacement?");
  // Teams 4 and 29 are both past the four-team table, and the question comes back empty for them.
  EXPECT_EQ(question(look, teams, players, story, 236, 4), "");
  EXPECT_EQ(question(look, teams, players, story, 236, 29), "");
  // The disc's template with its backslash-n, and a name holding a marker.
  std::vector<std::string> lines(22);
  // In memory this holds a backslash and an n as two characters. The result must have a real line
  // break there and lose the two trailing spaces.
  lines[20] = "%1S\\njoins %2S?  ";
  look.texts["common_fe.txt"] = lines;
  story.sixth_men.clear();
  // If the markers were filled one after the other over the whole text, this name would itself be
  // replaced by the team's.
  players[236].firstName = "%2S";
  players[236].lastName = "";
  EXPECT_EQ(question(look, teams, players, story, 236, 3), "%2S\njoins Rio Owls?");
}

TEST(GameData, RowsFromTheDiscOrBuiltIn) {
  Look look;
  EXPECT_EQ(kovo_game::game_data::rows(look),
            (std::vector<std::string>{"Save", "Load", "Delete Name", "Delete Created Team",
                                      "Delete Created Baller", "Exit"}));
  look.texts["gamedata.txt"] = {"", "SAVE", "LOAD"};
  std::vector<std::string> common(20);
  common[19] = "BACK";
  look.texts["common.txt"] = common;
  EXPECT_EQ(kovo_game::game_data::rows(look),
            (std::vector<std::string>{"SAVE", "LOAD", "Delete Name", "Delete Created Team",
                                      "Delete Created Baller", "BACK"}));
}

TEST(GameData, DeleteQuestionsTakeTheirTextsByKind) {
  using Ask = kovo_game::game_data::Ask;
  Look look;
  const Ask refusal{Ask::Refusal{1}};
  const Ask sure{Ask::Confirmation{"Kai", 2}};
  EXPECT_EQ(refusal.rows(look), (std::vector<std::string>{"OK"}));
  EXPECT_EQ(sure.rows(look), (std::vector<std::string>{"YES", "NO"}));
  EXPECT_EQ(refusal.words(look), "You have to\ncreate a new\nuser name before\none can be\ndeleted.");
  EXPECT_EQ(sure.words(look), "Are you sure?");

  std::vector<std::string> del(19);
  // The marker in these lines shows which texts get the name filled in: confirmations do, refusals
  // keep it as it stands.
  for (std::size_t i = 12; i <= 17; ++i) del[i] = "line " + std::to_string(i) + " %1s";
  look.texts["delete.txt"] = del;
  const std::pair<std::uint8_t, const char*> refusals[] = {
      {0, "line 15 %1s"}, {1, "line 16 %1s"}, {2, "line 17 %1s"}};
  for (const auto& [kind, text] : refusals) EXPECT_EQ(Ask{Ask::Refusal{kind}}.words(look), text);
  const std::pair<std::uint8_t, const char*> confirmations[] = {
      {0, "line 12 Kai"}, {1, "line 14 Kai"}, {2, "line 13 Kai"}};
  for (const auto& [kind, text] : confirmations)
    EXPECT_EQ((Ask{Ask::Confirmation{"Kai", kind}}.words(look)), text);
}

TEST(GameData, TheOnTeamWarningListsTheTeamsAndKeepsMarkersInNames) {
  using Ask = kovo_game::game_data::Ask;
  Look look;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Ask{Ask::OnTeam{"A", {"X", "Y"}}}.words(look)),
            "A\nis on the Created Team X, Y.\nThe Created Team must be deleted first.\n\nDo you want to "
            "delete X, Y?");
  EXPECT_EQ((Ask{Ask::OnTeam{"%2s", {"%3s"}}}.words(look)),
            "%2s\nis on the Created Team %3s.\nThe Created Team must be deleted first.\n\nDo you want to "
            "delete %3s?");
}

class ExitQuestion : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    // The answers are expected in font 2, so at least three fonts must exist.
    for (int i = 0; i < 3; ++i) look.fonts.push_back(kovo_game_test::eight_wide_font());
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    look.row_star = images.add(engine::Image::filled(2, 2, 255, 255, 0));
    look.row_star_size = {2.0f, 2.0f};
  }
  // Reads the label cache, not the returned pieces, so it reports what was drawn as text since the
  // fixture was built. Sorting makes the result independent of the cache's order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& [key, drawn] : labels.cache) out.push_back(key.text);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ExitQuestion, IsADimmedDialogOfTheTitleAndTwoAnswers) {
  std::vector<std::string> common(4);
  common[2] = "YES";
  common[3] = "NO";
  look.texts["common.txt"] = common;
  std::vector<std::string> fe(17);
  // The backslash-n splits the title into two labels, which is why EXIT and TO MENU appear
  // separately in the expected list.
  fe[16] = "EXIT\\nTO MENU";
  look.texts["common_fe.txt"] = fe;
  const auto pieces = kovo_game::exit_ask::pieces(look, gm, labels, images, panels, 1, 0);
  // Stops the test here if the list is empty, since the next checks read its first element.
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0].image, gm.white);  // the darkening first
  EXPECT_FLOAT_EQ(pieces[0].tint.a, kovo_game::pause::darkening(0.55f));
  EXPECT_EQ(texts(), (std::vector<std::string>{"EXIT", "NO", "TO MENU", "YES"}));
  for (const auto& [key, drawn] : labels.cache) {
    if (key.text == "YES") {
      EXPECT_EQ(key.font, 2u);
    }
  }
}

}  // namespace
}  // namespace page_views_test

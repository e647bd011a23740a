/*
 * Checks the board text helpers by themselves, then BoardsPlugin inside an app built on a test
 * disc whose files can be edited. The app tests put the Disc resource and the Screen state in the
 * world, add the plugin, run a frame, and read back what it left there: PostGame, Gm, Panels and
 * SettleCalls. Order matters throughout: a resource inserted before start() is one the plugin has
 * to keep, and later screen changes go through enter().
 */
#include "kovo_game/match/boards_plugin.hpp"

#include <string>
#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace boards_plugin_test {
namespace {

using namespace kovo_game::boards;
using kovo_game::Screen;

TEST(BoardTexts, NumbersTakeACommaBeforeEveryThreeDigits) {
  // The pairs lie on both sides of the first comma, and the last is the largest 32-bit value,
  // which needs three commas.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {12500, "12,500"}, {1000000, "1,000,000"}, {4294967295u, "4,294,967,295"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(number(value), text) << value;
}

TEST(BoardTexts, NamesJoinWithACommaThenOnePerLine) {
  // The first separator is a comma and a space, and later ones are a comma and a newline, so four
  // names fill three lines.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B"}, "A, B"},
      {{"A", "B", "C"}, "A, B,\nC"},
      {{"A", "B", "C", "D"}, "A, B,\nC,\nD"}};
  for (const auto& [names, text] : cases) EXPECT_EQ(joined(names), text) << text;
}

TEST(BoardTexts, LinesBreakAtBackslashNAndAtNewlines) {
  using Lines = std::vector<std::string_view>;
  // In these literals "\\n" is two characters, a backslash and an n, while "\n" is a real newline;
  // both split. A break at the end leaves an empty last line, and empty text is still one line.
  // With two backslashes before the n, the second pairs with the n and the first stays in the
  // text.
  const std::vector<std::pair<std::string, Lines>> cases{
      {"", {""}},
      {"ONE", {"ONE"}},
      {"A\\nB", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\\nB\nC", {"A", "B", "C"}},
      {"A\\n", {"A", ""}},
      {"\\", {"\\"}},
      {"A\\\\nB", {"A\\", "B"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(lines_of(text), lines) << text;
}

TEST(BoardTexts, HeightCountsTheFontsAdvanceOrTwentyALine) {
  kovo_assets::font::Font font;
  // The two heights differ so the sums show which was used: lines before the last add line_height,
  // the last adds text_height.
  font.line_height = 20;
  font.text_height = 18;
  const std::vector<kovo_assets::font::Font> fonts{font};
  EXPECT_EQ(height(fonts, "A\\nB\nC", 0), 58.0f);  // 2 x 20 + 18
  EXPECT_EQ(height(fonts, "A", 0), 18.0f);
  EXPECT_EQ(height(fonts, "A\\nB", 1), 40.0f);  // no font 1: 20 a line
  // An empty font list falls back the same way, and here the last line counts a full 20 too.
  EXPECT_EQ(height({}, "A\nB", 0), 40.0f);
}

TEST(BoardTexts, ALineReadsTheStatisticsColumnsOrZeroPastThem) {
  kovo_game::game::Stats stats = kovo_game::game::Stats::make(2);
  stats.points = {11, 21};
  stats.dunks = {12, 22};
  stats.blocks = {13, 23};
  stats.steals = {14, 24};
  // One entry for two players: index 1 is past the end of this column alone, so its line has 0
  // there and keeps its other five values.
  stats.rebounds = {15};
  stats.trick_points = {16, 26};
  EXPECT_EQ(line_of(stats, 1), (Line6{21, 22, 23, 24, 0, 26}));
  EXPECT_EQ(line_of(stats, 0), (Line6{11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(line_of(stats, 7), Line6{});
}

// --- The plugin in an app ---

class BoardsApp : public testing::Test {
 protected:
  // The plugin is added last, when the disc and the state are already in place, and one frame has
  // run on return. Anything a test wants the plugin to find must be inserted before this call.
  void start(const kovo_testkit::FrontEndDisc& disc) {
    kovo_game_test::core_app(app, 1.0 / 60);
    app.insert_resource(engine::Assets<engine::Image>{});
    app.insert_resource(kovo_game::setup::Disc{disc.open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    app.init_state(Screen::Loading);
    app.add_plugin(BoardsPlugin{});
    app.update();
  }
  // Setting NextState is only a request; the update applies it, so the effects of entering the
  // screen can be checked on return.
  void enter(Screen screen) {
    app.world().resource<engine::NextState<Screen>>().set(screen);
    app.update();
  }
  static kovo_testkit::FrontEndDisc game_disc() {
    kovo_testkit::FrontEndDisc disc = kovo_testkit::FrontEndDisc::basic();
    // One layout is enough for a Gm to be made; the text below is entry 0 of its table and is read
    // back as id 0x5700.
    disc.files["/FE/XLAY_GM.BIN"] = kovo_testkit::archive({kovo_testkit::layout_member({{{{0, 7u << 12}}}})});
    disc.files["/LOCALE/XLOC_GM.EUS"] =
        kovo_testkit::c0fb_container({{"common_gm.txt", kovo_testkit::locl_table({"FINAL"})}});
    return disc;
  }
  PostGame& post() { return app.world().resource<PostGame>(); }
  engine::App app;
};

TEST_F(BoardsApp, StartsWithNoBoardsAndReadsTheGameDataAtStart) {
  start(game_disc());
  EXPECT_EQ(post(), PostGame{});
  const Gm* gm = app.world().find_resource<Gm>();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->text(0x5700), "FINAL");
  // And the panels' cache that the menus ink their dialogs through.
  EXPECT_NE(app.world().find_resource<Panels>(), nullptr);
}

TEST_F(BoardsApp, WithoutTheGameLayoutsThereIsNoGameData) {
  kovo_testkit::FrontEndDisc disc = game_disc();
  disc.files.erase("/FE/XLAY_GM.BIN");
  start(disc);
  // The resource is absent, not empty, so users of Gm have to allow for a null pointer.
  EXPECT_EQ(app.world().find_resource<Gm>(), nullptr);
  EXPECT_NE(app.world().find_resource<PostGame>(), nullptr);
}

TEST_F(BoardsApp, ARematchClearsTheBoardsBeforeItsFirstFrame) {
  start(game_disc());
  // This first entry comes before the fields are filled, so the second entry below is the one that
  // must clear them.
  enter(Screen::Playing);
  post().boards = {board::Teams{}, board::Milestone{3}};
  post().menu = {"REMATCH"};
  post().current = 2;
  post().waiting = true;
  enter(Screen::Loading);
  EXPECT_EQ(post().boards.size(), 2u);  // kept while the next match loads
  enter(Screen::Playing);
  // Compares the whole struct, so boards, menu, current and waiting must all be back at their
  // defaults.
  EXPECT_EQ(post(), PostGame{});
}

TEST_F(BoardsApp, AnEarlierPostGameIsKept) {
  PostGame earlier;
  earlier.menu = {"CONTINUE"};
  app.insert_resource(earlier);
  start(game_disc());
  EXPECT_EQ(post().menu, earlier.menu);
}

TEST_F(BoardsApp, TheResultsPlanTheirBoardsThroughThePlugin) {
  start(game_disc());
  const auto& calls = app.world().resource<kovo_game::game::SettleCalls>();
  ASSERT_TRUE(calls.plan);
  const auto& disc = app.world().resource<kovo_game::setup::Disc>();
  const Gm* gm = app.world().find_resource<Gm>();
  ASSERT_NE(gm, nullptr);
  Report pickup;
  // A single notice fits one page, which is why the plan ends at index 2.
  pickup.notices = {kovo_sim::career::story::notice::RewardPoints{100}};
  kovo_game::look::Look look;
  const auto boards = calls.plan(pickup, disc, &look, gm);
  ASSERT_EQ(boards.size(), 3u);  // the teams, the top ballers and one page of hook-ups
  EXPECT_TRUE(std::holds_alternative<board::Items>(boards[2]));
  // Without the look (its fonts) or the game data the results show their own text pages.
  EXPECT_TRUE(calls.plan(pickup, disc, nullptr, gm).empty());
  EXPECT_TRUE(calls.plan(pickup, disc, &look, nullptr).empty());
}

TEST_F(BoardsApp, AnEarlierPlannerIsKept) {
  kovo_game::game::SettleCalls calls;
  // Ignores its arguments, so the nulls passed below still give one board. The plugin's own
  // planner returns an empty list for them, which tells the two apart.
  calls.plan = [](const Report&, const kovo_game::setup::Disc&, const kovo_game::look::Look*, const Gm*) {
    return std::vector<Board>{board::Lines{{"MINE"}}};
  };
  app.insert_resource(std::move(calls));
  start(game_disc());
  const auto boards = app.world().resource<kovo_game::game::SettleCalls>().plan(
      Report{}, app.world().resource<kovo_game::setup::Disc>(), nullptr, nullptr);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(std::get<board::Lines>(boards[0]).lines, std::vector<std::string>{"MINE"});
}

}  // namespace
}  // namespace boards_plugin_test

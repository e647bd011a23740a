// The choose-team page: its grids, the team meters and one side's panel.
#include "kovo_game/pages/play/chooseteam.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace chooseteam_test {
namespace {

namespace chooseteam = kovo_game::chooseteam;
using chooseteam::Cell;
using chooseteam::Side;
using Strings = std::vector<std::string>;
using kovo_game_test::with;

kovo_game::setup::Disc teams_disc(std::size_t count) {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(count);
  for (std::size_t t = 0; t < count; ++t) {
    disc.teams[t].index = t;
    disc.teams[t].city = "T";
    disc.teams[t].nickname = std::to_string(t);
    disc.teams[t].column10 = static_cast<std::int16_t>(t % 3);
  }
  disc.cards.resize(3);
  disc.cards[2].id = 77;
  disc.cards[2].unlock = 500;
  return disc;
}

TEST(TeamGrid, ThePoolsRowThenCreatedTeamsTheDiscTeamsAndTheRandomChoice) {
  auto disc = teams_disc(51);
  disc.teams[49].players = {1, 2, 3};
  disc.teams[50].players = {1, 2};  // two players: not offered
  disc.teams[47].players = {1, 2, 3};
  kovo_sim::career::story::Story story;

  std::vector<Cell> want{Cell::empty(), Cell::of(39, 0), Cell::of(38, 0), Cell::empty(), Cell::of(49)};
  for (std::uint64_t t = 0; t < 29; ++t) want.push_back(Cell::of(t));
  want.push_back(Cell::of(48));
  want.resize(36, Cell::empty());
  EXPECT_EQ(chooseteam::grid(disc, story), want);

  // The third card owned offers team 47 after the created teams.
  story.owned_cards = {3, 77};
  const auto owned = chooseteam::grid(disc, story);
  EXPECT_EQ(owned[4], Cell::of(49));
  EXPECT_EQ(owned[5], Cell::of(47));
  EXPECT_EQ(owned.size(), 36u);
  // A free card does too, but never with fewer than three cards or three players.
  disc.cards[2].unlock = 0;
  EXPECT_EQ(chooseteam::league_grid(disc, {})[1], Cell::of(47));
  disc.teams[47].players.pop_back();
  EXPECT_EQ(chooseteam::league_grid(disc, {})[1], Cell::of(0));
  disc.teams[47].players.push_back(9);
  disc.cards.resize(2);
  EXPECT_FALSE(chooseteam::team47_open(disc, story.owned_cards));
}

TEST(TeamGrid, TheLeagueAndJoinGrids) {
  auto disc = teams_disc(49);
  auto league = chooseteam::league_grid(disc, {});
  std::vector<Cell> want;
  for (std::uint64_t t = 0; t < 29; ++t) want.push_back(Cell::of(t));
  want.push_back(Cell::of(48));
  want.resize(32, Cell::empty());
  EXPECT_EQ(league, want);

  const auto join = chooseteam::join_grid();
  ASSERT_EQ(join.size(), 32u);
  EXPECT_EQ(join[28], Cell::of(28));
  for (std::size_t i = 29; i < 32; ++i) EXPECT_EQ(join[i], Cell::empty());
}

TEST(TeamMeters, OffenseDefenseAndOverallFromTheValidPlayers) {
  auto disc = teams_disc(49);
  disc.players.resize(10);
  for (auto& p : disc.players) p.ratings.fill(0);
  // Players 1 and 2 have everything at 91; player 3 reads Shots 50, Dunks 40, Handles 60,
  // Blocks 20, Steals 0: offence R(7.5 / 3) = 3, halves away from zero, and defence R(0.75) = 1.
  for (int id : {1, 2}) disc.players[id].ratings.fill(91);
  disc.players[3].ratings = {50, 0, 40, 0, 0, 20, 0, 60, 0, 0, 0};
  struct Case {
    std::vector<std::size_t> roster;
    std::array<std::uint8_t, 3> meters;
  };
  const std::vector<Case> cases{
      {{4, 5, 6}, {1, 1, 1}},                      // R((0 + 3 - 0.5) / 3) = 1, R(2.5 / 2) = 1
      {{1, 2, 4}, {5, 5, 5}},                      // 14.5 / 3 rounds to 5; never above 5
      {{1, 2}, {5, 5, 5}},      {{3}, {4, 2, 3}},  // R(3.5) = 4, R(1.5) = 2, R(6.5 / 2) = 3
      {{3, 40, 41}, {4, 2, 3}},                    // records past the table do not count
      {{40, 41}, {0, 0, 0}},    {{}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    disc.teams[5].players = c.roster;
    EXPECT_EQ(chooseteam::meters(disc, 5), c.meters) << c.roster.size();
  }
  EXPECT_EQ(chooseteam::meters(disc, 38), (std::array<std::uint8_t, 3>{6, 6, 6}));
  EXPECT_EQ(chooseteam::meters(disc, 39), (std::array<std::uint8_t, 3>{6, 6, 6}));
  EXPECT_EQ(chooseteam::meters(disc, 49), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

// --- The panel ---------------------------------------------------------------------------------

struct Panel : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = teams_disc(49);
  kovo_game::art::Art art;
  kovo_game::look::ImageHandle white;
  std::vector<Cell> cells;
  void SetUp() override {
    fonts();
    prematch();
    white = named("white");
    for (int n = 0; n < 3; ++n) {
      art.logos.push_back(named("logo" + std::to_string(n)));
      art.team_piece.push_back(picture("big" + std::to_string(n), 100, 40));
      art.team_pair.push_back(kovo_game::art::Pair{
          {named("badge" + std::to_string(n) + "a"), named("badge" + std::to_string(n) + "b")}, {110, 50}});
    }
    disc.players.resize(10);
    for (std::size_t t = 0; t < disc.teams.size(); ++t) disc.teams[t].players = {1, 2, 3};
    std::vector<std::string> fe(11);
    fe[1] = "OFF";
    fe[2] = "ALL";
    fe[3] = "DEF";
    fe[10] = "READY";
    look.texts["common_fe.txt"] = fe;
    cells = chooseteam::grid(disc, kovo_sim::career::story::Story{});
  }
  Strings drawn(std::uint64_t side, const Side& state, std::uint64_t tick = 0) {
    std::vector<kovo_game::look::Piece> out;
    const chooseteam::Context c{look, labels, images, art, disc, white};
    chooseteam::panel(out, c, cells, side, "AWAY", state, tick);
    return dump(out);
  }
};

TEST_F(Panel, APickingSideShowsTheTeamUnderItsCursor) {
  Side s;
  s.state = Side::State::Picking;
  s.owner = 1;
  s.cursor = 5;  // team 1, logo 1
  s.top = 1;
  s.team = 7;
  const Strings all = drawn(0, s, 26);
  // Frame lines in person 1's colour (family image 2), tab and corner, the black title, the
  // logo at nine tenths, the name shrunk about its point (its 24 units to 21.6; the dump adds
  // back the picture's unshrunk 4-unit margin) and the meters of team 1 (all 0: 1, 1, 1).
  const Strings head(all.begin(), all.begin() + 18);
  EXPECT_EQ(
      head,
      (Strings{"panel2 53,93 57,399", "panel2 53,93 315,97", "panel2 311,93 315,417", "panel2 72,413 312,417",
               "tab2 52,396 72,417", "corner2 218,74 315,93", "\"AWAY\" f0 FF000000 260,78 to 292",
               "big1 138,131 228,167", "\"T 1\" f2 FFBBDCDC 172.6,196 to 193.4", "frame 70,231 140,255",
               "fill1 72,248 138,252", "\"OFF\" f1 FFDF9483 84,258 to 108", "frame 157,231 227,255",
               "fill1 159,248 225,252", "\"DEF\" f1 FFDF9483 170,258 to 194", "frame 237,231 307,255",
               "fill1 239,248 305,252", "\"ALL\" f1 FFDF9483 251,258 to 275"}));
  // Rows 1 and 2 of the grid: teams 0 to 7, the one under the cursor bright, then the cursor
  // around it and both arrows.
  const Strings rest(all.begin() + 18, all.end());
  EXPECT_EQ(
      rest,
      (Strings{
          "logo0 82.5,294.5 137.5,347.5 tint 0.624 1.000", "logo1 137.5,294.5 192.5,347.5",
          "logo2 192.5,294.5 247.5,347.5 tint 0.624 1.000", "logo0 247.5,294.5 302.5,347.5 tint 0.624 1.000",
          "logo1 82.5,346.5 137.5,399.5 tint 0.624 1.000", "logo2 137.5,346.5 192.5,399.5 tint 0.624 1.000",
          "logo0 192.5,346.5 247.5,399.5 tint 0.624 1.000", "logo1 247.5,346.5 302.5,399.5 tint 0.624 1.000",
          "cursor 135,292 195,350 tint 1.000 0.490", "up 61,299.5 77,308.5", "down 61,382.5 77,391.5"}));
}

TEST_F(Panel, APickingSideOnAnEmptyCellShowsItsOwnTeam) {
  Side s;
  s.state = Side::State::Picking;
  s.owner = 0;
  s.cursor = 0;  // empty
  s.team = 4;    // logo 1
  const Strings all = drawn(1, s);
  EXPECT_EQ(with(all, "big"), Strings{"big1 409,131 499,167"});
  EXPECT_EQ(with(all, "\"T"), Strings{"\"T 4\" f2 FFBBDCDC 443.6,196 to 464.4"});
  EXPECT_EQ(with(all, "panel1").size(), 4u);
  // The pools' badges in the first row, team 39 left of its column and 38 right; no cursor on
  // the empty cell, no up arrow at the top.
  EXPECT_EQ(with(all, "badge"), (Strings{"badge0a 334,296 444,346 tint 0.624 1.000",
                                         "badge2a 445,296 555,346 tint 0.624 1.000"}));
  EXPECT_TRUE(with(all, "cursor").empty());
  EXPECT_TRUE(with(all, "up").empty());
  EXPECT_EQ(with(all, "down"), Strings{"down 559,382.5 575,391.5"});
}

TEST_F(Panel, TheWindowStopsAtTheLastTwoRows) {
  cells = chooseteam::join_grid();  // 8 rows
  Side s;
  s.state = Side::State::Picking;
  s.owner = 2;
  s.cursor = 28;
  s.top = 7;
  const Strings all = drawn(0, s);
  // Rows 6 and 7: teams 24 to 28 and three empty cells; only the up arrow.
  EXPECT_EQ(with(all, "logo").size(), 5u);
  EXPECT_EQ(with(all, "cursor"), Strings{"cursor 80,344 140,402"});
  EXPECT_EQ(with(all, "up").size(), 1u);
  EXPECT_TRUE(with(all, "down").empty());
  EXPECT_EQ(with(all, "panel3").size(), 4u);
}

TEST_F(Panel, AReadySideShowsItsTeamsRowFadedAndReady) {
  Side s;
  s.state = Side::State::Ready;
  s.owner = 3;
  s.team = 20;  // cell 24, row 6
  const Strings all = drawn(1, s);
  EXPECT_EQ(with(all, "panel4").size(), 4u);
  EXPECT_EQ(with(all, "\"AWAY\""), Strings{"\"AWAY\" f0 FFD7F4F6 363,78 to 395"});
  const Strings logos = with(all, "logo");
  ASSERT_EQ(logos.size(), 8u);  // rows 6 and 7: teams 20 to 27
  EXPECT_EQ(logos[0], "logo2 334.5,294.5 389.5,347.5 tint 1.000 0.500");
  EXPECT_TRUE(with(all, "cursor").empty());
  EXPECT_TRUE(with(all, "up").empty());
  EXPECT_EQ(with(all, "\"READY\""), Strings{"\"READY\" f6 FFBBDCDC 423,330 to 463"});
}

TEST_F(Panel, AWaitingSideIsShadedWithItsSign) {
  Side s;
  s.state = Side::State::Waiting;
  s.owner = 1;  // ignored: a waiting side has no colour
  s.team = 60;  // past the table: no logo, no name, empty meters; the window finds team 0's row
  look.texts.clear();
  const Strings all = drawn(0, s);
  EXPECT_EQ(with(all, "panel0").size(), 4u);
  EXPECT_EQ(with(all, "\"Offense\"").size(), 1u);
  EXPECT_TRUE(with(all, "big").empty());
  EXPECT_TRUE(with(all, "\"T").empty());
  EXPECT_EQ(with(all, "fill0").size(), 3u);
  EXPECT_EQ(with(all, "\"AWAY\""), Strings{"\"AWAY\" f0 FFD7F4F6 260,78 to 292"});
  EXPECT_EQ(with(all, "logo").size(), 8u);  // rows 1 and 2: teams 0 to 7
  EXPECT_EQ(all[all.size() - 2], "white 53,97 316,418 tint 0.000 0.780");
  EXPECT_EQ(all.back(), "waiting 53,401 143,415");
}

TEST_F(Panel, NothingWithoutThePrematchArt) {
  look.prematch.reset();
  Side s;
  s.state = Side::State::Picking;
  EXPECT_TRUE(drawn(0, s).empty());
}

}  // namespace
}  // namespace chooseteam_test

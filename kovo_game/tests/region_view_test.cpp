// The League Challenge's region pages: the court, the description, the opponents with their
// checks, the boss, the team panel with its meters, the captions and the pulsing cursor frame;
// the games page's help line and the region list's cursor steps.
#include "kovo_game/pages/career/region_view.hpp"

#include <string>
#include <vector>

#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace region_view_test {
namespace {

namespace region_view = kovo_game::region_view;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;

// A complete small world for the page: 36 teams, 11 courts, and a layout whose elements sit at
// round positions. Pictures and names carry their index, so a dumped line such as "logo19" tells
// at once which team was drawn.
struct RegionPage : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::art::Art art;
  kovo_game::story::Story story;
  void SetUp() override {
    fonts();
    prematch();
    // The reference is valid only after prematch() has filled the art, so that call must stay
    // above.
    auto& p = *look.prematch;
    p.common0_t0_f1 = {named("bullet"), named("BULLET"), {16, 12}};
    p.screen0_t0_f0 = picture("win", 20, 18);
    p.screen0_t0_f1 = picture("hidden-boss", 80, 60);
    p.screen0_t0_f3 = picture("no-team", 70, 70);
    kovo_assets::font::Layout layout;
    layout.class_ = region_view::kLayout;
    // Each element is an id with its x and y, and the expected rectangles follow from them.
    // Element 5 at 500,250 is the centre of the panel's picture, so a 64 by 60 one covers 468,220
    // to 532,280. Elements 21 and 40 place the boss and its check.
    layout.elements = {element(14, 200, 150),
                       element(22, 400, 100, {{13, 1}}),
                       element(26, 400, 80, {{10, 0xFF112233u}}),
                       element(5, 500, 250),
                       element(27, 500, 300, {}, 2, 1),
                       element(9, 450, 330),
                       element(8, 450, 360),
                       element(10, 450, 390),
                       element(0, 420, 20, {{14, 0x1A00}}),
                       element(1, 420, 40, {{14, 0x1A01}}),
                       element(2, 420, 60, {{14, 0x1A02}}),
                       element(21, 300, 420),
                       element(40, 350, 420)};
    // Six rows, 60 apart: ids 15 to 20 for the logos and 34 to 39 for their checks. A logo is
    // centred on its row's height, so the first, 53 tall at y 100, runs from 73.5 to 126.5. A
    // check starts at its element's corner.
    for (std::uint32_t r = 0; r < 6; ++r) {
      layout.elements.push_back(element(15 + r, 40, static_cast<std::int16_t>(100 + 60 * r)));
      layout.elements.push_back(element(34 + r, 90, static_cast<std::int16_t>(80 + 60 * r)));
    }
    look.layouts = {layout};
    // Region names begin at index 7, so region r reads entry 7 + r: region 2 gives SOUTH WEST and
    // region 4 SOUTH EAST.
    look.texts["choosergn.txt"] = {"", "",           "",        "",           "",           "",
                                   "", "NORTH WEST", "CENTRAL", "SOUTH WEST", "NORTH EAST", "SOUTH EAST"};
    disc.teams.resize(36);
    art.courts.resize(11);
    art.team_piece.resize(36);
    for (std::size_t t = 0; t < 36; ++t) {
      disc.teams[t].city = "CITY" + std::to_string(t);
      disc.teams[t].nickname = "NICK" + std::to_string(t);
      // Selects the team's logo and large picture. Here it equals the team number; a test makes it
      // negative to take both away.
      disc.teams[t].column10 = static_cast<std::int16_t>(t);
      art.logos.push_back(named("logo" + std::to_string(t)));
      art.team_piece[t] = picture("big" + std::to_string(t), 64, 60);
    }
    disc.courts.resize(11);
    for (std::size_t c = 0; c < 11; ++c) {
      disc.courts[c].name = "COURT" + std::to_string(c);
      kovo_game::art::CourtArt court;
      court.large = named("court" + std::to_string(c));
      art.courts[c] = court;
    }
  }
  // Reads story, look and disc at the time of the call, so a test must change them first. Lines
  // come back in drawing order, which makes the last one the topmost piece.
  Strings drawn(bool games, std::uint64_t region, std::uint64_t cursor, std::uint64_t ticks = 0) {
    const auto info = region_view::info(story, games, region, cursor);
    return dump(region_view::pieces(look, labels, images, art, disc, info, ticks));
  }
};

TEST_F(RegionPage, RegionFourHasFiveOpponentsAndItsBossAtCursorFive) {
  const auto info = region_view::info(story, true, 4, 5);
  EXPECT_EQ(info.opponents, (std::vector<std::uint16_t>{19, 13, 12, 17, 0}));
  // One flag for each of the five opponents and one more for the boss.
  EXPECT_EQ(info.done.size(), 6u);
  EXPECT_EQ(info.boss, 35);
  EXPECT_EQ(info.court, 1);
  const Strings all = drawn(true, 4, 5);
  EXPECT_EQ(with(all, "logo"),
            (Strings{"logo19 40,73.5 95,126.5", "logo13 40,133.5 95,186.5", "logo12 40,193.5 95,246.5",
                     "logo17 40,253.5 95,306.5", "logo0 40,313.5 95,366.5"}));
  // The boss is not beaten: hidden and dimmed, framed by the cursor, and shown in the panel.
  EXPECT_EQ(with(all, "hidden-boss"), Strings{"hidden-boss 300,390 380,450 tint 0.310 1.000"});
  EXPECT_EQ(all.back(), "cursor 300,390 380,450");
  EXPECT_EQ(with(all, "big"), Strings{"big35 468,220 532,280"});
  EXPECT_EQ(with(all, "\"CITY35 NICK35\"").size(), 1u);
  EXPECT_EQ(with(all, "court"), Strings{"court1 76,63 324,237 tint 0.310 1.000"});
  // The layout stores this colour as 0xFF112233 and it is drawn as FF332211: red and blue change
  // places, alpha stays.
  EXPECT_EQ(with(all, "\"COURT1\""), Strings{"\"COURT1\" f2 FF332211 400,80 to 448"});
  EXPECT_EQ(with(all, "\"SOUTH EAST\""), Strings{"\"SOUTH EAST\" f1 FFBBDCDC 400,100 to 480"});
}

TEST_F(RegionPage, ABeatenBossShowsItsLogoAndTheEnlargedCheck) {
  // One bit for each region, so bit 4 clears region 4 alone.
  story.regions_cleared = 1u << 4;
  // Cursor 0 puts the first opponent, team 19, in the panel. The boss's own place is then the one
  // spot where big35 can appear.
  const Strings games = drawn(true, 4, 0);
  EXPECT_EQ(with(games, "big35"), Strings{"big35 300,390 364,450"});
  EXPECT_TRUE(with(games, "hidden-boss").empty());
  // The 20 by 18 check grown by half to 30 by 27 and centred on element 40 at 350,420.
  EXPECT_EQ(with(games, "win"), Strings{"win 335,406.5 365,433.5"});
  const Strings list = drawn(false, 4, 0);
  EXPECT_EQ(with(list, "big35"), Strings{"big35 300,390 364,450 tint 0.310 1.000"});
  EXPECT_TRUE(with(list, "cursor").empty());
}

// Only the first game is recorded as won, yet the second row gets a check too, because its
// opponent is the team the player already holds.
TEST_F(RegionPage, TheOwnLeagueTeamCountsAsWon) {
  story.league_held = 22;  // region 0's second game
  story.league_wins = 1;   // and its first, won
  const Strings all = drawn(true, 0, 3);
  EXPECT_EQ(with(all, "win"), (Strings{"win 90,80 110,98", "win 90,140 110,158"}));
}

TEST_F(RegionPage, GamesPageCursorZeroShowsTeamSevenAndPulses) {
  const Strings all = drawn(true, 0, 0, 26);
  EXPECT_EQ(with(all, "big7"), Strings{"big7 468,220 532,280"});
  EXPECT_EQ(with(all, "\"CITY7 NICK7\""), Strings{"\"CITY7 NICK7\" f2 FFBBDCDC 456,300 to 544"});
  // The first tint number is the brightness, the second carries the pulse: down to 0.490 at tick
  // 26 and full again at 52, where the dump shows no tint at all.
  EXPECT_EQ(all.back(), "cursor 40,73.5 95,126.5 tint 1.000 0.490");
  EXPECT_EQ(drawn(true, 0, 0, 52).back(), "cursor 40,73.5 95,126.5");
  // With the text file gone, help falls back on its built-in sentence. The checks below still use
  // the pieces dumped before this line.
  look.texts.erase("choosergn.txt");
  EXPECT_EQ(region_view::help(look, disc, story.league_opponent(0, 0)), "Play against the CITY7 NICK7.");
  // Bright captions, meters and logos on the games page.
  EXPECT_EQ(with(all, "frame"),
            (Strings{"frame 450,330 520,354", "frame 450,360 520,384", "frame 450,390 520,414"}));
  EXPECT_EQ(with(all, "bullet"), Strings{"bullet 68,321 84,333 tint 0.310 1.000"});
}

TEST_F(RegionPage, TheListPageDimsThePanel) {
  // Cursor 9 lies beyond the region's games, but the list page shows neither a cursor nor a chosen
  // team, so it has no effect here.
  const Strings all = drawn(false, 2, 9);
  EXPECT_EQ(with(all, "no-team"), Strings{"no-team 465,215 535,285 tint 0.150 1.000"});
  EXPECT_EQ(with(all, "frame"),
            (Strings{"frame 450,330 520,354 tint 0.310 1.000", "frame 450,360 520,384 tint 0.310 1.000",
                     "frame 450,390 520,414 tint 0.310 1.000"}));
  EXPECT_EQ(with(all, "fill0").size(), 3u);
  EXPECT_TRUE(with(all, "\"CITY").empty());
  EXPECT_TRUE(with(all, "cursor").empty());
  EXPECT_EQ(with(all, "bullet"), Strings{"bullet 68,321 84,333"});
  EXPECT_EQ(with(all, "\"SOUTH WEST\"").size(), 1u);
}

TEST_F(RegionPage, CaptionsAreHalfBrightOnTheListPage) {
  look.texts[std::string(kovo_game::look::kTextFiles[0x1A])] = {"CAP"};
  // Each colour channel is cut to just under half and rounded down, BB (187) to 5D (93) and DC
  // (220) to 6D (109), while alpha stays FF.
  EXPECT_EQ(with(drawn(false, 0, 0), "\"CAP\""), Strings{"\"CAP\" f2 FF5D6D6D 420,20 to 444"});
  EXPECT_EQ(with(drawn(true, 0, 0), "\"CAP\""), Strings{"\"CAP\" f2 FFBBDCDC 420,20 to 444"});
}

TEST_F(RegionPage, ANegativeLogoDrawsNoLogoButTheNameAndMeters) {
  // Team 7 is region 0's first opponent and the cursor is on it, so the missing logo affects both
  // the row and the panel.
  disc.teams[7].column10 = -1;
  const Strings all = drawn(true, 0, 0);
  EXPECT_TRUE(with(all, "logo7 ").empty());
  EXPECT_TRUE(with(all, "big7").empty());
  EXPECT_EQ(with(all, "\"CITY7 NICK7\"").size(), 1u);
  EXPECT_EQ(with(all, "frame").size(), 3u);
  // The cursor still frames the empty row.
  EXPECT_EQ(all.back(), "cursor 40,73.5 95,126.5");
}

TEST_F(RegionPage, NothingWithoutTheLayoutOrThePrematchArt) {
  look.layouts[0].class_ = 40;
  EXPECT_TRUE(drawn(true, 0, 0).empty());
  // Put back so that the second check can come out empty only because the prematch art is gone.
  look.layouts[0].class_ = region_view::kLayout;
  look.prematch.reset();
  EXPECT_TRUE(drawn(true, 0, 0).empty());
}

TEST_F(RegionPage, HelpFallsBackToTheRegionPrompt) {
  EXPECT_EQ(region_view::help(look, disc, std::nullopt), "Select a region in which to play.");
  // 99 is past the 36 teams, so it is treated like no opponent at all.
  EXPECT_EQ(region_view::help(look, disc, std::uint16_t{99}), "Select a region in which to play.");
  // The list grows from 12 to 15 lines, the new ones empty. The region prompt is among these, so
  // it now exists and its empty text is used as it stands; the built-in sentence is only for a
  // line that is absent.
  look.texts["choosergn.txt"].resize(15);
  // The placeholders are numbered, %1S for the city and %2S for the nickname, so a translation may
  // put them in either order.
  look.texts["choosergn.txt"][1] = "FACE THE %2S OF %1S";
  EXPECT_EQ(region_view::help(look, disc, std::uint16_t{3}), "FACE THE NICK3 OF CITY3");
  EXPECT_EQ(region_view::help(look, disc, std::nullopt), "");
}

// The cursor, the step right, the step down, and the cursor expected afterwards.
struct RegionStep : testing::TestWithParam<std::tuple<std::uint64_t, int, int, std::uint64_t>> {};

TEST_P(RegionStep, MovesOnAGridThreeWide) {
  const auto& [cursor, dx, dy, expected] = GetParam();
  // A last index of 5 makes two rows, 0 1 2 above 3 4 5. Down from 2 would land on 5 and is
  // refused; that place is reached by going right from 4 or by wrapping left from 0.
  EXPECT_EQ(region_view::step(cursor, dx, dy, 5), expected) << cursor << " " << dx << "," << dy;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionStep,
                         testing::Values(std::make_tuple(2, 0, 1, 2),   // the target would be the last
                                         std::make_tuple(1, 0, 1, 4),   // first row down
                                         std::make_tuple(4, 0, 1, 4),   // second row: no further down
                                         std::make_tuple(4, 1, 0, 5),   // right onto the last
                                         std::make_tuple(0, -1, 0, 5),  // left wraps to the last
                                         std::make_tuple(5, -1, 0, 4),  // the last: only left moves
                                         std::make_tuple(5, 0, -1, 5), std::make_tuple(5, 1, 0, 5),
                                         std::make_tuple(4, 0, -1, 1),  // up three
                                         std::make_tuple(2, 0, -1, 2),  // first row: no further up
                                         std::make_tuple(2, 1, 1, 2),   // a diagonal keeps it
                                         std::make_tuple(2, 0, 0, 2)));

// With a single place the wrap to the left must land on 0 again. The cursor is unsigned, so a
// plain 0 - 1 would become a huge index.
TEST(RegionStepEdges, ALastOfZeroKeepsZero) {
  EXPECT_EQ(region_view::step(0, -1, 0, 0), 0u);
  EXPECT_EQ(region_view::step(0, 1, 0, 0), 0u);
}

}  // namespace
}  // namespace region_view_test

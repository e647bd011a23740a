// The career map's rows, the city page's cursor steps over the city table, and both pages drawn
// with their readout and legend over layout 56.
#include "kovo_game/pages/career/map_view.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace map_view_test {
namespace {

namespace map_view = kovo_game::map_view;

// Counts each of the 17 events over the rows of all six cities. Comparing with a list of ones
// catches an event that is missing as well as one listed twice.
TEST(CityTable, EveryEventSitsInExactlyOneSlot) {
  std::vector<int> seen(17, 0);
  for (std::size_t city = 0; city < 6; ++city)
    for (const auto& [left, right] : map_view::rows(city)) {
      // A row has its left slot filled in every case, and just the right one may be empty, so code
      // that walks the rows can read the left slot first.
      ASSERT_TRUE(left);
      ++seen[*left];
      if (right) ++seen[*right];
    }
  EXPECT_EQ(seen, std::vector<int>(17, 1));
  EXPECT_EQ(map_view::rows(0).size(), 5u);
  // City 6 is one past the last and gives no rows rather than a failure.
  EXPECT_TRUE(map_view::rows(6).empty());
}

TEST(MapRows, AFreshCareerOpensOnlyNewYork) {
  kovo_game::story::Story story;
  EXPECT_TRUE(map_view::row_available(story, 0));
  // Rows 6 and 7 lie beyond the six cities and also have to answer false.
  for (std::size_t row = 1; row < 8; ++row) EXPECT_FALSE(map_view::row_available(story, row)) << row;
  // Philly's first event opens at 9 points; its row is 2 (row 1 is Chicago).
  story.event_points[0] = 9;
  EXPECT_TRUE(map_view::row_available(story, 2));
  EXPECT_FALSE(map_view::row_available(story, 1));
}

// City, index, dx, dy and the expected index. The index counts a city's events from left to right
// and then down the rows. New York's rows are 0, then 2 and 12, then 4, then 6, then 9 and 10, so
// index 2 is event 12 and index 6 is event 10.
struct CityStep
    : testing::TestWithParam<std::tuple<std::size_t, std::size_t, int, int, std::optional<std::size_t>>> {};

TEST_P(CityStep, MovesOverTheRowsAndColumns) {
  const auto& [city, index, dx, dy, expected] = GetParam();
  EXPECT_EQ(map_view::city_step(city, index, dx, dy), expected);
}

// Steps stop at the edges and don't wrap round. A move into a row with one event lands on that
// event whichever column it came from. From index 4, event 6, down and right together reach the
// row of events 9 and 10 and its right slot, index 6. A start outside the city's events gives none
// even when dx and dy are both 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CityStep,
    testing::Values(std::make_tuple(0, 1, 1, 0, 2),               // event 2 to event 12 on its right
                    std::make_tuple(0, 2, 0, 1, 3),               // down into event 4's row alone
                    std::make_tuple(0, 0, 0, -1, 0),              // held at the top
                    std::make_tuple(0, 6, 1, 1, 6),               // held at the bottom right
                    std::make_tuple(0, 5, 1, 0, 6),               // event 9 to event 10
                    std::make_tuple(0, 6, -1, 0, 5),              // and back
                    std::make_tuple(0, 2, 0, -1, 0),              // up from a right slot into a one-event row
                    std::make_tuple(0, 4, 1, 1, 6),               // down and right together
                    std::make_tuple(1, 0, 1, 0, 1),               // Philly: event 1 to event 11
                    std::make_tuple(1, 2, 0, 0, std::nullopt),    // past Philly's two events
                    std::make_tuple(6, 0, 0, 0, std::nullopt)));  // no such city

}  // namespace
}  // namespace map_view_test

// --- The pages ---------------------------------------------------------------------------------

namespace map_view_test {
namespace {

namespace map_view = kovo_game::map_view;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;
namespace look = kovo_game::look;

// Layout 56 with the anchors of both pages and the readout's and legend's elements; screen art
// whose every picture is named by its number ("n14"), the stars "stars", the upright Chicago
// markers "up0" and "up1".
struct CareerPage : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Story story;
  kovo_game::bracket_view::ScreenArt art;

  // The expected coordinates in the tests below all follow from the positions set here, so moving
  // an element means reworking the strings that depend on it.
  void SetUp() override {
    fonts();
    kovo_assets::font::Layout layout;
    layout.class_ = map_view::kLayout;
    layout.elements.push_back(element(56, 0, 0, {}, 0));  // the layout's own header
    for (std::uint32_t c = 0; c < 6; ++c) {
      // City c is anchored by element c + 1 at x = 100 + 80 * c, which puts the locks of cities 1
      // to 5 at 180, 260, 340, 420 and 500.
      layout.elements.push_back(element(c + 1, static_cast<std::int16_t>(100 + 80 * c), 300));
      // Chicago's description is line 1, the others' line 0.
      layout.elements.push_back(element(27 + c, 50, 150, {{14, c == 2 ? 0x1C01u : 0x1C00u}}));
    }
    for (std::uint32_t k = 0; k < 5; ++k)
      layout.elements.push_back(element(21 + k, 300, static_cast<std::int16_t>(100 + 60 * k)));
    // A size is packed with the width in the low 16 bits and the height above it. 340 by 320 from
    // 280,60 gives the box that ends at 620,380.
    layout.elements.push_back(element(43, 280, 60, {{4, 340u | 320u << 16}}));
    layout.elements.push_back(element(42, 290, 70, {{4, 10u | 10u << 16}}));
    layout.elements.push_back(element(10, 20, 340));
    // Value 3 picks the font here: the last name is drawn as f3 while the first name is f2.
    layout.elements.push_back(element(11, 20, 360, {{13, 3}}));
    layout.elements.push_back(element(12, 20, 380));
    layout.elements.push_back(element(9, 20, 400));
    layout.elements.push_back(element(44, 300, 340));
    layout.elements.push_back(element(45, 320, 340));
    layout.elements.push_back(element(20, 360, 380));
    // The colour's red and blue bytes are stored the other way round from the dump: 0xFF112233
    // shows up as FF332211 in the title.
    layout.elements.push_back(element(33, 30, 20, {{10, 0xFF112233u}}));
    layout.elements.push_back(element(34, 30, 440, {{14, 0x1C05}}));
    for (const auto& [button, x] : {std::pair{5u, 500}, {7u, 540}, {0u, 580}})
      layout.elements.push_back(element(90 + button, static_cast<std::int16_t>(x), 440, {{9, button}}, 29));
    look.layouts = {layout};
    // The doubled backslashes put a backslash and an n into the text instead of a line break. The
    // drawer has to split there itself, which gives "A", "B" and an empty third line.
    look.texts["mapscreen.txt"] = {"A\\nB\\n", "CHICAGO"};
    // The fixture also has an object called look, but a name in front of :: is looked up among
    // namespaces and types alone, so this still finds the namespace.
    look::ButtonAtlas buttons;
    buttons.image = named("buttons");
    // Icon f starts at x = 10 * f and is 8 by 6, so a dumped source rectangle tells which icon was
    // drawn: 30,0 to 38,6 is icon 3.
    for (int f = 0; f < 20; ++f) buttons.icons.push_back({{10.0f * f, 0}, {10.0f * f + 8, 6}});
    look.buttons = buttons;

    for (int n = 0; n < 16; ++n) art.numbered.push_back(named(fmt::format("n{}", n)));
    art.banners = {named("up0"), named("up1")};
    art.common = named("stars");
    art.white = named("white");
    art.backdrop = std::pair{named("map"), engine::PixelRect{{10, 12}, {40, 32}}};
    // This source rectangle comes back in the reputation frame, which stretches its 3 by 1 pixels
    // to 200 by 1.
    art.mark = engine::PixelRect{{1, 2}, {4, 3}};
    // Valid player numbers are 0 to 239, which makes 240 the first one outside the table.
    disc.players.resize(240);
    disc.players[234].firstName = "ZED";
    disc.players[234].lastName = "ONE";
    story.crew = {234};
    disc.courts.resize(11);
    for (std::size_t c = 0; c < disc.courts.size(); ++c) disc.courts[c].name = fmt::format("COURT{}", c);
  }

  // The dumps, a picture's source rectangle after its place (before its tint).
  Strings full(const std::vector<look::Piece>& pieces) const {
    Strings out;
    for (const auto& p : pieces) {
      std::string s = dump(p);
      // A dump without a tint makes find return npos. Taking the smaller of that and the length
      // turns the insert into an append, so the source text goes before a tint or at the very end.
      if (p.source)
        s.insert(std::min(s.find(" tint "), s.size()),
                 fmt::format(" from {},{} {},{}", p.source->min.x, p.source->min.y, p.source->max.x,
                             p.source->max.y));
      out.push_back(std::move(s));
    }
    return out;
  }
  // Repeated calls share the fixture's label cache and image store, so a later draw can reuse what
  // an earlier one made.
  Strings map(std::uint64_t cursor) {
    return full(map_view::map(look, labels, images, art, story, disc, cursor));
  }
  Strings city(std::size_t city, std::uint64_t cursor) {
    return full(map_view::city(look, labels, images, art, story, disc, city, cursor));
  }
  // Every city open: 300 overall points and Chicago's first tournament won.
  void open_all() {
    story.reputation = 55;  // 50 points
    story.event_points[1] = 250;
    // Sets bit 3 alone, as the won tournaments are kept as one bit each. The points by themselves
    // are 50 + 250 = 300.
    story.tournaments_won = 1u << 3;
  }
};

TEST_F(CareerPage, AFreshCareerShowsNewYorkAloneAndFiveLocks) {
  const Strings all = map(0);
  ASSERT_GE(all.size(), 6u);
  // The slice also fixes the drawing order: the backdrop comes first, and New York's pieces go
  // over it.
  EXPECT_EQ(Strings(all.begin(), all.begin() + 4),
            (Strings{"map 120,113 150,133 from 10,12 40,32", "n15 120,302 158,329 from 198,78 236,105",
                     "n15 100,220 124,327 from 94,12 118,119", "n15 102,213 123,232 from 136,65 157,84"}));
  // Philly's first event is shown but not open: a lock like the others.
  EXPECT_EQ(with(all, "n14"),
            (Strings{"n14 180,300 199,319 from 218,97 237,116", "n14 260,300 279,319 from 218,97 237,116",
                     "n14 340,300 359,319 from 218,97 237,116", "n14 420,300 439,319 from 218,97 237,116",
                     "n14 500,300 519,319 from 218,97 237,116"}));
  // New York's description: "A", then 33 lower "B", then an empty third line.
  EXPECT_EQ(with(all, "\"A\" f5 FF00ACFB 50,150").size(), 1u);
  EXPECT_EQ(with(all, "\"B\" f5 FF00ACFB 50,183").size(), 1u);
  // The map screen's table has no line for the title yet, so the built-in "Select City" is drawn.
  EXPECT_EQ(with(all, "\"Select City\" f1 FF332211 30,20").size(), 1u);
  // The upright marker belongs to Chicago and is not drawn while that city is locked.
  EXPECT_TRUE(with(all, "up").empty());
}

// The cursor counts rows, not cities: row 1 is Chicago, which is city 2, and row 2 is Philly,
// which is city 1. A mix-up would show the wrong marker, pointer and description.
TEST_F(CareerPage, RowsStandForTheirCitiesAndCursorSixSelectsNone) {
  open_all();
  for (std::size_t row = 0; row < 6; ++row) EXPECT_TRUE(map_view::row_available(story, row)) << row;
  // Row 1 is Chicago: its pointer, its upright marker and element 29's line.
  Strings all = map(1);
  for (const auto& s : all) EXPECT_EQ(s.find("from 218,97"), std::string::npos) << s;  // no lock
  EXPECT_EQ(with(all, "n15 252,197"), Strings{"n15 252,197 278,220 from 133,36 159,59"});
  // "up1" is the marker of the selected Chicago, and "up0" the one drawn when the cursor is on
  // another row.
  EXPECT_EQ(with(all, "up"), Strings{"up1 248,205 281,342"});
  EXPECT_EQ(with(all, "\"CHICAGO\" f5 FF00ACFB 50,150").size(), 1u);
  EXPECT_TRUE(with(all, "\"A\"").empty());
  // Row 2 is Philly, whose description lines share one row.
  all = map(2);
  EXPECT_EQ(with(all, "n15 167,256"), Strings{"n15 167,256 188,275 from 136,65 157,84"});
  EXPECT_EQ(with(all, "\"A\" f5 FF00ACFB 50,150").size(), 1u);
  // New York's "B" sits 33 pixels below its "A", but Philly's two lines share y = 150.
  EXPECT_EQ(with(all, "\"B\" f5 FF00ACFB 50,150").size(), 1u);
  EXPECT_EQ(with(all, "up"), Strings{"up0 247.5,205.5 280.5,341.5"});
  // Past the rows: every marker unselected, no pointer, no description.
  all = map(6);
  // The unselected New York picture comes from the same sheet as the selected one, cut at 59,9
  // instead of 94,12.
  EXPECT_EQ(with(all, "n15 100,220"), Strings{"n15 100,220 125,328 from 59,9 84,117"});
  EXPECT_TRUE(with(all, "n15 102,213").empty());
  EXPECT_TRUE(with(all, "\"A\"").empty());
  EXPECT_TRUE(with(all, "\"CHICAGO\"").empty());
}

TEST_F(CareerPage, TheChicagoMarkerStandsUpAtEitherScale) {
  std::vector<look::Piece> pieces;
  // Both calls append to the same list, so the expected list is the two pieces of the plain marker
  // followed by the three of the selected, larger one. The larger cut is 73 by 84 on its sheet and
  // is drawn 109.5 by 126, which is 1.5 times that.
  map_view::landmark(pieces, art, 2, false, false, 0, 0);
  map_view::landmark(pieces, art, 2, true, true, 155, 270);
  // 136 x 33 on the sheet, drawn 33 x 136 about the flat cut's centre; 1.5 times that big.
  EXPECT_EQ(full(pieces), (Strings{"n12 25,-7 94,36 from 13,78 82,121", "up0 -12.5,-94.5 20.5,41.5",
                                   "n12 174,143 283.5,269 from 153,2 226,86", "up1 126,87 175.5,292.5",
                                   "n15 132,75 171,109.5 from 133,36 159,59"}));
  // An unknown city panics here, while the map takes a cursor past its rows and the city page a
  // city past the last.
  EXPECT_THROW(map_view::landmark(pieces, art, 6, false, false, 0, 0), kovo_base::Panic);
}

TEST_F(CareerPage, PicturesTheArtLacksAreLeftOut) {
  art.numbered.resize(14);  // no 14 or 15: no locks, no New York picture
  art.banners.clear();
  art.backdrop.reset();
  const Strings all = map(0);
  EXPECT_TRUE(with(all, "n14").empty());
  EXPECT_TRUE(with(all, "n15").empty());
  EXPECT_TRUE(with(all, "map").empty());
  // Both pages take their anchors from layout 56, so without it they draw nothing at all, not even
  // the readout.
  look.layouts.clear();
  EXPECT_TRUE(map(0).empty());
  EXPECT_TRUE(city(0, 0).empty());
}

TEST_F(CareerPage, TheNewYorkPageListsItsRowsAndLightsTheCursorsEvent) {
  // The cursor is an index into this list and not an event number: cursor 1 is event 2, and cursor
  // 6 is event 10.
  EXPECT_EQ(kovo_game::story::city_rows(0), (std::vector<std::uint8_t>{0, 2, 12, 4, 6, 9, 10}));
  const Strings all = city(0, 0);
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(Strings(all.begin(), all.begin() + 5),
            (Strings{"white 280,60 620,380 tint 0.000 0.780", "white 290,70 300,80 tint 0.235 1.000",
                     "n15 152,181 242,275.5 from 188,9 248,72", "n15 137,115 173,275.5 from 94,12 118,119",
                     "n15 140,101 171.5,129.5 from 136,65 157,84"}));
  EXPECT_EQ(with(all, "\"New York\" f5 FF00ACFB").size(), 1u);
  // The separators start at x = 275, just left of the list box at 280, which tells them apart from
  // the other white pieces.
  EXPECT_EQ(with(all, "white 275,").size(), 5u);  // one separator a row
  // Row 0: event 0, open and selected: gold label, the mode line, a white frame and highlight.
  EXPECT_EQ(with(all, "\"COURT0\" f2 FF00ACFB 280,80").size(), 1u);
  // The mode line belongs to the selected event and sits 25 below the row's label, at 80 + 25 =
  // 105.
  EXPECT_EQ(with(all, "\"Pick Up\" f1 FFBEA088 280,105").size(), 1u);
  EXPECT_EQ(with(all, "n14 495,79"), Strings{"n14 495,79 545,127 from 202,2 252,50"});
  EXPECT_EQ(with(all, "n14 498,102"), Strings{"n14 498,102 543,145 from 3,44 48,87"});
  // The frame covers the same rectangle as the court icon above, 495,79 to 545,127.
  EXPECT_EQ(with(all, "n0"), Strings{"n0 495,79 545,127 from 2,70 57,123"});
  // Row 1 (events 2 and 12) is closed: slate, its icons at 63/255.
  EXPECT_EQ(with(all, "\"COURT3\" f2 FF5F5044 280,140").size(), 1u);
  // Tint 0.247 is 63 / 255, the light of a closed event that is not selected.
  EXPECT_EQ(with(all, "n14 495,139"), Strings{"n14 495,139 545,187 from 202,2 252,50 tint 0.247 1.000"});
  // Row 4 (events 9 and 10) is named by event 9's court.
  EXPECT_EQ(with(all, "\"COURT9\" f2 FF5F5044 280,320").size(), 1u);
  EXPECT_EQ(with(all, "\"Play Game\" f1 FF332211 30,20").size(), 1u);
}

TEST_F(CareerPage, TheLegendaryChallengeHasItsOwnLineAndIcon) {
  story.reputation = 55;
  story.event_points[1] = 200;
  // 50 points from the reputation and twice 200 from events make 450.
  story.event_points[3] = 200;  // 450 points: event 10 opens
  Strings all = city(0, 6);
  EXPECT_EQ(with(all, "\"Legendary Challenge\" f1 FFBEA088 280,345").size(), 1u);
  EXPECT_EQ(with(all, "n14 553,349"), Strings{"n14 553,349 597,382 from 75,95 119,128"});
  // The cursor is on the right slot, event 10, yet the row keeps the name of event 9's court and
  // turns gold.
  EXPECT_EQ(with(all, "\"COURT9\" f2 FF00ACFB").size(), 1u);
  look.texts["mapscreen.txt"].resize(24);
  look.texts["mapscreen.txt"][23] = "LEGEND";
  all = city(0, 6);
  EXPECT_EQ(with(all, "\"LEGEND\" f1 FFBEA088 280,345").size(), 1u);
}

// Selection and opening act separately: the cursor turns the label gold and brings the icon to
// full light even on a closed event, but the highlight stays away.
TEST_F(CareerPage, ALockedSelectedEventIsFramedButNotLit) {
  const Strings all = city(0, 1);  // event 2, not open
  EXPECT_EQ(with(all, "\"Locked\" f1 FFBEA088 280,165").size(), 1u);
  EXPECT_EQ(with(all, "\"COURT3\" f2 FF00ACFB").size(), 1u);
  EXPECT_EQ(with(all, "n14 495,139"), Strings{"n14 495,139 545,187 from 202,2 252,50"});
  // The lock mark is drawn at 127 / 255, shown as 0.498, over an icon without a tint.
  EXPECT_EQ(with(all, "n14 503,167"), Strings{"n14 503,167 538,202 from 3,4 38,39 tint 0.498 1.000"});
  EXPECT_TRUE(with(all, "n0").empty());
  // Row 0 is open but not selected: steel.
  EXPECT_EQ(with(all, "\"COURT0\" f2 FFBEA088").size(), 1u);
}

TEST_F(CareerPage, ClearedEventsKeepTheirCheckAtHalfLight) {
  story.event_points[0] = 15;  // event 0 cleared, open, not selected
  // Cursor 99 is past the last event, so no row is selected and each one shows its unselected
  // look.
  Strings all = city(0, 99);
  EXPECT_EQ(with(all, "n14 498,102"), Strings{"n14 498,102 543,145 from 3,44 48,87 tint 0.498 1.000"});
  EXPECT_EQ(with(all, "n14 503,86"), Strings{"n14 503,86 536,119 from 211,54 244,87 tint 0.498 1.000"});
  EXPECT_TRUE(with(all, "\"Pick Up\"").empty());
  EXPECT_EQ(with(all, "\"COURT0\" f2 FFBEA088").size(), 1u);
  // Philly's event 11 cleared while still locked: icon at 63/255, its check at 127/255.
  story.event_points[0] = 0;
  // Bit 0 stands for event 11. Its clearing is kept apart from the points, so the event can be
  // cleared while the points leave it locked.
  story.special_cleared = 1;
  all = city(1, 99);
  EXPECT_EQ(with(all, "n14 553,109"), Strings{"n14 553,109 597,142 from 3,95 47,128 tint 0.247 1.000"});
  EXPECT_EQ(with(all, "n14 558,86"), Strings{"n14 558,86 591,119 from 211,54 244,87 tint 0.498 1.000"});
}

TEST_F(CareerPage, APastCityDrawsOnlyTheBoxesReadoutAndLegend) {
  const Strings all = city(6, 0);
  // The prefix would also match separators at 275, so finding just the two boxes shows that no
  // rows were drawn.
  EXPECT_EQ(with(all, "white 2"),
            (Strings{"white 280,60 620,380 tint 0.000 0.780", "white 290,70 300,80 tint 0.235 1.000"}));
  EXPECT_TRUE(with(all, "n1").empty());
  EXPECT_EQ(with(all, "\"Play Game\"").size(), 1u);
  EXPECT_EQ(with(all, "\"ZED\"").size(), 1u);
}

TEST_F(CareerPage, TheReadoutCountsGamesAndProgress) {
  Strings all = map(0);
  EXPECT_EQ(with(all, "\"ZED\" f2 FFD7F4F6 20,340").size(), 1u);
  EXPECT_EQ(with(all, "\"ONE\" f3 FFD7F4F6 20,360").size(), 1u);
  // With no wins and no losses, the heading stands in for the score.
  EXPECT_EQ(with(all, "\"Win-Loss\" f2 FFD7F4F6 20,380").size(), 1u);
  EXPECT_EQ(with(all, "\"Progress: 0/500\" f2 FFD7F4F6 20,400").size(), 1u);
  EXPECT_EQ(with(all, "stars 3"), (Strings{"stars 300,340 320,359 from 20,1 40,20 tint 0.500 1.000",
                                           "stars 320,340 340,359 from 20,1 40,20 tint 0.500 1.000"}));
  story.wins = 1;
  all = map(0);
  EXPECT_EQ(with(all, "\"1W-0L\" f2 FFD7F4F6 20,380").size(), 1u);
  // In these texts the digit after the percent sign is an argument number and not a width as in
  // printf. With 1 win and 12 losses "%1d-%2d-%1d" gives "1-12-1", and "%2d OF %1d" puts the goal
  // of 500 before the 0 points.
  look.texts["mapscreen.txt"] = {"", "", "%2d OF %1d", "%1d-%2d-%1d"};
  story.losses = 12;
  all = map(0);
  EXPECT_EQ(with(all, "\"1-12-1\" f2").size(), 1u);
  EXPECT_EQ(with(all, "\"500 OF 0\" f2").size(), 1u);
}

TEST_F(CareerPage, TheReadoutNamesOnlyAPlayerOfTheTable) {
  disc.players[234].lastName.clear();
  Strings all = map(0);
  // A player without a last name has the first name moved from 20,340 to 65,355, and it is drawn
  // just once.
  EXPECT_EQ(with(all, "\"ZED\" f2 FFD7F4F6 65,355").size(), 1u);
  EXPECT_EQ(with(all, "\"ZED\"").size(), 1u);
  // One past the end of the 240 players: the readout leaves both names out and the page is still
  // drawn.
  story.crew = {240};
  all = map(0);
  EXPECT_TRUE(with(all, "\"ZED\"").empty());
  EXPECT_TRUE(with(all, "\"ONE\"").empty());
}

// A reputation value and what the readout has to show for it.
struct Reputation {
  std::int16_t reputation;
  const char* label;
  std::size_t lit;
  // The bar's width in pixels, measured from x = 365; none means that no bar piece is drawn.
  std::optional<float> bar;
};

TEST_F(CareerPage, TheReputationShowsItsLevelStarsFrameAndBar) {
  // 25 and 22 share a label and two lit stars, but at 22 the bar is empty and left out. 25 gives a
  // bar ending at 365 + 57 = 422. Below zero there are no lit stars and the plain heading replaces
  // a level name.
  const std::vector<Reputation> table{
      {25, "BALLER", 2, 57}, {22, "BALLER", 2, {}}, {-5, "REPUTATION", 0, {}}, {80, "LEGEND", 5, 190}};
  for (const auto& r : table) {
    story.reputation = r.reputation;
    const Strings all = map(0);
    EXPECT_EQ(with(all, fmt::format("\"{}\" f1 FF00BAFF 360,380", r.label)).size(), 1u) << r.reputation;
    // The star at 470 is the first to light, so it is lit whenever any star is.
    EXPECT_EQ(with(all, "stars 470,380 490,399 from 20,41").size(), r.lit > 0 ? 1u : 0u) << r.reputation;
    std::size_t lit = 0;
    // Lit stars are cut at 20,41 and unlit ones at 20,1 on the same sheet, so counting that source
    // counts the lit ones.
    for (const auto& s : with(all, "stars")) lit += s.find("from 20,41") != std::string::npos;
    EXPECT_EQ(lit, r.lit) << r.reputation;
    EXPECT_EQ(with(all, "n7"), Strings{"n7 360,402 560,403 from 1,2 4,3"});
    const Strings bar = with(all, "white 365,407");
    if (r.bar)
      EXPECT_EQ(bar, Strings{fmt::format("white 365,407 {},410 tint 1.000 1.000", 365 + *r.bar)})
          << r.reputation;
    else
      EXPECT_TRUE(bar.empty()) << r.reputation;
  }
  look.texts["reputation.txt"] = {"R0", "R1", "R2"};
  story.reputation = 25;
  EXPECT_EQ(with(map(0), "\"R2\" f1").size(), 1u);
}

TEST_F(CareerPage, TheLegendShowsTitlePromptAndButtons) {
  Strings all = map(0);
  EXPECT_EQ(with(all, "\"Edit Baller\" f1 FFD7F4F6 30,440").size(), 1u);
  // Button 5 shows frame 0 like button 3; button 7 has none; button 0 shows frame 3.
  EXPECT_EQ(with(all, "buttons"),
            (Strings{"buttons 496,437 504,443 from 0,0 8,6", "buttons 576,437 584,443 from 30,0 38,6"}));
  look.texts["mapscreen.txt"].resize(12);
  look.texts["mapscreen.txt"][5] = "BACK";
  look.texts["mapscreen.txt"][11] = "CITIES";
  all = map(0);
  EXPECT_EQ(with(all, "\"BACK\" f1 FFD7F4F6 30,440").size(), 1u);
  EXPECT_EQ(with(all, "\"CITIES\" f1 FF332211 30,20").size(), 1u);
}

TEST_F(CareerPage, TheCareerPageDrawerHandsTheMapAndCityPagesHere) {
  open_all();
  namespace menu = kovo_game::menu;
  const auto drawn = [&](const menu::Page& page, std::uint64_t cursor) {
    // Goes through the general career drawer with the fixture's data, so equal strings mean that
    // the page kind, city and cursor were passed on unchanged.
    return full(kovo_game::bracket_view::page_pieces(page, cursor, look, labels, images, art, story, disc));
  };
  EXPECT_EQ(drawn(kovo_game_test::plain(menu::PageKind::CityMap), 2), map(2));
  EXPECT_EQ(drawn(menu::Page::city(3), 1), city(3, 1));
  // Guards the check above: if all cities drew alike, a wrong city number would go unnoticed.
  EXPECT_NE(city(3, 1), city(4, 1));
}

TEST_F(CareerPage, AnUnchangedCityPageRendersNoNewLabel) {
  const Strings first = city(0, 2);
  // Counted after the first draw, which fills both stores. The second draw has to find each label
  // in the cache: a new entry or image here would mean that the stores grow with every frame.
  const std::size_t cached = labels.cache.size(), stored = images.len();
  EXPECT_EQ(city(0, 2), first);
  EXPECT_EQ(labels.cache.size(), cached);
  EXPECT_EQ(images.len(), stored);
}

}  // namespace
}  // namespace map_view_test

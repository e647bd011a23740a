// The team-update page and the join page drawn with the picker's tiles, frames, readout and the
// team panel.
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/update_view.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace update_join_pages_test {
namespace {

using Strings = std::vector<std::string>;

// Sets up a small layout and draws the update page as a list of text lines, one per piece. The
// crew has three members and there are two candidates, fewer than the five tiles drawn on each
// side, so empty places are covered too.
struct UpdatePage : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  std::vector<std::uint16_t> crew{234, 5, 6}, candidates{7, 8};
  void SetUp() override {
    fonts();
    prematch();
    using kovo_game_test::element;
    kovo_assets::font::Layout layout;
    layout.class_ = 96;
    // Property 4 packs a size, width in the low 16 bits and height above them: 100 and 50 at 10,10
    // give the frame 10,10 to 110,60. Property 8 picks the panel family, where 1 draws panel2 and
    // a missing value draws panel0.
    layout.elements = {element(53, 10, 10, {{4, 100u | 50u << 16}, {8, 1}}),
                       element(54, 330, 10, {{4, 100u | 50u << 16}}),
                       element(62, 200, 300),
                       element(63, 500, 300),
                       element(3, 320, 400, {{13, 1}}, 2, 1),
                       element(2, 500, 420)};
    look.layouts = {layout};
    // The table must reach past 234, the highest id in the crew.
    disc.players.resize(240);
    for (std::uint16_t id : {5, 6, 7, 8, 234}) disc.players[id].firstName = "P" + std::to_string(id);
    kovo_game::look::ButtonAtlas atlas;
    atlas.image = named("buttons");
    // The widths 10, 11 and 12 differ so that the drawn size tells which icon was used: 494 to 506
    // is 12 wide, the third icon, centred on the element at 500.
    for (int i = 0; i < 3; ++i) atlas.icons.push_back({{0.0f, 0.0f}, {10.0f + float(i), 12.0f}});
    look.buttons = atlas;
  }
  // Focus 1 puts the cursor among the candidates, 2 among the crew, and 0 on neither side. The
  // chosen value is a player's id, not a place in the list.
  Strings drawn(std::uint8_t focus, std::uint64_t cursor,
                std::optional<std::uint16_t> chosen = std::nullopt) {
    const kovo_game::update_view::View view{crew, candidates, chosen, focus, cursor};
    return dump(kovo_game::update_view::pieces(look, labels, images, nullptr, disc, view, 0));
  }
};

// Cursor 1 is the second candidate, id 8, so the readout shows "P8". His tile is the one drawn
// without a tint, and the cursor's frame reaches one unit past the tile's overlay on each side.
TEST_F(UpdatePage, PickingACandidateFocusesTheRightSide) {
  const Strings all = drawn(1, 1);
  // The comparison covers the order as well as the content, so a piece drawn earlier or later than
  // listed fails.
  EXPECT_EQ(all,
            (Strings{// The crew: its frame in the layout's colour, no readout, the user's own baller dimmest.
                     "panel2 10,10 110,60", "bg0 88,198 138,242 tint 0.247 1.000",
                     "overlay 86,196 140,244 tint 0.247 1.000", "bg0 142,198 192,242 tint 0.624 1.000",
                     "overlay 140,196 194,244 tint 0.624 1.000", "bg0 88,246 138,290 tint 0.624 1.000",
                     "overlay 86,244 140,292 tint 0.624 1.000", "bg0 142,246 192,290 tint 0.624 1.000",
                     "overlay 140,244 194,292 tint 0.624 1.000", "bg0 88,294 138,338 tint 0.624 1.000",
                     "overlay 86,292 140,340 tint 0.624 1.000",
                     // The candidates: the readout of the one under the cursor, bright, and the cursor.
                     "panel0 330,10 430,60", "\"P8\" f2 FF00ACFB 500,300 to 516",
                     "bg0 432,198 482,242 tint 0.624 1.000", "overlay 430,196 484,244 tint 0.624 1.000",
                     "bg0 486,198 536,242", "overlay 484,196 538,244", "bg0 432,246 482,290 tint 0.624 1.000",
                     "overlay 430,244 484,292 tint 0.624 1.000", "bg0 486,246 536,290 tint 0.624 1.000",
                     "overlay 484,244 538,292 tint 0.624 1.000", "bg0 432,294 482,338 tint 0.624 1.000",
                     "overlay 430,292 484,340 tint 0.624 1.000", "cursor 483,195 539,245",
                     "\"Cancel Update\" f1 FFD7F4F6 268,400 to 372", "buttons 494,414 506,426"}));
}

// Place 4 is past the crew's three members but still a valid tile, so it gets the cursor and no
// name.
TEST_F(UpdatePage, PickingACrewPlaceFocusesTheLeftSideAndShowsTheChosenCandidate) {
  std::vector<std::string> fe(9);
  // Entry 8 of the text table replaces the built-in label, so the table needs at least nine
  // entries.
  fe[8] = "BACK";
  look.texts["updateteam.txt"] = fe;
  const Strings all = drawn(2, 4, 8);
  // The crew's cursor past its three: an empty readout; the candidates' readout on the chosen one.
  EXPECT_EQ(kovo_game_test::with(all, "\"P"), Strings{"\"P8\" f2 FF00ACFB 500,300 to 516"});
  EXPECT_EQ(kovo_game_test::with(all, "cursor"), Strings{"cursor 85,291 141,341"});
  EXPECT_EQ(kovo_game_test::with(all, "\"BACK\"").size(), 1u);
  // On the offer's question neither side has the cursor; the candidates show their first.
  const Strings asked = drawn(0, 0);
  EXPECT_TRUE(kovo_game_test::with(asked, "cursor").empty());
  EXPECT_EQ(kovo_game_test::with(asked, "\"P"), Strings{"\"P7\" f2 FF00ACFB 500,300 to 516"});
}

// Family 9 doesn't exist and is drawn as panel4, the last one.
TEST_F(UpdatePage, ALayoutColourPastTheFamiliesTakesTheLastAndNoLayoutDrawsNothing) {
  look.layouts[0].elements[0].props[8] = 9;
  EXPECT_EQ(drawn(1, 0).front(), "panel4 10,10 110,60");
  look.layouts[0].class_ = 95;
  EXPECT_TRUE(drawn(1, 0).empty());
  // Restores the class, so that the next empty result comes from the missing prematch alone.
  look.layouts[0].class_ = 96;
  look.prematch.reset();
  EXPECT_TRUE(drawn(1, 0).empty());
}

// Team 5 lists seven ids, one of them past the table of twenty players. Player 9 has a last name,
// while player 10 has only blanks.
struct JoinPage : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::art::Art art;
  void SetUp() override {
    fonts();
    prematch();
    disc.teams.resize(29);
    disc.players.resize(20);
    for (std::size_t id = 0; id < 20; ++id) disc.players[id].firstName = "N" + std::to_string(id);
    disc.teams[5].players = {1, 2, 30, 3, 4, 5, 6};
    disc.players[9].lastName = "LEE";
    disc.players[10].lastName = "  ";
  }
  // The joiner is an index into the players and may be absent; the cursor is an index into the
  // teams.
  Strings drawn(std::optional<std::size_t> joiner, std::uint64_t cursor) {
    const kovo_game::chooseteam::Context c{look, labels, images, art, disc, named("white")};
    return dump(kovo_game::join_view::pieces(c, joiner, cursor, 0));
  }
};

// Id 30 is skipped without leaving a gap: the five names stand 20 apart, from 231 to 311. Id 6
// would be the sixth and is left out.
TEST_F(JoinPage, TheJoinerTheJoinWordAndTheSlotsTeam) {
  const Strings all = drawn(9, 5);
  // The panel on the right in person 0's colour, then the names; the team's fifth valid member
  // is its last shown (record 30 is past the table).
  EXPECT_EQ(kovo_game_test::with(all, "panel1").size(), 4u);
  EXPECT_EQ(kovo_game_test::with(all, "\"N"),
            (Strings{"\"N9\" f2 FF00ACFB 66,110 to 82", "\"N1\" f2 FF00ACFB 67,231 to 83",
                     "\"N2\" f2 FF00ACFB 67,251 to 83", "\"N3\" f2 FF00ACFB 67,271 to 83",
                     "\"N4\" f2 FF00ACFB 67,291 to 83", "\"N5\" f2 FF00ACFB 67,311 to 83"}));
  EXPECT_EQ(kovo_game_test::with(all, "\"LEE\""), Strings{"\"LEE\" f2 FF00ACFB 66,131 to 90"});
  EXPECT_EQ(kovo_game_test::with(all, "\"Joins:\""), Strings{"\"Joins:\" f2 FFBBDCDC 67,204 to 107"});
}

// A last name of blanks counts as none, so the first name moves from 110 down to 131, where "LEE"
// stood above. Cursor 30 is past the 29 teams and adds no names.
TEST_F(JoinPage, AJoinerWithoutALastNameStandsOnTheMiddleLine) {
  EXPECT_EQ(kovo_game_test::with(drawn(10, 30), "\"N"), Strings{"\"N10\" f2 FF00ACFB 66,131 to 90"});
  // No joiner and an empty slot: the word alone.
  const Strings none = drawn(std::nullopt, 30);
  EXPECT_TRUE(kovo_game_test::with(none, "\"N").empty());
  EXPECT_EQ(kovo_game_test::with(none, "\"Joins:\"").size(), 1u);
}

}  // namespace
}  // namespace update_join_pages_test

// The tournament bracket: its plan (slot colours and plates, marks, the lit path, headings), the
// page drawn from it over layouts 88, 89 and 94, the career pages' text and picture helpers, and
// the screen art cut at start-up.
#include "kovo_game/pages/career/bracket_view.hpp"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_game/menu/draw/screens.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "testkit/art/ssh_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace bracket_view_test {
namespace {

namespace bv = kovo_game::bracket_view;
using bv::Heading;
using bv::Plan;
using kovo_game_test::element;
using kovo_game_test::with;
using kovo_sim::career::bracket::Bracket;
using kovo_sim::career::bracket::Entrant;
using Strings = std::vector<std::string>;
using Marks = std::vector<std::pair<std::uint32_t, bool>>;
using Headings = std::vector<std::pair<std::uint32_t, Heading>>;
using Lit = std::vector<std::uint32_t>;

// --- The plan ----------------------------------------------------------------------------------

// A fresh bracket of eight crews, the user against crew 42 in slot 0.
Bracket fresh(std::uint8_t shape) { return Bracket(shape, false, 0, 40); }

// Pins the plan of an untouched single knock-out. Eight crews give four games, then two, then a
// final, so seven games of two sides make fourteen slot entries. The list runs round by round and
// side 0 before side 1, and later tests index it by that order: entry 8 is element 210, the first
// place of the second round.
TEST(BracketPlan, AFreshSingleKnockOutLightsOnlyTheUsersFirstGame) {
  const Plan p = bv::plan(fresh(0));
  EXPECT_EQ(p.layout, 88u);
  std::vector<std::uint32_t> elements;
  for (const auto& s : p.slots) elements.push_back(s.element);
  EXPECT_EQ(elements, (std::vector<std::uint32_t>{110, 111, 120, 121, 130, 131, 140, 141, 210, 211, 220, 221,
                                                  310, 311}));
  // The last two values are the name's colour and the state. The state is also the number of the
  // plate drawn under the name: the page test for this same bracket expects plate4 at 110 and
  // plate1 at 111. State 4 is the user with a game to play, state 1 his opponent in it.
  EXPECT_EQ(p.slots[0], (bv::SlotPlan{Entrant::user(), 110, true, 0xFF3FD0FF, 4}));
  EXPECT_EQ(p.slots[1], (bv::SlotPlan{Entrant::cpu(42), 111, true, 0xFFB7A388, 1}));
  // The places of the other games, filled or still open, share state 0 and stay unlit, so a change
  // that lights a game between two computer crews fails here.
  for (std::size_t i = 2; i < p.slots.size(); ++i) {
    EXPECT_FALSE(p.slots[i].lit) << i;
    EXPECT_EQ(p.slots[i].state, 0) << i;
  }
  EXPECT_TRUE(p.marks.empty());
  EXPECT_TRUE(p.lit.empty());
  EXPECT_FALSE(p.champion);
  EXPECT_EQ(
      p.headings,
      (Headings{{20, Heading::Current}, {21, Heading::Ahead}, {22, Heading::Ahead}, {23, Heading::Ahead}}));
}

// Records the user's win first and the neighbouring game second, because the plan differs between
// the two moments: after the first he has no opponent yet, after the second his game in the next
// round can be played.
TEST(BracketPlan, AWonFirstGameMarksAndLightsItsPath) {
  Bracket b = fresh(0);
  b.record(0, 0);
  const Plan p = bv::plan(b);
  // A mark pairs an element with a flag that is false when side 0 won and true when side 1 won.
  // The user sits on side 0 of slot 0, so his win gives 510 with false.
  EXPECT_EQ(p.marks, (Marks{{510, false}}));
  EXPECT_EQ(p.lit, (Lit{3334}));
  // Once the game is decided the user moves from state 4 to 3 and his beaten opponent from 1 to 2,
  // each with a new colour.
  EXPECT_EQ(p.slots[0], (bv::SlotPlan{Entrant::user(), 110, true, 0xFF0671F8, 3}));
  EXPECT_EQ(p.slots[1], (bv::SlotPlan{Entrant::cpu(42), 111, true, 0xFF5D201A, 2}));
  // The user waits for slot 1: no game of his is current, round 0 is not over.
  EXPECT_EQ(p.headings[0], (std::pair{20u, Heading::Ahead}));
  b.record(1, 1);
  const Plan next = bv::plan(b);
  // A game without the user is coloured by its result too: side 1 won, so crew 43 gets the loser's
  // state 2 while crew 44 keeps state 0 with a winner's colour.
  EXPECT_EQ(next.slots[2], (bv::SlotPlan{Entrant::cpu(43), 120, true, 0xFF5D201A, 2}));
  EXPECT_EQ(next.slots[3], (bv::SlotPlan{Entrant::cpu(44), 121, true, 0xFF99463E, 0}));
  // The user now appears twice. Entry 0 keeps his finished game, and entry 8, element 210, has him
  // in state 4 again because slot 1 has produced his opponent.
  EXPECT_EQ(next.slots[8], (bv::SlotPlan{Entrant::user(), 210, true, 0xFF3FD0FF, 4}));
  EXPECT_EQ(next.headings[1], (std::pair{21u, Heading::Current}));
}

// Follows one series through one win each and then the deciding game. The last digit of a mark
// counts the games from 0, so 510, 511 and 512 are the three games of slot 0.
TEST(BracketPlan, ABestOfThreeMarksEveryGameOfTheSeries) {
  Bracket b = fresh(3);
  b.record(0, 0);
  b.record(0, 1);
  Plan p = bv::plan(b);
  EXPECT_EQ(p.layout, 94u);
  EXPECT_EQ(p.marks, (Marks{{510, false}, {511, true}}));
  EXPECT_EQ(p.slots[0].state, 4);  // still undecided: the game to play
  // Slot 1 of shape 3 is never played; its heading waits for a champion.
  EXPECT_EQ(
      p.headings,
      (Headings{{20, Heading::Current}, {21, Heading::Ahead}, {22, Heading::Ahead}, {23, Heading::Ahead}}));
  // The second win for side 0 decides the series. In this shape slot 0 is the whole tournament, so
  // the same call makes the user champion, lights 3340 and moves the current heading from 20 to
  // 23.
  b.record(0, 0);
  p = bv::plan(b);
  EXPECT_EQ(p.marks, (Marks{{510, false}, {511, true}, {512, false}}));
  EXPECT_EQ(p.champion, Entrant::user());
  EXPECT_EQ(p.lit, (Lit{3340}));
  EXPECT_EQ(
      p.headings,
      (Headings{{20, Heading::Done}, {21, Heading::Done}, {22, Heading::Done}, {23, Heading::Current}}));
}

// Two straight wins settle the series, so two marks are expected and no 512. The lit piece is
// 3339, where the shape tested just above lights 3340 for the same kind of series.
TEST(BracketPlan, TheBestOfThreeSemiFinalLightsItsPiece) {
  Bracket b = fresh(4);
  b.record(0, 0);
  b.record(0, 0);
  const Plan p = bv::plan(b);
  EXPECT_EQ(p.lit, (Lit{3339}));
  EXPECT_EQ(p.marks, (Marks{{510, false}, {511, false}}));
}

// The double knock-out's ways to the title: each step is (slot, winning side).
struct DoubleRun {
  // Becomes the suffix of the generated test's name, so it has to be unique in the suite and made
  // of characters that are valid in an identifier.
  const char* name;
  // Played in the order given. The order matters because a game's entrants come from the results
  // of earlier ones: slots 0 and 1 have to be recorded before slot 8 has its two sides.
  std::vector<std::pair<std::size_t, std::size_t>> games;
  // Compared as a whole list, so an extra piece, a lacking one or a changed order fails the run.
  Lit lit;
};

class DoubleKnockOut : public testing::TestWithParam<DoubleRun> {};

// Plays the run, then checks that the user holds the title before looking at the path; the
// assertion stops the test there, since the lit list would mean nothing for another champion.
TEST_P(DoubleKnockOut, LightsThePathItTook) {
  Bracket b = fresh(2);
  for (const auto& [slot, side] : GetParam().games) b.record(slot, side);
  const Plan p = bv::plan(b);
  EXPECT_EQ(p.layout, 89u);
  ASSERT_EQ(p.champion, Entrant::user());
  EXPECT_EQ(p.lit, GetParam().lit);
  // Heading 20 comes last in this layout and belongs to the champion. It is current because the
  // user took the title; the loop below stops one short of it and expects the earlier headings to
  // be done.
  EXPECT_EQ(p.headings.back(), (std::pair{20u, Heading::Current}));
  for (std::size_t i = 0; i + 1 < p.headings.size(); ++i) EXPECT_EQ(p.headings[i].second, Heading::Done) << i;
}

// In the losers' run the user starts on side 0 of slot 0 and loses there, and he reaches the final
// on side 1, which is why slot 12 is recorded with side 1 as the winner. In the other run he stays
// on side 0 throughout.
INSTANTIATE_TEST_SUITE_P(
    Runs, DoubleKnockOut,
    testing::Values(
        // Lost the first game, won the losers' game (slot 2 from side 0), the losers' final (slot 9
        // from side 0) and the final: 3343 comes in below, never 3340, 3341 or 3347.
        DoubleRun{"LosersSide",
                  {{0, 1}, {1, 0}, {2, 0}, {8, 0}, {9, 0}, {12, 1}},
                  {3343, 3353, 3354, 3355, 3356, 3357, 3358, 3359, 3360, 3361}},
        DoubleRun{"WinnersSide",
                  {{0, 0}, {1, 0}, {8, 0}, {12, 0}},
                  {3334, 3335, 3336, 3337, 3338, 3339, 3340, 3341, 3342, 3347, 3352}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the two ways out of the first game. Slot 1 is recorded in both brackets because the
// user's next opponent comes from it: its winner if he won, its loser if he lost. With that
// opponent known, the current heading is 28 after a win and 27 after a defeat.
TEST(BracketPlan, HeadingTwentyEightConcernsOnlyTheWinnersFinal) {
  Bracket winners = fresh(2);
  winners.record(0, 0);
  winners.record(1, 0);
  EXPECT_EQ(bv::plan(winners).headings, (Headings{{28, Heading::Current},
                                                  {27, Heading::Ahead},
                                                  {22, Heading::Ahead},
                                                  {23, Heading::Ahead},
                                                  {20, Heading::Ahead}}));
  Bracket losers = fresh(2);
  losers.record(0, 1);
  losers.record(1, 0);
  const Plan p = bv::plan(losers);
  EXPECT_EQ(p.headings[0], (std::pair{28u, Heading::Ahead}));
  EXPECT_EQ(p.headings[1], (std::pair{27u, Heading::Current}));
  // A defeat lights a path as well: in the double knock-out it leads on to the losers' side, so
  // the pieces into that game are lit even though the user has not won yet.
  EXPECT_EQ(p.lit, (Lit{3356, 3357, 3358}));
  EXPECT_EQ(p.marks, (Marks{{510, true}}));
}

// The user loses his first game and the rest is played out without him. Even the champion's
// heading ends as done, where it is current when the user holds the title, and nothing is lit
// because he won no game.
TEST(BracketPlan, AnotherChampionLeavesEveryHeadingDone) {
  Bracket b = fresh(0);
  b.record(0, 1);
  b.play_out(2);
  const Plan p = bv::plan(b);
  ASSERT_TRUE(p.champion);
  EXPECT_NE(*p.champion, Entrant::user());
  EXPECT_TRUE(p.lit.empty());
  for (const auto& [element, h] : p.headings) EXPECT_EQ(h, Heading::Done) << element;
}

// The user wins three games, in slots 0, 8 and 12, and three pieces are lit, but four marks are
// expected: the title adds 810 after the others.
TEST(BracketPlan, ASingleKnockOutChampionGetsTheFinalMark) {
  Bracket b = fresh(0);
  b.record(0, 0);
  b.record(1, 0);
  b.record(8, 0);
  // The games on the other side of the bracket have to be finished before slot 12, since the
  // user's opponent in the final comes from them.
  b.play_out(2);
  b.record(12, 0);
  const Plan p = bv::plan(b);
  EXPECT_EQ(p.marks, (Marks{{510, false}, {610, false}, {710, false}, {810, false}}));
  EXPECT_EQ(p.lit, (Lit{3334, 3335, 3336}));
}

// --- The page ----------------------------------------------------------------------------------

// Every element of the three layouts at a place that names it: slot names at (E, 1) and their
// plates (E + 1000) at (E, 2), marks at (id, 3), headings at (id, 4), the other roles at (id, 5);
// every text element shows line id % 256 of the page's file, "T<line>".
struct BracketPage : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Story story;
  bv::ScreenArt art;

  static kovo_assets::font::Element text_element(std::uint32_t id, std::int16_t y,
                                                 std::map<std::uint16_t, std::uint32_t> props = {}) {
    // Property 14 carries the number of the text line in its low byte, next to the 0x2000 flag.
    // Using the element's own id means the text on screen tells which element it came from: id 47
    // shows "T47".
    props[14] = 0x2000u | (id & 0xFF);
    return element(id, static_cast<std::int16_t>(id), y, std::move(props));
  }

  // Builds one layout out of the ids it is given. Slot places, plates and marks are the same in
  // all three layouts; the headings, roles and button glyphs differ, so a page that mixes up two
  // layouts draws at the wrong places.
  static kovo_assets::font::Layout layout(std::int32_t number, std::vector<std::uint32_t> headings,
                                          std::vector<std::uint32_t> roles,
                                          std::vector<std::uint32_t> glyphs) {
    kovo_assets::font::Layout l;
    l.class_ = number;
    // The layout's own number stands in the first element, ahead of anything that is drawn.
    l.elements.push_back(element(static_cast<std::uint32_t>(number), 0, 0, {}, 0));  // the header
    for (std::uint32_t r = 0; r < 4; ++r)
      for (std::uint32_t k = 0; k < 8; ++k)
        for (std::uint32_t side = 0; side < 2; ++side) {
          // Round r, place k and side make the id: r = 1, k = 0, side = 1 gives 200 + 10 + 0 + 1 =
          // 211, and its plate is 1211. The highest slot id is 481, below the marks that start at
          // 510, and the plates start at 1110, above the marks' end at 899, so the ranges never
          // meet.
          const std::uint32_t e = (r + 1) * 100 + 10 + 10 * k + side;
          l.elements.push_back(element(e, static_cast<std::int16_t>(e), 1));
          l.elements.push_back(element(e + 1000, static_cast<std::int16_t>(e), 2));
        }
    for (std::uint32_t m = 510; m < 900; ++m)
      l.elements.push_back(element(m, static_cast<std::int16_t>(m), 3));
    for (std::uint32_t h : headings) l.elements.push_back(text_element(h, 4));
    for (std::uint32_t r : roles) l.elements.push_back(text_element(r, 5));
    for (std::uint32_t g : glyphs) l.elements.push_back(element(g, static_cast<std::int16_t>(g), 6));
    return l;
  }

  void SetUp() override {
    fonts();
    // The order of the headings follows the plan's order for each layout: 89 lists 28, 27, 22, 23,
    // 20 just as the double knock-out's plan does.
    look.layouts = {
        layout(88, {20, 21, 22, 23}, {47, 33, 24, 44, 43, 45}, {42, 41, 46}),
        layout(89, {28, 27, 22, 23, 20}, {29, 26, 36, 37, 35, 21, 25}, {34, 32, 33}),
        layout(94, {20, 21, 22, 23}, {25, 24, 3, 26, 33, 2, 34}, {1, 0, 35}),
    };
    // The three layouts read their lines from three files, all filled alike. Sixty lines cover the
    // highest text element, 47, so each id has a line to show.
    for (const char* file : {"singleko.txt", "doubleko.txt", "bestof3.txt"}) {
      auto& lines = look.texts[file];
      for (int i = 0; i < 60; ++i) lines.push_back(fmt::format("T{}", i));
    }
    kovo_game::look::ButtonAtlas buttons;
    buttons.image = named("buttons");
    look.buttons = buttons;
    // Three numbered pictures are the fewest the page accepts, and it cuts the marks and the
    // trophy from the last of them. The five plates are indexed by a slot's state, 0 to 4.
    art.numbered = {named("n0"), named("n1"), named("n2")};
    for (int s = 0; s < 5; ++s) art.plates.push_back(named(fmt::format("plate{}", s)));
    art.white = named("white");
    // Thirty teams leave number 40 past the end of the table and number 12 inside it, which the
    // naming test relies on. The 240 players make room for number 234, the user's.
    disc.teams.resize(30);
    for (std::size_t t = 0; t < disc.teams.size(); ++t) disc.teams[t].nickname = fmt::format("NICK{}", t);
    disc.players.resize(240);
    disc.players[234].firstName = "ZED";
    disc.players[234].lastName = "ONE";
    story.crew = {234};
    story.crew_team.name = "CREW";
  }

  // Shows `b` for event 1.
  Strings drawn(const Bracket& b, std::uint64_t cursor = 0) {
    // Replaces the whole list, so a test can draw several brackets in turn and event 1 always has
    // the latest. The look, labels and images stay between calls, which the caching test needs.
    story.brackets = {{1, b}};
    return full(bv::page_pieces(kovo_game::menu::Page::tournament(1), cursor, look, labels, images, art,
                                story, disc));
  }
  // The dump with the piece's source rectangle, when it has one.
  Strings full(const std::vector<kovo_game::look::Piece>& pieces) const {
    Strings out;
    for (const auto& p : pieces) {
      std::string s = dump(p);
      // Two cuts of one picture may land on equal rectangles, so the source is added to tell them
      // apart: a won and a lost mark differ in nothing else.
      if (p.source)
        s += fmt::format(" from {},{} {},{}", p.source->min.x, p.source->min.y, p.source->max.x,
                         p.source->max.y);
      out.push_back(std::move(s));
    }
    return out;
  }
};

TEST_F(BracketPage, OnlyTheBracketPageIsDrawnHere) {
  for (const auto& page :
       {kovo_game_test::plain(kovo_game::menu::PageKind::MainMenu), kovo_game::menu::Page::city_event(1)})
    EXPECT_TRUE(bv::page_pieces(page, 0, look, labels, images, art, story, disc).empty());
  EXPECT_FALSE(drawn(fresh(0)).empty());
}

// Takes the page's needs away one at a time. Removing layout 88 silences the single knock-out and
// leaves the double one drawn, so the lookup is by layout number and not by position; dropping to
// two pictures then silences that one too.
TEST_F(BracketPage, NeedsItsLayoutAndThreeNumberedPictures) {
  look.layouts.erase(look.layouts.begin());
  EXPECT_TRUE(drawn(fresh(0)).empty());
  EXPECT_FALSE(drawn(fresh(2)).empty());
  art.numbered.pop_back();
  EXPECT_TRUE(drawn(fresh(2)).empty());
}

TEST_F(BracketPage, AFreshBracketLightsTheUsersGame) {
  // In the dumps a letter is 8 units wide and a plate 125 by 32, so "CREW" at 110 ends at 142 and
  // its plate at 235.
  const Strings all = drawn(fresh(0));
  // The first eight pieces: slot 0 (the user, then his opponent), slot 1, plate before name.
  EXPECT_EQ(Strings(all.begin(), all.begin() + 8),
            (Strings{"plate4 110,2 235,34", "\"CREW\" f1 FF3FD0FF 110,1 to 142", "plate1 111,2 236,34",
                     "\"Team 2\" f1 FFB7A388 111,1 to 159", "plate0 120,2 245,34",
                     "\"Team 3\" f1 FFA8B0B0 120,1 to 168", "plate0 121,2 246,34",
                     "\"Team 4\" f1 FFA8B0B0 121,1 to 169"}));
  // Slot 3 holds the lowest crew, 41; the later rounds' places are open: plates only.
  EXPECT_EQ(with(all, "\"Team 1\""), Strings{"\"Team 1\" f1 FFA8B0B0 140,1 to 188"});
  EXPECT_EQ(with(all, "plate0 210"), Strings{"plate0 210,2 335,34"});
  EXPECT_EQ(with(all, "plate0 47"), Strings{"plate0 47,5 172,37"});
  // The current heading is drawn in the same colour as the user's name, FF3FD0FF. The one ahead
  // has its own colour, and the champion test below shows a third for headings that are done.
  EXPECT_EQ(with(all, "\"T20\""), Strings{"\"T20\" f2 FF3FD0FF 20,4 to 44"});
  EXPECT_EQ(with(all, "\"T21\""), Strings{"\"T21\" f2 FFD7F4F6 21,4 to 45"});
  EXPECT_EQ(with(all, "\"T33\""), Strings{"\"T33\" f2 FFB7A388 33,5 to 57"});
  EXPECT_TRUE(with(all, "\"T24\"").empty());  // no champion, no caption
  // Button rows 0 to 2: glyphs 3, 8 and 2, the cursor's row in white.
  EXPECT_EQ(with(all, "buttons"), (Strings{"buttons 29.5,-6.5 54.5,18.5 from 35,51 60,76",
                                           "buttons 25,-6.5 57,18.5 from 128,51 160,76",
                                           "buttons 33.5,-6.5 58.5,18.5 from 3,51 28,76"}));
  EXPECT_EQ(with(all, "\"T44\""), Strings{"\"T44\" f1 FFFFFFFF 44,5 to 68"});
  EXPECT_EQ(with(all, "\"T43\""), Strings{"\"T43\" f1 FFB7A388 43,5 to 67"});
}

// A computer crew's number is its id less the lowest id in the bracket, plus 1: with 101 as the
// lowest, 102 is team 2 and 105 is team 5.
TEST_F(BracketPage, ComputerCrewsCountFromTheLowestInTheBracket) {
  Bracket b = fresh(0);
  b.slots[0].sides = {Entrant::cpu(102), Entrant::cpu(101)};
  b.slots[1].sides = {Entrant::cpu(105), Entrant::user()};
  // Slots 2 and 3 are emptied because the fresh bracket holds crew 41 there. Left in, it would be
  // the lowest, and crew 101 would count as 101 - 41 + 1 = 61.
  b.slots[2].sides = {Entrant::open(), Entrant::open()};
  b.slots[3].sides = {Entrant::open(), Entrant::open()};
  Strings all = drawn(b);
  EXPECT_EQ(with(all, "\"Team "),
            (Strings{"\"Team 2\" f1 FFA8B0B0 110,1 to 158", "\"Team 1\" f1 FFA8B0B0 111,1 to 159",
                     "\"Team 5\" f1 FFB7A388 120,1 to 168"}));
  look.texts["common.txt"].assign(43, "");
  look.texts["common.txt"][42] = "CREW %1d OF %1d";
  all = drawn(b);
  EXPECT_EQ(with(all, "\"CREW 5 OF 5\"").size(), 1u);
  EXPECT_EQ(with(all, "\"CREW 1 OF 1\"").size(), 1u);
}

TEST_F(BracketPage, ATeamPastTheTableIsNamedByItsNumber) {
  Bracket b(0, true, 40, 7);  // the boss of team 40 in slot 3
  b.slots[2].sides[0] = Entrant::of_team(12);
  const Strings all = drawn(b);
  EXPECT_EQ(with(all, "\"Team 40\""), Strings{"\"Team 40\" f1 FFA8B0B0 140,1 to 196"});
  EXPECT_EQ(with(all, "\"NICK12\""), Strings{"\"NICK12\" f1 FFA8B0B0 130,1 to 178"});
}

// The name is sought in three steps: the crew's own name, then the first and last name of the
// crew's player, then none. In the last case the name piece drops out, so the opponent's plate
// moves up to index 1.
TEST_F(BracketPage, TheUsersNameFallsBackToHisPlayerThenToNothing) {
  story.crew_team.name.clear();
  EXPECT_EQ(drawn(fresh(0))[1], "\"ZED ONE\" f1 FF3FD0FF 110,1 to 166");
  story.crew.clear();
  const Strings all = drawn(fresh(0));
  EXPECT_EQ(all[0], "plate4 110,2 235,34");
  EXPECT_EQ(all[1], "plate1 111,2 236,34");  // no name, the plate stays
}

// Draws a finished series with the cursor on row 2. The middle row is gone, but the rows keep
// their numbers: "T34" is still the white one, so the cursor must not be renumbered when a row is
// hidden.
TEST_F(BracketPage, AChampionDropsTheMiddleRowAndShowsTheCaption) {
  Bracket b = fresh(3);
  b.record(0, 0);
  b.record(0, 0);
  const Strings all = drawn(b, 2);
  // The user as champion: plate 4 and his colour; the trophy piece and the marks from image 2.
  EXPECT_EQ(with(all, "plate4 25"), Strings{"plate4 25,5 150,37"});
  EXPECT_EQ(with(all, "\"CREW\" f1 FF3FD0FF 24"), Strings{"\"CREW\" f1 FF3FD0FF 24,5 to 56"});
  EXPECT_EQ(with(all, "n2"),
            (Strings{"n2 383,236 424,269 from 208,7 249,40", "n2 510,3 540,33 from 171,7 201,37",
                     "n2 511,3 541,33 from 171,7 201,37"}));
  EXPECT_EQ(with(all, "\"T26\""), Strings{"\"T26\" f1 FF00ACFB 26,5 to 50"});
  EXPECT_EQ(with(all, "buttons").size(), 2u);
  EXPECT_TRUE(with(all, "\"T2\"").empty());
  EXPECT_EQ(with(all, "\"T33\""), Strings{"\"T33\" f1 FFB7A388 33,5 to 57"});
  EXPECT_EQ(with(all, "\"T34\""), Strings{"\"T34\" f1 FFFFFFFF 34,5 to 58"});
  EXPECT_EQ(with(all, "\"T23\""), Strings{"\"T23\" f2 FF3FD0FF 23,4 to 47"});
  EXPECT_EQ(with(all, "\"T20\""), Strings{"\"T20\" f2 FFBBDCDC 20,4 to 44"});
}

TEST_F(BracketPage, TheDoubleKnockOutsPathIsDrawnInStrokes) {
  Bracket b = fresh(2);
  b.record(0, 1);
  const Strings all = drawn(b);
  // Each stroke is 3 units thick, and neighbours overlap where they meet: the upright one covers
  // 235.5 to 238.5 across, inside the first stroke's 233.5 to 256.5, so the corners have no gap.
  EXPECT_EQ(with(all, "white"), (Strings{"white 233.5,154.5 256.5,157.5 tint 0.973 1.000",
                                         "white 235.5,152.5 238.5,191.5 tint 0.973 1.000",
                                         "white 217.5,188.5 237.5,191.5 tint 0.973 1.000"}));
  EXPECT_EQ(with(all, "n2"), Strings{"n2 510,3 540,33 from 136,7 166,37"});
}

// The user's plate and colour after a defeat are the same as after a win, state 3. The result
// shows in the mark, cut from 136,7 here and from 171,7 for a win.
TEST_F(BracketPage, ALostGameKeepsTheUsersColour) {
  Bracket b = fresh(0);
  b.record(0, 1);
  const Strings all = drawn(b);
  EXPECT_EQ(Strings(all.begin(), all.begin() + 4),
            (Strings{"plate3 110,2 235,34", "\"CREW\" f1 FF0671F8 110,1 to 142", "plate0 111,2 236,34",
                     "\"Team 2\" f1 FF99463E 111,1 to 159"}));
  EXPECT_EQ(with(all, "n2"), Strings{"n2 510,3 540,33 from 136,7 166,37"});
}

// The first drawing fills the label cache and the image store, so both sizes are taken after it.
// If the second drawing rendered a label again, the page would gather new images on every frame.
TEST_F(BracketPage, AnUnchangedPageRendersNoNewLabel) {
  Bracket b = fresh(1);
  b.record(0, 0);
  const Strings first = drawn(b);
  const std::size_t cached = labels.cache.size();
  const std::size_t stored = images.len();
  EXPECT_EQ(drawn(b), first);
  EXPECT_EQ(labels.cache.size(), cached);
  EXPECT_EQ(images.len(), stored);
}

// --- Helpers -----------------------------------------------------------------------------------

struct CareerText : testing::Test, kovo_game_test::PickerDrawing {
  void SetUp() override {
    fonts();
    // One glyph 234 units wide.
    look.fonts[1].glyphs['W'] = {8, 16, 0, 0, 234, 0, 0};
  }
  // Draws one "W" at 300,100 and returns its rectangle. The default limit, 117, is half of the
  // glyph's 234 units, so squeezing halves the width: the picture's 242 units become 121 and its
  // side padding shrinks from 4 to 2. The count is checked without stopping, hence the guard
  // against an empty list.
  kovo_game::look::Rect put(std::uint8_t flags, bool squeeze, float max_width = 117) {
    std::vector<kovo_game::look::Piece> pieces;
    bv::text(pieces, look, labels, images, 1, "W", 300, 100, max_width, 0xFFFFFFFF, std::nullopt, flags,
             squeeze);
    EXPECT_EQ(pieces.size(), 1u);
    return pieces.empty() ? kovo_game::look::Rect{} : pieces[0].rect;
  }
};

TEST_F(CareerText, AWideLabelIsSqueezedAboutItsAnchor) {
  // The picture pads the text by 4 on both sides. Centred, the text (183 to 417) becomes 241.5
  // to 358.5; from x, the text (300 to 534) becomes 300 to 417.
  EXPECT_EQ(put(1, false), (kovo_game::look::Rect{179, 100, 421, 120}));
  EXPECT_EQ(put(1, true), (kovo_game::look::Rect{239.5f, 100, 360.5f, 120}));
  EXPECT_EQ(put(0, true), (kovo_game::look::Rect{298, 100, 419, 120}));
  EXPECT_EQ(put(2, true), (kovo_game::look::Rect{298, 100, 419, 120}));  // bit 1 is not read
  // A limit equal to the text's width leaves it alone; the squeeze starts only beyond it. The
  // padding does not count, as the picture itself is 242 wide.
  EXPECT_EQ(put(1, true, 234), (kovo_game::look::Rect{179, 100, 421, 120}));
  // Bit 2 lifts it by half the font's 16-unit line (the picture is 20 high: the line advance).
  EXPECT_EQ(put(4, false), (kovo_game::look::Rect{296, 92, 538, 112}));
}

TEST_F(CareerText, BlankTextsAndMissingFontsAddNothing) {
  std::vector<kovo_game::look::Piece> pieces;
  bv::text(pieces, look, labels, images, 1, "  ", 0, 0, 117, 0xFFFFFFFF, std::nullopt, 0, true);
  bv::text(pieces, look, labels, images, 9, "A", 0, 0, 117, 0xFFFFFFFF, std::nullopt, 0, true);
  EXPECT_TRUE(pieces.empty());
}

TEST_F(CareerText, ALinesWrittenBreaksBecomeSpaces) {
  // The doubled backslash puts two characters, a backslash and an n, into the line, not a line
  // break. Each such pair becomes one space, so two in a row leave two spaces.
  look.texts["singleko.txt"] = {"FINAL", "SEMI\\nFINALS", "A\\n\\nB"};
  EXPECT_EQ(bv::text_of(look, "singleko.txt", 1), "SEMI FINALS");
  EXPECT_EQ(bv::text_of(look, "singleko.txt", 2), "A  B");
  EXPECT_EQ(bv::text_of(look, "singleko.txt", 3), std::nullopt);
  EXPECT_EQ(bv::text_of(look, "bestof3.txt", 0), std::nullopt);
}

// Each pixel carries its own number, low byte in red and high byte in green, so a test can tell
// where a pixel came from. Two bytes are needed because the 120 by 4 picture has 480 pixels. The
// indices are filled in so that a cut which kept them would be noticed.
kovo_assets::ssh::Texture numbered_pixels(std::uint32_t w, std::uint32_t h) {
  kovo_assets::ssh::Texture t;
  t.name = "pic";
  t.width = w;
  t.height = h;
  for (std::uint32_t i = 0; i < w * h; ++i)
    t.rgba.insert(t.rgba.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 7, 255});
  t.indices = std::vector<std::uint8_t>(w * h, 1);
  return t;
}

TEST(CareerPictures, CropCutsToThePictureAndStandUpTurnsIt) {
  const auto wide = numbered_pixels(120, 4);
  // The cut asks for 50 columns from 100, but the picture ends at 120, so 20 are left. A start
  // past the edge, such as 130, gives an empty picture.
  const auto cut = bv::crop(wide, 100, 1, 50, 2);
  EXPECT_EQ(cut.width, 20u);
  EXPECT_EQ(cut.height, 2u);
  EXPECT_EQ(cut.name, "pic");
  EXPECT_FALSE(cut.indices);
  EXPECT_EQ(cut.rgba[0], 220);  // pixel (100, 1) is number 220
  EXPECT_EQ(bv::crop(wide, 130, 0, 50, 2).width, 0u);

  const auto small = numbered_pixels(3, 2);
  const auto up = bv::stand_up(small);
  EXPECT_EQ(up.width, 2u);
  EXPECT_EQ(up.height, 3u);
  EXPECT_FALSE(up.indices);
  // Column c, row r lands at column r, row 2 - c: the top-right pixel (2) is now the top-left.
  const std::vector<std::uint8_t> order{2, 5, 1, 4, 0, 3};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(up.rgba[4 * i], order[i]) << i;
  auto short_pixels = small;
  // Eight bytes hold two of the six pixels the size promises. The turn answers with an empty
  // picture and does not read past the end of the data.
  short_pixels.rgba.resize(8);
  EXPECT_EQ(bv::stand_up(short_pixels).width, 0u);
}

TEST(CareerBrackets, TheShownBracketStaysAsItEnded) {
  kovo_game::story::Story story;
  // Two defeats decide the best-of-three semi-final, so this bracket is over for the user. It is
  // stored second in the list, behind event 5, so the lookup has to go by event number.
  Bracket done = Bracket(4, false, 0, 9);
  done.record(0, 1);
  done.record(0, 1);  // the user is out
  story.brackets = {{5, Bracket(0, false, 0, 1)}, {3, done}};
  EXPECT_EQ(bv::shown(story, 3), done);
  // The story itself no longer answers with the finished bracket for this event, while the page
  // goes on showing it. For an event with no stored bracket the two agree.
  EXPECT_NE(story.tournament(3), done);
  EXPECT_EQ(bv::shown(story, 2), story.tournament(2));
  EXPECT_THROW((void)bv::shown(story, 17), kovo_base::Panic);
}

TEST(CareerBrackets, TheMenuTakesTheShapeOfTheShownBracket) {
  kovo_game::story::Story story;
  const std::uint8_t fresh_shape = story.tournament(3).shape;
  // Takes a shape that differs from the one the story offers now, so the comparison at the end can
  // tell the stored bracket from a new one.
  Bracket done(fresh_shape == 0 ? 3 : 0, false, 0, 9);
  while (!done.decided(0)) done.record(0, 1);  // the user is out
  story.brackets = {{3, done}};
  ASSERT_EQ(story.tournament(3).shape, fresh_shape);
  EXPECT_EQ(kovo_game::menu::tournament_shape(story, 3), done.shape);
  EXPECT_THROW((void)kovo_game::menu::tournament_shape(story, 17), kovo_base::Panic);
}

// --- Screen art --------------------------------------------------------------------------------

using Colour = std::array<std::uint8_t, 4>;

// A picture whose every third pixel has the plate colour (alpha by column), the rest numbered.
Colour plate_pixel(int x, int y) {
  // The plate colour cannot turn up by chance among the numbered pixels: their green is the row,
  // below 40, and never 74. Their blue is the same 156, so a recolour that matched on blue alone
  // would spoil them. The changing alpha shows whether it survives.
  if ((x + y) % 3 == 0) return {66, 74, 156, std::uint8_t(x % 129)};
  return {std::uint8_t(x), std::uint8_t(y), 156, 128};
}

// A picture of a single colour. The tests tell such pictures apart by size, so a test that cares
// which one was taken gives it a size of its own.
kovo_testkit::SshEntry picture(std::string name, std::uint16_t w = 4, std::uint16_t h = 4,
                               std::vector<std::array<std::int32_t, 4>> frames = {}) {
  return kovo_game_test::direct(
      std::move(name), w, h,
      [](int, int) {
        return Colour{1, 2, 3, 128};
      },
      frames);
}

class ScreenArtStart : public testing::Test {
 protected:
  void SetUp() override {
    // Sends the log to a stream the tests can read: some expect it to be empty, others look for a
    // message. The sink refers to a member of this fixture, so TearDown removes it before the
    // stream is destroyed.
    engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log_));
    std::vector<std::array<std::int32_t, 4>> frames(35, {0, 0, 2, 2});
    // A frame is x, y, width and height. Number 34, the last of the 35, differs from the rest, and
    // {1, 2, 3, 1} becomes the rectangle from (1, 2) to (4, 3).
    frames[34] = {1, 2, 3, 1};
    screen = {picture("0000"),
              picture("0001"),
              kovo_game_test::direct("0002", 140, 40, plate_pixel),
              picture("0003"),
              picture("0004"),
              picture("0005"),
              picture("0006"),
              picture("0007", 8, 8, frames),
              picture("0008"),
              picture("0009"),
              picture("000a"),
              picture("000b"),
              picture("000c", 150, 72)};
    disc.files["/FE/XACOMMON.BIN"] =
        kovo_game_test::archive({kovo_testkit::ssh_sheet({picture("c0"), picture("c1", 6, 5)})});
    // The backdrop comes from sheet 7. The seven before it hold a smaller picture without a frame,
    // so taking the wrong sheet shows in the width.
    std::vector<std::vector<std::uint8_t>> backdrops(8, kovo_testkit::ssh_sheet({picture("b", 4, 4)}));
    backdrops[7] = kovo_testkit::ssh_sheet({picture("map", 64, 64, {{10, 12, 30, 20}})});
    disc.files["/FE/XAFEBGEX.BIN"] = kovo_game_test::archive(backdrops);
  }
  void TearDown() override { engine::log::set_sink(nullptr); }

  std::optional<bv::ScreenArt> made() {
    // Writes the screen sheet at the moment of the call, so a test changes `screen` first and then
    // calls this. Until then the disc has no such file.
    disc.files["/FE/XAFESCRN.BIN"] = kovo_game_test::archive({kovo_testkit::ssh_sheet(screen)});
    auto iso = disc.open();
    return bv::make(iso, images);
  }
  const engine::Image& image(const bv::ImageHandle& h) const {
    const auto* i = images.get(h);
    if (i == nullptr) throw std::runtime_error("no image");
    return *i;
  }

  kovo_testkit::FrontEndDisc disc;
  std::vector<kovo_testkit::SshEntry> screen;
  engine::Assets<engine::Image> images;
  std::ostringstream log_;
};

TEST_F(ScreenArtStart, CutsEveryPicture) {
  const auto art = made();
  ASSERT_TRUE(art);
  EXPECT_EQ(log_.str(), "");
  ASSERT_EQ(art->numbered.size(), 13u);
  for (const auto& h : art->numbered) EXPECT_TRUE(h);
  EXPECT_EQ(image(art->numbered[12]).width, 150u);
  ASSERT_EQ(art->banners.size(), 2u);
  // The banners are 33 wide and 136 and 137 high, while the widest picture, 000c, is only 72 high:
  // they are cut lying down and then turned upright.
  EXPECT_EQ(image(art->banners[0]).width, 33u);
  EXPECT_EQ(image(art->banners[0]).height, 136u);
  EXPECT_EQ(image(art->banners[1]).height, 137u);
  ASSERT_TRUE(art->common);
  EXPECT_EQ(image(*art->common).width, 6u);
  EXPECT_EQ(image(art->white).rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
  ASSERT_TRUE(art->backdrop);
  EXPECT_EQ(image(art->backdrop->first).width, 64u);
  EXPECT_EQ(art->backdrop->second.min, glm::vec2(10, 12));
  EXPECT_EQ(art->backdrop->second.max, glm::vec2(40, 32));
  ASSERT_TRUE(art->mark);
  EXPECT_EQ(art->mark->min, glm::vec2(1, 2));
  EXPECT_EQ(art->mark->max, glm::vec2(4, 3));
}

TEST_F(ScreenArtStart, PlatesAreTheCutAndItsFourRecolours) {
  const auto art = made();
  ASSERT_TRUE(art);
  ASSERT_EQ(art->plates.size(), 5u);
  // The reference: the decoded picture 0002 itself, pixel by pixel.
  auto iso = disc.open();
  // Reads the file that made() wrote above, so that call has to come first. Comparing with the
  // decoded picture keeps the test independent of what encoding does to colours and alpha.
  const auto sheets = kovo_assets::fe::read(iso, "/FE/XAFESCRN.BIN");
  ASSERT_TRUE(sheets);
  const auto& source = (*sheets)[0].textures[2];
  // The first entry is the plate colour itself, so plate 0 is the plain cut and the other four
  // replace that colour.
  const std::array<std::array<std::uint8_t, 3>, 5> to{
      {{66, 74, 156}, {140, 165, 181}, {25, 33, 91}, {255, 115, 0}, {255, 214, 58}}};
  std::size_t keyed = 0;
  for (std::size_t k = 0; k < 5; ++k) {
    const engine::Image& plate = image(art->plates[k]);
    ASSERT_EQ(plate.width, 125u);
    ASSERT_EQ(plate.height, 32u);
    for (std::uint32_t y = 0; y < 32; ++y)
      for (std::uint32_t x = 0; x < 125; ++x) {
        // The cut starts at column 4, row 6 of the source. Its far corner, 129 by 38, stays within
        // the 140 by 40 picture.
        const std::uint8_t* s = &source.rgba[((y + 6) * source.width + x + 4) * 4];
        std::array<std::uint8_t, 4> want{s[0], s[1], s[2], s[3]};
        if (s[0] == 66 && s[1] == 74 && s[2] == 156) {
          want = {to[k][0], to[k][1], to[k][2], s[3]};
          keyed += k == 0 ? 1 : 0;
        }
        const std::uint8_t* got = plate.pixel(x, y);
        ASSERT_EQ((std::array<std::uint8_t, 4>{got[0], got[1], got[2], got[3]}), want)
            << "plate " << k << " at " << x << "," << y;
      }
  }
  // Guards against an empty comparison. About a third of the 4000 pixels, some 1333, carry the
  // plate colour; if decoding had altered it, no pixel would match and the recolours would go
  // untested.
  EXPECT_GT(keyed, 1000u);
}

TEST_F(ScreenArtStart, MissingPicturesLeaveTheirPartsOut) {
  // Three pictures, 0000, 0001 and 0003: no 0002, 0007 or 000c, and 0003 is never reached.
  screen = {picture("0000", 4, 4), picture("0001", 5, 5), picture("0003", 6, 6)};
  // Seven sheets end at number 6, so there is no sheet 7 to take a backdrop from.
  disc.files["/FE/XAFEBGEX.BIN"] = kovo_game_test::archive(
      std::vector<std::vector<std::uint8_t>>(7, kovo_testkit::ssh_sheet({picture("b")})));
  disc.files.erase("/FE/XACOMMON.BIN");
  const auto art = made();
  ASSERT_TRUE(art);
  ASSERT_EQ(art->numbered.size(), 3u);
  EXPECT_EQ(image(art->numbered[0]).width, 4u);
  EXPECT_EQ(image(art->numbered[1]).width, 5u);
  EXPECT_FALSE(art->numbered[2]);  // the engine's default picture
  EXPECT_TRUE(art->plates.empty());
  EXPECT_TRUE(art->banners.empty());
  EXPECT_FALSE(art->common);
  EXPECT_FALSE(art->backdrop);
  EXPECT_FALSE(art->mark);
  // Absent pictures are a normal case: the art is still returned, its parts are left out and
  // nothing is logged.
  EXPECT_EQ(log_.str(), "");
}

TEST_F(ScreenArtStart, TheReputationFrameNeedsThirtyFiveFrames) {
  // With 34 frames the last is number 33, one short of the frame the mark is taken from.
  std::vector<std::array<std::int32_t, 4>> frames(34, {1, 1, 2, 2});
  screen[7] = picture("0007", 8, 8, frames);
  EXPECT_FALSE(made()->mark);
}

// Covers two failures of the one sheet the art cannot do without: the file is not on the disc,
// then it is there with no sheets inside. Both give no art and a logged reason.
TEST_F(ScreenArtStart, WithoutTheScreenSheetThereIsNoArt) {
  auto iso = disc.open();
  EXPECT_FALSE(bv::make(iso, images));
  EXPECT_NE(log_.str().find("bracket art: "), std::string::npos) << log_.str();
  // Clears the first message, so the search below can only find what the second attempt logs.
  log_.str("");
  disc.files["/FE/XAFESCRN.BIN"] = kovo_game_test::archive({});
  auto empty = disc.open();
  EXPECT_FALSE(bv::make(empty, images));
  EXPECT_NE(log_.str().find("bracket art: no sheets"), std::string::npos) << log_.str();
}

}  // namespace
}  // namespace bracket_view_test

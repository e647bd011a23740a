// The user page: its shared texts (thousands commas, percent escapes, lines of several rows, the
// default name, the seat heading, the name keyboard) and the seat columns.
#include "kovo_game/pages/play/users.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/tests/choose_support.hpp"

#include <gtest/gtest.h>

namespace users_test {
namespace {

namespace users = kovo_game::users;
using kovo_game_test::with;
using Column = users::Column;
using Kind = Column::Kind;

// Collects what the page's drawing functions add to pieces, so that a test can compare a text dump
// of them. The functions append (two header calls leave four labels), which is why a test clears
// pieces or makes a second UserPage before it checks another drawing.
struct UserPage : kovo_game_test::PickerDrawing {
  std::vector<kovo_game::look::Piece> pieces;
  users::Art art;

  UserPage() {
    fonts();  // eight fonts, lines 20 apart, glyphs 8 wide
    // After the eight fonts this one has index 8, so 9 in the tests is an index without a font.
    look.fonts.push_back(kovo_game_test::eight_wide_font());
    art.plain = named("plain");
  }
  // A dumped label has its text in quotes and a picture has its bare name, so filtering on the
  // quote mark keeps the labels and drops pieces such as plain and tag.
  std::vector<std::string> labels_drawn() const { return with(dump(pieces), "\""); }
  // Unless told otherwise the page is inactive, has no user records and has its focus on seat 0.
  // Columns and places are paired by position; the third number of a place is the seat's entry.
  void draw(const std::vector<Column>& columns, const std::vector<users::Place>& at,
            const std::vector<kovo_sim::career::records::User>& records = {}, bool active = false,
            std::uint64_t focus = 0) {
    users::pieces_in(pieces, look, labels, images, art, columns, at, records, active, focus, 0);
  }
};

Column of(Kind kind) {
  Column c;
  c.kind = kind;
  return c;
}

TEST(UserTexts, CountsPutACommaBeforeEachGroupOfThree) {
  // 100 and 100,000 check that a full leading group gets no comma in front of it. The last value
  // is the largest a 32-bit count can hold.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "0"}, {100, "100"}, {100000, "100,000"}, {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"}};
  for (const auto& [n, shown] : cases) EXPECT_EQ(users::count(n), shown) << n;
}

TEST(UserTexts, LinesUndoPercentEscapesAndDefaultNamesCountFromOne) {
  kovo_game::look::Look look;
  // With 46 rows the last valid index is 45, so asking for row 99 must give the caller's fallback.
  look.texts["entername.txt"] = std::vector<std::string>(46);
  look.texts["entername.txt"][1] = "100%% sure, 50%%%% off";
  look.texts["entername.txt"][45] = "USER %1d";
  // A run of four percent signs ends as one, not two: halving the run a single time would leave
  // "50%% off".
  EXPECT_EQ(users::line(look, "entername.txt", 1, "x"), "100% sure, 50% off");
  EXPECT_EQ(users::line(look, "entername.txt", 99, "%%1d"), "%1d");  // the fallback too
  // Seats count from 0 and shown numbers from 1, so seat 2 is PLAYER3. Without a look the built-in
  // wording is used; with one, row 45 is the format and its %1d takes the number.
  EXPECT_EQ(users::default_name(nullptr, 2), "PLAYER3");
  EXPECT_EQ(users::default_name(&look, 0), "USER 1");
}

TEST(UserTexts, MultiLineTextsDropSurroundingSpacesOfEachLine) {
  UserPage d;
  // The line break is the two characters backslash and n, not a newline. Trimmed lines are centred
  // on x 100: AB is 2 x 8 = 16 wide and runs from 92 to 108, and C runs from 96 to 104 one line
  // (20) further down.
  users::text(d.pieces, d.look, d.labels, d.images, 0, "  AB \\n C  ", 100.0f, 50.0f, 0xFFBEA088, 1);
  EXPECT_EQ(d.dump(d.pieces),
            (std::vector<std::string>{"\"AB\" f0 FFBEA088 92,50 to 108", "\"C\" f0 FFBEA088 96,70 to 104"}));
  d.pieces.clear();
  users::text(d.pieces, d.look, d.labels, d.images, 9, "AB\\nC", 100.0f, 50.0f, 0xFFBEA088, 1);
  EXPECT_TRUE(d.pieces.empty());  // no such font: nothing drawn
}

TEST(UserTexts, HeaderShiftsSeatOnesNumber) {
  UserPage d;
  // The header is centred 65.5 right of x, half of a 131 wide column: "Player" is 48 wide, so it
  // starts at 165.5 - 24 = 141.5. Seat 0's digit is centred 7 further left, at 158.5, while seat
  // 3's stays on 165.5.
  users::header(d.pieces, d.look, d.labels, d.images, 0, 2, 100.0f, 10.0f);
  users::header(d.pieces, d.look, d.labels, d.images, 3, 2, 100.0f, 10.0f);
  EXPECT_EQ(d.dump(d.pieces), (std::vector<std::string>{
                                  "\"Player\" f2 FFBBDCDC 141.5,28 to 189.5",
                                  "\"1\" f2 FFBBDCDC 154.5,49 to 162.5",
                                  "\"Player\" f2 FFBBDCDC 141.5,28 to 189.5",
                                  "\"4\" f2 FFBBDCDC 161.5,49 to 169.5",
                              }));
}

TEST(NameKeyboard, HighlightsAndEnlargesTheKeyUnderTheCursor) {
  UserPage d;
  users::keyboard(d.pieces, d.labels, d.images, d.look, "ANN", 100.0f, 200.0f, 4, 3);
  const auto dumps = d.dump(d.pieces);
  EXPECT_EQ(dumps[0], "\"ANN\" f0 FF00ACFB 147,194 to 171");
  // DEL at (193, 304): 24 wide and 16 high before the 1.25 enlargement about that point.
  EXPECT_EQ(with(dumps, "\"DEL\""), (std::vector<std::string>{"\"DEL\" f0 FF00ACFB 177,291.5 to 209"}));
  // The quotes in the filter keep ANN out, so this is the A key itself, in the plain colour
  // because the cursor is on DEL.
  EXPECT_EQ(with(dumps, "\"A\"").front(), "\"A\" f7 FFBEA088 106,215 to 114");
  // One piece for the typed name, 26 letters and 3 keys with words on them; unused key cells must
  // not add pieces.
  EXPECT_EQ(dumps.size(), 1u + 26u + 3u);

  d.pieces.clear();
  users::keyboard(d.pieces, d.labels, d.images, d.look, "ANN", 100.0f, 200.0f, 5, 2);  // past DONE
  // Starts at 1 because piece 0 is the typed name, which wears the highlight colour itself. A
  // cursor on an unused cell must light no key.
  for (std::size_t i = 1; i < d.pieces.size(); ++i)
    EXPECT_EQ(d.dump(d.pieces[i]).find("FF00ACFB"), std::string::npos);
}

TEST(NameKeyboard, TypingKeyboardIsTheUserPagesKeys) {
  const auto rows = kovo_game::typing::keyboard('C');
  // Stops the test on a mismatch, because the loops below index both tables by the same row.
  ASSERT_EQ(rows.size(), users::KEYS.size());
  // A row of KEYS may be longer than the typing row and is then padded with empty texts. Where the
  // typing row has ended, the KEYS cell must therefore be empty.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t k = 0; k < users::KEYS[r].size(); ++k)
      EXPECT_EQ(k < rows[r].size() ? rows[r][k] : std::string_view(), users::KEYS[r][k]);
  EXPECT_EQ(kovo_game::typing::keyboard('B').back().front(), "RANDOM");
}

TEST(UserPlaces, FourFitFixedColumnsAndMoreShareTheWidth) {
  // Up to four seats stand at fixed columns, whatever their entries.
  const std::vector<users::Place> fixed{
      {57, 113, 4, 131}, {189, 113, 7, 131}, {321, 113, 1, 131}, {453, 113, 2, 131}};
  // The entries are neither sorted nor consecutive, yet the columns step by 132 (131 wide and a
  // gap of 1) in list order. The entry is carried along and does not move its column.
  const std::vector<std::uint64_t> entries{4, 7, 1, 2};
  for (std::size_t n = 1; n <= entries.size(); ++n)
    EXPECT_EQ(users::places(std::span(entries).first(n)),
              std::vector<users::Place>(fixed.begin(), fixed.begin() + static_cast<std::ptrdiff_t>(n)))
        << n;
  // Six seats share the 528 that four fixed columns take: 528 / 6 = 88 for a seat, 87 wide with a
  // gap of 1, so x runs 57, 145, 233 and on to 497.
  const std::vector<std::uint64_t> six{0, 1, 2, 3, 4, 5};
  const auto p = users::places(six);
  std::vector<float> xs;
  for (const auto& place : p) {
    EXPECT_EQ(place.width, 87.0f);
    xs.push_back(place.x);
  }
  EXPECT_EQ(xs, (std::vector<float>{57, 145, 233, 321, 409, 497}));
  EXPECT_TRUE(users::places({}).empty());
}

TEST(UserRecords, WinningPercentage) {
  // No games at all gives .000 instead of a division by zero. Results round to three places: 1 of
  // 2000 is 0.0005 and shows .001, while 1999 of 2000 is 0.9995 and shows 1.00, which keeps four
  // characters. In the last case the games add up past 32 bits, and a wrapped sum would not give
  // .500.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> cases{
      {0, 0, ".000"},    {5, 0, "1.00"}, {1, 3, ".250"},    {2, 1, ".667"},
      {1999, 1, "1.00"}, {0, 7, ".000"}, {1, 1999, ".001"}, {4294967295u, 4294967295u, ".500"}};
  for (const auto& [w, l, shown] : cases) EXPECT_EQ(users::win_percent(w, l), shown) << w << "-" << l;
}

TEST(UserColumns, FrameWearsTheSeatColourDimmedWithoutAPad) {
  UserPage d;
  d.art.tag = d.named("tag");
  const std::vector<std::uint64_t> seats{1, 2};
  // Empty is a seat without a pad, drawn at half strength; NotJoined is drawn at full.
  d.draw({of(Kind::Empty), of(Kind::NotJoined)}, users::places(seats));
  const auto boxes = with(d.dump(d.pieces), "plain");
  // A column gives 14 frame pieces and then 13 shadow pieces, so index 14 opens the first shadow
  // and index 27 the second column.
  ASSERT_EQ(boxes.size(), 2u * (14u + 13u));
  EXPECT_EQ(boxes[0], "plain 77,113 188,117 tint 0.937 0.500");    // seat 1's top edge at half
  EXPECT_EQ(boxes[14], "plain 77,117 184,119 tint 0.000 0.500");   // the shadow under it
  EXPECT_EQ(boxes[27], "plain 209,113 320,117 tint 0.031 1.000");  // seat 2 at full
  EXPECT_EQ(with(d.dump(d.pieces), "tag"),
            (std::vector<std::string>{"tag 75,113 135,127 tint 0.937 0.500",
                                      "tag 207,113 267,127 tint 0.031 1.000"}));

  // Seat tags of the pre-match art win for seats 0 to 3, untinted.
  UserPage e;
  // Seat 3 has a picture of its own here, but seat 4 is past the end of the four and must fall
  // back to the shared tag with its tint. The filter on "tag" matches both names.
  e.art.seat_tags = std::array{e.named("tag0"), e.named("tag1"), e.named("tag2"), e.named("tag3")};
  e.art.tag = e.named("tag");
  const std::vector<std::uint64_t> far{3, 4};
  e.draw({of(Kind::NotJoined), of(Kind::NotJoined)}, users::places(far));
  EXPECT_EQ(with(e.dump(e.pieces), "tag"),
            (std::vector<std::string>{"tag3 75,113 135,127", "tag 207,113 267,127 tint 0.580 1.000"}));
}

TEST(UserColumns, OnlyAsManyColumnsAsPlaces) {
  UserPage d;
  const std::vector<std::uint64_t> one{0};
  // Three columns meet one place here, and one column meets three places below: the shorter list
  // decides how many are drawn, so neither is read past its end.
  d.draw({of(Kind::NotJoined), of(Kind::NotJoined), of(Kind::NotJoined)}, users::places(one));
  EXPECT_EQ(with(d.dump(d.pieces), "\"Press\"").size(), 1u);
  UserPage e;
  const std::vector<std::uint64_t> three{0, 1, 2};
  e.draw({of(Kind::NotJoined)}, users::places(three));
  EXPECT_EQ(with(e.dump(e.pieces), "\"PRESS\"").size(), 0u);  // "Press" is drawn as asked
  EXPECT_EQ(with(e.dump(e.pieces), "\"Press\"").size(), 1u);
}

TEST(UserColumns, NoPadNamesTheMultitapFromPortThree) {
  UserPage d;
  // Row 4 names the port of seat 1, which is port 2.
  d.look.texts["control_chk_ps2.txt"] = {"", "", "", "", "TWO"};
  const std::vector<std::uint64_t> seats{1, 2};
  d.draw({of(Kind::Empty), of(Kind::Empty)}, users::places(seats));
  const auto texts = d.labels_drawn();
  // Seat 1 takes six lines, 20 apart from y 189 to 289, so index 5 is its last and 6 opens seat
  // 2's column. Seat 2 gets a different message of five lines that ends at y 269 and names port 1.
  EXPECT_EQ(texts[0], "\"Insert an\" f0 FFBEA088 85.5,189 to 157.5");
  EXPECT_EQ(texts[5], "\"port TWO.\" f0 FFBEA088 89.5,289 to 153.5");
  EXPECT_EQ(texts[6], "\"Insert a\" f0 FFBEA088 221.5,189 to 285.5");
  EXPECT_EQ(texts.back(), "\"port 1.\" f0 FFBEA088 229.5,269 to 277.5");
  // Without the port names the port's number stands in the line.
  UserPage bare;
  const std::vector<std::uint64_t> first{1};
  bare.draw({of(Kind::Empty)}, users::places(first));
  const auto lines = bare.labels_drawn();
  EXPECT_EQ(with(lines, "\"port 2.\"").size(), 1u);
  EXPECT_TRUE(with(lines, "%1s").empty());
}

TEST(UserColumns, HeaderFontFollowsTheColumnWidth) {
  UserPage d;
  Column side = of(Kind::Joined);
  // The second place has no column to go with it and draws nothing. The header uses font 2 at
  // width 100 and font 5 at 131.
  d.draw({side}, {{57, 113, 0, 100}, {0, 0, 0, 0}});
  // The first 12 characters are the quoted text and its font, so the position stays out of the
  // check.
  EXPECT_EQ(with(d.labels_drawn(), "\"Player\"").front().substr(0, 12), "\"Player\" f2 ");
  UserPage e;
  e.draw({side}, {{57, 113, 0, 131}});
  EXPECT_EQ(with(e.labels_drawn(), "\"Player\"").front().substr(0, 12), "\"Player\" f5 ");
}

TEST(UserColumns, SideRowsMoveToTheChosenSide) {
  UserPage d;
  d.art.side_marker = d.picture("marker", 50, 30);
  d.art.arrows = kovo_game::look::Mirrored{d.named("up"), d.named("down"), {16, 10}};
  Column undecided = of(Kind::Joined);
  Column away = of(Kind::Joined);
  away.side = 1;
  Column home = of(Kind::Joined);
  home.side = 0;
  d.draw({undecided, away, home}, users::places(std::vector<std::uint64_t>{0, 1, 2}));
  const auto dumps = d.dump(d.pieces);
  // With Y at 113 the marker's top is at Y + 151 while undecided, Y + 68 for away and Y + 208 for
  // home. The chosen row's text then starts 10 below the marker: 181 + 30 = 211 against 221.
  EXPECT_EQ(with(dumps, "marker"),
            (std::vector<std::string>{"marker 97.5,264 147.5,294", "marker 229.5,181 279.5,211",
                                      "marker 361.5,321 411.5,351"}));
  // The arrows belong to the undecided column alone; once a side is chosen they are gone.
  EXPECT_EQ(with(dumps, "up"), (std::vector<std::string>{"up 114.5,236 130.5,246"}));
  EXPECT_EQ(with(dumps, "down"), (std::vector<std::string>{"down 114.5,306 130.5,316"}));
  const auto rows = d.labels_drawn();
  EXPECT_EQ(with(rows, "\"AWAY\"").size(), 3u);
  // Undecided: AWAY at Y + 90 and HOME at Y + 230; the chosen side's row moves 18 down and is lit.
  EXPECT_EQ(with(rows, "\"AWAY\""), (std::vector<std::string>{"\"AWAY\" f2 FFBEA088 106.5,203 to 138.5",
                                                              "\"AWAY\" f2 FF00ACFB 238.5,221 to 270.5",
                                                              "\"AWAY\" f2 FFBEA088 370.5,203 to 402.5"}));
  EXPECT_EQ(with(rows, "\"HOME\""), (std::vector<std::string>{"\"HOME\" f2 FFBEA088 106.5,343 to 138.5",
                                                              "\"HOME\" f2 FFBEA088 238.5,343 to 270.5",
                                                              "\"HOME\" f2 FF00ACFB 370.5,361 to 402.5"}));
}

TEST(UserColumns, NamesListFromItsTopEntry) {
  UserPage d;
  Column names = of(Kind::Browsing);
  names.names = {"ANN", "BOB", "CY"};
  // Entry 0 of the list is "Enter New", so the names start at 1. Scroll 2 puts BOB on top, and
  // cursor 3 lights CY on the second line shown.
  names.scroll = 2;
  names.cursor = 3;
  d.draw({names}, users::places(std::vector<std::uint64_t>{0}), {}, true, 0);
  auto listed = with(d.labels_drawn(), "\"");
  std::vector<std::string> entries;
  // The list is drawn in font 0, so this leaves out the column's other labels.
  for (const auto& s : listed)
    if (s.find(" f0 ") != std::string::npos) entries.push_back(s);
  EXPECT_EQ(entries, (std::vector<std::string>{"\"BOB\" f0 FFBEA088 110.5,268 to 134.5",
                                               "\"CY\" f0 FF00ACFB 114.5,288 to 130.5"}));
  UserPage e;
  names.scroll = 0;
  e.draw({names}, users::places(std::vector<std::uint64_t>{0}));
  EXPECT_EQ(with(e.labels_drawn(), "\"Enter New\"").size(), 1u);
  EXPECT_EQ(with(e.labels_drawn(), "\"CY\"").size(), 1u);
}

TEST(UserColumns, TypingWithNothingTypedShowsTheDefaultName) {
  UserPage d;
  Column typing = of(Kind::Typing);
  d.draw({of(Kind::NotJoined), typing}, users::places(std::vector<std::uint64_t>{0, 1}));
  // The default name follows the seat, not the number of users typing: the single typist is in the
  // second column and gets PLAYER2.
  EXPECT_EQ(with(d.labels_drawn(), "\"PLAYER2\"").size(), 1u);
  typing.text = "ANN";
  // The cursor is on B, which is lit even though the page is inactive. The keyboard test has ANN
  // 47 right of the origin and 6 above it, so ANN at 110,247 puts the origin at 63,253, which is 6
  // right of the place's corner and 140 below it.
  typing.keys = {0, 1};
  UserPage e;
  e.draw({typing}, users::places(std::vector<std::uint64_t>{0}));
  EXPECT_EQ(with(e.labels_drawn(), "\"ANN\"").front(), "\"ANN\" f0 FF00ACFB 110,247 to 134");
  EXPECT_EQ(with(e.labels_drawn(), "\"B\" f7 FF00ACFB").size(), 1u);
}

TEST(UserColumns, UserRecordsWithTheirPrompt) {
  UserPage d;
  d.art.confirm = d.named("confirm");
  kovo_sim::career::records::User ann;
  ann.name = "ANN";
  ann.wins = 2;
  ann.losses = 1;
  // The six values differ from one another, so a total that is left out can be told from those
  // shown.
  ann.totals = {1500, 20, 3, 4, 5, 6};
  Column named = of(Kind::Named);
  // An index into the records passed to draw, not a seat.
  named.user = 0;
  d.draw({named}, users::places(std::vector<std::uint64_t>{0}), {ann}, true, 0);
  const auto texts = d.labels_drawn();
  EXPECT_EQ(texts[0], "\"ANN\" f0 FF00ACFB 110.5,125 to 134.5");
  EXPECT_EQ(texts[1], "\"2W - 1L\" f1 FFBBDCDC 98.5,141 to 146.5");
  EXPECT_EQ(texts[2], "\"WIN%\" f1 FFBBDCDC 67,161 to 91");  // no glyph for %
  EXPECT_EQ(texts[3], "\".667\" f1 FFBBDCDC 151,161 to 175");
  EXPECT_EQ(texts[4], "\"Points\" f1 FFBEA088 98.5,182 to 146.5");
  EXPECT_EQ(texts[5], "\"1,500\" f1 FFBBDCDC 102.5,203 to 142.5");
  EXPECT_EQ(with(texts, "\"Blocks\"").size(), 1u);
  EXPECT_EQ(with(texts, "\"6\"").size(), 0u);  // the sixth total is not shown
  EXPECT_EQ(with(d.dump(d.pieces), "confirm"), (std::vector<std::string>{"confirm 73,398 92.2,417.2"}));
  EXPECT_EQ(texts.back(), "\"Continue\" f0 FFBBDCDC 96.2,397.6 to 160.2");
  // Unfocused, the prompt is plain; a user past the records shows the prompt alone.
  UserPage e;
  // With one record, index 5 is past the end: the column must leave out the name and totals
  // instead of reading there. The prompt's text keeps its position without the confirm picture.
  named.user = 5;
  e.draw({named}, users::places(std::vector<std::uint64_t>{0}), {ann}, false, 0);
  EXPECT_EQ(e.labels_drawn(), (std::vector<std::string>{"\"Continue\" f0 FFBEA088 96.2,397.6 to 160.2"}));
}

TEST(UserColumns, AskNameReadyAndNamelessColumns) {
  UserPage d;
  Column ask = of(Kind::Choosing);
  ask.row = 0;  // the no-name row
  Column ready = of(Kind::Ready);
  ready.side = 1;
  ready.all_ready = true;
  Column waiting = of(Kind::Ready);
  waiting.side = 0;
  // Focus is on seat 0, so the prompts of seats 1 and 3 have the plain colour although the page is
  // active. Seat 2 is ready too but lacks all_ready, and so gets no prompt.
  d.draw({ask, ready, waiting, of(Kind::NoName)}, users::places(std::vector<std::uint64_t>{0, 1, 2, 3}), {},
         true, 0);
  const auto texts = d.labels_drawn();
  // Row 0 is the lower of the two: "No" is at y 298, under "Yes" at 264.
  EXPECT_EQ(with(texts, "\"No\""), (std::vector<std::string>{"\"No\" f3 FF00ACFB 114.5,298 to 130.5"}));
  EXPECT_EQ(with(texts, "\"Yes\""), (std::vector<std::string>{"\"Yes\" f3 FFBEA088 110.5,264 to 134.5"}));
  EXPECT_EQ(with(texts, "\"AWAY\""), (std::vector<std::string>{"\"AWAY\" f2 FF00ACFB 238.5,189 to 270.5"}));
  EXPECT_EQ(with(texts, "\"HOME\""), (std::vector<std::string>{"\"HOME\" f2 FF00ACFB 370.5,189 to 402.5"}));
  EXPECT_EQ(with(texts, "\"Ready\" f5").size(), 2u);
  // The prompt follows a ready seat only when asked for, and always follows a nameless one.
  EXPECT_EQ(with(texts, "\"Continue\""),
            (std::vector<std::string>{"\"Continue\" f0 FFBEA088 228.2,397.6 to 292.2",
                                      "\"Continue\" f0 FFBEA088 492.2,397.6 to 556.2"}));
  EXPECT_EQ(with(texts, "\"No Name\""),
            (std::vector<std::string>{"\"No Name\" f2 FFBBDCDC 490.5,158 to 546.5"}));
  EXPECT_EQ(with(texts, "\"Entered\"").size(), 1u);
  EXPECT_EQ(with(texts, "\"be saved.\"").size(), 1u);
}

}  // namespace
}  // namespace users_test

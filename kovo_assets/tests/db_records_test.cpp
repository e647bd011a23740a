/*
 * Builds small ADF tables in memory and checks how the record readers turn their cells and texts
 * into players, teams, cards, moves, courts and nicknames. A test fills an AdfWriter, parsed()
 * serialises it and parses it back into a Table, and a db::parse_ function reads the records or
 * gives the error whose exact message is compared. The last group runs the readers under a work
 * meter, to show that hostile shapes, such as one long text shared by thousands of records, are
 * refused at a cost bounded by the table's size. No state is shared between the tests.
 */
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace db_records_test {
namespace {

using namespace kovo_assets;
using db::FieldKind;
using db::Table;
using kovo_testkit::AdfWriter;

// Goes through the real byte format and not some shortcut, so the readers see what a file would
// give them. A table that does not parse is a mistake in the test's own setup, hence the
// exception: tests for refusals need a table that parses and fails later, in the reader.
Table parsed(const AdfWriter& w) {
  auto t = Table::parse(w.bytes());
  if (!t) throw std::runtime_error(t.error().to_string());
  return std::move(*t);
}

TEST(Players, CopyNamedColumnsAndKeepEveryCell) {
  auto w = kovo_testkit::player_table();
  // Pairs of column and value; a column not listed keeps the writer's default. Negative values sit
  // among them to show that cells are read as signed 16-bit numbers.
  std::initializer_list<std::pair<std::size_t, std::int16_t>> cells = {
      {0, 100}, {3, 5},  {4, 2},  {5, 23},  {7, 3},    {8, 79},  {9, 215}, {10, 78}, {11, 210}, {12, 1},
      {13, -1}, {14, 9}, {16, 1}, {26, 11}, {27, 4},   {28, 2},  {30, 1},  {32, 6},  {36, 81},  {38, 12},
      {39, 2},  {40, 3}, {41, 4}, {42, 5},  {43, -10}, {45, 20}, {46, 7},  {67, -1}, {73, 500}, {100, -7}};
  // A first record with other texts, so that reading record 1 would show up if the reader took
  // record 0 by mistake.
  kovo_testkit::add_player(w, "Ignored", "Record", "IGN");
  kovo_testkit::add_player(w, "Dario", "Vents", "DVE", cells);
  auto p = db::Player::parse(parsed(w), 1);
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_EQ(p->index, 1u);
  EXPECT_EQ(p->firstName, "Dario");
  EXPECT_EQ(p->lastName, "Vents");
  EXPECT_EQ(p->code, "DVE");
  ASSERT_EQ(p->cells.size(), 101u);
  EXPECT_EQ(p->cells[73], 500);
  EXPECT_EQ(p->cells[100], -7);
  EXPECT_EQ(p->id, 100);
  EXPECT_EQ(p->team, 5);
  EXPECT_EQ(p->position, 2);
  EXPECT_EQ(p->jersey, 23);
  EXPECT_EQ(p->skinTone, 3);
  EXPECT_EQ(p->heightIn, 79);
  EXPECT_EQ(p->weightLb, 215);
  EXPECT_EQ(p->modelHeightIn, 78);
  EXPECT_EQ(p->modelWeightLb, 210);
  EXPECT_TRUE(p->female);
  EXPECT_FALSE(p->leftHanded);
  EXPECT_EQ(p->portrait, 9);
  // Ratings start at column 16, so ratings[10] is column 26, set to 11 above.
  EXPECT_EQ(p->ratings[0], 1);
  EXPECT_EQ(p->ratings[10], 11);
  EXPECT_EQ(p->style, 4);
  EXPECT_TRUE(p->star);
  EXPECT_EQ(p->build, 1);
  EXPECT_EQ(p->look, 6);
  EXPECT_EQ(p->clothing, 81);
  EXPECT_EQ(p->shoes, 12);
  EXPECT_EQ(p->hairStyle, 2);
  EXPECT_EQ(p->hairColor, 3);
  EXPECT_EQ(p->facialHairStyle, 4);
  EXPECT_EQ(p->facialHairColor, 5);
  // Columns 43 to 45 in order: -10 and 20 are set above, and the unset column 44 gives the 0
  // between them.
  EXPECT_EQ(p->bodyScale, (std::array<std::int16_t, 3>{-10, 0, 20}));
  // Accessories start at column 46, so index 21 is column 67, the last column the reader needs.
  // That is where the minimum width of 68 cells comes from.
  EXPECT_EQ(p->accessories[0], 7);
  EXPECT_EQ(p->accessories[21], -1);
  EXPECT_EQ(p->accessories[1], 0);
}

TEST(Players, NameJoinsAndTrimsBothNames) {
  struct Case {
    std::string first, last, name;
  };
  // The names are joined with one space and the result is trimmed at its outer ends alone: "
  // Ann\t" and "Lee  " keep the tab in the middle. Input bytes are Latin-1 and the result is
  // UTF-8, so the byte ED comes back as U+00ED. Two empty names join to a single space, which
  // trims to nothing.
  const Case cases[] = {
      {"Dario", "Vents", "Dario Vents"},
      {"", "Okonkwo", "Okonkwo"},
      {"Mo", "", "Mo"},
      {"  Ann\t", "Lee  ", "Ann\t Lee"},
      {"\xA0Luz", "Mar\xEDn\xA0", "Luz Mar\u00edn"},  // U+00A0 is white space, U+00ED is not
      {"", "", ""},
  };
  auto w = kovo_testkit::player_table();
  for (const Case& c : cases) kovo_testkit::add_player(w, c.first, c.last);
  auto players = db::parse_players(parsed(w));
  ASSERT_TRUE(players);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ((*players)[i].name(), cases[i].name) << i;
}

TEST(Players, RefuseTablesTooNarrowOrOfTheWrongKind) {
  // One column short of the 68 that are accepted below. The message still names 101, the full
  // width of the table, not the minimum.
  auto narrow = AdfWriter(std::vector<FieldKind>(67, FieldKind::Value));
  narrow.add_record();
  EXPECT_EQ(db::parse_players(parsed(narrow)).error().message(), "player table has 67 fields, expected 101");

  // 68 cells are enough when the three text columns are strings.
  std::vector<FieldKind> kinds(68, FieldKind::Value);
  // Column 1 is the last name, column 2 the first name and column 29 the code.
  kinds[1] = kinds[2] = kinds[29] = FieldKind::String;
  AdfWriter just(kinds);
  just.text(just.add_record(), 2, "Al");
  auto p = db::parse_players(parsed(just));
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_EQ((*p)[0].cells.size(), 68u);
  EXPECT_EQ((*p)[0].name(), "Al");

  auto values = AdfWriter(std::vector<FieldKind>(101, FieldKind::Value));
  values.add_record();
  // All three text columns have the wrong kind here; the error names field 2 because the first
  // name is read before the last name in column 1.
  EXPECT_EQ(db::parse_players(parsed(values)).error().message(), "ADF field 2 is Some(Value), not String");

  auto two = kovo_testkit::player_table();
  kovo_testkit::add_player(two, "A", "B");
  // The table has one record, so index 1 is the first one past the end. The error gives the
  // table's size as records x fields.
  EXPECT_EQ(db::Player::parse(parsed(two), 1).error().message(),
            "ADF field 0 of record 1 out of range (1 x 101)");
}

TEST(Teams, SkipEmptyPlayerSlots) {
  auto w = kovo_testkit::team_table();
  // A slot of -1 is empty. The other slots keep their order, so {-1, 3, -1, 7, 8, -1} becomes {3,
  // 7, 8}, and a position in the list is not a slot number.
  kovo_testkit::add_team(w, "HRB", "Harbor", "Gulls", {-1, 3, -1, 7, 8, -1}, 12);
  auto teams = db::parse_teams(parsed(w));
  ASSERT_TRUE(teams);
  const db::Team& t = (*teams)[0];
  EXPECT_EQ(t.players, (std::vector<std::size_t>{3, 7, 8}));
  EXPECT_EQ(t.tag, "HRB");
  EXPECT_EQ(t.full_name(), "Harbor Gulls");
  EXPECT_EQ(t.column10, 12);
  EXPECT_EQ(t.index, 0u);

  db::Team untrimmed;
  untrimmed.nickname = "Gulls ";
  // Unlike a player's name, a team's full name is a plain join: the empty city leaves its space in
  // front, and the nickname's trailing space stays.
  EXPECT_EQ(untrimmed.full_name(), " Gulls ");
}

TEST(Records, RefuseTablesWithTooFewFields) {
  struct Case {
    std::size_t fields;
    std::function<std::string(const Table&)> read;
    std::string message;
  };
  // Generic because the readers return results of different types; a table read by mistake gives
  // "(read)", which matches none of the expected messages.
  auto message = [](const auto& r) { return r ? std::string("(read)") : r.error().message(); };
  // Cards and teams check the number of fields first. The other readers have no such check here
  // and fail on the first column whose kind is wrong, so a court table of 4 fields complains about
  // field 5, which it does not have.
  const Case cases[] = {
      {5, [&](const Table& t) { return message(db::parse_cards(t)); }, "card table has fewer than 6 fields"},
      {10, [&](const Table& t) { return message(db::parse_teams(t)); },
       "team table has fewer than 11 fields"},
      {5, [&](const Table& t) { return message(db::parse_moves(t)); },
       "ADF field 1 is Some(Value), not String"},
      {2, [&](const Table& t) { return message(db::parse_nicknames(t)); },
       "ADF field 1 is Some(Value), not String"},
      {4, [&](const Table& t) { return message(db::parse_courts(t)); }, "ADF field 5 is not a pool index"},
  };
  for (const Case& c : cases) {
    AdfWriter w(std::vector<FieldKind>(c.fields, FieldKind::Value));
    w.add_record();
    EXPECT_EQ(c.read(parsed(w)), c.message) << c.message;
  }
  // With the right kinds but too few columns, the first column read past the record fails.
  AdfWriter moves({FieldKind::Value, FieldKind::String, FieldKind::Value});
  moves.add_record();
  // Three fields are columns 0 to 2, so the failure comes at column 3, after the text in column 1
  // passed its kind check.
  EXPECT_EQ(db::parse_moves(parsed(moves)).error().message(), "ADF field 3 of record 0 out of range (1 x 3)");
}

TEST(Records, ReadTheSampleTables) {
  const auto sample = kovo_testkit::SampleDatabase::make();
  auto cards = db::parse_cards(parsed(sample.cards));
  ASSERT_TRUE(cards);
  EXPECT_EQ((*cards)[1], (db::Card{1, 1, 5, 3, 0, 0}));

  auto moves = db::parse_moves(parsed(sample.moves));
  ASSERT_TRUE(moves);
  EXPECT_EQ((*moves)[1], (db::Move{"Tomahawk", 1, -1, 0, 7, 9}));

  auto nicknames = db::parse_nicknames(parsed(sample.nicknames));
  ASSERT_TRUE(nicknames);
  EXPECT_EQ((*nicknames)[0], (db::Nickname{0, "The Tide", 3}));
  EXPECT_EQ((*nicknames)[1].category, 255);  // 9 is no category

  auto courts = db::parse_courts(parsed(sample.courts));
  ASSERT_TRUE(courts);
  // These floats have exact binary forms, so comparing the whole record with == is sound.
  EXPECT_EQ((*courts)[0],
            (db::Court{"Pier Lot", "The Pier", "PIER01", 0, 2, {1.5f, -2.0f, 0.25f, 100.0f, 0.0f}}));
  EXPECT_EQ((*courts)[1].archive, "ROOF02");
}

TEST(Records, CourtValueWithoutWordIsZero) {
  auto w = kovo_testkit::court_table();
  const auto r = kovo_testkit::add_court(w, "A", "B", "c", 0, {9.0f, 8.0f, 7.0f, 6.0f, 5.0f});
  // Column 5 holds the pool index of the first value, not the value itself. With -1 there is no
  // word to look up: 9.0 becomes 0, and the other four values stay as written.
  w.cell(r, 5, -1);
  auto courts = db::parse_courts(parsed(w));
  ASSERT_TRUE(courts);
  EXPECT_EQ((*courts)[0].values, (std::array<float, 5>{0.0f, 8.0f, 7.0f, 6.0f, 5.0f}));
}

TEST(Skills, ReadTheirRatings) {
  std::string names;
  std::vector<std::size_t> ratings;
  for (db::Skill s : db::kSkills) {
    names += std::string(db::debug_name(s)) + " ";
    ratings.push_back(db::rating_index(s));
  }
  EXPECT_EQ(names, "Shots Dunks Power Blocks Steals Handles Rebounds ");
  // The index into Player::ratings for the skills in the order of kSkills. It does not simply
  // count up: Rebounds comes last but reads index 3, and no skill uses index 1.
  EXPECT_EQ(ratings, (std::vector<std::size_t>{0, 2, 4, 5, 6, 7, 3}));
}

// ---- bounded work -------------------------------------------------------------------------------

using kovo_testkit::sharing_one_text;

// Turns any reader's result into one string, so readers of different record types fit the same
// std::function in the tables below.
std::string outcome(const auto& r) { return r ? std::string("(read)") : r.error().message(); }

// Records may share texts, but every list reader takes its texts through one budget of the
// table's bytes: one long text shared by every record is refused, not copied per record (a
// roster mod's player table of 900 KB reaches this as surely as the disc's).
TEST(RecordsBoundedWork, TextsSharedByEveryRecordAreRefusedPastTheBudget) {
  struct Shape {
    const char* what;
    AdfWriter table;
    std::function<std::string(const Table&)> read;
  };
  // The sizes are chosen so that copying per record would be far out of proportion. For players,
  // 4000 records of 101 two-byte cells plus the 96 KB text make about 900 KB, which gives a budget
  // near 4.7 MB; 4000 copies of the text would take about 393 MB.
  const Shape shapes[] = {
      {"4000 players sharing a 96 KB text", sharing_one_text(kovo_testkit::player_table(), 4000, 96 << 10),
       [](const Table& t) { return outcome(db::parse_players(t)); }},
      {"1500 teams sharing a 30 KB text", sharing_one_text(kovo_testkit::team_table(), 1500, 30 << 10),
       [](const Table& t) { return outcome(db::parse_teams(t)); }},
      {"2500 moves sharing a 32 KB text", sharing_one_text(kovo_testkit::move_table(), 2500, 32 << 10),
       [](const Table& t) { return outcome(db::parse_moves(t)); }},
      {"1500 courts sharing a 32 KB text", sharing_one_text(kovo_testkit::court_table(), 1500, 32 << 10),
       [](const Table& t) { return outcome(db::parse_courts(t)); }},
      {"5000 nicknames sharing a 32 KB text",
       sharing_one_text(kovo_testkit::nickname_table(), 5000, 32 << 10),
       [](const Table& t) { return outcome(db::parse_nicknames(t)); }},
  };
  for (const Shape& shape : shapes) {
    // Parsed outside the measured call, so that the meter counts the reader's work alone.
    const Table table = parsed(shape.table);
    const std::size_t size = table.bytes().size();
    const auto run = kovo_testkit::measure(size, [&] { return shape.read(table); });
    kovo_testkit::expect_bounded(run, shape.what);
    // A run may end without a result, so the message is compared just when there is one;
    // expect_bounded does the judging of the cost.
    if (run.result) {
      // The budget is four times the table's bytes plus 1 MiB. It depends on the size of the file
      // and not on its record count.
      EXPECT_EQ(*run.result, fmt::format("ADF texts add up to more than {} bytes", 4 * size + (1 << 20)))
          << shape.what;
    }
  }
}

// A table too narrow for its records is refused at its first record, before the list is reserved
// for a record count that only two bytes a record bound.
TEST(RecordsBoundedWork, NarrowTablesAreRefusedBeforeTheListIsReserved) {
  AdfWriter narrow({FieldKind::Value});
  // 32768 records of one two-byte cell make a file of about 64 KB, the cheapest way to claim a
  // long list.
  for (std::size_t k = 0; k < 32768; ++k) narrow.add_record();
  const Table table = parsed(narrow);
  const std::size_t size = table.bytes().size();
  const std::pair<const char*, std::function<std::string(const Table&)>> readers[] = {
      {"players", [](const Table& t) { return outcome(db::parse_players(t)); }},
      {"teams", [](const Table& t) { return outcome(db::parse_teams(t)); }},
      {"moves", [](const Table& t) { return outcome(db::parse_moves(t)); }},
      {"cards", [](const Table& t) { return outcome(db::parse_cards(t)); }},
      {"courts", [](const Table& t) { return outcome(db::parse_courts(t)); }},
      {"nicknames", [](const Table& t) { return outcome(db::parse_nicknames(t)); }},
  };
  for (const auto& [what, reader] : readers) {
    const auto& read = reader;  // a structured binding is not captured by clang 14's lambdas
    const auto run = kovo_testkit::measure(size, [&] { return read(table); });
    kovo_testkit::expect_bounded(run, what);
    // Sixteen times the size is about 32 bytes per record. A list of players reserved up front
    // would pass that, as a player holds three strings besides its numbers.
    EXPECT_LE(run.peak, 16 * size) << what;
    if (run.result) {
      // The exact message is left open, because the readers refuse a narrow table for different
      // reasons.
      EXPECT_NE(*run.result, "(read)") << what;
    }
  }
}

// Sound tables read whole under the budget, a text shared by a few records included.
TEST(RecordsBoundedWork, TablesOfDistinctOrLightlySharedTextsReadWhole) {
  AdfWriter players = kovo_testkit::player_table();
  for (int k = 0; k < 300; ++k) kovo_testkit::add_player(players, "First" + std::to_string(k), "Last", "C");
  const auto read = db::parse_players(parsed(players));
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->size(), 300u);
  EXPECT_EQ(read->at(299).firstName, "First299");
  EXPECT_EQ(read->at(299).lastName, "Last");

  // Eight copies of 1000 bytes stay far below the budget's fixed 1 MiB, so small tables may share
  // texts freely.
  const auto shared = db::parse_teams(parsed(sharing_one_text(kovo_testkit::team_table(), 8, 1000)));
  ASSERT_TRUE(shared) << shared.error().to_string();
  EXPECT_EQ(shared->at(7).city, std::string(1000, 'a'));
}

}  // namespace
}  // namespace db_records_test

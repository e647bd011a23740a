// The roster file: its schema, its ids and queries, and one `edits` object applied to a record.
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace roster_file_test {
namespace {

using namespace kovo_assets;
using roster_edits::CharId;
using roster_edits::RosterFile;

// Gives back one string either way, so the table of refusals needs a single comparison. A text
// that parses by mistake yields "(parsed)", which matches none of the expected messages and shows
// plainly in the failure.
std::string refusal(std::string_view text) {
  auto f = RosterFile::parse(text);
  if (f) return "(parsed)";
  return f.error().to_string();
}

// Fixes the defaults of a file that says nothing: version 1, no players and no base. wants_mod()
// has three answers, and here it is empty, which means the file states no wish, not that it wants
// the original.
TEST(RosterFile, EmptyObjectIsVersionOneWithNothingInIt) {
  auto f = RosterFile::parse("{}");
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->version, 1u);
  EXPECT_EQ(f->base, std::nullopt);
  EXPECT_TRUE(f->players.empty());
  EXPECT_EQ(f->wants_mod(), std::nullopt);
  EXPECT_FALSE(f->uses_created());
}

TEST(RosterFile, ReadsEveryMemberAndSkipsUnknownOnes) {
  auto f = RosterFile::parse(R"({
    "version": 1, "base": "Original", "comment": {"any": [1, 2]},
    "players": [
      {"character": "vexo2:12", "slot": 5, "model": "created:1", "team": null,
       "edits": {"weightLb": 210, "raw": {"9": 1}, "heightIn": 80},
       "animations": {"from": "vexo2:3", "gait": null, "moves": {"layups": [1, -3, 300], "dunks": null}},
       "extra": true},
      {"character": "V3GC:Abc", "team": "vexo2:4", "animations": null}
    ]})");
  // "comment" and "extra" are unknown members, skipped together with whatever they nest. A null
  // "team", "gait", "dunks" or "animations" reads the same as leaving the member out.
  ASSERT_TRUE(f) << f.error();
  ASSERT_EQ(f->players.size(), 2u);
  const auto& p = f->players[0];
  EXPECT_EQ(p.slot, 5u);
  EXPECT_EQ(p.character, "vexo2:12");
  EXPECT_EQ(p.model, "created:1");
  EXPECT_EQ(p.team, std::nullopt);
  // The edits stay a list of keys and values. Their names and ranges are not judged on reading;
  // that happens later, in apply_edits.
  ASSERT_EQ(p.edits.size(), 3u);  // in the file's order
  EXPECT_EQ(p.edits[0].key, "weightLb");
  EXPECT_EQ(p.edits[1].key, "raw");
  EXPECT_EQ(p.edits[2].key, "heightIn");
  ASSERT_TRUE(p.animations);
  EXPECT_EQ(p.animations->from, "vexo2:3");
  EXPECT_EQ(p.animations->gait, std::nullopt);
  ASSERT_TRUE(p.animations->moves);
  // Neither -3 nor 300 is a move row, yet both are kept: the reader demands just a signed 32-bit
  // integer, and the roster rules judge rows afterwards.
  EXPECT_EQ(p.animations->moves->layups, (std::vector<std::int32_t>{1, -3, 300}));
  EXPECT_EQ(p.animations->moves->dunks, std::nullopt);
  EXPECT_EQ(f->players[1].team, "vexo2:4");
  EXPECT_EQ(f->players[1].animations, std::nullopt);
  // False comes from the base "Original", and true on the next line from the first player's model
  // "created:1".
  EXPECT_EQ(f->wants_mod(), false);
  EXPECT_TRUE(f->uses_created());
}

// Every reading error names the problem with its line and column.
TEST(RosterFile, RefusesBadFilesWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The column counts from 1 and points at the offending value: in {"version": null} twelve
  // characters come before null, so it stands at column 13. A missing key is reported at the
  // opening brace of its object, a repeated key at its second appearance, and a text that breaks
  // off one column past its end. The version 2 message has a form of its own without a position. A
  // whole number outside the type is a range error, as -1 or 4294967296 (2^32) for the version,
  // while 1.0 is refused as not being an integer at all.
  const Case cases[] = {
      {"{\"version\": 2}", "roster.json version 2 (this game reads version 1)"},
      {"{\"players\": [\n  {\"slot\": 3}]}",
       "roster.json: players[0]: missing \"character\" at line 2, column 3"},
      {"{\"players\": [{\"character\": \"vexo2:1\", \"slot\": 1, \"slot\": 2}]}",
       "roster.json: repeated key \"slot\" at line 1, column 50"},
      {"{\"players\": [{\"character\": 12}]}",
       "roster.json: players[0].character: expected text, found 12 at line 1, column 28"},
      {"{\"players\": [{\"character\": null}]}",
       "roster.json: players[0].character: expected text, found null at line 1, column 28"},
      {"{\"version\": null}",
       "roster.json: version: expected an unsigned 32-bit integer, found null at line 1, column 13"},
      {"{\"version\": 4294967296}",
       "roster.json: version: 4294967296 is out of range (0..4294967295) at line 1, column 13"},
      {"{\"version\": -1}", "roster.json: version: -1 is out of range (0..4294967295) at line 1, column 13"},
      {"{\"version\": 1.0}",
       "roster.json: version: expected an unsigned 32-bit integer, found 1.0 at line 1, column 13"},
      {"{\"players\": null}", "roster.json: players: expected an array, found null at line 1, column 13"},
      {"{\"players\": [7]}", "roster.json: players[0]: expected an object, found 7 at line 1, column 14"},
      {"{\"players\": [{\"character\": \"x\", \"slot\": -1}]}",
       "roster.json: players[0].slot: -1 is out of range (0..18446744073709551615) at line 1, column 41"},
      {"{\"players\": [{\"character\": \"x\", \"slot\": \"5\"}]}",
       "roster.json: players[0].slot: expected an unsigned integer, found text at line 1, column 41"},
      {"{\"players\": [{\"character\": \"x\", \"edits\": null}]}",
       "roster.json: players[0].edits: expected an object, found null at line 1, column 42"},
      {"{\"players\": [{\"character\": \"x\", \"edits\": []}]}",
       "roster.json: players[0].edits: expected an object, found an array at line 1, column 42"},
      {"{\"base\": 3}", "roster.json: base: expected text or null, found 3 at line 1, column 10"},
      {"{\"players\": [{\"character\": \"x\", \"animations\": {\"from\": 1}}]}",
       "roster.json: players[0].animations.from: expected text or null, found 1 at line 1, column 56"},
      {"{\"players\": [{\"character\": \"x\", \"animations\": {\"moves\": {\"dunks\": [1, 2147483648]}}}]}",
       "roster.json: players[0].animations.moves.dunks[1]: 2147483648 is out of range "
       "(-2147483648..2147483647) at "
       "line 1, column 71"},
      {"{\"players\": [{\"character\": \"x\", \"animations\": {\"moves\": {\"tricks\": [0.5]}}}]}",
       "roster.json: players[0].animations.moves.tricks[0]: expected an integer, found 0.5 at line 1, column "
       "69"},
      {"[]", "roster.json: the file: expected an object, found an array at line 1, column 1"},
      {"{} {}", "roster.json: text after the value at line 1, column 4"},
      {"{\"players\": [", "roster.json: the text ends where a value should be at line 1, column 14"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

// The game is matched in any letter case. Numbered games take an unsigned 64-bit number with an
// optional plus, so 2^64 is refused. The v1gc and v3gc ids keep the whole id in lower case as
// their key, and just the first colon separates the game, so "v1gc:X:Y" holds a colon in its key.
// Error messages quote the id as it was written, with quotes inside it escaped.
TEST(CharId, ParsesEveryGameAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<CharId> want;
    const char* message;
  };
  // The wanted id of a numbered game carries its number and leaves the text key empty; the v1gc
  // and v3gc rows do the reverse, with number 0 and the key filled.
  auto record = [](std::uint64_t n) { return CharId{CharId::Game::Vexo2, n, {}}; };
  const Case cases[] = {
      {"VEXO2:12", record(12), ""},
      {"vexo2:+12", record(12), ""},
      {"Vexo2:12", record(12), ""},
      {"vexo2:18446744073709551615", record(UINT64_MAX), ""},
      {"created:3", CharId{CharId::Game::Created, 3, {}}, ""},
      {"V3GC:Abc", CharId{CharId::Game::V3gc, 0, "v3gc:abc"}, ""},
      {"v1gc:X:Y", CharId{CharId::Game::V1gc, 0, "v1gc:x:y"}, ""},
      {"vexo2:-1", std::nullopt, "\"vexo2:-1\": \"-1\" is not a number"},
      {"vexo2:", std::nullopt, "\"vexo2:\": \"\" is not a number"},
      {"vexo2:1x", std::nullopt, "\"vexo2:1x\": \"1x\" is not a number"},
      {"vexo2:+", std::nullopt, "\"vexo2:+\": \"+\" is not a number"},
      {"created:18446744073709551616", std::nullopt,
       "\"created:18446744073709551616\": \"18446744073709551616\" is not a number"},
      {"player12", std::nullopt, "\"player12\" is not a character id (game:key)"},
      {"v3gc:", std::nullopt, "\"v3gc:\": unknown game \"v3gc\""},
      {"Vexo3:1", std::nullopt, "\"Vexo3:1\": unknown game \"Vexo3\""},
      {"a\"b", std::nullopt, "\"a\\\"b\" is not a character id (game:key)"},
  };
  for (const auto& c : cases) {
    auto id = CharId::parse(c.text);
    // A row without a wanted id expects a refusal, and its message is compared; for the others the
    // message column is unused.
    if (c.want) {
      ASSERT_TRUE(id) << c.text << ": " << id.error();
      EXPECT_EQ(*id, *c.want) << c.text;
    } else {
      ASSERT_FALSE(id) << c.text;
      EXPECT_EQ(id.error().to_string(), c.message);
    }
  }
}

// Unlike the game in a character id, the prefix here must be lower case, and it may be left out:
// "vexo2:17" and "17" are two spellings of one team. All refusals share one message that quotes
// the text.
TEST(TeamNumber, TakesThePrefixOnlyInLowerCase) {
  EXPECT_EQ(roster_edits::team_number("vexo2:4"), 4u);
  EXPECT_EQ(roster_edits::team_number("17"), 17u);
  EXPECT_EQ(roster_edits::team_number("+17"), 17u);
  for (const char* bad : {"VEXO2:4", "vexo2:", "team4", "", "-1"}) {
    auto n = roster_edits::team_number(bad);
    ASSERT_FALSE(n) << bad;
    EXPECT_EQ(n.error().to_string(),
              fmt::format("team {} is not a team id (vexo2:<n>)", kovo_base::debug_quote(bad)));
  }
}

TEST(RosterFile, QueriesRecordsBaseAndCreatedUse) {
  auto f = RosterFile::parse(R"({"players": [{"character": "vexo2:1"}, {"character": "vexo2:2", "slot": 5},
                                             {"character": "vexo2:3"}]})");
  ASSERT_TRUE(f);
  // Players without a slot are numbered from 244 in file order, and one with a slot uses up no
  // number. The first gets 244, the second keeps its slot 5, and the third gets 245, not 246. The
  // number in "character" plays no part in this.
  EXPECT_EQ(f->records(), (std::vector<std::uint64_t>{244, 5, 245}));

  struct Base {
    const char* text;
    std::optional<bool> wants_mod;
  };
  // "Original" in any letter case asks for the unmodified base, another name asks for a mod, and
  // null leaves the question open.
  for (const Base& b : {Base{"{\"base\": \"Original\"}", false}, Base{"{\"base\": \"ORIGINAL\"}", false},
                        Base{"{\"base\": \"\"}", true}, Base{"{\"base\": \"My Mod\"}", true},
                        Base{"{\"base\": null}", std::nullopt}}) {
    EXPECT_EQ(RosterFile::parse(b.text)->wants_mod(), b.wants_mod) << b.text;
  }

  struct Uses {
    const char* player;
    bool created;
  };
  // A created character counts when it is the player's character or model, or the source of "from"
  // or "shot" in the animations. The same id under "gait", "idle" or "team" does not count.
  const Uses uses[] = {
      {R"({"character": "Created:0"})", true},
      {R"({"character": "vexo2:0", "model": "CREATED:1"})", true},
      {R"({"character": "vexo2:0", "animations": {"from": "created:2"}})", true},
      {R"({"character": "vexo2:0", "animations": {"shot": "created:2"}})", true},
      {R"({"character": "vexo2:0", "animations": {"gait": "created:2", "idle": "created:1"}})", false},
      {R"({"character": "vexo2:0", "team": "created:1"})", false},
  };
  for (const auto& u : uses) {
    // The doubled braces are format escapes for single ones; the player's text fills the only
    // placeholder and becomes a file with one player.
    auto file = RosterFile::parse(fmt::format("{{\"players\": [{}]}}", u.player));
    ASSERT_TRUE(file) << u.player;
    EXPECT_EQ(file->uses_created(), u.created) << u.player;
  }
}

// --- One `edits` object on a record ---

db::Player record_of_fixture(std::size_t r) {
  // Builds a new fixture on each call and returns the record by value, so a test may change its
  // record freely and call again for the untouched one. An index past the list throws.
  return kovo_testkit::RosterFixture::make().player_list().at(r);
}

// Throws on malformed JSON, so that a slip in a test's own text cannot pass for a refusal by
// apply_edits.
json::Object edits_of(std::string_view text) {
  auto v = json::read(text);
  if (!v || !v->is_object()) throw std::logic_error("bad edits in a test");
  return v->object();
}

TEST(ApplyEdits, WritesNamedListsTextsAndRawFields) {
  db::Player p = record_of_fixture(10);
  // One call mixes the ways to write a field: by name, as a list, as text and by number under
  // "raw", where a leading plus is accepted. An unknown name such as "nickname" does not fail the
  // call; it comes back as a note and the other edits still apply.
  auto notes = roster_edits::apply_edits(p, edits_of(R"({
      "female": true, "leftHanded": false, "jersey": -32768, "ratings": [99, 98], "bodyScale": [1, 2, 3],
      "raw": {"+6": 7, "100": 12, "77": -1}, "code": "ZZ", "lastName": "", "hairStyle": 4, "nickname": 1})"));
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(*notes, std::vector<std::string>{"edits.nickname is not a field this game knows; ignored"});
  EXPECT_TRUE(p.female);
  // A record holds its values twice, as numbered cells and as typed members, and an edit must
  // update both. The flag "female" is cell 12 and is stored there as 1.
  EXPECT_EQ(p.cells[12], 1);
  EXPECT_FALSE(p.leftHanded);
  EXPECT_EQ(p.jersey, -32768);
  EXPECT_EQ(p.ratings[0], 99);
  EXPECT_EQ(p.ratings[1], 98);
  EXPECT_EQ(p.ratings[2], record_of_fixture(10).ratings[2]);  // a short list changes only its first fields
  EXPECT_EQ(p.bodyScale, (std::array<std::int16_t, 3>{1, 2, 3}));
  EXPECT_EQ(p.cells[6], 7);
  EXPECT_EQ(p.cells[100], 12);
  // Field 77 has no name of its own, so "raw" is the way to reach it.
  EXPECT_EQ(p.cells[77], -1);
  EXPECT_EQ(p.hairStyle, 4);
  EXPECT_EQ(p.code, "ZZ");
  EXPECT_EQ(p.lastName, "");
  EXPECT_EQ(p.firstName, "First10");
}

// Field 95 does not exist in a record of 80 cells, so the record must grow before the write.
// Growing fills cells 80 to 100 with -1, and then 3 goes into cell 95.
TEST(ApplyEdits, ExtendsShortRecordsTo101FieldsWithMinusOne) {
  db::Player p = record_of_fixture(10);
  p.cells.resize(80);
  ASSERT_TRUE(roster_edits::apply_edits(p, edits_of(R"({"raw": {"95": 3}})")));
  ASSERT_EQ(p.cells.size(), 101u);
  EXPECT_EQ(p.cells[80], -1);
  EXPECT_EQ(p.cells[95], 3);
}

// A change of the shown weight moves the model's by the same amount: from 182 to 210 is 28 more,
// so 187 becomes 215. A model value that the edits set themselves stays as set, whichever key
// comes first.
TEST(ApplyEdits, ModelHeightAndWeightFollowTheShownOnes) {
  struct Case {
    const char* edits;
    std::int16_t height, weight, model_height, model_weight;
  };
  // Record 10 of the fixture: 73 in, 182 lb; its model 73 in, 182 lb; here the model weighs 187.
  const Case cases[] = {
      {R"({"heightIn": 80})", 80, 182, 80, 187},
      {R"({"heightIn": 80, "modelHeightIn": 77})", 80, 182, 77, 187},
      {R"({"modelHeightIn": 77, "heightIn": 80})", 80, 182, 77, 187},
      {R"({"raw": {"10": 75}, "heightIn": 80})", 80, 182, 75, 187},
      {R"({"raw": {"+10": 75}, "heightIn": 80})", 80, 182, 80, 187},  // only "10" as written counts
      {R"({"weightLb": 210})", 73, 210, 73, 215},
      {R"({"weightLb": 210, "modelWeightLb": 200})", 73, 210, 73, 200},
      {R"({"weightLb": 182})", 73, 182, 73, 187},        // unchanged: nothing follows
      {R"({"weightLb": 32767})", 73, 32767, 73, 32767},  // saturating
      // The named value wins over "raw" wherever "raw" stands.
      {R"({"weightLb": 210, "raw": {"9": 1}})", 73, 210, 73, 215},
      {R"({"raw": {"9": 1}})", 73, 1, 73, 6},
  };
  for (const auto& c : cases) {
    db::Player p = record_of_fixture(10);
    // The table's numbers hold for these two starting values alone, so a changed fixture stops
    // here instead of failing in every row.
    ASSERT_EQ(p.heightIn, 73);
    ASSERT_EQ(p.weightLb, 182);
    // The 5 lb gap tells shifting from copying: with equal weights, 210 would come out either way.
    // Cell and typed member are set together so that the record agrees with itself.
    p.cells[11] = 187;
    p.modelWeightLb = 187;
    auto r = roster_edits::apply_edits(p, edits_of(c.edits));
    ASSERT_TRUE(r) << c.edits << ": " << r.error();
    EXPECT_EQ(p.heightIn, c.height) << c.edits;
    EXPECT_EQ(p.weightLb, c.weight) << c.edits;
    EXPECT_EQ(p.modelHeightIn, c.model_height) << c.edits;
    EXPECT_EQ(p.modelWeightLb, c.model_weight) << c.edits;
    EXPECT_EQ(p.cells[11], c.model_weight) << c.edits;
  }
}

// Control characters go before the cut. The first name has 70 letters plus a tab and U+0085;
// cutting first would leave 62 letters, since both controls would use up places.
TEST(ApplyEdits, NamesAreCleanedOfControlsAndCutTo64Characters) {
  db::Player p = record_of_fixture(10);
  const std::string seventy(70, 'a');
  ASSERT_TRUE(roster_edits::apply_edits(
      p, edits_of(fmt::format(R"({{"firstName": "{}"}})",
                              "\\t" + seventy.substr(0, 30) + "\\u0085" + seventy.substr(30)))));
  EXPECT_EQ(p.firstName, std::string(64, 'a'));
  ASSERT_TRUE(roster_edits::apply_edits(p, edits_of(R"({"lastName": "\u00e9\u00e9 Z\u007f"})")));
  // The delete character at the end is dropped, while the space and the accented letters, two
  // bytes each in UTF-8, stay.
  EXPECT_EQ(p.lastName, "\xC3\xA9\xC3\xA9 Z");
}

// Applying is all or nothing. In the last row the height and the first name are fine and come
// before the bad weight, yet neither may reach the record.
TEST(ApplyEdits, RefusesBadValuesAndLeavesTheRecordAlone) {
  struct Case {
    const char* edits;
    const char* message;
  };
  // A small number is a signed 16-bit integer, so 40000, 72.0 and "72" all fail, and the message
  // prints the value back as compact JSON. In a list, true passes as a number: the accessories row
  // gets past it and stops at -32769. Field numbers end at 100, and the error repeats the key as
  // written, plus sign included.
  const Case cases[] = {
      {R"({"heightIn": 72.0})", "heightIn: 72.0 is not a small number"},
      {R"({"heightIn": 40000})", "heightIn: 40000 is not a small number"},
      {R"({"heightIn": "72"})", "heightIn: \"72\" is not a small number"},
      {R"({"heightIn": [72]})", "heightIn: [72] is not a small number"},
      {R"({"heightIn": {"a": null}})", "heightIn: {\"a\":null} is not a small number"},
      {R"({"ratings": 5})", "ratings: not a list"},
      {R"({"bodyScale": [1, 2, 3, 4]})", "bodyScale: 4 values for 3 fields"},
      {R"({"accessories": [1, true, -32769]})", "accessories: -32769 is not a small number"},
      {R"({"firstName": 5})", "firstName: not a string"},
      {R"({"raw": [1]})", "raw: not an object of field numbers"},
      {R"({"raw": {"x1": 1}})", "raw: \"x1\" is not a field number"},
      {R"({"raw": {"-1": 1}})", "raw: \"-1\" is not a field number"},
      {R"({"raw": {"8": 1.5}})", "raw.8: 1.5 is not a small number"},
      {R"({"raw": {"+101": 1}})", "raw.+101: the record has no field 101"},
      {R"({"heightIn": 80, "firstName": "X", "weightLb": null})", "weightLb: null is not a small number"},
  };
  const db::Player original = record_of_fixture(10);
  for (const auto& c : cases) {
    db::Player p = original;
    auto r = roster_edits::apply_edits(p, edits_of(c.edits));
    ASSERT_FALSE(r) << c.edits;
    EXPECT_EQ(r.error().to_string(), c.message) << c.edits;
    EXPECT_EQ(p, original) << c.edits;
  }
}

TEST(Sync, RefreshesEveryTypedFieldFromTheValues) {
  db::Player p = record_of_fixture(10);
  std::vector<std::int16_t> values(101);
  // The steps of 3 give each cell a different value, so a member filled from the wrong cell shows
  // up. For k below 17 the unsigned subtraction wraps, and narrowing to 16 bits brings back the
  // negative value, as -50 for k = 0.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<std::int16_t>(k * 3 - 50);
  roster_edits::sync(p, values);
  EXPECT_EQ(p.cells, values);
  EXPECT_EQ(p.id, -50);
  EXPECT_EQ(p.team, 3 * 3 - 50);
  EXPECT_EQ(p.heightIn, 8 * 3 - 50);
  EXPECT_EQ(p.modelWeightLb, 11 * 3 - 50);
  // A flag is not simply "nonzero": the negative value -14 reads as false.
  EXPECT_FALSE(p.female);  // 12 * 3 - 50 = -14
  EXPECT_TRUE(p.star);     // 28 * 3 - 50 = 34
  EXPECT_EQ(p.ratings[10], 26 * 3 - 50);
  EXPECT_EQ(p.facialHairColor, 42 * 3 - 50);
  EXPECT_EQ(p.accessories[21], 67 * 3 - 50);
  // The last typed field is accessories[21] in cell 67, so 67 values end one cell short of it.
  // That is a caller's mistake and panics instead of returning an error.
  EXPECT_THROW(roster_edits::sync(p, std::vector<std::int16_t>(67)), kovo_base::Panic);
}

TEST(RosterFile, ReadingIsBoundedByTheText) {
  std::string many = "{\"players\": [";
  for (int i = 0; i < 100000; ++i)
    many += fmt::format("{}{{\"character\":\"vexo2:{}\",\"edits\":{{\"id\":1}}}}", i ? "," : "", i);
  many += "]}";
  // The work is measured against the length of the text, not the number of players, so the reader
  // may not go over earlier players again for each new one.
  const auto run = kovo_testkit::measure(many.size(), [&] { return RosterFile::parse(many); });
  kovo_testkit::expect_bounded(run, "100000 players");
  // Two checks in one: that the measured call left a result, and that the result is a parsed file
  // and not an error.
  ASSERT_TRUE(run.result && *run.result);
  EXPECT_EQ((*run.result)->players.size(), 100000u);
}

}  // namespace
}  // namespace roster_file_test

// A roster file applied to the player and team tables: records, looks, profiles, teams, notes.
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/roster/roster_edits.hpp"
#include "testkit/db/roster_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_apply_test {
namespace {

using namespace kovo_assets;
using roster_edits::AnimProfile;
using roster_edits::Applied;
using roster_edits::Created;
using roster_edits::RosterFile;
using roster_edits::StockLook;

// Feeds short JSON player lists to roster_edits::apply and apply_teams, then compares the edited
// tables, looks, profiles, models and notes with literal values. file_of wraps the entries in a
// players document and parses it; a parse failure throws, so a typo in a test's JSON cannot pass
// for a refusal by the code under test. In the Apply class, disc is the untouched reference and
// table the copy that gets edited in place, so loops over several files reset table from disc
// before each call. The team test at the end uses the team list alone.
RosterFile file_of(std::string_view players) {
  auto f = RosterFile::parse(fmt::format("{{\"players\": [{}]}}", players));
  if (!f) throw std::logic_error(f.error().to_string());
  return std::move(*f);
}

// GoogleTest builds a new Apply for each test, so edits to table and created never reach another
// test. Members initialise in declaration order: disc reads fixture and table copies disc, so
// these three must stay in this order.
class Apply : public testing::Test {
 protected:
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  std::vector<db::Player> disc = fixture.player_list();
  std::vector<db::Player> table = disc;
  // Keyed by the slot in the save, not by record number. A key left out stands for a save without
  // that player, as with created:5 in the profiles test.
  std::map<std::size_t, Created> created;

  // The new records land in the member table, while the returned Applied carries looks, profiles,
  // models and notes, so tests look at both.
  Result<Applied> apply(std::string_view players) {
    return roster_edits::apply(file_of(players), table, created);
  }

  // A created player in `slot`: the create-a-player record, renamed, 80 in and 250 lb, female.
  void add_created(std::size_t slot) {
    Created c;
    c.player = disc[234];
    // Slot s becomes record 234 + s: slot 1 is 235 and slot 2 is 236, the numbers the tests expect
    // back.
    c.player.index = 234 + slot;
    c.player.firstName = fmt::format("Made{}", slot);
    c.player.weightLb = 250;
    c.player.female = true;
    c.moves = {{1, 2, 255}, {49, 26}, {89}};
    created[slot] = c;
  }
};

// A table of 245 records is refused even though this entry replaces slot 3 and adds nothing: the
// length is judged whatever the entries ask for.
TEST_F(Apply, RefusesTablesThatAlreadyHoldAddedRecordsOrNone) {
  table = kovo_testkit::RosterFixture::make(245).player_list();
  auto r = apply(R"({"character": "vexo2:1", "slot": 3})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "the player table has 245 records; roster.json adds from 244");
  table.clear();
  // A file with no players is enough to get this refusal, so it does not hinge on an entry.
  EXPECT_EQ(apply("").error().to_string(), "the player table is empty");
}

// Whole values are compared, so looks, profiles, models and notes must stay at their defaults as
// well as the records. An empty list is a success, not an error.
TEST_F(Apply, FileWithoutPlayersChangesNothing) {
  auto r = apply("");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Applied{});
  EXPECT_EQ(table, disc);
}

// Entries without "slot" are appended in file order: with 244 records on the disc, the first
// becomes record 244 and the second 245.
TEST_F(Apply, AddedPlayersLandAfterTheDiscsRecords) {
  auto r = apply(
      R"({"character": "vexo2:10", "team": "vexo2:7"}, {"character": "vexo2:11", "edits": {"team": 5}})");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(table.size(), 246u);
  EXPECT_EQ(table[244].index, 244u);
  EXPECT_EQ(table[244].firstName, "First10");
  EXPECT_EQ(table[244].team, 7);  // "team" over what the record had
  // The team is held twice, in the named field and in numbered cell 3, and the two must agree
  // after an edit.
  EXPECT_EQ(table[244].cells[3], 7);
  EXPECT_EQ(table[245].team, 5);  // no "team": the edits' team stays
  // A stock look pairs a team with the record whose model is drawn: the new team 7, but still
  // source record 10 rather than 244.
  EXPECT_EQ(r->looks.at(244), roster_edits::Look(StockLook{7, 10}));
  EXPECT_EQ(r->looks.at(245), roster_edits::Look(StockLook{5, 11}));
  // Without "animations" the three optional sources stay unset, and the profile falls back on
  // source record 10 and its weight.
  EXPECT_EQ(r->profiles.at(244), (AnimProfile{std::nullopt, std::nullopt, std::nullopt, 10,
                                              static_cast<std::uint16_t>(disc[10].weightLb), false, 10, 10}));
  EXPECT_TRUE(r->notes.empty());
  // ASSERT stops at the first changed record instead of printing up to 244 failures.
  for (std::size_t k = 0; k < 244; ++k) ASSERT_EQ(table[k], disc[k]) << k;
}

// Record 40 goes into slot 12 and brings his name along, but takes slot 12's index and team. An
// edit of "team" or of raw cell "3" overrides that team; the key "03" does not count as cell 3 and
// leaves both team and cell alone.
TEST_F(Apply, ReplacingPlayerPlaysForTheReplacedRecordsTeam) {
  struct Case {
    const char* player;
    std::int16_t team;
  };
  const std::int16_t twelve = disc[12].team;
  const std::int16_t forty = disc[40].team;
  // If both records played for the same team, the first case would pass even when the player
  // wrongly kept his own.
  ASSERT_NE(twelve, forty);
  const Case cases[] = {
      {R"({"character": "vexo2:40", "slot": 12})", twelve},
      {R"({"character": "vexo2:40", "slot": 12, "team": "7"})", twelve},  // "team" is for added players
      {R"({"character": "vexo2:40", "slot": 12, "edits": {"team": 7}})", 7},
      {R"({"character": "vexo2:40", "slot": 12, "edits": {"raw": {"3": 9}}})", 9},
      {R"({"character": "vexo2:40", "slot": 12, "edits": {"raw": {"03": 8}}})", twelve},
  };
  for (const auto& c : cases) {
    table = disc;
    auto r = apply(c.player);
    ASSERT_TRUE(r) << c.player << ": " << r.error();
    EXPECT_EQ(table.size(), 244u);
    EXPECT_EQ(table[12].team, c.team) << c.player;
    EXPECT_EQ(table[12].cells[3], c.team) << c.player;
    EXPECT_EQ(table[12].firstName, "First40") << c.player;
    EXPECT_EQ(table[12].index, 12u);
  }
}

// The look normally takes the team the player now plays for, as in the first case. The other three
// show the source record's own team instead. No created player is added here, so created:0 falls
// back to record 234 and its team 37.
TEST_F(Apply, LookTeamKeepsTheOldTeamForStarsCreatedPlayersAndHighTeams) {
  struct Case {
    const char* player;
    StockLook look;
  };
  const Case cases[] = {
      {R"({"character": "vexo2:40", "slot": 12})", {disc[12].team, 40}},
      {R"({"character": "vexo2:150", "slot": 12})", {disc[150].team, 150}},  // record 145 and up
      {R"({"character": "vexo2:40", "slot": 12, "edits": {"team": 30}})",
       {disc[40].team, 40}},                                     // team 29 and up
      {R"({"character": "created:0", "slot": 12})", {37, 234}},  // created: the create-a-player team
  };
  for (const auto& c : cases) {
    table = disc;
    auto r = apply(c.player);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->looks.at(12), roster_edits::Look(c.look)) << c.player;
  }
}

// A "model" turns the look from a StockLook into a whole db::Player: index and cells come from the
// model, name and size from the edited player. std::get throws if the look holds the other kind,
// which fails the test.
TEST_F(Apply, ModelGivesAWholeRecordLookWithTheEditedNameAndSize) {
  add_created(1);
  auto r = apply(R"({"character": "vexo2:20", "slot": 12, "model": "created:1",
                     "edits": {"firstName": "Big", "heightIn": 88}},
                    {"character": "vexo2:21", "slot": 13, "model": "vexo2:30"})");
  ASSERT_TRUE(r) << r.error();
  const auto& whole = std::get<db::Player>(r->looks.at(12));
  EXPECT_EQ(whole.index, 235u);
  EXPECT_EQ(whole.firstName, "Big");
  EXPECT_EQ(whole.lastName, "Last20");
  EXPECT_EQ(whole.heightIn, 88);
  EXPECT_EQ(whole.modelHeightIn, 88);
  EXPECT_EQ(whole.weightLb, table[12].weightLb);
  // The edited height of 88 reaches the named height fields but not the cells, so the two may
  // differ in such a look.
  EXPECT_EQ(whole.cells, created[1].player.cells);  // the model's numbered fields stay its own
  EXPECT_EQ(whole.team, 37);                        // the created player's team
  const auto& other = std::get<db::Player>(r->looks.at(13));
  EXPECT_EQ(other.index, 30u);
  EXPECT_EQ(other.firstName, "First21");
  // With a model from the disc the look's team is the replaced record's, unlike the created model
  // above, which brings 37.
  EXPECT_EQ(other.team, table[13].team);
}

// "from" is the general source, and "gait" and "shot" override it for their part. A created source
// is stored as 234 plus its slot, whether or not the save holds him: created:5 gives 239 and
// created:20 gives 254, which is past the table.
TEST_F(Apply, ProfilesTakeSourcesMovesAndTheGaitSourcesBuild) {
  add_created(2);
  auto r = apply(R"({"character": "vexo2:20", "slot": 12,
                     "animations": {"from": "vexo2:30", "shot": "created:2",
                                    "moves": {"layups": [1, 2, 3, 4, 5, 6, 7, 8], "dunks": [-3, 300, 26, 255, 254],
                                              "tricks": []}}},
                    {"character": "vexo2:20", "slot": 14, "animations": {"gait": "created:2"}},
                    {"character": "vexo2:20", "slot": 15, "animations": {"gait": "created:5"}},
                    {"character": "vexo2:20", "slot": 16, "animations": {"from": "created:2"}},
                    {"character": "vexo2:20", "slot": 17, "animations": {"gait": "created:20"}})");
  ASSERT_TRUE(r) << r.error();
  const AnimProfile& p = r->profiles.at(12);
  EXPECT_EQ(p.from, 30u);
  EXPECT_EQ(p.gait, 30u);  // defaults to "from"
  EXPECT_EQ(p.shot, 236u);
  EXPECT_EQ(p.layups, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  // Values outside a byte become 255, the empty slot, instead of wrapping: -3 would wrap to 253
  // and 300 to 44. The five given rows are then padded with 255 up to the 11 slots.
  EXPECT_EQ(p.dunks, (std::vector<std::uint8_t>{255, 255, 26, 255, 254, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(p.tricks, std::vector<std::uint8_t>(11, 255));  // an empty list empties every slot
  // The weight follows the gait source, record 30, and not the character, record 20.
  EXPECT_EQ(p.weight, static_cast<std::uint16_t>(disc[30].weightLb));
  // The whole list is compared, so the absent created:5 and created:20 must not leave a note of
  // their own.
  EXPECT_EQ(r->notes,
            std::vector<std::string>{"animations.moves.layups: 8 rows for 6 slots; the rest dropped"});
  // A created gait source gives its build; one the save lacks the base record's of that number,
  // and past the base the edited record's.
  EXPECT_EQ(r->profiles.at(14).weight, 250);
  EXPECT_TRUE(r->profiles.at(14).female);
  EXPECT_EQ(r->profiles.at(15).gait, 239u);
  EXPECT_EQ(r->profiles.at(15).weight, static_cast<std::uint16_t>(disc[239].weightLb));
  EXPECT_EQ(r->profiles.at(17).gait, 254u);
  EXPECT_EQ(r->profiles.at(17).weight, static_cast<std::uint16_t>(disc[20].weightLb));
  EXPECT_EQ(r->profiles.at(16).from, 236u);
  // Created player 2 has moves in the save, yet naming him in "from" leaves the layups unset.
  EXPECT_EQ(r->profiles.at(16).layups, std::nullopt);
}

// Two entries for slot 12 are accepted here, and the later one wins: name, look and animation
// source are his. The roster check is what reports such a repeat as a problem.
TEST_F(Apply, LaterPlayerOfTheSameRecordReplacesTheEarlier) {
  auto r = apply(R"({"character": "vexo2:20", "slot": 12, "model": "v3gc:kid"},
                    {"character": "vexo2:21", "slot": 12, "animations": {"from": "vexo2:3"}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(table[12].firstName, "First21");
  EXPECT_EQ(r->looks.at(12), roster_edits::Look(StockLook{disc[12].team, 21}));
  EXPECT_EQ(r->profiles.at(12).from, 3u);
  // The first one's GameCube model went with it.
  EXPECT_EQ(r->models.count(12), 0u);
}

// Ids are matched without regard to letter case and stored in lower case. The models map keeps the
// GameCube id even though its disc is absent, and the look beside it names the stock model drawn
// instead.
TEST_F(Apply, GameCubeCharactersWithoutTheirDiscStartFromTheCreateAPlayerRecord) {
  auto r = apply(R"({"character": "V3GC:Kid", "slot": 12},
                    {"character": "vexo2:5", "slot": 13, "model": "v1gc:Ace"},
                    {"character": "v3gc:kid", "slot": 14, "model": "v1gc:ace"})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(table[12].firstName, "Create A");
  EXPECT_EQ(r->models,
            (std::map<std::size_t, std::string>{{12, "v3gc:kid"}, {13, "v1gc:ace"}, {14, "v1gc:ace"}}));
  EXPECT_EQ(r->looks.at(12), roster_edits::Look(StockLook{37, 234}));
  EXPECT_EQ(r->looks.at(13), roster_edits::Look(StockLook{disc[13].team, 5}));
  // Order counts: within an entry the note on the starting record precedes the one on the model.
  // Player 2 names two GameCube characters and so gets both.
  EXPECT_EQ(r->notes,
            (std::vector<std::string>{
                "v3gc:kid: its disc was not given; starting from the create-a-player record",
                "roster.json player 0: v3gc:kid: no disc for it (--v3 / --v1); drawing the create-a-player "
                "model",
                "roster.json player 1: v1gc:ace: no disc for it (--v3 / --v1); drawing vexo2:5",
                "v3gc:kid: its disc was not given; starting from the create-a-player record",
                "roster.json player 2: v1gc:ace: no disc for it (--v3 / --v1); drawing the create-a-player "
                "model",
            }));
}

// A note never stops the application: the offending part is ignored, cut or replaced by a
// fallback. The six notes all come from player 0; the second entry, with an absent created source,
// adds none.
TEST_F(Apply, ReportsEveryNote) {
  auto r = apply(R"({"character": "created:4", "slot": 12, "edits": {"nickname": "X"},
                     "animations": {"from": "v3gc:kid", "idle": "vexo2:1", "celebrate": "vexo2:2",
                                    "moves": {"dunks": [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]}}},
                    {"character": "vexo2:1", "animations": {"from": "created:2"}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->notes, (std::vector<std::string>{
                          "created:4 is not in this save; starting from the create-a-player record",
                          "roster.json player 0: edits.nickname is not a field this game knows; ignored",
                          "animations.from: v3gc:kid is preview-only; playing created:4's",
                          "animations.idle: every Vexo. 2 player shares the idle animations; kept",
                          "animations.celebrate: every Vexo. 2 player shares the celebrate animations; kept",
                          "animations.moves.dunks: 12 rows for 11 slots; the rest dropped",
                      }));
  EXPECT_EQ(r->profiles.at(12).from, 238u);   // the preview-only source falls back to the look record
  EXPECT_EQ(r->profiles.at(244).from, 236u);  // a created source needs no created player
}

TEST_F(Apply, RefusesWithThePlayersIndex) {
  struct Case {
    const char* players;
    const char* message;
  };
  // With 244 records the last valid number is 243, so 244 is the first to fail as slot, character
  // or gait. "vexo3:1" has the right shape and fails on its game instead. 72.0 is a whole number
  // in value but is written as a fraction, which heightIn refuses.
  const Case cases[] = {
      {R"({"character": "vexo2:1"}, {"character": "vexo2:1", "slot": 244})",
       "roster.json player 1: slot 244 is past the 244 records"},
      {R"({"character": "vexo2:244"})", "roster.json player 0: vexo2:244 is past the 244 records"},
      {R"({"character": "vexo2:1", "model": "vexo2:300"})",
       "roster.json player 0: vexo2:300 is past the 244 records"},
      {R"({"character": "vexo2:1", "model": "x"})",
       "roster.json player 0: \"x\" is not a character id (game:key)"},
      {R"({"character": "player1"})", "roster.json player 0: \"player1\" is not a character id (game:key)"},
      {R"({"character": "vexo2:1", "animations": {"gait": "vexo2:244"}})",
       "roster.json player 0: gait: vexo2:244 is past the 244 records"},
      {R"({"character": "vexo2:1", "animations": {"celebrate": "vexo3:1"}})",
       "roster.json player 0: \"vexo3:1\": unknown game \"vexo3\""},
      {R"({"character": "vexo2:1", "team": "red"})",
       "roster.json player 0: team \"red\" is not a team id (vexo2:<n>)"},
      {R"({"character": "vexo2:1", "edits": {"heightIn": 72.0}})",
       "roster.json player 0: heightIn: 72.0 is not a small number"},
  };
  for (const auto& c : cases) {
    table = disc;
    auto r = apply(c.players);
    ASSERT_FALSE(r) << c.players;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
}

// Record numbers travel in 16 bits: an added player past 65535 could never be sent.
TEST_F(Apply, RefusesAddedPlayersPastRecord65535) {
  std::string players;
  // This makes 65293 entries, numbered 0 to 65292. Entry k lands on record 244 + k, so entry 65291
  // takes 65535, the last one allowed, and entry 65292 would need 65536.
  for (int i = 0; i < 65536 - 244 + 1; ++i)
    players += i ? ",{\"character\":\"vexo2:1\"}" : "{\"character\":\"vexo2:1\"}";
  auto r = apply(players);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "roster.json player 65292: record 65536 is past 65535");
}

// Added players start at 244 even when the table is shorter, so records 100 to 243 are filled in
// first and the one added player brings the size to 245.
TEST_F(Apply, SmallTablesAreFilledWithTheCreateAPlayerRecord) {
  table.resize(100);
  auto r = apply(R"({"character": "vexo2:0"})");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(table.size(), 245u);
  EXPECT_EQ(table[150].firstName, disc[99].firstName);  // no record 234: the last one
  // Each filler is a copy but gets its own index.
  EXPECT_EQ(table[150].index, 150u);
  EXPECT_EQ(table[244].firstName, "Dario");
}

// Added players are numbered from 244 in file order and entries with a slot are skipped in that
// count, so the three entries stand for records 244, 9 and 245. "3" and "vexo2:3" name the same
// team, which gains 244 and then 245.
TEST(ApplyTeams, AddsPlayersToTheirTeamsAndACustomTeamForThree) {
  const auto teams = kovo_testkit::RosterFixture::make().team_list();
  auto t = teams;
  ASSERT_TRUE(roster_edits::apply_teams(file_of(R"({"character": "vexo2:1", "team": "3"},
                                                   {"character": "vexo2:1", "slot": 9, "team": "4"},
                                                   {"character": "vexo2:1", "team": "vexo2:3"})"),
                                        t));
  ASSERT_EQ(t.size(), teams.size() + 1);
  EXPECT_EQ(t[3].players.back(), 245u);
  EXPECT_EQ(t[3].players[t[3].players.size() - 2], 244u);
  EXPECT_EQ(t[4], teams[4]);  // a replacing player's "team" is not used
  const db::Team& custom = t.back();
  EXPECT_EQ(custom.tag, "Custom Roster");
  EXPECT_EQ(custom.full_name(), "Custom Roster");
  // The custom team holds the replacing player too, in file order rather than sorted by record.
  EXPECT_EQ(custom.players, (std::vector<std::size_t>{244, 9, 245}));
  EXPECT_EQ(custom.index, teams.size());
  EXPECT_EQ(custom.column10, 41);

  t = teams;
  // Two players are one short of a custom team, and neither names a team, so the list must come
  // back unchanged.
  ASSERT_TRUE(roster_edits::apply_teams(file_of(R"({"character": "vexo2:1"}, {"character": "vexo2:1"})"), t));
  EXPECT_EQ(t, teams);

  auto bad = roster_edits::apply_teams(file_of(R"({"character": "vexo2:1", "team": "40"})"), t);
  EXPECT_EQ(bad.error().to_string(), "roster.json player 0: team 40 is not one of the teams");
  bad = roster_edits::apply_teams(
      file_of(R"({"character": "vexo2:1"}, {"character": "vexo2:1", "team": "x"})"), t);
  EXPECT_EQ(bad.error().to_string(), "roster.json player 1: team \"x\" is not a team id (vexo2:<n>)");
}

}  // namespace
}  // namespace roster_apply_test

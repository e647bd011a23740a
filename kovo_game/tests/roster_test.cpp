// The client's roster sources over a synthetic disc of the console's shape.
#include "kovo_game/data/roster.hpp"

#include <fstream>
#include <string>
#include <vector>

#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_sim/career/story.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_test {
namespace {

namespace db = kovo_assets::db;
namespace roster_edits = kovo_assets::roster_edits;
namespace roster_share = kovo_assets::roster_share;
namespace roster = kovo_game::roster;
using kovo_game::setup::Disc;
using kovo_testkit::TempDir;

// Every test starts and ends with no roster installed.
class Roster : public testing::Test {
 protected:
  // The installed roster file, shared roster, created players and mod folder are global to the
  // process and outlive a fixture. Clearing them on both sides keeps one test's roster from
  // changing the tables another reads.
  static void clear() {
    roster_edits::set(std::nullopt);
    roster_edits::set_shared(std::nullopt);
    roster_edits::set_created({});
    ASSERT_TRUE(db::set_roster_override(std::nullopt));
  }
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }

  // By default the tables hold 244 players and 40 teams, and record i has the first name
  // "First<i>". Many expected numbers below count from these.
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  TempDir dir;

  // The tables take the full route: into a disc image, through the ISO reader and into Disc::read.
  // Failures throw because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  Disc disc_of(const kovo_testkit::RosterFixture& f) const {
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.database.players = f.players;
    sample.database.teams = f.teams;
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(sample.image()));
    if (!iso) throw std::logic_error(iso.error().to_string());
    auto disc = Disc::read(std::move(*iso));
    if (!disc) throw std::logic_error(disc.error().to_string());
    return std::move(*disc);
  }
  Disc disc() const { return disc_of(fixture); }

  std::filesystem::path file(std::string_view name, std::string_view text) const {
    return dir.write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  // The argument is only the inside of the players array. Each call writes the same roster.json,
  // so a later install replaces both the file and the roster in force. It does not touch a Disc
  // already read: that takes reload, with_created or with_save.
  void install(std::string_view players) {
    const auto path = file("roster.json", fmt::format("{{\"players\": [{}]}}", players));
    ASSERT_TRUE(roster::use_roster(path));
  }
  // A roster-mod folder of the fixture's tables with one changed record.
  std::filesystem::path mod_folder() const {
    auto players = fixture.players;
    // Column 2 of a player record is read back as firstName, so "Modded" marks every table that
    // came from this folder.
    players.cell(30, 0, 777).text(30, 2, "Modded");
    // Only the player table is written, so the mod's teams have to come from the disc. The
    // returned path is the inner "mod/database" folder, and the upper-case file name has to be
    // found by a search that reports itself in lower case.
    return dir.write("mod/database/XDBPLYR.ADF", players.bytes()).parent_path();
  }
};

TEST_F(Roster, InstallsTheRosterModFolderItFinds) {
  const auto found = mod_folder();
  // The search starts at the outer folder and returns the one that really holds the table,
  // mod/database, which is also what becomes the override.
  auto used = roster::use_roster_db(dir.path() / "mod");
  ASSERT_TRUE(used) << used.error();
  EXPECT_EQ(*used, found);
  EXPECT_EQ(db::roster_override(), found);
  EXPECT_EQ(roster::use_roster_db(dir.path() / "none").error().to_string(),
            fmt::format("--roster-db: no xdbplyr.adf in {} or its database folders",
                        (dir.path() / "none").string()));
  // This file is found but is too short to be a table, so the error comes from reading it and not
  // from the search. Only the start of the message is checked.
  dir.write("bad/xdbplyr.adf", std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(roster::use_roster_db(dir.path() / "bad")
                .error()
                .to_string()
                .rfind("--roster-db: unexpected data: ", 0),
            0u);
}

TEST_F(Roster, RosterFilesMustMatchTheInstalledKindOfRoster) {
  // A file that names no base fits either kind of roster, which is why it is accepted both before
  // and after the mod is installed.
  const auto plain = file("plain.json", R"({"players": [{"character": "vexo2:1"}]})");
  const auto original = file("original.json", R"({"base": "Original", "players": []})");
  const auto modded = file("modded.json", R"({"base": "Street Kings", "players": []})");
  const auto empty_base = file("empty.json", R"({"base": ""})");
  ASSERT_TRUE(roster::use_roster(plain));
  // use_roster makes the parsed file the active one at once, without a Disc.
  EXPECT_EQ(roster_edits::active()->players.size(), 1u);
  EXPECT_TRUE(roster::use_roster(original));
  EXPECT_EQ(roster::use_roster(modded).error().to_string(),
            modded.string() + " was made on the Street Kings roster: start with --roster-db <its folder>");
  EXPECT_EQ(roster::use_roster(empty_base).error().to_string(),
            empty_base.string() + " was made on the  roster: start with --roster-db <its folder>");

  mod_folder();
  // From here the answers swap: the file made on a modded roster is accepted and the one made on
  // the original is refused.
  ASSERT_TRUE(roster::use_roster_db(dir.path() / "mod"));
  EXPECT_TRUE(roster::use_roster(plain));
  EXPECT_TRUE(roster::use_roster(modded));
  EXPECT_EQ(roster::use_roster(original).error().to_string(),
            original.string() + "; was made on the original roster: start without --roster-db");
  // A refused file leaves the earlier one installed.
  EXPECT_EQ(roster_edits::active()->base, "Street Kings");
}

TEST_F(Roster, RosterFilesThatCannotBeReadAreRefusedWithTheirPath) {
  const auto missing = dir.path() / "missing.json";
  EXPECT_EQ(roster::use_roster(missing).error().to_string(),
            missing.string() + ": No such file or directory");
  EXPECT_EQ(roster::use_roster(dir.path()).error().to_string(), dir.path().string() + ": Is a directory");
  const auto broken = file("broken.json", "{\"players\": [");
  // The text is 13 characters long, so the missing value is reported at column 14.
  EXPECT_EQ(roster::use_roster(broken).error().to_string(),
            "roster.json: the text ends where a value should be at line 1, column 14");
  const auto huge = dir.path() / "huge.json";
  // Seeking to the limit before writing the last byte makes the file kMaxRosterFile + 1 bytes
  // long, one too many, without writing what lies between. The temporary stream closes at the end
  // of the statement, so the size is final when the file is read.
  std::ofstream(huge).put('{').seekp(roster::kMaxRosterFile).put('}');
  EXPECT_EQ(roster::use_roster(huge).error().to_string(),
            huge.string() + ": larger than 4 MiB, more than any roster file holds");
  // None of the refused files may leave anything installed.
  EXPECT_EQ(roster_edits::active(), std::nullopt);
}

TEST_F(Roster, CreatedPlayersGoInOnlyWhenTheFileUsesThem) {
  Disc d = disc();
  const auto before = d.players;
  auto notes = roster::with_created(d, {});
  ASSERT_TRUE(notes);
  EXPECT_TRUE(notes->empty());  // no roster file: nothing printed, nothing changed
  EXPECT_EQ(d.players, before);

  // The first entry replaces record 12. The other two name no slot and are added at the end, so
  // the table grows from 244 to 246.
  install(R"({"character": "created:1", "slot": 12}, {"character": "vexo2:2"}, {"character": "vexo2:3"})");
  // Record 234 is the create-a-player record. A created player in slot n belongs at record 234 +
  // n, so slot 1 gets index 235.
  roster_edits::Created made{before[234], {{1}, {49}, {89}}};
  made.player.index = 235;
  made.player.firstName = "Made";
  notes = roster::with_created(d, {{1, made}});
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(d.players[12].firstName, "Made");
  EXPECT_EQ(d.players.size(), 246u);
  // The added team is the last one in the table, and the note tells the player its name.
  EXPECT_EQ(d.teams.back().tag, "Custom Roster");
  EXPECT_EQ(*notes, std::vector<std::string>{"3 players from roster.json; team select: Custom Roster"});

  // A field the game does not know is reported and skipped, not refused: the player still counts
  // in the summary, which comes after the warnings.
  install(R"({"character": "vexo2:2", "edits": {"nickname": 1}})");
  ASSERT_TRUE(roster::reload(d));
  notes = roster::with_created(d, {});
  ASSERT_TRUE(notes);
  EXPECT_EQ(*notes, (std::vector<std::string>{
                        "roster.json player 0: edits.nickname is not a field this game knows; ignored",
                        "1 players from roster.json"}));

  // The roster file is taken out first, so the small disc is read with none in force.
  roster_edits::set(std::nullopt);
  // 234 records end at index 233, one short of the create-a-player record that created:0 needs.
  Disc small = disc_of(kovo_testkit::RosterFixture::make(234));
  install(R"({"character": "created:0"})");
  EXPECT_EQ(roster::with_created(small, {}).error().to_string(), "no create-a-player record");
}

TEST_F(Roster, RefusalsShowThreeProblemsAndCountTheRest) {
  const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
  // Five problems minus the three shown leaves "(and 2 more)".
  EXPECT_EQ(roster::refusal(five),
            "This roster breaks the online rules (docs/roster-editor.md, Rules): a; b; c (and 2 more)");
  // Exactly three is the boundary: all are shown and no count follows.
  EXPECT_EQ(roster::refusal(std::span(five).first(3)),
            "This roster breaks the online rules (docs/roster-editor.md, Rules): a; b; c");
}

TEST_F(Roster, TheOriginalRosterIsTheDiscsAndTheModsUnedited) {
  Disc d = disc();
  install(R"({"character": "vexo2:40", "slot": 12})");
  // The disc in memory now has player 40 in slot 12, so the comparisons below prove that Original
  // reads the tables afresh instead of copying the edited ones from d.
  ASSERT_TRUE(roster::reload(d));
  auto original = roster::Original::read(d);
  ASSERT_TRUE(original) << original.error();
  ASSERT_TRUE(original->known->disc);
  EXPECT_EQ(original->known->disc->players, fixture.player_list());
  EXPECT_EQ(original->known->disc->teams, fixture.team_list());
  EXPECT_TRUE(original->known->mods.empty());
  EXPECT_TRUE(original->known->trust);
  // The server's copy has the same disc tables as the client's and differs in its trust flag,
  // which is off.
  EXPECT_FALSE(original->for_server()->trust);
  EXPECT_EQ(original->for_server()->disc, original->known->disc);

  ASSERT_TRUE(roster::use_roster_db(mod_folder()));
  // Original is a snapshot, so it has to be read again after the mod is installed. The first one
  // lists no mods.
  original = roster::Original::read(d);
  ASSERT_TRUE(original) << original.error();
  ASSERT_EQ(original->known->mods.size(), 1u);
  EXPECT_EQ(original->known->mods[0].players[30].firstName, "Modded");
  EXPECT_EQ(original->known->mods[0].teams, fixture.team_list());  // the mod has no team table
  // mod_folder() writes the same bytes on each call, so the id computed from the rewritten folder
  // still matches.
  EXPECT_EQ(original->known->mods[0].id, *db::roster_mod_id(mod_folder()));
  // The mod is listed beside the disc's tables and does not overwrite them: record 30 is "Modded"
  // in one and "First30" in the other.
  EXPECT_EQ(original->known->disc->players[30].firstName, "First30");
}

TEST_F(Roster, HostCheckRefusesRostersThatBreakTheRules) {
  Disc d = disc();
  auto original = roster::Original::read(d).value();
  // With no roster file there is nothing to refuse, and nullopt means the host may go on.
  EXPECT_EQ(roster::host_check(d, original), std::nullopt);
  // Two edits give four problems. The height of 95 breaks two limits at once, for the height and
  // for the model height, so the list reaches its limit of three and the last is only counted.
  install(R"({"character": "vexo2:40", "slot": 12, "edits": {"heightIn": 95}},
             {"character": "vexo2:41", "slot": 13, "edits": {"raw": {"31": 5}}})");
  EXPECT_EQ(
      roster::host_check(d, original),
      "This roster breaks the online rules (docs/roster-editor.md, Rules): record 12: height 95 is outside "
      "63..90; "
      "record 12: model height 95 is outside 61..92; record 13: field 31 may not change online (and 1 more)");
  // A roster that cannot be shared cannot be played online either.
  roster_edits::set_shared(roster_share::SharedRoster{});
  EXPECT_EQ(
      roster::host_check(d, original),
      "This roster cannot be played online: the roster has 0 player records (the disc 244, at most 308)");
}

TEST_F(Roster, SharedRostersNameTheModAndMeasureFromTheDisc) {
  Disc d = disc();
  ASSERT_TRUE(roster::use_roster_db(mod_folder()));
  // One entry replaces record 12 and two are added as records 244 and 245, giving the count of 246
  // below.
  install(R"({"character": "vexo2:40", "slot": 12}, {"character": "created:1"}, {"character": "v3gc:kid"})");
  const auto original = roster::Original::read(d).value();
  auto shared = roster::shared_roster(d, *original.known);
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(shared->mod_id, original.known->mods[0].id);
  EXPECT_EQ(shared->player_count, 246);
  // Record 30 differs from the disc's: the mod's; 12 comes from 40, the file's source for it; the
  // added players equal the create-a-player record and are not shared.
  ASSERT_EQ(shared->players.size(), 2u);
  // The changed records come in the order of their record numbers, the file's 12 before the mod's
  // 30.
  EXPECT_EQ(shared->players[0].record, 12);
  EXPECT_EQ(shared->players[0].source, 40);
  EXPECT_EQ(shared->players[1].record, 30);
  // created:1 is record 244 and starts from 234 + 1 = 235. The entry from the other game has no
  // source record on this disc, so 245 is left out of the map.
  EXPECT_EQ(roster::roster_sources(*roster_edits::active()),
            (std::map<std::size_t, std::size_t>{{12, 40}, {244, 235}}));

  const std::vector<db::Player> lineup = {d.players[12], d.players[13]};
  // Packing and unpacking must give back the same shared roster, and beside it the two players of
  // the line-up.
  auto packed = roster::match_roster(d, original, lineup);
  ASSERT_TRUE(packed) << packed.error();
  auto match = roster_share::MatchRoster::unpack(*packed);
  ASSERT_TRUE(match) << match.error();
  EXPECT_EQ(match->shared, *shared);
  EXPECT_EQ(match->players.size(), 2u);
}

TEST_F(Roster, MatchRostersReplaceTheLocalOneUntilThePlayerLeaves) {
  Disc d = disc();
  install(R"({"character": "vexo2:40", "slot": 12})");
  ASSERT_TRUE(roster::reload(d));
  ASSERT_EQ(d.players[12].firstName, "First40");
  const auto original = roster::Original::read(d).value();

  // A match on the disc's own tables: an empty shared roster of the disc's counts.
  ASSERT_TRUE(roster::install_match_roster(d, original, std::nullopt));
  ASSERT_TRUE(roster_edits::shared());
  EXPECT_EQ(roster_edits::shared()->player_count, 244);
  EXPECT_EQ(roster_edits::shared()->team_count, 40);
  EXPECT_EQ(d.players[12].firstName, "First12");
  // The same set-up again: nothing is read again.
  d.players.clear();
  ASSERT_TRUE(roster::install_match_roster(d, original, std::nullopt));
  EXPECT_TRUE(d.players.empty());

  roster_share::MatchRoster carried;
  carried.shared.player_count = 245;
  carried.shared.team_count = 40;
  // Record 20 is taken from record 21 of the disc, hence "First21" below. The count of 245 adds
  // one record to the disc's 244.
  carried.shared.players = {roster_share::SharedPlayer{20, 21, {}, {}}};
  ASSERT_TRUE(roster::install_match_roster(d, original, carried));
  EXPECT_EQ(d.players.size(), 245u);
  EXPECT_EQ(d.players[20].firstName, "First21");

  // Leaving the match removes the shared roster and reads the tables again, so the local file's
  // change to record 12 returns and the added record goes.
  ASSERT_TRUE(roster::drop_match_roster(d));
  EXPECT_EQ(roster_edits::shared(), std::nullopt);
  EXPECT_EQ(d.players.size(), 244u);
  EXPECT_EQ(d.players[12].firstName, "First40");  // the roster file again
  d.players.clear();
  ASSERT_TRUE(roster::drop_match_roster(d));  // nothing installed: nothing read
  EXPECT_TRUE(d.players.empty());
}

TEST_F(Roster, AFailedTeamReadKeepsTheNewPlayerTableAndTheInstalledRoster) {
  Disc d = disc();
  const auto original = roster::Original::read(d).value();
  const auto teams = d.teams;
  roster_share::MatchRoster carried;
  carried.shared.player_count = 245;
  carried.shared.team_count = 39;  // fewer than the disc's 40: the team table cannot be rebuilt
  // The cleared table shows how far the call got: 245 players afterwards mean the player table was
  // rebuilt before the teams failed.
  d.players.clear();
  const auto installed = roster::install_match_roster(d, original, carried);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().to_string(), "the roster has 39 teams (the disc 40, at most 50)");
  EXPECT_EQ(d.players.size(), 245u);
  // The old teams stay in place beside the new players, since nothing is rolled back. The shared
  // roster stays installed too, so a caller that sees this error still has the match's roster in
  // force.
  EXPECT_EQ(d.teams, teams);
  ASSERT_TRUE(roster_edits::shared());
  EXPECT_EQ(roster_edits::shared()->team_count, 39);
}

// Just enough of a created baller to become a player: a name, a slot that decides the record, and
// one layup and one dunk to recognise later.
kovo_sim::career::story::CreatedBaller baller(std::uint8_t slot, std::string first) {
  kovo_sim::career::story::CreatedBaller b;
  b.slot = slot;
  b.first_name = std::move(first);
  b.last_name = "Baller";
  b.shoes = 1;
  b.layups = {3};
  b.dunks = {50};
  return b;
}

TEST_F(Roster, TheSavesCreatedBallersPlayWhereTheRosterFilePutsThem) {
  Disc d = disc();
  kovo_sim::career::story::Story story;
  // Two ballers share slot 1 so that the order in the save decides between them.
  story.ballers = {baller(1, "Early"), baller(2, "Two"), baller(1, "Late")};
  install(R"({"character": "created:1", "slot": 12}, {"character": "created:2", "slot": 13})");
  ASSERT_TRUE(roster::reload(d));
  auto notes = roster::with_save(d, story);
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(d.players[12].firstName, "Late");  // a later baller of the same slot replaces the earlier
  EXPECT_EQ(d.players[13].firstName, "Two");
  EXPECT_EQ(d.players[12].lastName, "Baller");
  // The moves are kept by the baller's slot, not by the record the file puts him in: slot 1 plays
  // as record 12 but is looked up as 1.
  EXPECT_EQ(roster_edits::created_moves().at(1).dunks, std::vector<std::uint8_t>{50});
  EXPECT_EQ(notes->back(), "2 players from roster.json");

  // The roster file is still installed and asks for created players, so a disc without record 234
  // is an error here.
  Disc small = disc_of(kovo_testkit::RosterFixture::make(234));
  EXPECT_EQ(roster::with_save(small, story).error().to_string(), "no create-a-player record");
}

TEST_F(Roster, GoingOfflineGrowsTheTableForCreatedBallersPastItsEnd) {
  kovo_sim::career::story::Story story;
  // The slots are out of order and leave gaps, so the table's size must follow the highest slot
  // and not the number of ballers or the last one listed.
  story.ballers = {baller(2, "Two"), baller(9, "Nine"), baller(5, "Five")};
  // The first call proves that leaving does nothing when no roster is shared. The second shows
  // that the mere presence of one, even an empty one, makes the tables be read again.
  const auto offline = [&](Disc& d) {
    const std::size_t before = d.players.size();
    ASSERT_TRUE(roster::leave_shared(d, story));  // nothing shared: nothing happens
    EXPECT_EQ(d.players.size(), before);
    roster_edits::set_shared(roster_share::SharedRoster{});  // whatever the match carried
    ASSERT_TRUE(roster::leave_shared(d, story));
    EXPECT_EQ(roster_edits::shared(), std::nullopt);
  };
  // Records 0 to 235 exist. Slots 2, 5 and 9 belong at 234 + slot, that is 236, 239 and 243, all
  // past the end, so the table has to grow to 243 + 1 = 244.
  Disc d = disc_of(kovo_testkit::RosterFixture::make(236));
  offline(d);
  ASSERT_EQ(d.players.size(), 244u);
  EXPECT_EQ(d.players[236].firstName, "Two");
  EXPECT_EQ(d.players[239].firstName, "Five");
  EXPECT_EQ(d.players[243].firstName, "Nine");
  // A player's index must equal his place in the table, for the ballers and for the copies that
  // fill the gaps.
  EXPECT_EQ(d.players[243].index, 243u);
  EXPECT_EQ(d.players[240].firstName, "Create A");  // a copy of the create-a-player record
  EXPECT_EQ(d.players[240].index, 240u);

  // Unlike with_save, leaving a shared roster does not fail on such a disc: the ballers are left
  // out and the call succeeds.
  Disc small = disc_of(kovo_testkit::RosterFixture::make(234));
  offline(small);
  EXPECT_EQ(small.players.size(), 234u);  // no create-a-player record: nothing grows
}

}  // namespace
}  // namespace roster_test

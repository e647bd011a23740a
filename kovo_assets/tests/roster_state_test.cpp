// The process-wide roster state: what the table reads apply, and the lookups by record.
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/host/temp.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_state_test {
namespace {

using namespace kovo_assets;
using roster_edits::Created;
using roster_edits::Moves;
using roster_edits::RosterFile;

// Wraps comma-separated player entries in a complete roster document; the doubled braces are fmt's
// escape for literal ones. A parse failure throws, so a typo in a test's JSON fails that test
// before an absent value is dereferenced. An empty argument gives an empty player list, which
// still parses.
RosterFile file_of(std::string_view players) {
  auto f = RosterFile::parse(fmt::format("{{\"players\": [{}]}}", players));
  if (!f) throw std::logic_error(f.error().to_string());
  return std::move(*f);
}

// Every test starts and ends with nothing installed.
class RosterState : public testing::Test {
 protected:
  // The installed state outlives a test object, so each of the four settings has to be reset by
  // hand. Anything left behind would change the table reads of the next test in the same process.
  static void clear() {
    roster_edits::set(std::nullopt);
    roster_edits::set_shared(std::nullopt);
    roster_edits::set_created({});
    ASSERT_TRUE(db::set_roster_override(std::nullopt));
  }
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }

  // Must stay declared before `disc`, whose initializer reads it.
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  std::vector<db::Player> disc = fixture.player_list();

  // Builds a created player by copying record 234 and renumbering it 234 + slot, so slot 1 becomes
  // record 235 and slot 16 record 250. Later lookups use these record numbers, while the installed
  // map is keyed by slot.
  Created created(std::size_t slot, Moves moves) {
    Created c{disc[234], std::move(moves)};
    c.player.index = 234 + slot;
    return c;
  }

  // Opens an image held in memory, so the table reads go through the real disc path without a file
  // on the host.
  iso::Iso open_disc() {
    auto iso = iso::Iso::open(iso::ImageReader::from_bytes(fixture.disc()));
    if (!iso) throw std::logic_error(iso.error().to_string());
    return std::move(*iso);
  }
};

TEST_F(RosterState, NothingInstalledChangesNothing) {
  EXPECT_EQ(roster_edits::active(), std::nullopt);
  EXPECT_EQ(roster_edits::shared(), std::nullopt);
  EXPECT_EQ(roster_edits::look_for(disc[12]), std::nullopt);
  EXPECT_TRUE(roster_edits::notes().empty());
  EXPECT_EQ(roster_edits::applied(), roster_edits::Applied{});
  auto table = disc;
  ASSERT_TRUE(roster_edits::apply_players(table));
  EXPECT_EQ(table, disc);
  // The outer dereference unwraps the result; the value inside is itself an empty optional,
  // meaning success with no shared table.
  EXPECT_EQ(*roster_edits::shared_players(disc), std::nullopt);
  EXPECT_EQ(*roster_edits::shared_teams(fixture.team_list()), std::nullopt);
  // With no edits a record routes to itself and the moves passed in come back unchanged.
  EXPECT_EQ(roster_edits::route_moves(12, Moves{{1}, {2}, {3}}),
            (roster_edits::Route{12, Moves{{1}, {2}, {3}}}));
}

TEST_F(RosterState, TableReadsApplyTheFileAndKeepItsNotes) {
  // Entry 0 replaces record 12 with character 40. The other two name no slot, so they are added
  // after the disc's records.
  roster_edits::set(file_of(R"({"character": "vexo2:40", "slot": 12, "edits": {"nickname": 1}},
                               {"character": "vexo2:41", "team": "3"}, {"character": "vexo2:42"})"));
  EXPECT_TRUE(roster_edits::notes().empty());  // nothing applied before the next read
  auto iso = open_disc();
  auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error();
  // The disc's 244 records plus the two added ones.
  ASSERT_EQ(players->size(), 246u);
  EXPECT_EQ((*players)[12].firstName, "First40");
  // An unknown edit field does not fail the read: the rest of the entry still applies, and the
  // note names the entry by its position in the file.
  EXPECT_EQ(roster_edits::notes(),
            std::vector<std::string>{
                "roster.json player 0: edits.nickname is not a field this game knows; ignored"});
  auto teams = db::teams(iso);
  ASSERT_TRUE(teams) << teams.error();
  EXPECT_EQ(teams->back().tag, "Custom Roster");
  // The first added player takes index 244, right after the disc's last record 243, and joins the
  // end of team 3's list.
  EXPECT_EQ(teams->at(3).players.back(), 244u);

  // A stock look of the record's own number and team is no look at all.
  const db::Player& swapped = (*players)[12];
  EXPECT_EQ(roster_edits::look_for(swapped)->index, 40u);
  roster_edits::set(file_of(R"({"character": "vexo2:12", "slot": 12})"));
  // This read is what applies the new file; without it the lookup below would have no looks from
  // that file to consult.
  ASSERT_TRUE(db::players(iso));
  EXPECT_EQ(roster_edits::look_for(disc[12]), std::nullopt);
  // Moving the record to another team makes its look differ from the stock one, so the lookup now
  // answers with the team the disc gives it.
  db::Player other_team = disc[12];
  other_team.team = 9;
  ASSERT_TRUE(roster_edits::look_for(other_team));
  EXPECT_EQ(roster_edits::look_for(other_team)->team, disc[12].team);
}

TEST_F(RosterState, AFailedApplicationKeepsWhatWasApplied) {
  roster_edits::set(file_of(R"({"character": "vexo2:40", "slot": 12})"));
  auto table = disc;
  ASSERT_TRUE(roster_edits::apply_players(table));
  const auto before = roster_edits::applied();
  ASSERT_EQ(before.looks.size(), 1u);
  // One record more than the 244 the disc has, which is enough for the application to be refused.
  auto longer = kovo_testkit::RosterFixture::make(245).player_list();
  auto refused = roster_edits::apply_players(longer);
  ASSERT_FALSE(refused);
  // The refused attempt must not leave a half-built result: looks from the earlier success stay in
  // force.
  EXPECT_EQ(roster_edits::applied(), before);
  // Installing a file starts again from nothing.
  roster_edits::set(file_of(""));
  EXPECT_EQ(roster_edits::applied(), roster_edits::Applied{});
}

TEST_F(RosterState, TheRosterFileAppliesOverTheRosterModsTables) {
  kovo_testkit::TempDir mod;
  auto mod_players = fixture.players;
  mod_players.text(30, 2, "Modded").cell(30, 0, 777);  // a changed record keeps its own texts
  mod.write("XDBPLYR.ADF", mod_players.bytes());
  ASSERT_TRUE(db::set_roster_override(mod.path()));
  roster_edits::set(file_of(R"({"character": "vexo2:30", "slot": 5})"));
  auto iso = open_disc();
  auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error();
  // The file's "vexo2:30" resolves against the mod's table, not the disc's, so the modded name
  // reaches slot 5 while record 30 keeps it as well.
  EXPECT_EQ((*players)[5].firstName, "Modded");
  EXPECT_EQ((*players)[30].firstName, "Modded");
}

TEST_F(RosterState, ASharedRosterReplacesTheFileAndTheSavesMoves) {
  roster_edits::set(file_of(R"({"character": "vexo2:40", "slot": 12})"));
  roster_edits::set_created({{1, created(1, {{1}, {49}, {89}})}});
  roster_share::SharedRoster s;
  // One record above the disc's 244, so the size check below shows that the shared count sets the
  // table's length.
  s.player_count = 245;
  s.team_count = 40;
  s.players = {roster_share::SharedPlayer{20, 21, {}, {}}};
  s.looks = {{20, roster_share::SharedStock{21, 4}}};
  // Keyed by created slot: slot 1 answers for record 235, where the save's own moves would
  // otherwise be found.
  s.created_moves = {{1, {{2}, {50}, {90}}}};
  roster_edits::set_shared(s);
  EXPECT_EQ(roster_edits::shared(), s);
  auto iso = open_disc();
  auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error();
  ASSERT_EQ(players->size(), 245u);
  EXPECT_EQ((*players)[12], disc[12]);  // the file is not applied
  EXPECT_EQ((*players)[20].firstName, "First21");
  EXPECT_EQ(roster_edits::applied().looks.count(20), 1u);
  EXPECT_EQ(roster_edits::equipped_moves(235), (Moves{{2}, {50}, {90}}));
  EXPECT_EQ(roster_edits::created_moves().at(1), (Moves{{1}, {49}, {89}}));  // the save's, still installed

  // Removing the shared roster uncovers the save's moves again, because they were covered and not
  // overwritten.
  roster_edits::set_shared(std::nullopt);
  EXPECT_EQ(roster_edits::equipped_moves(235), (Moves{{1}, {49}, {89}}));
  // 400 exceeds the limit of 308. Here the refusal comes from the table read that follows, not
  // from installing the roster.
  s.player_count = 400;
  roster_edits::set_shared(s);
  auto refused = db::players(iso);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "the roster has 400 player records (the disc 244, at most 308)");
}

TEST_F(RosterState, LooksUpMovesGaitsAndModelsByRecord) {
  roster_edits::set_created(
      {{1, created(1, {{1, 2}, {49, 26}, {89, 68}})}, {16, created(16, {{3}, {50}, {90}})}});
  // Created slots used here start at 1, so record 234 has no equipped moves, like 233 before it.
  EXPECT_EQ(roster_edits::equipped_moves(233), std::nullopt);
  EXPECT_EQ(roster_edits::equipped_moves(234), std::nullopt);
  EXPECT_EQ(roster_edits::equipped_moves(235), (Moves{{1, 2}, {49, 26}, {89, 68}}));
  EXPECT_EQ(roster_edits::equipped_moves(250), (Moves{{3}, {50}, {90}}));

  // Slot 12 mixes two sources, slot 13 overrides one move list of its source, and slot 14 pairs a
  // GameCube character with another player's gait.
  roster_edits::set(file_of(R"({"character": "vexo2:20", "slot": 12, "animations": {"from": "created:1",
                                                                                  "shot": "created:16"}},
                               {"character": "vexo2:20", "slot": 13, "animations": {"from": "created:1",
                                 "moves": {"dunks": [10]}}},
                               {"character": "v3gc:kid", "slot": 14, "animations": {"gait": "vexo2:30"}})"));
  auto table = disc;
  ASSERT_TRUE(roster_edits::apply_players(table));
  // No explicit moves: the "from" source's dunks and tricks, the "shot" source's lay-ups.
  EXPECT_EQ(roster_edits::route_moves(12, Moves{}),
            (roster_edits::Route{235, Moves{{3}, {49, 26}, {89, 68}}}));
  // A list given in the file is padded with 255 to eleven entries. It replaces the source's dunks
  // alone; the other two lists still come from created slot 1.
  const std::vector<std::uint8_t> dunks = {10, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(roster_edits::route_moves(13, Moves{}),
            (roster_edits::Route{235, Moves{{1, 2}, dunks, {89, 68}}}));
  // The gait carries the weight of the player it was taken from, record 30, not that of the
  // character in slot 14.
  EXPECT_EQ(roster_edits::gait_source(14),
            (roster_edits::GaitSource{30, static_cast<std::uint16_t>(disc[30].weightLb), false}));
  EXPECT_EQ(roster_edits::gamecube_model(14), "v3gc:kid");
  EXPECT_EQ(roster_edits::gamecube_model(12), std::nullopt);
  // "created:16" has been resolved to its record number, 234 + 16.
  EXPECT_EQ(roster_edits::animation(12)->shot, 250u);
  EXPECT_EQ(roster_edits::animation(15), std::nullopt);
  EXPECT_EQ(roster_edits::gait_source(15), std::nullopt);
}

}  // namespace
}  // namespace roster_state_test

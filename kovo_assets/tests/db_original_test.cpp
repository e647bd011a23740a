// The exporter's readers of the disc's own tables and of the script bank: the disc's records
// whatever roster mod is installed, paths in any letter case, and the order of the reads.
#include <string>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace db_original_test {
namespace {

using namespace kovo_assets;

// Takes the image by value so it can be moved into the reader. It throws instead of asserting,
// because ASSERT macros need a void function; gtest reports the exception as a failure of the
// calling test.
iso::Iso open(std::vector<std::uint8_t> image) {
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(std::move(image)));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

TEST(OriginalTables, AreTheDiscsWhateverRosterModIsInstalled) {
  const auto fixture = kovo_testkit::RosterFixture::make();
  auto iso = open(fixture.disc());
  kovo_testkit::TempDir mod;
  kovo_testkit::AdfWriter players = fixture.players;
  // Column 8 is the height. The edit goes into a copy, so fixture.player_list() still gives the
  // disc's height for player 50.
  players.cell(50, 8, 66);
  mod.write("xdbplyr.adf", players.bytes());
  ASSERT_TRUE(db::set_roster_override(mod.path()));

  // Both reads must run while the override is installed, or the test could not tell the two
  // readers apart.
  const auto original = db::original_players(iso);
  const auto modded = db::players(iso);
  // Clears the process-wide override before the checks that can leave the test early, so a failed
  // read does not leak the mod into later tests.
  ASSERT_TRUE(db::set_roster_override(std::nullopt));
  ASSERT_TRUE(original) << original.error();
  ASSERT_TRUE(modded) << modded.error();
  EXPECT_EQ(original->size(), 244u);
  EXPECT_EQ((*original)[50].heightIn, fixture.player_list()[50].heightIn);
  EXPECT_EQ((*modded)[50].heightIn, 66);
  const auto teams = db::original_teams(iso);
  ASSERT_TRUE(teams) << teams.error();
  EXPECT_EQ(*teams, fixture.team_list());
}

TEST(OriginalTables, FindLowerCaseRecordsAndNameAMissingTable) {
  const auto fixture = kovo_testkit::RosterFixture::make();
  kovo_testkit::IsoBuilder lower;
  lower.add_file("/database/xdbplyr.adf", fixture.players.bytes());
  auto iso = open(lower.build().bytes);
  const auto players = db::original_players(iso);
  ASSERT_TRUE(players) << players.error();
  EXPECT_EQ(players->size(), 244u);
  // The message carries the upper-case path that was asked for, even though the lookup also
  // accepts lower case.
  EXPECT_EQ(db::original_teams(iso).error().to_string(), "not found: /DATABASE/XDBTEAM.ADF");

  // Three bytes cannot form a table, so a file that is present but unreadable gives "unexpected
  // data", not "not found".
  lower.add_file("/database/xdbteam.adf", std::vector<std::uint8_t>{1, 2, 3});
  auto broken = open(lower.build().bytes);
  EXPECT_TRUE(
      db::original_teams(broken).error().to_string().starts_with("unexpected data: /DATABASE/XDBTEAM.ADF: "));
}

TEST(ScriptBankRead, StopsAtTheMissingScriptFileBeforeTheExecutable) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/README.TXT", "no scripts here");
  auto iso = open(b.build().bytes);
  EXPECT_EQ(timeline::ScriptBank::read(iso).error().to_string(), "not found: /SCRIPTS/SCRIPTS.BIN");
  // One byte is enough here: the missing executable is reported before the script file's content
  // is judged.
  b.add_file("/scripts/scripts.bin", "x");
  auto without_executable = open(b.build().bytes);
  EXPECT_EQ(timeline::ScriptBank::read(without_executable).error().to_string(), "not found: /SKPX_408.73");
}

}  // namespace
}  // namespace db_original_test

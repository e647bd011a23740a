/*
 * Checks how a folder of roster tables is found, installed as the process-wide override, merged
 * with the disc's tables and reduced to a mod id. The tests write ADF files into a temporary
 * folder, call the db functions on it, and compare the records, paths, hashes or exact error
 * messages. The override is one global value, so the fixture clears it after each test, while its
 * sample tables and folder are made anew for each. A further group measures the id, the lists and
 * the merge on tables whose records share one long text.
 */
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kovo_assets/db/roster_mod.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

namespace db_roster_mod_test {
namespace {

using namespace kovo_assets;
using db::Table;
using kovo_testkit::AdfWriter;
using kovo_testkit::TempDir;

Table parsed(const AdfWriter& w) {
  auto t = Table::parse(w.bytes());
  if (!t) throw std::runtime_error(t.error().to_string());
  return std::move(*t);
}

// Every test leaves the process-wide override as it found it: empty.
class RosterMod : public testing::Test {
 protected:
  // gtest calls this even after a fatal failure in the test body, and before the fixture's members
  // are destroyed, so the override is gone by the time its temporary folder is.
  void TearDown() override { ASSERT_TRUE(db::set_roster_override(std::nullopt)); }
  // Stands for the disc's tables. It belongs to this test's own fixture object, so a test may
  // change it without affecting others.
  kovo_testkit::SampleDatabase disc = kovo_testkit::SampleDatabase::make();
  TempDir dir;
};

TEST_F(RosterMod, FindsFilesIgnoringAsciiCaseOnly) {
  dir.write("XdbPlyr.ADF", disc.players.bytes());
  std::filesystem::create_directories(dir.path() / "xdbteam.adf");  // a folder, not a file
  EXPECT_EQ(db::find_file(dir.path(), "xdbplyr.adf"), dir.path() / "XdbPlyr.ADF");
  EXPECT_EQ(db::find_file(dir.path(), "XDBPLYR.ADF"), dir.path() / "XdbPlyr.ADF");
  EXPECT_EQ(db::find_file(dir.path(), "xdbteam.adf"), std::nullopt);
  // A name that is merely the start of the file's name does not match.
  EXPECT_EQ(db::find_file(dir.path(), "xdbplyr.ad"), std::nullopt);
  // A folder that does not exist counts as having no such file; the caller gets nullopt and not an
  // exception.
  EXPECT_EQ(db::find_file(dir.path() / "missing", "xdbplyr.adf"), std::nullopt);
}

// Two names for one table: the byte-wise smallest is read, whichever was made first (and so
// whatever order the folder lists them in), so every host gets the same tables and mod id.
TEST_F(RosterMod, OfTwoCasingsTheSmallestNameWinsWhateverTheOrder) {
  // Differs from the disc's table in one first name, which is enough to tell from the names, the
  // id or the bytes which of the two files was read.
  AdfWriter other = disc.players;
  other.text(0, 2, "Other");
  const auto ours = disc.players.bytes();
  const auto theirs = other.bytes();
  std::optional<std::array<std::uint8_t, 32>> first_id;
  // The two passes differ just in the order in which the files are created. The test needs a file
  // system that keeps names apart by case, as both spellings must exist side by side.
  for (bool upper_first : {true, false}) {
    TempDir folder;
    const std::pair<const char*, const std::vector<std::uint8_t>*> files[] = {{"XDBPLYR.ADF", &ours},
                                                                              {"xdbplyr.adf", &theirs}};
    for (int k = 0; k < 2; ++k) {
      // With upper_first the files are written as 0, 1 and otherwise as 1, 0.
      const auto& [name, bytes] = files[upper_first ? k : 1 - k];
      folder.write(name, *bytes);
    }
    folder.write("XdbTeam.adf", disc.teams.bytes());
    folder.write("xdbteam.ADF", disc.teams.bytes());
    // Upper-case letters have smaller byte values than lower-case ones ('X' is 0x58, 'x' is 0x78),
    // so the first byte decides both cases.
    EXPECT_EQ(db::find_file(folder.path(), "xdbplyr.adf"), folder.path() / "XDBPLYR.ADF") << upper_first;
    EXPECT_EQ(db::find_file(folder.path(), "xdbteam.adf"), folder.path() / "XdbTeam.adf") << upper_first;
    auto lists = db::roster_mod_tables(folder.path(), std::nullopt);
    ASSERT_TRUE(lists) << lists.error();
    EXPECT_EQ(lists->players[0].firstName, "Dario");
    auto id = db::roster_mod_id(folder.path());
    ASSERT_TRUE(id);
    // The first pass has no earlier id to compare with; the second must produce the same one.
    if (first_id) {
      EXPECT_EQ(*id, *first_id);
    }
    first_id = *id;
    ASSERT_TRUE(db::set_roster_override(folder.path()));
    auto table = db::roster_override_table(db::kRosterPlayersFile);
    ASSERT_TRUE(table && *table);
    EXPECT_EQ((*table)->bytes(), ours);
    // Cleared inside the loop, because this pass's folder is deleted at the end of the block and
    // must not stay installed.
    ASSERT_TRUE(db::set_roster_override(std::nullopt));
  }
}

TEST_F(RosterMod, FindsTheFolderHoldingThePlayerTable) {
  const auto players = disc.players.bytes();
  dir.write("top/XDBPLYR.ADF", players);
  dir.write("sub/database/XDBPLYR.ADF", players);
  dir.write("iso/ISO Files/database/xdbplyr.adf", players);
  dir.write("cased/Database/xdbplyr.adf", players);  // subfolder names are joined as written
  dir.write("teams/xdbteam.adf", disc.teams.bytes());
  EXPECT_EQ(db::find_roster_dir(dir.path() / "top"), dir.path() / "top");
  // The search looks into "database" and "ISO Files/database" below the given folder and returns
  // the folder that holds the table, not the one it was given.
  EXPECT_EQ(db::find_roster_dir(dir.path() / "sub"), dir.path() / "sub" / "database");
  EXPECT_EQ(db::find_roster_dir(dir.path() / "iso"), dir.path() / "iso" / "ISO Files" / "database");
  EXPECT_EQ(db::find_roster_dir(dir.path() / "cased"), std::nullopt);
  // The search goes by the player table alone, so a folder with just a team table is not found.
  EXPECT_EQ(db::find_roster_dir(dir.path() / "teams"), std::nullopt);
  // ... though a team table alone is enough to install.
  EXPECT_TRUE(db::set_roster_override(dir.path() / "teams"));
}

TEST_F(RosterMod, InstallsReadsAndClearsTheOverride) {
  dir.write("a/xdbplyr.adf", disc.players.bytes());
  dir.write("b/XDBTEAM.ADF", disc.teams.bytes());
  const auto a = dir.path() / "a", b = dir.path() / "b";
  EXPECT_EQ(db::roster_override(), std::nullopt);
  ASSERT_TRUE(db::set_roster_override(a));
  EXPECT_EQ(db::roster_override(), a);

  std::atomic<bool> stop = false;
  std::atomic<int> odd = 0;
  auto reader = [&] {
    // Runs at least 2000 rounds and goes on until the writer is done; the cap below ends the loop
    // even if stop is not seen.
    for (int i = 0; i < 2000 || !stop; ++i) {
      const auto seen = db::roster_override();
      // A reader must see one of the two whole paths. An empty override counts as odd too, so
      // replacing one folder by another may not pass through a moment with none.
      if (seen != a && seen != b) ++odd;
      if (i > 100000) break;
    }
  };
  std::thread r1(reader), r2(reader);
  // Odd rounds install a and even rounds b. The last round is 199, so a is the folder left in
  // place, as checked after the threads have joined.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(db::set_roster_override(i % 2 ? a : b));
  stop = true;
  r1.join();
  r2.join();
  EXPECT_EQ(odd, 0);

  EXPECT_EQ(db::roster_override(), a);
  ASSERT_TRUE(db::set_roster_override(std::nullopt));
  EXPECT_EQ(db::roster_override(), std::nullopt);
  auto none = db::roster_override_table("xdbplyr.adf");
  // Without an override the call succeeds with an empty value. Callers must test both levels: the
  // result for an error, then the optional for a table.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(RosterMod, RefusesBadFoldersAndKeepsTheEarlierOne) {
  dir.write("good/xdbplyr.adf", disc.players.bytes());
  dir.write("empty/readme.txt", std::vector<std::uint8_t>{'h', 'i'});
  // 24 zero bytes are long enough to get past the first reads, so the refusal comes from the field
  // count of 0 and not from the end of the file.
  const auto bad = dir.write("bad/XDBTEAM.ADF", std::vector<std::uint8_t>(24, 0));
  ASSERT_TRUE(db::set_roster_override(dir.path() / "good"));

  const auto missing = dir.path() / "missing";
  EXPECT_EQ(db::set_roster_override(missing).error().message(),
            "roster folder " + missing.string() + " not found");
  EXPECT_EQ(db::set_roster_override(dir.path() / "empty").error().message(),
            (dir.path() / "empty").string() + " has neither xdbplyr.adf nor xdbteam.adf");
  // Installing a folder parses its tables, so a broken one is refused at once, with the path of
  // the file in the message.
  EXPECT_EQ(db::set_roster_override(dir.path() / "bad").error().message(),
            bad.string() + ": unexpected data: ADF field count 0");
  // None of the three refused calls may have changed or cleared the override.
  EXPECT_EQ(db::roster_override(), dir.path() / "good");
}

TEST_F(RosterMod, OverrideTablesAreReadAfreshEachTime) {
  const auto path = dir.write("XDBPLYR.adf", disc.players.bytes());
  ASSERT_TRUE(db::set_roster_override(dir.path()));
  auto first = db::roster_override_table("xdbplyr.adf");
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->records(), 4u);
  auto teams = db::roster_override_table("xdbteam.adf");
  ASSERT_TRUE(teams);
  EXPECT_FALSE(*teams);  // a mod without a team table: the readers fall back to the disc's

  auto more = disc.players;
  kovo_testkit::add_player(more, "Fifth", "Player");
  // Rewrites the installed file without installing it again. The next read must give 5 records in
  // place of 4, so no parsed table may be kept between calls.
  dir.write("XDBPLYR.adf", more.bytes());
  EXPECT_EQ((*db::roster_override_table("xdbplyr.adf"))->records(), 5u);

  dir.write("XDBPLYR.adf", std::vector<std::uint8_t>{1, 2});
  // The file was good when it was installed, so the error can come up as late as the read: four
  // bytes are wanted at offset 0 and the file has two.
  EXPECT_EQ(db::roster_override_table("xdbplyr.adf").error().message(),
            path.string() + ": unexpected data: read of 4 bytes at 0x0 past end (0x2)");
}

TEST_F(RosterMod, StaleModTextsComeFromTheDisc) {
  auto mod = disc.players;
  mod.text(0, 2, "Renamed").text(0, 29, "RNM");  // numbers untouched: stale texts
  mod.text(1, 1, "Traded").cell(1, 16, 99);      // numbers changed: the mod's own texts
  const Table mod_table = parsed(mod), disc_table = parsed(disc.players);
  // A record is stale when its texts differ from the disc's while its numbers are all the same.
  // Changed numbers mean that the mod edited the player on purpose, so its texts are kept.
  EXPECT_EQ(db::stale_strings(mod_table, disc_table, 0), true);
  EXPECT_EQ(db::stale_strings(mod_table, disc_table, 1), false);
  EXPECT_EQ(db::stale_strings(mod_table, disc_table, 2), false);  // all equal
  EXPECT_EQ(db::stale_strings(mod_table, disc_table, 4), false);  // past the disc's records

  // The choice is made per record: record 0 takes its texts from the disc, while record 1 keeps
  // both its own name and its changed rating in column 16.
  auto players = db::parse_players_over(mod_table, disc_table);
  ASSERT_TRUE(players) << players.error().to_string();
  EXPECT_EQ((*players)[0].firstName, "Dario");
  EXPECT_EQ((*players)[0].code, "DVE");
  EXPECT_EQ((*players)[1].lastName, "Traded");
  EXPECT_EQ((*players)[1].ratings[0], 99);

  // A text cleared on one side only is a difference too.
  auto cleared = disc.players;
  // A cell of -1 in a text column means no text.
  cleared.cell(2, 29, -1);
  EXPECT_EQ(db::stale_strings(parsed(cleared), disc_table, 2), true);
}

TEST_F(RosterMod, PlayersOverNeedTheDiscsDimensions) {
  auto longer = disc.players;
  kovo_testkit::add_player(longer, "Extra", "Man");
  // Player records are matched by index, and the merge demands equal dimensions: one extra player
  // is refused, not appended.
  EXPECT_EQ(db::parse_players_over(parsed(longer), parsed(disc.players)).error().message(),
            "roster players are 5 x 101, the disc's 4 x 101");
}

TEST_F(RosterMod, TeamsOverKeepExtraTeamsTexts) {
  auto mod = disc.teams;
  mod.text(0, 2, "Stale City");
  // Teams, unlike players, may outnumber the disc's. The added record has no counterpart to be
  // stale against, so its own texts stand.
  kovo_testkit::add_team(mod, "XTR", "Extra", "Team", {-1, -1, -1, -1, -1, -1});
  auto teams = db::parse_teams_over(parsed(mod), parsed(disc.teams));
  ASSERT_TRUE(teams);
  ASSERT_EQ(teams->size(), 3u);
  EXPECT_EQ((*teams)[0].full_name(), "Harbor Gulls");
  EXPECT_EQ((*teams)[2].full_name(), "Extra Team");
}

TEST_F(RosterMod, ModListsFallBackToTheDiscsTeams) {
  auto mod = disc.players;
  // The rating is changed along with the name; with the name alone the record would be stale and
  // "Modded" would be replaced by the disc's text.
  mod.text(3, 2, "Modded").cell(3, 16, 5);
  dir.write("xdbplyr.adf", mod.bytes());
  const Table disc_players = parsed(disc.players), disc_teams = parsed(disc.teams);

  auto lists = db::roster_mod_tables(dir.path(), db::DiscTables{disc_players, disc_teams});
  ASSERT_TRUE(lists) << lists.error().to_string();
  EXPECT_EQ(lists->players[3].firstName, "Modded");
  // The mod has no team table, so its list must equal the disc's teams exactly.
  EXPECT_EQ(lists->teams, *db::parse_teams(disc_teams));

  // Without the disc's tables there is nothing to fall back to, and the missing team table becomes
  // an error.
  auto alone = db::roster_mod_tables(dir.path(), std::nullopt);
  EXPECT_EQ(alone.error(), error::Error::not_found("xdbteam.adf in " + dir.path().string()));

  // With both tables missing, the player table is the one reported.
  TempDir empty;
  EXPECT_EQ(db::roster_mod_tables(empty.path(), std::nullopt).error(),
            error::Error::not_found("xdbplyr.adf in " + empty.path().string()));
}

// Hashes the byte streams that the tests below write out by hand, so the expected id does not come
// from the code under test.
std::array<std::uint8_t, 32> sha256(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 32> out{};
  SHA256(bytes.data(), bytes.size(), out.data());
  return out;
}

// A folder without tables still has an id, although it could not be installed as an override. A
// missing table adds its tag, P or T, and one zero byte.
TEST_F(RosterMod, IdOfAnEmptyFolderHashesBothTagsAlone) {
  auto id = db::roster_mod_id(dir.path());
  ASSERT_TRUE(id);
  // SHA-256 of the bytes 50 00 54 00.
  const std::array<std::uint8_t, 32> want = {0x1f, 0xab, 0xc0, 0x66, 0x17, 0x54, 0xbd, 0x6b, 0x3a, 0x73, 0xa8,
                                             0x7c, 0x95, 0x93, 0xed, 0xf0, 0xac, 0xce, 0x34, 0x74, 0xae, 0xea,
                                             0xd9, 0xff, 0x9a, 0xe8, 0xd9, 0x8a, 0xaa, 0x2a, 0x58, 0x4a};
  EXPECT_EQ(*id, want);
}

TEST_F(RosterMod, IdHashesCellsAndTextsWhateverTheByteOrder) {
  using Kind = db::FieldKind;
  AdfWriter players({Kind::Value, Kind::String, Kind::PoolA});
  auto r = players.add_record();
  // The Latin-1 byte E9 is hashed as the UTF-8 pair C3 A9, so the text's length in the stream is
  // 5, not 4. For the pool column the stream holds the cell's index, 0, and not the word
  // 0xAABBCCDD.
  players.cell(r, 0, -2).text(r, 1, "Jos\xE9").word(r, 2, 0xAABBCCDD);
  r = players.add_record();
  players.cell(r, 0, 300);  // no text, no word
  AdfWriter teams({Kind::String});
  teams.text(teams.add_record(), 0, "Gulls");
  dir.write("XDBPLYR.ADF", players.bytes());
  dir.write("xdbteam.adf", teams.bytes());

  // Numbers are little-endian whatever the file uses: counts and text lengths take four bytes,
  // cells two. So 300 is 2C 01, and an absent text is a length of zero.
  const std::vector<std::uint8_t> stream = {
      'P',  2,    0, 0, 0, 3, 0,    0,    0,                      // records, fields
      0xFE, 0xFF, 5, 0, 0, 0, 'J',  'o',  's', 0xC3, 0xA9, 0, 0,  // -2, "José" in UTF-8, pool cell 0
      0x2C, 0x01, 0, 0, 0, 0, 0xFF, 0xFF,                         // 300, no text, pool cell -1
      'T',  1,    0, 0, 0, 1, 0,    0,    0,   5,    0,    0, 0, 'G', 'u', 'l', 'l', 's'};
  auto id = db::roster_mod_id(dir.path());
  ASSERT_TRUE(id) << id.error().to_string();
  EXPECT_EQ(*id, sha256(stream));

  // The same content stored in the other byte order must give the same id.
  dir.write("XDBPLYR.ADF", players.big_endian().bytes());
  AdfWriter shifted({Kind::String});
  // Changes how the team table stores its texts, including one that no record uses. The id must
  // not move, as it covers what the records refer to and not the layout of the file.
  shifted.big_endian().string_shift(2).add_string("pad");
  shifted.text(shifted.add_record(), 0, "Gulls");
  dir.write("xdbteam.adf", shifted.bytes());
  EXPECT_EQ(db::roster_mod_id(dir.path()), sha256(stream));

  // A team table alone: the missing player table is one zero byte.
  std::filesystem::remove(dir.path() / "XDBPLYR.ADF");
  std::vector<std::uint8_t> teams_only = {'P', 0};
  // The player part of the stream is 9 + 13 + 8 = 30 bytes long, so the copy starts at the T tag.
  teams_only.insert(teams_only.end(), stream.begin() + 30, stream.end());
  EXPECT_EQ(db::roster_mod_id(dir.path()), sha256(teams_only));
}

TEST_F(RosterMod, IdFailsOnATableItCannotRead) {
  AdfWriter players({db::FieldKind::String});
  // The table itself parses, as a text's offset is not followed until the text is read. The error
  // therefore comes from computing the id.
  players.cell(players.add_record(), 0, 100);  // past the string area
  const auto path = dir.write("xdbplyr.adf", players.bytes());
  // The offset in the message counts from the start of the file: 28 bytes before the cells, 2 for
  // the one cell and the text offset 100 make 130, or 0x82.
  EXPECT_EQ(db::roster_mod_id(dir.path()).error().message(),
            fmt::format("string at {:#x} past end", 28 + 2 + 100));
  dir.write("xdbplyr.adf", std::vector<std::uint8_t>(3));
  EXPECT_EQ(db::roster_mod_id(dir.path()).error().message(),
            path.string() + ": unexpected data: read of 4 bytes at 0x0 past end (0x3)");
}

// ---- bounded work -------------------------------------------------------------------------------

// A mod's tables (and the disc's they merge with) may share one long text among all records; the
// id, the merge and the lists take their texts through the tables' text budgets, so they refuse
// such tables instead of hashing or copying the text once per record.
TEST_F(RosterMod, TextsSharedByEveryRecordAreRefusedByTheIdAndTheMerge) {
  const AdfWriter shared = kovo_testkit::sharing_one_text(kovo_testkit::player_table(), 4000, 96 << 10);
  const std::vector<std::uint8_t> bytes = shared.bytes();
  // Built from the size of the shared-text table, so the checks below also prove whose budget ran
  // out.
  const std::string refusal =
      fmt::format("ADF texts add up to more than {} bytes", 4 * bytes.size() + (1 << 20));
  dir.write("xdbplyr.adf", bytes);

  const auto id = kovo_testkit::measure(bytes.size(), [&] { return db::roster_mod_id(dir.path()); });
  kovo_testkit::expect_bounded(id, "mod id of a shared-text player table");
  if (id.result) {
    EXPECT_EQ(id.result->error().message(), refusal);
  }

  // The folder has no team table either, yet the refusal is expected and not "not found": the
  // players are read before the teams are missed.
  const auto lists =
      kovo_testkit::measure(bytes.size(), [&] { return db::roster_mod_tables(dir.path(), std::nullopt); });
  kovo_testkit::expect_bounded(lists, "mod lists of a shared-text player table");
  if (lists.result) {
    EXPECT_EQ(lists.result->error().message(), refusal);
  }

  // The disc's table shares the text, the mod's records keep its numbers under short texts of their
  // own: every record is stale and would take the disc's texts.
  AdfWriter mod = kovo_testkit::player_table();
  for (std::size_t k = 0; k < 4000; ++k) kovo_testkit::add_player(mod, "m", "m", "m");
  // Both tables are parsed ahead of the measured call, which leaves the merge alone under the
  // meter.
  const Table mod_table = parsed(mod), disc_table = parsed(shared);
  const auto merged =
      kovo_testkit::measure(bytes.size(), [&] { return db::parse_players_over(mod_table, disc_table); });
  kovo_testkit::expect_bounded(merged, "stale records over a shared-text disc table");
  if (merged.result) {
    // The budget named is that of the disc's table, because the texts being copied are the disc's,
    // not the mod's short ones.
    EXPECT_EQ(merged.result->error().message(), refusal);
  }
}

}  // namespace
}  // namespace db_roster_mod_test

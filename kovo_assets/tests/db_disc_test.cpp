/*
 * Reads every sample table from disc images built in memory, in both byte orders, and then lays a
 * roster mod over the disc. The override set with `db::set_roster_override` is kept outside the
 * `Iso`, and the player and team readers consult it when called. It therefore outlasts a single
 * read and has to be cleared after each test that sets it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace db_disc_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::IsoBuilder;
using kovo_testkit::SampleDatabase;

// Throws because gtest's ASSERT macros work only in functions returning void, and this one is also
// used to initialise a fixture member.
iso::Iso open(std::vector<std::uint8_t> image) {
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(std::move(image)));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

class DiscDatabase : public testing::TestWithParam<bool> {};

TEST_P(DiscDatabase, ReadsEveryTableOfTheSampleDisc) {
  const auto sample = SampleDatabase::make();
  auto iso = open(sample.disc(GetParam()));

  auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error().to_string();
  ASSERT_EQ(players->size(), 4u);
  EXPECT_EQ((*players)[0].name(), "Dario Vents");
  EXPECT_EQ((*players)[1].name(), "Okonkwo");
  EXPECT_EQ((*players)[2].name(), "Luz Mar\u00edn");
  EXPECT_EQ((*players)[3].index, 3u);
  EXPECT_EQ((*players)[3].team, db::kCreatedPlayerTeam);
  EXPECT_TRUE((*players)[3].model());

  auto teams = db::teams(iso);
  ASSERT_TRUE(teams);
  ASSERT_EQ(teams->size(), 2u);
  EXPECT_EQ((*teams)[0].full_name(), "Harbor Gulls");
  // The list holds player indices. Player 3 belongs to the created players' team and is not in it.
  EXPECT_EQ((*teams)[0].players, (std::vector<std::size_t>{0, 1, 2}));

  auto moves = db::moves(iso);
  ASSERT_TRUE(moves);
  EXPECT_EQ((*moves)[0].name, "Spin Layup");
  auto cards = db::cards(iso);
  ASSERT_TRUE(cards);
  EXPECT_EQ(cards->size(), 3u);
  EXPECT_EQ((*cards)[2].group, 5);
  auto courts = db::courts(iso);
  ASSERT_TRUE(courts);
  EXPECT_EQ((*courts)[0].archive, "PIER01");
  EXPECT_EQ((*courts)[0].values[1], -2.0f);
  auto nicknames = db::nicknames(iso);
  ASSERT_TRUE(nicknames);
  EXPECT_EQ((*nicknames)[0].text, "The Tide");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DiscDatabase, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(DiscTables, ReadFailuresKeepTheDiscsErrorAndParseFailuresNameThePath) {
  IsoBuilder image;
  // Twenty-four zero bytes make a file that is found and read but fails to parse, as its field
  // count is 0.
  image.add_file("/DATABASE/XDBCARD.ADF", std::vector<std::uint8_t>(24, 0));
  auto iso = open(image.build().bytes);
  EXPECT_EQ(db::Table::read(iso, "database/xdbcard.adf").error().message(),
            "database/xdbcard.adf: unexpected data: ADF field count 0");
  // A direct table read repeats the path as the caller spelled it, while the record readers report
  // their own fixed path.
  EXPECT_EQ(db::cards(iso).error().message(), "/DATABASE/XDBCARD.ADF: unexpected data: ADF field count 0");
  EXPECT_EQ(db::players(iso).error(), error::Error::not_found("/DATABASE/XDBPLYR.ADF"));
  EXPECT_EQ(db::Table::read(iso, "/database/missing.adf").error(),
            error::Error::not_found("/database/missing.adf"));
}

// The roster mod takes the place of the disc's player and team tables.
class DiscRosterMod : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the override does not outlive the temporary
  // directory it points to.
  void TearDown() override { ASSERT_TRUE(db::set_roster_override(std::nullopt)); }
  SampleDatabase sample = SampleDatabase::make();
  iso::Iso iso = open(sample.disc());
  kovo_testkit::TempDir dir;
};

TEST_F(DiscRosterMod, ModPlayersReplaceTheDiscsAndMissingTeamsFallBack) {
  auto mod = sample.players;
  mod.text(0, 2, "Stale");                   // numbers as on the disc: disc's names come back
  mod.text(1, 1, "Traded").cell(1, 16, 77);  // changed: keeps its own
  // The file name is in mixed case and lies one level down: the search has to match it without
  // regard to case and return the subdirectory, not the directory it was given.
  dir.write("database/XdbPlyr.Adf", mod.bytes());
  const auto found = db::find_roster_dir(dir.path());
  ASSERT_EQ(found, dir.path() / "database");
  ASSERT_TRUE(db::set_roster_override(found));

  auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error().to_string();
  EXPECT_EQ((*players)[0].firstName, "Dario");
  EXPECT_EQ((*players)[1].name(), "Traded");
  // Column 16 of the table is the first rating, the number changed above.
  EXPECT_EQ((*players)[1].ratings[0], 77);
  auto teams = db::teams(iso);
  ASSERT_TRUE(teams);
  EXPECT_EQ((*teams)[0].full_name(), "Harbor Gulls");

  // Clearing the override takes effect at the next read with the same `iso`, so the mod's players
  // must not be cached there.
  ASSERT_TRUE(db::set_roster_override(std::nullopt));
  EXPECT_EQ((*db::players(iso))[1].name(), "Okonkwo");
}

TEST_F(DiscRosterMod, ModTeamsReplaceTheDiscs) {
  auto mod = sample.teams;
  mod.text(1, 3, "Renamed").cell(1, 10, 2);
  dir.write("XDBTEAM.ADF", mod.bytes());
  ASSERT_TRUE(db::set_roster_override(dir.path()));
  auto teams = db::teams(iso);
  ASSERT_TRUE(teams);
  EXPECT_EQ((*teams)[1].full_name(), "Created Renamed");
  // The override covers each table separately; a directory with only teams leaves the players to
  // the disc.
  EXPECT_EQ((*db::players(iso))[0].name(), "Dario Vents");  // no mod player table: the disc's
}

TEST_F(DiscRosterMod, ModWithAnExtraPlayerIsRefused) {
  auto mod = sample.players;
  kovo_testkit::add_player(mod, "One", "More");
  dir.write("xdbplyr.adf", mod.bytes());
  // Setting the override succeeds, and the size is checked only when the players are read. The
  // message gives rows x columns, so the added player turns 4 x 101 into 5 x 101.
  ASSERT_TRUE(db::set_roster_override(dir.path()));
  EXPECT_EQ(db::players(iso).error().message(), "roster players are 5 x 101, the disc's 4 x 101");
}

}  // namespace
}  // namespace db_disc_test

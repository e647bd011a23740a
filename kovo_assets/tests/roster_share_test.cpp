// Shared rosters ("RSTR") and match rosters ("RSTZ"): their bytes, their derivation from the
// running tables and their rebuild over the disc's.
#include "kovo_assets/roster/roster_share.hpp"

#include <map>
#include <string>
#include <vector>

#include "kovo_assets/roster/roster_edits.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_share_test {
namespace {

using namespace kovo_assets;
using roster_share::MatchRoster;
using roster_share::Reader;
using roster_share::SharedPlayer;
using roster_share::SharedRoster;
using roster_share::Writer;
using Bytes = std::vector<std::uint8_t>;
using kovo_testkit::RosterBytes;

// A successful read gives "(read)", which matches no expected message, so a case that is wrongly
// accepted shows up as a plain text mismatch. Bytes left over after the read are not looked at.
std::string read_error(const Bytes& bytes) {
  Reader r(bytes);
  auto s = SharedRoster::read(r);
  return s ? "(read)" : s.error().to_string();
}

std::string four_byte_characters(std::size_t n) {
  std::string s;
  for (std::size_t k = 0; k < n; ++k) s += "\xF0\x9F\x98\x80";
  return s;
}

TEST(RosterBytes, ZigZagAndLeb128MatchTheFormat) {
  struct Case {
    std::int64_t value;
    Bytes bytes;
  };
  // Zigzag maps 0, -1, 1 to 0, 1, 2, so small values of either sign stay short. -64 becomes 127,
  // the last value that fits one byte, and 64 becomes 128, the first that needs two. INT64_MIN
  // becomes the largest unsigned value and fills ten bytes.
  const Case cases[] = {{0, {0x00}},
                        {-1, {0x01}},
                        {1, {0x02}},
                        {-64, {0x7F}},
                        {64, {0x80, 0x01}},
                        {-32768, {0xFF, 0xFF, 0x03}},
                        {INT64_MIN, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}};
  for (const auto& c : cases) {
    Writer w;
    w.iv(c.value);
    EXPECT_EQ(w.out(), c.bytes) << c.value;
    Reader r(c.bytes);
    EXPECT_EQ(r.iv(), c.value);
    EXPECT_EQ(r.left(), 0u);
  }
  Writer w;
  // 300 is 2 * 128 + 44: the low seven bits come first, 44 with the continuation bit (0xAC), then
  // 2.
  w.uv(300);
  EXPECT_EQ(w.out(), (Bytes{0xAC, 0x02}));
  Writer top;
  top.uv(UINT64_MAX);
  EXPECT_EQ(Reader(top.out()).uv(), UINT64_MAX);

  // Nine bytes carry 63 bits, so the tenth has room for one bit only. 0x81 in tenth place asks for
  // an eleventh byte, and 0x02 would set bit 64; both must be refused rather than wrapped.
  const Bytes ten_long = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81};
  const Bytes past_64_bits = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02};
  for (const Bytes& b : {ten_long, past_64_bits})
    EXPECT_EQ(Reader(b).uv().error().to_string(), "roster: number too long");
  EXPECT_EQ(Reader(Bytes{0x80}).uv().error().to_string(), "roster: cut short");
  // The bytes hold 4 << 14 = 65536, which zigzag turns into 32768, one above the 16-bit range. The
  // next line holds 65537, which is -32769, one below it.
  EXPECT_EQ(Reader(Bytes{0x80, 0x80, 0x04}).i16().error().to_string(), "roster: value out of range");
  EXPECT_EQ(Reader(Bytes{0x81, 0x80, 0x04}).i16().error().to_string(), "roster: value out of range");
  // The count is checked against its bound before any entry is read: nothing follows the 5 here,
  // yet the message is about the bound and not about missing bytes.
  EXPECT_EQ(Reader(Bytes{0x05}).len(4).error().to_string(), "roster: 5 entries (at most 4)");
  EXPECT_EQ(roster_share::hex(Bytes{0x0A, 0xFF}), "0aff");
  EXPECT_EQ(roster_share::hex(Bytes{}), "");
}

TEST(RosterBytes, TextsAreBoundedInBytesAndCharacters) {
  struct Case {
    Bytes bytes;
    const char* error;  // "" reads
  };
  const std::string sixty_four = four_byte_characters(64);
  // A text is its length in bytes followed by the bytes, and has to pass both limits. 65 letters
  // are far below 256 bytes but one character too many. C2 9F is valid UTF-8 for a control
  // character above ASCII, while C3 28 is a lead byte without its continuation.
  const Case cases[] = {
      {RosterBytes().text(sixty_four).bytes(), ""},
      {RosterBytes().text("").bytes(), ""},
      {RosterBytes().text(std::string(64, 'a')).bytes(), ""},
      {RosterBytes().text(std::string(65, 'a')).bytes(),
       "roster: a name is too long or has control characters"},
      {RosterBytes().text("a\tb").bytes(), "roster: a name is too long or has control characters"},
      {RosterBytes().text("a\xC2\x9F").bytes(), "roster: a name is too long or has control characters"},
      {RosterBytes().text("\xC3\x28").bytes(), "roster: a name is not UTF-8"},
      {RosterBytes().uv(257).bytes(), "roster: 257 entries (at most 256)"},  // before its bytes
      {RosterBytes().uv(5).raw("abcd").bytes(), "roster: cut short"},
  };
  for (const auto& c : cases) {
    Reader r(c.bytes);
    auto t = r.str();
    if (*c.error == 0) {
      ASSERT_TRUE(t) << t.error();
      EXPECT_EQ(r.left(), 0u);
    } else {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().to_string(), c.error);
    }
  }
  // The writer cuts where the reader refuses: 70 characters go out as the first 64. The cut counts
  // characters, so it cannot split one into invalid UTF-8.
  Writer w;
  w.str(four_byte_characters(70));
  EXPECT_EQ(w.out(), RosterBytes().text(sixty_four).bytes());
}

TEST(RosterBytes, EqualRosterEncodesToSixteenBytes) {
  const auto f = kovo_testkit::RosterFixture::make();
  const auto players = f.player_list();
  const auto teams = f.team_list();
  const SharedRoster s = SharedRoster::diff(std::nullopt, players, teams, players, teams, {}, {}, {});
  EXPECT_TRUE(s.players.empty());
  EXPECT_TRUE(s.teams.empty());
  // The header takes ten bytes: four letters, version 2, a 0 for no mod id, then 244 and 40 as
  // 16-bit numbers, low byte first. The six zeros are the counts of players, teams, looks,
  // profiles, models and created moves, in that order.
  EXPECT_EQ(s.encode(), (Bytes{'R', 'S', 'T', 'R', 2, 0, 244, 0, 40, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RosterBytes, RefusesEveryBadSharedRoster) {
  struct Case {
    Bytes bytes;
    const char* error;
  };
  // The lambda returns its builder by value, so each case extends a header of its own.
  auto head = [] { return RosterBytes().header(); };
  const std::array<std::uint8_t, 32> id{};
  // The cases follow the byte order of the format; leading uv(0) calls skip the lists before the
  // one under test. Field numbers must rise strictly, so a second field 8 counts as out of order,
  // as does 101, which is past the last field. Name flags use three bits, one for each text, which
  // makes 8 the first bad value.
  const Case cases[] = {
      {Bytes{'R', 'S', 'T'}, "roster: cut short"},
      {RosterBytes().raw("RSTZ").u8(2).bytes(), "roster: not a shared roster of this version"},
      {RosterBytes().raw("RSTR").bytes(), "roster: cut short"},
      {RosterBytes().raw("RSTR").u8(1).bytes(), "roster: not a shared roster of this version"},
      {RosterBytes().raw("RSTR").u8(2).u8(2).bytes(), "roster: base 2"},
      {RosterBytes().raw("RSTR").u8(2).u8(1).raw(Bytes(31)).bytes(), "roster: cut short"},
      {RosterBytes().header(244, 40, id).empty_lists(5).bytes(), "roster: cut short"},
      {head().uv(309).bytes(), "roster: 309 entries (at most 308)"},
      {head().uv(1).u16(3).u16(3).uv(102).bytes(), "roster: 102 entries (at most 101)"},
      {head().uv(1).u16(3).u16(3).uv(2).u8(8).zz(1).u8(8).zz(2).bytes(),
       "roster: record 3: field 8 out of order"},
      {head().uv(1).u16(3).u16(3).uv(1).u8(101).zz(1).bytes(), "roster: record 3: field 101 out of order"},
      {head().uv(1).u16(3).u16(3).uv(1).u8(8).zz(40000).bytes(), "roster: value out of range"},
      {head().uv(1).u16(3).u16(3).uv(0).u8(8).bytes(), "roster: record 3: name flags 8"},
      {head().uv(1).u16(3).u16(3).uv(0).u8(2).text("a\nb").bytes(),
       "roster: a name is too long or has control characters"},
      {head().uv(0).uv(51).bytes(), "roster: 51 entries (at most 50)"},
      {head().uv(0).uv(1).u16(0).text("T").text("C").text("N").uv(309).bytes(),
       "roster: 309 entries (at most 308)"},
      {head().uv(0).uv(0).uv(1).u16(5).u8(2).bytes(), "roster: look kind 2"},
      {head().uv(0).uv(0).uv(0).uv(1).u16(5).u16(1).u16(1).u8(3).bytes(), "roster: move list flag 3"},
      {head().uv(0).uv(0).uv(0).uv(1).u16(5).u16(1).u16(1).u8(1).uv(7).bytes(),
       "roster: 7 entries (at most 6)"},
      {head().uv(0).uv(0).uv(0).uv(1).u16(5).u16(1).u16(1).u8(0).u8(0).u8(0).zz(INT64_C(1) << 31).bytes(),
       "roster: gait record"},
      {head().uv(0).uv(0).uv(0).uv(1).u16(5).u16(1).u16(1).u8(0).u8(0).u8(0).zz(1).zz(200).u8(2).bytes(),
       "roster: flag 2"},
      {head().uv(0).uv(0).uv(0).uv(0).uv(309).bytes(), "roster: 309 entries (at most 308)"},
      {head().uv(0).uv(0).uv(0).uv(0).uv(0).uv(11).bytes(), "roster: 11 entries (at most 10)"},
      {head().uv(0).uv(0).uv(0).uv(0).uv(0).uv(1).u8(0).uv(0).uv(12).bytes(),
       "roster: 12 entries (at most 11)"},
      {head().uv(0).uv(0).uv(0).uv(0).uv(0).uv(1).u8(0).uv(3).u8(1).bytes(), "roster: cut short"},
  };
  // The index is printed on failure because several cases expect the same message.
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(read_error(cases[k].bytes), cases[k].error) << k;
}

TEST(RosterBytes, ReadsEveryPartAndLeavesTheRestToTheCaller) {
  SharedRoster s;
  s.mod_id = std::array<std::uint8_t, 32>{1, 2, 3};
  s.player_count = 250;
  s.team_count = 41;
  // The texts cover the three states that must stay apart on the way: set, absent and set but
  // empty. The fields include both ends of the range, 0 and 100.
  SharedPlayer p{12, 40, {{0, -1}, {8, 80}, {100, 255}}, {std::string("Big"), std::nullopt, std::string("")}};
  s.players = {p};
  db::Team t;
  t.tag = "Custom Roster";
  t.city = "Custom";
  t.nickname = "Roster";
  // The line-up is deliberately unsorted; the comparison below fails if the order of a team's
  // players is not kept.
  t.players = {244, 9, 245};
  t.index = 40;
  t.column10 = 41;
  s.teams = {t};
  s.looks = {{12, roster_share::SharedStock{40, -3}}, {13, p}};
  roster_edits::AnimProfile profile{std::vector<std::uint8_t>{1, 2},
                                    std::nullopt,
                                    std::vector<std::uint8_t>(11, 255),
                                    0xFFFFFFFF,
                                    250,
                                    true,
                                    236,
                                    7};
  s.profiles = {{12, profile}};
  s.models = {{12, "v3gc:kid"}};
  // The empty list in the middle has to come back as an empty list, without moving the one after
  // it forward.
  s.created_moves = {{2, {{1, 2}, {}, {89}}}};
  Bytes bytes = s.encode();
  // A match roster puts its players right after the shared roster, so read must stop after its
  // last list and leave this byte unread instead of refusing it.
  bytes.push_back(0xEE);
  Reader r(bytes);
  auto back = SharedRoster::read(r);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
  EXPECT_EQ(r.left(), 1u);
}

// --- Records ---

TEST(SharedFields, TypedFieldsOverRawValuesAndFlagsKeepTheirTruth) {
  db::Player p = kovo_testkit::RosterFixture::make().player_list()[10];
  // Shortened to 90 values, the record has no raw value for fields 90 to 100, which fields_of has
  // to fill in.
  p.cells.resize(90);
  p.heightIn = 81;  // typed fields win over the raw list
  p.cells[12] = 5;
  p.female = true;  // a raw 5 under a set flag stays 5
  p.cells[13] = 0;
  p.leftHanded = true;  // raw 0 under a set flag: 1
  p.cells[28] = 3;
  p.star = false;  // raw 3 under a clear flag: 0
  const auto f = roster_share::fields_of(p);
  ASSERT_EQ(f.size(), 101u);
  EXPECT_EQ(f[8], 81);
  EXPECT_EQ(f[12], 5);
  EXPECT_EQ(f[13], 1);
  EXPECT_EQ(f[28], 0);
  // A field past the end of the raw list reads as -1, not as 0.
  EXPECT_EQ(f[95], -1);
  // A longer list keeps its length here. The limit of 101 fields is applied by diff and by the
  // encoding, not by fields_of.
  p.cells.resize(120, 7);
  EXPECT_EQ(roster_share::fields_of(p).size(), 120u);

  const db::Player b = roster_share::blank(17);
  EXPECT_EQ(b.index, 17u);
  EXPECT_EQ(b.cells, std::vector<std::int16_t>(101, 0));
  // with_fields also sets the typed members from the raw values: field 8 of the list arrives as
  // heightIn.
  EXPECT_EQ(roster_share::with_fields(b, f).heightIn, 81);
}

TEST(SharedPlayers, DiffCarriesChangedFieldsAndTextsAndBuildsThemBack) {
  const auto base = kovo_testkit::RosterFixture::make().player_list();
  db::Player current = base[40];
  current.cells[6] = -1;        // a value of -1 travels like any other
  current.cells[110 - 10] = 3;  // field 100
  current.firstName = "";       // an empty text is not an absent one
  // Typed members win over raw values when the fields are read, so they are brought in line with
  // the edited cells first. Otherwise an old typed value could hide a raw change.
  roster_edits::sync(current, current.cells);
  current.cells.push_back(99);  // past field 100: not shared
  current.index = 250;
  const SharedPlayer p = SharedPlayer::diff(250, base[40], current);
  EXPECT_EQ(p.record, 250);
  EXPECT_EQ(p.source, 40);
  EXPECT_EQ(p.values, (std::vector<std::pair<std::uint8_t, std::int16_t>>{{6, -1}, {100, 3}}));
  EXPECT_EQ(p.texts[0], "");
  EXPECT_EQ(p.texts[1], std::nullopt);
  auto built = SharedPlayer::build(p, base);
  ASSERT_TRUE(built) << built.error();
  // build starts from the disc's record, which lacks the extra value, so that value is taken off
  // before comparing. The index stays 250, since build gives the result the number of the shared
  // record.
  current.cells.pop_back();
  EXPECT_EQ(*built, current);

  // A record that differs only past field 100 gives an entry without values or texts.
  db::Player only_past = base[40];
  only_past.cells.push_back(5);
  const SharedPlayer nothing = SharedPlayer::diff(40, base[40], only_past);
  EXPECT_TRUE(nothing.values.empty());
  EXPECT_EQ(nothing.texts, (std::array<std::optional<std::string>, 3>{}));

  // Sources count from 0, so with 244 records 243 is the last good one. build checks sources and
  // field numbers itself, which matters for a SharedPlayer that did not come through the reader.
  EXPECT_EQ(SharedPlayer::build({5, 244, {}, {}}, base).error().to_string(),
            "record 5: source 244 is not one of the disc's 244 records");
  EXPECT_EQ(SharedPlayer::build({5, 4, {{120, 1}}, {}}, base).error().to_string(), "record 5: no field 120");
}

TEST(SharedDiff, PicksTheSourceWithFewestRestrictedChangesThenFewestChanges) {
  const auto base = kovo_testkit::RosterFixture::make().player_list();
  const auto teams = kovo_testkit::RosterFixture::make().team_list();
  auto players = base;
  // Record 12 now holds record 50's player with a new name: measured against 12 it changes
  // many fields, against its roster-file source 50 only the name.
  players[12] = base[50];
  players[12].index = 12;
  players[12].firstName = "Moved";
  // Record 13 changes a restricted field and many others: still measured against itself.
  players[13].cells[31] = 4;
  // An added record equal to the create-a-player record is not shared.
  players.push_back(base[234]);
  players.back().index = 244;
  // An added record that differs is measured against 234.
  players.push_back(base[234]);
  players.back().index = 245;
  players.back().lastName = "New";
  // The last argument maps a record to the one its roster-file entry came from. It only proposes a
  // source: 12 is measured against 50, while 13 stays with itself although 60 is proposed.
  const SharedRoster s =
      SharedRoster::diff(std::nullopt, base, teams, players, teams, {}, {}, {{12, 50}, {13, 60}});
  // Records 12, 13 and 245 are listed. Record 244 is left out but still counted in player_count,
  // which is 246, so the receiver knows that it exists.
  ASSERT_EQ(s.players.size(), 3u);
  EXPECT_EQ(s.players[0].source, 50);
  EXPECT_TRUE(s.players[0].values.empty());
  EXPECT_EQ(s.players[0].texts[0], "Moved");
  EXPECT_EQ(s.players[1].record, 13);
  EXPECT_EQ(s.players[1].source, 13);
  EXPECT_EQ(s.players[2].record, 245);
  EXPECT_EQ(s.players[2].source, 234);
  EXPECT_EQ(s.player_count, 246);

  // No base at all: one entry that cannot be rebuilt.
  const SharedRoster empty = SharedRoster::diff(std::nullopt, {}, {}, players, teams, {}, {}, {});
  ASSERT_EQ(empty.players.size(), players.size());
  // With an empty base there is nothing to measure against, so the entries are default ones. diff
  // itself does not fail; the error appears when the roster is rebuilt.
  EXPECT_EQ(empty.players[7], SharedPlayer{});
  EXPECT_EQ(empty.rebuild_players(std::vector<db::Player>{}).error().to_string(),
            "the disc has no create-a-player record");
}

TEST(SharedRebuild, RefusesCountsAndRecordsItCannotPlace) {
  const auto f = kovo_testkit::RosterFixture::make();
  const auto base = f.player_list();
  const auto teams = f.team_list();
  SharedRoster s;
  s.player_count = 244;
  s.team_count = 40;
  auto rebuilt = s.rebuild_players(base);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->players, base);  // no records added

  struct Case {
    std::uint16_t players;
    std::size_t base;
    std::vector<SharedPlayer> list;
    const char* error;
  };
  // A roster may not have fewer players than the disc nor more than 308. With 234 disc records the
  // last index is 233, so record 234, the pattern for added players, is missing. Sources must be
  // disc records even when the roster itself is longer.
  const Case cases[] = {
      {309, 244, {}, "the roster has 309 player records (the disc 244, at most 308)"},
      {243, 244, {}, "the roster has 243 player records (the disc 244, at most 308)"},
      {240, 234, {}, "the disc has no create-a-player record"},
      {250, 244, {SharedPlayer{250, 1, {}, {}}}, "record 250 is past the 250 records"},
      {250,
       244,
       {SharedPlayer{245, 300, {}, {}}},
       "record 245: source 300 is not one of the disc's 244 records"},
  };
  for (const auto& c : cases) {
    s.player_count = c.players;
    s.players = c.list;
    // The span shows the rebuild just the first records of the full table, which stands for a disc
    // with fewer players.
    auto r = s.rebuild_players(std::span(base).first(c.base));
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }

  const auto fifty = kovo_testkit::RosterFixture::make(244, 50).team_list();
  // The players of the last case are still in s, and one of them has a bad source. rebuild_teams
  // does not look at them, so they do not disturb these checks.
  s.team_count = 50;
  EXPECT_EQ(s.rebuild_teams(fifty), fifty);
  s.team_count = 51;
  EXPECT_EQ(s.rebuild_teams(fifty).error().to_string(), "the roster has 51 teams (the disc 50, at most 50)");
  s.team_count = 39;
  EXPECT_EQ(s.rebuild_teams(teams).error().to_string(), "the roster has 39 teams (the disc 40, at most 50)");
  // With 42 teams over the disc's 40, teams 40 and 41 both need an entry, and the list holds just
  // 41. Unlike an added player, an added team has no record to fall back on.
  s.team_count = 42;
  db::Team t = teams[0];
  t.index = 41;
  s.teams = {t};
  EXPECT_EQ(s.rebuild_teams(teams).error().to_string(), "team 40 is missing");
  t.index = 42;
  s.teams = {t};
  EXPECT_EQ(s.rebuild_teams(teams).error().to_string(), "team 42 is past the 42 teams");
}

// The whole way: a roster file (replaced, added and created players, a model, a GameCube
// character and team changes) applied to the disc, shared, encoded, read back and rebuilt over
// the disc's tables gives the running tables and the same looks, profiles and models.
TEST(SharedRoundTrip, RebuildsTheRunningRoster) {
  const auto f = kovo_testkit::RosterFixture::make();
  const auto disc = f.player_list();
  const auto disc_teams = f.team_list();
  std::map<std::size_t, roster_edits::Created> created;
  // The created player starts as a copy of record 234. Its changed cells go through sync so that
  // the typed members agree with them, and the index is set to the slot it will take.
  roster_edits::Created c{disc[234], {{1, 2}, {49}, {89, 68}}};
  auto cells = c.player.cells;
  cells[8] = 80;
  cells[9] = 230;
  cells[16] = 90;
  roster_edits::sync(c.player, cells);
  c.player.index = 235;
  c.player.firstName = "Made";
  created[1] = c;
  auto file = roster_edits::RosterFile::parse(R"({"players": [
      {"character": "vexo2:40", "slot": 12, "edits": {"heightIn": 80, "firstName": "Swap"}},
      {"character": "vexo2:50", "team": "3", "model": "vexo2:60", "animations": {"moves": {"dunks": [49]}}},
      {"character": "created:1", "slot": 235},
      {"character": "v3gc:kid", "team": "4"}
  ]})");
  ASSERT_TRUE(file) << file.error();
  auto players = disc;
  // The running table already holds the created player in slot 235 before the file is applied, as
  // the file's third entry expects to find it there.
  players[235] = created[1].player;
  auto applied = roster_edits::apply(*file, players, created);
  ASSERT_TRUE(applied) << applied.error();
  auto teams = disc_teams;
  ASSERT_TRUE(roster_edits::apply_teams(*file, teams));
  // Slot 12 came from 40, and the first added record, 244, from 50. The created player is measured
  // against its own slot, and the GameCube character gets no proposed source.
  const std::map<std::size_t, std::size_t> sources = {{12, 40}, {244, 50}, {235, 235}};

  const SharedRoster s = SharedRoster::diff(std::nullopt, disc, disc_teams, players, teams, *applied,
                                            roster_share::created_moves(SharedRoster{}), sources);
  const Bytes bytes = s.encode();
  Reader r(bytes);
  auto back = SharedRoster::read(r);
  ASSERT_TRUE(back) << back.error();
  // Two things are checked in turn: that the bytes give back the same shared form, and that this
  // form with the disc's tables gives back the running tables. A failure here points at the
  // encoding, a later one at diff or the rebuild.
  EXPECT_EQ(*back, s);
  auto rebuilt = back->rebuild_players(disc);
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_EQ(rebuilt->players, players);
  auto rebuilt_teams = back->rebuild_teams(disc_teams);
  ASSERT_TRUE(rebuilt_teams) << rebuilt_teams.error();
  EXPECT_EQ(*rebuilt_teams, teams);
  EXPECT_EQ(rebuilt->applied.profiles, applied->profiles);
  EXPECT_EQ(rebuilt->applied.models, applied->models);
  // Equal sizes come first, so that looking up each applied record below also shows that the
  // rebuild added no others.
  ASSERT_EQ(rebuilt->applied.looks.size(), applied->looks.size());
  for (const auto& [record, look] : applied->looks) {
    const auto& got = rebuilt->applied.looks.at(record);
    if (const auto* whole = std::get_if<db::Player>(&look)) {
      // A whole-record look travels as its shared fields: what it shows, not how it is stored.
      const auto* rebuilt_whole = std::get_if<db::Player>(&got);
      ASSERT_NE(rebuilt_whole, nullptr) << record;
      EXPECT_EQ(roster_share::fields_of(*rebuilt_whole), roster_share::fields_of(*whole)) << record;
      EXPECT_EQ(rebuilt_whole->name(), whole->name());
      EXPECT_EQ(rebuilt_whole->index, whole->index);
      EXPECT_EQ(rebuilt_whole->heightIn, whole->heightIn);
    } else {
      EXPECT_EQ(got, look) << record;
    }
  }
}

// --- Match rosters ---

MatchRoster small_match() {
  const auto f = kovo_testkit::RosterFixture::make();
  const auto players = f.player_list();
  MatchRoster m;
  // Just the counts are set, matching the fixture, and the lists stay empty, so the shared part
  // encodes to 16 bytes and a packing consists mainly of its players.
  m.shared.player_count = 244;
  m.shared.team_count = 40;
  m.players = {players[10], players[20], players[234]};
  return m;
}

TEST(MatchRosters, PackAndUnpackTheLineUpsRecords) {
  MatchRoster m = small_match();
  m.players[0].firstName = std::string(70, 'x');  // cut to 64 on the way
  m.players[1].cells.resize(130, 9);              // only the first 101 values travel
  auto packed = m.pack();
  ASSERT_TRUE(packed) << packed.error();
  // These five bytes, the letters and the version, stay uncompressed, so a wrong kind or version
  // can be told before anything is inflated.
  EXPECT_EQ(Bytes(packed->begin(), packed->begin() + 5), (Bytes{'R', 'S', 'T', 'Z', 2}));
  auto back = MatchRoster::unpack(*packed);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->shared, m.shared);
  ASSERT_EQ(back->players.size(), 3u);
  EXPECT_EQ(back->players[0].firstName, std::string(64, 'x'));
  EXPECT_EQ(back->players[1].cells.size(), 101u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back->players[k].index, m.players[k].index);
    // The second player has 130 raw values and fields_of returns them all, so the expected list is
    // cut to the 101 that travel.
    auto sent = roster_share::fields_of(m.players[k]);
    sent.resize(101);
    EXPECT_EQ(roster_share::fields_of(back->players[k]), sent);
    EXPECT_EQ(back->players[k].code, m.players[k].code);
  }
  // A match roster without players is valid, and so are the zero counts of a default shared
  // roster: unpack does not compare them with a disc.
  MatchRoster none;
  auto empty = MatchRoster::unpack(*none.pack());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->players.empty());
}

TEST(MatchRosters, RefusesBadPackings) {
  Writer body;
  small_match().shared.encode(body);
  const Bytes shared_only = body.out();
  // A zero player count after the shared roster makes the smallest whole body. The other bodies
  // differ from it in one point: no count, a byte too many, a count of seven, or a first value
  // that does not fit 16 bits.
  Writer full = body;
  full.uv(0);
  Bytes trailing = full.out();
  trailing.push_back(0);
  Writer seven = body;
  seven.uv(7);
  Writer big_value = body;
  big_value.uv(1);
  big_value.u16(3);
  big_value.iv(40000);
  // The two sizes lie on either side of the limit on inflated data. At the limit the zeros unpack
  // and then fail as a roster; one byte more and the unpacking itself is refused. The different
  // messages show which check stopped them.
  Bytes bomb_ok(roster_share::kMaxUnpacked, 0);
  Bytes bomb(roster_share::kMaxUnpacked + 1, 0);
  // This extra byte follows the compressed stream, whereas the one in trailing lies inside the
  // body. The first is an unpacking error, the second a roster error.
  Bytes after_stream = kovo_testkit::match_roster_bytes(full.out());
  after_stream.push_back(0);

  struct Case {
    Bytes packed;
    const char* error;
  };
  const Case cases[] = {
      {Bytes{'R', 'S', 'T', 'Z'}, "the match's roster is not one this game reads"},
      {kovo_testkit::match_roster_bytes(full.out(), 9, 1), "the match's roster is not one this game reads"},
      {Bytes{'R', 'S', 'T', 'R', 2, 0}, "the match's roster is not one this game reads"},
      {Bytes{'R', 'S', 'T', 'Z', 2}, "the match's roster does not unpack"},
      {Bytes{'R', 'S', 'T', 'Z', 2, 0xFF, 0xFF}, "the match's roster does not unpack"},
      {after_stream, "the match's roster does not unpack"},
      {kovo_testkit::match_roster_bytes(bomb), "the match's roster does not unpack"},
      {kovo_testkit::match_roster_bytes(bomb_ok), "roster: not a shared roster of this version"},
      {kovo_testkit::match_roster_bytes(shared_only), "roster: cut short"},
      {kovo_testkit::match_roster_bytes(trailing), "roster: trailing bytes"},
      {kovo_testkit::match_roster_bytes(seven.out()), "roster: 7 entries (at most 6)"},
      {kovo_testkit::match_roster_bytes(big_value.out()), "roster: value out of range"},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    auto m = MatchRoster::unpack(cases[k].packed);
    ASSERT_FALSE(m) << k;
    EXPECT_EQ(m.error().to_string(), cases[k].error) << k;
  }
  EXPECT_TRUE(MatchRoster::unpack(kovo_testkit::match_roster_bytes(full.out())));
}

// A body that fills a stored-block packing of exactly `packed` bytes: a shared roster whose
// models carry the bytes (260 bytes a model at most), and no players.
Bytes body_for_stored(std::size_t packed) {
  // For 61,440 packed bytes the body is 61,430. Less the fixed 18 that leaves 61,412: 236 full
  // models of 260 bytes and a rest of 52. A stored block holds up to 65,535 bytes, so one block is
  // enough.
  const std::size_t body = packed - 10;      // "RSTZ", 2 and one stored block's five bytes
  const std::size_t fixed = 10 + 4 + 2 + 2;  // header, four empty lists, model count, last two lists
  const std::size_t full = (body - fixed) / 260;
  const std::size_t rest = (body - fixed) % 260;
  // The last model needs two bytes for its record and one for its length, and takes at most 64
  // letters, so a rest of 3 to 67 works. The rest of 52 becomes 49 letters.
  if (rest != 0 && (rest < 3 || rest - 3 > 64)) throw std::logic_error("no model fills the rest");
  RosterBytes b;
  b.header().uv(0).uv(0).uv(0).uv(0).uv(full + (rest != 0 ? 1 : 0));
  // 260 bytes are two for the record, two for the length 256 and the text itself. The models all
  // name record 1, which the reader accepts.
  for (std::size_t k = 0; k < full; ++k) b.u16(1).text(four_byte_characters(64));
  if (rest != 0) b.u16(1).text(std::string(rest - 3, 'a'));
  b.uv(0).uv(0);
  // The sum above counts two bytes for the number of models, which holds from 128 on (237 here).
  // This check catches a size for which it does not.
  if (b.bytes().size() != body) throw std::logic_error("the body came out another size");
  return b.bytes();
}

TEST(MatchRosters, UnpackTakesSixtyKibibytesExactly) {
  Bytes body = body_for_stored(61440);
  const Bytes at_limit = kovo_testkit::match_roster_stored(body);
  ASSERT_EQ(at_limit.size(), 61440u);
  auto m = MatchRoster::unpack(at_limit);
  ASSERT_TRUE(m) << m.error();
  body.push_back(0);
  const Bytes past = kovo_testkit::match_roster_stored(body);
  ASSERT_EQ(past.size(), 61441u);
  // The added byte would also be a trailing byte of the body, but the message is about the
  // packing: the size limit is checked before the contents are read.
  EXPECT_EQ(MatchRoster::unpack(past).error().to_string(), "the match's roster is not one this game reads");
}

// `n` random printable characters in the texts of the shared roster: the players' names, then
// the whole-record looks' names, then the models, 64 to a text.
MatchRoster noisy_match(std::size_t n) {
  MatchRoster m = small_match();
  // The fixed start makes the result depend on n alone. The search relies on it, and so does the
  // last check, which builds the same roster again to compare.
  std::uint32_t state = 12345;
  auto text = [&](std::size_t& left) {
    std::string s;
    while (s.size() < 64 && left > 0) {
      state = state * 1664525u + 1013904223u;
      s += static_cast<char>(0x20 + (state >> 8) % 95);
      --left;
    }
    return s;
  };
  std::size_t left = n;
  for (std::uint16_t k = 0; k < 308 && left > 0; ++k) {
    SharedPlayer p{k, 1, {}, {}};
    // A text asked for after the characters have run out is empty but present, so the last player
    // may carry empty names rather than absent ones.
    for (auto& t : p.texts) t = text(left);
    m.shared.players.push_back(p);
  }
  for (std::uint16_t k = 0; k < 308 && left > 0; ++k) {
    SharedPlayer p{k, 1, {}, {}};
    for (auto& t : p.texts) t = text(left);
    m.shared.looks.emplace_back(k, p);
  }
  for (std::uint16_t k = 0; k < 308 && left > 0; ++k) m.shared.models.emplace_back(k, text(left));
  return m;
}

TEST(MatchRosters, PackTakesSixtyKibibytesExactly) {
  // Packed sizes grow with the characters by about one byte in five; find where 60 KiB is.
  auto at_least_limit = [](std::size_t n) {
    auto packed = noisy_match(n).pack();
    return !packed || packed->size() >= 61440;
  };
  // The search keeps lo below the limit and hi at or above it. The texts have room for 137,984
  // characters, so 138,000 stands for all of them full, which packs to well over 60 KiB.
  std::size_t lo = 0, hi = 138000;
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    (at_least_limit(mid) ? hi : lo) = mid;
  }
  std::optional<std::size_t> exact, over;
  // Compressed sizes do not rise evenly, so the crossing found need not hit 61,440 bytes itself.
  // The lengths around it are tried one by one until an exact fit and a refusal have both turned
  // up.
  for (std::size_t n = hi - 40; n < hi + 40 && (!exact || !over); ++n) {
    auto packed = noisy_match(n).pack();
    if (packed && packed->size() == 61440) exact = n;
    if (!packed && !over) {
      over = n;
      // 61,441 bytes and a little more: 60 KiB, the remainder dropped.
      EXPECT_EQ(packed.error().to_string(), "the roster takes 60 KiB packed; a match carries at most 60 KiB");
    }
  }
  ASSERT_TRUE(exact) << "no text length packs to 61,440 bytes near " << hi;
  ASSERT_TRUE(over);
  // The exact fit must also be accepted by the other side, so that both directions agree on where
  // the limit lies.
  auto packed = noisy_match(*exact).pack();
  ASSERT_TRUE(packed);
  auto back = MatchRoster::unpack(*packed);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->shared, noisy_match(*exact).shared);
}

// --- Hostile shapes ---

TEST(RosterBounds, ReadersStayWithinTheirBudget) {
  // Every list at its bound, every text at 256 bytes.
  RosterBytes full;
  full.header();
  full.uv(308);
  for (int k = 0; k < 308; ++k) {
    full.u16(1).u16(2).uv(101);
    // -32768 takes three bytes, the longest form of a 16-bit value. A player comes to 1,184 bytes
    // this way, and the whole roster to about 400 KiB, below the limit on inflated data, so its
    // packed form can be inflated in full.
    for (int f = 0; f <= 100; ++f) full.u8(static_cast<std::uint8_t>(f)).zz(-32768);
    full.u8(7).text(four_byte_characters(64)).text(four_byte_characters(64)).text(four_byte_characters(64));
  }
  full.uv(50);
  for (int k = 0; k < 50; ++k) {
    full.u16(static_cast<std::uint16_t>(k)).text(four_byte_characters(64)).text("").text("").uv(308);
    for (int p = 0; p < 308; ++p) full.u16(1);
    full.zz(1);
  }
  full.uv(0).uv(0).uv(0).uv(0);
  // Counts that promise more than the bytes hold.
  RosterBytes promises;
  // The input ends right after the second count. A reader that set aside memory for what the
  // counts promise would use far more than these few bytes justify.
  promises.header().uv(308).u16(1).u16(1).uv(101);

  Writer w;
  w.take(full.bytes());
  w.uv(0);
  // Equal bytes compress extremely well, so a small input asks for more than 1 MiB of output. The
  // cost has to stay bounded although the size of the input gives no hint of it.
  const Bytes inflating = kovo_testkit::match_roster_bytes(Bytes(roster_share::kMaxUnpacked + 1, 0));
  struct Shape {
    const char* name;
    Bytes bytes;
    bool match;
  };
  const Shape shapes[] = {
      {"every list full", full.bytes(), false},
      {"counts past the bytes", promises.bytes(), false},
      {"a full roster packed", kovo_testkit::match_roster_bytes(w.out()), true},
      {"an inflation past 1 MiB", inflating, true},
  };
  for (const auto& s : shapes) {
    // The work is measured against the size of the input as given, so for the packed shapes
    // inflation counts towards the budget too.
    const auto run = kovo_testkit::measure(s.bytes.size(), [&] {
      if (s.match) return MatchRoster::unpack(s.bytes).has_value();
      Reader r(s.bytes);
      return SharedRoster::read(r).has_value();
    });
    kovo_testkit::expect_bounded(run, s.name);
  }
}

}  // namespace
}  // namespace roster_share_test

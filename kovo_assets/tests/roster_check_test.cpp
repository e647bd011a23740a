// The check of a whole roster.json against the online rules, its report as JSON, and the
// shared roster's fingerprint.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/io/sha256.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "testkit/db/roster_fixture.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace roster_check_test {
namespace {

using namespace kovo_assets;
using roster_edits::Created;
using roster_edits::RosterFile;
using roster_rules::Problem;
using roster_rules::Report;

// Runs roster files through roster_rules::check_file and inspects the Report: its problems and
// their order, the rating totals, the cap and the fingerprint. A broken rule is an entry in the
// report's problems, while an error Result is left for input that cannot be applied, such as a
// malformed character id. file_of throws on bad JSON, so a typo in a test is not taken for a
// finding. Tests change players, teams, created or mod_id first and then call report, which reads
// them anew each time. The last three tests cover the digest, the JSON text and memory use without
// the Check class.
RosterFile file_of(std::string_view players) {
  auto f = RosterFile::parse(fmt::format("{{\"players\": [{}]}}", players));
  if (!f) throw std::logic_error(f.error().to_string());
  return std::move(*f);
}

// The separator goes before each copy but the first, so the result fits inside a JSON array
// without a trailing comma. Zero copies give an empty string.
std::string repeated(std::string_view entry, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += fmt::format("{}{}", k == 0 ? "" : ", ", entry);
  return out;
}

// The disc tables are the reference the running ones may depart from: changing players alone plays
// a roster mod, while changing both alters the disc itself. Members initialise in this order, so
// each copy must follow its source.
class Check : public testing::Test {
 protected:
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  std::vector<db::Player> disc_players = fixture.player_list();
  std::vector<db::Team> disc_teams = fixture.team_list();
  // The running tables: the disc's unless a test plays a roster mod.
  std::vector<db::Player> players = disc_players;
  std::vector<db::Team> teams = disc_teams;
  std::map<std::size_t, Created> created;
  // Empty for play without a mod; an id set here enters the fingerprint.
  std::optional<std::array<std::uint8_t, 32>> mod_id;

  Result<Report> check(const RosterFile& file) {
    return roster_rules::check_file(file, {players, teams, disc_players, disc_teams}, created, mod_id);
  }
  // Throws when the check returns an error, so a test that needs a report stops with that message.
  // Tests of failures call check instead.
  Report report(std::string_view entries) {
    auto r = check(file_of(entries));
    if (!r) throw std::logic_error(r.error().to_string());
    return std::move(*r);
  }

  // Copies record 234 of the running table, so changes to that record must be made before this
  // call to reach the created player. Calling it again for the same slot replaces the earlier
  // player.
  void add_created(std::size_t slot, std::vector<std::uint8_t> dunks) {
    Created c;
    c.player = players[234];
    c.player.index = 234 + slot;
    c.moves.dunks = std::move(dunks);
    created[slot] = std::move(c);
  }
};

// Returns pointers into r.problems in report order, so the report must outlive them; pass a named
// Report, not a temporary. The field must match exactly: "teams" does not find "teams[5]".
std::vector<const Problem*> with_field(const Report& r, std::string_view field) {
  std::vector<const Problem*> out;
  for (const Problem& p : r.problems) {
    if (p.field == field) out.push_back(&p);
  }
  return out;
}

// One entry over the file's limit of 304. The check does not stop there: it still reports the 305
// added players, the 244 + 305 = 549 records, and a line for each player.
TEST_F(Check, TooManyEntriesComesFirstAndTheCheckGoesOn) {
  const Report r = report(repeated(R"({"character": "vexo2:4"})", 305));
  ASSERT_GE(r.problems.size(), 3u);
  const Problem& first = r.problems[0];
  EXPECT_EQ(first.message, "305 players (at most 304)");
  EXPECT_EQ(first.field, "players");
  EXPECT_EQ(first.value, 305);
  EXPECT_EQ(first.allowed, (std::pair<std::int64_t, std::int64_t>(0, 304)));
  // The problem concerns the file as a whole, so it names no player, record or character.
  EXPECT_FALSE(first.player || first.record || first.character);
  EXPECT_EQ(r.problems[1].message, "305 added players (at most 64)");
  EXPECT_EQ(r.problems[2].message, "549 player records; added players go up to 64 past the career stars");
  EXPECT_EQ(r.players.size(), 305u);

  // 304 is still allowed, so the first problem is now the one about added players, which stays
  // because 304 is well over 64.
  const Report at_most = report(repeated(R"({"character": "vexo2:4"})", 304));
  EXPECT_NE(at_most.problems[0].message.find("added players"), std::string::npos);
  EXPECT_TRUE(std::none_of(at_most.problems.begin(), at_most.problems.end(),
                           [](const Problem& p) { return p.message == "304 players (at most 304)"; }));
}

// One more than the 64 players that may be added. Entry k takes record 244 + k, so the last is
// 308, and the count is 244 + 65 = 309 against the 308 allowed.
TEST_F(Check, SlotlessEntriesTakeRecordsFrom244) {
  const Report r = report(repeated(R"({"character": "vexo2:4"})", 65));
  ASSERT_EQ(r.players.size(), 65u);
  for (std::size_t k = 0; k < 65; ++k) {
    EXPECT_EQ(r.players[k].player, k);
    EXPECT_EQ(r.players[k].record, 244 + k);
  }
  const auto sizes = with_field(r, "players");
  // The file's two, then the shared rules' own count problems, which name no record and stay.
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0]->message, "65 added players (at most 64)");
  EXPECT_EQ(sizes[0]->allowed, (std::pair<std::int64_t, std::int64_t>(0, 64)));
  EXPECT_EQ(sizes[1]->message, "309 player records; added players go up to 64 past the career stars");
  EXPECT_EQ(sizes[3]->message, "the roster has 309 player records (the disc 244, at most 308)");
}

TEST_F(Check, ASlotReplacedAgainIsAProblemOfEveryLaterEntry) {
  std::vector<std::string> entries;
  for (std::size_t k = 0; k < 8; ++k) {
    // Entries 0, 4 and 7 share slot 12; the others get 21, 22, 23, 25 and 26, which clash with
    // nothing.
    const std::size_t slot = k == 0 || k == 4 || k == 7 ? 12 : 20 + k;
    entries.push_back(fmt::format(R"({{"slot": {}, "character": "vexo2:{}"}})", slot, 40 + k));
  }
  const Report r = report(fmt::format("{}", fmt::join(entries, ", ")));
  const auto twice = with_field(r, "slot");
  // Entry 0, the first to use the slot, is not blamed. Entry 7 is the third user and still gets
  // the wording "twice".
  ASSERT_EQ(twice.size(), 2u);
  const std::pair<std::size_t, const char*> want[] = {{4, "vexo2:44"}, {7, "vexo2:47"}};
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(twice[k]->message, "slot 12 is replaced twice");
    EXPECT_EQ(twice[k]->player, want[k].first);
    EXPECT_EQ(twice[k]->character, want[k].second);
    EXPECT_EQ(twice[k]->value, 12);
    EXPECT_FALSE(twice[k]->record || twice[k]->allowed);
  }
}

// The base record of each kind of id, and whether the created-player caps judge it (rating 1 at
// 95 is over a created player's 90 but inside every other player's 99).
TEST_F(Check, ChoosesTheBaseRecordAndKindByCharacterId) {
  players[234].ratings[0] = 30;  // tells the create-a-player record's total apart
  // Keeps the running table equal to the disc, so the change to record 234 counts as the disc's
  // own and not as a mod's.
  disc_players = players;
  add_created(2, {});
  // Set after the copy, so slot 2 has 10 where the create-a-player record has 30, and the base
  // total shows which of the two was used.
  created[2].player.ratings[0] = 10;
  const std::int32_t template_total = roster_rules::total(players[234]);
  struct Row {
    const char* id;
    std::int32_t base_total;
    bool created_caps;
  };
  // The kind does not follow from the prefix alone: vexo2:236 is a disc record but is held to the
  // created caps, and so is a GameCube character, whose base total is that of record 234.
  const Row rows[] = {
      {"vexo2:12", roster_rules::total(players[12]), false},
      {"vexo2:236", roster_rules::total(players[236]), true},
      {"created:3", template_total, false},  // no save holds slot 3: said so, his values not judged
      {"created:2", roster_rules::total(created[2].player), true},
      {"created:12", template_total, false},  // past the ten slots: in no save either
      {"v3gc:pellix", template_total, true},
  };
  for (const Row& row : rows) {
    const Report r =
        report(fmt::format(R"({{"slot": 30, "character": "{}", "edits": {{"ratings": [40, 95]}}}})", row.id));
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].character, row.id);
    EXPECT_EQ(r.players[0].record, 30u);
    EXPECT_EQ(r.players[0].base_total, row.base_total) << row.id;
    // Player and record are compared too, so a problem found elsewhere cannot count as this
    // entry's. An optional without a value compares unequal to 0u and 30u.
    const bool capped = std::any_of(r.problems.begin(), r.problems.end(), [](const Problem& p) {
      return p.field == "ratings[1]" && p.player == 0u && p.record == 30u;
    });
    EXPECT_EQ(capped, row.created_caps) << row.id;
    const bool missing = std::any_of(r.problems.begin(), r.problems.end(), [&](const Problem& p) {
      return p.field == "character" && p.message == std::string(row.id) + " is not in the save";
    });
    EXPECT_EQ(missing, std::string_view(row.id) == "created:3" || std::string_view(row.id) == "created:12")
        << row.id;
  }
}

// The value is what counts, not the presence of an edit: writing 3 over the source's -1 is a
// problem, while writing -1 again leaves the report legal.
TEST_F(Check, FixedFieldsMustKeepTheSourceRecordsValue) {
  const Report changed = report(R"({"slot": 5, "character": "vexo2:5", "edits": {"raw": {"74": 3}}})");
  const auto fixed = with_field(changed, "raw.74");
  ASSERT_EQ(fixed.size(), 1u);  // the shared rules' own complaint about record 5 is left out
  EXPECT_EQ(fixed[0]->message, "field 74 may not change online (the source record has -1)");
  // A fixed field is given as a range whose two ends are the same value.
  EXPECT_EQ(fixed[0]->allowed, (std::pair<std::int64_t, std::int64_t>(-1, -1)));
  EXPECT_EQ(fixed[0]->value, 3);
  EXPECT_EQ(fixed[0]->player, 0u);
  EXPECT_EQ(fixed[0]->record, 5u);
  EXPECT_EQ(fixed[0]->character, "vexo2:5");

  const Report kept = report(R"({"slot": 5, "character": "vexo2:5", "edits": {"raw": {"74": -1}}})");
  // The streamed problems[0] is evaluated only when the expectation fails, so an empty list is not
  // indexed on success.
  EXPECT_TRUE(kept.legal()) << kept.problems[0].to_string();
}

TEST_F(Check, SharedRuleProblemsStayOnlyForRecordsTheFileDoesNotEdit) {
  // A roster mod that made record 50 too tall and listed record 60 twice on team 5.
  players[50].heightIn = 95;
  // The height is held both by name and in cell 8, so both are set to keep the record consistent.
  players[50].cells[8] = 95;
  teams[5].players.push_back(60);
  teams[5].players.push_back(60);
  const Report r = report(R"({"slot": 7, "character": "vexo2:7", "edits": {"heightIn": 96}})");
  std::vector<std::string> heights;
  for (const Problem* p : with_field(r, "heightIn")) heights.push_back(p->to_string());
  // The entry's own problem; the shared rules' about record 7 are gone, those about record 50 stay.
  ASSERT_GE(heights.size(), 2u);
  // The file's own problems precede those of the shared rules and name the player by his place in
  // the file, where the shared ones name the record.
  EXPECT_EQ(heights[0], "roster.json player 0: height 96 is outside 63..90");
  for (std::size_t k = 1; k < heights.size(); ++k)
    EXPECT_EQ(heights[k], "record 50: height 95 is outside 63..90");
  std::size_t team_problems = 0;
  // Counts by prefix because the field carries an index after "teams", which the exact match of
  // with_field would miss.
  for (const Problem& p : r.problems) team_problems += p.field.starts_with("teams") ? 1 : 0;
  EXPECT_EQ(team_problems, 1u);  // the file's own team check, not the shared rules' second one
}

TEST_F(Check, CreatedPlayersFullDunkListIsCheckedSlotBySlot) {
  // A level-2 dunk in slot 0, which takes level 4.
  add_created(3, {10, 49, 26, 27, 28, 29, 11, 12, 13, 14, 15});
  // The file has no entries: created players in the save are judged even when nothing refers to
  // them. Such a problem names him by character alone, since he has neither an entry nor a record
  // in the roster.
  const Report full = report("");
  ASSERT_FALSE(full.problems.empty());
  EXPECT_EQ(full.problems[0].character, "created:3");
  EXPECT_FALSE(full.problems[0].player || full.problems[0].record);
  EXPECT_NE(full.problems[0].message.find("is level 2"), std::string::npos) << full.problems[0].message;

  // Ten dunks share the list's levels as a pool, which they fit.
  add_created(3, {10, 49, 26, 27, 28, 29, 11, 12, 13, 14});
  // The same rows without the eleventh replace slot 3's list, so the length alone makes the
  // difference between illegal and legal.
  EXPECT_TRUE(report("").legal());
}

// Totals, cap and fingerprint are filled in without any problem to report. The first entry puts
// record 6 into slot 5 unedited, so his total is that of record 6 and not of the replaced record
// 5.
TEST_F(Check, LegalRosterStillCarriesTotalsAndFingerprint) {
  const Report r = report(R"({"slot": 5, "character": "vexo2:6"}, {"character": "vexo2:9"})");
  EXPECT_TRUE(r.legal()) << r.problems[0].to_string();
  ASSERT_EQ(r.players.size(), 2u);
  EXPECT_EQ(r.players[0].total, roster_rules::total(players[6]));
  EXPECT_EQ(r.players[1].record, 244u);
  EXPECT_EQ(r.players[1].base_total, roster_rules::total(players[9]));
  EXPECT_EQ(r.cap, roster_rules::Limits::from_players(players).cap);
  // A digest of 32 bytes at two digits each.
  EXPECT_EQ(r.fingerprint.size(), 64u);
}

TEST_F(Check, FailuresThatLeaveNoReport) {
  EXPECT_EQ(check(file_of(R"({"character": "nope"})")).error().to_string(),
            R"(roster.json player 0: "nope" is not a character id (game:key))");
  // The application refuses ids past the table before the check could fall back on record 234.
  EXPECT_EQ(check(file_of(R"({"character": "vexo2:300"})")).error().to_string(),
            "roster.json player 0: vexo2:300 is past the 244 records");
  // Leaves records 0 to 233, so the create-a-player record 234 is gone. The check then fails
  // although the entry asks only for vexo2:1.
  players.resize(234);
  EXPECT_EQ(check(file_of(R"({"character": "vexo2:1"})")).error().to_string(), "no create-a-player record");
}

// The fingerprint depends on the resulting roster and not on how the file is written: swapping two
// entries for different slots changes nothing, while another player in slot 8 does.
TEST_F(Check, FingerprintNamesTheSharedRosterExactly) {
  const std::string one =
      report(R"({"slot": 5, "character": "vexo2:6"}, {"slot": 8, "character": "vexo2:9"})").fingerprint;
  EXPECT_EQ(
      one, report(R"({"slot": 5, "character": "vexo2:6"}, {"slot": 8, "character": "vexo2:9"})").fingerprint);
  EXPECT_EQ(
      one, report(R"({"slot": 8, "character": "vexo2:9"}, {"slot": 5, "character": "vexo2:6"})").fingerprint);
  EXPECT_NE(
      one,
      report(R"({"slot": 5, "character": "vexo2:6"}, {"slot": 8, "character": "vexo2:10"})").fingerprint);

  const std::string plain = report(R"({"slot": 5, "character": "vexo2:6"})").fingerprint;
  // The same file gives another fingerprint once a mod id is set, so equal entries on top of
  // different data do not look alike.
  mod_id = std::array<std::uint8_t, 32>{1, 2, 3};
  EXPECT_NE(plain, report(R"({"slot": 5, "character": "vexo2:6"})").fingerprint);
}

TEST(Fingerprint, IsTheEncodingsDigestInTwoDigitsABytePaddedWithZero) {
  // Only a first byte below 16 reveals a lost leading zero: 0x0a must print as "0a", not "a".
  // About one digest in 16 starts that way, so many counts are tried, and the last expectation
  // makes sure at least one turned up.
  bool low_first_byte = false;
  for (std::uint16_t count = 0; count < 400; ++count) {
    roster_share::SharedRoster shared;
    shared.player_count = count;
    const sha256::Digest d = sha256::digest(shared.encode());
    std::string want;
    for (std::uint8_t b : d) want += fmt::format("{:02x}", b);
    ASSERT_EQ(shared.fingerprint(), want);
    if (d[0] < 16) {
      low_first_byte = true;
      EXPECT_EQ(shared.fingerprint()[0], '0');
    }
  }
  EXPECT_TRUE(low_first_byte);
}

// The three problems cover the optional parts between them: one sets only the allowed range, one
// only the character, and one player, record and character. The value may be a number or a text.
TEST(CheckReport, WritesEveryMemberInOrderWithNulls) {
  Report r;
  r.fingerprint = "ab";
  r.cap = 698;
  r.players.push_back({"vexo2:7", 0, 7, -12, 300});
  Problem size("players", 305, "305 players (at most 304)");
  size.allowed = std::pair<std::int64_t, std::int64_t>(0, 304);
  Problem moves("moves.dunks[0]", 10, "move row 10 is level 2; dunks slot 0 takes level 4");
  moves.character = "created:3";
  Problem named;
  named.player = 2;
  named.record = 246;
  named.character = "vexo2:1";
  named.field = "teams[3]";
  named.value = "a very long name";
  named.message = "a team name too long";
  r.problems = {size, moves, named};
  // Comparing the dumped text pins the order of members and shows that unset ones are written as
  // null, not left out. The j delimiter is needed because the text contains a parenthesis followed
  // by a quote, which would end a plain raw string.
  EXPECT_EQ(
      r.to_json().dump(),
      R"j({"version":1,"legal":false,"fingerprint":"ab","ratingTotalCap":698,)j"
      R"j("players":[{"player":0,"record":7,"character":"vexo2:7","total":-12,"baseTotal":300}],)j"
      R"j("problems":[)j"
      R"j({"player":null,"record":null,"character":null,"field":"players","value":305,"allowed":[0,304],)j"
      R"j("message":"305 players (at most 304)"},)j"
      R"j({"player":null,"record":null,"character":"created:3","field":"moves.dunks[0]","value":10,)j"
      R"j("allowed":null,"message":"move row 10 is level 2; dunks slot 0 takes level 4"},)j"
      R"j({"player":2,"record":246,"character":"vexo2:1","field":"teams[3]","value":"a very long name",)j"
      R"j("allowed":null,"message":"a team name too long"}]})j");
  // Legality follows from the problem list: once it is empty, "legal" turns true and the list is
  // written as [] and not null.
  r.problems.clear();
  const auto legal = r.to_json();
  EXPECT_EQ(legal["legal"], true);
  EXPECT_EQ(legal["problems"].dump(), "[]");
}

TEST(CheckBounds, ALongRosterFileStaysWithinItsBudget) {
  const auto fixture = kovo_testkit::RosterFixture::make();
  const auto players = fixture.player_list();
  const auto teams = fixture.team_list();
  // Each entry changes fixed field 74 from -1 to 1, so each causes a problem and the report grows
  // with the file.
  const std::string text = fmt::format(
      R"({{"players": [{}]}})", repeated(R"({"character": "vexo2:4", "edits": {"raw": {"74": 1}}})", 2000));
  const RosterFile file = *RosterFile::parse(text);
  // Created after the file is parsed, so the parser's memory stays out of the measurement. The
  // limit is 64 MiB.
  kovo_testkit::Meter m(std::size_t{64} << 20);
  const auto r = roster_rules::check_file(file, {players, teams, players, teams}, {}, std::nullopt);
  ASSERT_TRUE(r);
  // 2000 entries are far over the limit of 304, yet each still gets its line in the report.
  EXPECT_EQ(r->players.size(), 2000u);
  // The tables are copied once; every entry adds a bounded number of problems.
  EXPECT_LE(m.peak(), kovo_testkit::budget(text.size()) + 8 * sizeof(db::Player) * players.size());
  EXPECT_EQ(m.refused(), 0u);
}

}  // namespace
}  // namespace roster_check_test

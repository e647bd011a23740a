// Seed inputs of the roster fuzz targets (roster_json, shared_roster, match_roster), made with the
// roster code and the test kit's fixture, as large as the formats allow. They are committed under
// kovo_assets/fuzz/corpus/<target>/; after changing the formats, write them again:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='RosterSeeds.DISABLED_WriteSeeds'
// The test that runs every time checks that each committed seed is read whole by its reader.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "testkit/db/roster_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_seeds_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// The target names both the directory under the corpus and the reader that the test below picks;
// the name is the file inside that directory. Committed files are found by this pair alone, so
// renaming either means writing the seeds again.
struct Seed {
  std::string target;
  std::string name;
  Bytes bytes;
};

Bytes bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Every member of the schema, over and over, to about 256 KiB.
std::string full_roster_json() {
  std::string players;
  // The size ends the loop, not a count: 270,000 bytes of entries stay above the 256 KiB (262,144
  // bytes) that the test asks of the committed file. Slots wrap at 244, so later entries name
  // slots that earlier ones already used.
  for (int i = 0; players.size() < 270'000; ++i) {
    if (i) players += ",\n";
    // Doubled braces are fmt's escape for a literal brace. In a raw string the u00e9 escape stays
    // plain text, so it reaches the JSON parser undecoded.
    players += fmt::format(
        R"(    {{"slot": {}, "character": "vexo2:{}", "model": "{}", "team": null,
      "edits": {{"heightIn": {}, "weightLb": 210, "ratings": [70, 71, 72], "bodyScale": [1, 2, 3],
                "accessories": [-1, 4], "female": {}, "firstName": "N\u00e9{}", "lastName": "Last", "code": "C",
                "raw": {{"6": 1, "+77": -1}}, "nickname": "ignored"}},
      "animations": {{"from": "created:{}", "gait": "vexo2:{}", "shot": "v3gc:kid", "idle": null,
                     "moves": {{"layups": [1, 2, 300], "dunks": [49, 26], "tricks": []}}}}}})",
        i % 244, (i * 7) % 244, i % 3 == 0 ? "v3gc:ace" : "vexo2:30", 63 + i % 28, i % 2 ? "true" : "false",
        i, i % 10, (i * 3) % 244);
    players += fmt::format(R"(,
    {{"character": "Created:{}", "team": "vexo2:{}", "edits": {{"jersey": {}}}}})",
                           i % 10, i % 40, i % 100);
  }
  return "{\n  \"version\": 1,\n  \"base\": \"Original\",\n  \"players\": [\n" + players + "\n  ]\n}\n";
}

std::string small_roster_json() {
  return R"({
  "version": 1,
  "players": [
    {"slot": 12, "character": "vexo2:40", "edits": {"firstName": "Rico", "heightIn": 80}},
    {"character": "created:0", "team": "vexo2:3", "animations": {"from": "vexo2:7"}}
  ]
})";
}

// With n = 64 the text is 256 bytes long and so meets both limits of a text at once, 64 characters
// and 256 bytes.
std::string four_byte_characters(std::size_t n) {
  std::string s;
  for (std::size_t k = 0; k < n; ++k) s += "\xF0\x9F\x98\x80";
  return s;
}

// 64 printable characters that do not compress much.
std::string random_name(std::uint32_t& state) {
  std::string s;
  for (int k = 0; k < 64; ++k) {
    // The state wraps at 32 bits and lives with the caller, so successive names differ while a new
    // run gives the same bytes. The shift drops the low bits, which repeat soonest in such a
    // generator; 0x20 plus 0 to 94 stays within printable ASCII, as the reader refuses control
    // characters.
    state = state * 1664525u + 1013904223u;
    s += static_cast<char>(0x20 + (state >> 8) % 95);
  }
  return s;
}

// Every list of a shared roster at its bound.
roster_share::SharedRoster full_shared() {
  roster_share::SharedRoster s;
  std::uint32_t state = 99;
  s.mod_id = std::array<std::uint8_t, 32>{7, 7, 7};
  s.player_count = 308;
  s.team_count = 50;
  for (std::uint16_t r = 0; r < 308; ++r) {
    roster_share::SharedPlayer p{r, static_cast<std::uint16_t>(r % 240), {}, {}};
    // Steps of three give 34 fields, 0 to 99, in the rising order that the reader demands. Record
    // 2 gets 2 for field 0 and -1 for field 3, so both signs occur.
    for (std::uint8_t f = 0; f <= 100; f += 3) p.values.emplace_back(f, static_cast<std::int16_t>(r - f));
    // The repeated character packs to very little; the two random names are what makes the packed
    // size grow with the number of players.
    p.texts = {four_byte_characters(64), random_name(state), random_name(state)};
    s.players.push_back(p);
    // Odd records get a stock look and even ones a whole-record look, so that the seed holds both
    // kinds.
    s.looks.emplace_back(
        r, r % 2 ? roster_share::SharedLook(roster_share::SharedStock{r, 3}) : roster_share::SharedLook(p));
    // Six entries are the most the reader takes in the first move list. The absent third list puts
    // the other value of the list flag into the seed.
    roster_edits::AnimProfile profile{std::vector<std::uint8_t>(6, 1),
                                      std::vector<std::uint8_t>(11, 26),
                                      std::nullopt,
                                      r,
                                      200,
                                      r % 2 == 0,
                                      r,
                                      234};
    s.profiles.emplace_back(r, profile);
    // Five ASCII characters and 40 of four bytes make 45 characters in 165 bytes, inside both text
    // limits.
    s.models.emplace_back(r, fmt::format("v3gc:{}", four_byte_characters(40)));
  }
  for (std::size_t t = 0; t < 50; ++t) {
    db::Team team;
    team.index = t;
    team.tag = four_byte_characters(64);
    team.city = "City";
    team.nickname = "Nick";
    for (std::size_t k = 0; k < 308; ++k) team.players.push_back(k);
    team.column10 = static_cast<std::int16_t>(t);
    s.teams.push_back(team);
  }
  for (std::uint8_t slot = 0; slot < 10; ++slot)
    s.created_moves.push_back({slot, {{1, 2, 3}, {49}, {89, 68}}});
  return s;
}

// An edited roster's shared form, as the client makes it.
roster_share::SharedRoster edited_shared() {
  const auto f = kovo_testkit::RosterFixture::make();
  const auto disc = f.player_list();
  const auto teams = f.team_list();
  auto file = roster_edits::RosterFile::parse(small_roster_json() + "").value();
  // The edits are applied to copies, because diff needs the disc's own tables beside the running
  // ones to find what changed.
  auto players = disc;
  auto applied = roster_edits::apply(file, players, {}).value();
  auto running_teams = teams;
  (void)roster_edits::apply_teams(file, running_teams);
  return roster_share::SharedRoster::diff(std::nullopt, disc, teams, players, running_teams, applied, {}, {});
}

roster_share::MatchRoster match_of(roster_share::SharedRoster shared) {
  const auto players = kovo_testkit::RosterFixture::make().player_list();
  roster_share::MatchRoster m;
  m.shared = std::move(shared);
  // Takes records 5, 15 and so on to 55: six players, the most a match roster may carry.
  for (std::size_t k = 0; k < 6; ++k) m.players.push_back(players[10 * k + 5]);
  return m;
}

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  out.push_back({"roster_json", "full", bytes_of(full_roster_json())});
  out.push_back({"roster_json", "small", bytes_of(small_roster_json())});
  out.push_back({"shared_roster", "full", full_shared().encode()});
  out.push_back({"shared_roster", "edited", edited_shared().encode()});
  // The full shared roster with its players cut until the packing fits the 60 KiB.
  roster_share::SharedRoster near = full_shared();
  // The roster is packed again after each dropped player. One player encodes to just under 500
  // bytes before packing, so going one at a time ends close below the limit; the test asks for at
  // least 59 of the 60 KiB.
  auto m = match_of(near);
  while (!m.pack() && !m.shared.players.empty()) m.shared.players.pop_back();
  out.push_back({"match_roster", "near_limit", m.pack().value()});
  out.push_back({"match_roster", "edited", match_of(edited_shared()).pack().value()});
  return out;
}

Bytes read_file(const std::filesystem::path& path) {
  // A file that cannot be opened yields no characters, so a missing seed comes back as an empty
  // vector, which the test reports by name.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RosterSeeds, EverySeedIsReadWholeByItsReader) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "KOVO_SOURCE_DIR names the source tree";
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  // Only the target and name of each fresh seed are used here. Its bytes are not compared with the
  // committed ones, so a new encoding does not fail this test as long as the old files still read.
  for (const Seed& seed : seeds()) {
    const Bytes committed = read_file(corpus / seed.target / seed.name);
    ASSERT_FALSE(committed.empty()) << seed.target << "/" << seed.name << " is missing";
    if (seed.target == "roster_json") {
      auto f = roster_edits::RosterFile::parse(std::string(committed.begin(), committed.end()));
      // gtest evaluates the streamed message only when the check fails, so error() is not asked of
      // a result that holds a value.
      EXPECT_TRUE(f) << seed.name << ": " << f.error();
    } else if (seed.target == "shared_roster") {
      roster_share::Reader r(committed);
      auto s = roster_share::SharedRoster::read(r);
      ASSERT_TRUE(s) << seed.name << ": " << s.error();
      // SharedRoster::read leaves further bytes to its caller, so the test checks for itself that
      // none remain. MatchRoster::unpack refuses trailing bytes on its own.
      EXPECT_EQ(r.left(), 0u) << seed.name;
    } else {
      auto m = roster_share::MatchRoster::unpack(committed);
      EXPECT_TRUE(m) << seed.name << ": " << m.error();
    }
  }
  // Lower bounds on the committed sizes: a small file could read without error and yet no longer
  // exercise the formats near their limits.
  EXPECT_GE(read_file(corpus / "roster_json" / "full").size(), std::size_t{256} << 10);
  EXPECT_GE(read_file(corpus / "shared_roster" / "full").size(), std::size_t{200} << 10);
  EXPECT_GE(read_file(corpus / "match_roster" / "near_limit").size(), std::size_t{59} << 10);
}

TEST(RosterSeeds, DISABLED_WriteSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  for (const Seed& seed : seeds()) {
    std::filesystem::create_directories(corpus / seed.target);
    // Binary mode keeps newline bytes as they are. Opening truncates an earlier seed, and the
    // temporary stream closes the file at the end of the statement.
    std::ofstream(corpus / seed.target / seed.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.bytes.data()),
               static_cast<std::streamsize>(seed.bytes.size()));
  }
}

}  // namespace
}  // namespace roster_seeds_test

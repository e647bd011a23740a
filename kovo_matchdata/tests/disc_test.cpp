#include "kovo_matchdata/disc/disc.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_matchdata/tests/disc_fixture.hpp"
#include "testkit/db/adf_writer.hpp"
#include "testkit/host/temp.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace disc_test {
namespace {

using namespace kovo_matchdata_test;
using kovo_matchdata::disc::Disc;
using kovo_testkit::AdfWriter;
using FieldKind = kovo_assets::db::FieldKind;

kovo_assets::db::Table table_of(const AdfWriter& w) {
  return value_of(kovo_assets::db::Table::parse(w.bytes()));
}

Bytes stream_of(const Disc& disc, const Read& r) {
  Bytes out;
  auto fed = kovo_matchdata::disc::fingerprint_input(
      *disc.data, r.players, r.teams,
      [&](std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); });
  EXPECT_TRUE(fed.has_value());
  return out;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

Disc built(const Read& r) {
  auto disc = Disc::build(r.sources());
  if (!disc) throw std::runtime_error(disc.error().to_string());
  return std::move(*disc);
}

class DiscBuild : public testing::Test {
 protected:
  SyntheticDisc disc;
  Read sources = read(disc);
};

TEST_F(DiscBuild, BuildsEveryPartFromTheDisc) {
  const Disc d = built(sources);
  EXPECT_EQ(d.data->poses, sources.poses);  // shared, not copied
  EXPECT_EQ(d.tables.players, value_of(kovo_assets::db::parse_players(sources.players)));
  EXPECT_EQ(d.tables.teams.size(), 3u);

  const auto& staged = d.data->staged;
  ASSERT_EQ(staged.plans.size(), 2u);  // region 1 names script 0 twice
  EXPECT_EQ(staged.plans[0].id, 0u);
  EXPECT_EQ(staged.plans[1].id, 1u);
  EXPECT_EQ(staged.variants[1][2], std::optional<std::uint32_t>(0));
  EXPECT_EQ(staged.regions.rows.size(), 206u);
  EXPECT_TRUE(staged.scales.empty());
  // Roles 0 and 1 show walk, its linked copy and finish_dunk; role 6 gives no hand track.
  ASSERT_EQ(staged.hands.size(), 3u);
  EXPECT_EQ(staged.hands[0].animation, 0);
  EXPECT_EQ(staged.hands[1].animation, 1);
  EXPECT_EQ(staged.hands[2].animation, 900);
  EXPECT_EQ(staged.hands[2].points.size(), 6u);
  for (const auto& plan : staged.plans) {
    for (const auto& track : plan.actors) EXPECT_TRUE(track.native.has_value());
  }

  EXPECT_EQ(d.data->gait.records.size(), 4u);
  EXPECT_TRUE(d.data->gait.profiles.empty());
}

// The fingerprint's input put together here from its labelled parts: the preamble with its zero
// byte, then per section its label, its byte count (u64 little-endian) and its bytes, in the fixed
// order. The digest is the SHA-256 of exactly that (checked with the system's sha256sum), and the
// synthetic disc's digest is pinned: any change to a part or to the framing changes it.
TEST_F(DiscBuild, DigestIsTheSha256OfTheLabelledSections) {
  const Disc d = built(sources);
  Bytes expected;
  const auto text = [&](std::string_view t) { expected.insert(expected.end(), t.begin(), t.end()); };
  const auto section = [&](std::string_view label, const Bytes& bytes) {
    text(label);
    for (int i = 0; i < 8; ++i)
      expected.push_back(static_cast<std::uint8_t>(std::uint64_t{bytes.size()} >> (8 * i)));
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  text("Zentho Marlo disc data 1");
  expected.push_back(0);
  section("poses", d.data->poses->canonical_bytes());
  section("gait", d.data->gait.canonical());
  section("staged", d.data->staged.canonical());
  section("players", value_of(kovo_matchdata::disc::table_bytes(sources.players)));
  section("teams", value_of(kovo_matchdata::disc::table_bytes(sources.teams)));
  section("steps", d.data->steps->canonical());
  EXPECT_EQ(stream_of(d, sources), expected);

  kovo_testkit::TempDir dir;
  const auto path = dir.write("fingerprint.bin", expected);
  const std::string printed = run("sha256sum '" + path.string() + "'");
  ASSERT_GE(printed.size(), 64u) << "sha256sum gave: " << printed;
  EXPECT_EQ(hex(d.digest), printed.substr(0, 64));
  EXPECT_EQ(hex(d.digest), "74b1e7b8466215bdea4f7ee6faad6758f218a104d236d7063525e2c9c775b378");
}

TEST_F(DiscBuild, SameDiscGivesTheSameDigest) {
  const SyntheticDisc again;
  EXPECT_EQ(built(sources).digest, built(read(again)).digest);
}

TEST_F(DiscBuild, OneChangedByteChangesTheDigest) {
  const auto digest = built(sources).digest;

  DiscLayout cell = default_layout();
  cell.player_cell = 18;
  EXPECT_NE(built(read(SyntheticDisc(cell))).digest, digest) << "a player table cell";

  DiscLayout states = default_layout();
  states.walk_states = 0xC;
  EXPECT_NE(built(read(SyntheticDisc(states))).digest, digest) << "a clip's state words";

  DiscLayout staged = default_layout();
  staged.scripts[1] = kovo_testkit::StagedScript(0, 31);
  staged.scripts[1].raw_record(0, 0, 30, actor_payload({{0, 0, 0}, 0, 384, 1, -45}));
  EXPECT_NE(built(read(SyntheticDisc(staged))).digest, digest) << "a staged script's frame count";

  auto skeleton = disc.skeleton;
  skeleton[3].translation[1] += 0.5f;
  Read moved = read(disc);
  auto iso = disc.open();
  auto poses = kovo_matchdata::disc::poses(iso, skeleton);
  ASSERT_TRUE(poses.has_value());
  moved.poses = std::make_shared<const kovo_sim::body::pose::Poses>(std::move(*poses));
  EXPECT_NE(built(moved).digest, digest) << "a bone of the skeleton";

  Read stepped = read(disc);
  stepped.steps.replace(stepped.steps.find("ticks=3"), 7, "ticks=4");
  EXPECT_NE(built(stepped).digest, digest) << "one step of the step programs";
}

TEST_F(DiscBuild, StepTablesComeFromTheTextAndTheDiscsScripts) {
  const Disc d = built(sources);
  ASSERT_TRUE(d.data->steps);
  // Trick 0 plays "spin": a fade of 4 into trick_spin (trick_spin_left on the left), one frame
  // shown for three ticks. The other rows' scripts show no clip on this disc and play as written.
  using kovo_matchdata::disc::steps::Row;
  using kovo_sim::body::steps::Table;
  EXPECT_EQ(d.steps_from_disc, (std::vector<Row>{{Table::Trick, 0}}));
  const auto spin = d.data->steps->program(Table::Trick, 0);
  ASSERT_EQ(spin.size(), 4u);
  EXPECT_EQ(spin[0].kind, 2);
  EXPECT_EQ(spin[0].a, 4);
  EXPECT_EQ(spin[0].c_lo(), 2);
  EXPECT_EQ(spin[0].c_hi(), 3);
  EXPECT_EQ(spin[3].kind, 15);
  EXPECT_EQ(d.data->steps->program(Table::Trick, 1).size(), 3u);  // as written: blend, sweep, end
  EXPECT_EQ(d.data->steps->trick_columns(0).script, sources.move_scripts.tricks[0].address);
  // What a match install reports: the count of each, and why each other row with a script plays
  // what is written.
  EXPECT_EQ(d.steps_summary(), "step programs: 1 from the disc's move scripts, 571 authored (572 rows)");
  ASSERT_FALSE(d.steps_fallbacks.empty());
  for (const auto& f : d.steps_fallbacks) EXPECT_NE(f.row, (Row{Table::Trick, 0}));
  EXPECT_EQ(d.steps_fallbacks.front().row, (Row{Table::Trick, 1}));
  EXPECT_EQ(d.steps_fallbacks.front().reason, "it shows no clip");
  EXPECT_EQ(d.steps_fallback_lines().front(),
            "step programs: trick 1 plays its authored program: it shows no clip");
}

TEST_F(DiscBuild, BadStepProgramsFailTheBuildWithTheLoadersMessage) {
  sources.steps.replace(sources.steps.find("sweep"), 5, "swep");
  const auto d = Disc::build(sources.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "step programs line 3: trick 0: unknown kind \"swep\"");
}

// --- Failures ---------------------------------------------------------------------------------

TEST_F(DiscBuild, StagedConfigurationFailureKeepsItsOwnMessage) {
  sources.bank.region_scripts[4][3] = 70;  // the disc holds 70 scripts
  const auto d = Disc::build(sources.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "missing staged script");
}

TEST_F(DiscBuild, PlaybackFailureIsPrefixed) {
  // Script 1's actor now plays "nowhere", a record without a clip on this disc.
  auto& actor = std::get<kovo_assets::timeline::Actor>(sources.bank.timelines[1].records[0].payload);
  actor.animation = 7;
  const auto d = Disc::build(sources.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "staged brevantos: missing staged playback clip nowhere");
}

TEST_F(DiscBuild, TableFailuresGiveTheErrorsShownText) {
  AdfWriter narrow({FieldKind::Value, FieldKind::String});
  narrow.add_record();
  narrow.text(0, 1, "x");
  const auto table = table_of(narrow);

  Read bad_players = read(disc);
  bad_players.players = table;
  auto d = Disc::build(bad_players.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), kovo_assets::db::parse_players(table).error().to_string());

  Read bad_teams = read(disc);
  bad_teams.teams = table;
  d = Disc::build(bad_teams.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "unexpected data: team table has fewer than 11 fields");
}

TEST_F(DiscBuild, CanonicalTableFailureFailsTheBuild) {
  // A team table whose twelfth field is a text the team records never read, pointing past the file.
  std::vector<FieldKind> kinds(12, FieldKind::Value);
  kinds[1] = kinds[2] = kinds[3] = kinds[11] = FieldKind::String;
  AdfWriter teams(kinds);
  teams.add_record();
  teams.text(0, 1, "T").text(0, 2, "C").text(0, 3, "N").cell(0, 11, 0x7000);
  sources.teams = table_of(teams);
  const auto expected = kovo_matchdata::disc::table_bytes(sources.teams);
  ASSERT_FALSE(expected.has_value());
  const auto d = Disc::build(sources.sources());
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), expected.error().to_string());
}

// --- Canonical tables -------------------------------------------------------------------------

TEST(TableBytes, WritesCountsThenCellsRecordByRecord) {
  AdfWriter w({FieldKind::Value, FieldKind::String, FieldKind::PoolA});
  w.add_record();
  w.cell(0, 0, -2).text(0, 1, "ab").word(0, 2, 0xDEADBEEF);
  w.add_record();
  w.cell(1, 0, 0x1234).cell(1, 1, -1).cell(1, 2, 9);  // 0xFFFF: no text
  w.add_record();
  w.cell(2, 0, 0).text(2, 1, "").cell(2, 2, 5);
  const Bytes expected{3,    0,    0, 0, 3, 0, 0,   0,          // records, fields
                       0xFE, 0xFF, 2, 0, 0, 0, 'a', 'b', 0, 0,  // -2, "ab", pool index 0
                       0x34, 0x12, 0, 0, 0, 0, 9,   0,          // no text: a zero count
                       0,    0,    0, 0, 0, 0, 5,   0};         // empty text: the same
  EXPECT_EQ(value_of(kovo_matchdata::disc::table_bytes(table_of(w))), expected);
  EXPECT_EQ(value_of(kovo_matchdata::disc::table_bytes(table_of(w.big_endian()))), expected);
}

TEST(TableBytes, TableWithoutRecordsIsItsHeader) {
  const AdfWriter w({FieldKind::Value, FieldKind::String});
  EXPECT_EQ(value_of(kovo_matchdata::disc::table_bytes(table_of(w))), (Bytes{0, 0, 0, 0, 2, 0, 0, 0}));
}

// --- Poses ------------------------------------------------------------------------------------

TEST_F(DiscBuild, PosesKeepTheEarliestBankAndFollowTheRecords) {
  const auto& p = *sources.poses;
  // ANIBIG: OUTRO_GENERIC_1_1_L, celeb01_FINAL, createplayer_stand, finish_dunk, jumpshot_r_3,
  // walk (the four base clips the step programs name; orphan and the cycles are named by no
  // record); ANIBGB: trick_spin_left, then trick_spin (a bank lists its animations in the order
  // of their rotation records' names, and "trick_spin_left_r" sorts before "trick_spin_r"; its
  // walk comes too late); ANIBIN: the flair.
  ASSERT_EQ(p.clips().size(), 9u);
  EXPECT_EQ(p.clips()[5].frames.size(), 4u);  // ANIBIG's walk, not ANIBGB's five frames
  EXPECT_EQ(p.clips()[3].root.size(), 6u);
  EXPECT_NEAR(p.clips()[3].root[5][2], 15.0f * 0.32573292f, 0.01f);
  EXPECT_EQ(p.clips()[5].states, std::vector<std::uint32_t>(4, 0x4));

  const auto& index = p.index();
  ASSERT_EQ(index.size(), 1144u);
  EXPECT_EQ(index[0], (kovo_sim::body::pose::IndexEntry{5, false}));
  EXPECT_EQ(index[1], (kovo_sim::body::pose::IndexEntry{5, true}));
  EXPECT_EQ(index[2], (kovo_sim::body::pose::IndexEntry{7, false}));
  EXPECT_EQ(index[3], (kovo_sim::body::pose::IndexEntry{6, false}));
  EXPECT_EQ(index[5], (kovo_sim::body::pose::IndexEntry{8, false}));
  EXPECT_EQ(index[900], (kovo_sim::body::pose::IndexEntry{3, false}));
  EXPECT_FALSE(index[7].has_value());
  EXPECT_FALSE(index[4].has_value());
}

TEST_F(DiscBuild, PosesRefuseABrokenSkeleton) {
  auto iso = disc.open();
  std::vector<kovo_assets::qwml::Bone> short_skeleton(disc.skeleton.begin(), disc.skeleton.end() - 1);
  auto p = kovo_matchdata::disc::poses(iso, short_skeleton);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error(), "the disc's player skeleton lacks its 22 bones");

  auto later_parent = disc.skeleton;
  later_parent[4].parent = 6;
  p = kovo_matchdata::disc::poses(iso, later_parent);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error(), "the disc's player skeleton lacks its 22 bones");
}

TEST(DiscPoses, MissingDiscFilesArePrefixed) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/README", std::string_view("no game here"));
  auto iso =
      value_of(kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes)));
  const auto p = kovo_matchdata::disc::poses(iso);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().message().rfind("the disc's animations: ", 0), 0u) << p.error();
}

TEST(DiscPoses, AnArchiveWithoutTheSkeletonEntryIsNotFound) {
  kovo_testkit::BigWriter archive;
  for (std::size_t i = 0; i < kovo_assets::player::kSkeletonEntry; ++i)
    archive.add("m" + std::to_string(i), Bytes{});
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/XF000002", archive.build());
  auto iso =
      value_of(kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes)));
  const auto p = kovo_matchdata::disc::poses(iso);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error(), "the disc's animations: not found: player skeleton");
}

}  // namespace
}  // namespace disc_test

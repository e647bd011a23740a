// The disc data read whole from an image: the same fingerprint as the build over the same
// sources read one by one, the pose step's edge cases, and where a missing file is reported.
#include <string>
#include <vector>

#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/tests/disc_fixture.hpp"

#include <gtest/gtest.h>

namespace disc_read_test {
namespace {

using namespace kovo_matchdata_test;
using kovo_matchdata::disc::Disc;

// Opens a new image on each call and returns the Result unchecked, so a test can assert a refusal
// as easily as a success.
ka::Result<Disc> read_disc(const kovo_testkit::SamplePrimaryDisc& disc) {
  auto iso = disc.open();
  return Disc::read(iso);
}

TEST(DiscRead, GivesTheDigestOfTheBuildOverTheSourcesReadOneByOne) {
  const SyntheticDisc disc;
  const auto whole = read_disc(disc);
  ASSERT_TRUE(whole) << whole.error();

  // A second image of the same disc, so the parts below are read independently of the whole read
  // above.
  auto iso = disc.open();
  // The build takes its poses through a shared pointer, so the value read here is moved into one
  // first.
  const auto poses =
      std::make_shared<const kovo_sim::body::pose::Poses>(value_of(kovo_matchdata::disc::poses(iso)));
  const auto skeleton = value_of(ka::player::skeleton(iso));
  const auto clips = value_of(ka::clip::Clips::load_all(iso));
  const auto bank = value_of(ka::timeline::ScriptBank::read(iso));
  const auto move_scripts = value_of(ka::scripts::MoveScripts::read(iso));
  const auto gait = value_of(ka::gait::GaitData::read(iso));
  const auto players = value_of(ka::db::Table::read(iso, "/DATABASE/XDBPLYR.ADF"));
  const auto teams = value_of(ka::db::Table::read(iso, "/DATABASE/XDBTEAM.ADF"));
  const auto executable = value_of(iso.read("/SKPX_408.73"));
  // The ten sources are given by position. Players and teams are both Table values, so swapping
  // them would still compile and show only in the comparisons below.
  const auto built = value_of(Disc::build({poses, skeleton.bones, clips, bank, move_scripts, gait, players,
                                           teams, executable, kovo_matchdata::disc::steps::shipped_text()}));

  // Compared as hex so that a mismatch prints two readable digests.
  EXPECT_EQ(kovo_assets::roster_share::hex(whole->digest), kovo_assets::roster_share::hex(built.digest));
  EXPECT_EQ(whole->tables, built.tables);
  // Dereferenced on both sides: the two discs hold separate Poses objects, and comparing the
  // pointers would compare addresses.
  EXPECT_EQ(*whole->data->poses, *built.data->poses);
  // The disc's own gait records and staged tables came through, not empty stand-ins.
  EXPECT_EQ(gait.records.size(), ka::gait::kRecords);
  EXPECT_EQ(bank.loop_distances.size(), ka::timeline::kLoopDistances);
  EXPECT_EQ(whole->data->gait.records.size(), ka::gait::kRecords);
}

// One edit of the sample skeleton and its expected outcome. Both flags default to false, so a case
// that names only its bone count expects a refusal.
struct SkeletonCase {
  const char* name;
  std::size_t bones;
  bool parent_after = false;  // bone 4's parent is bone 6
  bool reads = false;
};

class DiscReadSkeleton : public testing::TestWithParam<SkeletonCase> {};

// The skeleton reader keeps only parents stored before their bone, so a first bone never has
// one and a bone whose parent comes later has none: both leave the root-first order broken.
TEST_P(DiscReadSkeleton, NeedsTwentyTwoBonesWithTheRootFirst) {
  const auto& c = GetParam();
  kovo_testkit::SamplePrimaryDisc disc = kovo_testkit::SamplePrimaryDisc::make();
  auto bones = disc.skeleton;
  // Cuts the list to 21 bones, or pads it with copies of the last bone when the case asks for 24.
  bones.resize(c.bones, bones.back());
  // Runs only for the padded case: bones 22 and 23 get parent 0, which is stored before them, so
  // nothing but the count differs from a valid skeleton.
  for (std::size_t i = 22; i < bones.size(); ++i) bones[i].parent = 0;
  if (c.parent_after) bones[4].parent = 6;
  disc.skeleton = bones;
  // The archive is a separate field of the disc, so it is rebuilt from the edited bones; assigning
  // the skeleton alone would leave it with the bones it was made from.
  disc.player_archive = kovo_testkit::sample_player_archive(16, bones);
  const auto read = read_disc(disc);
  if (c.reads) {
    EXPECT_TRUE(read) << read.error();
  } else {
    ASSERT_FALSE(read);
    // Too few bones and a broken order give this same message, so the text does not tell the two
    // causes apart.
    EXPECT_EQ(read.error(), "the disc's player skeleton lacks its 22 bones");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscReadSkeleton,
                         testing::Values(SkeletonCase{"TwentyOneBones", 21},
                                         SkeletonCase{"ABoneBeforeItsParent", 22, true},
                                         SkeletonCase{"BonesAfterTheTwentySecondAreKept", 24, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiscRead, NeverDecodesALaterBanksCopyOfAnAnimation) {
  DiscLayout layout;
  // The later bank's walk cannot be decoded, so a read that tried it would fail. Success below
  // shows that both the poses and the clip set passed over it.
  layout.later_walk_undecodable = true;
  const SyntheticDisc disc(layout);
  const auto read = read_disc(disc);
  ASSERT_TRUE(read) << read.error();
  // The walk is ANIBIG's: 4 frames (ANIBGB's has 5).
  const auto& poses = *read->data->poses;
  ASSERT_TRUE(poses.index()[0].has_value());
  // The argument is a record number, as for index(), not a position in clips().
  EXPECT_EQ(poses.frame_count(0), 4u);
}

TEST(DiscRead, ARecordNamingAnAbsentAnimationGetsNoClip) {
  const auto read = read_disc(SyntheticDisc());
  ASSERT_TRUE(read) << read.error();
  const auto& index = read->data->poses->index();
  // The record keeps its slot and the slot is empty, so the numbers of the records after it do not
  // shift.
  EXPECT_FALSE(index[7].has_value());   // "nowhere"
  EXPECT_TRUE(index[900].has_value());  // "finish_dunk"
}

TEST(DiscRead, AnAnimationWithoutRootMotionPlaysInPlace) {
  DiscLayout layout;
  layout.rootless_clip = true;
  const auto read = read_disc(SyntheticDisc(layout));
  ASSERT_TRUE(read) << read.error();
  const auto& poses = *read->data->poses;
  ASSERT_TRUE(poses.index()[4].has_value());
  // Two steps lead from a record to its clip: the record number finds the index entry, and the
  // entry's clip number finds the clip. The entry is asserted first because reading through an
  // empty optional is undefined.
  const auto& clip = poses.clips()[poses.index()[4]->clip];
  EXPECT_TRUE(clip.root.empty());
  EXPECT_EQ(poses.frame_count(4), 3u);
}

TEST(DiscRead, AnAnimationWithoutStateWordsHasNoneInThePosesButTheClipSetRefusesIt) {
  DiscLayout layout;
  layout.stateless_clip = true;
  const SyntheticDisc disc(layout);
  auto iso = disc.open();
  // The pose step alone accepts the clip and leaves its state list empty. The whole read further
  // down also loads the clip set, and that is where the same disc is refused.
  const auto poses = kovo_matchdata::disc::poses(iso);
  ASSERT_TRUE(poses) << poses.error();
  ASSERT_TRUE(poses->index()[6].has_value());
  EXPECT_TRUE(poses->clips()[poses->index()[6]->clip].states.empty());
  const auto read = read_disc(disc);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "unexpected data: stateless: state channel type not decoded");
}

TEST(DiscRead, AnImageWithoutTheStagedScriptsNamesTheirPath) {
  SyntheticDisc disc;
  // With its bytes cleared, the staged bank counts as absent from the image, hence a "not found"
  // error and not a parse error.
  disc.staged_bank.clear();
  const auto read = read_disc(disc);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "not found: /SCRIPTS/SCRIPTS.BIN");
}

}  // namespace
}  // namespace disc_read_test

namespace disc_read_test {
namespace {

// The poses taken from the decoded clip set are the poses read from the banks, clip for clip and
// in the same numbering, on each shape of the sample disc.
TEST(DiscPosesFromClips, EqualThePosesReadFromTheBanks) {
  DiscLayout rootless;
  rootless.rootless_clip = true;
  DiscLayout later_walk;
  later_walk.later_walk_undecodable = true;
  DiscLayout bare;
  bare.game_clips = false;
  // Each layout changes what the banks hold, so a rule that only one of the two routes followed,
  // such as which copy of walk wins, would show as a difference.
  for (const DiscLayout& layout :
       {DiscLayout{}, rootless, later_walk, bare, kovo_testkit::MatchDisc::setup()}) {
    const SyntheticDisc disc(layout);
    auto iso = disc.open();
    const auto from_banks = value_of(kovo_matchdata::disc::poses(iso));
    const auto executable = value_of(iso.read("/SKPX_408.73"));
    const auto clips = value_of(ka::clip::Clips::load_all(iso));
    const auto skeleton = value_of(kovo_matchdata::disc::pose_skeleton(iso));
    // This overload takes the executable's bytes, the decoded clips and the bones, and needs no
    // image.
    const auto from_clips = value_of(kovo_matchdata::disc::poses(executable, clips, skeleton.bones));
    // Index entries hold clip numbers, so equality also requires both routes to number the clips
    // alike.
    EXPECT_EQ(from_clips, from_banks);
    EXPECT_EQ(from_clips.clips().size(), from_banks.clips().size());
  }
}

TEST(DiscPosesFromClips, AnExecutableWithoutRecordsIsTheAnimationsError) {
  const SyntheticDisc disc;
  auto iso = disc.open();
  const auto clips = value_of(ka::clip::Clips::load_all(iso));
  const auto skeleton = value_of(kovo_matchdata::disc::pose_skeleton(iso));
  // Four bytes are too short to hold the animation records, while the clips and skeleton are good,
  // so the error can come only from the executable.
  const std::vector<std::uint8_t> junk{1, 2, 3, 4};
  const auto p = kovo_matchdata::disc::poses(junk, clips, skeleton.bones);
  ASSERT_FALSE(p);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(p.error().message().rfind("the disc's animations: ", 0), 0u) << p.error();
}

}  // namespace
}  // namespace disc_read_test

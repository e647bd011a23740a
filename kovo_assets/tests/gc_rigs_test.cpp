// The third title's animation rigs cut out of its stock skeleton, the guest's skeleton and the
// animation banks of its archive.
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/rigs.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <gtest/gtest.h>

namespace gc_rigs_test {
namespace {

using namespace kovo_assets;
using gc_character::V3Rigs;
using gc_fixture::error_of;
using kovo_testkit::V3DiscBuilder;

// The body rig with every thigh resting at a distinct rotation and every bone at a distinct
// offset, so that what the fix changes shows.
std::vector<qwml::Bone> stock(bool lower_case = false) {
  std::vector<qwml::Bone> bones = kovo_testkit::gc_body_skeleton();
  for (std::size_t i = 0; i < bones.size(); ++i) {
    bones[i].translation = {1.0f + static_cast<float>(i), 2.0f, 3.0f};
    if (bones[i].name.ends_with("Thigh")) bones[i].rotation = {0.1f, 0.2f, 0.3f, 0.9f};
    if (lower_case) {
      for (char& c : bones[i].name) c = kovo_base::ascii_lower(c);
    }
  }
  return bones;
}

Result<V3Rigs> rigs_of(const V3DiscBuilder& d, std::optional<std::string_view> guest = std::nullopt) {
  auto disc = gc_fixture::disc_of(d.image());
  if (!disc) return fail(disc.error());
  return V3Rigs::load(*disc, guest);
}

TEST(GcRigs, CutsTheTwoRigsOutOfTheStockSkeleton) {
  V3DiscBuilder d;
  d.member("SKELETON.O", kovo_testkit::gc_skeleton_object(stock()));
  d.member("skeleton.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton(1.0f, 22)));
  const std::vector<qwml::Bone> bones = stock();
  const V3Rigs rigs = rigs_of(d).value();
  ASSERT_EQ(rigs.first.size(), 22u);
  ASSERT_EQ(rigs.second.size(), 22u);
  EXPECT_TRUE(rigs.guest.empty());
  for (std::size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(rigs.first[i].name, gc_character::kFirstRig[i]);
    EXPECT_EQ(rigs.second[i].name, canonical::kBodyBones[i]);
  }
  // The first rig: the stored bones, reparented by name ("LThigh" is 18, its parent Root 0).
  EXPECT_EQ(rigs.first[18].rotation, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.9f}));
  EXPECT_EQ(rigs.first[18].parent, 0u);
  EXPECT_EQ(rigs.first[19].parent, 18u);  // LLowLeg under LThigh
  EXPECT_EQ(rigs.first[4].parent, 3u);    // Neck under UpperTorso
  EXPECT_EQ(rigs.first[0].parent, std::nullopt);
  // The second: the thighs half a turn about their z, (y, -x, w, -z); their children's offsets
  // turned with them in x and y.
  EXPECT_EQ(rigs.second[1].rotation, (std::array<float, 4>{0.2f, -0.1f, 0.9f, -0.3f}));
  EXPECT_EQ(rigs.second[5].rotation, (std::array<float, 4>{0.2f, -0.1f, 0.9f, -0.3f}));
  EXPECT_EQ(rigs.second[2].translation, (std::array<float, 3>{-bones[2].translation[0], -2.0f, 3.0f}));
  EXPECT_EQ(rigs.second[1].translation, bones[1].translation);
  EXPECT_EQ(rigs.second[3].translation, bones[3].translation);  // LFoot: its parent is LLowLeg
}

TEST(GcRigs, LowerCaseBonesTakeTheRotationFixButNotTheTranslationFix) {
  V3DiscBuilder d;
  d.member("skeleton.o", kovo_testkit::gc_skeleton_object(stock(true)));
  const V3Rigs rigs = rigs_of(d).value();
  EXPECT_EQ(rigs.second[1].name, "lthigh");
  EXPECT_EQ(rigs.second[1].rotation, (std::array<float, 4>{0.2f, -0.1f, 0.9f, -0.3f}));
  EXPECT_EQ(rigs.second[2].translation, (std::array<float, 3>{3.0f, 2.0f, 3.0f}));
}

TEST(GcRigs, SubsetParentsByListedNamesAndFailsOnAMissingName) {
  const std::vector<qwml::Bone> bones = stock();
  // LLowLeg's parent LThigh is not listed: it becomes a root. Neck's parent comes after it.
  const std::vector<std::string_view> names = {"LLowLeg", "Neck", "UpperTorso"};
  const auto cut = gc_character::subset(bones, names, false).value();
  EXPECT_EQ(cut[0].parent, std::nullopt);
  EXPECT_EQ(cut[1].parent, 2u);
  EXPECT_EQ(cut[2].parent, std::nullopt);
  const std::vector<std::string_view> unknown = {"Root", "Tail"};
  EXPECT_EQ(error_of(gc_character::subset(bones, unknown, false)), "not found: bone Tail");
  EXPECT_EQ(error_of(gc_character::subset({}, unknown, true)), "not found: bone Root");
}

TEST(GcRigs, ReadsTheGuestLastAndFailsOnAMissingStockBoneFirst) {
  std::vector<qwml::Bone> no_neck = stock();
  no_neck[20].name = "Collar";
  V3DiscBuilder d;
  d.member("skeleton.o", kovo_testkit::gc_skeleton_object(no_neck));
  EXPECT_EQ(error_of(rigs_of(d, "missing.o")), "not found: bone Neck");

  V3DiscBuilder guest;
  guest.member("skeleton.o", kovo_testkit::gc_skeleton_object(stock()));
  guest.member("tovrig.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton(2.0f, 16)));
  EXPECT_EQ(rigs_of(guest, "TOVRIG.O").value().guest.size(), 16u);
  EXPECT_EQ(error_of(rigs_of(guest, "missing.o")), "not found: missing.o");
  EXPECT_EQ(error_of(rigs_of(V3DiscBuilder())), "not found: skeleton.o");
}

TEST(GcRigs, ReadsAnimationBanksByName) {
  kovo_testkit::AnimBankBuilder bank("ANIBIG");
  bank.big_endian().animation("run", {kovo_testkit::raw_pose_quaternions({0}, {{{0, 0, 0, 1}}})},
                              std::nullopt, std::nullopt);
  bank.rig("run", 0xD423);
  V3DiscBuilder d;
  d.bank("ANIBIG.BIN", bank.build().bytes).bank("broken.bin", {1, 2, 3});
  auto disc = gc_fixture::open_disc(d.image());
  ASSERT_TRUE(disc);
  const auto read = gc_character::v3_animation_bank(*disc, "anibig.bin");
  ASSERT_TRUE(read) << error_of(read);
  EXPECT_EQ(read->rig("run"), 0xD423);
  EXPECT_EQ(error_of(gc_character::v3_animation_bank(*disc, "anife.bin")),
            "not found: /xf/anims.viv anife.bin");
  EXPECT_TRUE(error_of(gc_character::v3_animation_bank(*disc, "broken.bin"))
                  .starts_with("unexpected data: broken.bin: "));
  auto bare = gc_fixture::open_disc(V3DiscBuilder().image());
  ASSERT_TRUE(bare);
  EXPECT_EQ(error_of(gc_character::v3_animation_bank(*bare, "anibig.bin")), "not found: /xf/anims.viv");
}

}  // namespace
}  // namespace gc_rigs_test

/*
 * Builds two small animation banks in memory and checks what Banks makes of them: which bank holds
 * a name, how a clip is baked into joint tracks, and how an @mirror name yields a mirrored clip.
 * The helpers write a bank with AnimBankBuilder, parse its bytes back and hand both banks over in
 * a fixed order. Each test that needs clips builds its own banks, so no state passes between them.
 */
#include "kovo_export/characters/anims.hpp"

#include <set>
#include <string>
#include <vector>

#include "testkit/motion/anim_writer.hpp"

#include <gtest/gtest.h>

namespace anims_test {
namespace {

using kovo_export::anims::Banks;
using kovo_testkit::AnimBankBuilder;
using Quats = std::vector<std::array<float, 4>>;

// Rotations of bones 0, 1, 12 and 30 over `frames` frames, every component distinct.
kovo_testkit::AnimChannel rotations(std::size_t frames, float base) {
  std::vector<std::vector<std::array<float, 4>>> f;
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = base + static_cast<float>(i);
    f.push_back({{0.1f, 0.2f, 0.3f, t}, {0.4f, 0.5f, 0.6f, t}, {0.7f, 0.8f, 0.9f, t}, {0.2f, 0.4f, 0.6f, t}});
  }
  return kovo_testkit::raw_pose_quaternions({0, 1, 12, 30}, f);
}

kovo_assets::anim::Bank parsed(const AnimBankBuilder& b) {
  return kovo_assets::anim::Bank::parse(b.build().bytes).value();
}

// Both banks hold a walk, of 3 and 5 frames, so the frame count tells which one a lookup used. The
// order of the list given to Banks::from matters: with ANIBGB first, its walk would win.
Banks banks() {
  AnimBankBuilder a("ANIBIG"), c("ANIBGB");
  a.animation("walk", {rotations(3, 1)}, kovo_testkit::key_translation({{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}),
              kovo_testkit::constant_states(3, 0));
  a.animation("still", {rotations(2, 1)}, std::nullopt, std::nullopt);
  c.animation("walk", {rotations(5, 9)}, std::nullopt, std::nullopt);
  c.animation("spin", {rotations(4, 2)}, kovo_testkit::still_translation(4), std::nullopt);
  return Banks::from({{"ANIBIG", parsed(a)}, {"ANIBGB", parsed(c)}});
}

TEST(AnimBanks, TheFirstBankOfANameHoldsIt) {
  const Banks b = banks();
  EXPECT_EQ(b.bank_names(), (std::vector<std::string>{"ANIBIG", "ANIBGB"}));
  EXPECT_EQ(b.bank_of("walk"), "ANIBIG");
  EXPECT_EQ(b.bank_of("walk@mirror"), "ANIBIG");
  EXPECT_EQ(b.bank_of("nowhere"), std::nullopt);
  // The names come sorted, not in the order added, and ANIBGB does not list the walk it lost to
  // ANIBIG.
  EXPECT_EQ(b.bank_clips("ANIBIG"), (std::vector<std::string_view>{"still", "walk"}));
  EXPECT_EQ(b.bank_clips("ANIBGB"), (std::vector<std::string_view>{"spin"}));
  EXPECT_TRUE(b.bank_clips("anibig").empty());
  // value() unwraps the lookup's result; the clip inside it is still optional.
  const auto walk = b.clip("walk").value();
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->frames, 3u);  // ANIBIG's three frames, not ANIBGB's five
  EXPECT_EQ(walk->fps, 30.0f);
}

TEST(AnimBanks, BakesTracksByJointWithTheRootPathInSkeletonUnits) {
  const auto walk = banks().clip("walk").value();
  ASSERT_TRUE(walk);
  ASSERT_EQ(walk->rotations.size(), 4u);
  EXPECT_EQ(walk->rotations[2].joint, 12u);
  EXPECT_EQ(walk->rotations[3].joint, 30u);
  ASSERT_EQ(walk->translations.size(), 1u);
  EXPECT_EQ(walk->translations[0].joint, 0u);
  // Key 2 has y = 6 in the bank, which the scale turns into about 1.954.
  EXPECT_NEAR(walk->translations[0].keys[2][1], 6 * 0.32573292f, 1e-3f);
  // Without a root channel there is no translation track.
  const auto still = banks().clip("still").value();
  ASSERT_TRUE(still);
  EXPECT_TRUE(still->translations.empty());
  EXPECT_EQ(still->frames, 2u);
}

TEST(AnimBanks, MirroredClipsTradeSidesAndTurnTheirQuaternions) {
  const Banks b = banks();
  const auto plain = b.clip("walk").value().value();
  const auto mirrored = b.clip("walk@mirror").value().value();
  EXPECT_EQ(mirrored.name, "walk@mirror");
  ASSERT_EQ(mirrored.rotations.size(), 4u);
  // Joint 1 becomes 5, 12 becomes 16; 0 and 30 keep their numbers.
  EXPECT_EQ(mirrored.rotations[0].joint, 0u);
  EXPECT_EQ(mirrored.rotations[1].joint, 5u);
  EXPECT_EQ(mirrored.rotations[2].joint, 16u);
  EXPECT_EQ(mirrored.rotations[3].joint, 30u);
  const auto& r = plain.rotations[0].keys[1];
  // The root's quaternion swaps its halves: (a, b, c, d) becomes (c, d, a, b).
  EXPECT_EQ(mirrored.rotations[0].keys[1], (std::array<float, 4>{r[2], r[3], r[0], r[1]}));
  const auto& s = plain.rotations[1].keys[1];
  // Joint 1, which changes sides, keeps its first two components and negates the last two.
  EXPECT_EQ(mirrored.rotations[1].keys[1], (std::array<float, 4>{s[0], s[1], -s[2], -s[3]}));
  EXPECT_EQ(mirrored.rotations[3].keys[1], plain.rotations[3].keys[1]);
  const auto& p = plain.translations[0].keys[2];
  // The root path is reflected by negating x alone.
  EXPECT_EQ(mirrored.translations[0].keys[2], (std::array<float, 3>{-p[0], p[1], p[2]}));
}

TEST(AnimBanks, NamesThatGiveNoClipAreListedAsMissing) {
  const Banks b = banks();
  EXPECT_EQ(b.clip("nowhere").value(), std::nullopt);
  EXPECT_EQ(b.clip("@mirror").value(), std::nullopt);  // the empty base name
  EXPECT_EQ(b.clip("mirror").value(), std::nullopt);
  // Baked clips keep the order asked for, while missing names come sorted: @mirror is asked for
  // last but listed first.
  const auto baked = b.clips({"spin", "nowhere", "walk@mirror", "@mirror"});
  ASSERT_EQ(baked.clips.size(), 2u);
  EXPECT_EQ(baked.clips[0].name, "spin");
  EXPECT_EQ(baked.clips[1].name, "walk@mirror");
  EXPECT_EQ(baked.missing, (std::vector<std::string>{"@mirror", "nowhere"}));
  EXPECT_TRUE(b.has("spin@mirror"));
  EXPECT_FALSE(b.has("spi"));
}

TEST(AnimBanks, JointsAboveTheSkeletonMirrorToThemselves) {
  // The paired joints lie four apart, so 4 gives 8 and 19 gives 15.
  EXPECT_EQ(kovo_export::anims::mirror_joint(4), 8u);
  EXPECT_EQ(kovo_export::anims::mirror_joint(19), 15u);
  EXPECT_EQ(kovo_export::anims::mirror_joint(21), 21u);
  EXPECT_EQ(kovo_export::anims::mirror_joint(22), 22u);
  // The suffix counts only with its @, so a clip simply called mirror is a plain name.
  EXPECT_EQ(kovo_export::anims::split_mirror("@mirror"), (std::pair<bool, std::string_view>{true, ""}));
  EXPECT_EQ(kovo_export::anims::split_mirror("mirror"), (std::pair<bool, std::string_view>{false, "mirror"}));
}

}  // namespace
}  // namespace anims_test

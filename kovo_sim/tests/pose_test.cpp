/*
 * Runs the pose code on the synthetic skeleton and clips of the fixture and compares the results
 * with values worked out by hand. Most tests take the same path: a builder makes a `Poses`, a clip
 * argument is sampled to a local pose, that pose is placed in the world, and hand points or ball
 * sweeps are then asked of the placed bones. The skeleton's lengths are exact in binary, so
 * unturned positions are compared with ==, while results that pass through trigonometry get a
 * tolerance. Tests share no mutable state, because each builds its own poses.
 */
#include "kovo_sim/body/pose.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"

#include <gtest/gtest.h>

namespace pose_test {
namespace {

using namespace kovo_sim::body::pose;
namespace fx = pose_fixture;

// The three factors, called s0, s1 and s2 in the tests below, scale the whole body, the width at
// hips and shoulders, and the head's offset.
constexpr Scales kUnit{1.0f, 1.0f, 1.0f};

void expect_near(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol) << "component " << c;
}
// Compares component by component, so q and -q count as different although they are the same
// rotation. Tests that use it therefore also fix the sign the sampler returns.
void expect_near(const Quat& got, const Quat& want, float tol = 1e-5f) {
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tol) << "component " << c;
}

// --- Building -----------------------------------------------------------------------------------

TEST(PosesMake, RefusesUnusableSkeletons) {
  // `spoil` is a plain function pointer, so the lambdas in the table must not capture anything.
  struct Case {
    const char* name;
    void (*spoil)(std::vector<SkeletonBone>&);
  };
  // Each row breaks one rule of a usable skeleton: at least 22 bones, a root without a parent, and
  // for every other bone a parent with a lower number than its own. With that order, one pass from
  // bone 0 upward finds each parent already placed.
  const Case cases[] = {
      {"21 bones", [](std::vector<SkeletonBone>& b) { b.pop_back(); }},
      {"no bones", [](std::vector<SkeletonBone>& b) { b.clear(); }},
      {"root with a parent", [](std::vector<SkeletonBone>& b) { b[0].parent = 0; }},
      {"parent is the bone itself", [](std::vector<SkeletonBone>& b) { b[7].parent = 7; }},
      {"parent after its child", [](std::vector<SkeletonBone>& b) { b[2].parent = 3; }},
      {"parent past the skeleton", [](std::vector<SkeletonBone>& b) { b[21].parent = 200; }},
      {"bone without a parent", [](std::vector<SkeletonBone>& b) { b[12].parent.reset(); }},
  };
  for (const auto& c : cases) {
    // A fresh builder per case keeps one spoiled bone from making the next case fail for the wrong
    // reason.
    auto builder = fx::standard_builder();
    c.spoil(builder.bones);
    EXPECT_FALSE(builder.make().has_value()) << c.name;
  }
}

TEST(PosesMake, IgnoresBonesPastTheSkeleton) {
  auto builder = fx::standard_builder();
  // Parent 77 would be refused on one of the first 22 bones. Here the poses must still build and
  // equal the standard ones, so a 23rd bone is neither checked nor kept.
  builder.bones.push_back(SkeletonBone{{9.0f, 9.0f, 9.0f}, kIdentity, 77});
  const auto poses = builder.make();
  ASSERT_TRUE(poses.has_value());
  EXPECT_EQ(*poses, fx::standard());
}

TEST(PosesMake, DropsIndexEntriesOfClipsThatCannotPlay) {
  auto builder = fx::standard_builder();
  ClipData short_frames = fx::ramp_clip();
  // The clip still lists 22 channels, but frame 4 now holds 21 rotations. One short frame is
  // enough to make the whole clip unplayable, even at frame 0, which is complete.
  short_frames.frames[4].resize(21);  // bone 21's channel missing on one frame
  const auto short_clip = builder.add(short_frames);
  // `play` grows the index to 21 entries, leaving ids 8 to 19 empty. Building still succeeds: a
  // bad clip costs its index entry, not the whole set of poses.
  builder.play(20, short_clip);
  const Poses poses = builder.build();

  // The ids fail for different reasons: a clip without frames, an empty entry, clip number 40
  // where five clips exist, a clip with a short frame, and an id beyond the end of the index. All
  // must answer alike: no entry, no pose, state 0 and frame count 0.
  for (const std::uint16_t id :
       {fx::kEmptyId, fx::kNoEntry, fx::kPastClips, std::uint16_t{20}, std::uint16_t{500}}) {
    EXPECT_FALSE(poses.entry(id).has_value()) << id;
    EXPECT_FALSE(poses.local(clip_arg(id, 0.0f, true)).has_value()) << id;
    EXPECT_EQ(poses.state(id, 0), 0u) << id;
    EXPECT_EQ(poses.frame_count(id), 0u) << id;
  }
  // Dropping entries must not renumber the ids or clips that remain.
  EXPECT_EQ(poses.entry(fx::kRampMirrored), (IndexEntry{fx::kRamp, true}));
  EXPECT_EQ(poses.frame_count(fx::kDribble), 12u);
}

TEST(PosesMake, MapsChannelsToBonesLaterChannelWinning) {
  fx::Builder builder;
  ClipData c;
  // Position in this list is the channel number, and the value is the bone it drives. Channels 0
  // and 3 both name bone 3, so the later one wins and the turn of 0.4 is used, not 0.1.
  c.bones = {3, 40, 22, 3, 0};  // bone 3 twice; 40 and 22 are no skeleton bones
  c.frames = {
      {fx::about_x(0.1f), fx::about_x(0.2f), fx::about_x(0.3f), fx::about_x(0.4f), fx::about_y(0.5f)}};
  builder.play(0, builder.add(c));
  const Poses poses = builder.build();
  const Clip& clip = poses.clips()[0];
  // A `Drive` holds the channel's position in the clip, not the bone number: bone 0 is driven by
  // channel 4, the last in the list.
  EXPECT_EQ(clip.map[3], (Drive{true, 3}));
  EXPECT_EQ(clip.map[0], (Drive{true, 4}));
  for (std::size_t b = 0; b < kBones; ++b) {
    // For undriven bones just the flag is checked, which leaves their channel number open.
    if (b != 0 && b != 3) {
      EXPECT_FALSE(clip.map[b].present) << b;
    }
  }
  const auto local = poses.local(clip_arg(0, 0.0f, false));
  ASSERT_TRUE(local);
  expect_near(local->rotations[3], fx::about_x(0.4f));
  expect_near(local->rotations[0], fx::about_y(0.5f));
  EXPECT_EQ(local->rotations[4], kIdentity);         // undriven: its rest rotation
  EXPECT_EQ(local->root, (Vec3{0.0f, 3.0f, 0.0f}));  // no root track: the root's rest offset
}

// --- Sampling -----------------------------------------------------------------------------------

// The ramp's root x is the frame number, so the sampled root x names the frames mixed and t.
TEST(PosesLocal, ChoosesFramesAndFraction) {
  struct Case {
    float frame;
    bool looping;
    float root_x;
  };
  // A looping frame wraps by the clip's ten frames, so 10.25 becomes 0.25 and -10 becomes 0.
  // Halfway between frames 9 and 0 the root x is 0.5 x 9 + 0.5 x 0 = 4.5. Without looping the
  // frame is held within 0 to 9, so 12.7 gives 9 and -3 gives 0.
  const Case cases[] = {
      {-0.5f, true, 4.5f},                          // frames 9 and 0, t = 0.5
      {10.25f, true, 0.25f},                        // frames 0 and 1, t = 0.25
      {3.75f, true, 3.75f},  {9.5f, true, 4.5f},    // wraps from the last frame to the first
      {-10.0f, true, 0.0f},  {12.7f, false, 9.0f},  // holds the last frame
      {-3.0f, false, 0.0f},  {8.5f, false, 8.5f},  {9.0f, false, 9.0f},
  };
  const Poses poses = fx::standard();
  for (const auto& c : cases) {
    const auto local = poses.local(clip_arg(fx::kRamp, c.frame, c.looping));
    ASSERT_TRUE(local) << c.frame;
    EXPECT_FLOAT_EQ(local->root[0], c.root_x) << c.frame << (c.looping ? " looping" : "");
    // The ramp's root z is a quarter of its x on each frame, so this fails if the components are
    // mixed with different fractions.
    EXPECT_FLOAT_EQ(local->root[2], 0.25f * c.root_x) << c.frame;
  }
  // Frame 9.5 looping mixes bone 2's turns of frames 9 and 0 halfway.
  const auto mid = poses.local(clip_arg(fx::kRamp, 9.5f, true));
  // Bone 2 adds 0.01 x 2 = 0.02 to each frame's turn; frame 9 contributes 0.9 and frame 0 nothing,
  // so the halfway turn is 0.02 + 0.45 = 0.47 radians.
  const float angle = 0.02f + 0.5f * (0.9f + 0.0f);
  expect_near(mid->rotations[2], fx::about_x(angle), 2e-3f);
}

TEST(PosesLocal, OppositeRotationsMixAlongTheShorterArcOnlyWhenAsked) {
  // a and -a are the same rotation with opposite signs, so their plain halfway mix is the zero
  // quaternion, which has no direction to normalize. This is the hardest input for the mix.
  const Quat a = fx::about_z(0.8f);
  const Quat minus_a{-a[0], -a[1], -a[2], -a[3]};
  ClipData flip;
  flip.bones = {6};
  flip.frames = {{a}, {minus_a}};
  for (const std::uint8_t shortest : {std::uint8_t{1}, std::uint8_t{0}}) {
    fx::Builder builder;
    flip.shortest = shortest;
    builder.play(0, builder.add(flip));
    const auto local = builder.build().local(clip_arg(0, 0.5f, false));
    ASSERT_TRUE(local);
    if (shortest) {
      // With the flag set, the first frame's sign is changed to match the second, so -a is mixed
      // with -a and the result carries the second frame's sign.
      expect_near(local->rotations[6], minus_a);  // a flipped: the same rotation as a
    } else {
      EXPECT_EQ(local->rotations[6], kIdentity);  // passes through zero
    }
  }
}

TEST(PosesLocal, MirroredClipPlaysEachLimbOnItsCounterpart) {
  auto builder = fx::standard_builder();
  // The two hips get different rest turns, so a mirrored pose that took the rest rotation from the
  // wrong side would show.
  builder.bones[1].rotation = fx::about_y(0.3f);
  builder.bones[5].rotation = fx::about_y(-0.7f);
  ClipData hips_free = fx::ramp_clip();
  // The frames and the channel list are cut together. A list longer than a frame would make the
  // clip unplayable and id 30 would be dropped.
  for (auto& frame : hips_free.frames) frame.resize(1);  // only the root is driven
  hips_free.bones.resize(1);
  builder.play(30, builder.add(hips_free), true);
  const Poses poses = builder.build();

  const auto plain = poses.local(clip_arg(fx::kRamp, 2.25f, true));
  const auto mirrored = poses.local(clip_arg(fx::kRampMirrored, 2.25f, true));
  ASSERT_TRUE(plain && mirrored);
  const Quat& r = plain->rotations[0];
  // The root follows its own rule: its components change places in pairs and keep their signs. At
  // frame 2.25 bone 0 is turned 0.225 about x, so (sin, 0, 0, cos) of the half angle becomes (0,
  // cos, sin, 0).
  EXPECT_EQ(mirrored->rotations[0], (Quat{r[2], r[3], r[0], r[1]}));
  for (std::size_t k = 1; k < kBones; ++k) {
    const Quat& q = plain->rotations[kMirrorBone[k]];
    // Bone k takes its counterpart's rotation with z and w negated. That reverses turns about x
    // and y and keeps turns about z: (x, 0, 0, w) becomes (x, 0, 0, -w), which is the opposite
    // turn about x.
    EXPECT_EQ(mirrored->rotations[k], (Quat{q[0], q[1], -q[2], -q[3]})) << k;
  }
  // Mirroring negates the root track's x and nothing else: (2.25, 3, 0.5625) becomes (-2.25, 3,
  // 0.5625).
  EXPECT_EQ(mirrored->root, (Vec3{-plain->root[0], plain->root[1], plain->root[2]}));

  // An undriven bone keeps its own rest rotation, not its counterpart's.
  const auto rest = poses.local(clip_arg(30, 0.0f, false));
  ASSERT_TRUE(rest);
  const Quat r1 = builder.bones[1].rotation;
  // The rest rotation still goes through the mirrored sign change. A turn of 0.3 about y comes out
  // as a turn of -0.3, never as the other hip's 0.7.
  EXPECT_EQ(rest->rotations[1], (Quat{r1[0], r1[1], -r1[2], -r1[3]}));
}

// --- Placement ----------------------------------------------------------------------------------

TEST(PosesPlace, RestPoseStandsOnThePlacement) {
  const Poses poses = fx::standard();
  const auto pose = poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{2.0f, 0.5f, -1.0f, 0});
  ASSERT_TRUE(pose);
  EXPECT_EQ(pose->bones[0].position, (Vec3{2.0f, 3.5f, -1.0f}));
  EXPECT_EQ(pose->bones[20].position, (Vec3{2.0f, 5.5f, -1.0f}));
  // The hand's rest height is 3 + 3 x 0.5 - 1 - 0.875 = 2.625, to which the placement adds 0.5; z
  // is -1 + 0.75. Every term is exact in binary, so == is the right comparison.
  EXPECT_EQ(pose->bones[15].position, (Vec3{2.5f, 2.625f + 0.5f, -0.25f}));
  EXPECT_EQ(pose->bones[4].position, (Vec3{2.25f, 0.5f, -0.625f}));
}

TEST(PosesPlace, FacingTurnsTheBodyAboutTheVertical) {
  const Poses poses = fx::standard();
  // A quarter turn (256) carries +z onto +x and +x onto -z.
  const auto pose = poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{0.0f, 0.0f, 0.0f, 256});
  ASSERT_TRUE(pose);
  // At rest the collar is at (0, 4.5, 0.75) and the shoulder at (0.5, 4.5, 0.75). The turn takes z
  // 0.75 to x 0.75 and x 0.5 to z -0.5. Height does not change. A full turn is 1024 units of
  // facing.
  expect_near(pose->bones[12].position, {0.75f, 4.5f, 0.0f});
  expect_near(pose->bones[13].position, {0.75f, 4.5f, -0.5f});
  expect_near(pose->bones[0].rotation, fx::about_y(1.5707964f), 1e-6f);
}

TEST(PosesPlace, RootTrackGivesOnlyHeight) {
  const Poses poses = fx::standard();
  const auto pose =
      poses.pose(clip_arg(fx::kRamp, 4.0f, false), {2.0f, 2.0f, 1.0f}, Placement{1.0f, 0.25f, 2.0f, 0});
  ASSERT_TRUE(pose);
  // Frame 4 is used because its root x and z are not zero: if they leaked into the placement, the
  // position would move away from (1, 2).
  EXPECT_EQ(pose->bones[0].position, (Vec3{1.0f, 6.25f, 2.0f}));  // root (4, 3, 1): 3 x 2 + 0.25
}

TEST(PosesPlace, SecondScaleWidensHipsAndShouldersHeadScaleGrowsTheHead) {
  const Poses poses = fx::standard();
  // Gives a bone's placed position relative to its parent's. The stand clip keeps all joints at
  // rest and the default placement does not turn the body, so the difference is the scaled rest
  // offset itself.
  const auto offset = [&](const Scales& s, std::size_t bone, std::size_t parent) {
    const auto pose = poses.pose(clip_arg(fx::kStand, 0.0f, true), s, Placement{});
    Vec3 d{};
    for (std::size_t c = 0; c < 3; ++c)
      d[c] = pose->bones[bone].position[c] - pose->bones[parent].position[c];
    return d;
  };
  const Scales wide{1.0f, 1.2f, 1.0f};
  const Scales narrow{1.0f, 0.9f, 1.0f};
  // Of the hip's offset only the sideways part widens: 0.375 x 1.2 = 0.45, while the drop stays at
  // 0.125. The shoulder's 0.5 along x becomes 0.6 in the same way.
  expect_near(offset(wide, 1, 0), {0.0f, -0.125f, 0.45f});
  expect_near(offset(wide, 5, 0), {0.0f, -0.125f, -0.45f});
  expect_near(offset(wide, 13, 12), {0.6f, 0.0f, 0.0f});
  expect_near(offset(wide, 17, 16), {0.6f, 0.0f, 0.0f});
  expect_near(offset(wide, 12, 11), {0.0f, 0.0f, 0.75f});  // collars keep s0
  // With s1 at 0.9, below s0, hips and shoulders stay at their unit offsets. The second scale
  // widens the body here but does not narrow it.
  for (const std::size_t b : {1u, 5u}) expect_near(offset(narrow, b, 0), offset(kUnit, b, 0));
  expect_near(offset(narrow, 13, 12), {0.5f, 0.0f, 0.0f});
  expect_near(offset({2.0f, 0.5f, 1.5f}, 21, 20), {0.0f, 1.5f, 0.0f});  // 0.5 x s0 x s2
  expect_near(offset({1.0f, 1.0f, 3.0f}, 21, 20), {0.0f, 1.5f, 0.0f});
}

TEST(PosesPlace, ASetOfBonesIsPlacedWithItsParentsToTheSameBits) {
  const Poses poses = fx::standard();
  // The head's chain: root, spine, chest, neck base, neck, head.
  EXPECT_EQ(poses.with_parents(bones_of({21})), bones_of({0, 9, 10, 11, 20, 21}));
  // The result is the union of both chains up to the root: 15 brings 14, 13, 12, 11, 10 and 9,
  // while 4 brings 3, 2 and 1.
  EXPECT_EQ(poses.with_parents(bones_of({15, 4})), bones_of({0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15}));
  // The root is included even for an empty set, since every other bone is placed from it.
  EXPECT_EQ(poses.with_parents(0), bones_of({0}));
  // Bits beyond the 22 bones are cut off rather than passed on.
  EXPECT_EQ(poses.with_parents(~Bones{0}), kAllBones);

  const auto local = poses.local(clip_arg(fx::kRamp, 6.5f, false));
  ASSERT_TRUE(local);
  const Scales scales{1.25f, 1.5f, 0.75f};
  const Placement at{3.0f, 0.5f, -2.0f, 300};
  // A fractional frame, unequal scales and an odd facing make the arithmetic round, so equal bits
  // below mean that the partial path does the same operations in the same order.
  const WorldPose whole = poses.place(*local, scales, at);
  EXPECT_EQ(poses.place(*local, scales, at, kAllBones), whole);
  // A default pose stands for bones outside the set: placing a set must leave them untouched.
  const WorldPose rest;
  for (const Bones set : {bones_of({0}), bones_of({21}), bones_of({0, 21, 19, 15}), bones_of({8, 17})}) {
    const WorldPose part = poses.place(*local, scales, at, set);
    const Bones placed = poses.with_parents(set);
    for (std::size_t k = 0; k < kBones; ++k) {
      // The shift binds tighter than &, so this tests bit k of `placed`. The parents added by
      // `with_parents` are placed too, so they are compared with the whole pose and not with the
      // default.
      const PlacedBone& want = (placed >> k & 1u) != 0 ? whole.bones[k] : rest.bones[k];
      using Bits = std::array<std::uint32_t, 7>;
      // Seven words cover position and rotation. Comparing bits tells 0.0 from -0.0, which == on
      // floats would not.
      EXPECT_EQ(std::bit_cast<Bits>(part.bones[k]), std::bit_cast<Bits>(want))
          << "bone " << k << " of set " << set;
    }
  }
}

TEST(PosesRecipe, SamplesAsItsSamplerAndOnlyWhenItSays) {
  const Poses poses = fx::standard();
  const ClipArg ramp = clip_arg(fx::kRamp, 3.5f, false);
  const ClipArg mirrored = clip_arg(fx::kRampMirrored, 7.25f, true);
  const ClipArg absent = clip_arg(fx::kNoEntry, 0.0f, false);
  const std::optional<std::pair<ClipArg, float>> mix{{clip_arg(fx::kDribble, 2.0f, true), 0.375f}};
  struct Case {
    const char* name;
    Recipe recipe;
    std::optional<LocalPose> want;
  };
  // `want` comes from the direct sampler, so a recipe may only defer the work, not change it. An
  // absent clip counts differently by role: a blend without its source plays its target, a blend
  // without its target gives nothing, and an overlay needs both of its main clips.
  const Case cases[] = {
      {"clip", Recipe::clip(mirrored), poses.local(mirrored)},
      {"absent clip", Recipe::clip(absent), std::nullopt},
      {"blend", Recipe::blend(ramp, mirrored, 0.25f), poses.blend_local(ramp, mirrored, 0.25f)},
      {"blend from an absent clip", Recipe::blend(absent, ramp, 0.5f), poses.local(ramp)},
      {"blend to an absent clip", Recipe::blend(ramp, absent, 0.5f), std::nullopt},
      {"overlay", Recipe::overlay(ramp, mirrored, mix, 9), poses.overlay_local(ramp, mirrored, mix, 9)},
      {"overlay of an absent clip", Recipe::overlay(ramp, absent, mix, 9), std::nullopt},
      {"overlay on an absent clip", Recipe::overlay(absent, ramp, std::nullopt, 9), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(poses.local(c.recipe), c.want) << c.name;
    // `samples` must agree with `local` in all cases, so a caller can rely on it to know whether a
    // recipe will yield a pose.
    EXPECT_EQ(poses.samples(c.recipe), c.want.has_value()) << c.name;
    if (!c.want) continue;
    // A set of bones samples those bones, and their parents, to the same bits.
    const Bones set = poses.with_parents(bones_of({21, 19}));
    const auto part = poses.local(c.recipe, set);
    ASSERT_TRUE(part) << c.name;
    for (std::size_t k = 0; k < kBones; ++k) {
      // Rotations outside the requested set are not compared: a partial sample makes no promise
      // about them.
      if ((set >> k & 1u) == 0) continue;
      using Bits = std::array<std::uint32_t, 4>;
      EXPECT_EQ(std::bit_cast<Bits>(part->rotations[k]), std::bit_cast<Bits>(c.want->rotations[k]))
          << c.name << ", bone " << k;
    }
    EXPECT_EQ(poses.place(*part, kUnit, Placement{}, set), poses.place(*c.want, kUnit, Placement{}, set))
        << c.name;
  }
}

TEST(PosesBlend, MixesTowardTheTargetAndFallsBackToIt) {
  const Poses poses = fx::standard();
  const ClipArg from = clip_arg(fx::kRamp, 2.0f, false);
  const ClipArg to = clip_arg(fx::kRamp, 6.0f, false);
  const Placement at{};
  const auto half = poses.blend(from, to, kUnit, at, 0.5f);
  // Frames 2 and 6 turn bone b by 0.01b + 0.2 and 0.01b + 0.6, so halfway is 0.01b + 0.4, which is
  // frame 4 of the same clip.
  const auto mid = poses.pose(clip_arg(fx::kRamp, 4.0f, false), kUnit, at);
  ASSERT_TRUE(half && mid);
  for (std::size_t k = 0; k < kBones; ++k)
    expect_near(half->bones[k].rotation, mid->bones[k].rotation, 1e-3f);

  const auto over = poses.blend(from, to, kUnit, at, 7.0f);  // clamped to 1
  for (std::size_t k = 0; k < kBones; ++k) {
    expect_near(over->bones[k].rotation, poses.pose(to, kUnit, at)->bones[k].rotation);
  }
  // Without a source the weight is ignored and the result equals the target's own pose exactly.
  EXPECT_EQ(poses.blend(clip_arg(fx::kNoEntry, 0.0f, false), to, kUnit, at, 0.5f), poses.pose(to, kUnit, at));
  // The fallback works one way: a missing target gives nothing, even though the source could play.
  EXPECT_FALSE(poses.blend(from, clip_arg(fx::kEmptyId, 0.0f, false), kUnit, at, 0.5f).has_value());
}

TEST(PosesOverlay, SplitsBonesBetweenTwoClips) {
  const Poses poses = fx::standard();
  const Placement at{};
  const ClipArg first = clip_arg(fx::kStand, 0.0f, false);
  const ClipArg second = clip_arg(fx::kRamp, 5.0f, false);
  const auto ramp = poses.local(second);
  const auto composed = poses.overlay(first, second, std::nullopt, 12, kUnit, at);
  ASSERT_TRUE(composed);
  // Bones 0 to 11 and the root position come from the first clip, bones 12 to 21 from the second.
  // The expected pose goes through the same `place`, so exact equality is fair.
  LocalPose want = *poses.local(first);
  for (std::size_t k = 12; k < kBones; ++k) want.rotations[k] = ramp->rotations[k];
  EXPECT_EQ(*composed, poses.place(want, kUnit, at));

  // A mix clip that does not sample changes nothing; one that does pulls `second` toward it.
  const auto mixed_absent =
      poses.overlay(first, second, std::pair{clip_arg(fx::kNoEntry, 0.0f, false), 0.5f}, 12, kUnit, at);
  EXPECT_EQ(mixed_absent, composed);
  // With the split at 0 all bones come from the second clip. Weight 0 then stands wholly at the
  // mix clip, here the rest pose, so the ramp's turns of 0.5 radians and more must vanish. Weight
  // 1 would be the end at `second`.
  const auto from_rest = poses.overlay(first, second, std::pair{first, 0.0f}, 0, kUnit, at);
  for (std::size_t k = 0; k < kBones; ++k) expect_near(from_rest->bones[k].rotation, kIdentity);
  EXPECT_FALSE(poses.overlay(first, clip_arg(fx::kPastClips, 0.0f, false), std::nullopt, 12, kUnit, at));
}

// --- Questions ----------------------------------------------------------------------------------

TEST(PosesReach, LongestChainPlusOneFoot) {
  const Poses poses = fx::standard();
  // arm 0.5 x 3 + 0.75 + 0.5 + 1 + 0.875 = 4.625; head 2.5; leg ~3.06.
  EXPECT_FLOAT_EQ(poses.reach(kUnit), 5.625f);
  // The shoulder widens with s1: arm 4.625 + 0.5.
  EXPECT_FLOAT_EQ(poses.reach({1.0f, 2.0f, 1.0f}), 6.125f);
  // A large head scale makes the head chain the longest: 2.0 + 0.5 x 8.
  EXPECT_FLOAT_EQ(poses.reach({1.0f, 1.0f, 8.0f}), 7.0f);
  // At zero scales all chains shrink to nothing and just the added foot is left.
  EXPECT_FLOAT_EQ(poses.reach({0.0f, 0.0f, 0.0f}), 1.0f);
}

// However the clips turn them, no bone of a placed pose lies farther from the root than the bound
// says, at any scales: the hips and shoulders widened by s1, the head grown by s2, each bone alone.
TEST(PosesFarthest, NoPlacedBoneLiesPastTheBound) {
  // ASSERT_TRUE returns from the function it stands in, so this helper must return void. A failed
  // assertion ends that one call, and the test goes on with the next skeleton.
  const auto check = [](const Poses& poses, const char* name) {
    const std::uint16_t clips[] = {fx::kStand, fx::kRamp, fx::kDribble, fx::kRampMirrored,
                                   fx::kDribbleMirrored};
    // The negative scales check that the bound is built from lengths: a factor of -1.5 moves a
    // bone as far as 1.5 does, and must not shrink the bound.
    const Scales scales[] = {
        kUnit, {1.2f, 1.2f, 1.0f}, {1.0f, 2.0f, 1.0f}, {0.9f, 0.7f, 3.0f}, {-1.5f, 1.0f, -2.0f}};
    for (const std::uint16_t clip : clips) {
      for (const float frame : {0.0f, 2.5f, 7.0f, 9.75f}) {
        for (const Scales& s : scales) {
          for (const std::int32_t facing : {0, 300, 777}) {
            const auto pose =
                poses.pose(clip_arg(clip, frame, false), s, Placement{3.0f, 1.5f, -2.0f, facing});
            ASSERT_TRUE(pose) << name;
            const Vec3 root = pose->bones[0].position;
            for (std::size_t k = 1; k < kBones; ++k) {
              const float away = kovo_base::vec::distance(pose->bones[k].position, root);
              // There is no tolerance here, so the bound itself has to leave room for the rounding
              // of the placed positions.
              EXPECT_LE(away, poses.farthest(s, bones_of({k}))) << name << " clip " << clip << " bone " << k;
            }
          }
        }
      }
    }
  };
  check(fx::standard(), "standard skeleton");
  // Rest rotations longer than one stretch what they turn, and the bound with them: the rest
  // clip's bones show their rest rotations.
  fx::Builder stretched = fx::standard_builder();
  for (SkeletonBone& bone : stretched.bones) {
    // Scaling all four components makes quaternions of length 1.5, which also scale the offsets
    // they turn. A bound that assumed unit rotations would come out too small.
    for (float& c : bone.rotation) c *= 1.5f;
  }
  check(stretched.build(), "stretched rest rotations");
  EXPECT_GT(stretched.build().farthest(kUnit, bones_of({21})),
            fx::standard().farthest(kUnit, bones_of({21})));
  // The head's own offset grows with s2 alone; the root lies at no distance.
  const Poses poses = fx::standard();
  EXPECT_GT(poses.farthest({1.0f, 1.0f, 4.0f}, bones_of({21})), poses.farthest(kUnit, bones_of({21})));
  // Bone 15's chain does not pass through the head, so s2 must not change its bound at all.
  EXPECT_EQ(poses.farthest({1.0f, 1.0f, 4.0f}, bones_of({15})), poses.farthest(kUnit, bones_of({15})));
  // The root's bound is tested as small rather than zero, which allows a margin for rounding.
  EXPECT_LT(poses.farthest(kUnit, bones_of({0})), 0.01f);
}

TEST(PosesState, WrapsFramesAndSwapsSidesWhenMirrored) {
  const Poses poses = fx::standard();
  EXPECT_EQ(poses.state(fx::kRamp, 3), 1u << 3);
  // Frame numbers wrap both ways by the ten frames: -1 reads frame 9 and 23 reads frame 3.
  EXPECT_EQ(poses.state(fx::kRamp, -1), 1u << 9);
  EXPECT_EQ(poses.state(fx::kRamp, 23), 1u << 3);
  EXPECT_EQ(poses.state(fx::kStand, 0), 0u);  // no state words
  // Mirroring swaps bits in pairs. Frame 0 has bit 0 set, which comes out as bit 1; in the same
  // way bits 6 and 9 change places below. The pair of bits 2 and 3 holds the fixture's two hand
  // bits, so a mirrored dribble is held in the other hand.
  EXPECT_EQ(poses.state(fx::kRampMirrored, 0), 0b10u);
  EXPECT_EQ(poses.state(fx::kRampMirrored, 1), 0b01u);
  EXPECT_EQ(poses.state(fx::kRampMirrored, 6), 1u << 9);
  EXPECT_EQ(poses.state(fx::kRampMirrored, 9), 1u << 6);
  EXPECT_EQ(poses.state(fx::kRampMirrored, 4), 1u << 4);  // bits 4 and 5 have no side
  EXPECT_EQ(poses.state(fx::kRampMirrored, 5), 1u << 5);

  fx::Builder builder;
  ClipData words = fx::stand_clip();
  // All bits from 12 up are set and must come through unchanged, while the low twelve mix pairs
  // that differ with one pair that is equal.
  words.states = {0xFFFFF000u | 0b1100'1100'0101u};
  builder.play(0, builder.add(words), true);
  // pairs (0,1): 1,0 -> 0,1; (2,3): 1,0 -> 0,1; (6,9): 1,0 -> 0,1; (7,10): 1,1; (8,11): 0,1 -> 1,0.
  EXPECT_EQ(builder.build().state(0, 0), 0xFFFFF000u | 0b0111'1000'1010u);
}

// --- Hands --------------------------------------------------------------------------------------

TEST(HandPoint, PicksTheContactRowFromScriptAndFrame) {
  const Poses poses = fx::standard();
  const Scales s{1.0f, 2.0f, 1.0f};
  const Placement at{};
  const auto pose = *poses.pose(clip_arg(fx::kStand, 0.0f, true), s, at);
  // `bone` is where the point hangs and `offset` what is added to it. The body is unturned and at
  // rest, so offsets appear in world axes whether or not the row turns them with the bone.
  struct Case {
    std::uint32_t script;
    std::int32_t frame;
    std::uint8_t hand;
    std::size_t bone;
    Vec3 offset;  // at s = (1, 2, 1), extra 0.5 added
  };
  // Several rows test both sides of a frame range: script 291 uses row 6 at frame 64 and falls
  // back to row 0 at frame 65. Any script or frame that matches no row takes the palm, row 0.
  const Case cases[] = {
      {0, 0, 1, 19, {0.4f, 0.0f, 0.5f}},     // row 0: palm
      {0, 0, 2, 15, {0.4f, 0.0f, -0.5f}},    // hand 2 mirrors z
      {133, 9, 1, 18, {0.0f, -0.5f, 0.0f}},  // row 1
      {132, 10, 1, 19, {0.4f, 0.0f, 0.5f}},  // outside its frames: row 0
      {201, 16, 2, 4, {0.0f, -0.9f, 0.0f}},  // row 7: 0.2 x s1 down plus 0.5 down
      {204, 21, 1, 5, {0.0f, 0.9f, -0.4f}},  // row 4
      {204, 21, 2, 1, {0.0f, 0.9f, 0.4f}},   {207, 18, 1, 8, {0.0f, 0.0f, 0.9f}},  // row 5
      {214, 25, 3, 2, {0.0f, -0.9f, 0.0f}},  // row 6, hand 3 uses the second bone
      {223, 22, 2, 4, {0.7f, 0.0f, 0.0f}},   // row 2
      {270, 23, 1, 8, {0.7f, 0.0f, 0.0f}},   {291, 64, 1, 6, {0.0f, -0.9f, 0.0f}},  // row 6 through frame 64
      {291, 65, 1, 19, {0.4f, 0.0f, 0.5f}},  {292, 8, 1, 6, {0.0f, 0.0f, 0.9f}},    // row 8
      {303, 10, 2, 4, {0.0f, 0.0f, -0.9f}},                                         // row 5
      {520, 100, 1, 8, {0.7f, 0.0f, 0.0f}},                                         // row 2 from frame 10 on
      {519, 9, 1, 19, {0.4f, 0.0f, 0.5f}},   {522, 18, 1, 6, {0.0f, -0.9f, 0.0f}},  // row 6
      {524, 9, 1, 8, {0.0f, 0.0f, 0.9f}},                                           // row 5
      {678, 14, 1, 18, {0.0f, -0.5f, 0.0f}},                                        // row 1
      {679, 16, 1, 19, {0.4f, 0.0f, 0.5f}},  {680, 14, 1, 19, {0.4f, 0.0f, 0.5f}},
  };
  for (const auto& c : cases) {
    const Vec3 got = hand_point(pose, c.script, c.frame, c.hand, s, 0.5f, true);
    const Vec3& p = pose.bones[c.bone].position;
    SCOPED_TRACE(testing::Message() << "script " << c.script << " frame " << c.frame << " hand "
                                    << int{c.hand});
    expect_near(got, {p[0] + c.offset[0], p[1] + c.offset[1], p[2] + c.offset[2]});
  }
  // Without the extra only the scaled offset remains.
  const Vec3 bare = hand_point(pose, 0, 0, 1, s, 0.5f, false);
  // The extra distance of 0.5 is still passed in but switched off, so the palm's z part disappears
  // and its 0.4 along x stays.
  expect_near(bare,
              {pose.bones[19].position[0] + 0.4f, pose.bones[19].position[1], pose.bones[19].position[2]});
}

TEST(HandPoint, TurnsTheOffsetWithTheBoneOnlyWhereTheRowSays) {
  const Poses poses = fx::standard();
  const auto pose = *poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{0.0f, 0.0f, 0.0f, 256});
  const Vec3& palm = pose.bones[19].position;
  // The unturned palm offset is (0.4, 0, 0.5). The quarter turn takes z onto x and x onto -z,
  // giving (0.5, 0, -0.4).
  expect_near(hand_point(pose, 0, 0, 1, kUnit, 0.5f, true), {palm[0] + 0.5f, palm[1], palm[2] - 0.4f});
  const Vec3& elbow = pose.bones[18].position;
  expect_near(hand_point(pose, 132, 8, 1, kUnit, 0.5f, true), {elbow[0], elbow[1] - 0.5f, elbow[2]});
}

// --- The ball against the body --------------------------------------------------------------------

TEST(Sweep, TorsoSurfaceIsNotAContact) {
  const Poses poses = fx::standard();
  const auto pose = *poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{});
  const float radius = 1.0f - 0.73f;
  // The surface case needs the torso radius plus the ball radius to round to exactly 1.0f;
  // otherwise the next check would test a point slightly inside or outside.
  ASSERT_EQ(0.73f + radius, 1.0f);
  // The path's last step lands 1 ft from the torso's axis at 3.5 ft: exactly on the surface.
  EXPECT_FALSE(sweep(pose, {5.0f, 3.5f, 0.0f}, {1.0f, 3.5f, 0.0f}, radius, 10.0f).has_value());
  // Shifting the path by 0.002 puts the last step at 0.998 from the axis, under the sum of 1.0, so
  // contact means strictly closer than the two radii.
  const auto hit = sweep(pose, {4.998f, 3.5f, 0.0f}, {0.998f, 3.5f, 0.0f}, radius, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->bones, (std::array<std::uint8_t, 2>{20, 0}));
  EXPECT_EQ(hit->radius, 0.73f);
  expect_near(hit->point, {0.998f, 3.5f, 0.0f});
  expect_near(hit->closest, {0.0f, 3.5f, 0.0f});
  // The offset is the ball's point minus the closest point on the capsule's axis, so it points
  // from the body toward the ball.
  expect_near(hit->offset, {0.998f, 0.0f, 0.0f});
  // Beyond the limit nothing is tested.
  EXPECT_FALSE(sweep(pose, {4.998f, 3.5f, 0.0f}, {0.998f, 3.5f, 0.0f}, radius, 0.5f).has_value());
}

TEST(Sweep, FirstStepAndCapsuleMetWin) {
  const Poses poses = fx::standard();
  const auto pose = *poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{});
  // Down the line of the arm hanging at (0.5, z 0.75): the first step is inside the upper arm's capsule.
  const auto hit = sweep(pose, {0.5f, 5.0f, 0.75f}, {0.5f, 1.0f, 0.75f}, 0.1f, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->bones, (std::array<std::uint8_t, 2>{13, 14}));
  // The path is 4 ft long and is tested in four equal steps, so the first lies at y = 4, between
  // shoulder (4.5) and elbow (3.5). Later steps further down the arm must not replace it.
  EXPECT_EQ(hit->point, (Vec3{0.5f, 4.0f, 0.75f}));
  // Past the hand the extended capsule still reaches; past its end there are no end caps.
  const auto low = sweep(pose, {0.5f, 1.75f, 4.75f}, {0.5f, 1.75f, 0.75f}, 0.1f, 10.0f);
  ASSERT_TRUE(low);
  // The forearm runs from 3.5 to 2.625, and its capsule is extended by its own length to 2.625 -
  // 0.875 = 1.75, the height of this path. At 1.5 the ball is past the end, and its radius does
  // not help it reach.
  EXPECT_EQ(low->bones, (std::array<std::uint8_t, 2>{14, 15}));
  EXPECT_FALSE(sweep(pose, {0.5f, 1.5f, 4.75f}, {0.5f, 1.5f, 0.75f}, 0.1f, 10.0f).has_value());
}

TEST(Sweep, StepsBelowTheFloorAreNotTested) {
  const Poses poses = fx::standard();
  // A point inside the toe's extended capsule, below the floor when the body stands on it.
  const auto standing = *poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{});
  const Vec3 ankle = standing.bones[3].position;
  const Vec3 toe = standing.bones[4].position;
  // This is the far end of the toe's capsule, as far beyond the toe as the ankle is behind it.
  // With the ankle at height 0.125 and the toe at 0, it lies at -0.125.
  const Vec3 q{toe[0] + (toe[0] - ankle[0]), toe[1] + (toe[1] - ankle[1]), toe[2] + (toe[2] - ankle[2])};
  ASSERT_LT(q[1], 0.0f);
  // The path covers 40 ft in four steps, at p and then 10, 20 and 30 ft beyond it, so a hit can
  // come from the first step alone.
  const auto path = [](const Vec3& p) {
    // First step at p, the others far away along x.
    return std::pair<Vec3, Vec3>{{p[0] - 10.0f, p[1], p[2]}, {p[0] + 30.0f, p[1], p[2]}};
  };
  const auto [from, to] = path(q);
  EXPECT_FALSE(sweep(standing, from, to, 0.05f, 100.0f).has_value());

  // Body and path are both raised by 1 ft, so their relation is unchanged and just the height
  // above the floor differs. The hit here shows that the floor rule alone prevented the one above.
  const auto raised = *poses.pose(clip_arg(fx::kStand, 0.0f, true), kUnit, Placement{0.0f, 1.0f, 0.0f, 0});
  const auto [from_up, to_up] = path({q[0], q[1] + 1.0f, q[2]});
  const auto hit = sweep(raised, from_up, to_up, 0.05f, 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->bones, (std::array<std::uint8_t, 2>{3, 4}));
}

// --- Canonical bytes ------------------------------------------------------------------------------

struct Bytes {
  std::vector<std::uint8_t> v;
  void u8(std::uint32_t x) { v.push_back(static_cast<std::uint8_t>(x)); }
  // Low byte first. The comma operator evaluates left to right, which fixes the byte order; `u8`
  // keeps only the low eight bits of what it is given.
  void u16(std::uint32_t x) { u8(x & 0xFF), u8(x >> 8); }
  void u32(std::uint32_t x) { u16(x & 0xFFFF), u16(x >> 16); }
  // Writes the bit pattern, so 0.0 and -0.0 give different bytes.
  void f32(float x) { u32(std::bit_cast<std::uint32_t>(x)); }
};

// Written from the layout, field by field, from the builder's input rather than the poses.
std::vector<std::uint8_t> layout_bytes(const fx::Builder& b) {
  Bytes out;
  for (std::size_t k = 0; k < kBones; ++k) {
    // 255 stands for no parent and cannot clash with a real bone number, as those end at 21. A
    // bone takes 1 + 12 + 16 = 29 bytes.
    out.u8(b.bones[k].parent ? *b.bones[k].parent : 255);
    for (const float x : b.bones[k].translation) out.f32(x);
    for (const float x : b.bones[k].rotation) out.f32(x);
  }
  out.u32(static_cast<std::uint32_t>(b.clips.size()));
  for (const auto& c : b.clips) {
    out.u8(c.shortest);
    // Turns the clip's list of channel to bone into bone to channel. Later channels overwrite
    // earlier ones, bones past the skeleton are skipped, and undriven bones keep 255. A list of
    // {3, 40, 22, 3, 0} gives bone 3 channel 3 and bone 0 channel 4.
    std::array<std::uint32_t, kBones> channel;
    channel.fill(255);
    for (std::size_t i = 0; i < c.bones.size(); ++i) {
      if (c.bones[i] < kBones) channel[c.bones[i]] = static_cast<std::uint32_t>(i);
    }
    for (const auto ch : channel) out.u8(ch);
    out.u32(static_cast<std::uint32_t>(c.frames.size()));
    for (const auto& f : c.frames) {
      // Each frame writes its own length, as frames can be empty: the stand clip has one frame
      // with no rotations.
      out.u32(static_cast<std::uint32_t>(f.size()));
      for (const auto& q : f) {
        for (const float x : q) out.f32(x);
      }
    }
    out.u32(static_cast<std::uint32_t>(c.root.size()));
    for (const auto& r : c.root) {
      for (const float x : r) out.f32(x);
    }
    out.u32(static_cast<std::uint32_t>(c.states.size()));
    for (const auto s : c.states) out.u32(s);
  }
  out.u32(static_cast<std::uint32_t>(b.index.size()));
  for (const auto& e : b.index) {
    // Entries the poses drop are written as none: the standard index's unusable ids.
    const bool usable = e && e->clip < b.clips.size() && !b.clips[e->clip].frames.empty();
    // An empty entry is a single 0 byte. It still has to be written, since the position in the
    // index is the clip id.
    if (!usable) {
      out.u8(0);
    } else {
      out.u8(1), out.u16(e->clip), out.u8(e->mirrored ? 1 : 0);
    }
  }
  return out.v;
}

TEST(PosesCanonical, MatchesTheLayout) {
  auto builder = fx::standard_builder();
  // The rotation and the flag differ from their defaults, so a writer that left them out or wrote
  // constants would not match.
  builder.bones[9].rotation = fx::about_z(0.25f);
  builder.clips[fx::kDribble].shortest = 1;
  const Poses poses = builder.build();
  const auto bytes = poses.canonical_bytes();
  EXPECT_EQ(bytes, layout_bytes(builder));
  // 22 bones, then the clip count right after them.
  EXPECT_EQ(bytes[22 * 29], 4u);

  // The sink sees the same bytes, in pieces.
  std::vector<std::uint8_t> pieces;
  std::size_t calls = 0;
  // How the bytes are divided among the calls is left open; the pieces joined in order must equal
  // the whole.
  poses.canonical([&](std::span<const std::uint8_t> p) {
    ++calls;
    pieces.insert(pieces.end(), p.begin(), p.end());
  });
  EXPECT_EQ(pieces, bytes);
  EXPECT_GT(calls, 1u);  // more than one 4 KiB piece
}

TEST(PosesCanonical, EveryFloatByteAndEntryCounts) {
  const auto base = fx::standard_builder();
  const auto base_bytes = base.build().canonical_bytes();
  struct Change {
    const char* name;
    void (*apply)(fx::Builder&);
  };
  // Each row makes one edit that still builds, including ones that leave the motion the same:
  // negating w alone on the root's identity gives the same rotation, yet the bytes must differ.
  // Naming bone 30 leaves bone 3 undriven, and adding a frame to the empty clip also makes its
  // index entry usable.
  const Change changes[] = {
      {"bone translation", [](fx::Builder& b) { b.bones[17].translation[1] = std::nextafter(0.0f, 1.0f); }},
      {"bone rotation", [](fx::Builder& b) { b.bones[0].rotation[3] = -1.0f; }},
      {"bone parent", [](fx::Builder& b) { b.bones[20].parent = 10; }},
      {"clip rotation", [](fx::Builder& b) { b.clips[fx::kRamp].frames[9][21][0] += 1e-3f; }},
      {"root entry", [](fx::Builder& b) { b.clips[fx::kDribble].root[5][2] = -0.0f; }},
      {"state word", [](fx::Builder& b) { b.clips[fx::kDribble].states[11] = 0x80000000u; }},
      {"shortest byte", [](fx::Builder& b) { b.clips[fx::kStand].shortest = 2; }},
      {"channel bone", [](fx::Builder& b) { b.clips[fx::kRamp].bones[3] = 30; }},
      {"frame added", [](fx::Builder& b) { b.clips[fx::kEmpty].frames.push_back({}); }},
      {"index mirror flag", [](fx::Builder& b) { b.index[fx::kRampMirrored]->mirrored = false; }},
      {"index clip", [](fx::Builder& b) { b.index[fx::kRamp]->clip = fx::kDribble; }},
      {"index entry removed", [](fx::Builder& b) { b.index[fx::kStand].reset(); }},
      {"index longer", [](fx::Builder& b) { b.index.emplace_back(); }},
      {"clips swapped", [](fx::Builder& b) { std::swap(b.clips[fx::kRamp], b.clips[fx::kDribble]); }},
      {"index entries swapped", [](fx::Builder& b) { std::swap(b.index[fx::kRamp], b.index[fx::kDribble]); }},
  };
  for (const auto& c : changes) {
    // Works on a copy, so that each change is compared with the unchanged base and not with the
    // sum of earlier edits.
    auto changed = base;
    c.apply(changed);
    const auto poses = changed.make();
    ASSERT_TRUE(poses) << c.name;
    EXPECT_NE(poses->canonical_bytes(), base_bytes) << c.name;
  }
}

}  // namespace
}  // namespace pose_test

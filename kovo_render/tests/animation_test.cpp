/*
 * Checks how an Animator's clips turn into bone transforms. The first tests cover the plain
 * functions for headings, turns and reflection, the next ones the Animator's state across clip
 * switches and fades, and the rest the transforms that posing writes. Clips are built in memory by
 * make_clip from bone numbers with their rotations, plus optional root positions. Figure supplies
 * a bare world of bones and passes them to pose, while one test runs the pose_skeletons system
 * through an App instead.
 */
#include "kovo_render/figures/animation.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/app/app.hpp"
#include "kovo_render/tests/clips.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace animation_test {
namespace {

using namespace kovo_render::animation;
using kovo_render_test::make_clip;
using kovo_render_test::Quat;

constexpr float kPi = std::numbers::pi_v<float>;
// One heading step, a 1024th of a full turn: about 0.0061359 radians, the literal the expected
// turns below multiply by.
constexpr float kStep = 2.0f * kPi / 1024.0f;

// Components run x, y, z, w, and a quaternion holds half the angle, hence a / 2.
Quat about_x(float a) { return {std::sin(a / 2), 0, 0, std::cos(a / 2)}; }
// Goes through quat_xyzw because the glm::quat constructor takes w first.
glm::quat q(const Quat& v) { return engine::quat_xyzw(v[0], v[1], v[2], v[3]); }

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
void expect_quat(glm::quat got, glm::quat want, const char* what, float tol = 1e-6f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
  EXPECT_NEAR(got.w, want.w, tol) << what;
}

// A figure of `bones` bone entities in a bare world, posed through `pose`.
struct Figure {
  engine::World world;
  Rig rig;
  explicit Figure(std::size_t bones, bool standard = false) {
    for (std::size_t i = 0; i < bones; ++i) {
      // Bone i starts at height i, so a test can tell an untouched translation from a written one.
      rig.bones.push_back(world.spawn(engine::Transform::from_translation({0, float(i), 0})));
      // Every bone begins as its own mirror partner; a test that needs real pairs replaces this
      // list.
      rig.mirror.push_back(i);
    }
    rig.standard = standard;
  }
  // Advances the animator by dt seconds and poses the bones. The callback looks each entity up at
  // that moment, so a bone may have been despawned since the rig was made.
  void step(Animator& a, float dt) {
    pose(a, rig, dt, [&](engine::Entity e) { return world.get_mut<engine::Transform>(e); });
  }
  // Dereferences without a check, so the bone must still be alive.
  const engine::Transform& bone(std::size_t i) { return *world.get<engine::Transform>(rig.bones[i]); }
};

TEST(AnimationTurn, TurnsTheOutgoingPoseOnlyForChangesOf23To1001Steps) {
  struct Case {
    float old_steps, new_steps;
    // The expected turn in steps, which is old minus new wrapped into 0 to 1023, or none when the
    // outgoing pose is left alone.
    std::optional<int> d;
  };
  // The last four cases sit on the edges: 23 to 0 gives 23 and 0 to 23 gives -23 + 1024 = 1001,
  // which both turn, while 22 and -22 + 1024 = 1002 do not.
  for (const Case& c :
       {Case{20, 0, std::nullopt}, Case{0, 20, std::nullopt}, Case{100, 0, 100}, Case{0, 100, 924},
        Case{23, 0, 23}, Case{0, 23, 1001}, Case{22, 0, std::nullopt}, Case{0, 22, std::nullopt}}) {
    const auto turn = turn_between(c.old_steps * kStep, c.new_steps * kStep);
    if (!c.d) {
      EXPECT_FALSE(turn) << c.old_steps << " to " << c.new_steps;
      continue;
    }
    ASSERT_TRUE(turn) << c.old_steps << " to " << c.new_steps;
    const float a = float(*c.d) * 0.0061359233f;
    expect_quat(*turn, engine::quat_xyzw(0, std::sin(a / 2), 0, std::cos(a / 2)), "turn about +y");
  }
}

TEST(AnimationTurn, HeadingStepsWrapRoundHalfAwayAndTakeNanAsZero) {
  EXPECT_EQ(heading_steps(0.0f), 0);
  EXPECT_EQ(heading_steps(100 * kStep), 100);
  EXPECT_EQ(heading_steps(-kStep), 1023);  // the Euclidean remainder of a negative angle
  // Half a step goes up: 2.5 becomes 3.
  EXPECT_EQ(heading_steps(2.5f * kStep), 3);
  EXPECT_EQ(heading_steps(std::numeric_limits<float>::quiet_NaN()), 0);
  // This is -1024 + 5 = -1019 steps, whose Euclidean remainder by 1024 is 5.
  EXPECT_EQ(heading_steps(-2 * kPi + 5 * kStep), 5);
}

TEST(AnimationMirror, ReflectsByTheRigsRows) {
  // Four different components make each swap visible. The squared length is 0.95 and the
  // comparison below is exact, so reflect may move and negate components but must not normalise.
  const glm::quat r = engine::quat_xyzw(0.1f, 0.2f, 0.3f, 0.9f);
  struct Row {
    bool standard;
    std::size_t bone;
    glm::quat want;
  };
  // On the standard rig bone 0 exchanges its components to z, w, x, y, bones 1 and 21 negate z and
  // w, and bone 22 is left alone. On the other rig both tested bones negate y and z.
  for (const Row& row : {Row{true, 0, engine::quat_xyzw(0.3f, 0.9f, 0.1f, 0.2f)},
                         Row{true, 1, engine::quat_xyzw(0.1f, 0.2f, -0.3f, -0.9f)},
                         Row{true, 21, engine::quat_xyzw(0.1f, 0.2f, -0.3f, -0.9f)}, Row{true, 22, r},
                         Row{false, 0, engine::quat_xyzw(0.1f, -0.2f, -0.3f, 0.9f)},
                         Row{false, 30, engine::quat_xyzw(0.1f, -0.2f, -0.3f, 0.9f)}}) {
    const glm::quat got = reflect(r, row.bone, row.standard);
    EXPECT_EQ(got, row.want) << "standard " << row.standard << ", bone " << row.bone;
  }
}

TEST(AnimatorPlay, TheClipPlayingUnmirroredIsNotRestarted) {
  const auto walk = make_clip({{1, {about_x(0.1f)}}});
  Animator a(walk);
  // A marker: a restart would set the time back to 0.
  a.time = 7;
  a.play(walk, false, 0.1f);
  EXPECT_EQ(a.time, 7);
  EXPECT_FALSE(a.fade);
  EXPECT_TRUE(a.looping) << "the flags stay as they were";

  // The same clip playing mirrored restarts unmirrored, fading from the mirrored one.
  a.mirror = true;
  a.play(walk, false, 0.1f);
  EXPECT_EQ(a.time, 0);
  EXPECT_FALSE(a.mirror);
  EXPECT_FALSE(a.looping);
  ASSERT_TRUE(a.fade);
  EXPECT_TRUE(a.fade->mirror);
  // The outgoing clip takes its time of 7 along into the fade, while the new one starts at 0.
  EXPECT_EQ(a.fade->time, 7);
  EXPECT_EQ(a.fade->progress, 0);
  EXPECT_EQ(a.fade_seconds, 0.1f);
}

TEST(AnimatorPlay, ASwitchDropsARunningFadeAndKeepsTwoClipsAtMost) {
  const auto one = make_clip({{1, {about_x(0.1f)}}});
  const auto two = make_clip({{1, {about_x(0.2f)}}});
  const auto three = make_clip({{1, {about_x(0.3f)}}});
  Animator a(one);
  a.play(two, true, 0.2f);
  a.play(three, true, 0.2f);
  ASSERT_TRUE(a.fade);
  // The fade now leads from two to three; the earlier one, from one to two, is gone.
  EXPECT_EQ(a.fade->clip, two);
  // A count of 1 means that the local variable is the last owner, so neither the animator nor its
  // fade still holds the clip.
  EXPECT_EQ(one.use_count(), 1) << "the first clip was released";
  a.clear_fade();
  // Clearing again with no fade running must do no harm.
  a.clear_fade();
  EXPECT_FALSE(a.fade);
  EXPECT_EQ(two.use_count(), 1);
  a.set_fade_progress(0.5f);  // without a fade: nothing
  EXPECT_FALSE(a.fade);
}

TEST(AnimatorPlay, TheSameClipAndMirrorOnlyTakesTheHeadingUnlessRestarted) {
  const auto run = make_clip({{1, {about_x(0.1f)}}});
  Animator a(run);
  a.time = 3;
  // The call asks for no looping and for in-place playing, yet both flags keep their old values
  // below, since the clip and mirror already match.
  a.play_with_mirror_and_heading(run, false, true, false, 1.5f, 0.1f);
  EXPECT_EQ(a.heading, 1.5f);
  EXPECT_EQ(a.time, 3);
  EXPECT_TRUE(a.looping);
  EXPECT_FALSE(a.in_place);
  EXPECT_FALSE(a.fade);

  a.play_with_mirror_and_heading_restart(run, false, true, false, 1.5f + 100 * kStep, 0.3f, true);
  EXPECT_EQ(a.time, 0);
  EXPECT_FALSE(a.looping);
  EXPECT_TRUE(a.in_place);
  ASSERT_TRUE(a.fade);
  ASSERT_TRUE(a.fade->turn);
  // The old heading of 1.5 rounds to step 244 and the new one to 344, so the turn is 244 - 344 +
  // 1024 = 924 steps.
  const float turn = 924 * 0.0061359233f;
  expect_quat(*a.fade->turn, engine::quat_xyzw(0, std::sin(turn / 2), 0, std::cos(turn / 2)), "924 steps",
              1e-5f);

  // Without a heading there is no turn, and the stored heading stays.
  a.play_with_mirror_and_heading(run, true, false, true, std::nullopt, 0.1f);
  ASSERT_TRUE(a.fade);
  EXPECT_FALSE(a.fade->turn);
  EXPECT_EQ(a.heading, 1.5f + 100 * kStep);
  // Progress is clamped to 0 to 1 at both ends.
  a.set_fade_progress(7.0f);
  EXPECT_EQ(a.fade->progress, 1.0f);
  a.set_fade_progress(-1.0f);
  EXPECT_EQ(a.fade->progress, 0.0f);
}

TEST(AnimationPose, AdvancesHalfAFramePerSixtiethAndEndsAZeroFadeNextFrame) {
  const auto a_clip = make_clip({{1, {about_x(0.0f), about_x(1.0f)}}});
  // Both frames are equal, so the rotation expected at the end does not depend on the time reached
  // in this clip.
  const auto b_clip = make_clip({{1, {about_x(0.5f), about_x(0.5f)}}});
  Figure fig(2);
  Animator a(a_clip);
  fig.step(a, 1.0f / 60.0f);
  // A sixtieth of a second moves the clip by half a frame, which makes 30 frames a second.
  EXPECT_FLOAT_EQ(a.time, 0.5f);
  a.looping = false;
  a.play(b_clip, false, 0.0f);
  // A zero fade is stored as a thousandth of a second, so a fade does exist after the call; the
  // next step of about 0.0167 seconds outlasts it.
  EXPECT_EQ(a.fade_seconds, 0.001f);
  ASSERT_TRUE(a.fade);
  fig.step(a, 1.0f / 60.0f);
  EXPECT_FALSE(a.fade);
  expect_quat(fig.bone(1).rotation, q(about_x(0.5f)), "the new clip alone");
}

TEST(AnimationPose, BlendsTheOutgoingClipByTheFadesProgressAndTurnsItsRoot) {
  const auto old_clip =
      make_clip({{0, {about_x(0.0f)}}, {1, {about_x(0.0f)}}}, std::vector<kovo_render_test::Vec3>{{0, 0, 0}});
  const auto new_clip = make_clip({{0, {about_x(0.0f)}}, {1, {about_x(1.0f)}}},
                                  std::vector<kovo_render_test::Vec3>{{10, 0, 0}});
  Figure fig(2);
  Animator a(old_clip);
  a.play_with_mirror_and_heading(new_clip, true, false, false, std::nullopt, 1.0f);
  a.heading = 0;
  a.set_fade_progress(0.5f);
  // Half a radian about +y, set by hand because the switch above passed no heading and so made no
  // turn.
  a.fade->turn = engine::quat_xyzw(0, std::sin(0.25f), 0, std::cos(0.25f));
  // A step of zero seconds keeps the progress at exactly 0.5.
  fig.step(a, 0.0f);
  // Bone 1 shows the plain blend of 0 and 1 radian, so the turn must not reach bones below the
  // root.
  expect_quat(fig.bone(1).rotation, q(about_x(0.5f)), "half way between the two");
  // The root: the turned outgoing rotation blended with the new one.
  const glm::quat turned = engine::quat_xyzw(0, std::sin(0.25f), 0, std::cos(0.25f));
  expect_quat(fig.bone(0).rotation, blend(turned, glm::quat(1, 0, 0, 0), 0.5f), "turned root");
  // Half way from 0 to 10 clip units is 5, scaled by kRootUnit.
  EXPECT_NEAR(fig.bone(0).translation.x, 5 * kovo_assets::clip::kRootUnit, 1e-6f);
}

TEST(AnimationPose, MirroredStandardRigReadsTheOtherSidesTrackAndNegatesTheRootX) {
  const Quat left_thigh = {0.1f, 0.2f, 0.3f, 0.927362f};
  // Bone 5 has a different track of its own, so reading the wrong side would show.
  const auto clip =
      make_clip({{1, {left_thigh}}, {5, {about_x(0.7f)}}}, std::vector<kovo_render_test::Vec3>{{3, 2, 1}});
  Figure fig(22, true);
  const auto layout = kovo_assets::clip::mirror_layout(kovo_render_test::standard_skeleton());
  ASSERT_TRUE(layout.canonical);
  // Replaces the self-partnered list from Figure with the real left and right pairs.
  fig.rig.mirror = layout.partners;
  Animator a(clip);
  a.mirror = true;
  fig.step(a, 0.0f);
  const glm::quat got = fig.bone(5).rotation;
  // Bones 1 and 5 are partners here, and the reflection negates z and w.
  const glm::quat want = glm::normalize(engine::quat_xyzw(0.1f, 0.2f, -0.3f, -0.927362f));
  expect_quat(got, want, "bone 5 from bone 1, reflected", 1e-5f);
  const float u = kovo_assets::clip::kRootUnit;
  EXPECT_EQ(fig.bone(0).translation, glm::vec3(-3 * u, 2 * u, 1 * u));
}

TEST(AnimationPose, BonesWithoutTracksAndClipsWithoutRootsKeepTheirTransforms) {
  const auto clip = make_clip({{1, {about_x(0.3f)}}});
  Figure fig(3);
  const glm::quat before = engine::quat_xyzw(0, 0, 0.6f, 0.8f);
  // Not the identity, so a pose that reset bones without a track would be noticed.
  fig.world.get_mut<engine::Transform>(fig.rig.bones[2])->rotation = before;
  Animator a(clip);
  fig.step(a, 0.1f);
  EXPECT_EQ(fig.bone(2).rotation, before);
  EXPECT_EQ(fig.bone(0).translation, glm::vec3(0, 0, 0));
  EXPECT_EQ(fig.bone(2).translation, glm::vec3(0, 2, 0));
  // The track has a single frame, so its rotation holds at whatever time the step reached.
  expect_quat(fig.bone(1).rotation, q(about_x(0.3f)), "animated bone");
  // A despawned bone is skipped.
  fig.world.despawn(fig.rig.bones[1]);
  // Nothing is compared afterwards: the test passes when posing gets past the missing bone.
  fig.step(a, 0.1f);
}

TEST(AnimationPose, TheSystemPosesEveryFigureByTheFrameTime) {
  engine::App app;
  // Fixes the frame time, so that the result does not depend on how fast the test runs.
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  app.add_systems(engine::PostUpdate, pose_skeletons);
  const auto clip = make_clip({{0, {about_x(0.0f), about_x(1.0f), about_x(0.0f)}}});
  engine::World& w = app.world();
  const engine::Entity bone = w.spawn(engine::Transform{});
  const engine::Entity root = w.spawn(Animator(clip), Rig{{bone}, {0}, false});
  app.update();
  app.update();
  // Two updates of half a frame each.
  EXPECT_FLOAT_EQ(w.get<Animator>(root)->time, 1.0f);
  // Frame 1 is the one frame with a rotation; its neighbours hold none, so a wrong time would show
  // at once.
  expect_quat(w.get<engine::Transform>(bone)->rotation, q(about_x(1.0f)), "frame 1", 1e-5f);
}

TEST(AnimationPose, PosingACrossFadingFigureAllocatesNothing) {
  // The two clips share the root track but animate different bones besides, so the fade also meets
  // bones that have a track in one clip alone.
  const auto walk = make_clip({{0, {about_x(0.1f), about_x(0.2f)}}, {5, {about_x(0.3f), about_x(0.4f)}}},
                              std::vector<kovo_render_test::Vec3>{{1, 2, 3}, {2, 2, 3}});
  const auto run = make_clip({{0, {about_x(0.5f), about_x(0.6f)}}, {1, {about_x(0.7f), about_x(0.8f)}}},
                             std::vector<kovo_render_test::Vec3>{{0, 1, 0}, {0, 2, 0}});
  Figure fig(22, true);
  Animator a(walk);
  // Ten steps last about 0.17 seconds, far less than this fade of 10 seconds, so every measured
  // step blends two clips.
  a.play_with_mirror_and_heading(run, true, true, true, 2.0f, 10.0f);
  a.heading = 0.5f;
  // Created after the set-up, so that the allocations made by the clips, the world and the switch
  // are not counted.
  const kovo_testkit::Meter meter;
  for (int frame = 0; frame < 10; ++frame) fig.step(a, 1.0f / 60.0f);
  EXPECT_EQ(meter.total(), 0u);
  // Confirms that the fade was still running, without which the count would say nothing about
  // blending.
  ASSERT_TRUE(a.fade);
}

}  // namespace
}  // namespace animation_test

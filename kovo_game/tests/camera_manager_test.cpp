// The camera manager's courtside shots, helper poses and blends.
#include "kovo_game/match/view/camera_manager.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace camera_manager_test {
namespace {

using namespace kovo_game::view;

// The numbers are compared exactly. A fresh manager draws the same sequence each time, so adding,
// dropping or reordering a draw, or regrouping the float arithmetic, changes these values.
TEST(Courtside, AFreshCameraOnAKindThreeCourt) {
  CameraManager m;
  m.select_courtside(true, 3, DefaultFocus{});
  EXPECT_EQ(m.frame_height, 5.5063162f);
  EXPECT_EQ(m.eye, (Vec3{-13.889671f, 5.6823187f, -43.346954f}));
  EXPECT_EQ(m.helper, CameraHelperKind::Positioned);
  EXPECT_TRUE(m.reset);
  // Two managers created alike choose the same shots.
  CameraManager again;
  again.select_courtside(true, 3, DefaultFocus{});
  EXPECT_EQ(again.eye, m.eye);
}

TEST(Courtside, FlatEndedCourtsStandAtMinus35) {
  for (const std::uint8_t kind : {0, 6}) {
    CameraManager m;
    m.select_courtside(true, kind, DefaultFocus{});
    EXPECT_EQ(m.eye[2], -35.0f) << int{kind};
  }
  // Without a court found the kind does not count.
  CameraManager m;
  m.select_courtside(false, 0, DefaultFocus{});
  EXPECT_EQ(m.eye[2], -43.346954f);
}

TEST(Courtside, SidesAlternateAndTheSpotsStayInRange) {
  for (const std::uint8_t variant : {0, 1}) {
    SCOPED_TRACE(int{variant});
    CameraManager m;
    m.courtside_variant = variant;
    // Variant 0 allows 36 to either side and a frame height of 3.5 to 6.5; variant 1 allows 23 and
    // 2.0 to 5.0.
    const float half = variant == 0 ? 36.0f : 23.0f;
    const float c = variant == 0 ? 3.5f : 2.0f;
    float last = 0.0f;
    for (int k = 0; k < 2000; ++k) {
      // A blend is planted before each choice, to check that choosing a shot removes it.
      m.blend = Blend{};
      m.select_courtside(true, 3, std::size_t{2});
      ASSERT_FALSE(m.blend.has_value());
      // An x of exactly 0 has no side, so the first round and any centred shot are left out of the
      // comparison.
      if (last != 0.0f && m.eye[0] != 0.0f) {
        ASSERT_NE(last > 0.0f, m.eye[0] > 0.0f) << k;
      }
      last = m.eye[0];
      ASSERT_LE(std::fabs(m.eye[0]), half);
      ASSERT_GE(m.eye[1], 0.8f);
      ASSERT_LE(m.eye[1], 6.8f);
      ASSERT_GE(m.eye[2], -44.0f);
      ASSERT_LE(m.eye[2], -35.0f);
      ASSERT_GE(m.frame_height, c);
      ASSERT_LE(m.frame_height, c + 3.0f);
    }
    EXPECT_EQ(m.positioned_focus, Focus{std::size_t{2}});
  }
}

TEST(HelperPose, EachHelperAsItStands) {
  CameraManager m;
  m.row.x = 1.0f;
  m.row.y = 12.0f;
  m.row.z = -30.0f;
  m.row.pitch = 0.2f;
  m.row.yaw = 0.1f;
  m.row.lens = 0.33f;
  EXPECT_EQ(m.helper_pose(CameraHelperKind::Row), (Pose{{1.0f, 12.0f, -30.0f}, 0.2f, 0.1f, 0.33f}));
  // The blend and staged helpers have no pose until their data is set, so callers must handle an
  // empty result.
  EXPECT_EQ(m.helper_pose(CameraHelperKind::Blend), std::nullopt);
  EXPECT_EQ(m.helper_pose(CameraHelperKind::Staged), std::nullopt);
  // A staged pose looks from its eye at its target: along +x from the origin is yaw pi/2.
  m.staged = StagedPose{{0.0f, 5.0f, 0.0f}, {10.0f, 5.0f, 0.0f}, 0.4f};
  const auto staged = m.helper_pose(CameraHelperKind::Staged);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->yaw, 1.5707964f);
  EXPECT_EQ(staged->pitch, 0.0f);
  EXPECT_EQ(staged->lens, 0.4f);
}

TEST(Blend, LeavingTheSpecialMoveCameraBlendsBackToTheRow) {
  CameraManager m;
  m.helper = CameraHelperKind::Positioned;
  m.eye = {10.0f, 4.0f, -40.0f};
  m.lens = 0.2f;
  // Set beforehand so the test can see it cleared: the row camera has to start afresh when the
  // blend leads back to it.
  m.row.initialised = true;
  m.brevanto_off(false, true, 3);
  ASSERT_TRUE(m.blend);
  EXPECT_EQ(m.helper, CameraHelperKind::Blend);
  EXPECT_FALSE(m.row.initialised);
  EXPECT_FALSE(m.blend->frozen);
  EXPECT_EQ(m.blend->from_kind, CameraHelperKind::Positioned);
  EXPECT_EQ(m.blend->to_kind, CameraHelperKind::Row);
  const Pose from{{10.0f, 4.0f, -40.0f}, 0.0f, 0.0f, 0.2f};
  const Pose to{{0.0f, 12.0f, -30.0f}, 0.1f, -0.2f, 0.33f};
  // Half way the mix is even; after 30 ticks the pose is the row's and stays.
  for (int t = 0; t < 15; ++t) m.blend->step(from, to);
  EXPECT_NEAR(m.blend->current.eye[0], 5.0f, 1e-5f);
  // The mean of 0.2 and 0.33, after 15 of the 30 ticks.
  EXPECT_NEAR(m.blend->current.lens, 0.265f, 1e-6f);
  for (int t = 15; t < 30; ++t) m.blend->step(from, to);
  EXPECT_EQ(m.blend->current, to);
  // A finished blend ignores its arguments; the different target passed here must not move it.
  EXPECT_EQ(m.blend->step(from, Pose{}), to);
}

TEST(Blend, ABlendFromABlendFreezesTheOldOnesPose) {
  CameraManager m;
  m.brevanto_off(false, true, 3);
  const Pose a{{10.0f, 4.0f, -40.0f}, 0.0f, 0.0f, 0.2f};
  const Pose b{{0.0f, 12.0f, -30.0f}, 0.1f, -0.2f, 0.33f};
  for (int t = 0; t < 10; ++t) m.blend->step(a, b);
  const Pose mid = m.blend->current;
  // Interrupting a running blend starts a new one from the pose reached so far. Starting from
  // either of the old end poses instead would make the picture jump.
  m.brevanto_off(false, true, 3);
  ASSERT_TRUE(m.blend->frozen);
  EXPECT_EQ(m.blend->from, mid);
  EXPECT_EQ(m.blend->from_kind, CameraHelperKind::Blend);
  // The live from pose is no longer read.
  m.blend->step(Pose{{99.0f, 99.0f, 99.0f}, 1.0f, 1.0f, 1.0f}, b);
  // The target's x is 0, so after one tick of 30 exactly 29/30 of the frozen x is left. Had the
  // live pose of 99 been read, the result would be far off.
  EXPECT_NEAR(m.blend->current.eye[0], mid.eye[0] * 29.0f / 30.0f, 1e-5f);
}

TEST(Blend, NobodyPlayingCutsToACourtsideShot) {
  CameraManager m;
  m.courtside_variant = 1;
  m.helper = CameraHelperKind::Staged;
  m.brevanto_off(true, true, 0);
  EXPECT_EQ(m.helper, CameraHelperKind::Positioned);
  EXPECT_FALSE(m.blend);
  EXPECT_EQ(m.courtside_variant, 0);
  // Variant 1 cannot go above 5.0, so 5.506 shows that the variant was put back to 0 before the
  // shot was drawn, not after.
  EXPECT_EQ(m.frame_height, 5.5063162f);  // the wide shot's draw
  EXPECT_EQ(m.eye[2], -35.0f);
}

}  // namespace
}  // namespace camera_manager_test

// The row camera over scripted focus inputs: its zones, its start at rest, its steps along the
// court, its height modes and its hold once framed; and the smoothing of the focus.
#include "kovo_game/match/view/row_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace row_camera_test {
namespace {

using namespace kovo_game::view;

// A camera at the origin looking along +z: the point (0, 0, 10) is exactly the picture's centre.
NativeCameraState looking_ahead() {
  NativeCameraState c;
  c.lens = 0.33f;
  return c;
}

// Row 0's input for a held ball: team 0 attacking +x, the focus standing at `at`.
FrameInput held_at(const Vec3& at) {
  FrameInput in;
  in.focus = at;
  in.hoop = {36.75f, 12.0f, 0.0f};
  in.head_height = 6.0f;
  in.side = 0;
  in.direction = 1.0f;
  in.ball_kind = 3;
  in.release_distance = 50.0f;
  in.track = true;
  return in;
}

TEST(RowZones, TheEdgesAreStrict) {
  const NativeCameraState c = looking_ahead();
  const Vec3 centre{0.0f, 0.0f, 10.0f};
  struct Case {
    const char* name;
    ScreenZones zones;
    std::uint32_t bits;
  };
  for (const Case& k : {
           Case{"on the right hard edge", {0, 0, 320, 0, 0, 0, 0, 0}, zone::kInsideX | zone::kInsideY},
           Case{"past the right hard edge", {0, 0, 321, 0, 0, 0, 0, 0}, zone::kRightHard | zone::kInsideY},
           Case{"in the right soft band", {0, 0, 300, 21, 0, 0, 0, 0}, zone::kRightSoft | zone::kInsideY},
           Case{"on the left hard edge", {320, 0, 0, 0, 0, 0, 0, 0}, zone::kInsideX | zone::kInsideY},
           Case{"in the left hard zone", {321, 0, 0, 0, 0, 0, 0, 0}, zone::kLeftHard | zone::kInsideY},
           Case{"in the left soft band", {300, 21, 0, 0, 0, 0, 0, 0}, zone::kLeftSoft | zone::kInsideY},
           Case{"on the top hard edge", {0, 0, 0, 0, 240, 0, 0, 0}, zone::kInsideX | zone::kInsideY},
           Case{"in the top hard zone", {0, 0, 0, 0, 241, 0, 0, 0}, zone::kInsideX | zone::kTopHard},
           Case{"in the top soft band", {0, 0, 0, 0, 200, 41, 0, 0}, zone::kInsideX | zone::kTopSoft},
           Case{"in the bottom hard zone", {0, 0, 0, 0, 0, 0, 241, 0}, zone::kInsideX | zone::kBottomHard},
           Case{"in the bottom soft band", {0, 0, 0, 0, 0, 0, 200, 41}, zone::kInsideX | zone::kBottomSoft},
           Case{"top and bottom at once",
                {0, 0, 0, 0, 241, 0, 241, 0},
                zone::kInsideX | zone::kTopHard | zone::kBottomHard},
       }) {
    EXPECT_EQ(c.zones(centre, k.zones, 0.0f), k.bits) << k.name;
  }
}

TEST(RowZones, OffThePictureBehindAndLifted) {
  const NativeCameraState c = looking_ahead();
  const ScreenZones none{0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(c.zones({0.0f, 0.0f, -5.0f}, none, 0.0f), zone::kUnprojectable);
  EXPECT_EQ(c.zones({0.0f, 0.0f, 0.5f}, none, 6.0f), zone::kUnprojectable);
  EXPECT_EQ(c.zones({-40.0f, 0.0f, 10.0f}, none, 0.0f) & (zone::kRightOut | zone::kRightHard),
            zone::kRightOut | zone::kRightHard);
  EXPECT_EQ(c.zones({0.0f, -40.0f, 10.0f}, none, 0.0f) & zone::kBelow, zone::kBelow);
  // The lift raises the top: the centre with 2 ft of head room reaches into a top zone of 200.
  const ScreenZones top{0, 0, 0, 0, 200, 0, 0, 0};
  EXPECT_EQ(c.zones({0.0f, 0.0f, 10.0f}, top, 0.0f), zone::kInsideX | zone::kInsideY);
  EXPECT_EQ(c.zones({0.0f, 0.0f, 10.0f}, top, 2.0f), zone::kInsideX | zone::kTopHard);
  // Head room beyond the top of the picture.
  EXPECT_EQ(c.zones({0.0f, 0.0f, 10.0f}, top, 60.0f) & zone::kAbove, zone::kAbove);
}

TEST(RowCamera, StartsAtRestWithinItsPasses) {
  for (const std::uint32_t row : {0u, 1u, 2u, 3u, 5u}) {
    for (const Vec3& at : {Vec3{0.0f, 0.0f, 0.0f}, Vec3{20.0f, 0.0f, 10.0f}, Vec3{-30.0f, 0.0f, -20.0f}}) {
      SCOPED_TRACE(testing::Message() << "row " << row << " at " << at[0] << ", " << at[2]);
      NativeCameraState c;
      c.row = row;
      const std::uint32_t passes = c.start(held_at(at));
      EXPECT_LE(passes, 501u);
      EXPECT_TRUE(c.settled);
      EXPECT_TRUE(c.framed);
      EXPECT_LT(std::fabs(c.v_yaw), 0.001f);
      EXPECT_LT(std::fabs(c.vx), 0.001f);
      EXPECT_LT(std::fabs(c.vz), 0.001f);
      EXPECT_LE(std::fabs(c.x), row_words(row).x_limit);
    }
  }
}

TEST(RowCamera, NoStepAlongAnAxisTheFocusDoesNotMoveOn) {
  struct Case {
    const char* name;
    Vec3 motion;
    bool x_moves, z_moves;
  };
  for (const Case& k : {Case{"still", {0, 0, 0}, false, false}, Case{"along x", {0.3f, 0, 0}, true, false},
                        Case{"along z", {0, 0, 0.3f}, false, true}}) {
    SCOPED_TRACE(k.name);
    NativeCameraState c;
    c.row = 1;
    c.start(held_at({0.0f, 0.0f, 0.0f}));
    // The play jumps far up court and across; only the axes it moves along follow.
    FrameInput in = held_at({30.0f, 0.0f, 20.0f});
    in.motion = k.motion;
    const float x = c.x;
    const float z = c.z;
    for (int t = 0; t < 30; ++t) {
      c.head(0, true);
      (void)c.frame(in, false);
    }
    EXPECT_EQ(c.x != x, k.x_moves);
    EXPECT_EQ(c.z != z, k.z_moves);
  }
}

TEST(RowCamera, RowZeroKeepsItsHeightAndLensInRangeThroughTheModes) {
  NativeCameraState c;
  c.start(held_at({10.0f, 0.0f, 5.0f}));
  float low = c.y;
  float high = c.y;
  for (int t = 0; t < 6000; ++t) {
    // A scripted run through the modes: a special shot (low), a far shot (far), a watched
    // team-mate (high) and plain play, each for a while.
    FrameInput in = held_at({10.0f + static_cast<float>(t % 200) * 0.1f, 0.0f, 5.0f});
    in.motion = {0.1f, 0.0f, 0.05f};
    switch ((t / 400) % 4) {
      case 0:
        in.ball_kind = 5;
        in.brevanto_shot = true;
        break;
      case 1:
        in.ball_kind = 5;
        in.release_distance = 20.0f;
        break;
      case 2:
        in.team_watch = true;
        break;
      default:
        break;
    }
    c.head(0, true);
    // The rates stop once past a bound; a float sum of fifty steps can end a hair short of it,
    // so the height and lens may lie one step beyond.
    ASSERT_GE(c.y, 4.0f - 0.16f) << t;
    ASSERT_LE(c.y, 18.0f + 0.12f) << t;
    ASSERT_GE(c.lens, 0.18f - 0.003f) << t;
    ASSERT_LE(c.lens, 0.33f + 0.003f) << t;
    low = std::min(low, c.y);
    high = std::max(high, c.y);
    (void)c.frame(in, false);
  }
  // The run went low and high.
  EXPECT_LT(low, 4.2f);
  EXPECT_GT(high, 17.8f);
}

TEST(RowCamera, AShotInFlightGoesFarOnlyFromNearTheHoop) {
  struct Case {
    float release;
    std::uint8_t mode;
  };
  for (const Case& k : {Case{38.7f, 3}, Case{38.75f, 0}, Case{60.0f, 0}}) {
    SCOPED_TRACE(k.release);
    NativeCameraState c;
    c.start(held_at({20.0f, 0.0f, 0.0f}));
    FrameInput in = held_at({20.0f, 0.0f, 0.0f});
    in.ball_kind = 5;
    in.release_distance = k.release;
    c.head(0, true);
    (void)c.frame(in, false);
    EXPECT_EQ(c.height_mode, k.mode);
  }
}

TEST(RowCamera, AFarShotFreezesTheAlongCourtStepInRowZero) {
  for (const bool far : {false, true}) {
    NativeCameraState c;
    c.start(held_at({0.0f, 0.0f, 0.0f}));
    FrameInput in = held_at({0.0f, 0.0f, 0.0f});
    in.ball_kind = 5;
    in.far_shot = far;
    in.motion = {-2.0f, 0.0f, 0.0f};
    in.focus = {-30.0f, 0.0f, 0.0f};
    const float x = c.x;
    for (int t = 0; t < 10; ++t) {
      c.head(0, true);
      (void)c.frame(in, false);
    }
    EXPECT_EQ(c.x == x, far) << far;
  }
}

TEST(RowCamera, OnceFramedASmallDriftBarelyPans) {
  // The same drift from rest, once with the camera framed and once not.
  for (const bool framed : {true, false}) {
    SCOPED_TRACE(framed);
    NativeCameraState c;
    c.start(held_at({-3.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(c.framed);
    c.framed = framed;
    FrameInput in = held_at({-2.95f, 0.0f, 0.0f});
    in.motion = {0.05f, 0.0f, 0.0f};
    const float x = c.x;
    c.head(0, true);
    (void)c.frame(in, false);
    if (framed) {
      // A drift of a pixel or so: (drift / 125)^4 of the step is far below the acceleration, so
      // the velocity does not move and the camera stays.
      EXPECT_LT(std::fabs(c.push), 125.0f);
      EXPECT_EQ(c.x, x);
    } else {
      EXPECT_NE(c.x, x);
    }
  }
}

TEST(RowCamera, ANewPossessionUnframesOnce) {
  NativeCameraState c;
  c.start(held_at({0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(c.framed);
  c.push = 40.0f;
  c.head(0, true);
  EXPECT_TRUE(c.framed);
  EXPECT_EQ(c.push, 40.0f);
  c.head(1, false);  // not tracking: nothing seen
  EXPECT_TRUE(c.framed);
  c.head(1, true);
  EXPECT_FALSE(c.framed);
  EXPECT_EQ(c.push, 0.0f);
  EXPECT_EQ(c.last_id, 1u);
  c.framed = true;
  c.head(1, true);
  EXPECT_TRUE(c.framed);
}

TEST(RowCamera, DuringTheOpeningTossOnlyAHardSideZonePans) {
  NativeCameraState c;
  c.start(held_at({0.0f, 0.0f, 0.0f}));
  FrameInput in = held_at({0.0f, 4.0f, 0.0f});
  in.toss = true;
  in.side = -1;
  in.direction = 0.0f;
  in.ball_kind = 1;
  in.hoop = {36.75f, 12.0f, 0.0f};
  EXPECT_EQ(c.frame(in, true).pan, 0u);
  // Turned far away, the focus falls into a hard side zone and the camera pans after it.
  c.yaw = 0.6f;
  const auto codes = c.frame(in, true);
  EXPECT_TRUE(codes.pan == 1 || codes.pan == 2) << codes.pan;
}

// --- The focus ----------------------------------------------------------------------------------------

CameraSourceSample player(std::uint64_t i, const Vec3& at, const Vec3& motion = {}) {
  CameraSourceSample s;
  s.has_actor = 1;
  s.actor = i;
  s.position = at;
  s.motion = motion;
  return s;
}

TEST(CameraSource, AStillPlayerHoldsAndAJumpIsACut) {
  CameraSourceState src;
  SourceKey key;
  src.update(player(2, {5.0f, 0.0f, 3.0f}), true, key);
  EXPECT_EQ(src.output, (Vec3{5.0f, 0.0f, 3.0f}));
  // The same player, standing (no motion): the output stays where it was, with no motion.
  src.update(player(2, {5.5f, 0.0f, 3.0f}), false, key);
  EXPECT_EQ(src.output, (Vec3{5.0f, 0.0f, 3.0f}));
  EXPECT_EQ(src.motion, (Vec3{}));
  // Moving a little: the output follows and its motion is the step.
  src.update(player(2, {6.0f, 0.0f, 3.0f}, {0.5f, 0.0f, 0.0f}), false, key);
  EXPECT_EQ(src.output, (Vec3{6.0f, 0.0f, 3.0f}));
  EXPECT_EQ(src.motion, (Vec3{1.0f, 0.0f, 0.0f}));
  // Another player 20 ft away: a cut, so the sample's own motion rather than the jump.
  src.update(player(4, {26.0f, 0.0f, 3.0f}, {0.25f, 0.0f, 0.0f}), false, key);
  EXPECT_EQ(src.output, (Vec3{26.0f, 0.0f, 3.0f}));
  EXPECT_EQ(src.motion, (Vec3{0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(key.actor, 4u);
  // Beyond the near side line the output stops at it.
  EXPECT_EQ(src.update(player(4, {26.0f, 0.0f, -30.0f}, {0.0f, 0.0f, -0.5f}), false, key), -26.5f);
  EXPECT_EQ(src.motion[2], 0.0f);
}

TEST(CameraSource, TheBallsFirstBounceDropsTheFocusToTheFloor) {
  CameraSourceState src;
  SourceKey key;
  CameraSourceSample ball;
  ball.is_ball = true;
  ball.ball_code = 4;
  ball.position = {0.0f, 5.0f, 0.0f};
  ball.motion = {0.2f, -0.3f, 0.0f};
  src.update(ball, false, key);
  EXPECT_EQ(src.output[1], 5.0f);
  ball.position = {0.2f, 0.1f, 0.0f};  // at the floor, still falling
  src.update(ball, false, key);
  EXPECT_FALSE(src.bounced);
  ball.position = {0.4f, 0.2f, 0.0f};
  ball.motion = {0.2f, 0.25f, 0.0f};  // going up again: the bounce
  src.update(ball, false, key);
  EXPECT_TRUE(src.bounced);
  EXPECT_EQ(src.output[1], 0.0f);
  ball.position = {0.6f, 3.0f, 0.0f};
  src.update(ball, false, key);
  EXPECT_EQ(src.output[1], 0.0f);  // until the focus changes
  src.update(player(1, {0.0f, 0.0f, 0.0f}), false, key);
  ball.position = {0.8f, 3.0f, 0.0f};
  src.update(ball, false, key);
  EXPECT_FALSE(src.bounced);
  EXPECT_EQ(src.output[1], 3.0f);
  // Without the bounce watch (the positioned camera's source) nothing drops.
  CameraSourceState plain;
  plain.bounce_watch = false;
  ball.position = {0.0f, 0.1f, 0.0f};
  ball.motion = {0.0f, -0.3f, 0.0f};
  plain.update(ball, false, key);
  ball.motion = {0.0f, 0.3f, 0.0f};
  plain.update(ball, false, key);
  EXPECT_FALSE(plain.bounced);
}

}  // namespace
}  // namespace row_camera_test

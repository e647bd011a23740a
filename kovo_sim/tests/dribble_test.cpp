#include "kovo_sim/body/dribble.hpp"

#include <cstdint>
#include <vector>

#include "kovo_sim/tests/pose_fixture.hpp"

#include <gtest/gtest.h>

namespace dribble_test {
namespace {

using namespace kovo_sim;
using namespace kovo_sim::body::dribble;
namespace fx = pose_fixture;

constexpr body::pose::Scales kUnit{1.0f, 1.0f, 1.0f};
constexpr float kRadius = 0.5f;

void expect_near(const body::pose::Vec3& got, const body::pose::Vec3& want, float tol = 1e-5f) {
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol) << "component " << c;
}

// A still clip (every bone at rest, no root travel) with these state words.
body::pose::ClipData still(std::vector<std::uint32_t> states) {
  body::pose::ClipData c =
      fx::driven_clip(states.size(), [](std::size_t, std::size_t) { return body::pose::kIdentity; });
  c.states = std::move(states);
  return c;
}

// Held in hand 1, released on `release`, caught on `caught`, `n` frames.
body::pose::ClipData flight_clip(std::size_t n, std::size_t release, std::size_t caught) {
  std::vector<std::uint32_t> states(n, fx::kHand1);
  for (std::size_t i = release + 1; i < caught; ++i) states[i] = 0;
  states[release] |= fx::kRelease;
  states[caught] |= fx::kCatch;
  return still(states);
}

body::pose::Poses with_clip(std::uint16_t id, body::pose::ClipData clip, bool mirrored = false) {
  fx::Builder b;
  b.play(id, b.add(std::move(clip)), mirrored);
  return b.build();
}

// The standard dribble: released on 10 from hand 1, in the air on 11, 0 and 1, caught on 2.
TEST(DribbleFlying, InTheAirPastTheReleaseStartAndOnFramesNamingNoHand) {
  const body::pose::Poses poses = fx::standard();
  struct Case {
    float frame;
    bool flying;
  };
  const Case cases[] = {{10.0f, false}, {10.25f, true}, {11.0f, true},  {0.5f, true},   {2.0f, false},
                        {3.5f, false},  {-1.0f, true},  {22.0f, false}, {-14.0f, false}};
  for (const auto& c : cases) EXPECT_EQ(flying(poses, fx::kDribble, c.frame), c.flying) << c.frame;
  EXPECT_FALSE(flying(poses, fx::kStand, 0.5f));  // no release frame: not a dribble clip
  EXPECT_FALSE(flying(poses, fx::kNoEntry, 0.5f));
  EXPECT_FALSE(flying(poses, fx::kEmptyId, 0.5f));
}

TEST(DribbleEnds, FindsReleaseAndCatchAcrossTheClipEnd) {
  const body::pose::Poses poses = fx::standard();
  struct Case {
    float wrapped;
    Ends want;
  };
  const Case cases[] = {
      {11.0f, {10, 2, 0.25f}},  // span 2 + 2, one frame done
      {10.0f, {10, 2, 0.0f}},
      {1.5f, {10, 2, 0.875f}},
      {4.0f, {10, 2, 1.0f}},  // a held frame: clamped
  };
  for (const auto& c : cases) EXPECT_EQ(ends(poses, fx::kDribble, c.wrapped), c.want) << c.wrapped;
  EXPECT_FALSE(ends(poses, fx::kNoEntry, 1.0f).has_value());

  // Without a catch frame the catch is the current whole frame.
  const auto no_catch = with_clip(9, still({fx::kHand1, fx::kHand1 | fx::kRelease, 0, 0}));
  EXPECT_EQ(ends(no_catch, 9, 2.5f), (Ends{1, 2, 1.0f}));
  EXPECT_EQ(ends(no_catch, 9, 1.25f), (Ends{1, 1, 0.0f}));
  // Release and catch on the same frame: no span, no progress.
  const auto same = with_clip(9, still({fx::kHand1, fx::kHand1 | fx::kRelease | fx::kCatch, 0}));
  EXPECT_EQ(ends(same, 9, 1.5f), (Ends{1, 1, 0.0f}));
  // Neither: both searches come back to the start.
  const auto neither = with_clip(9, still({0, 0, 0}));
  EXPECT_EQ(ends(neither, 9, 2.0f), (Ends{2, 2, 0.0f}));
}

TEST(DribbleInHand, BallCentreOneRadiusOffTheHand) {
  const body::pose::Poses poses = fx::standard();
  const auto body = *poses.pose(body::pose::clip_arg(fx::kStand, 0.0f, true), kUnit, body::pose::Placement{});
  // Hand 1 is bone 19 at (0.5, 2.625, -0.75), hand 2 bone 15 at (0.5, 2.625, 0.75).
  expect_near(in_hand(body, 0, 0, fx::kHand1, kUnit, kRadius), {0.9f, 2.625f, -0.25f});
  expect_near(in_hand(body, 0, 0, fx::kHand2, kUnit, kRadius), {0.9f, 2.625f, 0.25f});
  expect_near(in_hand(body, 0, 0, 0, kUnit, kRadius), {0.9f, 2.625f, 0.25f});
  expect_near(in_hand(body, 0, 0, fx::kHand1 | fx::kHand2, kUnit, kRadius), {0.9f, 2.625f, 0.0f});
}

TEST(DribbleInHand, ReadsOnlyTheBonesItNames) {
  const body::pose::Poses poses = fx::standard();
  const body::pose::Scales scales{1.25f, 1.5f, 1.0f};
  const body::pose::Placement at{1.0f, 0.5f, 2.0f, 700};
  const auto local = poses.local(body::pose::clip_arg(fx::kRamp, 6.5f, false));
  ASSERT_TRUE(local);
  const body::pose::WorldPose whole = poses.place(*local, scales, at);
  // Scripts and frames of the palm, the elbow, a toe, the hip and a knee, in each hand and both.
  struct Case {
    std::uint16_t script;
    std::int32_t frame;
  };
  for (const Case c : {Case{0, 0}, Case{132, 8}, Case{222, 21}, Case{204, 20}, Case{214, 24}}) {
    for (const std::uint32_t state : {fx::kHand1, fx::kHand2, fx::kHand1 | fx::kHand2, 0u}) {
      const body::pose::Bones bones = in_hand_bones(c.script, c.frame, state);
      const body::pose::WorldPose part = poses.place(*local, scales, at, bones);
      EXPECT_EQ(in_hand(part, c.script, c.frame, state, scales, kRadius),
                in_hand(whole, c.script, c.frame, state, scales, kRadius))
          << "script " << c.script << ", frame " << c.frame << ", state " << state;
    }
  }
}

TEST(DribbleBallPlace, HeldBallIsInTheHand) {
  const body::pose::Poses poses = fx::standard();
  const body::pose::Placement at{1.0f, 0.0f, 2.0f, 0};
  const auto held = ball_place(poses, fx::kDribble, kUnit, at, 5.5f, kRadius);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->mode, 0);
  expect_near(held->point, {1.9f, 2.625f, 1.75f});
  EXPECT_EQ(held->progress, 0.0f);
  // A clip without a release frame holds in mode 2.
  const auto stand = ball_place(poses, fx::kStand, kUnit, at, 0.0f, kRadius);
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->mode, 2);
  EXPECT_FALSE(ball_place(poses, fx::kNoEntry, kUnit, at, 0.0f, kRadius).has_value());
  EXPECT_FALSE(ball_place(poses, fx::kEmptyId, kUnit, at, 0.0f, kRadius).has_value());
}

TEST(DribbleBallPlace, BounceDropsToTheFloorAndRisesToTheCatch) {
  const body::pose::Poses poses = fx::standard();
  // Raised so that both hands hold the ball at height 3: the drop and the rise are 2.5 each,
  // S = 2.5 / 0.8 + 2.5 = 5.625 and fall = 0.4444444.
  const body::pose::Placement at{0.0f, 0.375f, 0.0f, 0};
  const auto early = ball_place(poses, fx::kDribble, kUnit, at, 10.8f, kRadius);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->mode, 1);
  EXPECT_NEAR(early->progress, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(early->fall, 0.44444445f);
  // The body travels 0.125 ft along z a frame: from now (10.8) back to the release and on to
  // the catch on frame 2 of the root track.
  expect_near(early->point, {0.9f, 1.875f, -0.55f}, 2e-5f);

  const auto floor = ball_place(poses, fx::kDribble, kUnit, at, 10.0f + 4.0f * early->fall, kRadius);
  EXPECT_NEAR(floor->point[1], kRadius, 1e-5f);
  const auto rising = ball_place(poses, fx::kDribble, kUnit, at, 0.0f, kRadius);  // p = 0.5
  EXPECT_NEAR(rising->point[1], 0.5f + 2.5f * (0.5f - rising->fall) / (1.0f - rising->fall), 1e-5f);
  const auto late = ball_place(poses, fx::kDribble, kUnit, at, 1.99999f, kRadius);
  EXPECT_NEAR(late->point[1], 3.0f, 1e-4f);

  // Facing the other way turns the hands and the travel with the body.
  const auto turned =
      ball_place(poses, fx::kDribble, kUnit, body::pose::Placement{0.0f, 0.375f, 0.0f, 512}, 10.8f, kRadius);
  expect_near(turned->point, {-0.9f, 1.875f, 0.55f}, 2e-5f);
}

TEST(DribbleBallPlace, SomeMovesRollOrCarryTheBallStraight) {
  const body::pose::Placement at{0.0f, 0.375f, 0.0f, 0};
  struct Case {
    std::uint16_t id;
    std::size_t n, release, caught;
    std::int32_t mode;
    bool on_floor;
  };
  const Case cases[] = {
      {222, 12, 10, 2, 2, true},   {223, 12, 10, 2, 2, true},  {300, 12, 10, 2, 2, true},
      {301, 12, 10, 2, 2, true},   {270, 30, 20, 23, 2, true}, {271, 30, 20, 23, 2, true},
      {270, 30, 20, 24, 1, false}, {252, 50, 40, 44, 2, true}, {253, 50, 40, 45, 1, false},
      {302, 12, 4, 8, 2, false},   {303, 12, 4, 8, 2, false},  {304, 12, 10, 2, 1, false},
  };
  for (const auto& c : cases) {
    body::pose::ClipData clip =
        c.release > c.caught ? fx::dribble_clip() : flight_clip(c.n, c.release, c.caught);
    const auto poses = with_clip(c.id, clip);
    const float frame = static_cast<float>(c.release) + 0.5f;
    const auto place = ball_place(poses, c.id, kUnit, at, frame, kRadius);
    ASSERT_TRUE(place) << c.id;
    EXPECT_EQ(place->mode, c.mode) << c.id << " caught " << c.caught;
    if (c.on_floor) {
      EXPECT_EQ(place->point[1], kRadius) << c.id;
    } else if (c.mode == 2) {
      EXPECT_NEAR(place->point[1], 3.0f, 1e-5f) << c.id;  // straight between two hands at 3 ft
    }
    if (c.mode == 2) {
      EXPECT_EQ(place->progress, 0.0f);
      EXPECT_EQ(place->fall, 0.0f);
    }
  }
}

TEST(DribbleBallPlace, ReleaseAtTheFloorKeepsTheBallAtTheHand) {
  // The hands hold the ball one radius off the floor at the release (a frame naming no hand, so
  // the ball is in the air from its very start) and 1 ft higher at the catch: no drop to make.
  body::pose::ClipData clip =
      still({fx::kHand1, fx::kHand1, fx::kRelease, 0, 0, 0, fx::kHand1 | fx::kCatch, fx::kHand1});
  clip.root.assign(8, {0.0f, 3.0f, 0.0f});
  clip.root[6][1] = 4.0f;
  const auto poses = with_clip(9, clip);
  const body::pose::Placement at{0.0f, kRadius - 2.625f, 0.0f, 0};
  const auto place = ball_place(poses, 9, kUnit, at, 2.0f, kRadius);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->mode, 1);
  EXPECT_EQ(place->progress, 0.0f);
  EXPECT_EQ(place->fall, 0.0f);
  EXPECT_EQ(place->point[1], kRadius);
  const auto later = ball_place(poses, 9, kUnit, at, 3.0f, kRadius);  // a quarter of the way up
  EXPECT_NEAR(later->point[1], kRadius + 0.25f, 1e-6f);
}

TEST(DribbleLiveHand, CatchingHandAnswersFromHalfwayAndMirrorsSwapHands) {
  // Held in hand 2 on 0..3 (caught on 0), in hand 1 on 4 and 5, released on 5; the flight 5..8.
  const std::vector<std::uint32_t> states{
      fx::kHand2 | fx::kCatch,   fx::kHand2, fx::kHand2, fx::kHand2, fx::kHand1,
      fx::kHand1 | fx::kRelease, 0,          0};
  fx::Builder b;
  const auto clip = b.add(still(states));
  b.play(0, clip).play(1, clip, true);
  const body::pose::Poses poses = b.build();
  struct Case {
    float frame;
    std::uint8_t hand;
  };
  const Case cases[] = {{2.0f, 2}, {4.0f, 1}, {5.0f, 1}, {5.5f, 1},
                        {6.4f, 1}, {6.5f, 2}, {7.9f, 2}, {-0.5f, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(live_hand(poses, 0, 7, c.frame), c.hand) << c.frame;
    EXPECT_EQ(live_hand(poses, 1, 7, c.frame), 3 - c.hand) << "mirrored " << c.frame;
  }
  EXPECT_EQ(live_hand(poses, 2, 7, 1.0f), 7);  // no entry

  // A clip that is not a dribble clip names a hand only when exactly one holds.
  const auto holds = [](std::uint32_t s) { return live_hand(with_clip(0, still({s})), 0, 9, 0.0f); };
  EXPECT_EQ(holds(fx::kHand2), 2);
  EXPECT_EQ(holds(fx::kHand1), 1);
  EXPECT_EQ(holds(fx::kHand1 | fx::kHand2), 9);
  EXPECT_EQ(holds(0), 9);
  // In the air toward a catch frame that names no hand: the current hand.
  const auto bare_catch = with_clip(0, still({fx::kCatch, fx::kHand1, fx::kHand1 | fx::kRelease, 0}));
  EXPECT_EQ(live_hand(bare_catch, 0, 9, 3.5f), 9);
}

}  // namespace
}  // namespace dribble_test

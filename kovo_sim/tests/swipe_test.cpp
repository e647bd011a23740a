/*
 * Checks the swipe from choosing its height to measuring its reach. A Swipe holds a script row, a
 * record, a tick and an optional clip it started from, and the tests set these by hand instead of
 * running a game. From them come the clip and frame shown, and the recipe that the pose tables
 * turn into a body. For the first five ticks the swipe still counts as its former clip while the
 * pose blends towards frame zero, and after that its own frames play. The distance to the ball is
 * then taken from one hand of the placed body.
 */
#include "kovo_sim/body/swipe.hpp"

#include "base/panic.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body {
namespace swipe_test {
namespace {

using swipe::Swipe;

TEST(SwipeHeight, ClassesByTheTwoHeightsDrawingOnlyWhenFarBelow) {
  struct Case {
    float a;
    float b;
    std::optional<std::uint8_t> without_draw;
  };
  // With a at 3.0, a gap of up to and including 1.5 either way gives class 3. A b of 4.6 is too
  // far above and gives 2, and a b of 1.4 is too far below and is settled by a draw.
  for (const Case& c :
       {Case{3.0f, 4.5f, 3}, Case{3.0f, 1.5f, 3}, Case{3.0f, 4.6f, 2}, Case{3.0f, 1.4f, {}}}) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
      rng::Rng generator(seed);
      rng::Rng copy = generator;
      const std::uint8_t h = swipe::by_height(generator, c.a, c.b);
      if (c.without_draw) {
        EXPECT_EQ(h, *c.without_draw) << c.b;
        // Equal generators prove that no draw was used, which keeps later random results in step.
        EXPECT_EQ(generator, copy);
      } else {
        const std::uint32_t r = copy.next_u32();
        // An odd draw gives 0 and an even one gives 1.
        EXPECT_EQ(h, (r & 1u) != 0 ? 0 : 1);
        EXPECT_EQ(generator, copy);
      }
    }
  }
}

TEST(SwipeShown, FromTheClipBeforeThenTheSwipesFrames) {
  Swipe s;
  s.script = 0;
  s.record = 389;
  s.from = ClipAt{12, 7.9f};
  // Ticks 0 and 4 are the two ends of the span that shows the former clip. Its frame 7.9 is cut
  // down to 7, not rounded up.
  for (std::uint16_t t : {0, 4}) {
    s.tick = t;
    EXPECT_EQ(s.shown(), (std::pair<std::uint16_t, std::int32_t>{12, 7})) << t;
  }
  s.tick = 5;
  EXPECT_FLOAT_EQ(s.clip_frame(), 23.0f / 22.0f);  // 1.045
  EXPECT_EQ(s.shown(), (std::pair<std::uint16_t, std::int32_t>{389, 1}));
  // Without a former clip there is nothing to show before tick 5, so callers must handle an empty
  // result.
  s.from.reset();
  s.tick = 3;
  EXPECT_FALSE(s.shown().has_value());

  // Row 4 reaches its last frame, 30, at tick 39 and holds it.
  Swipe last;
  last.script = 4;
  last.record = 399;
  for (std::uint16_t t : {39, 60}) {
    last.tick = t;
    EXPECT_FLOAT_EQ(last.clip_frame(), 30.0f) << t;
  }
  // One tick earlier the frame is still short of 30, so the hold begins at tick 39 exactly.
  last.tick = 38;
  EXPECT_LT(last.clip_frame(), 30.0f);
  EXPECT_EQ(swipe::script_length(4), 35);
  EXPECT_THROW((void)swipe::script_length(5), kovo_base::Panic);
}

TEST(SwipePose, BlendsIntoFrameZeroThenPlaysTheClip) {
  const pose::Poses poses = pose_fixture::standard();
  const pose::Scales scales{1.0f, 1.0f, 1.0f};
  const pose::Placement at{0.0f, 0.0f, 0.0f, 512};
  Swipe s;
  s.script = 1;
  s.record = pose_fixture::kRamp;
  s.from = ClipAt{pose_fixture::kDribble, 3.0f};
  const auto from = pose::clip_arg(pose_fixture::kDribble, 3.0f, false);
  const auto start = pose::clip_arg(pose_fixture::kRamp, 0.0f, false);
  s.tick = 0;
  // The blend weight is 0.2 at tick 0 and 1.0 at tick 4, which fits (tick + 1) / 5.
  EXPECT_EQ(poses.pose(s.recipe(), scales, at), poses.blend(from, start, scales, at, 0.2f));
  s.tick = 4;
  EXPECT_EQ(poses.pose(s.recipe(), scales, at), poses.blend(from, start, scales, at, 1.0f));
  s.tick = 9;
  EXPECT_EQ(poses.pose(s.recipe(), scales, at),
            poses.pose(pose::clip_arg(pose_fixture::kRamp, s.clip_frame(), false), scales, at));
  // With no clip to blend from, the pose rests on frame zero of the record.
  s.from.reset();
  s.tick = 2;
  EXPECT_EQ(poses.pose(s.recipe(), scales, at), poses.pose(start, scales, at));
  s.record = pose_fixture::kNoEntry;
  EXPECT_FALSE(poses.pose(s.recipe(), scales, at).has_value());
}

TEST(SwipeDistance, MeasuresFromTheHandOfTheShownRecord) {
  const pose::Poses poses = pose_fixture::standard();
  const pose::Scales scales{1.0f, 1.0f, 1.0f};
  const auto placed =
      *poses.pose(pose::clip_arg(pose_fixture::kStand, 0.0f, false), scales, {0.0f, 0.0f, 0.0f, 512});
  const pose::Vec3 ball{1.0f, 4.0f, 2.0f};
  struct Case {
    std::optional<std::pair<std::uint16_t, std::int32_t>> shown;
    std::uint32_t flags;
    std::uint32_t script;
    std::int32_t frame;
    std::uint8_t hand;
  };
  // Flag 0x8 selects hand 1 and its absence hand 2. With no shown record the script falls back to
  // 0xFFFFFFFF at frame 0, and the distance is still measured.
  const Case cases[] = {
      {std::pair<std::uint16_t, std::int32_t>{389, 6}, 0x8, 389, 6, 1},
      {std::pair<std::uint16_t, std::int32_t>{389, 6}, 0x0, 389, 6, 2},
      {std::nullopt, 0x8, 0xFFFFFFFFu, 0, 1},
  };
  for (const Case& c : cases) {
    const pose::Vec3 hand = pose::hand_point(placed, c.script, c.frame, c.hand, scales, 0.25f, false);
    EXPECT_FLOAT_EQ(swipe::distance(placed, c.shown, c.flags, scales, ball, 0.25f),
                    kovo_base::vec::distance(hand, ball));
  }
}

}  // namespace
}  // namespace swipe_test
}  // namespace kovo_sim::body

// Motion between ticks over an engine world driven frame by frame: PreUpdate's restore and track,
// then the true poses the frame's systems set, then PostUpdate's clock and blend, with the real
// clock and the world's update count moved by hand.
#include "kovo_game/match/smooth.hpp"

#include <cmath>
#include <optional>

#include "engine/app/time.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_render/figures/animation.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace smooth_test {
namespace {

namespace smooth = kovo_game::smooth;
using engine::Transform;

Transform at_x(float x) { return Transform::from_translation(glm::vec3(x, 0.0f, 0.0f)); }
// Rotations made here share the y axis, so the angle between two of them is the difference of
// their radians, taken the shorter way round.
Transform turned(float radians) {
  return Transform::from_rotation(glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f)));
}

// A world with one marked player and one ball, plus the three resources the smoothing steps read.
// The constructor runs a first frame at tick 1, so both entities already carry a Smooth with x = 0
// behind them when a test begins, and a test's first new tick is 2.
struct Frames {
  engine::World w;
  engine::Entity player;
  engine::Entity ball;

  Frames() {
    w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    w.insert_resource(engine::RealTime{});
    w.insert_resource(smooth::SmoothClock{});
    player = w.spawn(kovo_game::view::SimPlayer{0}, at_x(0.0f));
    ball = w.spawn(kovo_game::view::BallView{}, at_x(0.0f));
    w.resource<kovo_game::game::Sim>().world.tick = 1;
    frame(0.0, {});
  }

  // One frame `seconds` after the last, in which the world has reached `tick` (unchanged without)
  // and the frame's systems put the player and the ball at `pose` (unchanged without).
  void frame(double seconds, std::optional<std::uint64_t> tick,
             std::optional<Transform> pose = std::nullopt) {
    w.resource<engine::RealTime>().advance(engine::seconds(seconds));
    // Restore comes before the poses are set: it puts back the true pose that the last frame's
    // blend replaced. Without it, a frame that sets no pose would blend from an already blended
    // one.
    smooth::restore(w);
    smooth::track(w);
    // Track only queues the new Smooth components. The flush attaches them now, so that blend
    // finds them in this same frame.
    w.flush();
    if (tick) w.resource<kovo_game::game::Sim>().world.tick = *tick;
    if (pose) {
      *w.get_mut<Transform>(player) = *pose;
      *w.get_mut<Transform>(ball) = *pose;
    }
    // The clock must run before blend: it notes the real time at which a new tick was first seen,
    // and blend measures from that moment. A new tick's first frame therefore blends at 0 and
    // shows the old pose.
    smooth::clock(w);
    smooth::blend(w);
  }
  [[nodiscard]] const Transform& shown(engine::Entity e) const { return *w.get<Transform>(e); }
  // Dereferences without a check, so it may be asked only about an entity that track has already
  // given a Smooth.
  [[nodiscard]] const smooth::Smooth& of(engine::Entity e) const { return *w.get<smooth::Smooth>(e); }
  [[nodiscard]] float x(engine::Entity e) const { return shown(e).translation.x; }
};

TEST(Smooth, TheFirstFrameOfATickShowsTheOldPoseATickLaterTheNew) {
  Frames f;
  f.frame(0.005, 2, at_x(1.0f));
  EXPECT_EQ(f.x(f.player), 0.0f);
  ASSERT_TRUE(f.of(f.player).shown);
  EXPECT_EQ(f.of(f.player).shown->translation.x, 1.0f);  // the true pose kept aside
  EXPECT_EQ(f.of(f.player).tick, 2u);

  // Half of a tick's 1/60 s has gone by since tick 2 was seen, so x is halfway from 0 to 1.
  f.frame(1.0 / 120.0, std::nullopt);
  EXPECT_NEAR(f.x(f.player), 0.5f, 1e-5f);
  EXPECT_EQ(f.of(f.player).shown->translation.x, 1.0f);  // restored, then blended again

  // Now 1.5 ticks have passed since tick 2 was seen. The blend is clamped at its end, so the true
  // pose stands in the Transform itself and none is kept aside.
  f.frame(1.0 / 60.0, std::nullopt);  // a tick after it was first seen
  EXPECT_EQ(f.x(f.player), 1.0f);
  EXPECT_FALSE(f.of(f.player).shown);  // nothing to put back
  EXPECT_EQ(f.w.resource<smooth::SmoothClock>().tick, 2u);
}

TEST(Smooth, SmoothMotionOffShowsTrueTransformsButKeepsTracking) {
  Frames f;
  f.w.insert_resource(kovo_game::options::Options{});
  f.w.resource<kovo_game::options::Options>().bytes[kovo_game::options::byte::SMOOTH] = 0;
  f.frame(0.005, 2, at_x(1.0f));
  EXPECT_EQ(f.x(f.player), 1.0f);
  EXPECT_FALSE(f.of(f.player).shown);
  // With the option off, from and to still move on with each tick: tick 2's pose becomes from and
  // tick 3's becomes to. The switch below relies on this to have a pair to blend at once.
  f.frame(0.005, 3, at_x(2.0f));
  EXPECT_EQ(f.x(f.player), 2.0f);
  EXPECT_EQ(f.of(f.player).from.translation.x, 1.0f);
  EXPECT_EQ(f.of(f.player).to.translation.x, 2.0f);
  EXPECT_EQ(f.of(f.player).tick, 3u);

  // Switched on, it blends from the last tick at once.
  f.w.resource<kovo_game::options::Options>().bytes[kovo_game::options::byte::SMOOTH] = 1;
  // Tick 3 was first seen 0.01 s ago, which is 0.6 of a tick, so x = 1 + 0.6 x (2 - 1) = 1.6.
  f.frame(0.01, std::nullopt);
  EXPECT_NEAR(f.x(f.player), 1.6f, 1e-5f);  // 0.01 s of the tick's 1/60
}

// Each case is checked twice: by jumped itself, and through whole frames, where a new tick's first
// frame shows the old pose for a step and the new pose for a jump. The 6 rad turn is no jump
// because the other way round it is only about 0.28 rad.
TEST(Smooth, JumpsShowTheNewPoseAtOnce) {
  struct Case {
    const char* name;
    Transform before, after;
    bool jumps;
  };
  const Case cases[] = {
      {"4 units is a step", at_x(0.0f), at_x(4.0f), false},
      {"past 4 units a jump", at_x(0.0f), at_x(4.001f), true},
      {"1.19 rad is a turn", turned(0.0f), turned(1.19f), false},
      {"1.21 rad a jump", turned(0.0f), turned(1.21f), true},
      {"the shorter way round", turned(0.0f), turned(6.0f), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smooth::jumped(c.before, c.after), c.jumps) << c.name;
    Frames f;
    f.frame(0.0, 2, c.before);
    f.frame(0.02, 3, c.after);  // a tick later: the new tick's first frame
    const Transform& shown = f.shown(f.player);
    const Transform& expected = c.jumps ? c.after : c.before;
    EXPECT_NEAR(shown.translation.x, expected.translation.x, 1e-6f) << c.name;
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared and its sign ignored.
    EXPECT_NEAR(std::fabs(glm::dot(shown.rotation, expected.rotation)), 1.0f, 1e-6f) << c.name;
  }
}

TEST(Smooth, AHeldBallIsNotBlended) {
  Frames f;
  auto& ball = f.w.resource<kovo_game::game::Sim>().world.ball;
  ball.state = kovo_sim::ball::Held{3};
  f.frame(0.005, 2, at_x(1.0f));
  EXPECT_EQ(f.x(f.ball), 1.0f);
  EXPECT_FALSE(f.of(f.ball).shown);
  EXPECT_EQ(f.x(f.player), 0.0f);
  // Once the ball is loose it blends again from x = 1, the pose it had at tick 2 while held.
  // Holding suspends the blend but not the tracking.
  ball.state = kovo_sim::ball::Loose{};
  f.frame(0.005, 3, at_x(2.0f));
  EXPECT_EQ(f.x(f.ball), 1.0f);
  EXPECT_EQ(f.x(f.player), 1.0f);
}

// When the update count falls from 5 to 3, the stored pose belongs to a later state and must not
// be blended from. Both ends are set to the current pose, so the entity stands at x = 2 at once
// instead of gliding there from 1.
TEST(Smooth, ACountGoingDownStartsAfresh) {
  Frames f;
  f.frame(0.02, 5, at_x(1.0f));
  f.frame(0.005, 3, at_x(2.0f));
  EXPECT_EQ(f.x(f.player), 2.0f);  // from and to both the current pose
  EXPECT_EQ(f.of(f.player).from.translation.x, 2.0f);
  EXPECT_EQ(f.of(f.player).tick, 3u);
  f.frame(0.005, 4, at_x(3.0f));
  EXPECT_EQ(f.x(f.player), 2.0f);  // blended from there on
}

// The arguments are the time now and the time the tick was first seen. A time before the tick
// gives 0, one long after gives 1, and a NaN gives 0 rather than spreading into the poses.
TEST(Smooth, BlendTIsTheRealTimeSinceTheTickClamped) {
  EXPECT_EQ(smooth::blend_t(1.0, 1.0), 0.0);
  EXPECT_EQ(smooth::blend_t(0.5, 1.0), 0.0);
  EXPECT_NEAR(smooth::blend_t(1.0 + 1.0 / 120.0, 1.0), 0.5, 1e-12);
  EXPECT_EQ(smooth::blend_t(2.0, 1.0), 1.0);
  EXPECT_EQ(smooth::blend_t(std::nan(""), 1.0), 0.0);
  EXPECT_EQ(smooth::kBlendEnd, 0.9999999701976776);

  // Translation and scale linear, rotation the shorter way, normalised.
  Transform a = turned(0.0f);
  Transform b = turned(1.0f);
  b.translation = glm::vec3(2.0f, 4.0f, 6.0f);
  b.scale = glm::vec3(3.0f);
  const Transform half = smooth::between(a, b, 0.5f);
  EXPECT_EQ(half.translation, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(half.scale, glm::vec3(2.0f));
  EXPECT_NEAR(std::fabs(glm::dot(half.rotation, turned(0.5f).rotation)), 1.0f, 1e-6f);
  // The negated quaternion is the same 1 rad turn, but its dot product with a's rotation is
  // negative. Interpolating without correcting the sign would go the long way round, so the
  // halfway pose must still be 0.5 rad.
  b.rotation = -b.rotation;
  EXPECT_NEAR(std::fabs(glm::dot(smooth::between(a, b, 0.5f).rotation, turned(0.5f).rotation)), 1.0f, 1e-6f);
}

// The bones carry no marker of their own and are reached through the rig of a marked entity. The
// crowd has a rig but no marker, so neither it nor its bone is tracked.
TEST(Smooth, TrackGivesTheMarkedEntitiesAndTheirRigsBonesOneEach) {
  engine::World w;
  const engine::Entity bone_a = w.spawn(Transform{});
  const engine::Entity bone_b = w.spawn(Transform{});
  const engine::Entity ref_bone = w.spawn(Transform{});
  const engine::Entity loose = w.spawn(Transform{});
  kovo_render::animation::Rig rig;
  // bone_a is listed twice on purpose: a repeated bone must still end up with a single Smooth.
  rig.bones = {bone_a, bone_b, bone_a};
  const engine::Entity figure = w.spawn(kovo_game::view::SimPlayer{0}, Transform{}, rig);
  kovo_render::animation::Rig ref_rig;
  ref_rig.bones = {ref_bone};
  const engine::Entity referee = w.spawn(kovo_game::referee::RefereeView{}, Transform{}, ref_rig);
  const engine::Entity camera = w.spawn(kovo_game::view::SidelineCamera{}, Transform{});
  kovo_render::animation::Rig other_rig;
  other_rig.bones = {loose};
  const engine::Entity crowd = w.spawn(Transform{}, other_rig);

  smooth::track(w);
  w.flush();
  for (const engine::Entity e : {bone_a, bone_b, ref_bone, figure, referee, camera})
    EXPECT_TRUE(w.has<smooth::Smooth>(e));
  EXPECT_FALSE(w.has<smooth::Smooth>(loose));
  EXPECT_FALSE(w.has<smooth::Smooth>(crowd));
  // A second pass over the same entities must queue nothing, since adding the component again
  // would overwrite the poses it holds.
  smooth::track(w);
  EXPECT_FALSE(w.has_pending_commands());  // nothing new
}

}  // namespace
}  // namespace smooth_test

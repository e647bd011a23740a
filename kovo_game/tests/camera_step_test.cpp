// The match camera's fixed step: the focus sample, the row and positioned helpers' ticks, and the
// shot direction over synthetic worlds.
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace camera_step_test {
namespace {

using namespace kovo_game::view;
namespace ball = kovo_sim::ball;
namespace ev = kovo_sim::event;
using kovo_sim::rules::kovo::Basket;

// Stands for a broken staged pose. NaN is unequal even to itself, so the test that uses it
// compares the output with a copy saved beforehand, not with the pose it put in.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One camera with its own world and the inputs a tick reads. A test changes the plain fields,
// calls tick() and looks at cam. Each Match is independent, so two of them can be run side by side
// and compared.
struct Match {
  kovo_sim::World world = kovo_game_test::six_player_world();
  ActiveCamera cam;
  std::vector<kovo_sim::Event> events;
  bool no_people = false;
  bool replay = false;
  bool intro = false;
  std::uint64_t row = 0;
  std::optional<StagedView> staged;
  // One entry per player, all zero, so by default no player counts as a person. The inbound shot
  // depends on this, and its test sets entry 0 for that reason.
  std::vector<std::uint8_t> persons = std::vector<std::uint8_t>(6, 0);

  // Restart 0 is live play here. Tests that need a dead ball or the end of the match set 1 or 2
  // themselves after the first ticks.
  Match() { world.restart = 0; }

  // Built afresh for each tick so that it carries the current field values. The world goes in by
  // address, so a context must not outlive its Match, and a world changed later shows through a
  // context taken earlier. The bodies and the lesson flag are not filled from Match; tests that
  // need them set them on the returned context.
  [[nodiscard]] CameraContext context() const {
    CameraContext c;
    c.world = &world;
    c.events = events;
    c.no_people = no_people;
    c.replay_showing = replay;
    c.intro_active = intro;
    c.row_option = row;
    c.staged = staged;
    c.persons = persons;
    return c;
  }
  // One camera tick, then the world's tick counter moves on and the events are spent.
  void tick() {
    // The order matters. The camera must see the events together with the tick they belong to, so
    // the counter moves only after the call. Clearing the events last makes each one visible to
    // exactly one tick; left in place, a basket would be reported again on the next.
    direct_shot(cam, context());
    ++world.tick;
    events.clear();
  }
};

// Gathers the row camera's loose fields in the order Pose takes them: eye, pitch, yaw, lens.
// Swapping the two angles would still compile, as both are floats.
Pose row_pose_of(const NativeCameraState& r) { return {{r.x, r.y, r.z}, r.pitch, r.yaw, r.lens}; }

// --- The focus sample ---------------------------------------------------------------------------------

TEST(CameraFocus, SamplesTheHolderTheBallAPlayerOrAPoint) {
  // The players of this world stand 4 ft apart along x: player 0 at -10, player 1 at -6, player 2
  // at -2, player 4 at 6. The expected positions below come from that, with the player's height as
  // y.
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.players[2].height = 1.5f;
  w.ball.state = ball::Held{2};
  auto s = CameraSourceSample::for_focus(w, DefaultFocus{});
  EXPECT_EQ(s.has_actor, 1u);
  EXPECT_EQ(s.actor, 2u);
  EXPECT_EQ(s.position, (Vec3{-2.0f, 1.5f, 0.0f}));
  EXPECT_FALSE(s.is_ball);
  EXPECT_EQ(s.ball_code, 0);

  w.ball.state = ball::Shot{};
  w.ball.position = {3.0f, 9.0f, -2.0f};
  // Motion is the way covered in one tick, at 60 ticks a second: 60 / 60 = 1, -30 / 60 = -0.5 and
  // 6 / 60 = 0.1.
  w.ball.velocity = {60.0f, -30.0f, 6.0f};
  s = CameraSourceSample::for_focus(w, DefaultFocus{});
  EXPECT_TRUE(s.is_ball);
  EXPECT_EQ(s.has_actor, 0u);
  EXPECT_EQ(s.position, (Vec3{3.0f, 9.0f, -2.0f}));
  EXPECT_EQ(s.motion, (Vec3{1.0f, -0.5f, 0.1f}));
  EXPECT_EQ(s.ball_code, 5);
  w.ball.state = ball::Pass{};
  EXPECT_EQ(CameraSourceSample::for_focus(w, DefaultFocus{}).ball_code, 4);

  // The type of the argument chooses the kind of focus: a std::size_t is a player index, a Vec3 a
  // fixed point and DefaultFocus whatever play is about. Hence the explicit std::size_t instead of
  // a bare number.
  s = CameraSourceSample::for_focus(w, std::size_t{4});
  EXPECT_EQ(s.actor, 4u);
  EXPECT_EQ(s.position, (Vec3{6.0f, 0.0f, 0.0f}));
  EXPECT_EQ(CameraSourceSample::for_focus(w, Vec3{1, 2, 3}).position, (Vec3{1, 2, 3}));
  // A player past the list gives an empty sample.
  s = CameraSourceSample::for_focus(w, std::size_t{6});
  EXPECT_EQ(s.has_actor, 0u);
  EXPECT_EQ(s.position, (Vec3{}));
}

TEST(CameraFocus, TheOpeningTossWatchesCentreCourt) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.toss.state = 1;
  auto s = CameraSourceSample::for_focus(w, DefaultFocus{});
  EXPECT_EQ(s.has_actor, 1u);
  // During the toss the sample claims an actor but gives the largest 64-bit value as its index.
  // Code that uses the index must test for this before it looks up a player.
  EXPECT_EQ(s.actor, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s.position, (Vec3{}));
  // In the second toss state the height follows the ball, while x and z are held at zero: a ball
  // at (5, 14, 3) is sampled as (0, 14, 0).
  w.toss.state = 2;
  w.ball.state = ball::Loose{};
  w.ball.position = {5.0f, 14.0f, 3.0f};
  s = CameraSourceSample::for_focus(w, DefaultFocus{});
  EXPECT_EQ(s.position, (Vec3{0.0f, 14.0f, 0.0f}));
  // A player focus is not moved to centre court.
  EXPECT_EQ(CameraSourceSample::for_focus(w, std::size_t{0}).position[0], -10.0f);
}

// --- The row camera's tick ----------------------------------------------------------------------------

TEST(CameraRowStep, PlacesAtRestThenFramesTick_by_tick) {
  Match m;
  m.world.ball.state = ball::Held{0};
  CameraManager& mgr = m.cam.manager;
  // The same context serves both steps, so nothing moves between them and any change of pose would
  // come from the camera itself.
  const CameraContext ctx = m.context();
  const Pose first = mgr.step_row(ctx, 0, 1.0f, 0.0f);
  EXPECT_TRUE(mgr.row.initialised);
  EXPECT_TRUE(mgr.row.settled);
  EXPECT_EQ(first, row_pose_of(mgr.row));
  EXPECT_LE(std::fabs(mgr.row.x), 4.0f);
  // At rest on a still holder the next tick keeps the pose.
  const Pose second = mgr.step_row(ctx, 0, 1.0f, 0.0f);
  EXPECT_NEAR(second.yaw, first.yaw, 1e-3f);
  EXPECT_NEAR(second.eye[0], first.eye[0], 1e-3f);
}

TEST(CameraRowStep, AShotFromNearTheHoopGoesFarOnlyWithinTheReleaseDistance) {
  // The last argument of step_row is the distance the shot was released from, and the limit is
  // strict: 30 gives height mode 3, while 38.75 exactly stays at mode 0. The step with a holder
  // comes first so that the shot reaches a camera already placed.
  for (const float release : {30.0f, 38.75f}) {
    Match m;
    m.world.ball.state = ball::Held{0};
    CameraManager& mgr = m.cam.manager;
    (void)mgr.step_row(m.context(), 0, 1.0f, release);
    m.world.ball.state = ball::Shot{};
    m.world.ball.shot = ball::ShotFlight{};
    m.world.ball.position = {20.0f, 10.0f, 0.0f};
    m.world.ball.velocity = {30.0f, 6.0f, 0.0f};
    (void)mgr.step_row(m.context(), 0, 1.0f, release);
    EXPECT_EQ(mgr.row.height_mode, release < 38.75f ? 3 : 0) << release;
  }
}

// --- The positioned camera's tick -----------------------------------------------------------------------

TEST(CameraPositionedStep, AFirstTickAimsStraightWithTheLensItWants) {
  Match m;
  CameraManager& mgr = m.cam.manager;
  mgr.select_courtside(false, 0, std::size_t{1});
  CameraContext ctx = m.context();
  // Bodies are indexed by player, so the list has to reach all six before entry 1 is written. The
  // other five keep their default value.
  ctx.bodies.resize(6);
  // Player 1 stands at (-6, 0, 0); his head bone 6 ft up, his chest 4.5 ft.
  ctx.bodies[1] = {{-6.0f, 6.0f, 0.2f}, {-6.0f, 4.5f, 0.0f}, true};
  mgr.frame_height = 4.0f;  // framing tight: all head room
  const Pose p = mgr.step_positioned(ctx);
  EXPECT_FALSE(mgr.reset);
  EXPECT_EQ(mgr.target, (Vec3{-6.0f, 6.0f, 0.2f}));
  // This points from the eye to the target, the way the camera looks. The differences used for the
  // lens below run the other way, which is harmless there because they are squared.
  const Vec3 d{mgr.target[0] - mgr.eye[0], mgr.target[1] - mgr.eye[1], mgr.target[2] - mgr.eye[2]};
  EXPECT_EQ((Heading{p.yaw, p.pitch}), heading(d));
  const float dx = sub(mgr.eye[0], mgr.target[0]), dy = sub(mgr.eye[1], mgr.target[1]),
              dz = sub(mgr.eye[2], mgr.target[2]);
  // The lens is the wanted frame height over the distance to the target: 4 ft framed from 40 ft
  // away would be 0.1. The comparison is exact, so the distance goes through the same sub, mul and
  // add helpers; a formula rounded differently could miss by the last bit.
  EXPECT_EQ(p.lens, 4.0f / std::sqrt(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz))));
  // The first tick jumps straight to its aim and so leaves no turning speed behind. Later ticks
  // move towards the aim instead.
  EXPECT_EQ(mgr.v_yaw, 0.0f);

  // Framing wide takes the chest; a still focus keeps the camera on it, finite and slowing.
  mgr.frame_height = 19.0f;
  Pose q = p;
  // 120 ticks are two seconds, time enough for the turn from head to chest to die down and for the
  // lens to come within 0.001 of its goal.
  for (int i = 0; i < 120; ++i) q = mgr.step_positioned(ctx);
  EXPECT_EQ(mgr.target, (Vec3{-6.0f, 4.5f, 0.0f}));
  EXPECT_TRUE(std::isfinite(q.yaw) && std::isfinite(q.pitch) && std::isfinite(q.lens));
  EXPECT_LT(std::fabs(mgr.v_yaw), 1e-3f);
  EXPECT_NEAR(q.lens, mgr.lens_goal, 1e-3f);
}

TEST(CameraPositionedStep, AFocusLeavingTheBandsIsSteeredBack) {
  Match m;
  CameraManager& mgr = m.cam.manager;
  mgr.select_courtside(false, 0, std::size_t{5});
  (void)mgr.step_positioned(m.context());
  // He runs off to the side: the camera turns after him.
  const float yaw0 = mgr.yaw;
  m.world.players[5].speed = 20.0f;
  m.world.players[5].course = 1.5707964f;
  for (int i = 0; i < 40; ++i) {
    // The simulation does not run here, so the player is moved by hand, in agreement with his
    // speed and course: 20 ft a second is a third of a foot per tick, about 13.3 ft over the 40
    // ticks.
    m.world.players[5].position[0] += 20.0f / 60.0f;
    (void)mgr.step_positioned(m.context());
  }
  EXPECT_NE(mgr.correcting, 0);
  EXPECT_GT(mgr.yaw, yaw0);
}

// --- The shot direction -------------------------------------------------------------------------------

TEST(CameraShots, TheOpeningShotThenABlendToTheRowCamera) {
  // Count this first tick as tick 0. The opening shot then holds for ticks 0 to 60, the blend for
  // ticks 61 to 115 and the row camera from tick 116.
  Match m;
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Positioned);
  EXPECT_EQ(m.cam.manager.eye, (Vec3{-4.1f, 0.5f, -15.0f}));
  EXPECT_EQ(m.cam.eye, (Vec3{-4.1f, 0.5f, -15.0f}));
  EXPECT_EQ(m.cam.manager.frame_height, 6.75f);
  EXPECT_EQ(m.cam.opening_shown, 1);
  for (int t = 1; t <= 60; ++t) {
    m.tick();
    ASSERT_EQ(m.cam.helper, CameraHelperKind::Positioned) << t;
  }
  m.tick();  // tick 61
  ASSERT_EQ(m.cam.helper, CameraHelperKind::Blend);
  ASSERT_TRUE(m.cam.manager.blend);
  // The 55 ticks include the one that starts the blend: 61 to 115 is 55 ticks. So ticks_left
  // already reads one less than the total after the first of them and reaches 0 on the last.
  EXPECT_EQ(m.cam.manager.blend->total, 55.0f);
  EXPECT_EQ(m.cam.manager.blend->to_kind, CameraHelperKind::Row);
  EXPECT_FALSE(m.cam.manager.blend->frozen);
  for (int t = 62; t <= 115; ++t) {
    m.tick();
    ASSERT_EQ(m.cam.helper, CameraHelperKind::Blend) << t;
  }
  // The last blend tick shows the row camera's own pose.
  EXPECT_EQ(m.cam.manager.blend->ticks_left, 0u);
  EXPECT_EQ(m.cam.eye, (Vec3{m.cam.manager.row.x, m.cam.manager.row.y, m.cam.manager.row.z}));
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Row);
  EXPECT_FALSE(m.cam.manager.blend);
}

TEST(CameraShots, AnIntroOrALessonHoldsBackTheOpeningShot) {
  Match m;
  m.intro = true;
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Row);
  // An intro only postpones the opening shot: it stays pending and is shown on the first tick
  // after the intro. A lesson, checked below, drops it, with both the pending and the shown mark
  // at 0.
  EXPECT_EQ(m.cam.opening_pending, 1);
  m.intro = false;
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Positioned);

  Match lesson;
  CameraContext ctx = lesson.context();
  // Match has no lesson field, so the flag is set on the context and direct_shot is called without
  // tick().
  ctx.lesson = true;
  direct_shot(lesson.cam, ctx);
  EXPECT_EQ(lesson.cam.helper, CameraHelperKind::Row);
  EXPECT_EQ(lesson.cam.opening_pending, 0);
  EXPECT_EQ(lesson.cam.opening_shown, 0);
}

TEST(CameraShots, TheRowForEachCameraSetting) {
  // The setting is byte 14 of the options. Values 0 to 3 and 5 name their own row, 4 and 6 fall
  // back to row 0, and so does having no options at all.
  const std::vector<std::pair<std::optional<std::uint8_t>, std::uint64_t>> table{
      {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 5}, {6, 0}, {std::nullopt, 0}};
  for (const auto& [setting, row] : table) {
    kovo_game::options::Options o;
    if (setting) o.bytes[14] = *setting;
    // The setting is widened to int for the message because a uint8_t would be printed as a
    // character.
    EXPECT_EQ(camera_row(setting ? &o : nullptr, false, 1), row) << (setting ? int{*setting} : -1);
  }
  kovo_game::options::Options far;
  far.bytes[14] = 3;
  // A league game with two seats takes row 5 whatever the setting says, even with no options. With
  // one seat the setting counts again, here row 3.
  EXPECT_EQ(camera_row(&far, true, 2), 5u);
  EXPECT_EQ(camera_row(nullptr, true, 2), 5u);
  EXPECT_EQ(camera_row(&far, true, 1), 3u);
}

TEST(CameraShots, ANewRowReplacesTheRowCameraAndKeepsOnlyTheLowRowsModes) {
  struct Case {
    std::uint64_t from, to;
    std::uint8_t mode, kept;
  };
  // A height mode survives only a change between rows 0 and 1, and only if it is 1 or 2. Going to
  // row 2 drops mode 1, and mode 3 is dropped even between the two low rows.
  for (const Case c : {Case{0, 1, 1, 1}, Case{1, 0, 2, 2}, Case{0, 2, 1, 0}, Case{0, 1, 3, 0}}) {
    Match m;
    m.cam.opening_pending = 0;
    m.row = c.from;
    m.tick();
    m.cam.manager.row.height_mode = c.mode;
    m.row = c.to;
    direct_shot(m.cam, m.context());
    EXPECT_EQ(m.cam.row_option, c.to);
    EXPECT_EQ(m.cam.manager.row.row, c.to);
    EXPECT_EQ(m.cam.manager.row.y, row_words(static_cast<std::uint32_t>(c.to)).height);
    // Placed afresh this tick; a kept mode may have moved on by one frame.
    EXPECT_TRUE(m.cam.manager.row.initialised);
    if (c.kept == 0) {
      EXPECT_NE(m.cam.manager.row.height_mode, c.mode) << c.from << "->" << c.to;
    }
  }
}

TEST(CameraShots, ASpecialMovesReplayTakesTheOverheadCameraOnlyWithoutACeiling) {
  // Only a ceiling above zero counts as one. Both -1 and 0 leave the overhead spot 100 ft up open;
  // 12 sends the camera to the side at x = -42. The variant bits record which was taken, 2 for
  // overhead and 4 for the side.
  for (const float ceiling : {-1.0f, 0.0f, 12.0f}) {
    Match m;
    m.world.ball.ceiling = ceiling;
    m.tick();
    // Tests write to the manager, which holds the working state, and mostly read the result from
    // the camera itself after the next step.
    m.cam.manager.courtside_variant = 1;
    m.cam.dice = 1;  // the next dice value is even
    m.replay = true;
    m.tick();
    EXPECT_EQ(m.cam.helper, CameraHelperKind::Positioned);
    if (ceiling > 0.0f) {
      EXPECT_EQ(m.cam.manager.eye[0], -42.0f) << ceiling;
      EXPECT_EQ(m.cam.variant_bits, 4);
    } else {
      EXPECT_EQ(m.cam.manager.eye[1], 100.0f) << ceiling;
      EXPECT_EQ(m.cam.variant_bits, 2);
    }
    EXPECT_GE(m.cam.manager.frame_height, 2.0f);
    EXPECT_LE(m.cam.manager.frame_height, 5.0f);
  }
}

TEST(CameraShots, TheStagedCameraCutsInAndItsEndBlendsOrCutsBack) {
  for (const bool nobody : {false, true}) {
    Match m;
    m.no_people = nobody;
    m.cam.opening_pending = 0;
    m.tick();
    m.staged = StagedView{{1, 2, 3}, {4, 5, 6}, 90.0f, 270.0f};
    m.tick();
    EXPECT_EQ(m.cam.helper, CameraHelperKind::Staged);
    EXPECT_EQ(m.cam.eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(m.cam.target, (Vec3{4, 5, 6}));
    EXPECT_EQ(m.cam.lens, CameraLens::scalar(staged_lens(90.0f, 0.33f)));
    // The staged roll is measured from 180 degrees, which is upright: 270 - 180 = 90, then turned
    // into radians. The intro test below has the other end of this, 180 giving a roll of 0.
    EXPECT_EQ(m.cam.roll, 90.0f * 0.017453292f);
    // An unset field of view is a lens of 1; one out of range keeps the last lens.
    m.staged->fov_degrees = 0.0f;
    m.tick();
    EXPECT_EQ(m.cam.lens, CameraLens::scalar(1.0f));
    m.staged->fov_degrees = 200.0f;
    m.tick();
    EXPECT_EQ(m.cam.lens, CameraLens::scalar(1.0f));
    // With this mark set, the end of the staged camera clears it, starts the shot timer and
    // chooses the way back: a blend to the row camera, or a direct cut to a positioned shot when
    // no people play.
    m.cam.special_cut = 1;
    m.staged.reset();
    m.tick();
    EXPECT_EQ(m.cam.special_cut, 0);
    EXPECT_EQ(m.cam.shot_timer, 119u);
    EXPECT_EQ(m.cam.roll, 0.0f);
    if (nobody) {
      EXPECT_EQ(m.cam.helper, CameraHelperKind::Positioned);
    } else {
      ASSERT_EQ(m.cam.helper, CameraHelperKind::Blend);
      EXPECT_EQ(m.cam.manager.blend->to_kind, CameraHelperKind::Row);
      // The blend's first tick is already counted, so 29 left means a blend of 30 ticks.
      EXPECT_EQ(m.cam.manager.blend->ticks_left, 29u);
    }
  }
}

TEST(CameraShots, ANonFinitePoseNeverReachesTheOutput) {
  Match m;
  m.cam.opening_pending = 0;
  m.tick();
  // A whole copy, taken while the pose is good. Only one coordinate of the next eye is NaN, yet
  // the target and lens must stay as they were too: a pose is taken over complete or not at all.
  // The helper still changes to Staged.
  const ActiveCamera before = m.cam;
  m.staged = StagedView{{kNaN, 2, 3}, {4, 5, 6}, 90.0f, 180.0f};
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Staged);
  EXPECT_EQ(m.cam.eye, before.eye);
  EXPECT_EQ(m.cam.target, before.target);
  EXPECT_EQ(m.cam.lens, before.lens);
}

TEST(CameraShots, ASpecialBasketShakesTheRowAndArmsTheDelayedCourtsideShot) {
  Match m;
  m.cam.opening_pending = 0;
  m.world.ball.state = ball::Held{1};
  m.tick();
  m.world.ball.state = ball::Loose{};
  m.world.ball.position = {30.0f, 9.0f, 0.0f};
  m.events.push_back(ev::Score{0, 1, 2, Basket::brevanto(1, false, true)});
  m.tick();
  // The row camera stops following the loose ball at x = 30 and looks at a fixed point at the
  // hoop's end, x = 36.75. The scorer, player 1, is kept apart in stored_focus for the shot that
  // comes later.
  EXPECT_EQ(m.cam.manager.row_focus, (Focus{Vec3{36.75f, 11.956775f, 0.0f}}));
  EXPECT_EQ(m.cam.manager.row.shake.amplitude, 0.75f);
  EXPECT_EQ(m.cam.manager.row.shake.count, 39);
  EXPECT_EQ(m.cam.shot_pending, 1);
  EXPECT_EQ(m.cam.stored_focus, (Focus{std::size_t{1}}));
  EXPECT_EQ(m.cam.shot_timer, 119u);
  int ticks = 0;
  // The bound of 200 ends the loop if the shot never comes, so that the count below fails instead
  // of the test hanging. The timer read 119 after the tick of the basket, and the cut comes
  // exactly 119 ticks later.
  while (m.cam.helper == CameraHelperKind::Row && ticks < 200) {
    m.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 119);
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Positioned);
  EXPECT_EQ(m.cam.manager.positioned_focus, (Focus{std::size_t{1}}));

  // An ordinary basket only counts at the end of the match.
  Match plain;
  plain.cam.opening_pending = 0;
  plain.tick();
  plain.events.push_back(ev::Score{0, 1, 2, Basket::jumper(false)});
  plain.tick();
  EXPECT_EQ(plain.cam.shot_pending, 0);
  EXPECT_EQ(plain.cam.manager.row.shake.count, 0);
  // The same kind of basket now starts a timer, with 59 ticks left after this tick against 119 for
  // the special one, and it turns on the watch on the scorer.
  plain.world.restart = 2;
  plain.events.push_back(ev::Score{0, 4, 2, Basket::jumper(false)});
  plain.tick();
  EXPECT_EQ(plain.cam.shot_timer, 59u);
  EXPECT_EQ(plain.cam.scorer_watch, 1);
  EXPECT_EQ(plain.cam.pending_watch, 7u);
}

TEST(CameraShots, WatchesFireOnlyOnTicksTheWorldAdvanced) {
  Match m;
  m.cam.opening_pending = 0;
  m.world.ball.state = ball::Held{1};
  // The first tick records and compares nothing.
  m.tick();
  EXPECT_EQ(m.cam.pending_watch, 0u);
  m.world.ball.state = ball::Shot{};
  m.world.ball.position = {0.0f, 8.0f, 0.0f};
  // Without a world tick no watch and no release distance.
  --m.world.tick;
  m.tick();
  EXPECT_EQ(m.cam.pending_watch, 0u);
  EXPECT_EQ(m.cam.release_distance, 0.0f);
  // The ball goes back to a holder for a tick so that the next change from held to shot is a new
  // one, this time with the counter moving.
  m.world.ball.state = ball::Held{1};
  m.tick();
  m.world.ball.state = ball::Shot{};
  m.tick();
  EXPECT_EQ(m.cam.pending_watch, 1u);
  // The ball is at x = 0 and z = 0 and the hoop at x = 36.75, so the release distance is 36.75. It
  // is measured along the floor: the ball's height of 8 ft does not enter.
  EXPECT_EQ(m.cam.release_distance, 36.75f);
  // The signal lives for one tick.
  m.tick();
  EXPECT_EQ(m.cam.pending_watch, 0u);
}

TEST(CameraShots, TheEventsOfATickChooseTheirShots) {
  enum class Want { Row, Positioned, Blend };
  struct Case {
    const char* name;
    kovo_sim::Event event;
    bool nobody;
    CameraHelperKind before;
    Want helper;
    // Empty means the row does not look at the focus, which differs from DefaultFocus, a value
    // that is compared. Rows that end in a blend must leave it empty, since the check would
    // otherwise read the positioned camera's focus. A shake of 0 likewise means it is not checked.
    std::optional<Focus> focus;  // of the helper after the tick
    float shake;
  };
  const std::vector<Case> table{
      {"violation by the holder's team", ev::ShotClockViolation{0}, false, CameraHelperKind::Row,
       Want::Positioned, Focus{std::size_t{1}}, 0.0f},
      {"violation by the other team", ev::ShotClockViolation{1}, false, CameraHelperKind::Row,
       Want::Positioned, Focus{DefaultFocus{}}, 0.0f},
      {"inbound returns the row camera", ev::Inbound{3}, false, CameraHelperKind::Positioned, Want::Row,
       Focus{DefaultFocus{}}, 0.0f},
      {"inbound without people reframes play", ev::Inbound{3}, true, CameraHelperKind::Positioned,
       Want::Positioned, Focus{DefaultFocus{}}, 0.0f},
      {"special move blends to a tight spot", ev::Brevanto{1, 1}, false, CameraHelperKind::Row, Want::Blend,
       std::nullopt, 0.0f},
      {"special move without people cuts", ev::Brevanto{1, 1}, true, CameraHelperKind::Row, Want::Positioned,
       Focus{DefaultFocus{}}, 0.0f},
      {"cancel shakes", ev::Cancel{0}, false, CameraHelperKind::Row, Want::Row, std::nullopt, 0.5f},
      {"pocket shakes the row camera", ev::Pocket{0}, false, CameraHelperKind::Row, Want::Row, std::nullopt,
       0.5f},
  };
  for (const Case& c : table) {
    Match m;
    m.cam.opening_pending = 0;
    m.no_people = c.nobody;
    m.world.ball.state = ball::Held{1};
    m.tick();
    // The inbound rows start from a courtside shot of player 4 with another shot pending, so they
    // show both being undone: the focus goes back to play and the pending shot is dropped.
    if (c.before == CameraHelperKind::Positioned) {
      m.cam.manager.select_courtside(false, 0, std::size_t{4});
      m.cam.shot_pending = 1;
    }
    m.events.push_back(c.event);
    m.tick();
    const auto kind = c.helper == Want::Row          ? CameraHelperKind::Row
                      : c.helper == Want::Positioned ? CameraHelperKind::Positioned
                                                     : CameraHelperKind::Blend;
    EXPECT_EQ(m.cam.helper, kind) << c.name;
    if (c.focus) {
      const Focus& f =
          kind == CameraHelperKind::Row ? m.cam.manager.row_focus : m.cam.manager.positioned_focus;
      EXPECT_EQ(f, *c.focus) << c.name;
    }
    if (c.shake > 0.0f) {
      EXPECT_EQ(m.cam.manager.row.shake.amplitude, c.shake) << c.name;
    }
    if (c.event.get_if<ev::Inbound>()) {
      EXPECT_EQ(m.cam.shot_pending, 0) << c.name;
    }
    if (c.event.get_if<ev::Brevanto>()) {
      EXPECT_EQ(m.cam.courtside_variant, 1) << c.name;
      EXPECT_LE(m.cam.manager.frame_height, 5.0f) << c.name;
      if (kind == CameraHelperKind::Blend) {
        EXPECT_EQ(m.cam.manager.blend->to_kind, CameraHelperKind::Positioned);
        EXPECT_EQ(m.cam.manager.blend->ticks_left, 29u);
      }
    }
  }
  // A level-2 special move the world stages itself only waits for its staged camera.
  Match staged;
  staged.cam.opening_pending = 0;
  staged.tick();
  // With a staged sequence in the world, the level-2 move sets only special_cut. The row camera
  // stays and no courtside variant is chosen, unlike the level-1 rows above.
  staged.world.staged.sequence = kovo_sim::brevanto::Sequence{};
  staged.events.push_back(ev::Brevanto{1, 2});
  staged.tick();
  EXPECT_EQ(staged.cam.special_cut, 1);
  EXPECT_EQ(staged.cam.courtside_variant, 0);
  EXPECT_EQ(staged.cam.helper, CameraHelperKind::Row);
}

TEST(CameraShots, AnInboundToAPersonsSideCutsToTheInboundShotOnce) {
  Match m;
  m.cam.opening_pending = 0;
  m.persons[0] = 1;
  m.world.possession = 0;
  m.tick();
  m.tick();  // a live tick stores the restart plan
  m.world.restart = 1;
  m.tick();
  EXPECT_EQ(m.cam.inbound_watch, 1);
  const auto plan = m.world.restart_plan_values();
  // Entries 1 and 2 of the plan are the inbounder and the player to be watched. They are capped at
  // 2 so that they stay inside team 0, whose players are 0 to 2.
  const std::size_t inbounder = static_cast<std::size_t>(std::min<std::uint64_t>(plan[1], 2));
  const std::size_t watched = static_cast<std::size_t>(std::min<std::uint64_t>(plan[2], 2));
  // The shot does not come on the tick the inbounder first has the ball but on the one after,
  // which is why the row camera is checked between the two ticks.
  m.world.ball.state = ball::Held{inbounder};
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Row);
  m.tick();
  // The expected spot is worked out from the rules' own function, with team 0's foot sizes taken
  // from each player's reach. Team 1 keeps the filler value 6.5.
  kovo_sim::rules::restart::Feet feet{};
  for (auto& team : feet) team = {6.5f, 6.5f, 6.5f};
  for (std::size_t k = 0; k < 3; ++k) feet[0][k] = m.world.players[k].reach / 1.5694f;
  const std::array<std::size_t, 3> slots{m.cam.restart_plan[1], m.cam.restart_plan[2], m.cam.restart_plan[3]};
  const auto spot =
      kovo_sim::rules::restart::spot_at(static_cast<std::size_t>(plan[0]), slots, 0, 0, 0, feet);
  const float x = spot.position[0], z = spot.position[2];
  // The plan of a fresh world puts the inbounder's spot inside the side lines.
  ASSERT_LT(std::fabs(z), 26.5f);
  ASSERT_EQ(m.cam.helper, CameraHelperKind::Positioned);
  // The eye stands 7.5 ft further from centre court than the spot, 12 ft up and 3 ft to one side,
  // with the side swapping with the end. A spot at x = 40, z = 10 gives (47.5, 12, 7); one at x =
  // -40, z = 10 gives (-47.5, 12, 13).
  EXPECT_EQ(m.cam.manager.eye, (Vec3{x > 0 ? x + 7.5f : x - 7.5f, 12.0f, x > 0 ? z - 3.0f : z + 3.0f}));
  EXPECT_EQ(m.cam.manager.frame_height, 6.75f);
  EXPECT_EQ(m.cam.manager.positioned_focus, (Focus{watched}));
  EXPECT_TRUE(m.cam.inbound_reacted);
  // Only once per watch; and not for a side nobody plays.
  m.cam.manager.helper = CameraHelperKind::Row;
  m.tick();
  m.tick();
  EXPECT_EQ(m.cam.helper, CameraHelperKind::Row);

  Match computer;
  computer.cam.opening_pending = 0;
  computer.tick();
  computer.tick();
  computer.world.restart = 1;
  computer.tick();
  computer.world.ball.state = ball::Held{inbounder};
  computer.tick();
  computer.tick();
  EXPECT_EQ(computer.cam.helper, CameraHelperKind::Row);
  // The watch is used up even when nobody plays the side, so the missing shot is a decision and
  // not a reaction still to come.
  EXPECT_TRUE(computer.cam.inbound_reacted);
}

// The cameras share nothing, so they can stay equal only if every choice, random ones included,
// comes from the state inside ActiveCamera and the inputs.
TEST(CameraShots, TwoCamerasFedAlikeChooseTheSameShots) {
  Match a, b;
  a.no_people = b.no_people = true;
  for (std::uint64_t t = 0; t < 400; ++t) {
    for (Match* m : {&a, &b}) {
      auto& w = m->world;
      // A cycle lasts 50 ticks: 30 with a holder, who is off the floor for ticks 21 to 29, then 20
      // with a shot in the air. The holder changes each cycle, so 400 ticks make eight cycles and
      // come round to players 0 and 1 again.
      const std::size_t who = (t / 50) % 6;
      if (t % 50 < 30) {
        w.ball.state = ball::Held{who};
        w.players[who].height = t % 50 > 20 ? 1.0f : 0.0f;
      } else {
        w.ball.state = ball::Shot{};
        w.ball.position = {static_cast<float>(t % 50), 10.0f, 2.0f};
      }
      m->replay = t % 100 > 80;
      if (t % 50 == 45) m->events.push_back(ev::Score{who / 3, who, 2, Basket::brevanto(0, false, true)});
      if (t % 70 == 0) m->events.push_back(ev::ShotClockViolation{0});
      m->tick();
    }
    ASSERT_EQ(a.cam, b.cam) << t;
  }
  // The random state must have moved from its start. Otherwise equal cameras would say nothing
  // about the random choices.
  EXPECT_NE(a.cam.manager.random, NativeWideRandom{});
}

TEST(CameraStepSystem, DirectsOnlyWhileTheGameIsNotPaused) {
  engine::App app;
  app.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
  app.insert_resource(ActiveCamera{});
  kovo_game::game::Paused paused;
  paused.frozen = true;
  app.insert_resource(paused);
  // The pause check belongs to the camera_step wrapper and not to step_camera, so it has to be
  // tested through the schedule. The tests below call step_camera directly and need no Paused
  // resource.
  app.add_systems(engine::FixedUpdate, kovo_game::game::camera_step(engine::system(step_camera)));
  app.run_schedule(engine::FixedUpdate);
  EXPECT_FALSE(app.world().resource<ActiveCamera>().last.recorded());
  app.world().resource_mut<kovo_game::game::Paused>().frozen = false;
  app.run_schedule(engine::FixedUpdate);
  const ActiveCamera& cam = app.world().resource<ActiveCamera>();
  EXPECT_TRUE(cam.last.recorded());
  EXPECT_EQ(cam.helper, CameraHelperKind::Positioned);
  EXPECT_EQ(cam.eye, (Vec3{-4.1f, 0.5f, -15.0f}));
}

// A match world, a fresh camera past its opening shot and the figure of player 1 with a rig
// whose head bone (21) and chest bone (10) stand where the test puts them.
struct SystemRig {
  engine::World world;
  SystemRig() {
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    ActiveCamera cam;
    cam.opening_pending = 0;
    world.insert_resource(cam);
    const engine::Entity root = world.spawn(engine::Transform{}, engine::GlobalTransform{}, SimPlayer{1});
    kovo_render::animation::Rig rig;
    // 22 bones, so that index 21, the head, is the last. All but the head and chest stay at the
    // origin.
    for (std::size_t b = 0; b < 22; ++b) {
      engine::GlobalTransform g;
      const glm::vec3 at = b == 21   ? glm::vec3(-6.0f, 6.0f, 0.25f)
                           : b == 10 ? glm::vec3(-6.0f, 4.5f, 0.0f)
                                     : glm::vec3(0);
      // The fourth column of a glm matrix holds the translation, so this places the bone in the
      // world without turning or scaling it.
      g.matrix[3] = glm::vec4(at, 1.0f);
      rig.bones.push_back(world.spawn(g));
    }
    world.insert(root, rig);
  }
  ActiveCamera& cam() { return world.resource_mut<ActiveCamera>(); }
};

TEST(CameraStepSystem, TheFiguresBonesFrameThePositionedShot) {
  SystemRig r;
  r.cam().manager.select_courtside(false, 0, std::size_t{1});
  r.cam().manager.frame_height = 4.0f;
  // The same split by frame height as in the positioned test, but with the body points now found
  // by the system: player 1's figure, its rig, then the bones' global transforms.
  step_camera(r.world);
  EXPECT_EQ(r.cam().manager.target, (Vec3{-6.0f, 6.0f, 0.25f}));
  r.cam().manager.frame_height = 19.0f;
  step_camera(r.world);
  EXPECT_EQ(r.cam().manager.target, (Vec3{-6.0f, 4.5f, 0.0f}));
}

TEST(CameraStepSystem, ReadsTheEventsSeatsOptionsAndStory) {
  for (const bool demo : {false, true}) {
    SystemRig r;
    step_camera(r.world);
    kovo_game::controls::Control control;
    // A demo counts as having no people although a seat exists, so the special move cuts. With the
    // demo off, the same seat makes it blend.
    control.demo = demo;
    control.seats.emplace_back();
    r.world.insert_resource(std::move(control));
    kovo_game::game::TickEvents events;
    events.events.push_back(ev::Brevanto{1, 1});
    r.world.insert_resource(std::move(events));
    // step_camera leaves the simulation alone, so the counter is moved on by hand, as tick() does
    // for Match.
    ++r.world.resource_mut<kovo_game::game::Sim>().world.tick;
    step_camera(r.world);
    EXPECT_EQ(r.cam().helper, demo ? CameraHelperKind::Positioned : CameraHelperKind::Blend) << demo;
    EXPECT_EQ(r.cam().courtside_variant, 1);
  }
  SystemRig r;
  kovo_game::options::Options o;
  o.bytes[14] = 2;
  r.world.insert_resource(o);
  step_camera(r.world);
  EXPECT_EQ(r.cam().row_option, 2u);
  EXPECT_EQ(r.cam().manager.row.y, 22.0f);
  kovo_game::story::Running league;
  // The league game with two seats overrides the option set above: row 2 before, row 5 after.
  league.context = kovo_game::story::LeagueGame{};
  r.world.insert_resource(league);
  kovo_game::setup::MatchSetup setup;
  setup.seats.resize(2);
  r.world.insert_resource(std::move(setup));
  step_camera(r.world);
  EXPECT_EQ(r.cam().row_option, 5u);
}

// The set-up's court and the court table's names are compared ignoring case on both sides: the
// record is found all the same, and a court of kind 0 gives every courtside shot its line at
// z = -35 (elsewhere the shot backs up to 9 ft further).
TEST(CameraStepSystem, TheCourtIsFoundWhateverTheCaseOfItsName) {
  for (const char* court : {"PIER01", "pier01", "Pier01", "pier02"}) {
    SystemRig r;
    kovo_testkit::IsoBuilder image;
    // The Disc resource needs an opened image, so a minimal one with a single one-byte file is
    // built in memory. The court lookup uses only the courts list filled in below.
    image.add_file("/EMPTY.BIN", std::vector<std::uint8_t>{0});
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image.build().bytes));
    ASSERT_TRUE(iso) << iso.error();
    kovo_game::setup::Disc disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    kovo_assets::db::Court pier;
    pier.archive = "Pier01";
    pier.column4 = 0;
    disc.courts = {pier};
    r.world.insert_resource(std::move(disc));
    kovo_game::setup::MatchSetup setup;
    setup.court = court;
    r.world.insert_resource(std::move(setup));
    step_camera(r.world);
    kovo_game::game::TickEvents events;
    // A violation by the team without the ball forces a courtside shot, which is where the court's
    // line shows in the eye's z.
    events.events.push_back(ev::ShotClockViolation{1});
    r.world.insert_resource(std::move(events));
    ++r.world.resource_mut<kovo_game::game::Sim>().world.tick;
    step_camera(r.world);
    ASSERT_EQ(r.cam().helper, CameraHelperKind::Positioned) << court;
    const bool found = std::string_view(court) != "pier02";
    // Both directions are checked at once: the three spellings of the listed court must give
    // exactly -35, and pier02, which is not in the table, must not.
    EXPECT_EQ(r.cam().manager.eye[2] == -35.0f, found) << court << " " << r.cam().manager.eye[2];
  }
}

TEST(CameraStepSystem, TheIntrosStagedCameraFramesItsAttachedActor) {
  struct Case {
    std::uint8_t attached;
    std::uint8_t bone;
    std::size_t timeline;
  };
  // In order: attached to the head, attached to the root, not attached, and a timeline index past
  // the single timeline loaded.
  for (const Case c : {Case{1, 1, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{1, 1, 1}}) {
    SystemRig r;
    kovo_assets::timeline::Camera shot;
    shot.values = {1.0f, 5.0f, -20.0f, 0.0f, 1.0f, 0.0f, 60.0f, 180.0f};
    shot.word_32 = 0;  // role slot 0
    shot.byte_35 = c.attached;
    shot.bytes_37 = {c.bone, 0, 0};
    kovo_assets::timeline::Timeline timeline;
    timeline.frames = 100;
    timeline.records.push_back({kovo_assets::timeline::Kind::Camera, 0, 0, shot});
    kovo_game::setup::GameClips clips;
    clips.bank.timelines.push_back(timeline);
    r.world.insert_resource(std::move(clips));
    kovo_game::intro::MatchIntro intro;
    intro.current = kovo_game::intro::Part{};
    // Role slot 0, which the camera record names, is bound to player 1, the one player SystemRig
    // gives a figure. Without the binding there would be nobody to attach the camera to.
    intro.current->binding[0] = 1;
    intro.current->timeline = c.timeline;
    intro.clock = 10.0f;
    r.world.insert_resource(std::move(intro));
    step_camera(r.world);
    const ActiveCamera& cam = r.cam();
    if (c.timeline != 0) {
      // No such timeline: no staged camera.
      EXPECT_EQ(cam.helper, CameraHelperKind::Row);
      continue;
    }
    ASSERT_EQ(cam.helper, CameraHelperKind::Staged);
    EXPECT_EQ(cam.eye, (Vec3{1.0f, 5.0f, -20.0f}));
    EXPECT_EQ(cam.lens, CameraLens::scalar(staged_lens(60.0f, 0.33f)));
    // The tangent of half the 60-degree field of view, tan 30 = 0.57735, as a check that does not
    // go through staged_lens.
    EXPECT_NEAR(cam.lens.value, 0.57735f, 1e-6f);
    EXPECT_EQ(cam.roll, 0.0f);
    // Player 1's figure stands at the origin, his head bone 6 ft up, his root bone at the floor.
    const Vec3 at{0.0f, c.bone == 1 ? 6.0f : 0.0f, 0.0f};
    const Vec3 want =
        c.attached != 0 ? attached_target(cam.eye, {0.0f, 1.0f, 0.0f}, at) : Vec3{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(cam.target, want) << int{c.attached} << int{c.bone};
  }
}

// A timeline whose one camera record shows from frame 0 for camera choice `camera`.
kovo_assets::timeline::Timeline one_shot_timeline(Vec3 eye) {
  kovo_assets::timeline::Camera shot;
  // The eye is the only part that varies; the target (0, 1, 0), the 60-degree view and the upright
  // roll of 180 are the same for every timeline made here.
  shot.values = {eye[0], eye[1], eye[2], 0.0f, 1.0f, 0.0f, 60.0f, 180.0f};
  kovo_assets::timeline::Timeline timeline;
  timeline.frames = 100;
  timeline.records.push_back({kovo_assets::timeline::Kind::Camera, 0, 0, shot});
  return timeline;
}

TEST(CameraStagedSource, TheTapesRerunComesBeforeTheStagingOfTheWorldAndIntro) {
  using kovo_sim::replay::StagedReplay;
  const kovo_sim::World w = kovo_game_test::six_player_world();
  kovo_game::intro::MatchIntro intro;
  intro.current = kovo_game::intro::Part{};
  intro.current->binding[2] = 4;
  intro.current->timeline = 5;
  intro.clock = 12.0f;
  kovo_game::tape::Tape tape;
  EXPECT_FALSE(staged_source(nullptr, w, nullptr)) << "neither staged nor re-run";
  EXPECT_FALSE(staged_source(&tape, w, nullptr)) << "a tape without a re-run";

  const auto from_intro = staged_source(&tape, w, &intro);
  ASSERT_TRUE(from_intro);
  EXPECT_EQ(from_intro->timeline, 5u);
  EXPECT_EQ(from_intro->time, 12.0f);
  EXPECT_EQ(from_intro->actors[2], std::optional<std::size_t>(4));

  StagedReplay rerun;
  rerun.script = 3;
  rerun.clock = 42.5f;
  rerun.camera = 2;
  rerun.mirrored = true;
  tape.staged = rerun;
  // The casts give both entries one type, which the braced list needs: a bare nullptr and the
  // address of a non-const object would not agree. The loop shows that timeline, time, camera and
  // mirroring come from the re-run alone, while the role bindings still come from the intro if
  // there is one.
  for (const kovo_game::intro::MatchIntro* in : {static_cast<const kovo_game::intro::MatchIntro*>(nullptr),
                                                 static_cast<const kovo_game::intro::MatchIntro*>(&intro)}) {
    const auto s = staged_source(&tape, w, in);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->timeline, 3u);
    EXPECT_EQ(s->time, 42.5f);
    EXPECT_EQ(s->camera, 2u);
    EXPECT_TRUE(s->mirrored);
    // The roles are bound as the shown world's staging binds them.
    EXPECT_EQ(s->actors[2], in != nullptr ? std::optional<std::size_t>(4) : std::nullopt);
  }
  tape.staged->phase = StagedReplay::Phase::Finished;
  EXPECT_EQ(staged_source(&tape, w, &intro), from_intro) << "a finished re-run shows nothing more";
}

TEST(CameraStepSystem, TheTapesRerunShowsItsStagedCameraUntilItFinishes) {
  SystemRig r;
  kovo_game::setup::GameClips clips;
  // Each timeline's eye has its own index as x, so the eye alone tells which script was shown:
  // script 3 gives x = 3, script 1 gives x = 1.
  for (int i = 0; i < 4; ++i) clips.bank.timelines.push_back(one_shot_timeline({float(i), 7.0f, -25.0f}));
  r.world.insert_resource(std::move(clips));
  step_camera(r.world);
  ASSERT_EQ(r.cam().helper, CameraHelperKind::Row);

  kovo_game::tape::Tape tape;
  tape.staged = kovo_sim::replay::StagedReplay{};
  tape.staged->script = 3;
  tape.staged->clock = 20.0f;
  r.world.insert_resource(std::move(tape));
  step_camera(r.world);
  EXPECT_EQ(r.cam().helper, CameraHelperKind::Staged);
  EXPECT_EQ(r.cam().eye, (Vec3{3.0f, 7.0f, -25.0f}));

  r.world.resource_mut<kovo_game::tape::Tape>().staged->script = 9;  // past the timelines
  step_camera(r.world);
  // The row camera is back within the same step and without a blend. This test never sets
  // special_cut, the mark that gave the blend in the staged camera test above.
  EXPECT_EQ(r.cam().helper, CameraHelperKind::Row) << "no such timeline: no staged camera";

  r.world.resource_mut<kovo_game::tape::Tape>().staged->script = 1;
  step_camera(r.world);
  EXPECT_EQ(r.cam().eye, (Vec3{1.0f, 7.0f, -25.0f}));
  r.world.resource_mut<kovo_game::tape::Tape>().staged->phase =
      kovo_sim::replay::StagedReplay::Phase::Finished;
  step_camera(r.world);
  EXPECT_EQ(r.cam().helper, CameraHelperKind::Row);
}

TEST(CameraStepSystem, TheReplayTasksDoneByteEndsTheSpecialMovesCamera) {
  for (const bool done : {false, true}) {
    SystemRig r;
    step_camera(r.world);
    r.cam().manager.courtside_variant = 1;
    kovo_game::tape::BrevantoTask task;
    task.task = kovo_sim::replay::BrevantoTask{};
    task.task->done = done;
    r.world.insert_resource(std::move(task));
    step_camera(r.world);
    // A finished task clears the variant and the camera blends away in the same step. An
    // unfinished one leaves both the variant and the row camera as they were.
    EXPECT_EQ(r.cam().courtside_variant, done ? 0 : 1) << done;
    EXPECT_EQ(r.cam().helper, done ? CameraHelperKind::Blend : CameraHelperKind::Row) << done;
  }
  // A task resource without a task reads as not done.
  SystemRig r;
  step_camera(r.world);
  r.cam().manager.courtside_variant = 1;
  // The resource exists but its inner task is empty, so the done byte may be read only after
  // checking that there is a task.
  r.world.insert_resource(kovo_game::tape::BrevantoTask{});
  step_camera(r.world);
  EXPECT_EQ(r.cam().courtside_variant, 1);
}

}  // namespace
}  // namespace camera_step_test

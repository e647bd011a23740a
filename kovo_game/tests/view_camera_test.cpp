/*
 * Checks the match camera from its starting values to the picture on screen. ActiveCamera is the
 * shared resource: it holds the eye, target, lens and roll, which follow_camera copies to the
 * spawned sideline camera, and cull_scenery reads its eye to decide which scenery to hide.
 * spawn_camera queues its work, so the commands must be flushed before the other two have anything
 * to act on. Between these tests the pure helpers are checked, which turn a staged camera record,
 * a lens or the picture options into plain numbers.
 */
#include <cmath>
#include <limits>

#include "engine/draw/render.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"

#include <gtest/gtest.h>

namespace view_camera_test {
namespace {

using namespace kovo_game::view;

TEST(ViewCamera, ANewMatchStartsFromTheSameCamera) {
  const ActiveCamera c;
  EXPECT_EQ(c.helper, CameraHelperKind::Row);
  EXPECT_EQ(c.lens, CameraLens::scalar(0.33f));
  EXPECT_EQ(c.eye, (Vec3{0, 16, -38}));
  EXPECT_EQ(c.target, (Vec3{0, 0, 0}));
  EXPECT_EQ(c.manager.row.y, 12.0f);
  EXPECT_EQ(c.manager.row.z, -30.0f);
  EXPECT_EQ(c.manager.row.lens, 0.33f);
  EXPECT_EQ(c.manager.random, NativeWideRandom{});
  EXPECT_FALSE(c.manager.blend);
  EXPECT_EQ(c.opening_pending, 1);
  EXPECT_FALSE(c.last.recorded());
  ActiveCamera d;
  // The dice are a fixed sequence: state x 1103515245 + 12345, kept to 32 bits. Starting from 1
  // the first roll is 1103515245 + 12345 = 1103527590, so matches repeat the same rolls.
  EXPECT_EQ(d.roll_dice(), 1103527590u);
  EXPECT_EQ(d.roll_dice(), 2524885223u);
}

TEST(ViewCamera, SpawnsTheSidelineCameraAndTheFlatCameraBelowIt) {
  engine::World w;
  engine::Commands commands(w);
  const engine::Entity flat = spawn_camera(commands);
  // Until the flush the spawned entities and the ActiveCamera resource do not exist.
  w.flush();
  ASSERT_TRUE(w.has_resource<ActiveCamera>());
  EXPECT_EQ(w.resource<ActiveCamera>(), ActiveCamera{});
  std::size_t n = 0;
  engine::Query<const engine::Camera&, const engine::Projection&, const engine::Transform&,
                const engine::DespawnOnExit<kovo_game::Screen>&, engine::With<SidelineCamera>>(w)
      .each([&](const engine::Camera& c, const engine::Projection& p, const engine::Transform& t,
                const engine::DespawnOnExit<kovo_game::Screen>&) {
        // Counts the matches, because a query that finds nothing would skip the checks inside it
        // and pass.
        ++n;
        ASSERT_NE(p.perspective(), nullptr);
        EXPECT_FLOAT_EQ(p.perspective()->fov, 3.14159265f / 4.0f);
        EXPECT_EQ(p.perspective()->near, 0.5f);
        EXPECT_EQ(p.perspective()->far, 5000.0f);
        // The spawned pose is not ActiveCamera's eye of (0, 16, -38); that one arrives with
        // follow_camera. From here the view direction (0, -21, 52) leads to the point (0, 3, 0).
        EXPECT_EQ(t.translation, glm::vec3(0, 24, -52));
        const glm::vec3 forward = t.rotation * glm::vec3(0, 0, -1);
        const glm::vec3 want = glm::normalize(glm::vec3(0, -21, 52));
        EXPECT_NEAR(glm::dot(forward, want), 1.0f, 1e-6f);
        EXPECT_GT(c.order, w.get<engine::Camera>(flat)->order);
      });
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(w.has<engine::Camera2d>(flat));
  EXPECT_EQ(w.get<engine::Camera>(flat)->clear.kind, engine::ClearConfig::Kind::None);
}

TEST(ViewStagedCamera, ReadsTheRecordsValuesAndBytes) {
  kovo_assets::timeline::StagedCamera c;
  // The eight values are the eye, the target, the field of view and the roll, in that order.
  c.values = {1, 2, 3, 4, 5, 6, 40, 200};
  // 0xFFFF in the 16-bit word reads as slot -1, while small values such as 6 come through
  // unchanged.
  c.word_32 = 0xFFFF;
  c.byte_35 = 1;
  // The bone is the first byte alone; the 9s would show if another were read.
  c.bytes_37 = {1, 9, 9};
  EXPECT_EQ(staged_eye(c), (Vec3{1, 2, 3}));
  EXPECT_EQ(staged_target(c), (Vec3{4, 5, 6}));
  EXPECT_EQ(staged_fov_degrees(c), 40.0f);
  EXPECT_EQ(staged_roll_degrees(c), 200.0f);
  EXPECT_EQ(staged_slot(c), -1);
  EXPECT_TRUE(staged_attached(c));
  EXPECT_EQ(staged_bone(c), 1);
  c.word_32 = 6;
  EXPECT_EQ(staged_slot(c), 6);
}

TEST(ViewStagedCamera, LensAndRollFromDegrees) {
  // 0 degrees gives lens 1, the same as 90, instead of the fallback. Other accepted angles give
  // the tangent of half the angle, so 40 degrees gives tan(20).
  EXPECT_EQ(staged_lens(0.0f, 0.33f), 1.0f);
  EXPECT_FLOAT_EQ(staged_lens(90.0f, 0.33f), 1.0f);
  EXPECT_FLOAT_EQ(staged_lens(40.0f, 0.33f), std::tan(20.0f * 0.017453292f));
  // Angles that are too small, over 180, negative or not a number keep the lens passed in. The
  // last needs care, since comparisons with NaN are false.
  EXPECT_EQ(staged_lens(0.5f, 0.4f), 0.4f);
  EXPECT_EQ(staged_lens(181.0f, 0.4f), 0.4f);
  EXPECT_EQ(staged_lens(-10.0f, 0.4f), 0.4f);
  EXPECT_EQ(staged_lens(std::numeric_limits<float>::quiet_NaN(), 0.4f), 0.4f);
  // The record's roll counts from 180 degrees: 180 is level, and 270 is a quarter turn.
  EXPECT_EQ(staged_roll_radians(180.0f), 0.0f);
  EXPECT_FLOAT_EQ(staged_roll_radians(270.0f), 90.0f * 0.017453292f);
}

TEST(ViewStagedCamera, AnAttachedTargetFramesThePointAndStaysFinite) {
  const Vec3 eye{0, 10, -20};
  // No sideways offset: the target is the point itself, raised by the record's height.
  const Vec3 straight = attached_target(eye, {0, 2, 0}, {6, 3, 4});
  EXPECT_NEAR(straight[0], 6.0f, 1e-5f);
  // The height is the point's plus the record's, 3 + 2 = 5; the eye's height of 10 plays no part.
  EXPECT_EQ(straight[1], 5.0f);
  EXPECT_NEAR(straight[2], 4.0f, 1e-5f);
  // Straight above the point, and an offset beyond the distance.
  for (const Vec3& t : {Vec3{3, 0, 0}, Vec3{12, 1, 0}, Vec3{-12, 1, 0}}) {
    // The first point is right under the eye, so the horizontal distance is 0 and there is no
    // direction to divide out. The second is about 20.6 away.
    for (const Vec3& at : {Vec3{0, 0, -20}, Vec3{5, 0, 0}}) {
      const Vec3 r = attached_target(eye, t, at);
      EXPECT_TRUE(std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2])) << t[0] << " " << at[2];
    }
  }
  // The offset keeps its distance from the eye: r = sqrt(d^2 + t.x^2).
  const Vec3 side = attached_target(eye, {3, 0, 0}, {0, 0, 0});
  // The point is 20 from the eye on the ground and the offset is 3 at a right angle, so the target
  // is sqrt(409), about 20.2, away.
  EXPECT_NEAR(std::hypot(side[0] - eye[0], side[2] - eye[2]), std::sqrt(400.0f + 9.0f), 1e-4f);
}

TEST(ViewFollow, FieldOfViewByPictureMode) {
  // A lens that already holds an angle passes through unchanged in both modes; the conversion is
  // for scalar lenses.
  EXPECT_EQ(vertical_fov(CameraLens::fov(0.7f), 0), 0.7f);
  EXPECT_EQ(vertical_fov(CameraLens::fov(0.7f), 2), 0.7f);
  const CameraLens lens = CameraLens::scalar(0.33f);
  const float narrow = vertical_fov(lens, 0), cropped = vertical_fov(lens, 1), wide = vertical_fov(lens, 2);
  EXPECT_NEAR(narrow, 2.0f * std::atan(0.33f), 1e-4f);
  EXPECT_NEAR(wide, narrow, 1e-4f);  // the 4:3 height kept, up to the truncations
  EXPECT_LT(cropped, narrow - 0.05f);
  // Mode 1 keeps the picture's width on a 16:9 screen and gives up height: the half-height 0.33
  // becomes 0.33 x 0.75 = 0.2475, and 0.2475 x 16/9 = 0.33 x 4/3 = 0.44.
  EXPECT_NEAR(std::tan(cropped / 2.0f) * 1.7777778f, std::tan(narrow / 2.0f) * 1.3333334f, 1e-4f);

  kovo_game::options::Options o;
  EXPECT_EQ(picture_mode(&o, nullptr), 0);
  o.bytes[kovo_game::options::byte::WIDESCREEN] = 1;
  EXPECT_EQ(picture_mode(&o, nullptr), 1);
  o.bytes[kovo_game::options::byte::WIDE_PICTURE] = 1;
  EXPECT_EQ(picture_mode(&o, nullptr), 2);
  // An override wins over the saved options, even when it asks for mode 0. Without options the
  // mode is 0 as well.
  const kovo_game::options::PictureOverride flat{0};
  EXPECT_EQ(picture_mode(&o, &flat), 0);
  EXPECT_EQ(picture_mode(nullptr, nullptr), 0);
}

// Spawns the cameras and keeps the sideline one's entity, so a test can change ActiveCamera, call
// follow_camera and read the result.
struct Follow {
  engine::World w;
  engine::Entity camera;
  Follow() {
    engine::Commands commands(w);
    spawn_camera(commands);
    w.flush();
    engine::Query<engine::Entity, engine::With<SidelineCamera>>(w).each(
        [&](engine::Entity e) { camera = e; });
  }
  const engine::Transform& at() { return *w.get<engine::Transform>(camera); }
  ActiveCamera& active() { return w.resource<ActiveCamera>(); }
};

TEST(ViewFollow, TheSidelineCameraTakesThePoseAndItsRoll) {
  Follow f;
  f.active().eye = {0, 12, -30};
  // The target is level with the eye along +x, so the expected forward is x and up stays y.
  f.active().target = {10, 12, -30};
  f.active().lens = CameraLens::scalar(0.33f);
  follow_camera(f.w);
  EXPECT_EQ(f.at().translation, glm::vec3(0, 12, -30));
  EXPECT_NEAR(glm::dot(f.at().rotation * glm::vec3(0, 0, -1), glm::vec3(1, 0, 0)), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::dot(f.at().rotation * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(f.w.get<engine::Projection>(f.camera)->perspective()->fov,
                  vertical_fov(CameraLens::scalar(0.33f), 0));

  // Roll turns the picture about the view axis: forward must stay on x while up moves from y onto
  // z. Which way along z is left open by the absolute value.
  f.active().roll = 3.14159265f / 2.0f;
  follow_camera(f.w);
  const glm::vec3 up = f.at().rotation * glm::vec3(0, 1, 0);
  EXPECT_NEAR(std::fabs(up.z), 1.0f, 1e-6f);  // turned a quarter about the view axis (along x)
  EXPECT_NEAR(glm::dot(f.at().rotation * glm::vec3(0, 0, -1), glm::vec3(1, 0, 0)), 1.0f, 1e-6f);
}

TEST(ViewFollow, KeepsTheLastPoseWhenTheNewOneIsNotFiniteOrHasNoDirection) {
  Follow f;
  f.active().eye = {0, 12, -30};
  f.active().target = {0, 0, 0};
  follow_camera(f.w);
  // A copy, not a reference: at() refers to the live component, which the next follow_camera may
  // change.
  const engine::Transform before = f.at();
  f.active().eye = {std::numeric_limits<float>::quiet_NaN(), 12, -30};
  follow_camera(f.w);
  EXPECT_EQ(f.at().translation, before.translation);
  EXPECT_EQ(f.at().rotation, before.rotation);

  f.active().eye = {1, 2, 3};
  // With the eye on the target there is nothing to look along, and normalising a zero vector would
  // give NaN, so the old rotation stays.
  f.active().target = {1, 2, 3};
  follow_camera(f.w);
  EXPECT_EQ(f.at().rotation, before.rotation);

  // Looking along the up axis makes the usual cross product with up zero, so this direction needs
  // a different up vector to stay finite.
  f.active().target = {1, -20, 3};  // straight down
  follow_camera(f.w);
  const glm::vec3 forward = f.at().rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(f.at().rotation.w));
}

TEST(ViewCulling, HidesTheGroupsAndCrowdPartsOnTheCamerasSide) {
  engine::World w;
  w.insert_resource(ActiveCamera{});
  const engine::Entity left = w.spawn(kovo_render::court::DrawGroup{"aclefb"});
  const engine::Entity bottom = w.spawn(kovo_render::court::DrawGroup{"xcbot"});
  const engine::Entity plain = w.spawn(kovo_render::court::DrawGroup{"floor"});
  const engine::Entity crowd = w.spawn(kovo_render::crowd::CrowdRig{});
  const engine::Entity seats = w.spawn(engine::Name{"seats_clef"});
  // A crowd part is recognised by its parent, the CrowdRig, as well as by its name.
  w.set_parent(seats, crowd);
  const engine::Entity loose = w.spawn(engine::Name{"banner_clef"});

  w.resource<ActiveCamera>().eye = {50, 10, 0};
  cull_scenery(w);
  EXPECT_EQ(*w.get<engine::Visibility>(left), engine::Visibility::Hidden);
  EXPECT_EQ(*w.get<engine::Visibility>(bottom), engine::Visibility::Inherited);
  // A group whose name has no side in it is left alone and is not even given a Visibility.
  EXPECT_EQ(w.get<engine::Visibility>(plain), nullptr);
  EXPECT_EQ(*w.get<engine::Visibility>(seats), engine::Visibility::Hidden);
  EXPECT_EQ(w.get<engine::Visibility>(loose), nullptr);  // not a crowd part

  // The groups swap: the left one must be shown again, not just left as it was, and the bottom one
  // is now hidden.
  w.resource<ActiveCamera>().toss_active = true;
  w.resource<ActiveCamera>().eye = {0, 10, 0};
  cull_scenery(w);
  EXPECT_EQ(*w.get<engine::Visibility>(left), engine::Visibility::Inherited);
  EXPECT_EQ(*w.get<engine::Visibility>(bottom), engine::Visibility::Hidden);

  // Nothing is culled while the staged camera shows.
  w.resource<ActiveCamera>().last.held = 0;
  // The eye and toss_active are unchanged since the bottom group was hidden, so the staged camera
  // alone brings it back.
  w.resource<ActiveCamera>().last.staged_shown = true;
  cull_scenery(w);
  EXPECT_EQ(*w.get<engine::Visibility>(bottom), engine::Visibility::Inherited);
}

}  // namespace
}  // namespace view_camera_test

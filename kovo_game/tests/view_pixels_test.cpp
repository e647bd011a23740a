// The match view drawn in a headless window and read back: the camera's pose and roll, figures
// placed by the player sync, the ball in the holding hand, the people's rings on the floor and
// the scenery culled on the camera's side. Each scene is made of small unlit shapes in flat
// colours, so a pixel's colour says which shape covers it. Pictures are also written for a person
// to look at (view_*.png, where KOVO_TEST_SHOTS names a folder).
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/figures/animation.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace view_pixels_test {
namespace {

using namespace kovo_game::view;
using Rgb = std::array<int, 3>;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// A clip known by its name and length only: 30 empty frames with a state of 0 for each.
std::shared_ptr<const kovo_assets::clip::Clip> clip_of(std::string name) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->name = std::move(name);
  c->rotations.frames.resize(30);
  c->states.assign(30, 0);
  return c;
}

// Each test gets an app with a headless 320 x 240 window, a black background, the six-player
// simulation and the sideline camera, but no systems of the view. A test adds just the systems it
// needs, sets the scene, calls shoot and then compares pixels at points found by pixel_of.
class ViewShot : public testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 320, 240);
    app.insert_resource(engine::ClearColor{engine::Color::black()});
    app.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    engine::World& w = app.world();
    engine::Commands commands(w);
    spawn_camera(commands);
    w.flush();
    camera = *first<SidelineCamera>();
  }
  engine::World& world() { return app.world(); }
  template <class C>
  std::optional<engine::Entity> first() {
    std::optional<engine::Entity> e;
    engine::Query<engine::Entity, engine::With<C>>(world()).each([&](engine::Entity x) {
      if (!e) e = x;
    });
    return e;
  }
  // Only writes the resource. The camera entity takes the pose when follow_camera runs in the next
  // update, so pixel_of answers for the old pose until then.
  ActiveCamera& pose(glm::vec3 eye, glm::vec3 target, float roll = 0.0f) {
    ActiveCamera& a = world().resource_mut<ActiveCamera>();
    a.eye = {eye.x, eye.y, eye.z};
    a.target = {target.x, target.y, target.z};
    a.roll = roll;
    return a;
  }
  // Unlit, so that the pixel read back equals the colour given with no light worked in, and
  // without culling, so that a flat square shows from both sides.
  engine::Handle<engine::StandardMaterial> flat(Rgb c, float alpha = 1.0f) {
    engine::StandardMaterial m;
    m.base_color = engine::LinearColor::from_srgb(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha);
    m.unlit = true;
    m.cull_mode = engine::CullMode::None;
    return world().resource_mut<engine::Assets<engine::StandardMaterial>>().add(m);
  }
  engine::Entity shape(engine::Mesh mesh, Rgb c, engine::Transform at) {
    const auto handle = world().resource_mut<engine::Assets<engine::Mesh>>().add(std::move(mesh));
    return world().spawn(engine::DrawMesh{handle}, engine::DrawMaterial<engine::StandardMaterial>{flat(c)},
                         at, engine::GlobalTransform{}, engine::Visibility::Inherited);
  }
  // A square of half size `half` facing along z, or along x when `sideways`.
  engine::Entity square(glm::vec3 at, float half, Rgb c, bool sideways = false) {
    engine::Transform t = engine::Transform::from_translation(at);
    if (sideways) t.rotation = glm::angleAxis(3.14159265f / 2.0f, glm::vec3(0, 1, 0));
    return shape(engine::Mesh::rectangle(glm::vec2(half)), c, t);
  }
  // Takes two updates. The first runs the systems on the scene as it stands; the screenshot is
  // asked for after it and delivered by the second, so both the picture and the transforms are up
  // to date on return.
  engine::Image shoot(const std::string& name) {
    app.update();
    auto shot = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    if (const auto file = kovo_testkit::shot_path("view_" + name + ".png"))
      (void)engine::write_png(*file, *shot);
    return *shot;
  }
  // The pixel a world point falls on, by the camera's transform from the last update, so it is
  // called after shoot. Fractions are cut off. A point out of view fails the test but gives (0,
  // 0), which lets the remaining checks run.
  glm::ivec2 pixel_of(glm::vec3 point) {
    const auto at = world().get<engine::Camera>(camera)->world_to_viewport(
        *world().get<engine::GlobalTransform>(camera), point);
    EXPECT_TRUE(at) << "not in view";
    return at ? glm::ivec2(*at) : glm::ivec2(0);
  }
  // The point must lie inside the picture: a negative coordinate would turn into a huge unsigned
  // one. Alpha is left out.
  static Rgb at(const engine::Image& shot, glm::ivec2 p) {
    const std::uint8_t* px = shot.pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
    return {px[0], px[1], px[2]};
  }
  // For blended colours, where rounding can shift a channel by a step or two; the flat ones are
  // compared exactly.
  static bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i) {
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
  }

  engine::App app;
  engine::Entity camera;
};

// Takes the same two squares twice and changes only the roll between the pictures. The green
// square moves from the centre's row to its column, while the red one, on the view axis, stays
// put.
TEST_F(ViewShot, TheSidelineCameraLooksAtTheTargetAndTurnsByTheRoll) {
  app.add_systems(engine::Update, follow_camera);
  pose({0, 5, -20}, {0, 5, 0});
  square({0, 5, 0}, 0.5f, kRed);
  square({3, 5, 0}, 0.5f, kGreen);
  const engine::Image upright = shoot("camera_upright");
  const glm::ivec2 centre(160, 120);
  EXPECT_EQ(at(upright, centre), kRed) << "the target at the centre";
  const glm::ivec2 beside = pixel_of({3, 5, 0});
  EXPECT_EQ(at(upright, beside), kGreen);
  EXPECT_NEAR(beside.y, centre.y, 1) << "beside the centre, on its row";
  EXPECT_GT(std::abs(beside.x - centre.x), 20);

  pose({0, 5, -20}, {0, 5, 0}, 3.14159265f / 2.0f);
  const engine::Image rolled = shoot("camera_rolled");
  EXPECT_EQ(at(rolled, centre), kRed);
  const glm::ivec2 turned = pixel_of({3, 5, 0});
  EXPECT_EQ(at(rolled, turned), kGreen);
  EXPECT_NEAR(turned.x, centre.x, 1) << "above or below the centre now";
  EXPECT_GT(std::abs(turned.y - centre.y), 20);
  EXPECT_EQ(at(rolled, beside), kBlack) << "gone from beside the centre";
}

TEST_F(ViewShot, TheFiguresStandWhereThePlayerSyncPutsThemAndGoAfterTheMatch) {
  app.add_systems(engine::Update, engine::chain(sync_players, follow_camera));
  kovo_game::setup::GameClips clips;
  for (const char* name : {"STANDRELAX_ANTICIPATION_01_2", "defensivestand02_faceup", "OUTRO_GENERIC_1_1_L",
                           "OUTRO_GENERIC_2_1_L", "OUTRO_GENERIC_4_2_L"})
    clips.clips.insert(clip_of(name));
  world().insert_resource(std::move(clips));
  auto& w = world().resource_mut<kovo_game::game::Sim>().world;
  w.players[0].position = {-10.0f, 0.0f};
  w.players[3].position = {10.0f, 0.0f};
  pose({0, 4, -30}, {0, 4, 0});
  // Each figure a box 2 ft wide and 6 ft tall standing on its root.
  for (const std::size_t i : {0u, 3u}) {
    // The root carries no mesh, only what sync_players writes to; the box below is its child and
    // takes place and visibility from it.
    const engine::Entity root =
        world().spawn(SimPlayer{i}, engine::Transform{}, engine::GlobalTransform{},
                      engine::Visibility::Inherited, kovo_render::animation::Animator{});
    // Half sizes: 3 up and 3 down from a centre at height 3 puts the foot at 0 and the top at 6.
    const engine::Entity body = shape(engine::Mesh::cuboid({1.0f, 3.0f, 1.0f}), i == 0 ? kRed : kBlue,
                                      engine::Transform::from_translation({0, 3, 0}));
    world().set_parent(body, root);
  }
  const engine::Image shot = shoot("figures");
  for (const float x : {-10.0f, 10.0f}) {
    const glm::ivec2 p = pixel_of({x, 3, 0});
    // The centre of the box, three pixels to either side and six up, as picture rows count
    // downwards.
    for (const glm::ivec2 d : {glm::ivec2(0, 0), glm::ivec2(-3, 0), glm::ivec2(3, 0), glm::ivec2(0, -6)})
      EXPECT_EQ(at(shot, p + d), x < 0 ? kRed : kBlue) << x << " " << d.x << "," << d.y;
  }
  EXPECT_EQ(at(shot, pixel_of({0, 3, 0})), kBlack) << "nothing between them";

  // The sync hides only the roots; the boxes go with them because their own visibility is
  // inherited.
  w.restart = 2;  // over, no replay to come
  const engine::Image after = shoot("figures_after");
  for (const float x : {-10.0f, 10.0f}) EXPECT_EQ(at(after, pixel_of({x, 3, 0})), kBlack) << x;
}

// Shows that the ball follows the bone and not the player: the root stands at x -2, the hand at -2
// + 4 = 2.
TEST_F(ViewShot, TheBallSitsInTheRightHand) {
  app.add_systems(engine::Update, engine::chain(sync_ball, follow_camera));
  world().insert_resource(kovo_game::setup::HandJoint{kRightHand});
  auto& w = world().resource_mut<kovo_game::game::Sim>().world;
  w.ball.state = kovo_sim::ball::Held{0};
  w.players[0].action = kovo_sim::body::player::Layup{};
  pose({0, 5, -20}, {0, 5, 0});
  // Player 0's rig: every bone at the root but the right hand, 2 ft to his right, 5 ft up.
  const engine::Entity root =
      world().spawn(SimPlayer{0}, engine::Transform::from_translation({-2, 0, 0}), engine::GlobalTransform{},
                    engine::Visibility::Inherited, kovo_render::animation::Animator(clip_of("jumpshot_r_3")));
  kovo_render::animation::Rig rig;
  // The index in the rig is the bone's number, so all 22 are added in order; the others stay at
  // the root, where a ball on the wrong bone would show.
  for (std::size_t b = 0; b < 22; ++b) {
    const glm::vec3 local = b == kRightHand ? glm::vec3(4, 5, 0) : glm::vec3(0);
    const engine::Entity bone =
        world().spawn(engine::Transform::from_translation(local), engine::GlobalTransform{});
    world().set_parent(bone, root);
    rig.bones.push_back(bone);
  }
  world().insert(root, rig);
  // A cube in place of a ball: its half size of 0.46875 around x 2.4 reaches from 1.93 to 2.87 and
  // so covers the hand's x of 2.
  const engine::Entity ball = shape(engine::Mesh::cuboid(glm::vec3(0.46875f)), kWhite, engine::Transform{});
  world().insert(ball, BallView{});
  app.update();  // the bones' global transforms exist from this frame on
  const engine::Image shot = shoot("ball_in_hand");
  // The hand is at (2, 5, 0); the ball sits 0.4 ft along the hand's x and one radius to its side.
  const glm::vec3 placed = world().get<engine::Transform>(ball)->translation;
  EXPECT_NEAR(placed.x, 2.4f, 1e-5f);
  EXPECT_EQ(placed.y, 5.0f);
  EXPECT_EQ(placed.z, w.ball.radius);
  EXPECT_EQ(at(shot, pixel_of({2, 5, 0})), kWhite) << "at the hand bone's projection";
  EXPECT_EQ(at(shot, pixel_of({0, 5, 0})), kBlack);
}

TEST_F(ViewShot, EachPersonsRingLiesUnderHisPlayerInHisColour) {
  app.add_systems(engine::Update, engine::chain(sync_indicator, follow_camera));
  auto& w = world().resource_mut<kovo_game::game::Sim>().world;
  w.players[0].position = {-8.0f, 0.0f};
  w.players[3].position = {8.0f, 0.0f};
  kovo_game::controls::Control control;
  for (std::size_t n = 0; n < 2; ++n) {
    control.seats.emplace_back();
    control.seats.back().person = n;
    control.seats.back().player = n * 3;
  }
  world().insert_resource(std::move(control));
  {
    engine::Commands commands(world());
    spawn_indicator(commands, world().resource_mut<engine::Assets<engine::Mesh>>(),
                    world().resource_mut<engine::Assets<engine::StandardMaterial>>());
    world().flush();
  }
  // A grey floor under it all, the camera high above centre court looking down the court.
  constexpr Rgb kFloor{51, 51, 51};
  // At height 0, just below the rings at 0.05. The floor is 51 / 255 = 0.2 in each channel, the
  // value the blend below counts on.
  shape(engine::Mesh::plane(glm::vec2(40.0f)), kFloor, engine::Transform{});
  pose({0, 30, -20}, {0, 0, 0});
  const engine::Image shot = shoot("rings");
  for (std::size_t k = 0; k < 2; ++k) {
    const float x = k == 0 ? -8.0f : 8.0f;
    const auto& c = kIndicatorColours[k];
    Rgb want{};
    for (int i = 0; i < 3; ++i) {
      // The floor showing through the ring is mixed in display values, not linear light. With an
      // alpha of 0.85 a full channel gives 0.85 + 0.15 x 0.2 = 0.88, or 224 of 255.
      want[i] =
          static_cast<int>(std::lround((kIndicatorAlpha * c[i] + (1.0f - kIndicatorAlpha) * 0.2f) * 255.0f));
    }
    // 1.5 beside the player is on the band of the ring; the player's own spot is in its hole.
    const Rgb ring = at(shot, pixel_of({x + 1.5f, 0.05f, 0}));
    EXPECT_TRUE(near(ring, want)) << k << ": " << ring[0] << " " << ring[1] << " " << ring[2];
    EXPECT_EQ(at(shot, pixel_of({x, 0, 0})), kFloor) << "the ring's hole";
  }

  // During the intro's staged part the rings go.
  kovo_game::intro::MatchIntro intro;
  // An empty part is enough: the rings go as soon as a current part is set.
  intro.current = kovo_game::intro::Part{};
  world().insert_resource(std::move(intro));
  const engine::Image staged = shoot("rings_staged");
  for (const float x : {-6.5f, 9.5f}) EXPECT_EQ(at(staged, pixel_of({x, 0, 0})), kFloor) << x;
}

// The camera at x 50 hides side 1, which is aclefb's bit, while xcbot has bit 8 and stays. Culling
// comes after follow_camera in the chain, so it can go by this frame's camera.
TEST_F(ViewShot, TheSceneryOnTheCamerasSideIsCulled) {
  app.add_systems(engine::Update, engine::chain(follow_camera, cull_scenery));
  // Turned to face along x, as the camera looks along that axis and would see a square facing z
  // edge on.
  const engine::Entity left = square({0, 5, -3}, 1.0f, kRed, true);
  world().insert(left, kovo_render::court::DrawGroup{"aclefb"});
  const engine::Entity bottom = square({0, 5, 3}, 1.0f, kGreen, true);
  world().insert(bottom, kovo_render::court::DrawGroup{"xcbot"});
  pose({50, 5, 0}, {0, 5, 0});
  const engine::Image shot = shoot("culled");
  EXPECT_EQ(*world().get<engine::Visibility>(left), engine::Visibility::Hidden);
  EXPECT_EQ(at(shot, pixel_of({0, 5, -3})), kBlack) << "the left end's group is gone";
  EXPECT_EQ(at(shot, pixel_of({0, 5, 3})), kGreen) << "the bottom side's group is drawn";
}

}  // namespace
}  // namespace view_pixels_test

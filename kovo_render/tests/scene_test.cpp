// Figures, shadows and courts drawn into the offscreen window: each test spawns a small scene
// through the spawners and checks pixels of a screenshot.
#include <memory>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/player.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_render/tests/clips.hpp"

#include <gtest/gtest.h>

namespace scene_test {
namespace {

namespace qwml = kovo_assets::qwml;
using kovo_assets::ssh::Texture;
using namespace kovo_render;

// Ints rather than bytes, so that tolerances need no casts and a failed check prints numbers
// instead of characters.
struct Rgb {
  int r, g, b;
};

Texture solid(std::string name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Texture t;
  t.name = std::move(name);
  t.width = 2;
  t.height = 2;
  // Four opaque texels of four bytes each: the 16 bytes must match width times height times 4.
  for (int i = 0; i < 4; ++i) t.rgba.insert(t.rgba.end(), {r, g, b, 255});
  return t;
}

// A square of two triangles, every corner bound wholly to bone 0 when `skinned`.
qwml::Mesh square(std::array<std::array<float, 3>, 4> corners, std::optional<std::string> slot,
                  bool skinned) {
  qwml::Mesh m;
  // Corners must be given in order around the edge, because the two triangles below share the
  // diagonal from corner 0 to corner 2.
  for (const auto& c : corners) m.positions.push_back(c);
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // 0x80 leaves the texture's colour as it is: the court test expects a texel of 255 to read back
  // as 255.
  m.colours.assign(4, {0x80, 0x80, 0x80, 0x80});
  m.indices = {0, 1, 2, 0, 2, 3};
  // Without skinning the joint and weight lists stay empty. With it, a weight of 1 on the first
  // joint makes each corner follow bone 0 alone.
  if (skinned) {
    m.joints.assign(4, {0, 0, 0, 0});
    m.weights.assign(4, {1, 0, 0, 0});
  }
  m.texture = std::move(slot);
  return m;
}

// Fixture that owns an app with a small offscreen window. A test spawns its scene, calls shoot()
// to run one frame and get the picture, then turns world points into pixels with pixel_of() and
// reads them with at().
class SceneDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 160, 120);
    app.insert_resource(engine::ClearColor{engine::Color::black()});
    app.insert_resource(engine::AmbientLight{engine::Color::white(), 400.0f});
    // Posing has to come before propagation, or the bones' new transforms would reach the drawn
    // figure a frame late and a screenshot would show the previous pose.
    app.add_systems(engine::PostUpdate,
                    engine::system(animation::pose_skeletons).before(engine::TransformPropagate));
    shadow::plugin(app);
  }
  engine::World& world() { return app.world(); }
  // The near plane decides the depth buffer's resolution at the floor: shadow triangles lie
  // 0.00003 apart, which a near plane of 0.1 cannot tell apart 20 units away.
  engine::Entity camera(glm::vec3 at, glm::vec3 target, float near = 0.1f) {
    engine::Transform t = engine::Transform::from_translation(at);
    t.look_at(target, {0, 1, 0});
    engine::PerspectiveProjection p;
    p.near = near;
    return world().spawn(engine::Camera{}, engine::Camera3d{}, engine::Projection(p), t);
  }
  engine::Entity figure(const player::PlayerAssets& a) {
    engine::World& w = world();
    const engine::Entity root =
        player::spawn(engine::Commands(w), a, engine::Transform{},
                      player::Stores{w.resource<engine::Assets<engine::Mesh>>(),
                                     w.resource<engine::Assets<engine::StandardMaterial>>(),
                                     w.resource<engine::Assets<engine::Image>>(),
                                     w.resource<engine::Assets<engine::SkinnedMeshInverseBindposes>>()});
    // Commands are deferred, so the flush is what makes the root and its parts exist by the time a
    // test inserts an Animator on the returned entity.
    w.flush();
    return root;
  }
  engine::Image shoot() {
    // Shared with the callback, which runs inside update() and copies the frame out; the image is
    // read as soon as that one update returns. Each call therefore also advances the app by one
    // frame.
    auto picture = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [picture](engine::World&, const engine::Image& s) { *picture = s; }));
    app.update();
    return *picture;
  }
  glm::uvec2 pixel_of(engine::Entity cam, glm::vec3 point) {
    // Uses the camera's GlobalTransform, which propagation fills in, so call this after at least
    // one update. A point out of view records a failure and falls back to pixel (0, 0), so that
    // the caller still has a pixel to read.
    auto at = world().get<engine::Camera>(cam)->world_to_viewport(*world().get<engine::GlobalTransform>(cam),
                                                                  point);
    EXPECT_TRUE(at) << "not in view";
    return at ? glm::uvec2(*at) : glm::uvec2(0);
  }
  static Rgb at(const engine::Image& img, glm::uvec2 p) {
    const std::uint8_t* px = img.pixel(p.x, p.y);
    return Rgb{px[0], px[1], px[2]};
  }

  engine::App app;
};

// The standard skeleton with one mesh (or two stacked copies) bound to the root bone.
player::PlayerAssets one_square_figure(std::array<std::array<float, 3>, 4> corners, int copies) {
  player::PlayerAssets a;
  a.name = "square";
  a.skeleton = kovo_render_test::standard_skeleton();
  qwml::Model m;
  m.name = "body";
  // The slot name "skin" has to match the texture entry below. Copies are identical and lie in the
  // same plane, which the shadow test uses to get overlapping triangles.
  for (int i = 0; i < copies; ++i) m.meshes.push_back(square(corners, "skin", true));
  a.models = {m};
  a.textures = {{"skin", solid("skin", 255, 255, 255)}};
  return a;
}

TEST_F(SceneDraw, AFiguresPixelsMoveWithItsClip) {
  // The root bone stands at (0, 4, 0) in the bind pose; the square is drawn around it.
  const auto a = one_square_figure({{{-1, 3, 0}, {1, 3, 0}, {1, 5, 0}, {-1, 5, 0}}}, 1);
  const engine::Entity root = figure(a);
  const float u = kovo_assets::clip::kRootUnit;
  // Two frames with bone 0 unrotated and the root going from (0, 4, 0) to (3, 4, 0). The clip's
  // positions are in root units, hence the division by `u`.
  const auto clip =
      kovo_render_test::make_clip({{0, {{0, 0, 0, 1}, {0, 0, 0, 1}}}},
                                  std::vector<kovo_render_test::Vec3>{{0, 4 / u, 0}, {3 / u, 4 / u, 0}});
  animation::Animator animator(clip);
  animator.looping = false;
  // With speed 0 the frames run by shoot() do not advance the clip; the test sets the time by
  // hand.
  animator.speed = 0;
  world().insert(root, animator);
  const engine::Entity cam = camera({0, 4, 12}, {0, 4, 0});
  const engine::Image first = shoot();
  const glm::uvec2 centre = pixel_of(cam, {0, 4, 0});
  const glm::uvec2 right = pixel_of(cam, {3, 4, 0});
  // The figure's exact brightness depends on lighting, so a lit pixel just has to exceed 40, while
  // the black background must be exactly 0.
  EXPECT_GT(at(first, centre).r, 40) << "frame 0: at the bind pose";
  EXPECT_EQ(at(first, right).r, 0);
  // The square now spans x from 2 to 4, so it leaves the pixel at x = 0 and is centred on the one
  // at x = 3. The camera has not moved, so both pixel positions still hold.
  world().get_mut<animation::Animator>(root)->time = 1;
  const engine::Image second = shoot();
  EXPECT_EQ(at(second, centre).r, 0) << "frame 1: moved 3 along x";
  EXPECT_GT(at(second, right).r, 40);
}

TEST_F(SceneDraw, AFiguresShadowDarkensTheFloorOnceUnderOverlappingTriangles) {
  // A level square 4 units up, twice over: four shadow triangles cover the same floor.
  const auto a = one_square_figure({{{-1, 4, -1}, {-1, 4, 1}, {1, 4, 1}, {1, 4, -1}}}, 2);
  figure(a);
  shadow::ShadowStyle style;
  style.colour = {0, 0, 0, 0.5f};
  // Falling 4 units along (1, -1, 0) shifts the square from x -1..1 to x 3..5, so (4, 0, 0) is the
  // middle of the shadow. The line of sight to it passes the square's height at about (3.5, 4,
  // 2.5), clear of the square itself.
  style.light = glm::normalize(glm::vec3(1, -1, 0));  // the shadow falls 4 along +x
  world().insert_resource(style);
  engine::StandardMaterial white;
  // Unlit, so that the open floor reads exactly 255 and the shadowed value depends on the blend
  // alone.
  white.unlit = true;
  auto& meshes = world().resource<engine::Assets<engine::Mesh>>();
  auto& materials = world().resource<engine::Assets<engine::StandardMaterial>>();
  world().spawn(engine::DrawMesh{meshes.add(engine::Mesh::plane(glm::vec2(12)))},
                engine::DrawMaterial<engine::StandardMaterial>{materials.add(white)}, engine::Transform{});
  const engine::Entity cam = camera({2, 16, 10}, {2, 0, 0}, 2.0f);
  app.update();  // the shadow is attached and projected in the first frame with a style
  const engine::Image shot = shoot();
  const Rgb shadowed = at(shot, pixel_of(cam, {4, 0, 0}));
  const Rgb open = at(shot, pixel_of(cam, {-4, 0, 3}));
  EXPECT_EQ(open.r, 255);
  // Black at alpha 0.5 over 255 gives about 128. Blending both copies would give about 64, far
  // outside the tolerance of 2.
  EXPECT_NEAR(shadowed.r, 128, 2) << "half the floor's white, blended once";
  EXPECT_EQ(shadowed.r, shadowed.g);
}

TEST_F(SceneDraw, TheLaterLayerOfALayeredCourtModelWins) {
  kovo_assets::court::Court court;
  court.id = "XYZ";
  court.textures["red"] = solid("red", 255, 0, 0);
  court.textures["blue"] = solid("blue", 0, 0, 255);
  qwml::Model layers;
  layers.name = "xyzf";
  const std::array<std::array<float, 3>, 4> floor = {{{-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, {-2, 0, -2}}};
  // Both meshes use the same corners, so their depths are equal and the order in the list must
  // decide which one shows.
  layers.meshes = {square(floor, "red", false), square(floor, "blue", false)};
  qwml::Model plain = layers;
  plain.name = "other";
  plain.meshes = {square(floor, "blue", false), square(floor, "red", false)};
  court.models = {layers};
  // An unturned placement at x = -2.5 puts this floor at x -4.5..-0.5; the second court goes to
  // 0.5..4.5, so the two never overlap.
  court.placements["xyzf"] = {{0, 0, 0, 1}, {-2.5f, 0, 0}};
  engine::World& w = world();
  court::spawn(engine::Commands(w), court, w.resource<engine::Assets<engine::Mesh>>(),
               w.resource<engine::Assets<engine::StandardMaterial>>(),
               w.resource<engine::Assets<engine::Image>>());
  // Reversing the colours rules out a result that comes from the texture or its name: blue must
  // win in one court and red in the other.
  court.id = "ABC";  // the same pair reversed, layered under another name
  plain.name = "abcf";
  court.models = {plain};
  court.placements["abcf"] = {{0, 0, 0, 1}, {2.5f, 0, 0}};
  court::spawn(engine::Commands(w), court, w.resource<engine::Assets<engine::Mesh>>(),
               w.resource<engine::Assets<engine::StandardMaterial>>(),
               w.resource<engine::Assets<engine::Image>>());
  w.flush();
  const engine::Entity cam = camera({0, 12, 6}, {0, 0, 0});
  const engine::Image shot = shoot();
  const Rgb first = at(shot, pixel_of(cam, {-2.5f, 0, 0}));
  const Rgb second = at(shot, pixel_of(cam, {2.5f, 0, 0}));
  EXPECT_EQ(first.b, 255) << "blue, the second mesh";
  EXPECT_EQ(first.r, 0);
  EXPECT_EQ(second.r, 255) << "red, the second mesh";
  EXPECT_EQ(second.b, 0);
}

}  // namespace
}  // namespace scene_test

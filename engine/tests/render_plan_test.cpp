// The frame plan without a GPU: the order of cameras, clears, passes and the UI; batching of
// equal draws; back-to-front order of transparent draws; culling and visibility.
#include "engine/draw/render_plan.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/transform.hpp"
#include "engine/platform/window.hpp"

#include <gtest/gtest.h>

namespace render_plan_test {
namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// Builds frame plans from a small world without a GPU and compares them as text, batches and
// counts. Tests on the fixture spawn cameras and draws first and then call plan(), which runs one
// update before building. The empty types here are tags: the extra passes look for them on a
// camera to decide whether they apply to it. The remaining tests check colour conversion and mesh
// winding, bounds and revisions directly, with no app.
struct Glow {};
struct Copy {};

class Plan : public ::testing::Test {
 protected:
  void SetUp() override {
    Window window;
    window.resolution = WindowResolution::logical(640, 480);
    app.add_plugins(TransformPlugin{}, WindowPlugin{window}, ScenePlugin{});
  }
  World& world() { return app.world(); }
  // The order argument replaces whatever c.order held. The camera stands at z 10 unrotated and so
  // looks towards -z: a larger z below 10 is nearer to it.
  Entity camera(const char* name, std::int32_t order, bool is_3d, Camera c = Camera{}) {
    c.order = order;
    Transform t = Transform::from_translation({0, 0, 10});
    Entity e = world().spawn(Name{name}, c, t);
    if (is_3d) {
      world().insert(e, Camera3d{});
    } else {
      world().insert(e, Camera2d{});
    }
    return e;
  }
  // Each call adds a new asset, so two calls with the same mode give two materials, whose draws do
  // not count as equal.
  Handle<StandardMaterial> material(AlphaMode mode) {
    StandardMaterial m;
    m.alpha_mode = mode;
    return world().resource<Assets<StandardMaterial>>().add(m);
  }
  Entity draw(Handle<Mesh> mesh, Handle<StandardMaterial> m, glm::vec3 at) {
    return world().spawn(DrawMesh{mesh}, DrawMaterial<StandardMaterial>{m}, Transform::from_translation(at));
  }
  const RenderPlan& plan() {
    app.update();
    return build_render_plan(world());
  }
  App app;
};

TEST_F(Plan, CamerasRunByOrderThenCreationWithTheirPassesTheUiAndThePresent) {
  auto& passes = world().init_resource<ViewPassList>();
  // The predicate is asked per camera, so one entry in the list can give a pass to several cameras
  // or to none.
  passes.passes.push_back(
      {"glow", ViewSlot::AfterScene, [](const World& w, Entity c) { return w.has<Glow>(c); }});
  passes.passes.push_back(
      {"copy", ViewSlot::AfterUi, [](const World& w, Entity c) { return w.has<Copy>(c); }});
  auto target = world().resource<Assets<Image>>().add(Image::render_target(64, 64));
  Camera hud;
  hud.clear = ClearConfig::none();
  // A 480 pixel square centred in the 640 wide window: 80 + 480 + 80.
  hud.viewport = Viewport{{80, 0}, {480, 480}};
  camera("hud", 1, false, hud);
  Entity match = camera("match", 0, true);
  Camera off;
  off.is_active = false;
  camera("off", 5, true, off);
  Camera into;
  into.target = RenderTarget::image(target);
  camera("preview", -1, true, into);
  Entity late = camera("late", 0, true);
  camera("bars", -100, false);
  world().insert(match, Glow{});
  world().insert(match, Copy{});
  world().insert(late, Copy{});
  const RenderPlan& p = plan();
  // Order runs -100, -1, 0, 0, 1, and the two cameras at 0 keep their creation order. The inactive
  // one is absent, and the hud adds no line because it clears nothing and is 2-D. An AfterScene
  // pass follows its own camera's draws, while the AfterUi passes wait for the single ui step and
  // then run in camera order.
  EXPECT_EQ(p.describe(world()),
            (Lines{"clear window", "clear bars", "clear preview", "opaque preview 0 draws",
                   "transparent preview 0 draws", "clear match", "opaque match 0 draws",
                   "transparent match 0 draws", "pass glow match", "clear late", "opaque late 0 draws",
                   "transparent late 0 draws", "ui", "pass copy match", "pass copy late", "present"}));
  EXPECT_EQ(p.ui_viewport, (Viewport{{80, 0}, {480, 480}})) << "the last 2-D camera that draws to the window";
  // The views are bars, preview, match, late and hud, so index 1 is the camera that draws into the
  // image.
  ASSERT_EQ(p.views.size(), 5u);
  EXPECT_EQ(p.views[1].target_size, glm::uvec2(64, 64));
  EXPECT_EQ(p.views[1].target, RenderTarget::Kind::Image);
}

TEST_F(Plan, EqualMeshAndMaterialDrawAsOneInstancedBatchAndTransparentOnesBackToFront) {
  camera("eye", 0, true);
  auto& meshes = world().resource<Assets<Mesh>>();
  // Rectangles take half sizes, so this one is 1 x 1.
  auto quad = meshes.add(Mesh::rectangle(glm::vec2(0.5f)));
  auto other_mesh = meshes.add(Mesh::rectangle(glm::vec2(0.25f)));
  auto stone = material(AlphaMode::Opaque);
  // Mask counts as opaque in the plan, while Blend and Add go to the sorted transparent part.
  auto wood = material(AlphaMode::Mask);
  auto glass = material(AlphaMode::Blend);
  auto glow = material(AlphaMode::Add);
  draw(quad, stone, {0, 0, 0});
  draw(quad, wood, {1, 0, 0});
  draw(quad, stone, {2, 0, 0});
  draw(other_mesh, stone, {3, 0, 0});
  draw(quad, stone, {-1, 0, 0});
  // Transparent, spawned out of depth order: near, far, middle, middle (ties), far.
  Entity near = draw(quad, glass, {0, 0, 2});
  Entity far_a = draw(quad, glass, {0, 0, -4});
  Entity mid_glow = draw(quad, glow, {0, 0, -1});
  Entity mid_glass = draw(quad, glass, {1, 0, -1});
  Entity far_b = draw(quad, glass, {1, 0, -4});
  const RenderPlan& p = plan();
  const PlannedView& v = p.views.at(0);
  // The three are stone on quad, wood on quad and stone on the other mesh.
  ASSERT_EQ(v.opaque_batches, 3u);
  std::vector<std::uint32_t> counts;
  for (std::uint32_t b = 0; b < v.opaque_batches; ++b)
    counts.push_back(p.batches[v.first_batch + b].instance_count);
  // Sorted so that the check does not depend on the order of the opaque batches.
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 1, 3})) << "stone quads together, whatever lies between";
  // Back to front: the two far ones merge, then the middle pair by creation order, the glass one
  // merging with the near one after it (instances draw in order, so the order holds).
  std::vector<std::vector<Entity>> transparent;
  for (std::uint32_t b = 0; b < v.transparent_batches; ++b) {
    // A view's batches lie in one run from first_batch, opaque ones first, so the transparent ones
    // start opaque_batches further on. Each batch in turn names a run in the shared instance list.
    const DrawBatch& batch = p.batches[v.first_batch + v.opaque_batches + b];
    transparent.emplace_back();
    for (std::uint32_t i = 0; i < batch.instance_count; ++i)
      transparent.back().push_back(p.instances[batch.first_instance + i].entity);
  }
  // The far and middle glass draws are equal in mesh and material but may not merge, because the
  // glow lies between them in draw order.
  EXPECT_EQ(transparent, (std::vector<std::vector<Entity>>{{far_a, far_b}, {mid_glow}, {mid_glass, near}}));
  // Transparent draws leave the depth buffer alone, so they cannot hide other surfaces by depth.
  EXPECT_FALSE(p.batches[v.first_batch + v.opaque_batches].pipeline.depth_write);
}

TEST_F(Plan, HiddenEntitiesAreLeftOutAndOnesOutsideTheFrustumCounted) {
  Camera c;
  camera("eye", 0, true);
  auto quad = world().resource<Assets<Mesh>>().add(Mesh::rectangle(glm::vec2(0.5f)));
  auto stone = material(AlphaMode::Opaque);
  draw(quad, stone, {0, 0, 0});
  Entity hidden = draw(quad, stone, {0.5f, 0, 0});
  world().insert(hidden, Visibility::Hidden);
  draw(quad, stone, {0, 0, 20});   // behind the camera
  draw(quad, stone, {500, 0, 0});  // far to the side
  Entity kept = draw(quad, stone, {0, 500, 0});
  // At 500 units up this quad is out of view as well, and only this marker keeps it in the plan.
  world().insert(kept, NoFrustumCulling{});
  const RenderPlan& p = plan();
  // Counts the quad behind the camera and the one far to the side. The hidden one is left out
  // without being counted, which leaves the quad at the origin and the kept one as instances.
  EXPECT_EQ(p.culled, 2u);
  EXPECT_EQ(p.instances.size(), 2u);
  (void)c;
}

TEST(LinearColor, SrgbCurveBothWaysAboveOneToo) {
  EXPECT_NEAR(LinearColor::from_srgb(0.5f, 0, 0).r, 0.21404f, 1e-4f);
  EXPECT_FLOAT_EQ(LinearColor::from_srgb(1, 1, 1).g, 1.0f);
  // The curve goes on above 1 instead of clamping: 255 / 128 is about 1.992, and ((1.992 + 0.055)
  // / 1.055) ^ 2.4 is about 4.9.
  EXPECT_NEAR(LinearColor::from_srgb(255.0f / 128.0f, 0, 0).r, 4.9f, 0.05f);
  EXPECT_NEAR(LinearColor::rgb(0.21404f, 0, 0).to_srgb().r, 0.5f, 1e-4f);
  // Near black the sRGB curve is a straight line, so 0.04 is simply divided by 12.92.
  EXPECT_EQ(LinearColor::from_srgb(0.04f, 0, 0).r, 0.04f / 12.92f);
}

TEST(MeshBuilders, ShapesFaceTheirWayAndBoundsFollowPositions) {
  struct Case {
    const char* name;
    Mesh mesh;
    glm::vec3 normal;
    Aabb box;
  };
  // Rectangle and plane take half sizes, so {2, 1} spans -2 to 2 and -1 to 1. The annulus box
  // follows its outer radius alone.
  const Case cases[] = {
      {"rectangle", Mesh::rectangle({2, 1}), {0, 0, 1}, {{-2, -1, 0}, {2, 1, 0}}},
      {"annulus", Mesh::annulus(1.3f, 1.7f), {0, 0, 1}, {{-1.7f, -1.7f, 0}, {1.7f, 1.7f, 0}}},
      {"plane", Mesh::plane({3, 3}), {0, 1, 0}, {{-3, 0, -3}, {3, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh& m = c.mesh;
    ASSERT_TRUE(m.aabb());
    EXPECT_NEAR(m.aabb()->min.x, c.box.min.x, 1e-5f);
    EXPECT_NEAR(m.aabb()->max.y, c.box.max.y, 1e-5f);
    EXPECT_NEAR(m.aabb()->max.z, c.box.max.z, 1e-5f);
    const auto& idx = *m.indices();
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {  // every triangle winds counter-clockwise
      glm::vec3 a = m.positions()[idx[t]], b = m.positions()[idx[t + 1]], d = m.positions()[idx[t + 2]];
      // The cross product of two edges points towards the side from which the triangle looks
      // counter-clockwise, so a positive dot product means it faces along the normal. A triangle
      // with no area gives 0 and fails too.
      EXPECT_GT(glm::dot(glm::cross(b - a, d - a), c.normal), 0.0f) << "triangle " << t / 3;
    }
  }
  Mesh box = Mesh::cuboid({1, 2, 3});
  // Six faces of two triangles each.
  EXPECT_EQ(box.triangle_count(), 12u);
  EXPECT_EQ(*box.aabb(), (Aabb{{-1, -2, -3}, {1, 2, 3}}));
  const auto& idx = *box.indices();
  for (std::size_t t = 0; t < idx.size(); t += 3) {  // faces wind outwards
    glm::vec3 a = box.positions()[idx[t]], b = box.positions()[idx[t + 1]], d = box.positions()[idx[t + 2]];
    // The first corner's normal stands for the whole triangle, which needs corners that are not
    // shared between faces with different normals.
    EXPECT_GT(glm::dot(glm::cross(b - a, d - a), box.normals()[idx[t]]), 0.0f);
  }
}

TEST(MeshBounds, AreTheBoxOfGlmsMinAndMaxToTheBitAndNoneWithANonFinitePosition) {
  // The reference: glm::min and glm::max over the positions one by one, and no box when any
  // coordinate is infinite or NaN.
  const auto reference = [](const std::vector<glm::vec3>& ps) -> std::optional<Aabb> {
    if (ps.empty()) return std::nullopt;
    // The loop visits the first position again, which does not change the box but puts that
    // position through the finite check too.
    Aabb box{ps[0], ps[0]};
    for (const glm::vec3& p : ps) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
      // For zeros of different sign neither is less than the other, so the argument order decides
      // which one stays. The box so far comes first here and in the max below.
      box.min = glm::min(box.min, p);
      box.max = glm::max(box.max, p);
    }
    return box;
  };
  // Comparing floats with == treats -0.0 and 0.0 as equal, so the boxes are compared as raw bits.
  // Each corner is three 4-byte floats, 12 bytes, and the second copy starts three elements in.
  const auto bits = [](const Aabb& b) {
    std::array<std::uint32_t, 6> out{};
    std::memcpy(out.data(), &b.min, 12);
    std::memcpy(out.data() + 3, &b.max, 12);
    return out;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<glm::vec3> many;
  // The sines and cosines put the extremes somewhere inside the list, while y repeats from -8 to 8
  // every 17 positions, so its extremes occur many times.
  for (int i = 0; i < 1000; ++i)
    many.emplace_back(std::sin(float(i)) * 40.0f, float(i % 17) - 8.0f, std::cos(float(i) * 0.7f) * 90.0f);
  const std::vector<std::vector<glm::vec3>> cases = {
      {},
      {{1, 2, 3}},
      {{0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},  // zeros of both signs
      {{-0.0f, 1, 2}, {0.0f, -1, 2}},
      many,
      {{1, 2, 3}, {inf, 0, 0}},
      {{1, 2, 3}, {0, 0, -inf}},
      {{nan, 2, 3}, {1, 2, 3}},
      {{1, 2, 3}, {1, nan, 3}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Mesh m;
    m.set_positions(cases[k]);
    const auto want = reference(cases[k]);
    // Must stop the test on a mismatch, since the box is dereferenced below whenever the reference
    // has one.
    ASSERT_EQ(m.aabb().has_value(), want.has_value()) << k;
    if (want) {
      EXPECT_EQ(bits(*m.aabb()), bits(*want)) << k;
    }
  }
}

TEST(MeshBuilders, RevisionsChangeOnlyForTheAttributeSetAndMismatchedListsAreLeftOut) {
  Mesh m = Mesh::rectangle({1, 1});
  auto uv = m.revision(MeshAttribute::Uv0);
  auto position = m.revision(MeshAttribute::Position);
  // Sets the same values again: a revision marks that an attribute was set, not that its contents
  // differ.
  m.set_positions(m.positions());
  EXPECT_NE(m.revision(MeshAttribute::Position), position);
  EXPECT_EQ(m.revision(MeshAttribute::Uv0), uv);
  // Equal shapes still get different revisions, so a revision number cannot be mistaken for
  // another mesh's.
  EXPECT_NE(Mesh::rectangle({1, 1}).revision(MeshAttribute::Position), m.revision(MeshAttribute::Position))
      << "revisions are unique across meshes";
  // The rectangle has four positions. A list of another length makes that attribute alone
  // unusable, and the others stay as they were.
  m.set_colors(std::vector<glm::vec4>(3, glm::vec4(1)));  // one short
  EXPECT_FALSE(m.usable(MeshAttribute::Color));
  EXPECT_TRUE(m.usable(MeshAttribute::Uv0));
  EXPECT_FALSE(m.skinned());
}

}  // namespace
}  // namespace render_plan_test

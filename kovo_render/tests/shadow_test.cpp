/*
 * Follows a floor shadow from its settings to the mesh on screen. A style takes light and colour
 * from the court settings, a source gathers triangle corners from meshes, and projection slides
 * those corners along the light onto thin planes just above the floor, giving the result in the
 * caster's own space. The plugin tests then check that this happens inside a running app, through
 * a child entity per caster. The last test covers the sun, whose transform follows the same style.
 */
#include "kovo_render/figures/shadow.hpp"

#include <cmath>

#include "engine/app/app.hpp"
#include "kovo_render/app/sun.hpp"

#include <gtest/gtest.h>

namespace shadow_test {
namespace {

using namespace kovo_render::shadow;
namespace qwml = kovo_assets::qwml;

void expect_vec(glm::vec3 got, glm::vec3 want, float tol, const char* what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// The light comes out with length 1 and always pointing down. (0, -20, -12) has length about
// 23.324, so y becomes -20 / 23.324 = -0.8575. Zero, upward and NaN input all end as straight
// down.
TEST(ShadowStyle, TakesTheSunDirectionNormalisedAndNeverFlat) {
  struct Case {
    std::array<float, 3> sun;
    glm::vec3 light;
  };
  // A level sun would never meet the floor, so its y is lowered to -0.2. The vector (1, -0.2, 0)
  // has length sqrt(1.04), about 1.0198, and is normalised again to about (0.981, -0.196, 0).
  const float s = 1.0f / std::sqrt(1.04f);
  for (const Case& c : {Case{{0, -20, -12}, {0, -0.857493f, -0.514496f}}, Case{{1, 0, 0}, {s, -0.2f * s, 0}},
                        Case{{0, 0, 0}, {0, -1, 0}}, Case{{0, 1, 0}, {0, -1, 0}},
                        Case{{NAN, 1, 0}, {0, -1, 0}}, Case{{0, -3, 0}, {0, -1, 0}}}) {
    kovo_assets::courtfx::CourtFx fx;
    fx.sun_direction = c.sun;
    fx.shadow_colour = {0.1f, 0.2f, 0.3f, 1.5f};
    const ShadowStyle style = ShadowStyle::from_court(fx);
    expect_vec(style.light, c.light, 1e-5f, "light");
    // The alpha of 1.5 passes through here; it is the material that limits it.
    EXPECT_EQ(style.colour, fx.shadow_colour) << "copied unchanged";
    EXPECT_EQ(style.floor, 0.0f);
  }
  EXPECT_NEAR(ShadowStyle::from_court({}).light.y, -0.857493f, 1e-5f) << "the default settings";
}

// Only alpha is limited to 1; the blue of 1.5 goes into the colour conversion as it is.
TEST(ShadowMaterial, ClampsAlphaAndBlendsUnlitWhileWritingDepth) {
  ShadowStyle style;
  style.colour = {0.5f, 0.25f, 1.5f, 1.5f};
  const ShadowMaterial m = material(style);
  const engine::LinearColor want = engine::LinearColor::from_srgb(0.5f, 0.25f, 1.5f, 1.0f);
  EXPECT_EQ(m.base.base_color, want) << "red, green and blue unclamped, alpha 1";
  EXPECT_EQ(m.base.alpha_mode, engine::AlphaMode::Blend);
  EXPECT_TRUE(m.base.unlit);
  EXPECT_TRUE(m.base.double_sided);
  EXPECT_EQ(m.base.cull_mode, engine::CullMode::None);
  engine::PipelineState p = m.standard().pipeline();
  EXPECT_FALSE(p.depth_write) << "blended materials write no depth of their own";
  // Blending turns depth writes off, and specialize must turn them on again. With depth written,
  // the highest triangle of a shadow can hide the ones stacked below it, so overlapping parts need
  // not darken the floor twice.
  m.specialize(p);
  EXPECT_TRUE(p.depth_write);
}

// Two triangles sharing the edge between vertices 1 and 2. Expanded to corners they make six, and
// corner 5 is vertex 3, the only one at height 2, which the tests use to tell corners apart.
qwml::Mesh triangle_pair(bool joints) {
  qwml::Mesh m;
  m.positions = {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 2, 1}};
  m.indices = {0, 1, 2, 2, 1, 3};
  if (joints) {
    // Every vertex hangs on joint 1 with full weight, so moving joint 1 alone moves the whole
    // mesh.
    m.joints.assign(4, {1, 0, 0, 0});
    m.weights.assign(4, {1, 0, 0, 0});
  }
  return m;
}

// Given the same two meshes, make keeps only the one with joints, 6 corners, while rigid takes
// both, 12 corners, and leaves joints and inverse binds empty.
TEST(ShadowSource, CollectsTriangleCornersAndSkinnedOnlyFromMeshesWithJoints) {
  const qwml::Mesh skinned = triangle_pair(true);
  const qwml::Mesh plain = triangle_pair(false);
  const std::vector<const qwml::Mesh*> both = {&plain, &skinned};
  const ShadowSource s = ShadowSource::make(both, {glm::mat4(1.0f)});
  EXPECT_FALSE(s.is_rigid);
  ASSERT_EQ(s.positions.size(), 6u);
  EXPECT_EQ(s.joints.size(), 6u);
  EXPECT_EQ(s.positions[5], glm::vec3(1, 2, 1));
  const ShadowSource r = ShadowSource::rigid(both);
  EXPECT_TRUE(r.is_rigid);
  EXPECT_EQ(r.positions.size(), 12u);
  EXPECT_TRUE(r.joints.empty());
  EXPECT_TRUE(r.inverse_binds.empty());
}

// Each triangle gets its own height, so no two lie in the same plane and fight over depth. With
// two triangles the first sits two steps of 0.00003 above the 0.03 gap, at 0.03006, and the second
// one step, at 0.03003.
TEST(ShadowProject, StacksTrianglesAboveTheFloorFirstHighest) {
  ShadowStyle style;  // straight down
  const qwml::Mesh m = triangle_pair(false);
  const std::vector<const qwml::Mesh*> meshes = {&m};
  const ShadowSource s = ShadowSource::rigid(meshes);
  std::vector<glm::vec3> out;
  project_caster(style, s, glm::mat4(1.0f), {}, out);
  ASSERT_EQ(out.size(), 6u);
  // Spelled out in this order because the comparison is exact and float sums depend on the order
  // of operations.
  const float first = 0.0f + 0.03f + 2.0f * 0.00003f;
  const float second = 0.0f + 0.03f + 1.0f * 0.00003f;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].y, first) << i;
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(out[i].y, second) << i;
  // Light falling straight down changes only y, so x and z stay those of the mesh.
  EXPECT_EQ(out[5].x, 1.0f);
  EXPECT_EQ(out[5].z, 1.0f);
  EXPECT_EQ(plane_height(0.0f, 2, 0), first);
}

TEST(ShadowProject, SlidesAlongTheLightOntoThePlaneFromAboveAndBelow) {
  ShadowStyle style;
  // At 45 degrees a corner moves sideways by as much as it moves vertically: 2 above the plane
  // gives x = 2, and 1 below gives x = -1.
  style.light = glm::normalize(glm::vec3(1, -1, 0));
  ShadowSource s;
  s.is_rigid = true;
  const float h = plane_height(0.0f, 1, 0);
  s.positions = {{0, h, 0}, {0, h + 2, 0}, {0, h - 1, 0}};
  std::vector<glm::vec3> out;
  // The caster stands at x = 5: the result is in its own space again.
  const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
  project_caster(style, s, at, {}, out);
  expect_vec(out[0], {0, h, 0}, 1e-6f, "on the plane: itself");
  expect_vec(out[1], {2, h, 0}, 1e-5f, "above: along the light");
  expect_vec(out[2], {-1, h, 0}, 1e-5f, "below: against it, still on the plane");
}

TEST(ShadowProject, SkinnedCornersFollowTheirJointsAndCollapseWithoutThem) {
  ShadowStyle style;
  const qwml::Mesh m = triangle_pair(true);
  const std::vector<const qwml::Mesh*> meshes = {&m};
  ShadowSource s = ShadowSource::make(meshes, {glm::mat4(1.0f), glm::mat4(1.0f)});
  std::vector<glm::vec3> out;
  // No palette (no rig): every corner projects from the origin.
  project_caster(style, s, glm::mat4(1.0f), {}, out);
  // Only x and z are checked, since y is still the height of each triangle's plane.
  for (const glm::vec3& v : out) {
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
  }
  // Joint 1 moved 3 along z.
  const std::vector<glm::mat4> palette = {glm::mat4(1.0f),
                                          glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3))};
  // The list still holds the corners of the first call, so corner 1 can only change if the
  // projection replaces the contents instead of appending to them.
  project_caster(style, s, glm::mat4(1.0f), palette, out);
  expect_vec(out[1], {1, out[1].y, 3}, 1e-6f, "moved with joint 1");
  // A corner whose weights are all zero projects from the origin.
  s.weights[1] = glm::vec4(0.0f);
  project_caster(style, s, glm::mat4(1.0f), palette, out);
  expect_vec(out[1], {0, out[1].y, 0}, 1e-6f, "no weight");
}

// The shadow plugin over a world without a renderer.
struct ShadowApp {
  engine::App app;
  ShadowApp() {
    app.add_plugin(engine::TransformPlugin{});
    // The plugin stores its shadows as mesh assets, and with no renderer here the storage for them
    // is set up by hand.
    app.init_asset<engine::Mesh>();
    plugin(app);
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  }
  engine::World& world() { return app.world(); }
  std::size_t materials() { return world().resource<engine::Assets<ShadowMaterial>>().len(); }
};

// A caster counts as new until it has a shadow mesh, not just in the frame it was spawned: the
// early one waits through a frame without a style and is served once the style exists.
TEST(ShadowPlugin, AttachesOneChildPerNewCasterAndOneMaterialPerFrameThatHasAny) {
  ShadowApp a;
  engine::World& w = a.world();
  const qwml::Mesh m = triangle_pair(false);
  const std::vector<const qwml::Mesh*> meshes = {&m};
  const engine::Entity early =
      w.spawn(engine::Transform::from_translation({2, 0, 0}), ShadowSource::rigid(meshes));
  a.app.update();
  EXPECT_FALSE(w.get<ShadowSource>(early)->mesh) << "no style: nothing happens";
  w.insert_resource(ShadowStyle{});
  a.app.update();
  ASSERT_TRUE(w.get<ShadowSource>(early)->mesh);
  EXPECT_EQ(a.materials(), 1u);
  const auto children = w.children(early);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(w.get<engine::Name>(children[0])->name, "shadow");
  // The positions are rewritten as the caster moves, so bounds taken from an earlier shape could
  // cull a shadow that is in view.
  EXPECT_TRUE(w.has<engine::NoFrustumCulling>(children[0]));
  const engine::Mesh* shadow =
      w.resource<engine::Assets<engine::Mesh>>().get(w.get<ShadowSource>(early)->mesh);
  ASSERT_NE(shadow, nullptr);
  ASSERT_EQ(shadow->positions().size(), 6u);
  // The caster stands at x = 2, yet the corner reads 1 and not 3: the child inherits the caster's
  // transform, which must not be applied twice.
  EXPECT_FLOAT_EQ(shadow->positions()[5].x, 1.0f) << "projected in the same frame, in the caster's space";
  EXPECT_EQ(shadow->normals()[0], glm::vec3(0, 1, 0));
  a.app.update();
  EXPECT_EQ(a.materials(), 1u) << "a frame without new casters makes no material";
  w.spawn(engine::Transform{}, ShadowSource::rigid(meshes));
  w.spawn(engine::Transform{}, ShadowSource::rigid(meshes));
  a.app.update();
  EXPECT_EQ(a.materials(), 2u) << "one more for the frame's two new casters";
}

TEST(ShadowPlugin, AHiddenCastersShadowIsNotUpdated) {
  ShadowApp a;
  engine::World& w = a.world();
  w.insert_resource(ShadowStyle{});
  const qwml::Mesh m = triangle_pair(false);
  const std::vector<const qwml::Mesh*> meshes = {&m};
  const engine::Entity caster =
      w.spawn(engine::Transform{}, engine::Visibility::Inherited, ShadowSource::rigid(meshes));
  a.app.update();
  *w.get_mut<engine::Visibility>(caster) = engine::Visibility::Hidden;
  w.get_mut<engine::Transform>(caster)->translation = {0, 0, 9};
  a.app.update();
  const engine::Mesh* shadow =
      w.resource<engine::Assets<engine::Mesh>>().get(w.get<ShadowSource>(caster)->mesh);
  // The last argument of plane_height is a corner, not a triangle: corner 5 belongs to the second
  // of two triangles, so its height is 0.03 + 0.00003 = 0.03003.
  EXPECT_EQ(shadow->positions()[5], glm::vec3(1, plane_height(0, 2, 5), 1)) << "left as it was";
}

// Without a style the sync system leaves the sun where it was spawned. With one it places the sun
// 100 units from the origin, opposite to the light: a light of about (0, -0.857, -0.514) puts it
// near (0, 85.7, 51.4).
TEST(CourtSun, StandsAtItsStartUntilAStyleTurnsIt) {
  engine::App app;
  app.add_plugin(engine::TransformPlugin{});
  app.add_systems(engine::Startup, kovo_render::app::spawn_sun);
  app.add_systems(engine::Update, kovo_render::app::sync_court_sun);
  app.update();
  engine::World& w = app.world();
  auto sun = engine::Query<engine::Entity, const kovo_render::app::CourtSun&>(w).single();
  const engine::Entity e = std::get<0>(sun);
  const engine::Transform* t = w.get<engine::Transform>(e);
  EXPECT_EQ(t->translation, glm::vec3(30, 60, 40));
  // A directional light shines along its local -Z, so turning that axis gives the direction of the
  // rays.
  expect_vec(t->rotation * glm::vec3(0, 0, -1), glm::normalize(glm::vec3(-30, -60, -40)), 1e-6f,
             "looks at the origin");
  const engine::DirectionalLight* light = w.get<engine::DirectionalLight>(e);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->illuminance, 6000.0f);
  EXPECT_EQ(light->color, engine::Color::white());

  ShadowStyle style;
  style.light = glm::normalize(glm::vec3(0, -20, -12));
  w.insert_resource(style);
  app.update();
  expect_vec(t->translation, -100.0f * style.light, 1e-4f, "against the light");
  expect_vec(t->rotation * glm::vec3(0, 0, -1), style.light, 1e-5f, "shining along it");
  // Turning the sun must leave its scale alone.
  EXPECT_EQ(t->scale, glm::vec3(1));
}

}  // namespace
}  // namespace shadow_test

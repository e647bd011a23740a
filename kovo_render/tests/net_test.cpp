/*
 * Checks the hanging net, a set of points on rings joined by links, from its rest shape through
 * single solver steps to the whole system in an app. at_rest builds the common start, so that a
 * test's own change is the only disturbance. Points are numbered ring times ten plus the place
 * round the ring, and the first ten are pinned to the rim. Some step tests call pin, integrate,
 * satisfy or collide singly, others call simulate tick by tick, and the last runs step on the
 * app's fixed schedule.
 */
#include "kovo_render/court/net.hpp"

#include <cmath>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace net_test {
namespace {

using namespace kovo_render::net;

// With previous equal to points, no motion is carried into the first step.
Net at_rest(glm::vec3 centre = {1, 10, 2}) {
  Net n;
  n.rest = rest_points(centre);
  n.points = n.rest;
  n.previous = n.rest;
  n.links = links(n.rest);
  return n;
}

TEST(NetShape, HangsSevenRingsOfTenAndLinksThemInOrder) {
  const Points p = rest_points({1, 10, 2});
  EXPECT_FLOAT_EQ(p[0].x, 1.0f);
  EXPECT_FLOAT_EQ(p[0].y, 9.9f);
  EXPECT_FLOAT_EQ(p[0].z, 2.77f);
  EXPECT_NEAR(p[5].z, 2 - 0.77f, 1e-6f) << "half way round";
  // Point 62 is ring 6, place 2, so it sits 2 * 36 = 72 degrees round from +z. The radius has
  // shrunk from 0.77 at the top to 0.33.
  EXPECT_NEAR(p[62].x, 1 + 0.33f * std::sin(72.0f * 3.14159265f / 180), 1e-6f);
  EXPECT_FLOAT_EQ(p[62].y, 10 - 1.3f);
  const auto l = links(p);
  // Links 0 to 59 run down from point i to i + 10. From 60 on they run round the rings, beginning
  // with ring 1.
  EXPECT_EQ(l[0].a, 0u);
  EXPECT_EQ(l[0].b, 10u);
  EXPECT_EQ(l[59].a, 59u);
  EXPECT_EQ(l[59].b, 69u);
  EXPECT_EQ(l[60].a, 10u);
  EXPECT_EQ(l[60].b, 11u);
  EXPECT_EQ(l[69].a, 19u);
  EXPECT_EQ(l[69].b, 10u) << "each ring closes";
  EXPECT_FLOAT_EQ(l[0].length, glm::length(p[10] - p[0]));
}

TEST(NetShape, TheMeshHasASeamColumnAndRepeatsItsPicturePerCell) {
  const Points p = rest_points({0, 0, 0});
  const engine::Mesh m = mesh(p);
  // Seven rings of 11 columns. The extra column lets u reach 10 at the seam, so point r * 10 + q
  // is vertex r * 11 + q.
  ASSERT_EQ(m.positions().size(), 77u);
  EXPECT_EQ(m.positions()[10], p[0]) << "the seam repeats point 0";
  EXPECT_EQ(m.positions()[11], p[10]);
  EXPECT_EQ(m.positions()[76], p[60]);
  ASSERT_EQ(m.uvs().size(), 77u);
  EXPECT_EQ(m.uvs()[11 * 3 + 10], glm::vec2(10, 3));
  EXPECT_TRUE(m.normals().empty());
  ASSERT_TRUE(m.indices());
  // 6 bands * 10 cells * 2 triangles * 3 corners.
  ASSERT_EQ(m.indices()->size(), 360u);
  const std::vector<std::uint32_t> first(m.indices()->begin(), m.indices()->begin() + 6);
  EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 11, 1, 1, 11, 12}));
  EXPECT_EQ(m.indices()->back(), 76u);
}

TEST(NetStep, TheFirstIntegrationDropsEveryFreePointByExactlyAGravityStep) {
  Net n = at_rest();
  pin(n);
  integrate(n);
  for (std::size_t i = 0; i < kPoints; ++i) {
    // The comparison is exact, so the expected height is built with the same float sum.
    const float want = i < 10 ? n.rest[i].y : n.rest[i].y + -(1.0f / 120.0f);
    EXPECT_EQ(n.points[i].y, want) << i;
    EXPECT_EQ(n.points[i].x, n.rest[i].x) << i;
  }
  EXPECT_EQ(n.previous[10], n.rest[10]);
}

TEST(NetStep, AStretchedLinkFromTheRingMovesOnlyItsFreeEnd) {
  Net n = at_rest();
  Points p = n.points;
  p[10].y -= 0.25f;
  // Point 0 is pinned, so point 10 has to make up the whole 0.25 pull.
  satisfy(p, n.links[0]);
  EXPECT_EQ(p[0], n.rest[0]);
  EXPECT_NEAR(glm::length(p[10] - p[0]), n.links[0].length, 1e-6f) << "the whole excess";
  // A free link shares the error; one at its length moves nothing.
  Points q = n.points;
  q[20].y -= 0.2f;
  const glm::vec3 top = q[10];
  // Link 10 joins points 10 and 20, both free, so the upper one must come down too.
  satisfy(q, n.links[10]);
  EXPECT_NEAR(glm::length(q[20] - q[10]), n.links[10].length, 1e-5f);
  EXPECT_LT(q[10].y, top.y);
  Points r = n.points;
  satisfy(r, n.links[30]);
  EXPECT_EQ(r, n.points);
}

TEST(NetStep, AColliderPushesOnlyPointsInsideItsReach) {
  Net n = at_rest({0, 0, 0});
  const glm::vec3 target = n.points[35];
  // A sphere whose reach (1.2 r) is exactly the distance to point 35 from below.
  const Sphere touching{target - glm::vec3(0, 0.6f, 0), 0.5f};
  Points p = n.points;
  collide(p, touching);
  EXPECT_EQ(p[35], target) << "reach equal to the distance";
  // The point lies 0.3 above this centre and the reach is 0.5 * 1.2 = 0.6, so it moves up by
  // another 0.3.
  const Sphere closer{target - glm::vec3(0, 0.3f, 0), 0.5f};
  collide(p, closer);
  EXPECT_NEAR(glm::length(p[35] - closer.centre), 0.6f, 1e-6f);
  EXPECT_NEAR(p[35].x, target.x, 1e-6f) << "straight out from the centre";
  const Sphere on_the_ring{n.points[3], 2.0f};
  Points q = n.points;
  collide(q, on_the_ring);
  EXPECT_EQ(q[3], n.points[3]) << "the pinned ring is never pushed";
}

TEST(NetStep, ATranslatingRimCarriesTheRingRigidlyAndTheClothFollows) {
  Net n = at_rest();
  n.rim.moved = {0.5f, 0.0f, 0.0f};
  simulate(n, {});
  for (std::size_t q = 0; q < 10; ++q) EXPECT_EQ(n.points[q], n.rest[q] + glm::vec3(0.5f, 0, 0)) << q;
  // The rim's offset is a displacement from rest and not a speed: it stays set for all these
  // ticks, and the net still ends only 0.5 over.
  for (int tick = 0; tick < 600; ++tick) simulate(n, {});
  EXPECT_NEAR(n.points[65].x, n.rest[65].x + 0.5f, 0.05f) << "the cloth hangs under the moved ring";
}

TEST(NetStep, WithoutCollidersItSwingsAndSettles) {
  Net n = at_rest();
  n.points[40].x += 0.3f;
  for (int tick = 0; tick < 900; ++tick) simulate(n, {});
  for (std::size_t i = 10; i < kPoints; ++i) {
    EXPECT_LT(glm::length(n.points[i] - n.previous[i]), 1e-3f) << i;
  }
}

TEST(NetStep, DegenerateLinksAndCentredPointsStayFinite) {
  Net n = at_rest();
  // Link 10 now has no length, and point 55 lies on the sphere's centre, so neither has a
  // direction to move along. Dividing by such a distance would spread NaN through the links.
  n.points[20] = n.points[10];
  n.previous[20] = n.points[10];
  n.points[55] = {0, 0, 0};
  n.previous[55] = n.points[55];
  const Sphere at_point{{0, 0, 0}, 1.0f};
  for (int tick = 0; tick < 5; ++tick) simulate(n, std::span(&at_point, 1));
  Net nan = at_rest();
  nan.points[30].x = NAN;
  Points p = nan.points;
  satisfy(p, nan.links[20]);  // (20, 30): not finite, skipped
  EXPECT_EQ(p[20], nan.points[20]);
  for (const glm::vec3& v : n.points) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
}

TEST(NetStep, TheSystemPushesWithEveryColliderAndRewritesTheMesh) {
  engine::App app;
  app.add_plugin(engine::TransformPlugin{});
  app.init_asset<engine::Mesh>();
  app.init_asset<engine::StandardMaterial>();
  app.init_asset<engine::Image>();
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  app.add_systems(engine::FixedUpdate, step);
  engine::World& w = app.world();
  const engine::Entity net = spawn(
      engine::Commands(w), {0, 10, 0}, nullptr, w.resource<engine::Assets<engine::Mesh>>(),
      w.resource<engine::Assets<engine::StandardMaterial>>(), w.resource<engine::Assets<engine::Image>>());
  // The spawn goes through Commands, so the flush must come before the entity is read.
  w.flush();
  EXPECT_EQ(w.get<engine::Name>(net)->name, "net");
  EXPECT_TRUE(w.has<engine::NoFrustumCulling>(net));
  const auto* mat = w.resource<engine::Assets<engine::StandardMaterial>>().get(
      w.get<engine::DrawMaterial<engine::StandardMaterial>>(net)->material);
  EXPECT_EQ(mat->base_color, engine::LinearColor::from_srgb(0.9f, 0.9f, 0.9f, 1.0f));
  EXPECT_EQ(mat->alpha_mode, engine::AlphaMode::Mask);
  EXPECT_TRUE(mat->unlit);
  const glm::vec3 ball = rest_points({0, 10, 0})[45] + glm::vec3(0, 0, 0.1f);
  w.spawn(engine::Transform::from_translation(ball), NetCollider{0.4f});
  for (int i = 0; i < 4; ++i) app.update();
  const Net& n = *w.get<Net>(net);
  // The reach is 0.4 * 1.2 = 0.48, and the ball starts only 0.1 from the point's rest place.
  EXPECT_GE(glm::length(n.points[45] - ball), 0.48f - 1e-5f) << "outside the ball's reach";
  const engine::Mesh* m = w.resource<engine::Assets<engine::Mesh>>().get(n.mesh);
  // Ring 4, place 5: point 45 is vertex 49.
  EXPECT_EQ(m->positions()[11 * 4 + 5], n.points[45]);
}

}  // namespace
}  // namespace net_test

// Cameras without drawing: projections that follow their viewports, targets, and where a point
// of the world appears in a camera's viewport.
#include <cmath>
#include <limits>

#include "engine/app/app.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/platform/window.hpp"

#include <gtest/gtest.h>

namespace camera_test {
namespace {

using namespace engine;

// Each test on this fixture spawns cameras into an app whose window is 800 x 450 logical and 1600
// x 900 physical pixels, runs app.update(), and only then reads sizes, aspect ratios and projected
// points, because that frame is what derives them. Viewports are set in physical pixels, while
// projected points come back in logical ones, measured from the viewport's own top left. gtest
// makes a new fixture for each test, so changes to a window or camera do not carry over. The layer
// masks at the end need no app.
class Cameras : public ::testing::Test {
 protected:
  void SetUp() override {
    Window window;
    window.resolution = WindowResolution{800, 450, 1600, 900, 2.0f};  // a window at scale factor 2
    app.add_plugins(TransformPlugin{}, WindowPlugin{window}, CameraPlugin{});
  }
  // The camera argument carries the viewport or target under test. The projection starts as the
  // default perspective, and the next update fits its aspect to that target.
  Entity spawn_3d(glm::vec3 at, glm::vec3 looking_at, Camera camera = Camera{}) {
    Transform t = Transform::from_translation(at);
    t.look_at(looking_at, {0, 1, 0});
    return app.world().spawn(camera, Camera3d{}, Projection(PerspectiveProjection{}), t);
  }
  // Both components are dereferenced unchecked, so the entity must be a camera with a
  // GlobalTransform. The result is empty when the point has no place in the viewport.
  std::optional<glm::vec2> project(Entity camera, glm::vec3 point) {
    World& w = app.world();
    return w.get<Camera>(camera)->world_to_viewport(*w.get<GlobalTransform>(camera), point);
  }
  App app;
};

TEST_F(Cameras, APointAheadLandsAtTheCentreAndOneBehindNowhere) {
  Entity cam = spawn_3d({0, 0, 10}, {0, 0, 0});
  app.update();
  auto centre = project(cam, {0, 0, 0});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 400.0f, 1e-3f);  // logical pixels: 1600 x 900 physical at scale 2
  EXPECT_NEAR(centre->y, 225.0f, 1e-3f);
  auto up_right = project(cam, {1, 1, 0});
  ASSERT_TRUE(up_right);
  EXPECT_GT(up_right->x, 400.0f);
  EXPECT_LT(up_right->y, 225.0f) << "y grows downwards from the viewport's top";
  // 45 degrees of view: a point at the top edge of the view is at y 0.
  float edge = 10.0f * std::tan(std::numbers::pi_v<float> / 8.0f);
  // Half of 45 degrees is pi / 8, so at distance 10 the edge lies 10 * 0.4142 = 4.142 units up. A
  // point on the edge must still project, or the dereference here has no value to read.
  EXPECT_NEAR(project(cam, {0, edge, 0})->y, 0.0f, 1e-2f);

  // Ordered comparisons with NaN are false, so a check that only rejects values below or above a
  // range would let this point through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec3 point;
    const char* what;
  };
  // The camera stands at z 10 and looks towards -z, so these points lie at depths -10, 0.05 and
  // 2010.
  const Case nowhere[] = {
      {{0, 0, 20}, "behind the camera"},
      {{0, 0, 9.95f}, "nearer than the near plane"},
      {{0, 0, -2000}, "beyond the far plane"},
      {{nan, 0, 0}, "not a number"},
  };
  for (const Case& c : nowhere) EXPECT_FALSE(project(cam, c.point)) << c.what;
}

TEST_F(Cameras, AspectFollowsTheViewportAndTheViewportSetsTheOrigin) {
  Camera left;
  left.viewport = Viewport{{0, 0}, {400, 900}};
  Camera right;
  right.viewport = Viewport{{400, 0}, {1200, 900}};
  Entity a = spawn_3d({0, 0, 10}, {0, 0, 0}, left);
  Entity b = spawn_3d({0, 0, 10}, {0, 0, 0}, right);
  Entity whole = spawn_3d({0, 0, 10}, {0, 0, 0});
  app.update();
  World& w = app.world();
  // The ratio is the same in physical and logical pixels, since the scale factor cancels out.
  EXPECT_FLOAT_EQ(w.get<Projection>(a)->perspective()->aspect_ratio, 400.0f / 900.0f);
  EXPECT_FLOAT_EQ(w.get<Projection>(b)->perspective()->aspect_ratio, 1200.0f / 900.0f);
  EXPECT_FLOAT_EQ(w.get<Projection>(whole)->perspective()->aspect_ratio, 1600.0f / 900.0f);
  EXPECT_EQ(*w.get<Camera>(b)->logical_viewport_size(), glm::vec2(600, 450));
  auto centre = project(b, {0, 0, 0});
  ASSERT_TRUE(centre);
  // Half of the 600 logical pixels of width. Counted from the window's left edge the same point
  // would be at 200 + 300 = 500.
  EXPECT_NEAR(centre->x, 300.0f, 1e-3f) << "from the viewport's own left";

  // The window grows: the aspect follows in the next frame.
  w.get_mut<Window>(Query<Entity, With<PrimaryWindow>>(w).single())->resolution =
      WindowResolution{900, 450, 1800, 900, 2.0f};
  app.update();
  // This camera has no viewport of its own and takes the whole window: 1800 / 900 = 2.
  EXPECT_FLOAT_EQ(w.get<Projection>(whole)->perspective()->aspect_ratio, 2.0f);
  // A viewport past the window is clipped to it.
  w.get_mut<Camera>(a)->viewport = Viewport{{1600, 0}, {400, 900}};
  app.update();
  // The window is now 1800 wide, so 200 of the 400 physical pixels remain, which is 100 logical
  // ones. The height of 900 fits and gives 450.
  EXPECT_EQ(*w.get<Camera>(a)->logical_viewport_size(), glm::vec2(100, 450));
}

TEST_F(Cameras, AnImageTargetHasTheImagesSizeAndAnUnknownTargetProjectsNothing) {
  auto& images = app.world().resource<Assets<Image>>();
  auto target = images.add(Image::render_target(398, 544));
  EXPECT_TRUE(images.get(target)->is_render_target);
  EXPECT_EQ(images.get(target)->rgba[3], 0) << "transparent";
  Camera into;
  into.target = RenderTarget::image(target);
  Entity cam = spawn_3d({0, 0, 10}, {0, 0, 0}, into);
  Camera lost;
  lost.target = RenderTarget::image(images.reserve());  // never loaded
  Entity nowhere = spawn_3d({0, 0, 10}, {0, 0, 0}, lost);
  app.update();
  World& w = app.world();
  EXPECT_FLOAT_EQ(w.get<Projection>(cam)->perspective()->aspect_ratio, 398.0f / 544.0f);
  EXPECT_EQ(*w.get<Camera>(cam)->logical_viewport_size(), glm::vec2(398, 544))
      << "images have scale factor 1";
  EXPECT_FALSE(w.get<Camera>(nowhere)->logical_viewport_size());
  // With no target size there is nothing to scale the point to, so the answer is empty rather than
  // a place in some default size.
  EXPECT_FALSE(project(nowhere, {0, 0, 0}));
}

TEST_F(Cameras, AFlatCameraSeesOneUnitPerLogicalPixel) {
  Entity cam = app.world().spawn(Camera{}, Camera2d{}, Transform::from_translation({100, 50, 0}));
  app.update();
  // The point is 40 right of and 20 below the camera. World y grows upwards and viewport y
  // downwards, so the 20 is added: 225 + 20 = 245.
  auto at = project(cam, {100 + 40, 50 - 20, 0});
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 400.0f + 40.0f, 1e-3f);
  EXPECT_NEAR(at->y, 225.0f + 20.0f, 1e-3f);
}

TEST(RenderLayers, ShareALayerToBeSeen) {
  EXPECT_TRUE(RenderLayers{}.intersects(RenderLayers::layer(0)));
  EXPECT_FALSE(RenderLayers::layer(1).intersects(RenderLayers{}));
  EXPECT_TRUE(RenderLayers::layer(1).with(3).intersects(RenderLayers::layer(3)));
  // A layer number this high gives an empty mask and does not wrap round onto another layer's bit.
  EXPECT_EQ(RenderLayers::layer(40).mask, 0u);
}

}  // namespace
}  // namespace camera_test

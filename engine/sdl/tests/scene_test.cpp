// The 3-D scene drawn into the offscreen window: light, colour, depth, bias, blending, masks,
// culling, skinning, extensions, render targets, view passes, mesh uploads, layers and frustum
// culling. Each test draws a small scene and checks pixels of a screenshot.
#include <cmath>
#include <numbers>
#include <sstream>

#include "engine/app/log.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/renderer.hpp"
#include "engine/sdl/tests/headless.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace scene_test {
namespace {

using namespace engine;

// Channels are widened from bytes to int, so sums and differences of them can neither wrap nor go
// wrong below zero.
struct Rgb {
  int r, g, b;
};

// Holds what the tests share: an App with a 160 by 120 window, and helpers to spawn things, take a
// picture and read it. A test spawns its scene, calls shoot(), and then asks pixel_of() where a
// world point landed. That order matters, because pixel_of() reads the camera's GlobalTransform,
// which these helpers do not set themselves. Sampling through the camera keeps the checks tied to
// world positions, so moving a camera does not call for new pixel numbers.
class Scene3d : public ::testing::Test {
 protected:
  // Starts from a black clear colour and no ambient light. An empty pixel then reads exactly (0,
  // 0, 0), and a test that wants light has to bring its own by replacing the resource.
  void SetUp() override {
    engine_sdl_test::add_devices(app, 160, 120);
    app.insert_resource(ClearColor{Color::black()});
    app.insert_resource(AmbientLight{Color::white(), 0.0f});
  }
  World& world() { return app.world(); }
  // A 3-D camera at `at` looking at `target`, 45 degrees of view.
  Entity camera(glm::vec3 at, glm::vec3 target, Camera c = Camera{}) {
    // The transform carries both place and direction. The up vector is +y, so a camera looking
    // straight up or down would get no roll from it.
    Transform t = Transform::from_translation(at);
    t.look_at(target, {0, 1, 0});
    return world().spawn(c, Camera3d{}, Projection(PerspectiveProjection{}), t);
  }
  Handle<StandardMaterial> material(StandardMaterial m) {
    return world().resource<Assets<StandardMaterial>>().add(std::move(m));
  }
  // Without lighting the base colour reaches the screen unshaded, which lets tests compare exact
  // bytes. Components of 0 and 1 come out as 0 and 255 whatever the encoding curve, so pure
  // colours are the simplest to check.
  static StandardMaterial unlit(LinearColor c, AlphaMode mode = AlphaMode::Opaque) {
    StandardMaterial m;
    m.base_color = c;
    m.unlit = true;
    m.alpha_mode = mode;
    return m;
  }
  Handle<Mesh> mesh(Mesh m) { return world().resource<Assets<Mesh>>().add(std::move(m)); }
  Handle<Image> image(Image i) { return world().resource<Assets<Image>>().add(std::move(i)); }
  // A square of half size `half` facing +z at `at`.
  Entity quad(glm::vec3 at, float half, Handle<StandardMaterial> m) {
    // Each call adds a mesh asset of its own, so two quads share a material when given the same
    // handle but not a mesh.
    return world().spawn(DrawMesh{mesh(Mesh::rectangle(glm::vec2(half)))}, DrawMaterial<StandardMaterial>{m},
                         Transform::from_translation(at));
  }
  Image shoot() { return engine_sdl_test::shoot(app); }
  // The window pixel where `point` appears through `cam` (the window has scale factor 1).
  glm::uvec2 pixel_of(Entity cam, glm::vec3 point) {
    // A point that does not project yields no value. EXPECT_TRUE records the failure but lets the
    // test run on, so the return falls back to pixel (0, 0) and does not dereference the empty
    // result. Fractions are cut off by the conversion to unsigned, so (80.7, 60.2) becomes (80,
    // 60).
    auto at = world().get<Camera>(cam)->world_to_viewport(*world().get<GlobalTransform>(cam), point);
    EXPECT_TRUE(at) << "not in view";
    return at ? glm::uvec2(*at) : glm::uvec2(0);
  }
  static Rgb at(const Image& img, glm::uvec2 p) {
    // Reads the first three bytes of the pixel as red, green and blue; its alpha is ignored.
    const std::uint8_t* px = img.pixel(p.x, p.y);
    return Rgb{px[0], px[1], px[2]};
  }
  // Each channel is checked separately, so a failure names the one that is off. A tolerance of 0
  // asks for exact bytes; blended results get 1, because halves such as 127.5 may round either
  // way.
  static void expect_near(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what << ": red";
    EXPECT_NEAR(got.g, want.g, tolerance) << what << ": green";
    EXPECT_NEAR(got.b, want.b, tolerance) << what << ": blue";
  }
  // An unweighted sum from 0 to 765, good for telling brighter from darker but not a perceptual
  // measure.
  static int luminance(Rgb c) { return c.r + c.g + c.b; }

  App app;
};

TEST_F(Scene3d, ALitCubeIsBrighterOnItsSunlitSideAndAmbientAloneIsNotBlack) {
  world().insert_resource(AmbientLight{Color::white(), 400.0f});
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  StandardMaterial white;
  white.perceptual_roughness = 0.9f;
  // Turned by -45 degrees about y, the +x face gets the normal (0.71, 0, 0.71) and the +z face
  // (-0.71, 0, 0.71). The camera on +z then sees both, meeting at a vertical edge in the middle.
  // Light travelling along -x strikes the right face at 45 degrees and reaches the left one from
  // behind, leaving it to the ambient light.
  Transform turned =
      Transform::from_rotation(glm::angleAxis(-std::numbers::pi_v<float> / 4.0f, glm::vec3(0, 1, 0)));
  world().spawn(DrawMesh{mesh(Mesh::cuboid(glm::vec3(1)))}, DrawMaterial<StandardMaterial>{material(white)},
                turned);
  Transform sun = Transform::from_translation({10, 0, 0});
  sun.look_at({0, 0, 0}, {0, 1, 0});  // shines along -x, onto the face turned to +x
  world().spawn(DirectionalLight{Color::white(), 6000.0f}, sun);
  Image shot = shoot();
  // The sample points lie slightly in front of the cube. What counts is the pixel they project to:
  // the view ray goes on to hit the right face for x = 0.5 and the left face for x = -0.5.
  Rgb lit = at(shot, pixel_of(cam, {0.5f, 0, 1.2f}));
  Rgb shaded = at(shot, pixel_of(cam, {-0.5f, 0, 1.2f}));
  // A gap of 150 in the summed channels is 50 levels per channel if spread evenly. The bounds on
  // the shaded side are loose on purpose of shading detail, but they do rule out both black and
  // full brightness.
  EXPECT_GT(luminance(lit), luminance(shaded) + 150);
  EXPECT_GT(shaded.r, 40) << "the ambient light alone";
  EXPECT_LT(shaded.r, 120);
  // White ambient light on a white material must stay neutral, so red and green agree to the byte.
  EXPECT_EQ(shaded.r, shaded.g);
}

TEST_F(Scene3d, AnUnlitTexturedQuadShowsItsPicturesBytesExactly) {
  Entity cam = camera({0, 0, 3}, {0, 0, 0});
  StandardMaterial m = unlit(LinearColor::white());
  // All texels are equal, so filtering cannot change the value, and the white base colour
  // multiplies it by one. Any difference in the bytes would come from the colour path between
  // texture and screenshot.
  m.base_color_texture = image(Image::filled(4, 4, 200, 100, 50));
  quad({0, 0, 0}, 1.0f, material(m));
  Image shot = shoot();
  Rgb c = at(shot, pixel_of(cam, {0, 0, 0}));
  EXPECT_EQ(c.r, 200);
  EXPECT_EQ(c.g, 100);
  EXPECT_EQ(c.b, 50);
}

TEST_F(Scene3d, TheNearerOfTwoOpaqueQuadsWinsInEitherSpawnOrder) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  auto red = material(unlit(LinearColor::rgb(1, 0, 0)));
  auto blue = material(unlit(LinearColor::rgb(0, 0, 1)));
  // The pairs left and right are the same but for spawn order, so neither "first drawn wins" nor
  // "last drawn wins" could pass both checks. The ray through the near centre (-1, 0, 0.5) meets
  // the plane z = -0.5 at x = -1.22, inside the far quad's -1.5 to -0.5, so both quads really
  // compete for the sampled pixel.
  Entity near_first = quad({-1, 0, 0.5f}, 0.5f, red);
  quad({-1, 0, -0.5f}, 0.5f, blue);
  quad({1, 0, -0.5f}, 0.5f, blue);
  quad({1, 0, 0.5f}, 0.5f, red);
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-1, 0, 0.5f})), {255, 0, 0}, 0, "near spawned first");
  expect_near(at(shot, pixel_of(cam, {1, 0, 0.5f})), {255, 0, 0}, 0, "near spawned last");
  (void)near_first;
}

TEST_F(Scene3d, TheLargerDepthBiasWinsBetweenCoplanarQuadsInEitherOrder) {
  Entity cam = camera({0, 1, 5}, {0, 0, 0});
  // Makes materials that differ in colour and bias alone; with equal geometry the bias is what has
  // to decide.
  auto biased = [&](float bias, LinearColor c) {
    StandardMaterial m = unlit(c);
    m.depth_bias = bias;
    return material(m);
  };
  auto four = biased(4, LinearColor::rgb(1, 0, 0));
  auto eight = biased(8, LinearColor::rgb(0, 1, 0));
  // Green, with bias 8, is spawned first on the left and last on the right, so a result that
  // followed spawn order would show red on one side.
  quad({-1, 0, 0}, 0.5f, eight);
  quad({-1, 0, 0}, 0.5f, four);
  quad({1, 0, 0}, 0.5f, four);
  quad({1, 0, 0}, 0.5f, eight);
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-1, 0, 0})), {0, 255, 0}, 0, "bias 8 drawn first");
  expect_near(at(shot, pixel_of(cam, {1, 0, 0})), {0, 255, 0}, 0, "bias 8 drawn last");
}

TEST_F(Scene3d, BlendedQuadsCompositeBackToFrontWhateverTheSpawnOrder) {
  world().insert_resource(ClearColor{Color::srgb_u8(0, 0, 255)});
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  // The near quad is spawned first, so drawing in spawn order would put red on top and give about
  // (128, 64, 64) at the centre, clearly different from the expected (64, 128, 64).
  quad({0, 0, 0}, 0.5f, material(unlit(LinearColor::rgba(0, 1, 0, 0.5f), AlphaMode::Blend)));
  quad({0, 0, -1}, 1.0f, material(unlit(LinearColor::rgba(1, 0, 0, 0.5f), AlphaMode::Blend)));  // far, last
  Image shot = shoot();
  // By hand, on encoded values: red over blue gives (127.5, 0, 127.5); green over that
  // (63.75, 127.5, 63.75).
  expect_near(at(shot, pixel_of(cam, {0, 0, 0})), {64, 128, 64}, 1, "both");
  // The ray to (0.9, 0.9, -1) crosses z = 0 at 0.9 * 5 / 6 = 0.75, outside the near quad's half
  // size of 0.5, so the far quad is seen there without green over it.
  expect_near(at(shot, pixel_of(cam, {0.9f, 0.9f, -1})), {128, 0, 128}, 1, "the far one alone");
}

TEST_F(Scene3d, AdditiveQuadsSumOverBlackAndClamp) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  // The first quad spans x from -0.75 to 0.25 and the second from -0.25 to 0.75, so x = -0.6 shows
  // the first alone and x = 0 shows both.
  quad({-0.25f, 0, 0}, 0.5f,
       material(unlit(LinearColor::from_srgb(100 / 255.0f, 50 / 255.0f, 200 / 255.0f), AlphaMode::Add)));
  quad({0.25f, 0, 0.1f}, 0.5f,
       material(unlit(LinearColor::from_srgb(100 / 255.0f, 150 / 255.0f, 100 / 255.0f), AlphaMode::Add)));
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-0.6f, 0, 0})), {100, 50, 200}, 1, "the first alone");
  // The sum is taken on encoded values: 100 + 100 = 200, 50 + 150 = 200, and 200 + 100 = 300,
  // which clamps to 255. Adding in linear light would give a red of only about 138.
  expect_near(at(shot, pixel_of(cam, {0, 0, 0})), {200, 200, 255}, 1, "the sum, blue clamped");
}

TEST_F(Scene3d, AMaskDiscardsTexelsBelowItsCutoff) {
  Entity cam = camera({0, 0, 3}, {0, 0, 0});
  Image texels = Image::filled(2, 1, 255, 255, 255);
  texels.pixel(0, 0)[3] = 102;  // 0.4
  texels.pixel(1, 0)[3] = 153;  // 0.6
  // Nearest sampling keeps the alpha a clean step in the middle of the quad. Interpolated, it
  // would ramp from 0.4 to 0.6 and the edge of the mask would depend on the filter.
  texels.sampler = ImageSampler::nearest();
  StandardMaterial m = unlit(LinearColor::white(), AlphaMode::Mask);
  m.alpha_cutoff = 0.5f;
  m.base_color_texture = image(texels);
  quad({0, 0, 0}, 1.0f, material(m));
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-0.5f, 0, 0})), {0, 0, 0}, 0, "alpha 0.4: discarded");
  // Full white shows that a texel which passes the cutoff is not blended: 0.6 over black would
  // have read 153.
  expect_near(at(shot, pixel_of(cam, {0.5f, 0, 0})), {255, 255, 255}, 0, "alpha 0.6: drawn, opaque");
}

TEST_F(Scene3d, SeenFromBehindOnlyTheDoubleSidedQuadIsDrawn) {
  Entity cam = camera({0, 0, -5}, {0, 0, 0});  // behind quads that face +z
  quad({-1, 0, 0}, 0.5f, material(unlit(LinearColor::rgb(1, 0, 0))));
  StandardMaterial both = unlit(LinearColor::rgb(0, 1, 0));
  both.double_sided = true;
  both.cull_mode = CullMode::None;
  quad({1, 0, 0}, 0.5f, material(both));
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-1, 0, 0})), {0, 0, 0}, 0, "single-sided");
  expect_near(at(shot, pixel_of(cam, {1, 0, 0})), {0, 255, 0}, 0, "double-sided");
}

// Two small squares of a skinned bar: one bound wholly to the second joint at the tip (2, 0),
// one half to each joint at (1.5, 0). The second joint sits at (1, 0) and turns 90 degrees
// about z: the tip lands at T(1,0) Rz(90) T(-1,0) (2, 0) = (1, 1), the half-and-half square at
// the mean of (1.5, 0) and (1, 0.5).
TEST_F(Scene3d, ASkinnedBarFollowsItsJointsAlone) {
  Entity cam = camera({1, 0.5f, 6}, {1, 0.5f, 0});
  Entity root = world().spawn(Transform{});
  Entity elbow = world().spawn(
      Transform{{1, 0, 0}, glm::angleAxis(std::numbers::pi_v<float> / 2, glm::vec3(0, 0, 1)), {1, 1, 1}});
  world().set_parent(elbow, root);
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> colors, weights;
  std::vector<Mesh::JointIndices> joints;
  auto square = [&](glm::vec2 c, glm::vec4 color, glm::vec4 w) {
    const float h = 0.1f;
    // Two triangles without indices, both wound counter-clockwise as seen from +z. The order must
    // stay so, because the default material hides back faces.
    for (glm::vec2 d : {glm::vec2(-h, h), glm::vec2(-h, -h), glm::vec2(h, -h), glm::vec2(-h, h),
                        glm::vec2(h, -h), glm::vec2(h, h)}) {
      positions.emplace_back(c + d, 0.0f);
      colors.push_back(color);
      weights.push_back(w);
      // Both squares name joints 0 and 1 and differ in their weights alone. The last two slots
      // carry weight 0, so the joint they name has no effect.
      joints.push_back({0, 1, 0, 0});
    }
  };
  square({2, 0}, {1, 0, 0, 1}, {0, 1, 0, 0});
  square({1.5f, 0}, {0, 1, 0, 1}, {0.5f, 0.5f, 0, 0});
  Mesh bar;
  bar.set_positions(positions).set_colors(colors).set_joint_indices(joints).set_joint_weights(weights);
  // The matrices run parallel to the joint list {root, elbow} of the SkinnedMesh below. The root
  // rests at the origin and needs the identity; the elbow rests at (1, 0), which the translation
  // by -1 takes away before the joint's own transform is applied.
  auto binds = world().resource<Assets<SkinnedMeshInverseBindposes>>().add(
      SkinnedMeshInverseBindposes{{glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(-1, 0, 0))}});
  // The entity's transform puts its bounds far out of view, so culling has to be off for the
  // skinned squares to be drawn at all. The white material leaves the vertex colours as they are.
  world().spawn(DrawMesh{mesh(std::move(bar))},
                DrawMaterial<StandardMaterial>{material(unlit(LinearColor::white()))},
                SkinnedMesh{binds, {root, elbow}}, NoFrustumCulling{},
                Transform::from_translation({40, 40, 40}));  // not applied: the joints place it
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {1, 1, 0})), {255, 0, 0}, 0, "the tip");
  expect_near(at(shot, pixel_of(cam, {1.25f, 0.25f, 0})), {0, 255, 0}, 0, "half and half");
  expect_near(at(shot, pixel_of(cam, {2, 0, 0})), {0, 0, 0}, 0, "not where the bind pose had the tip");
}

// A shadow as the court draws it: a flat, dark, blended mesh that still writes depth, so that
// where its triangles overlap the floor is darkened once.
struct WritesDepth {
  // With depth written, the second of two coplanar triangles fails the depth test where the first
  // has been drawn. Without it both would blend, and white would fall to about 64 in the overlap
  // where the test wants 128.
  void specialize(PipelineState& p) const { p.depth_write = true; }
};

TEST_F(Scene3d, ADepthWritingBlendedShadowDarkensOnceWhereItsTrianglesOverlap) {
  // An extended material is a material type of its own, with its own plugin, asset store and
  // DrawMaterial component.
  app.add_plugin(MaterialPlugin<ExtendedMaterial<WritesDepth>>{});
  Entity cam = camera({0, 6, 4}, {0, 0, 0});
  world().spawn(DrawMesh{mesh(Mesh::plane(glm::vec2(10)))},
                DrawMaterial<StandardMaterial>{material(unlit(LinearColor::white()))}, Transform{});
  world().spawn(DrawMesh{mesh(Mesh::cuboid(glm::vec3(0.5f)))},
                DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(1, 0, 0)))},
                Transform::from_translation({0, 1.5f, 0}));
  // Two triangles of the box's outline, overlapping in the square -0.5..0.5 at the centre.
  Mesh shadow;
  // Lifts the shadow slightly off the floor at y = 0, so that the two do not tie in depth.
  const float y = 0.03f;
  shadow.set_positions({{-1.5f, y, -0.5f},
                        {-1.5f, y, 0.5f},
                        {0.5f, y, 0.5f},  // reaches left
                        {1.5f, y, -0.5f},
                        {-0.5f, y, 0.5f},
                        {1.5f, y, 0.5f}});  // reaches right
  ExtendedMaterial<WritesDepth> dark{unlit(LinearColor::rgba(0, 0, 0, 0.5f), AlphaMode::Blend), {}};
  dark.base.cull_mode = CullMode::None;
  world().spawn(DrawMesh{mesh(std::move(shadow))},
                DrawMaterial<ExtendedMaterial<WritesDepth>>{
                    world().resource<Assets<ExtendedMaterial<WritesDepth>>>().add(dark)},
                Transform{});
  Image shot = shoot();
  // At z = 0.4 the first triangle covers x from -1.5 to 0.3 and the second from -0.3 to 1.5. So x
  // = 0 lies in both and x = -1.2 in the first alone, yet both must show one darkening: 255 * 0.5
  // = 127.5.
  expect_near(at(shot, pixel_of(cam, {0, 0, 0.4f})), {128, 128, 128}, 1, "both triangles: blended once");
  expect_near(at(shot, pixel_of(cam, {-1.2f, 0, 0.4f})), {128, 128, 128}, 1, "one triangle");
  expect_near(at(shot, pixel_of(cam, {0, 0, 2})), {255, 255, 255}, 0, "the floor in the sun");
  expect_near(at(shot, pixel_of(cam, {0, 2, 0})), {255, 0, 0}, 0, "the box in front");
}

TEST_F(Scene3d, ACameraDrawsIntoAnImageThatAUiNodeShowsInTheSameFrame) {
  world().insert_resource(ClearColor{Color::srgb_u8(10, 20, 30)});
  auto target = image(Image::render_target(80, 60));
  // Order -1 puts this camera ahead of the default one, so the image is already filled when the UI
  // samples it in the same frame.
  Camera into(-1);
  into.target = RenderTarget::image(target);
  // A transparent clear lets the window's clear colour show through the node wherever no model was
  // drawn.
  into.clear = ClearConfig::custom(Color::none());
  Entity cam = camera({0, 0, 5}, {0, 0, 0}, into);
  quad({0, 0.6f, 0}, 0.5f, material(unlit(LinearColor::rgb(0, 1, 0))));  // in the upper half
  world().spawn(Camera{}, Camera2d{});
  world().spawn(Node{Val::px(40), Val::px(30), Val::px(80), Val::px(60)}, ImageNode{target});
  Image shot = shoot();
  glm::uvec2 model = pixel_of(cam, {0, 0.6f, 0});  // in the image's own pixels
  // Guards the check that follows: the model must be above the middle of the 60 pixel high image,
  // or a picture shown upside down could still pass.
  ASSERT_LT(model.y, 30u);
  // The node starts at (40, 30) and has the image's size, so an image pixel maps to a window pixel
  // by adding that offset.
  expect_near(at(shot, model + glm::uvec2(40, 30)), {0, 255, 0}, 0, "the model, upright inside the node");
  expect_near(at(shot, {80, 85}), {10, 20, 30}, 0, "the transparent clear, inside the node");
  expect_near(at(shot, {10, 10}), {10, 20, 30}, 0, "outside the node");
}

// Empty tag components. The pass registered for a tag runs for the cameras that carry it, which is
// how the test inverts one view early and the other late.
struct InvertScene {};
struct InvertFinal {};

// Fetches the texel at the fragment's own pixel position, with no filtering and no scaling, so
// every output pixel depends on one input pixel and the inverted bytes come out exact. Alpha
// passes through unchanged.
const char* const kInvert = R"(#version 330 core
uniform sampler2D source;
out vec4 color;
void main() {
  vec4 c = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  color = vec4(1.0 - c.rgb, c.a);
}
)";

// Shared by both passes. The program has to be current before glUniform1i, which sets the uniform
// of the program in use, and the value 0 stands for the texture unit activated just above it.
void invert(sdl::ViewPassContext& c) {
  unsigned p = c.kit.program("test_invert", kInvert);
  glUseProgram(p);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, c.source);
  glUniform1i(glGetUniformLocation(p, "source"), 0);
  c.kit.draw_fullscreen_triangle();
}

TEST_F(Scene3d, ViewPassesChangeOnlyTheirCamerasViewportAndAfterUiPassesSeeTheUi) {
  // Registration returns false when it is refused. ASSERT stops the test there, since the pixel
  // checks would mean nothing without the passes.
  ASSERT_TRUE(
      sdl::add_view_pass<InvertScene>(app, "invert scene", ViewSlot::AfterScene,
                                      [](sdl::ViewPassContext& c, const InvertScene&) { invert(c); }));
  ASSERT_TRUE(
      sdl::add_view_pass<InvertFinal>(app, "invert final", ViewSlot::AfterUi,
                                      [](sdl::ViewPassContext& c, const InvertFinal&) { invert(c); }));
  // The two views split the 160 pixel wide window in halves. The right one has order 1, so it is
  // drawn last and receives the UI.
  Camera left, right(1);
  left.viewport = Viewport{{0, 0}, {80, 120}};
  left.clear = ClearConfig::custom(Color::srgb_u8(200, 0, 0));
  right.viewport = Viewport{{80, 0}, {80, 120}};
  right.clear = ClearConfig::custom(Color::srgb_u8(0, 200, 0));
  Entity l = camera({0, 0, 5}, {0, 0, 0}, left);
  Entity r = camera({0, 0, 5}, {0, 0, 0}, right);
  world().insert(l, InvertScene{});
  world().insert(r, InvertFinal{});
  // The UI goes into the last camera's viewport, the right one: a white square at its top left.
  world().spawn(Node{Val::px(0), Val::px(0), Val::px(20), Val::px(20)},
                ImageNode{image(Image::filled(1, 1, 255, 255, 255))});
  Image shot = shoot();
  // Inverting (200, 0, 0) gives (55, 255, 255), and (0, 200, 0) gives (255, 55, 255). A pass that
  // spilled into the other half would invert it a second time and bring the clear colour back.
  expect_near(at(shot, {40, 60}), {55, 255, 255}, 0, "the left view, inverted after its scene");
  expect_near(at(shot, {120, 60}), {255, 55, 255}, 0, "the right view, inverted after the UI");
  // Pixel (90, 10) is (10, 10) within the right viewport and so inside the 20 pixel square. White
  // turned black shows that the pass ran after the UI; a pass before it would have left the square
  // white.
  expect_near(at(shot, {90, 10}), {0, 0, 0}, 0, "the UI, inverted with its view");
  const auto& plan = world().resource<RenderPlan>();
  EXPECT_EQ(plan.describe(world()).back(), "present");
}

TEST_F(Scene3d, AChangedPositionAttributeUploadsOnlyItsOwnBytes) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  auto handle = mesh(Mesh::rectangle(glm::vec2(0.5f)));
  world().spawn(DrawMesh{handle}, DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(0, 0, 1)))},
                Transform{});
  Image before = shoot();
  expect_near(at(before, pixel_of(cam, {0, 0, 0})), {0, 0, 255}, 0, "first place");
  // Taking the mesh through get_mut and setting one attribute is the change under test. The new
  // list has the same length as the old, so the other attributes still fit.
  Mesh& m = *world().resource<Assets<Mesh>>().get_mut(handle);
  std::vector<glm::vec3> moved = m.positions();
  for (glm::vec3& p : moved) p.x += 1.5f;
  m.set_positions(moved);
  Image after = shoot();
  expect_near(at(after, pixel_of(cam, {0, 0, 0})), {0, 0, 0}, 0, "the first place, empty");
  expect_near(at(after, pixel_of(cam, {1.5f, 0, 0})), {0, 0, 255}, 0, "the new place");
  // The count covers the latest frame: four corners of three floats each, 48 bytes. Sending any
  // other attribute or the indices again would raise it.
  EXPECT_EQ(world().resource<RenderStats>().bytes_uploaded, 4 * sizeof(glm::vec3));
  // A further frame with nothing changed must upload nothing, so the earlier change is not sent
  // twice.
  shoot();
  EXPECT_EQ(world().resource<RenderStats>().bytes_uploaded, 0u);
}

// Shadows are projected in PostUpdate from the frame's world positions, after the renderer's
// plugin was added: the frame shows what they wrote.
TEST_F(Scene3d, WhatPostUpdateWritesAfterThePropagationIsDrawnInTheSameFrame) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  auto handle = mesh(Mesh::rectangle(glm::vec2(0.5f)));
  world().spawn(DrawMesh{handle}, DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(1, 1, 0)))});
  // The system adds 1 to y on each run, so the expected place holds for exactly one frame; a
  // second shoot() here would find the quad at y = 2. Ordering it after TransformPropagate makes
  // it a late write that the renderer still has to pick up.
  app.add_systems(PostUpdate, system([handle](ResMut<Assets<Mesh>> meshes) {
                                Mesh& m = *meshes->get_mut(handle);
                                std::vector<glm::vec3> p = m.positions();
                                for (glm::vec3& v : p) v.y += 1.0f;
                                m.set_positions(p);
                              }).after(TransformPropagate));
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {0, 1, 0})), {255, 255, 0}, 0, "where PostUpdate put it");
  // The moved quad covers y from 0.5 to 1.5, while y = -0.3 lies in the original range of -0.5 to
  // 0.5.
  expect_near(at(shot, pixel_of(cam, {0, -0.3f, 0})), {0, 0, 0}, 0, "not where it was");
}

TEST_F(Scene3d, LayersAndTheFrustumDecideWhatIsDrawnAndCulledEntitiesAreCounted) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  Entity other_layer = quad({-1, 0, 0}, 0.4f, material(unlit(LinearColor::rgb(1, 0, 0))));
  world().insert(other_layer, RenderLayers::layer(1));
  // A skinned square whose joint brings it into view, while its entity (and so its bounds) is
  // far outside the frustum.
  Entity joint = world().spawn(Transform::from_translation({1, 0, 0}));
  Mesh square = Mesh::rectangle(glm::vec2(0.4f));
  // One entry for each of the rectangle's four vertices, all bound wholly to joint 0. With an
  // identity bind matrix the square appears where the joint is, at (1, 0, 0).
  square.set_joint_indices(std::vector<Mesh::JointIndices>(4, {0, 0, 0, 0}));
  square.set_joint_weights(std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 0)));
  auto binds = world().resource<Assets<SkinnedMeshInverseBindposes>>().add(
      SkinnedMeshInverseBindposes{{glm::mat4(1.0f)}});
  // At z = 100 the entity is behind the camera, which looks from z = 5 towards the origin.
  Entity away = world().spawn(DrawMesh{mesh(std::move(square))},
                              DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(0, 1, 0)))},
                              SkinnedMesh{binds, {joint}}, Transform::from_translation({0, 0, 100}));
  Image culled = shoot();
  expect_near(at(culled, pixel_of(cam, {-1, 0, 0})), {0, 0, 0}, 0, "on another layer");
  expect_near(at(culled, pixel_of(cam, {1, 0, 0})), {0, 0, 0}, 0, "culled by its bounds");
  // One and not two: the quad on the other layer is skipped without being counted as culled, and
  // neither entity reaches a draw call.
  EXPECT_EQ(world().resource<RenderStats>().culled, 1u);
  EXPECT_EQ(world().resource<RenderStats>().draw_calls, 0u);

  world().insert(away, NoFrustumCulling{});
  // Layer 0 has to stay in the set, since the skinned square has no layers of its own and is seen
  // through the default one.
  world().insert(cam, RenderLayers::layer(0).with(1));
  Image drawn = shoot();
  expect_near(at(drawn, pixel_of(cam, {-1, 0, 0})), {255, 0, 0}, 0, "the camera sees layer 1 too");
  expect_near(at(drawn, pixel_of(cam, {1, 0, 0})), {0, 255, 0}, 0, "no culling");
  EXPECT_EQ(world().resource<RenderStats>().culled, 0u);
  EXPECT_EQ(world().resource<RenderStats>().draw_calls, 2u);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// Adds to the scene fixture a capture of the log, so that a test can count the warnings a frame
// gives.
class Warnings : public Scene3d {
 protected:
  void SetUp() override {
    Scene3d::SetUp();
    // The sink keeps a reference to the stream, so the stream must outlive its use as the log's
    // sink.
    log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
  }
  // Takes the sink off while the stream still exists. The log is shared state, and later messages,
  // even those written while the App is destroyed, would otherwise go to a dead stream.
  void TearDown() override { log::set_sink(nullptr); }
  std::ostringstream out;
};

TEST_F(Warnings, AMeshWithAnIndexPastItsVerticesIsLeftOutOnceWarnedAndShortAttributeListsAreLeftOut) {
  Entity cam = camera({0, 0, 5}, {0, 0, 0});
  Mesh broken = Mesh::rectangle(glm::vec2(0.5f));
  // The rectangle has vertices 0 to 3, so the first triangle is valid and the second reaches for
  // vertex 7.
  broken.set_indices(std::vector<std::uint32_t>{0, 3, 2, 0, 2, 7});
  quad({0, 0, 0}, 0.1f, material(unlit(LinearColor::rgb(0, 0, 1))));  // still drawn
  world().spawn(DrawMesh{mesh(std::move(broken))},
                DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(1, 0, 0)))},
                Transform::from_translation({-1, 0, 0}));
  Mesh short_colours = Mesh::rectangle(glm::vec2(0.5f));
  // Three colours for four vertices. The colours are black, so using them would darken the green
  // quad; plain green shows that the list was dropped and the mesh kept.
  short_colours.set_colors(std::vector<glm::vec4>(3, glm::vec4(0, 0, 0, 1)));  // one short: left out
  world().spawn(DrawMesh{mesh(std::move(short_colours))},
                DrawMaterial<StandardMaterial>{material(unlit(LinearColor::rgb(0, 1, 0)))},
                Transform::from_translation({1, 0, 0}));
  // The extra frame gives the renderer a second chance to warn about the same mesh, which is what
  // makes the count of one below meaningful.
  shoot();
  Image shot = shoot();
  expect_near(at(shot, pixel_of(cam, {-1, 0.3f, 0})), {0, 0, 0}, 0, "the mesh with a bad index");
  expect_near(at(shot, pixel_of(cam, {1, 0, 0})), {0, 255, 0}, 0, "drawn without its colours");
  expect_near(at(shot, pixel_of(cam, {0, 0, 0})), {0, 0, 255}, 0, "the frame goes on");
  std::string text = out.str();
  std::size_t warnings = 0;
  // Counts the places where the phrase occurs, resuming one character past each match so that the
  // search moves on.
  for (std::size_t at = text.find("index past"); at != std::string::npos;
       at = text.find("index past", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u) << text;
}

// Uses a bare App with the scene plugin and no devices, hence no fixture. The refusal arrives as a
// return value that the caller can act on.
TEST(ViewPasses, WithoutTheDeviceRendererAPassIsRefusedSoThePluginCanLeaveItOut) {
  App app;
  app.add_plugin(ScenePlugin{});
  EXPECT_FALSE(sdl::add_view_pass<InvertScene>(app, "invert", ViewSlot::AfterScene,
                                               [](sdl::ViewPassContext&, const InvertScene&) {}));
}

}  // namespace
}  // namespace scene_test

// The screen-effect passes drawn into the offscreen window and read back: a picture of known
// bytes on an unlit quad that fills the window exactly, each effect applied, and every pixel
// compared with the console's integer formulas written out here in C++.
#include "kovo_render/picture/screen_fx.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/platform/window.hpp"
#include "engine/sdl/tests/headless.hpp"

#include <gtest/gtest.h>

namespace screen_fx_test {
namespace {

using namespace kovo_render::screen_fx;
using Rgb = std::array<int, 3>;

// The window and the picture share this size, giving one texel per pixel. Both sides are multiples
// of 4, so the dither matrix repeats a whole number of times.
constexpr std::uint32_t kW = 64, kH = 48;

// The picture: row 0 white (so darker layers meet the top level), the rest a spread of values.
Rgb pattern(std::uint32_t x, std::uint32_t y) {
  if (y == 0) return {255, 255, 255};
  // Unsigned arithmetic wraps and the mask keeps the low byte, even where the third channel goes
  // below zero. For example, (7, 9) gives 358 & 255 = 102, 396 & 255 = 140 and 255 - 21 - 63 =
  // 171.
  return {static_cast<int>((x * 37 + y * 11) & 255), static_cast<int>((x * 5 + y * 29 + 100) & 255),
          static_cast<int>((255 - x * 3 - y * 7) & 255)};
}
Rgb shifted(std::uint32_t x, std::uint32_t y) {
  const Rgb p = pattern(x, y);
  // Differs from pattern() in every channel of every pixel, so a stale picture cannot pass for the
  // new one. Row 0 becomes (89, 30, 0).
  return {(p[0] + 90) & 255, (p[1] + 31) & 255, 255 - p[2]};
}
Rgb grey(std::uint32_t, std::uint32_t) { return {128, 128, 128}; }

using Picture = std::function<Rgb(std::uint32_t, std::uint32_t)>;

// --- The console's formulas ----------------------------------------------------------------------
Rgb layers_reference(Rgb d, const ScreenLayers& l) {
  // Layers apply in order, each to the clamped result of the one before, so swapping two of them
  // can change the picture.
  for (int k = 0; k < 4; ++k) {
    // The fraction is dropped: 0.5 counts as 0 and 1.5 as 1. Any mode other than 1, 2 or 3 leaves
    // the pixel alone.
    const double mode = std::trunc(l.blend[k]);
    // Maps alpha 0..255 onto 0..128, where 128 is full strength: 255 gives 128, 128 gives 64 and 0
    // gives 0.
    const double as = std::floor((l.colour[k][3] + 1.0) / 2.0);
    for (int c = 0; c < 3; ++c) {
      const double cs = l.colour[k][c];
      double v = d[c];
      // The floor is taken before the old value is added back, so negative differences round away
      // from zero: black at strength 64 over 255 is floor(-127.5) + 255 = 127.
      if (mode == 1) v = std::floor((cs - v) * as / 128.0) + v;
      if (mode == 2) v = std::floor(cs * as / 128.0) + v;
      // Subtraction ignores alpha, which is why the "darken by 40" case can carry an alpha of 3.
      if (mode == 3) v = v - cs;
      d[c] = static_cast<int>(std::clamp(v, 0.0, 255.0));
    }
  }
  return d;
}

// Offsets from -4 to 3, each appearing twice, indexed by row and then column of the pixel's
// position modulo 4.
constexpr int kDimx[4][4] = {{0, -4, 1, -3}, {-2, 2, -1, 3}, {1, -3, 0, -4}, {-1, 3, -2, 2}};

// `s` the new frame, `h` the picture shown before; (x, y) from the top left.
Rgb copy_reference(Rgb s, Rgb h, const ScreenCopy& c, std::uint32_t x, std::uint32_t y) {
  // Hold is tested first, so it overrides every other setting.
  if (c.hold >= 0.5f) return h;
  // A full-strength, undithered copy is the new frame itself. Alpha above 128 also ends here; the
  // formula below would overshoot for it.
  if (c.alpha >= 128.0f && c.colour == 128.0f && c.dither == 0.0f) return s;
  Rgb d{};
  for (int i = 0; i < 3; ++i) {
    const double m = std::min(std::floor(s[i] * static_cast<double>(c.colour) / 128.0), 255.0);
    // Rounding down makes the blend uneven. At alpha 64, a shown 101 moves to a target of 100, but
    // a shown 100 never climbs to a target of 101, since floor(0.5) adds nothing.
    double v = std::clamp(std::floor((m - h[i]) * static_cast<double>(c.alpha) / 128.0) + h[i], 0.0, 255.0);
    // The offset goes in before the cut to a multiple of 8: 128 - 4 = 124 becomes 120, while 128 +
    // 3 = 131 becomes 128.
    if (c.dither != 0.0f) v = std::floor(std::clamp(v + kDimx[y % 4][x % 4], 0.0, 255.0) / 8.0) * 8.0;
    d[i] = static_cast<int>(v);
  }
  return d;
}

// --- The scene -------------------------------------------------------------------------------------
class ScreenFxDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // Devices come before the plugin: without a renderer ScreenFxPlugin does not create
    // ShownFrames, which shown_count() reads.
    engine_sdl_test::add_devices(app, kW, kH);
    app.insert_resource(engine::ClearColor{engine::Color::black()});
    app.add_plugin(ScreenFxPlugin{});
    engine::Image image = engine::Image::filled(kW, kH, 0, 0, 0);
    // Nearest sampling keeps neighbouring texels from mixing, which the byte-for-byte comparisons
    // depend on.
    image.sampler.mag = engine::ImageSampler::Filter::Nearest;
    image.sampler.min = engine::ImageSampler::Filter::Nearest;
    picture = world().resource<engine::Assets<engine::Image>>().add(std::move(image));
    show(pattern);
    engine::StandardMaterial m;
    m.unlit = true;
    m.base_color_texture = picture;
    auto material = world().resource<engine::Assets<engine::StandardMaterial>>().add(std::move(m));
    auto mesh = world().resource<engine::Assets<engine::Mesh>>().add(
        engine::Mesh::rectangle(glm::vec2(kW / 2.0f, kH / 2.0f)));
    world().spawn(engine::DrawMesh{mesh}, engine::DrawMaterial<engine::StandardMaterial>{material},
                  engine::Transform{});
    camera = world().spawn(engine::Camera{}, engine::Camera3d{},
                           engine::Projection(engine::OrthographicProjection{}),
                           engine::Transform::from_translation({0, 0, 10}));
  }
  engine::World& world() { return app.world(); }
  void show(const Picture& p) {
    // Rewrites the image behind the existing handle, so the material keeps pointing at it and a
    // test can change the picture between frames.
    engine::Image& image = *world().resource<engine::Assets<engine::Image>>().get_mut(picture.id());
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        const Rgb c = p(x, y);
        std::uint8_t* px = image.pixel(x, y);
        px[0] = static_cast<std::uint8_t>(c[0]);
        px[1] = static_cast<std::uint8_t>(c[1]);
        px[2] = static_cast<std::uint8_t>(c[2]);
        px[3] = 255;
      }
    }
  }
  engine::Image shoot() {
    auto shot = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    // One call is exactly one frame. Tests of the copy count on this, because each frame also
    // moves the shown picture on.
    app.update();
    return *shot;
  }
  static Rgb at(const engine::Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* px = img.pixel(x, y);
    return {px[0], px[1], px[2]};
  }
  // Every pixel of `shot` against `want`; stops at the first few differences.
  static void expect_picture(const engine::Image& shot, const Picture& want, const std::string& what) {
    // The size is checked before any pixel is read, as the loops run over kW by kH. A failed
    // ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(shot.width, kW);
    ASSERT_EQ(shot.height, kH);
    int wrong = 0;
    for (std::uint32_t y = 0; y < kH && wrong < 5; ++y) {
      for (std::uint32_t x = 0; x < kW && wrong < 5; ++x) {
        if (at(shot, x, y) != want(x, y)) {
          ++wrong;
          const Rgb g = at(shot, x, y), w = want(x, y);
          ADD_FAILURE() << what << " at (" << x << ", " << y << "): got " << g[0] << " " << g[1] << " "
                        << g[2] << ", want " << w[0] << " " << w[1] << " " << w[2];
        }
      }
    }
  }
  std::size_t shown_count() { return world().resource<ShownFrames>().frames.size(); }

  // Declared first and so destroyed last, after the handle to one of its images.
  engine::App app;
  engine::Handle<engine::Image> picture;
  engine::Entity camera;
};

TEST_F(ScreenFxDraw, ThePictureReachesTheScreenByteForByte) {
  // The baseline for the other tests: with no effect on the camera, the scene must already give
  // back the exact bytes.
  expect_picture(shoot(), pattern, "no effect");
  ASSERT_TRUE(world().has_resource<ShownFrames>());
}

struct LayerCase {
  std::string name;
  ScreenLayers layers;
  // What ScreenLayers::any() should return: whether some layer has a working blend mode, even if
  // it leaves the picture unchanged.
  bool any;
};
class ScreenLayersDraw : public ScreenFxDraw, public ::testing::WithParamInterface<LayerCase> {};

ScreenLayers one(int mode, std::array<float, 4> colour, float blend_value = -1) {
  ScreenLayers l;
  l.colour[0] = colour;
  // A negative blend_value means "use the mode"; passing one lets a case set a fraction such as
  // 0.5.
  l.blend[0] = blend_value >= 0 ? blend_value : static_cast<float>(mode);
  return l;
}

TEST_P(ScreenLayersDraw, EveryPixelFollowsTheChipsBlend) {
  const LayerCase& c = GetParam();
  EXPECT_EQ(c.layers.any(), c.any);
  // Drawn for the cases where any() is false as well: the reference then returns the pattern
  // untouched, and so must the screen.
  world().insert(camera, c.layers);
  const engine::Image shot = shoot();
  expect_picture(
      shot, [&](std::uint32_t x, std::uint32_t y) { return layers_reference(pattern(x, y), c.layers); },
      c.name);
}

ScreenLayers four() {
  ScreenLayers l;
  l.colour = {{{200, 10, 90, 101}, {30, 60, 250, 255}, {15, 0, 40, 7}, {0, 0, 0, 128}}};
  // One layer of each mode, then a fractional one that counts as mode 1. A white pixel goes (255,
  // 255, 255), (233, 157, 189), (255, 217, 255), (240, 217, 215), (120, 108, 107).
  l.blend = {1, 2, 3, 1.5f};
  return l;
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenLayersDraw,
                         ::testing::Values(LayerCase{"all off", ScreenLayers{}, false},
                                           LayerCase{"blend 0.5", one(0, {255, 0, 0, 255}, 0.5f), false},
                                           LayerCase{"blend 4", one(4, {255, 0, 0, 255}), false},
                                           LayerCase{"darken by 40", one(3, {40, 40, 40, 3}), true},
                                           LayerCase{"replace", one(1, {10, 200, 30, 255}), true},
                                           LayerCase{"alpha 0 keeps", one(1, {10, 200, 30, 0}), true},
                                           LayerCase{"add saturates", one(2, {200, 200, 200, 255}), true},
                                           LayerCase{"half black", one(1, {0, 0, 0, 128}), true},
                                           LayerCase{"four layers", four(), true}),
                         [](const auto& info) {
                           // Test names may hold just letters, digits and underscores, so "blend
                           // 0.5" becomes "blend_0_5". Two cases must not end up with the same
                           // name.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ' || ch == '.') ch = '_';
                           return n;
                         });

TEST_F(ScreenFxDraw, TheLayersWorkedExamples) {
  world().insert(camera, one(3, {40, 40, 40, 255}));
  engine::Image shot = shoot();
  EXPECT_EQ(at(shot, 5, 0), (Rgb{215, 215, 215}));
  // The pattern here is (102, 140, 171), so the screen shows (62, 100, 131).
  const Rgb p = pattern(7, 9);
  EXPECT_EQ(at(shot, 7, 9), (Rgb{std::max(p[0] - 40, 0), std::max(p[1] - 40, 0), std::max(p[2] - 40, 0)}));
  world().insert(camera, one(1, {0, 0, 0, 128}));
  EXPECT_EQ(at(shoot(), 3, 0), (Rgb{127, 127, 127}));  // the floor of -127.5 lands on the darker side
  world().insert(camera, one(1, {10, 200, 30, 255}));
  EXPECT_EQ(at(shoot(), 20, 20), (Rgb{10, 200, 30}));
  // A black, fully transparent layer still counts as active: any() goes by the blend mode and not
  // by the colour.
  EXPECT_TRUE(one(1, {}).any());
  EXPECT_TRUE(one(2, {}).any());
  EXPECT_TRUE(one(3, {}).any());
}

struct CopyCase {
  std::string name;
  // Initialised in the order alpha, colour, dither, hold; 128 is the neutral value for the first
  // two.
  ScreenCopy copy;
};
class ScreenCopyDraw : public ScreenFxDraw, public ::testing::WithParamInterface<CopyCase> {};

// The first copied frame blends with itself: the shown picture is seeded with the frame.
TEST_P(ScreenCopyDraw, TheFirstFrameFollowsTheCopysFormulas) {
  const ScreenCopy c = GetParam().copy;
  world().insert(camera, c);
  // The pattern serves as both new and old frame. With alpha 64 and colour 64, a 200 has the
  // target 100 and shows floor(-100 / 2) + 200 = 150.
  expect_picture(
      shoot(),
      [&](std::uint32_t x, std::uint32_t y) { return copy_reference(pattern(x, y), pattern(x, y), c, x, y); },
      GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScreenCopyDraw,
    ::testing::Values(CopyCase{"plain", {128, 128, 0, 0}}, CopyCase{"halved", {128, 64, 0, 0}},
                      CopyCase{"doubled", {128, 255, 0, 0}}, CopyCase{"halved_and_blended", {64, 64, 0, 0}},
                      CopyCase{"dithered", {128, 128, 1, 0}}, CopyCase{"dithered_blend", {100, 140, 1, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScreenFxDraw, HalfAlphaAveragesTowardTheLowerValueAndAStillSceneStays) {
  world().insert(camera, ScreenCopy{64, 128, 0, 0});
  expect_picture(shoot(), pattern, "first frame");
  expect_picture(shoot(), pattern, "still");
  expect_picture(shoot(), pattern, "still again");
  show(shifted);
  expect_picture(
      shoot(),
      [](std::uint32_t x, std::uint32_t y) {
        // The old picture is still the pattern after three still frames. In row 0, red goes from
        // 255 towards 89 and lands on 172; green goes towards 30 and lands on floor(-112.5) + 255
        // = 142.
        const Rgb n = shifted(x, y), o = pattern(x, y);
        Rgb r{};
        for (int i = 0; i < 3; ++i) r[i] = static_cast<int>(std::floor((n[i] - o[i]) / 2.0)) + o[i];
        return r;
      },
      "moved");
}

TEST_F(ScreenFxDraw, HoldShowsTheSamePictureWhateverIsDrawn) {
  // A normal frame first, so that there is a known picture to hold.
  world().insert(camera, ScreenCopy{128, 128, 0, 0});
  expect_picture(shoot(), pattern, "before the hold");
  world().insert(camera, ScreenCopy{128, 128, 0, 1});
  show(shifted);
  expect_picture(shoot(), pattern, "held");
  show(grey);
  expect_picture(shoot(), pattern, "held again");
  // On release, a full-strength copy shows the current grey at once, with no trace of the held
  // pattern or of the shifted picture drawn meanwhile.
  world().insert(camera, ScreenCopy{128, 128, 0, 0});
  expect_picture(shoot(), grey, "released");
}

TEST_F(ScreenFxDraw, DitherOnFlatGreyGivesTheFixedPatternInStepsOfEight) {
  show(grey);
  world().insert(camera, ScreenCopy{128, 128, 1, 0});
  const engine::Image shot = shoot();
  // 128 + DIMX, kept to its top five bits: 128 where the matrix is 0 or more, 120 below.
  expect_picture(
      shot,
      [](std::uint32_t x, std::uint32_t y) {
        return kDimx[y % 4][x % 4] >= 0 ? Rgb{128, 128, 128} : Rgb{120, 120, 120};
      },
      "dithered grey");
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x)
      for (int v : at(shot, x, y)) ASSERT_EQ(v % 8, 0);
}

TEST_F(ScreenFxDraw, AfterAResizeTheFirstCopiedFrameIsTheNewFrame) {
  world().insert(camera, ScreenCopy{64, 128, 0, 0});
  shoot();
  shoot();
  const engine::Entity window =
      engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>>(world()).single();
  world().get_mut<engine::Window>(window)->resolution = engine::WindowResolution::logical(kW * 2, kH);
  // The picture changes along with the size, so a blend with the frame kept from before the resize
  // would show up as a difference.
  show(shifted);
  engine::Image resized = shoot();
  while (resized.width != kW * 2) resized = shoot();  // the window follows within a frame or two
  // The wanted picture is a shot without the copy, as expect_picture() accepts just the original
  // width. A copy seeded with its own frame at colour 128 changes nothing, so the two must be
  // equal.
  world().remove<ScreenCopy>(camera);
  const engine::Image plain = shoot();
  ASSERT_EQ(plain.width, kW * 2);
  EXPECT_EQ(resized.rgba, plain.rgba);
}

TEST_F(ScreenFxDraw, ACameraThatLosesAndRegainsTheCopyStartsFromAFreshSeed) {
  world().insert(camera, ScreenCopy{64, 128, 0, 0});
  shoot();
  EXPECT_EQ(shown_count(), 1u);
  world().remove<ScreenCopy>(camera);
  show(shifted);
  expect_picture(shoot(), shifted, "without the copy");
  // One frame without the component is enough for the camera's kept picture to be dropped.
  EXPECT_EQ(shown_count(), 0u);
  world().insert(camera, ScreenCopy{64, 128, 0, 0});
  show(grey);
  // A blend with the old pattern would give 191 instead of 128 for the red of row 0.
  expect_picture(shoot(), grey, "a fresh seed, not a blend with the old picture");
  // Despawning the camera must release its kept picture just as removing the component does.
  world().despawn(camera);
  shoot();
  EXPECT_EQ(shown_count(), 0u);
}

// The longest run of frames in which a still frame's copy still changes a shown value, walked
// with the console's formula from every shown value, for every frame value and dither position.
std::optional<std::uint32_t> longest_change(const ScreenCopy& c) {
  std::uint32_t longest = 0;
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      for (int s = 0; s < 256; ++s) {
        for (int h0 = 0; h0 < 256; ++h0) {
          int h = h0;
          std::uint32_t n = 0;
          for (;;) {
            const int next = copy_reference({s, s, s}, {h, h, h}, c, x, y)[0];
            if (next == h) break;
            h = next;
            // A walk that never repeats a value has at most 255 changes, so passing 300 means it
            // is going round in a cycle and never settles.
            if (++n > 300) return std::nullopt;
          }
          longest = std::max(longest, n);
        }
      }
    }
  }
  return longest;
}

TEST(ScreenCopySettles, AfterTheLongestRunOfChangesAStillFrameStaysAsItIs) {
  // Copies that blend: as many frames as the longest walk of the formula (at least one).
  const ScreenCopy walked[] = {{127, 127, 1, 0}, {48, 160, 1, 0}, {64, 128, 0, 0}, {16, 100, 1, 0}};
  for (const ScreenCopy& c : walked) {
    SCOPED_TRACE(testing::Message() << c.alpha << " " << c.colour << " " << c.dither);
    const auto walk = longest_change(c);
    ASSERT_TRUE(walk);
    // For alpha 64 without dither the longest walk is 8 changes, such as 255, 127, 63, 31, 15, 7,
    // 3, 1, 0. The max covers a walk without changes, since one frame must still be drawn.
    EXPECT_EQ(settle_frames(c), std::max<std::uint32_t>(*walk, 1));
  }
  // For example, at a dither offset of 0, a frame value of 203 has the target 201: a shown 0 goes
  // to 192, then to 200, and stays there.
  EXPECT_EQ(settle_frames({127, 127, 1, 0}), 2u);  // the menus' copy
  // Copies that keep nothing or hold: at once; blends past 128 and fractions: never.
  EXPECT_EQ(settle_frames({128, 128, 0, 0}), 1u);
  // Hold wins over a blend that would otherwise need its full walk; a return of 0 below stands for
  // "never settles".
  EXPECT_EQ(settle_frames({48, 160, 1, 1}), 1u);
  EXPECT_EQ(settle_frames({200, 127, 1, 0}), 0u);
  EXPECT_EQ(settle_frames({127.5f, 127, 1, 0}), 0u);
  EXPECT_EQ(settle_frames({127, 126.25f, 1, 0}), 0u);
}

// The window's picture through the plain copy, drawn by a 2-D camera from a picture node.
TEST(ScreenCopySettles, AFlatFrameIsDrawnUntilItsCopySettlesThenShownAsItStands) {
  engine::App app;
  engine_sdl_test::add_devices(app, kW, kH);
  app.add_plugin(ScreenFxPlugin{});
  engine::Image image = engine::Image::filled(kW, kH, 0, 0, 0);
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const Rgb c = pattern(x, y);
      for (int i = 0; i < 3; ++i) image.pixel(x, y)[i] = static_cast<std::uint8_t>(c[i]);
    }
  }
  auto& images = app.world().resource<engine::Assets<engine::Image>>();
  app.world().spawn(engine::Node::full(), engine::ImageNode{images.add(std::move(image))});
  const ScreenCopy plain{127, 127, 1, 0};
  app.world().spawn(engine::Camera{}, engine::Camera2d{}, plain);
  auto shoot = [&] {
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    return *shot;
  };
  // What the console shows after each frame, from the seed (the frame itself).
  std::vector<std::vector<Rgb>> shown(kH, std::vector<Rgb>(kW));
  // The copy's first frame blends with itself, so the expected history also starts from the
  // pattern.
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) shown[y][x] = pattern(x, y);
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    // The expected picture moves on by one step before each shot, in step with the app's frames.
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x)
        shown[y][x] = copy_reference(pattern(x, y), shown[y][x], plain, x, y);
    const engine::Image shot = shoot();
    // This copy settles in 2 frames, so frames 0 and 1 are drawn and reuse starts at frame 2. The
    // Screenshot entity spawned every frame must not prevent it.
    EXPECT_EQ(app.world().resource<engine::RenderStats>().reused, frame >= 2);
    int wrong = 0;
    for (std::uint32_t y = 0; y < kH && wrong < 3; ++y) {
      for (std::uint32_t x = 0; x < kW && wrong < 3; ++x) {
        const std::uint8_t* px = shot.pixel(x, y);
        // Reused frames are compared too: by then the formula has stopped changing, so the
        // standing picture must still match it.
        if (Rgb{px[0], px[1], px[2]} == shown[y][x]) continue;
        ++wrong;
        ADD_FAILURE() << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST(ScreenFxPlugin, WithoutTheRendererTheComponentsDoNothing) {
  engine::App app;
  app.add_plugin(ScreenFxPlugin{});
  EXPECT_FALSE(app.world().has_resource<ShownFrames>());
  app.world().spawn(ScreenLayers{}, ScreenCopy{});
  // With both components present but no devices, the test passes if this update simply completes.
  app.update();
}

}  // namespace
}  // namespace screen_fx_test

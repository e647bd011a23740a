// Drawing into the offscreen window: overlapping UI images with tints, flips and stacking, a
// text node with padding and background, screenshots written to PNG, flat frames that are the
// last one again left as they stand, and flat frames that changed in a few pieces drawn in part
// to the same picture as drawn whole.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/renderer.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "testkit/host/temp.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace render_test {
namespace {

using engine::Color;
using engine::Image;

struct Rgb {
  int r, g, b;
};

// The texels are given left then right as stored, before any flip. Alpha is left as
// `Image::filled` made it.
Image two_pixels_across(Rgb left, Rgb right) {
  Image img = Image::filled(2, 1, 0, 0, 0);
  std::uint8_t* a = img.pixel(0, 0);
  std::uint8_t* b = img.pixel(1, 0);
  a[0] = left.r, a[1] = left.g, a[2] = left.b;
  b[0] = right.r, b[1] = right.g, b[2] = right.b;
  return img;
}

Image two_pixels_down(Rgb top, Rgb bottom) {
  Image img = Image::filled(1, 2, 0, 0, 0);
  std::uint8_t* a = img.pixel(0, 0);
  std::uint8_t* b = img.pixel(0, 1);
  a[0] = top.r, a[1] = top.g, a[2] = top.b;
  b[0] = bottom.r, b[1] = bottom.g, b[2] = bottom.b;
  return img;
}

// Fixture of a 640 x 480 window with overlapping nodes whose z-indices differ from their spawn
// order, so a picture stacked by spawn order would fail the pixel checks.
class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app);
    app.insert_resource(engine::ClearColor{Color::srgb_u8(32, 32, 32)});
    auto& world = app.world();
    auto& images = world.resource<engine::Assets<Image>>();
    world.spawn(engine::Camera{}, engine::Camera2d{});
    // Spawned first but stacked on top: a half-transparent blue veil.
    world.spawn(
        engine::Node::frame(160, 120, 480, 360),
        engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255)), Color::srgba(0, 0, 1, 0.5f)},
        engine::GlobalZIndex{10});
    // Red | green, flipped across: green | red, at the bottom of the stack.
    engine::ImageNode across{images.add(two_pixels_across({255, 0, 0}, {0, 255, 0}))};
    // A flip turns the picture inside its node and leaves the node's place alone, so the halves
    // swap at x = 160.
    across.flip_x = true;
    world.spawn(engine::Node::frame(0, 0, 320, 240), across);
    // Yellow over magenta, flipped upside down and tinted to half red.
    engine::ImageNode down{images.add(two_pixels_down({255, 255, 0}, {255, 0, 255})),
                           Color::srgb(0.5f, 1, 1)};
    down.flip_y = true;
    world.spawn(engine::Node::frame(240, 60, 560, 300), down, engine::GlobalZIndex{5});
    // A text with padding on a translucent red background.
    text = world.spawn(engine::Node{engine::Val::px(400), engine::Val::px(380), {}, {}},
                       engine::TextNode{"Hi", 32.0f, Color::white(), 8.0f, Color::srgba(1, 0, 0, 0.5f)},
                       engine::GlobalZIndex{20});
  }

  // Takes a screenshot this frame and gives back the picture.
  Image shoot() { return engine_sdl_test::shoot(app); }

  // A new app, and with it a new window and renderer, is made for each test of the fixture.
  engine::App app;
  engine::Entity text;
};

// The tolerance covers rounding in blending and tinting. The two ASSERTs leave this helper before
// `pixel` could be asked for a place outside the picture; the calling test goes on.
void expect_pixel(const Image& img, std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 2) {
  ASSERT_LT(x, img.width);
  ASSERT_LT(y, img.height);
  const std::uint8_t* p = img.pixel(x, y);
  EXPECT_NEAR(p[0], want.r, tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(p[1], want.g, tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(p[2], want.b, tolerance) << "blue at " << x << "," << y;
}

TEST_F(Scene, ImagesStackByZIndexWithTintsAndFlips) {
  Image shot = shoot();
  ASSERT_EQ(shot.width, 640u);
  ASSERT_EQ(shot.height, 480u);
  struct Case {
    std::uint32_t x, y;
    Rgb want;
    const char* what;
  };
  // The wanted values come from blending the stored 8-bit values directly. Under the veil, yellow
  // tinted to (128, 255, 0) is halved and half of blue is added: (64, 128, 128). Over the clear
  // colour of 32 the veil gives 16, 16 and 16 + 128 = 144. The text's half red background gives
  // 128 + 16 = 144 in red and 16 in the others.
  const Case cases[] = {
      {40, 120, {0, 255, 0}, "flipped across: green on the left"},
      {250, 30, {255, 0, 0}, "flipped across: red on the right"},
      {280, 100, {128, 0, 255}, "flipped down: magenta on top, red halved by the tint, over the red"},
      {300, 260, {64, 128, 128}, "the veil over tinted yellow"},
      {200, 300, {16, 16, 144}, "the veil over the clear colour"},
      {600, 20, {32, 32, 32}, "the clear colour"},
      {403, 383, {144, 16, 16}, "the text's padding shows its background"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_pixel(shot, c.x, c.y, c.want);
  }
}

TEST_F(Scene, TextNodeDrawsGlyphsInsideItsPadding) {
  Image shot = shoot();
  // The renderer's own rasteriser measures the text, so the expected box follows whatever font the
  // machine has.
  auto* font = app.world().resource<engine::sdl::Backend>().renderer()->text();
  ASSERT_NE(font, nullptr) << "no system font";
  glm::vec2 size = font->measure("Hi", 32.0f);
  int glyph_pixels = 0, outside = 0;
  // The scan runs 10 pixels beyond the padded box on every side, to catch glyph pixels that stray
  // outside; the 16 is the padding of 8 on both sides.
  for (std::uint32_t y = 370; y < 380 + 16 + std::uint32_t(size.y) + 10; ++y) {
    for (std::uint32_t x = 390; x < 400 + 16 + std::uint32_t(size.x) + 10; ++x) {
      const std::uint8_t* p = shot.pixel(x, y);
      // Red is left out of the test because the background raises it to 144 by itself, while green
      // and blue stay at 16 where there is no glyph.
      bool white = p[1] > 200 && p[2] > 200;
      // The glyph box starts at the node's place plus the padding: 400 + 8 and 380 + 8.
      bool inside = x >= 408 && y >= 388 && x < 408 + size.x && y < 388 + size.y;
      if (white && inside) ++glyph_pixels;
      if (white && !inside) ++outside;
    }
  }
  // A low bar on purpose: the number of bright pixels depends on the font and on how its edges are
  // smoothed.
  EXPECT_GT(glyph_pixels, 40);
  EXPECT_EQ(outside, 0);
  expect_pixel(shot, 400 + 16 + std::uint32_t(size.x) + 4, 384, {32, 32, 32});  // right of the background
}

TEST_F(Scene, HiddenNodesAreNotDrawn) {
  app.world().insert(text, engine::Visibility::Hidden);
  Image shot = shoot();
  // The same pixel is (144, 16, 16) while the text is shown, so the clear colour here proves that
  // the background went along with the glyphs.
  expect_pixel(shot, 403, 383, {32, 32, 32});
}

TEST_F(Scene, ScreenshotSavesThePictureAsPng) {
  kovo_testkit::TempDir dir;
  auto path = dir.path() / "shot.png";
  app.world().spawn(engine::Screenshot::primary_window().then(engine::save_to_disk(path)));
  // The test looks for the file, the message and the removal of the screenshot entity after two
  // updates, so all three have to be done by then.
  app.update();
  app.update();
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto png = engine::read_png(bytes);
  ASSERT_TRUE(png) << png.error();
  ASSERT_EQ(png->width, 640u);
  expect_pixel(*png, 40, 120, {0, 255, 0});
  expect_pixel(*png, 280, 100, {128, 0, 255});
  // When the variable is set, the picture is also copied to the path it names, replacing a file
  // already there; the temporary folder does not outlive the test.
  if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT"))
    std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

  engine::MessageCursor<engine::ScreenshotSaved> cursor;
  auto saved = cursor.read(app.world().resource<engine::Messages<engine::ScreenshotSaved>>());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE((*saved.begin()).ok());
  // The request is an entity, and it must be gone once served, or it would ask for another capture
  // each frame.
  EXPECT_EQ((engine::Query<engine::Entity, engine::With<engine::Screenshot>>(app.world()).count()), 0u);
}

TEST_F(Scene, ScreenshotIntoAMissingFolderReportsFailure) {
  kovo_testkit::TempDir dir;
  // The parent folder is never made, so writing must fail. The failure has to arrive as a message
  // whose error names the file, and the missing folder must not be made along the way.
  auto path = dir.path() / "no such folder" / "shot.png";
  app.world().spawn(engine::Screenshot::primary_window().then(engine::save_to_disk(path)));
  app.update();
  engine::MessageCursor<engine::ScreenshotSaved> cursor;
  auto saved = cursor.read(app.world().resource<engine::Messages<engine::ScreenshotSaved>>());
  ASSERT_EQ(saved.size(), 1u);
  const engine::ScreenshotSaved& s = *saved.begin();
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error->find("shot.png"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Cameras, EachCameraClearsItsViewportInOrder) {
  engine::App app;
  engine_sdl_test::add_devices(app, 400, 300);
  app.insert_resource(engine::ClearColor{Color::srgb_u8(0, 0, 0)});
  // The lower order draws first: this camera clears the whole window, then the second clears its
  // own part over it. They are spawned the other way round, so drawing in spawn order would leave
  // the window all dark.
  engine::Camera bars{-100};
  bars.clear = engine::ClearConfig::custom(Color::srgb_u8(10, 20, 30));
  engine::Camera picture{0};
  picture.viewport = engine::Viewport{{50, 0}, {300, 300}};
  picture.clear = engine::ClearConfig::custom(Color::srgb_u8(200, 100, 0));
  app.world().spawn(picture, engine::Camera2d{});
  app.world().spawn(bars);
  // A full-size node goes into the 2-D camera's viewport, not the whole window.
  auto& images = app.world().resource<engine::Assets<Image>>();
  // The percentages are of the viewport, which spans x from 50 to 350: left is 50 + 150 = 200 and
  // the width is 150, so the node covers 200 to 350.
  app.world().spawn(engine::Node{engine::Val::percent(50), engine::Val::px(0), engine::Val::percent(50),
                                 engine::Val::percent(100)},
                    engine::ImageNode{images.add(Image::filled(1, 1, 0, 0, 255))});
  auto picture_out = std::make_shared<Image>();
  app.world().spawn(engine::Screenshot::primary_window().then(
      [picture_out](engine::World&, const Image& shot) { *picture_out = shot; }));
  app.update();
  expect_pixel(*picture_out, 20, 150, {10, 20, 30});
  // Measured against the window instead, the node would span 200 to 400 and this pixel would be
  // blue.
  expect_pixel(*picture_out, 380, 150, {10, 20, 30});
  expect_pixel(*picture_out, 100, 150, {200, 100, 0});
  expect_pixel(*picture_out, 210, 150, {0, 0, 255});
  expect_pixel(*picture_out, 340, 150, {0, 0, 255});
  // Inside the viewport but left of the node's edge at 200, so the camera's clear colour shows.
  expect_pixel(*picture_out, 190, 150, {200, 100, 0});
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

enum class Screen : std::uint8_t { Boot, Menu };

TEST(Cameras, AStateBoundCameraGoesWithItsStateAndTheUiFallsBackToTheWindow) {
  engine::App app;
  engine_sdl_test::add_devices(app, 200, 100);
  app.init_state(Screen::Boot);
  engine::Camera boot;
  // The camera has the right half of the window only, so a full-size node fills x from 100 to 200
  // while the camera lives.
  boot.viewport = engine::Viewport{{100, 0}, {100, 100}};
  app.world().spawn(boot, engine::Camera2d{}, engine::DespawnOnExit<Screen>{Screen::Boot});
  auto& images = app.world().resource<engine::Assets<Image>>();
  app.world().spawn(engine::Node::full(), engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255))});
  auto shot = [&] {
    auto picture = std::make_shared<Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [picture](engine::World&, const Image& s) { *picture = s; }));
    app.update();
    return *picture;
  };
  Image in_boot = shot();
  expect_pixel(in_boot, 50, 50, {0, 0, 0});
  expect_pixel(in_boot, 150, 50, {255, 255, 255});
  // The change is only asked for here. The next update must carry it out, remove the camera and
  // lay the node out anew, all before that update's screenshot is taken.
  app.world().resource<engine::NextState<Screen>>().set(Screen::Menu);
  Image in_menu = shot();
  EXPECT_EQ((engine::Query<const engine::Camera&>(app.world()).count()), 0u);
  // Black in the first shot, white now: with no camera left, the full-size node is laid out over
  // the whole window.
  expect_pixel(in_menu, 50, 50, {255, 255, 255});
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

TEST(Images, SourceRectangleShowsOnlyThatPartOfThePicture) {
  engine::App app;
  engine_sdl_test::add_devices(app, 200, 100);
  auto& images = app.world().resource<engine::Assets<Image>>();
  auto strip = images.add(two_pixels_across({255, 0, 0}, {0, 255, 0}));
  engine::ImageNode left(strip), right(strip);
  // The rectangle is given by its two corners in pixels of the picture, the far one excluded: {0,
  // 0} to {1, 1} is the left texel and {1, 0} to {2, 1} the right one. Both nodes share one asset,
  // so the rectangle belongs to the node.
  left.rect = engine::PixelRect{{0, 0}, {1, 1}};
  right.rect = engine::PixelRect{{1, 0}, {2, 1}};
  app.world().spawn(
      engine::Node{engine::Val::px(0), engine::Val::px(0), engine::Val::px(100), engine::Val::px(100)}, left);
  app.world().spawn(
      engine::Node{engine::Val::px(100), engine::Val::px(0), engine::Val::px(100), engine::Val::px(100)},
      right);
  auto picture = std::make_shared<Image>();
  app.world().spawn(
      engine::Screenshot::primary_window().then([picture](engine::World&, const Image& s) { *picture = s; }));
  app.update();
  // Bilinear sampling at the rectangle's edge may borrow from the neighbouring texel; the
  // middle of each half is pure.
  expect_pixel(*picture, 50, 50, {255, 0, 0}, 2);
  expect_pixel(*picture, 150, 50, {0, 255, 0}, 2);
}

TEST(Images, AChangedPictureOfTheSameSizeIsWrittenIntoItsTextureAndAnotherSizeMakesANewOne) {
  engine::App app;
  engine_sdl_test::add_devices(app, 200, 100);
  auto& images = app.world().resource<engine::Assets<Image>>();
  auto picture = images.add(two_pixels_across({255, 0, 0}, {0, 255, 0}));
  app.world().spawn(
      engine::Node{engine::Val::px(0), engine::Val::px(0), engine::Val::px(200), engine::Val::px(100)},
      engine::ImageNode{picture});
  auto shoot = [&] { return engine_sdl_test::shoot(app); };
  // The count is of the latest frame alone, so it has to be read after a shot and before the next
  // update.
  auto made = [&] { return app.world().resource<engine::RenderStats>().textures_made; };
  Image shot = shoot();
  expect_pixel(shot, 50, 50, {255, 0, 0});
  EXPECT_EQ(made(), 1u);

  struct Change {
    Image picture;
    Rgb left, right;
    std::uint32_t textures_made;
  };
  // The rows build on each other, as each count depends on the size the row before left behind: 2
  // x 1 to 2 x 1 makes none, 2 x 1 to 1 x 1 makes one, 1 x 1 to 1 x 1 again makes none.
  const Change changes[] = {
      {two_pixels_across({0, 0, 255}, {255, 255, 0}), {0, 0, 255}, {255, 255, 0}, 0},  // same size: in place
      {Image::filled(1, 1, 0, 255, 255), {0, 255, 255}, {0, 255, 255}, 1},             // new size: made again
      {Image::filled(1, 1, 255, 0, 255), {255, 0, 255}, {255, 0, 255}, 0},
  };
  for (const Change& c : changes) {
    *app.world().resource<engine::Assets<Image>>().get_mut(picture) = c.picture;
    // The asset is overwritten through the same handle, so the node is untouched and the renderer
    // has to notice the new picture by the asset's version.
    shot = shoot();
    SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
    expect_pixel(shot, 50, 50, c.left);
    expect_pixel(shot, 150, 50, c.right);
    EXPECT_EQ(made(), c.textures_made);
  }
  // A frame with no change at all, to tell writing on a change apart from writing every frame: not
  // even bytes sent into an existing texture are allowed.
  shoot();
  EXPECT_EQ(made(), 0u);  // nothing changed, nothing sent
  EXPECT_EQ(app.world().resource<engine::RenderStats>().bytes_uploaded, 0u);
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// A flat frame: a 2-D camera clearing its half of the window, a picture and a text over it.
class Reuse : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 200, 100);
    app.insert_resource(engine::ClearColor{Color::srgb_u8(10, 20, 30)});
    engine::Camera half;
    // The camera clears only the right half, and the rest keeps the window's clear colour, so a
    // change to either clear or to the viewport shows in the picture.
    half.viewport = engine::Viewport{{100, 0}, {100, 100}};
    half.clear = engine::ClearConfig::custom(Color::srgb_u8(200, 100, 0));
    camera = app.world().spawn(half, engine::Camera2d{});
    auto& images = app.world().resource<engine::Assets<Image>>();
    picture = images.add(two_pixels_across({255, 0, 0}, {0, 255, 0}));
    node = app.world().spawn(
        engine::Node{engine::Val::px(0), engine::Val::px(0), engine::Val::px(40), engine::Val::px(40)},
        engine::ImageNode{picture, Color::srgba(1, 1, 1, 0.5f)});
    text = app.world().spawn(engine::Node{engine::Val::px(40), engine::Val::px(50), {}, {}},
                             engine::TextNode{"Hi", 20.0f, Color::white()});
  }
  Image shoot() { return engine_sdl_test::shoot(app); }
  // Speaks of the latest frame only, so it must be asked right after the shot it is about.
  bool reused() { return app.world().resource<engine::RenderStats>().reused; }

  engine::App app;
  engine::Entity camera, node, text;
  engine::Handle<Image> picture;
};

TEST_F(Reuse, AFlatFrameThatIsTheLastOneAgainIsNotDrawnAndItsPictureStands) {
  const Image first = shoot();
  EXPECT_FALSE(reused());
  // The screenshot reads the window's target, which keeps its picture, so a frame that draws
  // nothing can still be captured.
  const Image again = shoot();
  EXPECT_TRUE(reused());
  EXPECT_EQ(again.rgba, first.rgba);
  EXPECT_EQ(app.world().resource<engine::RenderStats>().draw_calls, 0u);

  // Whatever changes what the frame is made of draws it again, once.
  struct Change {
    const char* what;
    std::function<void(engine::World&)> make;
  };
  // The changes pile up, so their order matters: the pixels are replaced while the asset still
  // exists, and the text is altered and moved before it is hidden, as neither would show
  // afterwards.
  const Change changes[] = {
      {"a picture's tint",
       [&](engine::World& w) { w.get_mut<engine::ImageNode>(node)->color = Color::white(); }},
      {"a picture's pixels",
       [&](engine::World& w) {
         *w.resource<engine::Assets<Image>>().get_mut(picture) = two_pixels_across({0, 0, 255}, {0, 0, 255});
       }},
      {"a picture taken out of its asset",
       [&](engine::World& w) { (void)w.resource<engine::Assets<Image>>().remove(picture.id()); }},
      {"a text", [&](engine::World& w) { w.get_mut<engine::TextNode>(text)->text = "Ho"; }},
      {"a place", [&](engine::World& w) { w.get_mut<engine::Node>(text)->left = engine::Val::px(60); }},
      {"a hidden node", [&](engine::World& w) { w.insert(text, engine::Visibility::Hidden); }},
      {"the clear colour",
       [&](engine::World& w) { w.resource<engine::ClearColor>().color = Color::srgb_u8(0, 0, 90); }},
      {"a camera's viewport",
       [&](engine::World& w) {
         w.get_mut<engine::Camera>(camera)->viewport = engine::Viewport{{50, 0}, {150, 100}};
       }},
  };
  // Each picture is compared with the one just before it, not with the first, because earlier
  // changes stay in force.
  Image last = again;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make(app.world());
    // The first frame after a change must be drawn and differ; the second must be reused and match
    // it byte for byte. With no pass registered, one drawn frame is enough to settle.
    const Image changed = shoot();
    EXPECT_FALSE(reused());
    EXPECT_NE(changed.rgba, last.rgba);
    const Image standing = shoot();
    EXPECT_TRUE(reused());
    EXPECT_EQ(standing.rgba, changed.rgba);
    last = changed;
  }
}

TEST_F(Reuse, AFrameWithA3dViewOrAViewIntoAnImageIsAlwaysDrawn) {
  const engine::Entity scene = app.world().spawn(engine::Camera{5}, engine::Camera3d{});
  // The first frame would be drawn anyway, because the new camera is itself a change. The two
  // after it are unchanged, and show that the 3-D view alone rules out reuse.
  for (int i = 0; i < 3; ++i) {
    shoot();
    EXPECT_FALSE(reused()) << i;
  }
  app.world().despawn(scene);
  // Removing the camera is a change too, so one frame is drawn before the next can be reused.
  shoot();
  shoot();
  EXPECT_TRUE(reused());
  engine::Camera into{-5};
  // This flat camera draws into a 16 x 16 picture and not into the window; the target alone is
  // what keeps its frames from being reused.
  into.target = engine::RenderTarget::image(
      app.world().resource<engine::Assets<Image>>().add(Image::render_target(16, 16)));
  app.world().spawn(into, engine::Camera2d{});
  for (int i = 0; i < 3; ++i) {
    shoot();
    EXPECT_FALSE(reused()) << i;
  }
}

// The number never reaches the picture. It is there so that two values of the component differ in
// their bytes and so that the pass can pick its settling time.
struct Remembers {
  int id = 0;
};

TEST_F(Reuse, APassThatRemembersIsDrawnUntilItSettlesAndOneThatNeverSettlesAlways) {
  // The pass keeps a reference to this local, so no update may run once the test body has
  // returned.
  int runs = 0;
  ASSERT_TRUE(engine::sdl::add_view_pass<Remembers>(
      app, "remembers", engine::ViewSlot::AfterUi,
      [&runs](engine::sdl::ViewPassContext&, const Remembers&) { ++runs; },
      [](const Remembers& r) { return r.id == 0 ? 0u : 3u; }));
  app.world().insert(camera, Remembers{1});
  for (int i = 0; i < 6; ++i) shoot();
  // Settling takes three frames, so of six equal frames the first three run the pass and the other
  // three are reused.
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(reused());
  // Another value of the component is another frame.
  app.world().insert(camera, Remembers{2});
  for (int i = 0; i < 6; ++i) shoot();
  // A new value starts the count again although the picture is the same: three more runs, 3 + 3 =
  // 6.
  EXPECT_EQ(runs, 6);
  app.world().insert(camera, Remembers{0});
  for (int i = 0; i < 6; ++i) shoot();
  // An id of 0 gives a settling time of 0, which means never, so all six frames run the pass: 6 +
  // 6 = 12.
  EXPECT_EQ(runs, 12);
  EXPECT_FALSE(reused());
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

// Passes that read only their own pixel, so that a frame can be drawn in part: one inverts, the
// other darkens by a quarter; and one that reads its neighbour.
struct Invert {};
struct Darken {};
struct Smear {};

// Draws the viewport with a fragment shader whose last statement is `body`, which may use `c`, the
// pixel itself, and `left`, its neighbour. Programs are kept by name, so two different bodies need
// two names. The destination is already bound by the renderer, so no framebuffer is set here.
unsigned pixel_pass(engine::sdl::ViewPassContext& c, const char* name, const char* body) {
  const std::string fragment = std::string(R"(#version 330 core
uniform sampler2D source;
out vec4 color;
void main() {
  vec4 c = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  vec4 left = texelFetch(source, ivec2(gl_FragCoord.xy) - ivec2(1, 0), 0);
  )") + body + "\n}\n";
  const unsigned p = c.kit.program(name, fragment);
  // The program has to be in use before its uniform is set, as `glUniform1i` acts on the current
  // program; the 0 it is given is the texture unit made active below.
  glUseProgram(p);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, c.source);
  glUniform1i(glGetUniformLocation(p, "source"), 0);
  c.kit.draw_fullscreen_triangle();
  return p;
}

// Says which passes the page's camera carries; `name` becomes part of the test's name.
struct PartCase {
  const char* name;
  bool invert, darken, smear;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const PartCase& c, std::ostream* out) { *out << c.name; }

// A page whose highlight moves and pulses over an opaque picture set off the pixel grid, with a
// piece under that picture's edge (whose pixels it covers only in part) and a veil over all of
// it that change, drawn in part and then whole from the same start.
class DrawnInPart : public ::testing::TestWithParam<PartCase> {
 protected:
  // The highlight's place repeats after 16 frames and the pieces change every second and third
  // frame, so 24 frames go through all the places and many mixtures of changes.
  static constexpr int kFrames = 24;
  static constexpr std::uint32_t kW = 200, kH = 100;

  void SetUp() override {
    engine_sdl_test::add_devices(app, kW, kH);
    app.insert_resource(engine::ClearColor{Color::srgb_u8(10, 20, 30)});
    using engine::sdl::PassReads;
    // All three passes are registered in every case, and the components that `run` puts on the
    // camera decide which of them run. Where two run, they follow the order of registration.
    engine::sdl::add_view_pass<Invert>(
        app, "invert", engine::ViewSlot::AfterUi,
        [](engine::sdl::ViewPassContext& c, const Invert&) {
          pixel_pass(c, "invert", "color = vec4(1.0 - c.rgb, c.a);");
        },
        nullptr, PassReads::OwnPixel);
    engine::sdl::add_view_pass<Darken>(
        app, "darken", engine::ViewSlot::AfterUi,
        [](engine::sdl::ViewPassContext& c, const Darken&) {
          pixel_pass(c, "darken", "color = vec4(c.rgb * 0.75, c.a);");
        },
        nullptr, PassReads::OwnPixel);
    // Without the last argument the pass counts as reading any pixel. That is needed here, as a
    // pixel just right of a redrawn rectangle would depend on a source pixel inside it.
    engine::sdl::add_view_pass<Smear>(app, "smear", engine::ViewSlot::AfterUi,
                                      [](engine::sdl::ViewPassContext& c, const Smear&) {
                                        pixel_pass(c, "smear", "color = (c + left) * 0.5;");
                                      });
    app.update();
  }

  // Drawn whole, the frames have a 3-D view beside the page's, which draws nothing.
  std::vector<Image> run(bool in_part, std::vector<std::uint64_t>& drawn) {
    auto& world = app.world();
    engine::Camera nothing{-10};
    nothing.clear = engine::ClearConfig::none();
    // Drawing in part has no switch of its own, so the 3-D camera serves as one. It comes first in
    // order and clears nothing, so it leaves no mark on the pictures to be compared.
    const engine::Entity witness = in_part ? engine::Entity{} : world.spawn(nothing, engine::Camera3d{});
    auto& images = world.resource<engine::Assets<Image>>();
    engine::Camera page;
    page.viewport = engine::Viewport{{20, 0}, {160, 100}};
    page.clear = engine::ClearConfig::custom(Color::srgb_u8(200, 100, 0));
    const engine::Entity camera = world.spawn(page, engine::Camera2d{});
    const PartCase& c = GetParam();
    if (c.invert) world.insert(camera, Invert{});
    if (c.darken) world.insert(camera, Darken{});
    if (c.smear) world.insert(camera, Smear{});
    Image stripes = Image::filled(4, 4, 0, 0, 0);
    for (std::uint32_t y = 0; y < 4; ++y)
      for (std::uint32_t x = 0; x < 4; ++x)
        stripes.pixel(x, y)[0] = static_cast<std::uint8_t>(60 * x + 10 * y);
    // Starts at 60, 30 while the picture above starts at 60.6, 30.7, so a thin edge of this piece
    // is not wholly covered. A partial draw that left this piece out there would give other
    // pixels.
    const engine::Entity under = world.spawn(
        engine::Node{engine::Val::px(60), engine::Val::px(30), engine::Val::px(12), engine::Val::px(12)},
        engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255))});
    const engine::Entity picture =
        world.spawn(engine::Node{engine::Val::px(60.6f), engine::Val::px(30.7f), engine::Val::px(50),
                                 engine::Val::px(40)},
                    engine::ImageNode{images.add(std::move(stripes))}, engine::GlobalZIndex{1});
    // Spans 58 to 113 across and 28.5 to 73.5 down, so it reaches past the picture on all sides.
    // It has the picture's z-index and is spawned after it.
    const engine::Entity veil = world.spawn(
        engine::Node{engine::Val::px(58), engine::Val::px(28.5f), engine::Val::px(55), engine::Val::px(45)},
        engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255))}, engine::GlobalZIndex{1});
    // Begins left of the viewport and at half a pixel, so its rectangle has to be cut to the
    // viewport and rounded outwards.
    const engine::Entity highlight = world.spawn(
        engine::Node{engine::Val::px(-4.5f), engine::Val::px(0), engine::Val::px(90), engine::Val::px(14)},
        engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255))}, engine::GlobalZIndex{2});
    std::vector<Image> frames;
    drawn.clear();
    for (int frame = 0; frame < kFrames; ++frame) {
      // The highlight moves every fourth frame and pulses every second; the veil over the
      // picture changes in the frames between, the piece under its edge every third.
      world.get_mut<engine::Node>(highlight)->top =
          engine::Val::px(10.0f + 17.0f * static_cast<float>((frame / 4) % 4));
      // The highlight changes on even frames and the veil on odd ones, and the remainders by 7 and
      // by 5 never give the same alpha twice running. So every frame differs from the last, and
      // none is reused.
      if (frame % 2 == 0)
        world.get_mut<engine::ImageNode>(highlight)->color =
            Color::srgba(0.2f, 0.9f, 0.4f, 0.3f + 0.05f * static_cast<float>(frame % 7));
      if (frame % 2 == 1)
        world.get_mut<engine::ImageNode>(veil)->color =
            Color::srgba(0.9f, 0.1f, 0.4f, 0.1f + 0.1f * static_cast<float>(frame % 5));
      if (frame % 3 == 0)
        world.get_mut<engine::ImageNode>(under)->color =
            Color::srgb(0.1f * static_cast<float>(frame % 5), 0.5f, 1.0f);
      frames.push_back(shoot());
      // Read straight after the shot, as the count is replaced by the next frame's.
      drawn.push_back(world.resource<engine::RenderStats>().pixels_drawn);
    }
    // What is left behind here would show up in the second run's pictures and spoil the
    // comparison.
    for (engine::Entity e : {camera, under, picture, veil, highlight}) world.despawn(e);
    if (!in_part) world.despawn(witness);
    return frames;
  }
  Image shoot() { return engine_sdl_test::shoot(app); }

  engine::App app;
};

TEST_P(DrawnInPart, APageIsTheSameAsDrawnWholeAndOnlyPassesOfTheirOwnPixelsAllowIt) {
  std::vector<std::uint64_t> part_drawn, whole_drawn;
  // Both runs use one app, so they share its window, textures and registered passes, and differ
  // only in the extra 3-D camera.
  const std::vector<Image> part = run(true, part_drawn);
  const std::vector<Image> whole = run(false, whole_drawn);
  const std::uint64_t all = std::uint64_t(kW) * kH;
  for (int frame = 0; frame < kFrames; ++frame) {
    SCOPED_TRACE(frame);
    // Compared byte for byte with no tolerance: drawing in part must not change even a rounding.
    EXPECT_EQ(part[frame].rgba, whole[frame].rgba);
    EXPECT_EQ(whole_drawn[frame], all);
    // The first frame has a new camera and new pieces, so there is nothing to build on. With the
    // smear pass, no frame may be drawn in part.
    if (frame == 0 || GetParam().smear) {
      EXPECT_EQ(part_drawn[frame], all);
    } else {
      EXPECT_GT(part_drawn[frame], 0u);
      // Half the target is 10000 pixels. The most that changes at once is the highlight at its old
      // and new places, 2 x 90 x 14 = 2520, and the 144 of the piece underneath, before rounding
      // outwards, so the bound is far from tight.
      EXPECT_LT(part_drawn[frame], all / 2);
    }
  }
}

// None, one and two passes use the renderer's textures in different ways, so each needs a case.
// The last case pairs a pass that allows partial drawing with one that does not, to show that a
// single such pass rules it out.
INSTANTIATE_TEST_SUITE_P(Passes, DrawnInPart,
                         ::testing::Values(PartCase{"none", false, false, false},
                                           PartCase{"one", true, false, false},
                                           PartCase{"two", true, true, false},
                                           PartCase{"one reading its neighbour", true, false, true}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "one reading its neighbour" becomes
                           // "one_reading_its_neighbour".
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace render_test

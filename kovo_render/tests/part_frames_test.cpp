// A menu page drawn through the menus' display copy (blended over the picture shown before and
// dithered), frame by frame: a highlight that moves from row to row and pulses, a movie panel
// whose picture changes every few frames, texts that change and reach past their boxes, a piece
// that comes and goes, in a camera's viewport narrower than the window and copied over a part of
// it. Drawn in part where only pieces changed, each frame must be the same, byte for byte, as the
// same frame drawn whole, and the window's own picture the same as the frame.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/renderer.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_render/picture/screen_fx.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace part_frames_test {
namespace {

using engine::Color;
using engine::Image;
using engine::Val;
using kovo_render::screen_fx::ScreenCopy;

constexpr std::uint32_t kW = 320, kH = 240;
constexpr int kFrames = 60;
constexpr ScreenCopy kMenusCopy{127, 127, 1, 0};

Image pattern(std::uint32_t w, std::uint32_t h, int seed, std::uint8_t alpha) {
  Image img = Image::filled(w, h, 0, 0, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<std::uint8_t>((x * 37 + y * 11 + seed * 53) & 255);
      p[1] = static_cast<std::uint8_t>((x * 5 + y * 29 + 100 + seed * 17) & 255);
      p[2] = static_cast<std::uint8_t>((255 - x * 3 - y * 7 + seed) & 255);
      p[3] = alpha;
    }
  }
  return img;
}

// The page: what each frame shows follows from the frame's number alone, so that two runs from
// the same start draw the same frames.
class Page {
 public:
  explicit Page(engine::World& world) : world_(world) {
    auto& images = world.resource<engine::Assets<Image>>();
    // The page's camera, and over part of it the camera that copies the frame (a plain view: the
    // UI stays with the page's camera, so that some of the page is not copied).
    engine::Camera page;
    page.viewport = engine::Viewport{{40, 0}, {240, 240}};
    page.clear = engine::ClearConfig::custom(Color::srgb_u8(10, 10, 18));
    spawned_.push_back(world.spawn(page, engine::Camera2d{}));
    engine::Camera copy{1};
    copy.viewport = engine::Viewport{{60, 10}, {200, 220}};
    copy.clear = engine::ClearConfig::none();
    spawned_.push_back(world.spawn(copy, kMenusCopy));
    // The backdrop, opaque and scaled up, and a translucent panel over part of it.
    spawned_.push_back(world.spawn(engine::Node::full(),
                                   engine::ImageNode{images.add(pattern(24, 18, 0, 255))},
                                   engine::GlobalZIndex{-1}));
    spawned_.push_back(world.spawn(engine::Node{Val::px(12.5f), Val::px(20), Val::px(120), Val::px(150)},
                                   engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255)),
                                                     Color::srgba(0.1f, 0.2f, 0.6f, 0.45f)}));
    for (int row = 0; row < kRows; ++row) {
      spawned_.push_back(world.spawn(engine::Node{Val::px(24), Val::px(row_top(row)), {}, {}},
                                     engine::TextNode{"ROW " + std::to_string(row), 14.0f, Color::white()},
                                     engine::GlobalZIndex{2}));
    }
    highlight_ = world.spawn(engine::Node{Val::px(18.25f), Val::px(row_top(0)), Val::px(100), Val::px(20)},
                             engine::ImageNode{images.add(Image::filled(1, 1, 255, 255, 255))},
                             engine::GlobalZIndex{1});
    movie_image_ = images.add(pattern(40, 30, 1, 255));
    // Off the pixel grid: its edge rows and columns are not wholly its own.
    movie_ = world.spawn(engine::Node{Val::px(130.6f), Val::px(120.7f), Val::px(96), Val::px(72)},
                         engine::ImageNode{movie_image_}, engine::GlobalZIndex{3});
    // A text in a box too narrow for it: its glyphs reach past the box.
    counter_ = world.spawn(engine::Node{Val::px(150), Val::px(30), Val::px(8), Val::px(16)},
                           engine::TextNode{"0", 16.0f, Color::srgb(1, 0.8f, 0.2f)}, engine::GlobalZIndex{4});
    badge_ = world.spawn(engine::Node{Val::px(200), Val::px(200), Val::px(30), Val::px(30)},
                         engine::ImageNode{images.add(pattern(3, 3, 2, 200))}, engine::GlobalZIndex{5});
    spawned_.insert(spawned_.end(), {highlight_, movie_, counter_, badge_});
  }
  ~Page() {
    for (engine::Entity e : spawned_) world_.despawn(e);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  void show_frame(int frame) {
    // The highlight steps down a row every seven frames and pulses every frame.
    const int row = (frame / 7) % kRows;
    auto* node = world_.get_mut<engine::Node>(highlight_);
    node->top = Val::px(row_top(row) - 2.5f);
    const float pulse = 0.35f + 0.5f * std::fabs(std::sin(static_cast<float>(frame) * 0.4f));
    world_.get_mut<engine::ImageNode>(highlight_)->color = Color::srgba(1, 0.7f, 0.1f, pulse);
    // The movie's next picture every third frame.
    if (frame % 3 == 0)
      *world_.resource<engine::Assets<Image>>().get_mut(movie_image_) = pattern(40, 30, 1 + frame / 3, 255);
    auto* counter = world_.get_mut<engine::TextNode>(counter_);
    const std::string text = std::to_string(frame / 5 * 37);
    if (counter->text != text) counter->text = text;
    const engine::Visibility shown =
        (frame / 11) % 2 == 0 ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    if (const auto* v = world_.get<engine::Visibility>(badge_); v == nullptr || *v != shown)
      world_.insert(badge_, shown);
  }

 private:
  static constexpr int kRows = 5;
  static float row_top(int row) { return 40.0f + 28.0f * static_cast<float>(row); }

  engine::World& world_;
  std::vector<engine::Entity> spawned_;
  engine::Entity highlight_, movie_, counter_, badge_;
  engine::Handle<Image> movie_image_;
};

// The window's own picture, rows top to bottom.
std::vector<std::uint8_t> window_picture() {
  std::vector<std::uint8_t> rows(std::size_t(kW) * kH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<std::uint8_t> out(rows.size());
  const std::size_t stride = std::size_t(kW) * 4;
  for (std::uint32_t y = 0; y < kH; ++y) std::copy_n(&rows[(kH - 1 - y) * stride], stride, &out[y * stride]);
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

struct Frames {
  std::vector<Image> frames;
  std::vector<std::uint64_t> pixels_drawn;
  int window_differs = 0;  // frames whose window picture is not the frame
};

class PartFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, kW, kH);
    app.insert_resource(engine::ClearColor{Color::srgb_u8(130, 170, 220)});
    app.add_plugin(kovo_render::screen_fx::ScreenFxPlugin{});
    app.update();  // the window opens
  }
  // Drawn whole, the frames have a 3-D view beside the page's, which draws nothing.
  Frames run(bool in_part) {
    engine::Camera nothing{-10};
    nothing.clear = engine::ClearConfig::none();
    const engine::Entity witness =
        in_part ? engine::Entity{} : app.world().spawn(nothing, engine::Camera3d{});
    Page page(app.world());
    Frames out;
    for (int frame = 0; frame < kFrames; ++frame) {
      page.show_frame(frame);
      const Image shot = engine_sdl_test::shoot(app);
      if (window_picture() != shot.rgba) ++out.window_differs;
      out.frames.push_back(shot);
      out.pixels_drawn.push_back(app.world().resource<engine::RenderStats>().pixels_drawn);
    }
    if (!in_part) app.world().despawn(witness);
    return out;
  }

  engine::App app;
};

TEST_F(PartFrames, APageDrawnInPartIsTheSameFrameByFrameAsDrawnWhole) {
  const Frames part = run(true);
  app.update();  // the first page's camera and its shown picture go
  const Frames whole = run(false);
  ASSERT_EQ(part.frames.size(), whole.frames.size());
  int in_part = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    SCOPED_TRACE(frame);
    const std::uint64_t all = std::uint64_t(kW) * kH;
    EXPECT_EQ(whole.pixels_drawn[frame], all);
    if (part.pixels_drawn[frame] > 0 && part.pixels_drawn[frame] < all) ++in_part;
    const Image& a = part.frames[frame];
    const Image& b = whole.frames[frame];
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int wrong = 0;
    for (std::uint32_t y = 0; y < kH && wrong < 5; ++y) {
      for (std::uint32_t x = 0; x < kW && wrong < 5; ++x) {
        const std::uint8_t* p = a.pixel(x, y);
        const std::uint8_t* q = b.pixel(x, y);
        if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
        ++wrong;
        ADD_FAILURE() << "at (" << x << ", " << y << "): in part " << int(p[0]) << " " << int(p[1]) << " "
                      << int(p[2]) << ", whole " << int(q[0]) << " " << int(q[1]) << " " << int(q[2]);
      }
    }
  }
  // Past the first frames (whole, until the copy settles) every frame is drawn in part.
  EXPECT_GE(in_part, kFrames - 3);
  EXPECT_EQ(part.window_differs, 0);
  EXPECT_EQ(whole.window_differs, 0);
}

}  // namespace
}  // namespace part_frames_test

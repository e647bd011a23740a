// The menus drawn in a headless window and read back pixel by pixel: with the disc's look the
// page's backdrop fills the screen at full strength; without it the backdrop is dimmed over the
// menu camera's clear colour and the plain title is drawn in its colour. Each screenshot is also
// written to the test's working folder (menu_*.png) to be looked at.
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/draw/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace menu_pixels_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using Rgb = std::array<int, 3>;

// The sample disc's own byte for a colour channel of the renderer.
int byte_of(float c) { return static_cast<int>(std::lround(c * 255.0f)); }

enum class Front { Look, ArtOnly, Nothing };

// The menus' page stack over the sample disc in a 640 x 480 window, drawn by the menu plugin's
// background and draw systems.
class MenuShot : public testing::Test {
 protected:
  void start(Front front) {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = front != Front::Nothing;
    auto iso = sample.open();
    auto& images = app.world().resource_mut<engine::Assets<engine::Image>>();
    if (front == Front::Look) {
      auto look = kovo_game::look::make(iso, images);
      ASSERT_TRUE(look.has_value());
      app.insert_resource(std::move(*look));
    }
    if (front != Front::Nothing) app.insert_resource(kovo_game::art::make(iso, images));
    auto disc = kovo_game::setup::Disc::read(std::move(iso));
    ASSERT_TRUE(disc.has_value());
    app.insert_resource(std::move(*disc));
    app.insert_resource(Menus{});
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::story::Save{});
    app.insert_resource(kovo_game::look::Labels{});
    app.init_state(kovo_game::Screen::Menu);
    app.add_systems(engine::OnEnter(kovo_game::Screen::Menu), spawn_menu);
    app.add_systems(engine::Update, engine::chain(menu_bg, draw));
    app.update();  // the camera, the text nodes and the background
  }
  void push(K kind) {
    Page page;
    page.kind = kind;
    app.world().resource_mut<Menus>().stack.push_back(Entry{page, 0});
  }
  engine::Image shoot(const std::string& name) {
    app.update();  // the page's nodes in place
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    if (const auto file = kovo_testkit::shot_path("menu_" + name + ".png"))
      (void)engine::write_png(*file, *shot);
    return *shot;
  }
  static Rgb at(const engine::Image& shot, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = shot.pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Whether the title band (40 pixels in, 44 high) holds the plain title's gold (1.0, 0.82, 0.25).
  static bool gold_title(const engine::Image& shot) {
    const Rgb gold{255, byte_of(0.82f), byte_of(0.25f)};
    for (std::uint32_t y = 40; y < 90; ++y)
      for (std::uint32_t x = 40; x < 400; ++x)
        if (at(shot, x, y) == gold) return true;
    return false;
  }
  static Rgb backdrop(std::size_t b) {
    const auto [r, g, bl] = kovo_testkit::sample_backdrop_colour(b);
    return {r, g, bl};
  }

  engine::App app;
};

TEST_F(MenuShot, TheMainMenuShowsItsBackdropAtFullStrength) {
  start(Front::Look);
  push(K::MainMenu);
  const engine::Image shot = shoot("main_look");
  ASSERT_EQ(shot.width, 640u);
  EXPECT_EQ(at(shot, 2, 2), backdrop(18));
  EXPECT_EQ(at(shot, 637, 477), backdrop(18));
}

// Without the look, the backdrop (tinted and half transparent) is blended over the clear colour
// as the renderer blends: on the stored colour values, tint times picture, then by alpha. For
// backdrop 18 (164, 104, 244) over (10, 10, 18) that is (50, 34, 85).
TEST_F(MenuShot, PlainModeDimsTheBackdropOverTheClearColour) {
  start(Front::ArtOnly);
  push(K::MainMenu);
  const engine::Image shot = shoot("main_plain");
  const Rgb b = backdrop(18);
  Rgb want{};
  for (int c = 0; c < 3; ++c) {
    const float over = static_cast<float>(b[c]) / 255.0f * kPlainTint[c];
    want[c] = byte_of(kPlainTint[3] * over + (1.0f - kPlainTint[3]) * kMenuClear[c]);
  }
  EXPECT_EQ(want, (Rgb{50, 34, 85}));
  const Rgb got = at(shot, 637, 477);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << "channel " << c;
  EXPECT_TRUE(gold_title(shot));  // the texts over the backdrop
}

TEST_F(MenuShot, WithoutArtTheClearColourAndTheTitleInItsColour) {
  start(Front::Nothing);
  push(K::MainMenu);
  const engine::Image shot = shoot("main_bare");
  const Rgb clear{byte_of(kMenuClear[0]), byte_of(kMenuClear[1]), byte_of(kMenuClear[2])};
  for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{637u, 477u}, std::pair{600u, 60u}})
    EXPECT_EQ(at(shot, x, y), clear) << x << "," << y;
  EXPECT_TRUE(gold_title(shot));
}

// The question that drops the house rules' changes dims the whole page under its box: the corner
// shows the rules page's own pixel at half strength.
TEST_F(MenuShot, TheRulesCancelQuestionDarkensThePageBeneathIt) {
  start(Front::Look);
  kovo_game::boards::Gm gm;
  gm.white = app.world().resource_mut<engine::Assets<engine::Image>>().add(
      engine::Image::filled(1, 1, 255, 255, 255, 255));
  app.insert_resource(std::move(gm));
  push(K::MyRules);
  const Rgb page = at(shoot("rules"), 2, 2);
  push(K::RulesCancelAsk);
  const Rgb asked = at(shoot("rules_cancel"), 2, 2);
  EXPECT_NE(page, (Rgb{0, 0, 0}));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(asked[c], page[c] / 2.0, 1.5) << "channel " << c;
}

}  // namespace
}  // namespace menu_pixels_test

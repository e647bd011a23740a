// The match HUD drawn in a headless window and read back: a synthetic HUD picture whose parts
// are flat, distinct colours, so each piece of the scoreboard shows as its part's colour inside
// its rectangle. The screenshot is also written for a person to look at (hud_*.png).
#include <array>
#include <memory>
#include <string>

#include "engine/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "engine/state.hpp"
#include "kovo_game/art.hpp"
#include "kovo_game/controls.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/hud/pictures.hpp"
#include "kovo_game/hud/state.hpp"
#include "kovo_game/hud/systems.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/setup.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/front_end_disc.hpp"
#include "testkit/temp.hpp"

#include <gtest/gtest.h>

namespace {

namespace data = kovo_game::hud::data;
using Rgb = std::array<int, 3>;

constexpr Rgb kMeter{200, 30, 30}, kPanel{30, 30, 200}, kEmblem{30, 200, 30}, kScoreBox{220, 220, 40};

// A 256 x 256 picture, clear but for the parts painted their colours.
engine::Image hud_picture() {
  engine::Image p = engine::Image::filled(256, 256, 0, 0, 0, 0);
  const auto paint = [&](const data::Part& part, Rgb c) {
    for (int y = static_cast<int>(part.top); y < static_cast<int>(part.bottom); ++y)
      for (int x = static_cast<int>(part.left); x < static_cast<int>(part.right); ++x) {
        std::uint8_t* px = p.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        px[0] = static_cast<std::uint8_t>(c[0]);
        px[1] = static_cast<std::uint8_t>(c[1]);
        px[2] = static_cast<std::uint8_t>(c[2]);
        px[3] = 255;
      }
  };
  paint(data::kMeter, kMeter);
  paint(data::kPanel, kPanel);
  paint(data::kEmblem, kEmblem);
  paint(data::kScoreBox, kScoreBox);
  return p;
}

class HudShot : public testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto& images = app.world().resource_mut<engine::Assets<engine::Image>>();
    kovo_game::art::Art art;
    art.hud = images.add(hud_picture());
    app.insert_resource(std::move(art));
    app.insert_resource(kovo_game::look::Look{});
    app.insert_resource(kovo_game::look::Labels{});
    app.insert_resource(kovo_game::hud::HudState{});
    kovo_sim::World world = kovo_game_test::six_player_world();
    world.teams[1].meter = 25000;
    app.insert_resource(kovo_game::game::Sim(std::move(world)));
    app.insert_resource(kovo_game::controls::Control{});
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::setup::Disc{
        kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    app.insert_resource(kovo_game::setup::MatchCheats{});
    app.init_state(kovo_game::Screen::Playing);
    engine::Camera camera;
    camera.clear = engine::ClearConfig::custom(engine::Color::black());
    app.world().spawn(camera, engine::Camera2d{});
    app.add_systems(engine::Update, kovo_game::hud::draw);
    app.update();
  }
  engine::Image shoot(const std::string& name) {
    app.update();
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    if (const auto file = kovo_testkit::shot_path("hud_" + name + ".png"))
      (void)engine::write_png(*file, *shot);
    return *shot;
  }
  static Rgb at(const engine::Image& shot, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = shot.pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  engine::App app;
};

TEST_F(HudShot, EachPartShowsItsColourAndTheMeterFollowsItsPoints) {
  const engine::Image shot = shoot("parts");
  ASSERT_EQ(shot.width, 640u);
  EXPECT_EQ(at(shot, 60, 75), kEmblem) << "the left emblem";
  EXPECT_EQ(at(shot, 580, 75), kEmblem) << "the right emblem";
  EXPECT_EQ(at(shot, 290, 65), kScoreBox);
  EXPECT_EQ(at(shot, 350, 65), kScoreBox);
  // Team 1's meter at 25000 of 50000: 83.5 wide from x 96, over the left panel.
  EXPECT_EQ(at(shot, 110, 51), kMeter);
  EXPECT_EQ(at(shot, 176, 51), kMeter);
  EXPECT_EQ(at(shot, 185, 51), kPanel) << "past the meter's end";
  EXPECT_EQ(at(shot, 500, 51), kPanel) << "team 0's meter is empty";
  EXPECT_EQ(at(shot, 320, 300), (Rgb{0, 0, 0})) << "the match shows through";

  // A full meter reaches the panel's far end.
  app.world().resource_mut<kovo_game::game::Sim>().world.teams[1].meter = 50000;
  const engine::Image full = shoot("full");
  EXPECT_EQ(at(full, 250, 51), kMeter);
  EXPECT_EQ(at(full, 266, 51), kPanel);
}

}  // namespace

// The match HUD drawn in a headless window and read back: a synthetic HUD picture whose parts
// are flat, distinct colours, so each piece of the scoreboard shows as its part's colour inside
// its rectangle. The screenshot is also written for a person to look at (hud_*.png).
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/draw/screenshot.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/banner.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/hud/pictures.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace hud_pixels_test {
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

// The pixels of the window within `tolerance` of `colour`, inside the rectangle [x0, x1) x [y0, y1)
// or, with `outside`, everywhere else.
std::size_t coloured(const engine::Image& shot, kovo_game::hud::Rgba colour, std::array<std::uint32_t, 4> r,
                     bool outside = false, int tolerance = 24) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y)
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const bool in = x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
      if (in == outside) continue;
      const std::uint8_t* p = shot.pixel(x, y);
      bool near = true;
      for (std::size_t k = 0; k < 3; ++k) near = near && std::abs(int{p[k]} - int{colour[k]}) <= tolerance;
      if (near) ++n;
    }
  return n;
}

// A resting pop-up (its name and its points in the middle, in the team's colour) and the two score
// read-outs beside the score box, in the look's block font: their text's pixels inside their
// rectangles and nowhere else.
TEST_F(HudShot, ARestingPopupAndTheScoreReadOutsDrawTheirText) {
  auto font = kovo_assets::font::parse(kovo_game_test::block_font());
  ASSERT_TRUE(font.has_value());
  app.world().resource_mut<kovo_game::look::Look>().fonts.assign(12, *font);
  auto& state = app.world().resource_mut<kovo_game::hud::HudState>();
  // Side 0 (team 1): placed 30 steps ago, the name resting at (320, 97), the points at (320, 122).
  state.popups[0][0] = {"STEAL", "1000", kovo_game::hud::kOrange, 60, 45, true};
  for (auto& g : state.scores) g = {12, 12, 0, 0.75f};
  const engine::Image shot = shoot("popup");

  const kovo_game::hud::Rgba orange = kovo_game::hud::kOrange;
  const std::array<std::uint32_t, 4> name{290, 86, 350, 108}, points{290, 111, 350, 133};
  EXPECT_GT(coloured(shot, orange, name), 60u) << "the name line";
  EXPECT_GT(coloured(shot, orange, points), 40u) << "the points line";
  EXPECT_EQ(coloured(shot, orange, {290, 86, 350, 133}, true), 0u) << "nothing of the pop-up elsewhere";

  const kovo_game::hud::Rgba cream = kovo_game::hud::kTextCream;
  const std::array<std::uint32_t, 4> left{262, 40, 308, 66}, right{327, 40, 373, 66};
  EXPECT_GE(coloured(shot, cream, left), 15u) << "side 0's score";
  EXPECT_GE(coloured(shot, cream, right), 15u) << "side 1's score";
  EXPECT_EQ(coloured(shot, cream, {262, 40, 373, 66}, true), 0u) << "nothing of the scores elsewhere";
  EXPECT_EQ(at(shot, 320, 300), (Rgb{0, 0, 0})) << "the match shows through";

  // Once the pop-up has gone its colour is nowhere.
  app.world().resource_mut<kovo_game::hud::HudState>().popups[0][0] = {};
  EXPECT_EQ(coloured(shoot("no_popup"), orange, {0, 0, 0, 0}, true), 0u);
}

// The replay banner of kind 1 from a synthetic replay sheet whose regions are flat colours: the
// band samples blue, the stripe's red, the logo's green. At frame 20 both bands are in and the
// stripes sweep the middle right; at frame 70 the stripes have gone and the logo has landed.
TEST_F(HudShot, TheReplayBannersBandsAndStripesThenItsLandedLogo) {
  constexpr Rgb kBand{20, 40, 220}, kStripe{210, 30, 30}, kLogo{30, 210, 60};
  kovo_assets::ssh::Texture pic;
  pic.width = 512;
  pic.height = 256;
  pic.rgba.resize(std::size_t{pic.width} * pic.height * 4);
  for (std::uint32_t y = 0; y < pic.height; ++y)
    for (std::uint32_t x = 0; x < pic.width; ++x) {
      const Rgb c = y >= 142 && x < 174 ? kLogo : x >= 278 && y >= 190 ? kBand : kStripe;
      std::uint8_t* px = &pic.rgba[(std::size_t{y} * pic.width + x) * 4];
      for (std::size_t k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(c[k]);
      px[3] = 255;
    }
  kovo_assets::ssh::Sheet sheet;
  sheet.textures.push_back(std::move(pic));
  sheet.frames.emplace_back();
  kovo_game::hud::HudArt art;
  art.replay =
      kovo_game::banner::ReplayArt::make(sheet, app.world().resource_mut<engine::Assets<engine::Image>>());
  ASSERT_TRUE(art.replay);
  app.insert_resource(std::move(art));
  auto& state = app.world().resource_mut<kovo_game::hud::HudState>();
  state.covered = true;
  state.banner = {20, 1, 0};
  const engine::Image sweep = shoot("banner_20");
  // The bands: 0..79 and 402..480 once in; the stripes at x 386..626 and 623.. at frame 20.
  EXPECT_EQ(at(sweep, 320, 40), kBand);
  EXPECT_EQ(at(sweep, 10, 5), kBand);
  EXPECT_EQ(at(sweep, 320, 440), kBand);
  EXPECT_EQ(at(sweep, 630, 475), kBand);
  EXPECT_EQ(at(sweep, 500, 240), kStripe);
  EXPECT_EQ(at(sweep, 395, 100), kStripe);
  EXPECT_EQ(at(sweep, 380, 240), (Rgb{0, 0, 0})) << "left of the stripes";
  EXPECT_EQ(at(sweep, 200, 240), (Rgb{0, 0, 0}));

  app.world().resource_mut<kovo_game::hud::HudState>().banner = {70, 1, 0};
  const engine::Image landed = shoot("banner_70");
  // The logo at frame 70: scale 0.525 from (472.3, 335.3), 91 x 59.
  EXPECT_EQ(at(landed, 518, 365), kLogo);
  EXPECT_EQ(at(landed, 480, 345), kLogo);
  EXPECT_EQ(at(landed, 555, 388), kLogo);
  EXPECT_EQ(at(landed, 465, 365), (Rgb{0, 0, 0})) << "left of the logo";
  EXPECT_EQ(at(landed, 500, 240), (Rgb{0, 0, 0})) << "the stripes have gone";
  EXPECT_EQ(at(landed, 320, 40), kBand);
}

}  // namespace
}  // namespace hud_pixels_test

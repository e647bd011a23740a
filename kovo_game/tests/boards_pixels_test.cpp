// A post-match board drawn in a headless window and read back: the veil darkens whatever lies
// behind the board. The screenshot is also written for a person to look at (boards_veil.png).
#include <array>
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
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/draw.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace boards_pixels_test {
namespace {

namespace boards = kovo_game::boards;

TEST(BoardShot, TheVeilDarkensTheMatchBehindTheBoard) {
  engine::App app;
  engine_sdl_test::add_devices(app, 640.0f, 480.0f);
  auto& images = app.world().resource_mut<engine::Assets<engine::Image>>();
  boards::Gm gm;
  gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  app.insert_resource(std::move(gm));
  kovo_game::look::Look look;
  look.fonts.assign(3, kovo_game_test::eight_wide_font());
  app.insert_resource(std::move(look));
  app.insert_resource(kovo_game::look::Labels{});
  app.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
  app.insert_resource(kovo_game::game::Stats::make(6));
  app.insert_resource(kovo_game::setup::MatchSetup{});
  app.insert_resource(kovo_game::setup::TeamNames{});
  app.insert_resource(
      kovo_game::setup::Disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  boards::PostGame post;
  post.boards = {boards::board::Lines{{"GAME OVER"}}};
  app.insert_resource(post);
  app.init_state(kovo_game::Screen::Playing);
  engine::Camera camera;
  camera.clear = engine::ClearConfig::custom(engine::Color::srgb_u8(200, 100, 50));
  app.world().spawn(camera, engine::Camera2d{});
  app.add_systems(engine::Update, engine::system(boards::draw));
  app.update();
  app.update();
  auto shot = std::make_shared<engine::Image>();
  app.world().spawn(engine::Screenshot::primary_window().then(
      [shot](engine::World&, const engine::Image& s) { *shot = s; }));
  app.update();
  if (const auto file = kovo_testkit::shot_path("boards_veil.png")) (void)engine::write_png(*file, *shot);
  ASSERT_EQ(shot->width, 640u);
  // Blending mixes the encoded values: each channel keeps 1 - 0.8860791 of itself.
  const std::uint8_t* p = shot->pixel(5, 5);
  const std::array<int, 3> clear{200, 100, 50};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], clear[c] * (1.0 - 0.8860791), 1.0) << c;
  // The board's line lies over the veil, in its own colour.
  const std::uint8_t* text = shot->pixel(300, 240);  // in the "M", left of the space
  EXPECT_GT(text[0] + text[1] + text[2], 3 * 60);
}

}  // namespace
}  // namespace boards_pixels_test

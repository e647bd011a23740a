// Front-end pages built with the layout builder from a small synthetic disc, shown through slot
// nodes in a headless window and read back pixel by pixel. Each screenshot is also written to the
// test's working folder (look_*.png) to be looked at.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/panels.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace look_pages_test {
namespace {

using namespace kovo_game::look;
using Rgb = std::array<int, 3>;

constexpr Rgb kClear = {30, 60, 90};
// The test kit's full front end: its bullets, its row star, and fonts of glyphs 6 x 10 advancing
// 8 with lines 22 apart.
constexpr Rgb kGreen = {0, 200, 0};     // the plain bullet
constexpr Rgb kBlue = {0, 0, 230};      // the marked bullet
constexpr Rgb kYellow = {240, 220, 0};  // the row star
constexpr float kIndent = 100.0f;
constexpr float kAdvance = 22.0f;  // every font's line advance: P = 19
constexpr float kP = 19.0f;

class PageShot : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 640.0f * scale(), 480.0f * scale());
    app.insert_resource(engine::ClearColor{engine::Color::srgb_u8(kClear[0], kClear[1], kClear[2])});
    app.world().spawn(engine::Camera{}, engine::Camera2d{});
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = make(iso, images());
    ASSERT_TRUE(made.has_value());
    look = std::move(*made);
  }
  float scale() const { return static_cast<float>(GetParam()); }
  engine::Assets<engine::Image>& images() { return app.world().resource<engine::Assets<engine::Image>>(); }

  engine::Image shoot(const Page& page, const std::string& name) {
    return show_and_shoot(build(page, look, labels, images()), name);
  }
  engine::Image show_and_shoot(const std::vector<Piece>& pieces, const std::string& name) {
    engine::Commands commands(app.world());
    SlotNodes nodes(app.world());
    show(commands, nodes, pieces, kovo_game::Screen::Menu);
    app.world().flush();
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    if (const auto file =
            kovo_testkit::shot_path("look_" + name + "_x" + std::to_string(GetParam()) + ".png"))
      (void)engine::write_png(*file, *shot);
    return *shot;
  }

  // The pixel at (x, y) of the 640 x 480 screen.
  Rgb at(const engine::Image& shot, float x, float y) const {
    const std::uint8_t* p =
        shot.pixel(static_cast<std::uint32_t>(x * scale()), static_cast<std::uint32_t>(y * scale()));
    return {p[0], p[1], p[2]};
  }
  // The colour in the middle of the first run of ink of column x below y (within `depth` units).
  std::optional<Rgb> ink(const engine::Image& shot, float x, float y, float depth = kAdvance) const {
    const auto sx = static_cast<std::uint32_t>(x * scale());
    const auto top = static_cast<std::uint32_t>(y * scale()),
               bottom = static_cast<std::uint32_t>((y + depth) * scale());
    std::optional<std::uint32_t> first, last;
    for (std::uint32_t row = top; row < bottom && row < shot.height; ++row) {
      const std::uint8_t* p = shot.pixel(sx, row);
      const bool inked = Rgb{p[0], p[1], p[2]} != kClear;
      if (inked && !first) first = row;
      if (inked) last = row;
      if (!inked && first) break;
    }
    if (!first) return std::nullopt;
    const std::uint8_t* p = shot.pixel(sx, (*first + *last) / 2);
    return Rgb{p[0], p[1], p[2]};
  }
  static void expect_near(const Rgb& got, const Rgb& want, const std::string& what, int tolerance = 3) {
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], want[c], tolerance)
          << what << " channel " << c << ": " << got[0] << "," << got[1] << "," << got[2];
  }
  // Whether any pixel of the screen rectangle differs from the clear colour.
  bool any_ink(const engine::Image& shot, float x0, float y0, float x1, float y1) const {
    for (auto y = static_cast<std::uint32_t>(y0 * scale()); y < static_cast<std::uint32_t>(y1 * scale()); ++y)
      for (auto x = static_cast<std::uint32_t>(x0 * scale()); x < static_cast<std::uint32_t>(x1 * scale());
           ++x) {
        const std::uint8_t* p = shot.pixel(x, y);
        if (Rgb{p[0], p[1], p[2]} != kClear) return true;
      }
    return false;
  }

  engine::App app;
  Look look;
  Labels labels;
};

TEST_P(PageShot, AListPage) {
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) rows.push_back("ROW " + std::to_string(i) + "  " + std::to_string(100 + i));
  rows[12] =
      "SPEED  \x01"
      "7/10";
  const std::string help = "MOVE WITH THE PAD\n" + std::string(80, 'H');
  Page page;
  page.kind = kind::List{};
  page.title = "OPTIONS";
  page.rows = rows;
  page.help = help;
  const std::string footer = "BACK " + std::string(80, 'F');
  page.footer = footer;
  page.cursor = 10;
  page.indent = kIndent;
  const engine::Image shot = shoot(page, "list");
  ASSERT_EQ(shot.width, static_cast<std::uint32_t>(640 * scale()));
  // Rows 3 to 16 are on view; the cursor row (10) is the eighth, its bullet marked.
  for (int k = 0; k < 14; ++k) {
    const float y = 108 + k * kP + kP / 2;
    expect_near(at(shot, kIndent - 22, y), k == 7 ? kBlue : kGreen, "bullet " + std::to_string(k));
  }
  for (int k = 0; k < 14; ++k) {
    if (k + 3 == 12) continue;  // the slider row
    const auto got = ink(shot, kIndent + 2, 108 + k * kP);
    ASSERT_TRUE(got.has_value()) << "row " << k + 3;
    expect_near(*got, k == 7 ? Rgb{255, 255, 255} : Rgb{0xDC, 0xDC, 0xBB}, "row " + std::to_string(k + 3));
  }
  // Both "..." marks, and nothing of the help or the footer right of the margin.
  EXPECT_TRUE(ink(shot, kIndent + 2, 90).has_value());
  EXPECT_TRUE(ink(shot, kIndent + 2, 374).has_value());
  EXPECT_TRUE(any_ink(shot, 600, 400, 628, 480));
  EXPECT_FALSE(any_ink(shot, 629, 380, 640, 480));
}

TEST_P(PageShot, TheStartScreen) {
  Page page;
  page.kind = kind::TitleScreen{};
  page.pulse = 26;
  const engine::Image shot = shoot(page, "title");
  // "PRESS START": 11 advances of 8, centred on 320, its top at 338 - 5.
  const float w = 88;
  const auto got = ink(shot, 320 - w / 2 + 2, 330, 16);
  ASSERT_TRUE(got.has_value());
  const double a = 125.0 / 255.0;
  const Rgb prompt = {0xFB, 0xAC, 0x00};
  Rgb want;
  for (int c = 0; c < 3; ++c) want[c] = static_cast<int>(std::lround(prompt[c] * a + kClear[c] * (1 - a)));
  expect_near(*got, want, "prompt at alpha 125");
  // The stars inside their spans: the 4 x 3 star at 1.35 times its size around y 338.
  const float star = 4 * 1.35f;
  expect_near(at(shot, 320 - w / 2 - 12 - star / 2, 338), kYellow, "left star");
  expect_near(at(shot, 320 + w / 2 + 10 + star / 2, 338), kYellow, "right star");
  EXPECT_EQ(at(shot, 320 - w / 2 - 12 - star - 2, 338), kClear);
  EXPECT_EQ(at(shot, 320 - w / 2 - 12 + 1, 338), kClear);
  EXPECT_EQ(at(shot, 320 + w / 2 + 10 + star + 2, 338), kClear);
}

TEST_P(PageShot, ANumberedLayoutPage) {
  const std::vector<std::string> rows = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  Page page;
  page.kind = kind::Numbered{20};
  page.rows = rows;
  page.cursor = 0;
  const engine::Image shot = shoot(page, "numbered");
  // On the elements at 100, 130 and 160, then one line advance apart below the last.
  for (const float y : {100.0f, 130.0f, 160.0f, 182.0f, 204.0f}) {
    EXPECT_TRUE(ink(shot, 202, y).has_value()) << y;
    expect_near(at(shot, 160, y + 0.45f * kAdvance), y == 100.0f ? kBlue : kGreen,
                "bullet at " + std::to_string(y));
  }
  EXPECT_FALSE(ink(shot, 202, 226).has_value());
}

TEST_P(PageShot, TheSaveDialogOverTheListPage) {
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) rows.push_back("ROW " + std::to_string(i));
  Page page;
  page.kind = kind::List{};
  page.rows = rows;
  page.cursor = 10;
  page.indent = kIndent;
  std::vector<Piece> pieces = build(page, look, labels, images());
  kovo_game::boards::Gm gm;
  gm.white = images().add(engine::Image::filled(1, 1, 255, 255, 255));
  kovo_game::boards::Panels panels;
  kovo_game::card::Flow flow;
  flow.show(kovo_game::card::Shows::Overwrite);
  const auto dialog = kovo_game::card::pieces(look, gm, labels, images(), panels, 0.5f, flow, 0);
  pieces.insert(pieces.end(), dialog.begin(), dialog.end());
  const engine::Image shot = show_and_shoot(pieces, "dialog");
  // Outside the panel the page is seen through a black layer at alpha 1 - 0.5^2.2: at 0.218 of
  // its value.
  const double kept = std::pow(0.5, 2.2);
  Rgb dimmed;
  for (int c = 0; c < 3; ++c) dimmed[c] = static_cast<int>(std::lround(kClear[c] * kept));
  expect_near(at(shot, 10, 10), dimmed, "the dimmed clear colour");
  Rgb green_dimmed;
  for (int c = 0; c < 3; ++c) green_dimmed[c] = static_cast<int>(std::lround(kGreen[c] * kept));
  expect_near(at(shot, kIndent - 22, 108 + kP / 2), green_dimmed, "a dimmed bullet");
  // The message lines are centred on 320: their ink spans as far left of it as right.
  for (const Piece& p : dialog) {
    if (p.image == dialog[0].image || p.image == dialog[1].image) continue;
    EXPECT_FLOAT_EQ((p.rect.min_x + p.rect.max_x) / 2, 320.0f);
  }
  const auto row_ink = [&](float y) {
    float left = 640, right = 0;
    for (float x = 0; x < 640; x += 0.5f) {
      const Rgb c = at(shot, x, y);
      if (c[0] > 200 && c[1] > 200 && c[2] > 200) left = std::min(left, x), right = std::max(right, x);
    }
    return std::pair{left, right};
  };
  const Piece& line = dialog[2];
  const auto [left, right] = row_ink(line.rect.min_y + 1);
  ASSERT_LT(left, right);
  EXPECT_NEAR((left + right) / 2, 320.0f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Windows, PageShot, testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Window640" : "Window1280"; });

}  // namespace
}  // namespace look_pages_test

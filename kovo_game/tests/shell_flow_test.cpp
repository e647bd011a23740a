// The client's shell screens on the sample disc with its shell files, headless, on a manual clock
// of 1/60 s a frame: the boot picture, the title's clip and the title page; the credits roll of
// the disc; the attract demo started by the command line's demo delay, whose loading screen shows
// the disc's plain loading picture. The app is the client's own plugins, added as the start-up
// adds them; the pictures are written for a person to look at when KOVO_TEST_SHOTS names a folder.
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/render.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/effects/screen_fx.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/boot.hpp"
#include "kovo_game/menu/flows/credits.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/copy_support.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/app/plugin.hpp"
#include "kovo_video/mpeg2.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace shell_flow_test {
namespace {

using kovo_game::Screen;
namespace menu = kovo_game::menu;
namespace setup = kovo_game::setup;
namespace transition = kovo_game::transition;

// The match disc (whose demo match loads) with the full front end and the shell's files.
const kovo_testkit::SamplePrimaryDisc& shell_disc() {
  static const kovo_testkit::SamplePrimaryDisc disc = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.full_front_end = true;
    s.with_shell();
    return s;
  }();
  return disc;
}

struct Start {
  Screen screen = Screen::Menu;
  std::optional<double> demo_delay = std::nullopt;
  std::vector<menu::Entry> stack = {};  // empty: the menus' own start
};

// The client as the start-up assembles it, in a headless 320 x 240 window with the dummy sound
// device, and its save in `folder` (a fresh story stored there first, so the boot's save check
// reads it).
struct ShellApp {
  engine::App app;

  ShellApp(const Start& start, const kovo_testkit::TempDir& folder) {
    engine_sdl_test::add_devices(app, 320.0f, 240.0f, true);
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(kovo_render::KovoRenderPlugin{});
    app.insert_resource(
        engine::ClearColor{engine::Color::srgb(kovo_game::kClearR, kovo_game::kClearG, kovo_game::kClearB)});
    auto disc = setup::Disc::read(shell_disc().open());
    if (!disc) throw std::runtime_error(disc.error().to_string());
    auto clips = setup::load_clips(disc->iso);
    if (!clips) throw std::runtime_error(clips.error().to_string());
    const kovo_game::GameArgs args;
    auto match = kovo_game::match_setup_for(args, *disc);
    if (!match) throw std::runtime_error(match.error().to_string());
    auto original = kovo_game::roster::Original::read(*disc);
    if (!original) throw std::runtime_error(original.error().to_string());
    app.insert_resource(kovo_game::ballers::Names::load(disc->iso));
    app.insert_resource(kovo_game::roster::HostCheck{kovo_game::roster::host_check(*disc, *original)});
    app.insert_resource(std::move(*original));
    app.insert_resource(std::move(*disc));
    app.insert_resource(std::move(*clips));
    app.insert_resource(std::move(*match));
    app.insert_resource(kovo_game::loading_view::Waits{true});
    auto session = kovo_game::session::Session::fixed(2002);
    const std::uint32_t first_card = session.draw();
    app.insert_resource(std::move(session));
    app.insert_resource(kovo_game::loading::LoadingCards::start(first_card));
    kovo_game::story::Save save = kovo_game::story::Save::load(folder.path() / "kovo_save.dat");
    save.store_now();
    app.insert_resource(std::move(save));
    app.insert_resource(kovo_game::story::Running{});
    app.insert_resource_if_absent(kovo_game::card::Card{});
    app.insert_resource_if_absent(kovo_game::look::Labels{});
    if (!start.stack.empty()) {
      menu::Menus menus;
      menus.stack = start.stack;
      app.insert_resource(std::move(menus));
    }
    app.init_state(start.screen);
    kovo_game::add_client_plugins(app);
    app.insert_resource(kovo_game::intro::Enabled{false});
    if (start.demo_delay) app.insert_resource(kovo_game::attract::DelayOverride{*start.demo_delay});
    app.update();
  }

  engine::World& world() { return app.world(); }
  Screen state() { return world().resource<engine::State<Screen>>().get(); }
  double now() { return world().resource<engine::RealTime>().elapsed_secs_f64(); }
  const transition::Transition& change() { return world().resource<transition::Transition>(); }
  // Updates until `done` holds, at most `frames` frames; whether it came to hold.
  template <class Done>
  bool until(Done done, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
      if (done()) return true;
      app.update();
    }
    return done();
  }
  // The window's picture of the next frame.
  engine::Image shoot(const std::string& name) {
    auto shot = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    app.update();
    if (const auto file = kovo_testkit::shot_path(name)) (void)engine::write_png(*file, *shot);
    return *shot;
  }
};

using Rgb = std::array<int, 3>;

// The pixel of point (x, y) of the 640 x 480 screen, in a 320 x 240 picture.
std::pair<std::uint32_t, std::uint32_t> pixel_of(const engine::Image& p, double x, double y) {
  return {static_cast<std::uint32_t>(x / 640.0 * p.width), static_cast<std::uint32_t>(y / 480.0 * p.height)};
}

// The colour at (x, y) of the 640 x 480 screen.
Rgb at(const engine::Image& p, double x, double y) {
  const auto [px, py] = pixel_of(p, x, y);
  const std::uint8_t* c = p.pixel(px, py);
  return {c[0], c[1], c[2]};
}

// Whether point (x, y) shows a still `colour` through the display copy, within `slack` a channel.
testing::AssertionResult shows_at(const engine::Image& p, double x, double y, const Rgb& colour,
                                  int slack = 0) {
  const auto [px, py] = pixel_of(p, x, y);
  return kovo_game_test::shows(colour, at(p, x, y), px, py, slack);
}

int distance(const Rgb& a, const Rgb& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

Rgb rgb(const std::array<std::uint8_t, 3>& c) { return {c[0], c[1], c[2]}; }

// The title clip's one colour as our decoder makes it.
Rgb title_clip_colour() {
  // The decoder reads the stream in place: it must outlive the decoder.
  const std::vector<std::uint8_t> video = kovo_testkit::sample_title_video();
  auto decoder = kovo_video::mpeg2::Decoder::make(video);
  if (!decoder) throw std::runtime_error("the title clip does not decode");
  auto frame = decoder->next_frame();
  if (!frame || !*frame) throw std::runtime_error("the title clip has no picture");
  std::vector<std::uint8_t> rgba;
  (*frame)->to_rgba(rgba);
  return {rgba[0], rgba[1], rgba[2]};
}

TEST(ShellFlow, TheBootPictureThenTheTitlesClipThenTheTitlePage) {
  kovo_testkit::TempDir dir;
  ShellApp a({.screen = Screen::Boot}, dir);
  for (int f = 0; f < 20; ++f) a.app.update();
  const engine::Image boot = a.shoot("shell_boot.png");
  EXPECT_TRUE(shows_at(boot, 320, 240, rgb(kovo_testkit::kSampleBootColour), 2));
  EXPECT_EQ(a.state(), Screen::Boot);

  // The save check reads the stored save without a question; its end begins the change to the
  // title page. The boot screen's own change is the first of the run.
  ASSERT_TRUE(a.until([&] { return !a.change().starts.empty(); }, 60 * 20));
  a.app.update();
  EXPECT_EQ(a.state(), Screen::Menu);
  // The first visit's intro of four clips: the first plays over the whole window; the three the
  // disc lacks then count as absent, each over two frames after its start.
  ASSERT_TRUE(
      a.until([&] { return std::holds_alternative<transition::phase::Playing>(a.change().phase); }, 60 * 5));
  const auto& playing = std::get<transition::phase::Playing>(a.change().phase);
  ASSERT_EQ(playing.reel.names.size(), 4u);
  EXPECT_EQ(playing.reel.index, 0u);
  EXPECT_EQ(playing.reel.names[0], "xmt0017.nfx");
  for (int f = 0; f < 10; ++f) a.app.update();
  const engine::Image clip = a.shoot("shell_title_clip.png");
  const Rgb want = title_clip_colour();
  for (const auto& [x, y] : {std::pair{320.0, 240.0}, std::pair{60.0, 60.0}, std::pair{580.0, 420.0}})
    EXPECT_TRUE(shows_at(clip, x, y, want, 3)) << x << "," << y;

  // The clip over, the title page arrives and the front end stands idle on it.
  ASSERT_TRUE(
      a.until([&] { return std::holds_alternative<transition::phase::Idle>(a.change().phase); }, 60 * 5));
  EXPECT_TRUE(a.change().title_seen);
  EXPECT_EQ(a.world().resource<menu::Menus>().top().page, menu::Page(menu::PageKind::Title));
  const engine::Image title = a.shoot("shell_title.png");
  EXPECT_GT(distance(at(title, 320, 240), want), 40);
  EXPECT_TRUE(shows_at(title, 320, 4, rgb(kovo_testkit::sample_backdrop_colour(27))));
  // The menus' camera, the one drawing to the window, carries the plain copy.
  std::vector<kovo_game::screen_fx::ScreenCopy> copies;
  engine::Query<const engine::Camera&, const kovo_game::screen_fx::ScreenCopy&>(a.world()).each(
      [&](const engine::Camera&, const kovo_game::screen_fx::ScreenCopy& c) { copies.push_back(c); });
  EXPECT_EQ(copies, (std::vector<kovo_game::screen_fx::ScreenCopy>{{127.0f, 127.0f, 1.0f, 0.0f}}));
}

TEST(ShellFlow, TheCreditsRollTheDiscsRowsUpTheScreen) {
  kovo_testkit::TempDir dir;
  ShellApp a(
      {.stack = {menu::Entry{menu::Page(menu::PageKind::Title)}, menu::Entry{menu::Page::credits_roll(1)}}},
      dir);
  const auto& menus = a.world().resource<menu::Menus>();
  ASSERT_TRUE(menus.credits);
  // Flag byte 1 reads entry 0: the heading row, an empty row and three role rows.
  ASSERT_EQ(menus.credits->rows.size(), 5u);
  EXPECT_EQ(menus.credits->rows[0].cells, (std::vector<std::string>{"", "KOVO STAFF"}));
  EXPECT_EQ(menus.credits->rows[2].cells, (std::vector<std::string>{"LEAD", "ADA LANE"}));

  // Four seconds in, the heading and rows are on screen; one second later every line stands 48
  // units higher.
  for (int f = 0; f < 240; ++f) a.app.update();
  ASSERT_TRUE(menus.credits);
  const std::vector<kovo_game::credits::Line> early = menus.credits->lines;
  ASSERT_GE(early.size(), 2u);
  const engine::Image first = a.shoot("shell_credits_1.png");
  for (int f = 0; f < 58; ++f) a.app.update();
  const std::vector<kovo_game::credits::Line> later = menus.credits->lines;
  ASSERT_GE(later.size(), early.size());
  EXPECT_NEAR(early[0].y - later[0].y, 0.8f * 60.0f, 0.01f);
  const engine::Image second = a.shoot("shell_credits_2.png");
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < first.height; ++y)
    for (std::uint32_t x = 0; x < first.width; ++x)
      if (!std::equal(first.pixel(x, y), first.pixel(x, y) + 3, second.pixel(x, y))) ++differing;
  EXPECT_GT(differing, 50u);
}

TEST(ShellFlow, TheDemoDelayStartsTheDemoWhoseLoadingScreenShowsThePlainPicture) {
  kovo_testkit::TempDir dir;
  ShellApp a({.demo_delay = 1.0}, dir);
  ASSERT_EQ(a.state(), Screen::Menu);
  ASSERT_EQ(a.world().resource<kovo_game::attract::Idle>().delay, 1.0);
  const double start = a.now();
  // One second untouched on the title page, four of countdown, then the change to the loading
  // screen.
  ASSERT_TRUE(a.until([&] { return a.state() == Screen::Loading; }, 60 * 10));
  EXPECT_GE(a.now() - start, 5.0);
  EXPECT_LT(a.now() - start, 7.0);
  const auto& match = a.world().resource<setup::MatchSetup>();
  EXPECT_TRUE(match.computer_only);
  EXPECT_TRUE(match.demo);
  EXPECT_TRUE(a.world().resource<kovo_game::attract::Before>().setup);
  const engine::Image shot = a.shoot("shell_demo_loading.png");
  // The plain picture's tile at the top left; the picture's empty rest shows the clear colour.
  EXPECT_TRUE(shows_at(shot, 64, 128, rgb(kovo_testkit::sample_loading_colour(34)), 2));
  EXPECT_NE(at(shot, 64, 128), at(shot, 500, 128));
}

}  // namespace
}  // namespace shell_flow_test

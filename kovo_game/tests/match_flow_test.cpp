// A whole match's road through the client, headless: from the menus into Loading, the load,
// Playing with its scene on screen for ten seconds of fixed ticks, then Returning and back to the
// menus through the page transition; and the framed match (the full front end, the HUD, trails and
// ball effects) pictured over its first two baskets. The app is the client's own
// plugins on the match disc, with the motion data the start-up reads; the pictures are written
// for a person to look at when KOVO_TEST_SHOTS names a folder.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards_plugin.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/effects/ballfx.hpp"
#include "kovo_game/match/effects/trails.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/loading.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/app/plugin.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace match_flow_test {
namespace {

namespace game = kovo_game::game;
namespace setup = kovo_game::setup;
using kovo_game::Screen;

// The match disc with one more stock player: record 1 has no body model, so the home side plays
// records 0, 2 and 7.
struct FlowDisc {
  // `framed`: with the full front end and the game side's texts, as the HUD draws from them.
  explicit FlowDisc(bool framed = false) {
    sample.full_front_end = framed;
    if (framed) sample.with_match_texts();
  }
  kovo_testkit::SamplePrimaryDisc sample = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  setup::GameClips clips = [this] {
    auto iso = sample.open();
    auto c = setup::load_clips(iso);
    if (!c) throw std::runtime_error(c.error().to_string());
    return std::move(*c);
  }();
};

const FlowDisc& flow_disc() {
  static const FlowDisc disc;
  return disc;
}

// Adds `systems` to `schedule` unless the schedule already lists a system called `name`: the rows
// of the match that the game plugin does not place yet.
void ensure(engine::App& app, engine::ScheduleLabel schedule, const std::string& name,
            engine::Systems systems) {
  for (const engine::ListedSystem& s : app.schedule(schedule).listing())
    if (s.name == name) return;
  app.add_systems(schedule, std::move(systems));
}

template <class F>
engine::Systems named(F f, const char* name) {
  return engine::system(f).named(name);
}

// The client's app in the menus: a headless 320 x 240 window, the renderer, the transitions and
// the game plugin, one fixed tick per frame of 1/60 s, the disc, a set-up and the motion data.
struct FlowApp {
  engine::App app;

  // `framed`: with the start-up's readers of the front end, the game side's texts and the HUD, the
  // trails and the ball's effects, as the client frames a match, and replays of every rolled
  // basket.
  explicit FlowApp(const FlowDisc& from = flow_disc(), bool framed = false) {
    engine_sdl_test::add_devices(app, 320.0f, 240.0f);
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(kovo_render::KovoRenderPlugin{});
    app.insert_resource(
        engine::ClearColor{engine::Color::srgb(kovo_game::kClearR, kovo_game::kClearG, kovo_game::kClearB)});
    auto disc = setup::Disc::read(from.sample.open());
    if (!disc) throw std::runtime_error(disc.error().to_string());
    auto s = setup::MatchSetup::make(disc->teams, 0, 2, "pier01");
    s.players = {{{0, 2, 7}, {4, 5, 6}}};
    // The framed match has a person at home, who presses nothing: a match of the computer alone
    // is the attract demo, which shows neither the replay logo nor its caption.
    s.computer_only = !framed;
    app.insert_resource(std::move(*disc));
    app.insert_resource(std::move(s));
    app.insert_resource(setup::GameClips(from.clips));
    app.insert_resource(kovo_game::loading_view::Waits{false});
    app.insert_resource(kovo_game::intro::Enabled{false});
    app.insert_resource(kovo_game::session::Session::fixed(9));
    app.insert_resource(kovo_game::story::Running{});
    app.insert_resource(kovo_game::story::Save{});
    kovo_game::menu::Menus menus;
    menus.stack = {{kovo_game::menu::Page(kovo_game::menu::PageKind::MainMenu), 0}};
    menus.return_page = kovo_game::menu::Page(kovo_game::menu::PageKind::PlayIt);
    app.insert_resource(std::move(menus));
    app.init_state(Screen::Menu);
    app.add_plugin(kovo_game::transition::TransitionPlugin{});
    app.insert_resource(kovo_game::tape::Tape{});
    app.insert_resource(kovo_game::tape::BrevantoTask{});
    app.insert_resource(kovo_game::tape::Director{});
    app.insert_resource(kovo_game::referee::Referee{});
    if (framed) {
      app.insert_resource(kovo_game::look::Labels{});
      app.insert_resource(kovo_game::card::Card{});
      app.add_systems(engine::Startup, engine::group(kovo_game::art::start, kovo_game::look::start));
      app.add_plugins(kovo_game::trails::TrailsPlugin{}, kovo_game::ballfx::BallFxPlugin{});
      app.add_plugin(kovo_game::boards::BoardsPlugin{});
      kovo_game::options::Options options;
      options.bytes[kovo_game::options::byte::REPLAYS] = 0;
      app.insert_resource(options);
    }
    app.add_plugin(game::GamePlugin{});
    const engine::Condition playing = engine::in_state(Screen::Playing);
    ensure(app, engine::OnEnter(Screen::Playing), "game::spawn_scene",
           engine::chain(named(game::spawn_scene, "game::spawn_scene"),
                         named(game::spawn_overlays, "game::spawn_overlays")));
    ensure(app, engine::OnExit(Screen::Playing), "game::leave", named(game::leave, "game::leave"));
    ensure(app, engine::FixedUpdate, "game::step_sim",
           engine::chain(named(game::step_sim, "game::step_sim").in_set(game::SimStep),
                         named(game::crowd_reactions, "game::crowd_reactions"),
                         named(kovo_game::tape::step, "tape::step"),
                         named(kovo_game::referee::step, "referee::step"))
               .run_if(playing));
    ensure(app, engine::FixedUpdate, "game::show_rims",
           named(game::show_rims, "game::show_rims").after(game::SimStep).run_if(playing));
    app.update();
  }

  engine::World& world() { return app.world(); }
  Screen state() { return world().resource<engine::State<Screen>>().get(); }
  // Updates until the state is `want`, at most `frames` frames; gives the frames it took.
  std::optional<std::size_t> until(Screen want, std::size_t frames) {
    for (std::size_t f = 1; f <= frames; ++f) {
      app.update();
      if (state() == want) return f;
    }
    return std::nullopt;
  }
  template <class T>
  std::size_t count() {
    std::size_t n = 0;
    engine::Query<const T&>(world()).each([&](const T&) { ++n; });
    return n;
  }
  // The players' figures whose feet the sideline camera shows inside the window.
  std::size_t framed_players() {
    const engine::Camera* camera = nullptr;
    const engine::GlobalTransform* eye = nullptr;
    engine::Query<const engine::Camera&, const engine::GlobalTransform&,
                  engine::With<kovo_game::view::SidelineCamera>>(world())
        .each([&](const engine::Camera& c, const engine::GlobalTransform& g) {
          camera = &c;
          eye = &g;
        });
    if (camera == nullptr) return 0;
    std::size_t n = 0;
    engine::Query<const kovo_game::view::SimPlayer&, const engine::GlobalTransform&>(world()).each(
        [&](const kovo_game::view::SimPlayer&, const engine::GlobalTransform& g) {
          const auto p = camera->world_to_viewport(*eye, glm::vec3(g.matrix[3]));
          if (p && p->x >= 0 && p->y >= 0 && p->x < 320 && p->y < 240) ++n;
        });
    return n;
  }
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

TEST(MatchFlow, LoadsPlaysTenSecondsAndGoesBackToTheMenus) {
  FlowApp a;
  ASSERT_EQ(a.state(), Screen::Menu);
  EXPECT_FALSE(a.world().has_resource<game::Sim>());

  // Into the match: the loading screen holds 0.3 s, loads, and plays (the screen waits for no
  // press).
  a.world().resource<engine::NextState<Screen>>().set(Screen::Loading);
  ASSERT_TRUE(a.until(Screen::Loading, 2));
  ASSERT_TRUE(a.until(Screen::Playing, 60)) << kovo_game::debug_name(a.state());
  for (const bool present :
       {a.world().has_resource<game::Sim>(), a.world().has_resource<game::Stats>(),
        a.world().has_resource<setup::Scene>(), a.world().has_resource<setup::PlayerNames>(),
        a.world().has_resource<setup::TeamNames>(), a.world().has_resource<setup::MatchCheats>(),
        a.world().has_resource<kovo_game::controls::Control>()})
    EXPECT_TRUE(present);
  const auto& names = a.world().resource<setup::PlayerNames>().names;
  ASSERT_EQ(names.size(), 6u);
  const auto& sim = a.world().resource<game::Sim>();
  EXPECT_EQ(sim.world.players.size(), 6u);
  EXPECT_EQ(sim.inputs.size(), 6u);

  // The scene: six players in world order, one ball, the court's figures, two nets, the camera.
  std::set<std::size_t> indexes;
  engine::Query<const kovo_game::view::SimPlayer&>(a.world()).each(
      [&](const kovo_game::view::SimPlayer& p) { indexes.insert(p.index); });
  EXPECT_EQ(indexes, (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(a.count<kovo_game::view::BallView>(), 1u);
  EXPECT_EQ(a.count<kovo_render::net::Net>(), 2u);
  EXPECT_EQ(a.count<game::ResultsText>(), 1u);
  EXPECT_EQ(a.count<kovo_game::view::SidelineCamera>(), 1u);
  const std::size_t spawned = a.world().entity_count();
  EXPECT_GT(spawned, 20u);

  // Ten seconds of the match: 600 fixed ticks, one a frame.
  const std::uint64_t start = a.world().resource<game::Sim>().world.tick;
  for (int f = 0; f < 600; ++f) a.app.update();
  EXPECT_EQ(a.world().resource<game::Sim>().world.tick, start + 600);
  EXPECT_EQ(a.state(), Screen::Playing);

  // On screen through the match camera: the court, the players and the ball, not one colour.
  const engine::Image shot = a.shoot("match_flow.png");
  ASSERT_EQ(shot.width, 320u);
  std::set<std::tuple<int, int, int>> colours;
  for (std::uint32_t y = 0; y < shot.height; y += 4)
    for (std::uint32_t x = 0; x < shot.width; x += 4) {
      const std::uint8_t* p = shot.pixel(x, y);
      colours.emplace(p[0], p[1], p[2]);
    }
  EXPECT_GT(colours.size(), 8u);

  // Out of the match: the return screen holds 0.6 s, then the page transition to the page the
  // match asked for brings the menus back.
  a.world().resource<engine::NextState<Screen>>().set(Screen::Returning);
  ASSERT_TRUE(a.until(Screen::Returning, 2));
  EXPECT_EQ(a.count<kovo_game::view::SimPlayer>(), 0u);
  EXPECT_EQ(a.count<kovo_game::view::BallView>(), 0u);
  EXPECT_EQ(a.count<kovo_render::net::Net>(), 0u);
  EXPECT_EQ(a.count<kovo_game::view::SidelineCamera>(), 0u);
  // The run's dice took the world's generator back when the match was left.
  EXPECT_EQ(a.world().resource<kovo_game::session::Session>().rng,
            a.world().resource<game::Sim>().world.generator);
  std::optional<std::uint16_t> to;
  for (std::size_t f = 0; f < 600 && a.state() != Screen::Menu; ++f) {
    a.app.update();
    const auto& phase = a.world().resource<kovo_game::transition::Transition>().phase;
    if (const auto* leaving = std::get_if<kovo_game::transition::phase::Leaving>(&phase))
      to = leaving->change.to;
  }
  ASSERT_EQ(a.state(), Screen::Menu);
  EXPECT_EQ(to, std::optional<std::uint16_t>(5)) << "the Play It page's screen";
  EXPECT_LT(a.world().entity_count(), spawned);
}

// ---- A match on screen --------------------------------------------------------------------------

// The match disc with the full front end (the HUD's pictures, the replay art, readable fonts) and
// the game side's texts (the pop-ups' names, the replay caption).
const FlowDisc& framed_disc() {
  static const FlowDisc disc(true);
  return disc;
}

// Where the pictures differ inside a rectangle of the 320 x 240 window.
std::size_t differing(const engine::Image& a, const engine::Image& b, std::uint32_t x0, std::uint32_t y0,
                      std::uint32_t x1, std::uint32_t y1) {
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 3, b.pixel(x, y))) ++n;
  return n;
}

// The pixels of a rectangle of the window for which `is` holds.
template <class Is>
std::size_t counted(const engine::Image& p, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                    std::uint32_t y1, Is is) {
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (is(p.pixel(x, y))) ++n;
  return n;
}

bool scoreboard_shows(const engine::Image& p) {
  // The HUD picture's red panels across the top, left and right of the middle.
  for (const std::uint32_t x : {75u, 240u}) {
    const std::uint8_t* c = p.pixel(x, 27);
    if (c[0] <= 100 || c[1] + c[2] >= 100) return false;
  }
  return true;
}

// The replay picture's palette is shades of red (60 i, 0, 0): the banner's bands, stripes and logo
// show nothing else.
bool replay_red(const std::uint8_t* c) { return c[1] < 8 && c[2] < 8; }

// The HUD's pieces in the 640 x 480 screen units, halved in the 320 x 240 window.
constexpr std::uint32_t window(float units) { return static_cast<std::uint32_t>(units / 2.0f); }

// A pop-up name from the disc's "overlays.txt" (the move names of the executable are empty there).
bool overlay_named(const std::string& text) {
  for (std::size_t n = 0; n < kovo_testkit::kSampleOverlays; ++n)
    if (text.starts_with(kovo_testkit::sample_overlay(n))) return true;
  return false;
}

// A scripted match of two computer teams, replays on every rolled basket, pictured at chosen
// moments: the first basket with the scoreboard, its pop-up resting half a second on, the replay
// banner as its stripes sweep and once its logo has landed, and the second basket after the replay.
TEST(MatchFlow, TheFramedMatchShowsTheScoreboardAPopUpAndTheReplayBanner) {
  FlowApp a(framed_disc(), true);
  const auto* gm = a.world().find_resource<kovo_game::boards::Gm>();
  ASSERT_NE(gm, nullptr) << "the start-up keeps the game side's texts";
  EXPECT_EQ(kovo_game::hud::overlay(gm, 20), kovo_testkit::sample_overlay(20));
  a.world().resource<engine::NextState<Screen>>().set(Screen::Loading);
  ASSERT_TRUE(a.until(Screen::Playing, 80));
  const auto& hud = a.world().resource<kovo_game::hud::HudState>();

  std::optional<engine::Image> basket, popup, sweep, landed, second, framing;
  std::size_t framed = 0;
  kovo_game::hud::Popup shown;
  bool replayed = false;
  std::size_t frame = 0;
  for (; frame < 8000 && !(popup && second); ++frame) {
    a.app.update();
    bool scored = false;
    for (const auto& e : a.world().resource<game::TickEvents>().events)
      scored = scored || std::holds_alternative<kovo_sim::event::Score>(e);
    const bool playing = a.world().resource<game::Replay>().playing;
    // A named pop-up at rest, its points line up, half a second after it was placed.
    const kovo_game::hud::Popup* resting = nullptr;
    for (const auto& side : hud.popups)
      for (const auto& slot : side)
        if (slot.name_ticks == 60 && overlay_named(slot.text)) resting = &slot;
    // The row camera in play, four seconds in: it frames the players.
    const auto& camera = a.world().resource<kovo_game::view::ActiveCamera>();
    if (!framing && frame >= 240 && !playing && camera.helper == kovo_game::view::CameraHelperKind::Row) {
      framing = a.shoot("framed_row_camera.png");
      framed = a.framed_players();
    }
    if (scored && !basket) {
      basket = a.shoot("framed_basket_1.png");
    } else if (resting != nullptr && !hud.covered && !popup) {
      shown = *resting;
      popup = a.shoot("framed_popup.png");
    } else if (playing && hud.banner.kind == 1 && hud.banner.frame == 19) {
      sweep = a.shoot("framed_replay_banner.png");
    } else if (playing && hud.banner.kind == 1 && hud.banner.frame == 69) {
      landed = a.shoot("framed_replay_logo.png");
    }
    replayed = replayed || playing;
    if (scored && replayed && !playing && !second) second = a.shoot("framed_basket_2.png");
  }
  ASSERT_TRUE(basket) << "no basket in " << frame << " frames";
  ASSERT_TRUE(popup) << "no named pop-up in " << frame << " frames";
  ASSERT_TRUE(sweep && landed) << "no replay banner in " << frame << " frames";
  ASSERT_TRUE(second) << "no basket after the replay in " << frame << " frames";
  ASSERT_TRUE(framing) << "the row camera never directed the play";
  EXPECT_GE(framed, 5u) << "the row camera frames the players";
  for (const engine::Image* p : {&*basket, &*popup, &*second}) EXPECT_TRUE(scoreboard_shows(*p));

  // The pop-up rests in the middle of the screen, its name (the disc's name of the play) above its
  // points, in its team's colour.
  const auto team_colour = [&](const std::uint8_t* c) {
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(int{c[k]} - int{shown.colour[k]}) > 40) return false;
    return true;
  };
  const std::size_t resting = counted(*popup, window(200), window(86), window(440), window(140), team_colour);
  EXPECT_GT(resting, 30u) << "the pop-up's lines";
  EXPECT_LT(counted(*landed, window(200), window(86), window(440), window(140), team_colour), 3u)
      << "the replay covers the pop-ups";

  // The banner as its stripes sweep: both bands in, the stripes over the middle right.
  const std::size_t top = counted(*sweep, 0, 0, 320, window(76), replay_red);
  const std::size_t bottom = counted(*sweep, 0, window(406), 320, 240, replay_red);
  EXPECT_GT(top, 320u * window(76) * 9 / 10) << "the top band";
  EXPECT_GT(bottom, 320u * (240 - window(406)) * 9 / 10) << "the bottom band";
  const std::uint32_t sx0 = window(430), sy0 = window(90), sx1 = window(630), sy1 = window(400);
  EXPECT_GT(counted(*sweep, sx0, sy0, sx1, sy1, replay_red), (sx1 - sx0) * (sy1 - sy0) * 9 / 10)
      << "the stripes";
  EXPECT_LT(counted(*landed, sx0, sy0, window(470), window(330), replay_red), (window(470) - sx0) * 10)
      << "the stripes have gone by the logo's landing";

  // The logo landed right of the middle, the disc's caption in blue on the bottom band.
  const std::uint32_t lx0 = window(480), ly0 = window(344), lx1 = window(556), ly1 = window(388);
  EXPECT_GT(counted(*landed, lx0, ly0, lx1, ly1, replay_red), (lx1 - lx0) * (ly1 - ly0) * 9 / 10)
      << "the logo";
  const auto caption_blue = [](const std::uint8_t* c) { return c[2] > 120 && c[1] > 40 && c[0] < 100; };
  EXPECT_GT(counted(*landed, window(440), window(406), window(600), window(436), caption_blue), 10u)
      << "the replay caption";
  EXPECT_EQ(counted(*sweep, window(440), window(406), window(600), window(436), caption_blue), 0u)
      << "no caption before frame 61";

  // The two sides' points read out under the panels have moved on by the second basket.
  EXPECT_GT(differing(*basket, *second, 44, 34, 72, 42) + differing(*basket, *second, 244, 34, 274, 42), 0u);
}

}  // namespace
}  // namespace match_flow_test

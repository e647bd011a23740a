// A whole scripted run of the client, in process and headless: the app the start-up assembles
// from the command line, on the test kit's match disc, two computer sides playing to 3 with the
// intro on and nobody seated, pictured at seven moments (the intro, play, a basket, the pause, a
// replay, the first result page and the end menu), then the end menu's rematch with the target
// raised in the house-rules dialog, which starts the next match under the new rules. The engine's
// clock is manual: 1/15 s a frame, 1/60 s while a moment is being counted down to. The pictures
// stay where KOVO_TEST_SHOTS points, under match-run/, for a person to look at; without it they go
// to a temporary folder removed at the end.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/highscores.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/match/boards/post_game.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/shell/script.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/app/screenshot.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace match_run_test {
namespace {

namespace fs = std::filesystem;
namespace game = kovo_game::game;
using engine::KeyCode;
using kovo_game::Screen;

constexpr std::array<const char*, 7> kMoments{"intro",  "play",    "scored",  "pause",
                                              "replay", "results", "end menu"};

// The folder the pictures go to: under KOVO_TEST_SHOTS when it is set, else under `scratch`.
fs::path shots_folder(const fs::path& scratch) {
  if (const char* folder = std::getenv("KOVO_TEST_SHOTS"); folder != nullptr && *folder != '\0')
    return fs::path(folder) / "match-run";
  return scratch / "match-run";
}

// What the test's own system follows from frame to frame.
struct Script {
  std::size_t moment = 0;     // the next moment to picture
  std::size_t countdown = 0;  // frames left to it; 0: not counting
  bool counting = false;
  std::int64_t points = 0;  // both sides' points last frame
  std::uint64_t frames = 0;
  std::uint64_t enter_at = 0;  // the frame of the next Enter on the result pages
  std::shared_ptr<engine::Image> before_pause = std::make_shared<engine::Image>();  // the frame of the P
};

// The score region of the HUD: the nodes of its layer over the two sides' points (centred on
// x 285 and 350 near the top), in 640 x 480 units.
std::optional<kovo_game::look::Rect> score_region(engine::World& world) {
  std::optional<kovo_game::look::Rect> out;
  engine::Query<const kovo_game::look::Slot&, const engine::Node&, const engine::Visibility&>(world).each(
      [&](const kovo_game::look::Slot& slot, const engine::Node& node, const engine::Visibility& v) {
        if (slot.layer != kovo_game::hud::kLayer || v == engine::Visibility::Hidden) return;
        const float x0 = node.left.value * 6.4f, y0 = node.top.value * 4.8f;
        const float x1 = x0 + node.width.value * 6.4f, y1 = y0 + node.height.value * 4.8f;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const bool over_points = (std::abs(cx - 285) < 24 || std::abs(cx - 350) < 24) && cy > 40 && cy < 90;
        if (!over_points) return;
        if (!out) out = kovo_game::look::Rect{x0, y0, x1, y1};
        out->min_x = std::min(out->min_x, x0);
        out->min_y = std::min(out->min_y, y0);
        out->max_x = std::max(out->max_x, x1);
        out->max_y = std::max(out->max_y, y1);
      });
  return out;
}

std::size_t colours(const engine::Image& p) {
  std::set<std::tuple<int, int, int>> seen;
  for (std::uint32_t y = 0; y < p.height; y += 2)
    for (std::uint32_t x = 0; x < p.width; x += 2) {
      const std::uint8_t* c = p.pixel(x, y);
      seen.emplace(c[0], c[1], c[2]);
    }
  return seen.size();
}

std::size_t differing(const engine::Image& a, const engine::Image& b, const kovo_game::look::Rect& r) {
  // 640 x 480 units on a 320 x 240 window: two units a pixel.
  std::size_t n = 0;
  const auto px = [](float v, std::uint32_t limit) {
    return std::min<std::uint32_t>(limit, static_cast<std::uint32_t>(std::max(0.0f, v / 2.0f)));
  };
  for (std::uint32_t y = px(r.min_y, a.height); y < px(r.max_y + 1, a.height); ++y)
    for (std::uint32_t x = px(r.min_x, a.width); x < px(r.max_x + 1, a.width); ++x)
      if (!std::equal(a.pixel(x, y), a.pixel(x, y) + 3, b.pixel(x, y))) ++n;
  return n;
}

void press(engine::World& world, KeyCode key) {
  const double now = world.resource<engine::RealTime>().elapsed_secs_f64();
  world.resource<kovo_game::ScriptedKeys>().keys.push_back({static_cast<float>(now), key, 0.0f});
}

bool end_menu_shown(engine::World& world) {
  if (!world.resource<kovo_game::boards::PostGame>().menu.empty()) return true;
  bool menu = false;
  engine::Query<const engine::TextNode&, const engine::Visibility&, engine::With<game::ResultsText>>(world)
      .each([&](const engine::TextNode& t, const engine::Visibility& v) {
        menu = menu || (v == engine::Visibility::Visible && t.text.find("\n> ") != std::string::npos);
      });
  return menu;
}

bool result_page_shown(engine::World& world) {
  if (!world.resource<kovo_game::boards::PostGame>().boards.empty()) return true;
  bool shown = false;
  engine::Query<const engine::Visibility&, engine::With<game::ResultsText>>(world).each(
      [&](const engine::Visibility& v) { shown = shown || v == engine::Visibility::Visible; });
  return shown;
}

// One frame of the script, in Update before the screenshots: finds the moments, counts down to
// them at 1/60 s a frame, and sets the picture clock to 1000 + k at the k-th.
void follow(engine::World& world, Script& s) {
  ++s.frames;
  auto& update = world.resource<engine::TimeUpdate>();
  auto& clock = world.resource<kovo_render::app::ScreenshotClock>();
  const auto shoot = [&] {
    clock.running = true;
    clock.seconds = 1000.0f + static_cast<float>(s.moment);
    ++s.moment;
    s.counting = false;
  };
  const auto count_down = [&](std::size_t frames) {
    s.counting = true;
    s.countdown = frames;
  };
  update = engine::TimeUpdate::manual(engine::seconds(s.counting ? 1.0 / 60.0 : 1.0 / 15.0));
  if (s.moment >= kMoments.size()) return;
  if (s.counting) {
    if (s.countdown > 0 && --s.countdown == 0) {
      const bool closes_pause = s.moment == 3;
      shoot();
      if (closes_pause) press(world, KeyCode::KeyP);
    }
    return;
  }
  const bool playing = world.resource<engine::State<Screen>>().get() == Screen::Playing;
  const auto* sim = world.find_resource<game::Sim>();
  if (!playing || sim == nullptr) return;
  const auto& match = sim->world;
  const std::int64_t points = std::int64_t{match.goal_scores[0]} + match.goal_scores[1];
  const bool scored = points > s.points;
  s.points = points;
  switch (s.moment) {
    case 0:
      if (const auto* intro = world.find_resource<kovo_game::intro::MatchIntro>(); intro && intro->current)
        shoot();
      break;
    case 1:
      if (match.tick >= 240) shoot();
      break;
    case 2:
      if (scored) count_down(20);
      break;
    case 3:
      press(world, KeyCode::KeyP);
      world.spawn(engine::Screenshot::primary_window().then(
          [before = s.before_pause](engine::World&, const engine::Image& shot) { *before = shot; }));
      count_down(10);
      break;
    case 4:
      if (world.resource<kovo_game::tape::Tape>().manager.state == kovo_sim::replay::State::Playing)
        count_down(30);
      break;
    case 5:
      if (result_page_shown(world)) {
        count_down(10);
        s.enter_at = s.frames + 12;
      }
      break;
    case 6:
      if (end_menu_shown(world)) {
        shoot();
      } else if (s.frames >= s.enter_at) {
        press(world, KeyCode::Enter);
        s.enter_at = s.frames + 8;
      }
      break;
    default:
      break;
  }
}

// The board screens of the in-game layouts and the marker box each shows in its top-left
// corner, of its own opaque colour (as stored: 0xAARRGGBB), so a picture says which board it is.
struct BoardScreen {
  std::int32_t screen;
  std::uint32_t box;
};
constexpr std::array<BoardScreen, 7> kBoardScreens{{{52, 0xFF00FF00u},
                                                    {37, 0xFF0000FFu},
                                                    {38, 0xFFFF00FFu},
                                                    {35, 0xFF00FFFFu},
                                                    {34, 0xFFFF0000u},
                                                    {36, 0xFFFFFF00u},
                                                    {87, 0xFF808000u}}};
constexpr kovo_game::look::Rect kBoxAt{10, 10, 50, 30};  // in 640 x 480 units

// The board screen drawing `board`.
std::int32_t screen_of(const kovo_game::boards::Board& board) {
  namespace b = kovo_game::boards::board;
  if (std::holds_alternative<b::Teams>(board)) return 52;
  if (std::holds_alternative<b::TopBallers>(board)) return 37;
  if (std::holds_alternative<b::Player>(board)) return 38;
  if (std::holds_alternative<b::EventReward>(board)) return 35;
  if (const auto* items = std::get_if<b::Items>(&board)) return 34 + 2 * items->style;
  if (std::holds_alternative<b::Milestone>(board)) return 87;
  if (std::holds_alternative<b::Nickname>(board)) return 95;
  return 36;
}

// The in-game layouts: the pause list's (its number 0, the title and the panel) and the boards':
// each a panel, its marker box and texts in the cells the boards fill (the sides' cities, scores,
// trick points and box counts; the top ballers' names, points and portraits), with the hook-up
// pages' two rule lines at y 100 and 400.
std::vector<std::uint8_t> in_game_layouts() {
  using kovo_testkit::LayoutElement;
  const auto id = [](std::uint32_t id, std::uint32_t kind) { return id << 12 | kind << 4; };
  const auto at = [](std::uint32_t x, std::uint32_t y) { return y << 16 | x; };
  std::vector<std::vector<std::uint8_t>> members{
      kovo_testkit::layout_member({{{{0, id(0, 0)}}},
                                   {{{0, id(7, 35)}, {3, at(80, 40)}, {13, 2}}},
                                   {{{0, id(5, 28)}, {3, at(61, 70)}}}})};
  const auto texts = [&](std::vector<LayoutElement>& out, std::initializer_list<std::uint32_t> cells,
                         std::uint32_t x) {
    std::uint32_t y = 110;
    for (const std::uint32_t cell : cells) {
      out.push_back({{{0, id(cell, 4)}, {3, at(x, y)}, {13, 1}, {10, 0xFFFFFFFFu}}});
      y += 26;
    }
  };
  for (const BoardScreen& b : kBoardScreens) {
    std::vector<LayoutElement> e{
        {{{0, id(static_cast<std::uint32_t>(b.screen), 0)}}},
        {{{0, id(40, 2)},
          {3, at(static_cast<std::uint32_t>(kBoxAt.min_x), static_cast<std::uint32_t>(kBoxAt.min_y))},
          {4, at(static_cast<std::uint32_t>(kBoxAt.max_x - kBoxAt.min_x),
                 static_cast<std::uint32_t>(kBoxAt.max_y - kBoxAt.min_y))},
          {10, b.box}}}};
    if (b.screen == 52) {
      texts(e, {2, 5, 11, 3, 1, 7, 6}, 180);
      texts(e, {13, 16, 22, 14, 12, 18, 17}, 400);
    } else if (b.screen == 37) {
      texts(e, {3, 4, 2, 6}, 180);
      texts(e, {11, 12, 10, 14}, 400);
      e.push_back({{{0, id(5, 24)}, {3, at(140, 330)}}});
      e.push_back({{{0, id(13, 24)}, {3, at(500, 330)}}});
    } else if (b.screen == 34 || b.screen == 36) {
      e.push_back({{{0, id(100, 1)}, {3, at(0, 100)}}});
      e.push_back({{{0, id(101, 1)}, {3, at(0, 400)}}});
    }
    e.push_back({{{0, id(30, 28)}, {3, at(72, 67)}, {4, at(496, 346)}}});
    members.push_back(kovo_testkit::layout_member(e));
  }
  return kovo_testkit::archive(members);
}

// The client's app assembled from `words` (after the disc's and the save's options) as the start-up
// does, in a 320 x 240 window, on the manual clock of 1/15 s a frame, with scripted keys that the
// test queues on the real clock.
struct RunApp {
  kovo_testkit::TempDir dir;
  fs::path save;
  std::unique_ptr<engine::App> app;

  explicit RunApp(std::vector<std::string> words) {
    // Record 1 of the match disc has no body model: the home side plays records 0, 2 and 7.
    auto sample = kovo_testkit::MatchDisc::make();
    sample.add_stock_player("Ana", "Pell", 0);
    sample.full_front_end = true;
    // A development-points card for sale beside the sample's cards: 25 points for 10.
    kovo_testkit::add_card(sample.database.cards, {3, 4, 25, 10, 0, 0});
    auto builder = sample.builder();
    builder.add_file("/FE/XLAY_GM.BIN", in_game_layouts());
    const fs::path image = dir.path() / "disc.iso";
    builder.build().write(image);
    save = dir.path() / "save.dat";
    words.insert(words.begin(), {"--iso", image.string(), "--save", save.string()});
    const auto args = kovo_game::parse_args(words);
    if (!args) throw std::runtime_error(args.error());
    engine_sdl_test::use_headless_drivers();
    setenv("KOVO_WINDOW", "320x240", 1);
    auto made = kovo_game::assemble(*args);
    unsetenv("KOVO_WINDOW");
    if (!made) throw std::runtime_error(made.error().to_string());
    app = std::move(*made);
    world().resource<kovo_game::setup::MatchSetup>().players = {{{0, 2, 7}, {4, 5, 6}}};
    app->insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 15.0)));
    app->insert_resource(kovo_game::ScriptedKeys{{}, true});
    app->add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys)
                                            .after(engine::InputSystems)
                                            .before(kovo_game::transition::queue_presses));
  }
  engine::World& world() { return app->world(); }
  Screen state() { return world().resource<engine::State<Screen>>().get(); }
  // Presses `key` and lets `frames` frames show what it did.
  void step(KeyCode key, int frames = 4) {
    press(world(), key);
    for (int f = 0; f < frames; ++f) app->update();
  }
  engine::Image shoot(const std::string& name) {
    auto shot = std::make_shared<engine::Image>();
    world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app->update();
    app->update();
    if (const auto file = kovo_testkit::shot_path(name)) (void)engine::write_png(*file, *shot);
    return *shot;
  }
};

TEST(MatchRun, AScriptedMatchPlaysToTheEndMenuAndARematchUnderNewRules) {
  const kovo_testkit::TempDir scratch;
  const fs::path folder = shots_folder(scratch.path());
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  RunApp run({"--quick", "--intro", "--seed", "7", "--play-to", "3", "--screenshot",
              (folder / "match.png").string(), "--at", "1000", "--every", "1", "--count", "7", "--at-real"});
  engine::App& app = *run.app;
  app.insert_resource(kovo_render::app::ScreenshotClock{});
  auto script = std::make_shared<Script>();
  app.add_systems(engine::Update, engine::system([script](engine::World& world) { follow(world, *script); })
                                      .named("match_run::follow")
                                      .before(kovo_render::app::ScreenshotSystems));

  // The pictures, then the exit the screenshots ask for; at most 20 minutes of the game's clock.
  std::optional<kovo_game::look::Rect> region_at_play;
  std::size_t moment_seen = 0;
  for (std::uint64_t f = 0; f < 20 * 60 * 15 && !app.exit_requested(); ++f) {
    app.update();
    if (script->moment > moment_seen) {
      moment_seen = script->moment;
      if (moment_seen == 2) region_at_play = score_region(app.world());
    }
  }
  ASSERT_EQ(script->moment, kMoments.size()) << "never came: the " << kMoments[script->moment] << " moment";
  // The last capture is written a frame or two after it is asked for.
  for (int f = 0; f < 10; ++f) app.update();
  const auto& plan = app.world().resource<kovo_render::app::ScreenshotPlan>();
  ASSERT_FALSE(plan.failure) << *plan.failure;
  EXPECT_EQ(plan.deliveries->saved, kMoments.size());

  std::vector<engine::Image> shots;
  for (std::size_t k = 0; k < kMoments.size(); ++k) {
    std::ifstream in(kovo_render::app::series_name(folder / "match.png", k), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto read = engine::read_png(bytes);
    ASSERT_TRUE(read.has_value()) << kMoments[k];
    EXPECT_EQ(read->width, 320u) << kMoments[k];
    EXPECT_GT(colours(*read), 4u) << "the " << kMoments[k] << " picture is one colour";
    shots.push_back(std::move(*read));
  }
  ASSERT_TRUE(region_at_play.has_value()) << "no HUD nodes over the points";
  EXPECT_GT(differing(shots[1], shots[2], *region_at_play), 0u) << "the points did not change on screen";
  // The pause darkens the frozen match and draws its panel over it: against the frame of the
  // press, most of the middle changes.
  ASSERT_EQ(script->before_pause->width, 320u);
  EXPECT_GT(differing(*script->before_pause, shots[3], {160, 120, 480, 360}), 160u * 120u / 2);

  // The end menu's rematch: the house-rules dialog, the target one step up, accepted.
  auto& world = app.world();
  const std::int32_t target = world.resource<game::Sim>().world.rules.target;
  const auto step = [&](KeyCode key) { run.step(key); };
  step(KeyCode::Enter);
  ASSERT_TRUE(world.resource<kovo_game::rematch_rules::RematchRules>().dialog.has_value());
  step(KeyCode::ArrowDown);
  step(KeyCode::ArrowRight);
  step(KeyCode::ArrowUp);
  step(KeyCode::Enter);
  EXPECT_FALSE(world.resource<kovo_game::rematch_rules::RematchRules>().dialog.has_value());
  EXPECT_GT(world.resource<kovo_game::setup::MatchSetup>().rules.target, target);
  bool replayed = false;
  for (int f = 0; f < 600 && !replayed; ++f) {
    app.update();
    const auto* sim = world.find_resource<game::Sim>();
    replayed = world.resource<engine::State<Screen>>().get() == Screen::Playing && sim != nullptr &&
               sim->world.restart != 2 && sim->world.rules.target > target;
  }
  EXPECT_TRUE(replayed) << "the rematch did not start under the new target";
}

// A pick-up match of the keyboard's person, named on the names page by typed keys, against the
// computer, at four times the pace, to 2: its boards page through with Enter, each pictured, to
// the end menu; the story then holds the person's result, record rows and the match's mode among
// the feats. The end menu's way to the rewards page stores the save file, which reads back as the
// story, and the rewards page's keys refuse a card the points do not cover, buy it once they do,
// and credit a bought development-points card to the baller chosen for it.
TEST(MatchRun, APickUpMatchPagesItsBoardsAndKeepsThePersonsRecord) {
  RunApp run({"--menu", "--no-intro", "--play-to", "2", "--speed", "4", "--seed", "7"});
  auto& world = run.world();
  for (int f = 0; f < 60 && run.state() != Screen::Menu; ++f) run.app->update();
  ASSERT_EQ(run.state(), Screen::Menu);
  // The keyboard's person takes the home side and names himself on the names page, as the
  // pick-up road from the sides page brings him there.
  auto& setup = world.resource<kovo_game::setup::MatchSetup>();
  auto& menus = world.resource<kovo_game::menu::Menus>();
  setup.seats = {{kovo_game::controls::Device::keyboard(), 0}};
  kovo_game::menu::begin_names(menus, setup);
  run.step(KeyCode::Enter);  // the name row: typing opens
  for (const KeyCode key : {KeyCode::KeyA, KeyCode::KeyN, KeyCode::KeyN}) run.step(key);
  run.step(KeyCode::Enter);  // done: the name is the seat's
  ASSERT_EQ(setup.user_names.size(), 1u);
  ASSERT_EQ(setup.user_names[0], std::optional<std::string>("ANN"));
  auto& story = world.resource<kovo_game::story::Save>().story;
  ASSERT_EQ(story.records.users.size(), 1u);
  run.step(KeyCode::Enter);  // ready
  run.step(KeyCode::Enter);  // all ready: on to the teams, which the run has chosen already
  ASSERT_EQ(menus.top().page, kovo_game::menu::Page::choose_team(0));
  world.resource<engine::NextState<Screen>>().set(Screen::Loading);
  // The loading screen waits for a key once the match is ready.
  for (int f = 0; f < 600 && run.state() != Screen::Playing; ++f) {
    if (f % 10 == 9) press(world, KeyCode::Enter);
    run.app->update();
  }
  ASSERT_EQ(run.state(), Screen::Playing);

  bool ended = false;
  for (int f = 0; f < 20 * 60 * 15 / 4 && !ended; ++f) {
    run.app->update();
    ended = run.state() == Screen::Playing && result_page_shown(world);
  }
  ASSERT_TRUE(ended) << "the match did not reach its result pages in 20 game minutes";
  // The boards the game's layouts plan: each page shows its screen's marker box, in the box's
  // own colour over the veil.
  const auto& post = world.resource<kovo_game::boards::PostGame>();
  std::vector<engine::Image> pages;
  std::set<std::int32_t> screens;
  for (std::size_t k = 0; k < 12 && !end_menu_shown(world); ++k) {
    for (int f = 0; f < 6; ++f) run.app->update();
    ASSERT_LT(post.current, post.boards.size()) << "page " << k;
    const std::int32_t screen = screen_of(post.boards[post.current]);
    pages.push_back(run.shoot("pickup_page_" + std::to_string(k) + ".png"));
    EXPECT_GT(colours(pages.back()), 4u) << "page " << k;
    const auto box = std::find_if(kBoardScreens.begin(), kBoardScreens.end(),
                                  [screen](const BoardScreen& b) { return b.screen == screen; });
    if (box != kBoardScreens.end()) {
      screens.insert(screen);
      const std::uint8_t* c = pages.back().pixel(static_cast<std::uint32_t>(kBoxAt.min_x + kBoxAt.max_x) / 4,
                                                 static_cast<std::uint32_t>(kBoxAt.min_y + kBoxAt.max_y) / 4);
      const std::array<int, 3> want{static_cast<int>(box->box >> 16 & 0xFF),
                                    static_cast<int>(box->box >> 8 & 0xFF),
                                    static_cast<int>(box->box & 0xFF)};
      for (std::size_t ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(c[ch], want[ch], 8) << "page " << k << " screen " << screen;
    }
    // Inside the dark panel, the board's white texts: the cities and counts, the ballers' names.
    std::size_t white = 0;
    for (std::uint32_t y = 50; y < 200; ++y)
      for (std::uint32_t x = 60; x < 260; ++x) {
        const std::uint8_t* p = pages.back().pixel(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
      }
    EXPECT_GT(white, 40u) << "page " << k;
    if (k > 0) {
      EXPECT_GT(differing(pages[k - 1], pages[k], {0, 0, 640, 480}), 0u) << "page " << k;
    }
    run.step(KeyCode::Enter, 2);
  }
  for (int f = 0; f < 6; ++f) run.app->update();
  ASSERT_TRUE(end_menu_shown(world));
  EXPECT_GE(pages.size(), 2u);
  EXPECT_TRUE(screens.contains(52) && screens.contains(37)) << "no teams or top ballers board";
  (void)run.shoot("pickup_end_menu.png");

  // The person's record: one game, won or lost, in the record tables; the mode is a feat.
  ASSERT_EQ(story.records.users.size(), 1u);
  const auto& ann = story.records.users[0];
  EXPECT_EQ(ann.name, "ANN");
  EXPECT_EQ(ann.wins + ann.losses, 1u);
  std::size_t rows = 0;
  for (const auto& table : story.records.tables) rows += table.size();
  EXPECT_GT(rows, 0u);
  EXPECT_NE(story.feats & (1u << kovo_game::myrules::mode_of(setup.rules)), 0u);
  if (ann.wins == 1) {
    EXPECT_FALSE(story.owned_cards.empty()) << "a pick-up win pays its cards";
  }

  // Back to the menus by the rewards page: the way back offers to store the story, on a save
  // file not yet there by asking to create it (YES is a step up from the NO it opens on).
  const std::vector<std::string> end_rows = post.menu;
  const auto to_rewards = std::find(end_rows.begin(), end_rows.end(), "QUIT TO REWARDS");
  ASSERT_NE(to_rewards, end_rows.end());
  for (auto i = end_rows.begin(); i != to_rewards; ++i) run.step(KeyCode::ArrowDown, 2);
  run.step(KeyCode::Enter, 2);
  ASSERT_EQ(run.state(), Screen::Returning);
  ASSERT_FALSE(fs::exists(run.save));
  const auto& dialog = world.resource<kovo_game::card::Card>().flow;
  bool asked = false;
  // The screen change plays on the real clock: a bounded number of frames, however fast they go.
  for (int f = 0; f < 50000 && run.state() != Screen::Menu; ++f) {
    if (run.state() == Screen::Returning && dialog.state == kovo_game::card::kRunning && f % 15 == 14) {
      const bool create = dialog.shows == kovo_game::card::Shows::CreateFile;
      asked = asked || create;
      press(world, create && dialog.cursor != 0 ? KeyCode::ArrowUp : KeyCode::Enter);
    }
    run.app->update();
  }
  EXPECT_TRUE(asked);
  ASSERT_EQ(run.state(), Screen::Menu);
  for (int f = 0; f < 120 && !menus.top().page.is(kovo_game::menu::PageKind::Rewards); ++f) run.app->update();
  ASSERT_TRUE(menus.top().page.is(kovo_game::menu::PageKind::Rewards));
  const auto stored = kovo_game::story::Save::load(run.save);
  EXPECT_FALSE(stored.unreadable_copy.has_value());
  ASSERT_EQ(stored.story.records.users.size(), 1u);
  EXPECT_EQ(stored.story.records.users[0], story.records.users[0]);
  EXPECT_EQ(stored.story.records.tables, story.records.tables);
  EXPECT_EQ(stored.story.owned_cards, story.owned_cards);
  EXPECT_EQ(stored.story.reward_points, story.reward_points);
  EXPECT_EQ(stored.story.pickup_wins, story.pickup_wins);
  EXPECT_EQ(stored.story.milestones, story.milestones);
  EXPECT_EQ(stored.story.feats, story.feats);
  EXPECT_TRUE(stored.story == story);

  // On the rewards page, by its keys: the first card for sale of the card tabs, one point short
  // of its price, asks only to continue and changes nothing; with five points over, it is bought.
  namespace rv = kovo_game::rewards_view;
  const auto& disc = world.resource<kovo_game::setup::Disc>();
  const auto for_sale = [&](std::size_t tab, std::int32_t above) -> std::optional<std::size_t> {
    const auto cards = rv::cards(disc.cards, tab);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const bool owned = std::find(story.owned_cards.begin(), story.owned_cards.end(),
                                   static_cast<std::uint16_t>(cards[i].id)) != story.owned_cards.end();
      if (!owned && kovo_game::rewards::price(cards[i]) > above) return i;
    }
    return std::nullopt;
  };
  const auto go_to = [&](std::size_t tab, std::size_t index) {
    while (menus.rewards.tab != tab) run.step(KeyCode::KeyE, 2);
    while (rv::cursor_index(menus.rewards) > 0) run.step(KeyCode::ArrowLeft, 2);
    for (std::size_t i = 0; i < index; ++i) run.step(KeyCode::ArrowRight, 2);
    ASSERT_EQ(rv::cursor_index(menus.rewards), index);
  };
  std::optional<std::pair<std::size_t, std::size_t>> sale;
  for (std::size_t tab = 0; tab < rv::kTrophyTab && !sale; ++tab) {
    if (tab == static_cast<std::size_t>(kovo_game::rewards::CardKind::DevelopmentPoints)) continue;
    if (const auto i = for_sale(tab, 0)) sale = {{tab, *i}};
  }
  ASSERT_TRUE(sale.has_value()) << "the disc sells no card";
  const kovo_assets::db::Card card = rv::cards(disc.cards, sale->first)[sale->second];
  const auto price = static_cast<std::uint32_t>(kovo_game::rewards::price(card));
  const auto ask_for = [&](rv::Ask::Kind kind) {
    run.step(KeyCode::Enter, 2);
    ASSERT_TRUE(menus.top().page.is(kovo_game::menu::PageKind::RewardAsk));
    ASSERT_TRUE(menus.reward_ask.has_value());
    EXPECT_EQ(menus.reward_ask->kind, kind);
    EXPECT_EQ(menus.top().cursor, 0u);  // YES, or the one Continue
    run.step(KeyCode::Enter, 2);
    EXPECT_TRUE(menus.top().page.is(kovo_game::menu::PageKind::Rewards));
  };
  const auto owned = story.owned_cards;
  story.reward_points = price - 1;
  go_to(sale->first, sale->second);
  ask_for(rv::Ask::Kind::NotEnough);
  EXPECT_EQ(story.owned_cards, owned);
  EXPECT_EQ(story.reward_points, price - 1);

  story.reward_points = price + 5;
  ask_for(rv::Ask::Kind::Buy);
  EXPECT_NE(
      std::find(story.owned_cards.begin(), story.owned_cards.end(), static_cast<std::uint16_t>(card.id)),
      story.owned_cards.end());
  EXPECT_EQ(story.owned_cards.size(), owned.size() + 1);
  EXPECT_EQ(story.reward_points, 5u);

  // A development-points card: bought, it asks which baller receives the points, and the one
  // recipient, the crew's first (record 0 here), is credited them.
  constexpr auto kDevelopment = static_cast<std::size_t>(kovo_game::rewards::CardKind::DevelopmentPoints);
  const auto points_card = for_sale(kDevelopment, 0);
  ASSERT_TRUE(points_card.has_value()) << "the disc sells no development points";
  const kovo_assets::db::Card dp = rv::cards(disc.cards, kDevelopment)[*points_card];
  const auto dp_price = static_cast<std::uint32_t>(kovo_game::rewards::price(dp));
  story.crew = {0};
  story.development_points = 0;
  story.reward_points = dp_price + 1;
  const auto credits = story.credits;
  go_to(kDevelopment, *points_card);
  run.step(KeyCode::Enter, 2);
  ASSERT_TRUE(menus.reward_ask.has_value());
  EXPECT_EQ(menus.reward_ask->kind, rv::Ask::Kind::Buy);
  run.step(KeyCode::Enter, 2);
  ASSERT_EQ(menus.top().page, kovo_game::menu::Page::development_ask(static_cast<std::uint16_t>(dp.id)));
  EXPECT_EQ(story.reward_points, dp_price + 1);  // nothing spent before the recipient is chosen
  run.step(KeyCode::Enter, 2);
  EXPECT_EQ(story.reward_points, 1u);
  ASSERT_EQ(story.credits.size(), credits.size() + 1);
  const auto credit =
      std::find_if(story.credits.begin(), story.credits.end(), [](const auto& c) { return c.player == 0; });
  ASSERT_NE(credit, story.credits.end());
  EXPECT_EQ(credit->points, static_cast<std::uint32_t>(kovo_game::rewards::value(dp)));
  EXPECT_EQ(story.owned_cards.size(), owned.size() + 1);  // points are not a card kept
}

}  // namespace
}  // namespace match_run_test

// The game plugin: where every match system runs, under which conditions and in which order, as
// the schedules list it; which fixed-step systems stop while the match is online, paused or in its
// intro; the resources it leaves alone when they are there first; and the resets of every entry
// to a match.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/draw/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/effects/screen_fx.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/match/pause/screen.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_render/app/plugin.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace engine {
void PrintTo(const ListedSystem& s, std::ostream* os) {
  auto list = [&](const std::vector<std::string>& v) {
    *os << "[";
    for (const std::string& x : v) *os << x << (&x == &v.back() ? "" : ", ");
    *os << "]";
  };
  *os << s.name << " collective ";
  list(s.collective);
  *os << " own ";
  list(s.own);
  *os << " sets ";
  list(s.sets);
}
}  // namespace engine

namespace game_plugin_test {
namespace {

using engine::ListedSystem;
using kovo_game::Screen;
namespace game = kovo_game::game;

// The systems the plugin names (the renderer's own carry their signatures, the engine's its own
// names).
std::vector<ListedSystem> named_in(engine::App& app, engine::ScheduleLabel schedule) {
  std::vector<ListedSystem> out;
  for (ListedSystem& s : app.schedule(schedule).listing()) {
    if (s.name.find(' ') == std::string::npos && !s.name.starts_with("engine::")) out.push_back(std::move(s));
  }
  return out;
}

// Where a system runs in its schedule, by a part of its name.
std::size_t place(engine::App& app, engine::ScheduleLabel schedule, const std::string& part) {
  const std::vector<std::string> order = app.schedule(schedule).order();
  const auto at = std::find_if(order.begin(), order.end(),
                               [&](const std::string& n) { return n.find(part) != std::string::npos; });
  EXPECT_NE(at, order.end()) << part;
  return static_cast<std::size_t>(at - order.begin());
}

// The client's app around the plugin, on a manual clock of one fixed tick a frame; the match
// itself (world, seats, crowd queue) is inserted by the test when it enters Playing.
struct PluginApp {
  engine::App app;

  explicit PluginApp(void (*before)(engine::App&) = nullptr) {
    kovo_game_test::core_app(app, 1.0 / 60.0);
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(engine::TransformPlugin{});
    app.add_plugin(kovo_render::KovoRenderPlugin{});
    app.init_asset<engine::Image>();
    app.init_asset<engine::Mesh>();
    app.init_asset<engine::StandardMaterial>();
    app.init_asset<engine::SkinnedMeshInverseBindposes>();
    app.insert_resource(kovo_game::setup::Disc{
        kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
    app.init_state(Screen::Menu);
    if (before) before(app);
    app.add_plugin(game::GamePlugin{});
  }

  engine::World& world() { return app.world(); }
  template <class T>
  T& get() {
    return app.world().resource<T>();
  }
  void enter(Screen screen) {
    get<engine::NextState<Screen>>().set(screen);
    app.update();
  }
  // Six players at the opening toss on an empty scene, not yet stepped.
  void load_match() {
    world().insert_resource(game::Sim(body_world_fixture::six_at_the_toss()));
    world().insert_resource(kovo_game::controls::Control::make({}, true, get<game::Sim>().world));
    world().insert_resource(kovo_game::setup::Scene{});
    // What the load leaves for the fixed step beside the world.
    world().insert_resource(game::Stats::make(6));
    world().insert_resource(kovo_game::story::Running{});
    world().insert_resource(kovo_game::story::Save{});
    world().insert_resource(kovo_game::setup::MatchSetup{});
    world().insert_resource(kovo_game::setup::PlayerNames{{"A", "B", "C", "D", "E", "F"}});
    world().insert_resource(kovo_game::setup::TeamNames{});
    // The players' first clip is all the scene spawn takes from the clips.
    kovo_game::setup::GameClips clips;
    auto start = std::make_shared<kovo_assets::clip::Clip>();
    start->name = std::string(game::kPlayerStartClip);
    clips.clips.insert(std::move(start));
    world().insert_resource(std::move(clips));
  }
  // Forgets what the frames so far ran and queues one crowd reaction.
  void clear_marks() {
    get<game::Sim>().inputs.clear();
    get<kovo_render::crowd::CrowdReactions>().queue = {kovo_render::crowd::Reaction{0.5f, 1}};
    get<kovo_game::screen_fx::ScreenFx>().steps = 0;
  }
  // Enters `screen` in a frame that runs no fixed tick.
  void enter_without_tick(Screen screen) {
    world().insert_resource(engine::TimeUpdate::manual(engine::seconds(0.0)));
    enter(screen);
    world().insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  }
};

// --- The registration ----------------------------------------------------------------------------

TEST(GamePlugin, ListsEveryMatchSystemWithItsConditionsInTheRowsOrder) {
  PluginApp p;
  engine::App& app = p.app;
  const std::vector<std::string> playing = {"in_state(Playing)"};
  const std::vector<std::string> stepping = {"in_state(Playing)", "game::not_paused"};
  const std::vector<std::string> ticking = {"in_state(Playing)", "game::not_paused", "intro::finished"};
  EXPECT_EQ(named_in(app, engine::Startup), (std::vector<ListedSystem>{{"hud::start", {}, {}, {}}}));
  EXPECT_EQ(named_in(app, engine::OnEnter(Screen::Playing)),
            (std::vector<ListedSystem>{
                {"game::spawn_scene", {}, {}, {}},
                {"view::hide_near_side", {}, {}, {}},
                {"view::spawn_hud", {}, {}, {}},
                {"game::spawn_overlays", {}, {}, {}},
                {"game::open_school_menu", {}, {}, {}},
                {"intro::start", {}, {}, {}},
                {"game::reset_hud", {}, {}, {}},
                {"game::reset_screen_fx", {}, {}, {}},
                {"game::after_game_from_options", {}, {}, {}},
                {"head_turn::reset_turns", {}, {}, {}},
            }));
  EXPECT_EQ(named_in(app, engine::FixedUpdate),
            (std::vector<ListedSystem>{
                {"controls::fill_inputs", ticking, {"!online::is_online"}, {}},
                {"game::step_sim", ticking, {"!online::is_online"}, {"game::SimStep"}},
                {"online::net_step", ticking, {"online::is_online"}, {"game::SimStep"}},
                {"game::crowd_reactions", ticking, {}, {}},
                {"tape::step", ticking, {}, {}},
                {"referee::step", ticking, {}, {}},
                {"view::step_camera", {}, stepping, {}},
                {"game::show_rims", {}, playing, {}},
                {"hud::step", stepping, {}, {}},
                {"game::school_prompt_step", stepping, {}, {}},
                {"screen_fx::step", {}, stepping, {}},
                {"kovo_render::crowd::step", {}, stepping, {}},
            }));
  const std::vector<std::string> loading = {"in_state(Loading)"};
  const std::vector<std::string> returning = {"in_state(Returning)"};
  EXPECT_EQ(named_in(app, engine::Update),
            (std::vector<ListedSystem>{
                {"game::load_after_a_frame", loading, {}, {}},
                {"game::loading_keys", loading, {}, {}},
                {"game::draw_loading", loading, {}, {}},
                {"game::return_after_the_load", returning, {"transition::idle"}, {}},
                {"game::leave_return", returning, {}, {}},
                {"game::draw_loading", returning, {"transition::draws"}, {}},
                {"screen_fx::show", {}, {}, {}},
                {"controls::read", playing, {}, {}},
                {"intro::step", playing, {}, {}},
                {"view::sync_players", playing, {}, {}},
                {"view::sync_hands", playing, {}, {}},
                {"referee::sync", playing, {}, {}},
                {"view::sync_ball", playing, {}, {}},
                {"view::sync_indicator", playing, {}, {}},
                {"view::follow_camera", playing, {}, {}},
                {"view::cull_scenery", playing, {}, {}},
                {"view::update_hud", playing, {}, {}},
                {"hud::draw", playing, {}, {}},
                {"game::school_menu_keys", playing, {}, {}},
                {"game::school_page_keys", playing, {}, {}},
                {"game::pause", playing, {}, {}},
                {"game::draw_pause", playing, {}, {}},
                {"game::draw_school_menu", playing, {}, {}},
                {"game::results", playing, {}, {}},
            }));
  // The lessons' keys and the results come after the HUD's draw, in that order.
  EXPECT_LT(place(app, engine::Update, "hud::draw"), place(app, engine::Update, "game::school_menu_keys"));
  EXPECT_LT(place(app, engine::Update, "game::school_menu_keys"),
            place(app, engine::Update, "game::school_page_keys"));
  EXPECT_LT(place(app, engine::Update, "game::school_page_keys"), place(app, engine::Update, "game::pause"));
  EXPECT_LT(place(app, engine::Update, "game::pause"), place(app, engine::Update, "game::draw_pause"));
  EXPECT_LT(place(app, engine::Update, "game::draw_pause"), place(app, engine::Update, "game::results"));
  EXPECT_LT(place(app, engine::Update, "game::pause"), place(app, engine::Update, "game::draw_school_menu"));
  EXPECT_EQ(named_in(app, engine::PostUpdate), (std::vector<ListedSystem>{
                                                   {"tape::pose_bones", {}, {}, {}},
                                                   {"head_turn::turn_heads", {}, playing, {}},
                                                   {"smooth::clock", playing, {}, {}},
                                                   {"smooth::blend", playing, {}, {}},
                                               }));
  // The tape's bones go over the posed skeletons, the heads turn on them and the smoothing blends
  // the result, all before the bones' transforms propagate.
  const std::string pose = "animation::Animator&, const kovo_render::animation::Rig&";
  EXPECT_LT(place(app, engine::PostUpdate, pose), place(app, engine::PostUpdate, "tape::pose_bones"));
  EXPECT_LT(place(app, engine::PostUpdate, "tape::pose_bones"),
            place(app, engine::PostUpdate, "head_turn::turn_heads"));
  EXPECT_LT(place(app, engine::FixedUpdate, "tape::step"),
            place(app, engine::FixedUpdate, "screen_fx::step"));
  EXPECT_LT(place(app, engine::PostUpdate, "head_turn::turn_heads"),
            place(app, engine::PostUpdate, "smooth::clock"));
  EXPECT_LT(place(app, engine::PostUpdate, "smooth::blend"),
            place(app, engine::PostUpdate, "propagate_transforms"));
  EXPECT_EQ(named_in(app, engine::PreUpdate), (std::vector<ListedSystem>{
                                                  {"smooth::restore", playing, {}, {}},
                                                  {"smooth::track", playing, {}, {}},
                                              }));
  EXPECT_EQ(named_in(app, engine::OnEnter(Screen::Loading)),
            (std::vector<ListedSystem>{{"game::spawn_loading", {}, {}, {}}}));
  EXPECT_EQ(named_in(app, engine::OnEnter(Screen::Returning)),
            (std::vector<ListedSystem>{{"game::spawn_return", {}, {}, {}}}));
  EXPECT_EQ(named_in(app, engine::OnExit(Screen::Playing)),
            (std::vector<ListedSystem>{{"game::leave", {}, {}, {}}}));
  // The rims are posed before the nets hang from them.
  EXPECT_LT(place(app, engine::FixedUpdate, "game::show_rims"), place(app, engine::FixedUpdate, "net::Net&"));
}

TEST(GamePlugin, TheNotPausedConditionReadsOnlyTheFrozenFlag) {
  engine::World world;
  EXPECT_TRUE(game::not_paused(world));
  game::Paused paused;
  paused.open = true;  // the pause screen up while the match still steps
  world.insert_resource(paused);
  EXPECT_TRUE(game::not_paused(world));
  world.resource<game::Paused>().frozen = true;
  EXPECT_FALSE(game::not_paused(world));
  // The camera's row gets the same condition.
  engine::App app;
  app.add_systems(engine::FixedUpdate, game::camera_step(engine::system([] {}).named("view::step_camera")));
  EXPECT_EQ(app.schedule(engine::FixedUpdate).listing(),
            (std::vector<ListedSystem>{{"view::step_camera", {}, {"game::not_paused"}, {}}}));
}

// --- The fixed tick ------------------------------------------------------------------------------

// What one frame of Playing ran of the fixed tick.
struct Ran {
  bool inputs = false;   // controls::fill_inputs
  bool stepped = false;  // game::step_sim moved the world on a tick
  bool crowd = false;    // kovo_render::crowd::step took the queued reaction
  bool effects = false;  // screen_fx::step
  friend bool operator==(const Ran&, const Ran&) = default;
};

struct TickCase {
  const char* name;
  void (*set)(PluginApp&);
  Ran ran;
};

class FixedTick : public testing::TestWithParam<TickCase> {};

TEST_P(FixedTick, RunsTheSystemsThatTheMatchsStateAllows) {
  PluginApp p;
  p.app.update();
  p.load_match();
  p.enter(Screen::Playing);
  ASSERT_EQ(p.get<engine::State<Screen>>().get(), Screen::Playing);
  p.clear_marks();
  GetParam().set(p);
  const std::uint64_t tick = p.get<game::Sim>().world.tick;
  p.app.update();
  const Ran ran{!p.get<game::Sim>().inputs.empty(), p.get<game::Sim>().world.tick > tick,
                p.get<kovo_render::crowd::CrowdReactions>().queue.empty(),
                p.get<kovo_game::screen_fx::ScreenFx>().steps > 0};
  EXPECT_EQ(ran, GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(
    GamePlugin, FixedTick,
    testing::Values(TickCase{"Offline", [](PluginApp&) {}, {true, true, true, true}},
                    // Online the netplay step hands in the inputs itself.
                    TickCase{"Online",
                             [](PluginApp& p) { p.world().insert_resource(kovo_game::online::Online{}); },
                             {false, false, true, true}},
                    // The pause open offline: the pause keeps the match frozen every frame.
                    TickCase{"Frozen",
                             [](PluginApp& p) {
                               p.get<game::Paused>().frozen = true;
                               p.get<game::Paused>().open = true;
                             },
                             {false, false, false, false}},
                    // The pause screen open over a match that still steps.
                    TickCase{"PauseScreenOnly",
                             [](PluginApp& p) { p.get<game::Paused>().open = true; },
                             {true, true, true, true}},
                    // While the intro plays only the match's own tick waits.
                    TickCase{"IntroPlaying",
                             [](PluginApp& p) {
                               kovo_game::intro::MatchIntro intro;
                               intro.current = kovo_game::intro::Part{};
                               p.world().insert_resource(intro);
                             },
                             {false, false, true, true}},
                    TickCase{"IntroOver",
                             [](PluginApp& p) { p.world().insert_resource(kovo_game::intro::MatchIntro{}); },
                             {true, true, true, true}}),
    [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST(GamePlugin, NothingOfTheMatchTicksOutsidePlaying) {
  PluginApp p;
  p.load_match();
  p.clear_marks();
  for (int frame = 0; frame < 3; ++frame) p.app.update();
  EXPECT_TRUE(p.get<game::Sim>().inputs.empty());
  EXPECT_EQ(p.get<kovo_render::crowd::CrowdReactions>().queue.size(), 1u);
  EXPECT_EQ(p.get<kovo_game::screen_fx::ScreenFx>().steps, 0u);
}

// While the match is frozen its last tick's events stay for the HUD, sound and crowd to read.
TEST(GamePlugin, AFrozenMatchKeepsTheLastTicksEvents) {
  PluginApp p;
  p.app.update();
  p.load_match();
  p.enter(Screen::Playing);
  p.clear_marks();
  p.get<game::Paused>().frozen = true;
  p.get<game::Paused>().open = true;  // the pause keeps it frozen
  p.get<game::TickEvents>().events = {kovo_sim::Event{}};
  for (int frame = 0; frame < 3; ++frame) p.app.update();
  EXPECT_EQ(p.get<game::TickEvents>().events.size(), 1u);
  EXPECT_TRUE(p.get<game::Sim>().inputs.empty());
}

// --- Resources -----------------------------------------------------------------------------------

void inserted_first(engine::App& app) {
  game::Paused paused;
  paused.row = 3;
  app.insert_resource(paused);
  app.insert_resource(kovo_game::loading::LoadingCards::start(7));
  app.insert_resource(kovo_game::loading_view::Waits{false});
  app.insert_resource(game::Rematch{true});
  kovo_game::screen_fx::ScreenFx fx;
  fx.steps = 41;
  app.insert_resource(fx);
  kovo_game::intro::Variety variety;
  variety.rng = 77;
  app.insert_resource(variety);
}

TEST(GamePlugin, KeepsTheResourcesTheStartUpInsertedAndAddsTheRest) {
  PluginApp fresh;
  EXPECT_EQ(fresh.get<game::Paused>().row, 0u);
  EXPECT_EQ(fresh.get<kovo_game::loading::LoadingCards>().cycle, 0u);
  EXPECT_EQ(fresh.get<kovo_game::screen_fx::ScreenFx>().steps, 0u);
  EXPECT_FALSE(fresh.get<game::Rematch>().rematch);
  EXPECT_TRUE(fresh.get<game::TickEvents>().events.empty());
  for (const bool present :
       {fresh.world().has_resource<game::Finished>(), fresh.world().has_resource<game::Replay>(),
        fresh.world().has_resource<kovo_game::tape::Tape>(),
        fresh.world().has_resource<kovo_game::tape::BrevantoTask>(),
        fresh.world().has_resource<kovo_game::tape::Director>(),
        fresh.world().has_resource<game::LessonPassed>(), fresh.world().has_resource<game::AfterGame>(),
        fresh.world().has_resource<kovo_game::hud::HudState>(),
        fresh.world().has_resource<kovo_game::loading::Mode>()}) {
    EXPECT_TRUE(present);
  }

  PluginApp kept(inserted_first);
  EXPECT_EQ(kept.get<game::Paused>().row, 3u);
  EXPECT_EQ(kept.get<kovo_game::loading::LoadingCards>().cycle,
            kovo_game::loading::LoadingCards::start(7).cycle);
  EXPECT_NE(kept.get<kovo_game::loading::LoadingCards>().cycle, 0u);
  EXPECT_FALSE(kept.get<kovo_game::loading_view::Waits>().wait);
  EXPECT_TRUE(kept.get<game::Rematch>().rematch);
  EXPECT_EQ(kept.get<kovo_game::screen_fx::ScreenFx>().steps, 41u);
  // The intro's variety is seeded from the clock (odd, and 1 only for a time before the epoch),
  // so that two runs draw different intros; one already there is kept.
  EXPECT_NE(fresh.get<kovo_game::intro::Variety>().rng, 1u);
  EXPECT_EQ(fresh.get<kovo_game::intro::Variety>().rng % 2, 1u);
  EXPECT_EQ(kept.get<kovo_game::intro::Variety>().rng, 77u);
}

// --- Entering a match ----------------------------------------------------------------------------

// Every match starts from a fresh HUD and fresh screen effects, and the way back compares the
// options with what they were when this match started.
TEST(GamePlugin, EachEntryToPlayingResetsTheHudTheEffectsAndTheAfterGameSnapshot) {
  PluginApp p;
  p.world().insert_resource(kovo_game::options::Options{});
  p.app.update();
  p.load_match();
  for (int match = 0; match < 2; ++match) {
    p.get<kovo_game::hud::HudState>().trick_points = {5, 9};
    p.get<kovo_game::screen_fx::ScreenFx>().steps = 77;
    p.get<kovo_game::screen_fx::ScreenFx>().start_flash();
    p.get<kovo_game::options::Options>().bytes[kovo_game::options::byte::kDifficulty] =
        static_cast<std::uint8_t>(match + 1);
    p.get<game::AfterGame>().save_needed = true;
    p.enter_without_tick(Screen::Playing);  // no tick moves what the entry reset
    EXPECT_EQ(p.get<kovo_game::hud::HudState>().trick_points, (std::array<std::uint32_t, 2>{0, 0})) << match;
    EXPECT_EQ(p.get<kovo_game::screen_fx::ScreenFx>().steps, 0u) << match;
    EXPECT_EQ(p.get<kovo_game::screen_fx::ScreenFx>().flash.shown,
              kovo_game::screen_fx::ScreenFx{}.flash.shown)
        << match;
    EXPECT_EQ(p.get<game::AfterGame>().options, p.get<kovo_game::options::Options>().bytes) << match;
    EXPECT_EQ(p.get<game::AfterGame>().options[kovo_game::options::byte::kDifficulty], match + 1) << match;
    EXPECT_FALSE(p.get<game::AfterGame>().save_needed) << match;
    p.enter(Screen::Menu);
  }
}

TEST(GamePlugin, WithoutOptionsTheSnapshotIsTheDefaultRecord) {
  PluginApp p;
  p.app.update();
  p.load_match();
  p.get<game::AfterGame>().options.fill(9);
  p.enter_without_tick(Screen::Playing);
  EXPECT_EQ(p.get<game::AfterGame>().options, kovo_game::options::kDefaults);
}

// --- The pause -----------------------------------------------------------------------------------

// A key pressed in the frame, after the input step has forgotten the last frame's presses.
struct Press {
  std::optional<engine::KeyCode> key;
};
void press_after_input(engine::ResMut<Press> p, engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys) {
  if (p->key) {
    keys->release(*p->key);  // nobody lets go of a scripted key: a second press is a new one
    keys->press(*p->key);
  }
  p->key.reset();
}
void with_press(engine::App& app) {
  app.insert_resource(Press{});
  app.add_systems(engine::PreUpdate, engine::system(press_after_input).after(engine::InputSystems));
}

// The look and game texts the pause draws with: three fonts and a layout numbered 0 with a panel.
void pause_look(PluginApp& p) {
  kovo_game::look::Look look;
  look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                kovo_game_test::eight_wide_font()};
  kovo_game::boards::Gm gm;
  auto& images = p.get<engine::Assets<engine::Image>>();
  gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  kovo_assets::font::Layout layout;
  layout.class_ = 0;
  kovo_assets::font::Element panel;
  panel.kind = 28;
  panel.props[3] = 61u | 70u << 16;
  layout.elements = {kovo_assets::font::Element{}, panel};
  gm.layouts = {layout};
  p.world().insert_resource(std::move(look));
  p.world().insert_resource(std::move(gm));
  p.world().insert_resource(kovo_game::look::Labels{});
}

// The visible pause nodes' frames, in slot order.
std::vector<engine::Node> pause_frames(engine::World& world) {
  std::vector<std::pair<std::uint32_t, engine::Node>> slots;
  engine::Query<const kovo_game::pause::PauseSlot&, const engine::Node&, const engine::Visibility&>(world)
      .each([&](const kovo_game::pause::PauseSlot& s, const engine::Node& n, const engine::Visibility& v) {
        if (v != engine::Visibility::Hidden) slots.push_back({s.slot, n});
      });
  std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<engine::Node> out;
  for (const auto& [slot, node] : slots) out.push_back(node);
  return out;
}

// Escape stops the match until it is pressed again, and the pause screen shows over the match
// when the look is there to draw it; without the look the keys work alike and nothing shows.
TEST(GamePlugin, ThePauseKeyFreezesTheMatchAndShowsThePauseScreen) {
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "with the look" : "without the look");
    PluginApp p(with_press);
    if (drawn) pause_look(p);
    p.app.update();
    p.load_match();
    p.enter(Screen::Playing);
    p.app.update();
    const auto steps = p.get<kovo_game::screen_fx::ScreenFx>().steps;
    EXPECT_GT(steps, 0u);
    EXPECT_TRUE(pause_frames(p.world()).empty());

    p.get<Press>().key = engine::KeyCode::Escape;
    p.app.update();
    ASSERT_TRUE(p.get<game::Paused>().open);
    EXPECT_TRUE(p.get<game::Paused>().frozen);
    EXPECT_TRUE(p.get<engine::VirtualTime>().is_paused());
    const auto at_pause = p.get<kovo_game::screen_fx::ScreenFx>().steps;
    for (int frame = 0; frame < 3; ++frame) p.app.update();
    EXPECT_EQ(p.get<kovo_game::screen_fx::ScreenFx>().steps, at_pause);
    const std::vector<engine::Node> frames = pause_frames(p.world());
    if (drawn) {
      // The panel first, at the layout's spot grown by the panel's rim.
      ASSERT_FALSE(frames.empty());
      const engine::Node panel = engine::Node::frame(61 - 16, 70 - 33, 61 + 518 + 16, 70 + 349 + 16);
      EXPECT_EQ(frames[0].left, panel.left);
      EXPECT_EQ(frames[0].top, panel.top);
      EXPECT_EQ(frames[0].width, panel.width);
      EXPECT_EQ(frames[0].height, panel.height);
    } else {
      EXPECT_TRUE(frames.empty());
    }

    p.get<Press>().key = engine::KeyCode::Escape;
    p.app.update();
    EXPECT_FALSE(p.get<game::Paused>().open);
    EXPECT_FALSE(p.get<engine::VirtualTime>().is_paused());
    p.app.update();
    EXPECT_GT(p.get<kovo_game::screen_fx::ScreenFx>().steps, at_pause);
    EXPECT_TRUE(pause_frames(p.world()).empty());
  }
}

}  // namespace
}  // namespace game_plugin_test

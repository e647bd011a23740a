// The screens into a match and back: when the load starts (frames and real time), the rematch's
// shortcut, the presses after the load, where success and failure lead, the return's hold and
// save offer, and the dice taking back the world's generator when the match is left.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/clip.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/match/loading.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace match_loading_test {
namespace {

namespace game = kovo_game::game;
namespace setup = kovo_game::setup;
namespace loading = kovo_game::loading;
namespace story = kovo_game::story;
using kovo_game::Screen;
using kovo_game::loading_view::LoadingScreen;

// ---- Rules --------------------------------------------------------------------------------------

TEST(LoadMode, FollowsTheStoryContextAndTheDemo) {
  // Case holds a reference to one of these two set-ups, so both must be declared ahead of the
  // table and outlive the loop.
  setup::MatchSetup plain, demo;
  demo.demo = true;
  struct Case {
    const char* name;
    std::optional<story::Running> running;
    const setup::MatchSetup& setup;
    std::uint8_t mode;
  };
  // The rows separate no story resource (null) from one that holds no event (an empty Running);
  // both load as kPickUp. With the empty Running it is the demo flag of the set-up that turns the
  // mode into kDemo.
  for (const Case& c : std::vector<Case>{
           {"no context resource", std::nullopt, plain, loading::Mode::kPickUp},
           {"no context", story::Running{}, plain, loading::Mode::kPickUp},
           {"the demo", story::Running{}, demo, loading::Mode::kDemo},
           {"a career event", story::Running{story::CareerEvent{3}}, plain, loading::Mode::kLegend},
           {"a league game", story::Running{story::LeagueGame{1, 2}}, plain, loading::Mode::kLeague},
           {"a lesson", story::Running{story::Lesson{7}}, plain, loading::Mode::kSchool},
       }) {
    // The optional becomes a plain pointer here, null for the first row, which is how load_mode is
    // told that the resource is absent.
    EXPECT_EQ(game::load_mode(c.running ? &*c.running : nullptr, c.setup), c.mode) << c.name;
  }
  // These are exact comparisons of doubles, so the functions have to return the very same
  // literals. The frame counts in the load and return tests further down are worked out from 0.3,
  // 1.2 and 0.6.
  EXPECT_EQ(game::loading_wait(false), 0.3);
  EXPECT_EQ(game::loading_wait(true), 1.2);
  EXPECT_EQ(game::return_hold(false), 0.6);
  EXPECT_EQ(game::return_hold(true), 3.27);
}

TEST(LoadMode, TheGameModeIsTheMyRulesModeOfTheSetUpsRules) {
  for (std::size_t m = 0; m < kovo_game::kModeNames.size(); ++m) {
    // A round trip: with_mode writes mode m into the default rules and game_mode_of has to read
    // the same index back.
    auto rules = kovo_game::with_mode(kovo_game::default_rules(), m);
    rules.setup_word |= 1;  // unlimited turbo is no part of the mode
    EXPECT_EQ(game::game_mode_of(rules), m) << kovo_game::kModeNames[m];
  }
}

TEST(SaveOffer, OnlyWhereSomethingChangedAndThePageAllowsIt) {
  using kovo_game::menu::Page;
  using kovo_game::menu::PageKind;
  kovo_sim::career::story::Story won;
  // One bracket, for event 3, is handed to every row below. The row that goes back to the
  // tournament of event 5 therefore shows that a bracket of another event does not hold the offer
  // back.
  won.brackets.push_back({3, {}});
  // The expectation is taken from the bracket itself, so the last check holds whether or not a
  // bracket without results counts as won or out.
  const bool bracket_done = won.brackets.back().bracket.won() || won.brackets.back().bracket.out();
  struct Case {
    const char* name;
    bool online;
    std::uint8_t mode;
    std::optional<Page> page;
    bool changed, needed, offers;
  };
  // Online and the demo refuse even with both flags set, and a lesson offers with neither. In the
  // other rows one flag is enough (options changed alone, or the match asking alone), unless the
  // way back leads to Update Team or Congratulations, which refuse with both flags set.
  for (const Case& c : std::vector<Case>{
           {"online", true, loading::Mode::kSchool, std::nullopt, true, true, false},
           {"a lesson", false, loading::Mode::kSchool, std::nullopt, false, false, true},
           {"the demo", false, loading::Mode::kDemo, std::nullopt, true, true, false},
           {"nothing changed", false, loading::Mode::kPickUp, Page(PageKind::PlayIt), false, false, false},
           {"options changed", false, loading::Mode::kPickUp, Page(PageKind::PlayIt), true, false, true},
           {"the match asks", false, loading::Mode::kLegend, Page::city(2), false, true, true},
           {"back to Update Team", false, loading::Mode::kLegend, Page::update_team(0), true, true, false},
           {"back to Congratulations", false, loading::Mode::kLeague, Page::congratulations(0), true, true,
            false},
           {"another event's tournament", false, loading::Mode::kLegend, Page::tournament(5), true, true,
            true},
       }) {
    EXPECT_EQ(game::offers_save(c.online, c.mode, c.page, &won, c.changed, c.needed), c.offers) << c.name;
  }
  // The same inputs with the page of event 3, which does have a bracket: here the offer depends on
  // that bracket and must be the opposite of its being finished.
  EXPECT_EQ(game::offers_save(false, loading::Mode::kLegend, Page::tournament(3), &won, true, true),
            !bracket_done);
}

// ---- The load -----------------------------------------------------------------------------------

// The match disc with one more stock player, and its motion data as the start-up reads it.
struct FlowDisc {
  // This member has to stay ahead of clips: members are initialised in the order they are
  // declared, and the initialiser of clips opens sample.
  kovo_testkit::SamplePrimaryDisc sample = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  setup::GameClips clips = [this] {
    auto iso = sample.open();
    auto c = setup::load_clips(iso);
    // An initialiser cannot use the test macros to stop a test, so a failed read is thrown and
    // ends the test that first asked for the disc.
    if (!c) throw std::runtime_error(c.error().to_string());
    return std::move(*c);
  }();
};

const FlowDisc& flow_disc() {
  // Built on first use and shared by the tests of this file, which saves reading the motion data
  // again for each app. It is const, so a test that wants other cards or clips has to change its
  // own copy.
  static const FlowDisc disc;
  return disc;
}

// An app in Loading with the loading systems, on a manual clock of `step` seconds a frame, with the
// disc and a set-up of three stock players a side; the motion data only with `clips`.
struct LoadingApp {
  engine::App app;
  LoadingApp(double step, bool clips) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(step)));
    app.init_asset<engine::Image>();
    auto disc = setup::Disc::read(flow_disc().sample.open());
    if (!disc) throw std::runtime_error(disc.error().to_string());
    auto s = setup::MatchSetup::make(disc->teams, 0, 2, "pier01");
    // Records 0, 2 and 7 at home against 4, 5 and 6 away; the home side relies on the stock player
    // added in FlowDisc.
    s.players = {{{0, 2, 7}, {4, 5, 6}}};
    app.insert_resource(std::move(*disc));
    app.insert_resource(std::move(s));
    // A copy goes into the world because the disc's clips are shared. Without this resource the
    // load fails with a message, which several tests use as a quick way to a request.
    if (clips) app.insert_resource(setup::GameClips(flow_disc().clips));
    // With the wait off, a finished load asks for the next state by itself; tests that want the
    // press switch it on afterwards.
    app.insert_resource(kovo_game::loading_view::Waits{false});
    app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    app.init_state(Screen::Menu);
    app.add_systems(engine::OnEnter(Screen::Loading), game::spawn_loading);
    // The chain fixes the order: the load runs first and the keys are read after it in the same
    // frame. The condition keeps both idle in the menus, so the update below does not start a
    // load.
    app.add_systems(engine::Update, engine::chain(game::load_after_a_frame, game::loading_keys)
                                        .run_if(engine::in_state(Screen::Loading)));
    // One update is spent in the menus, so the clock already stands at one step when a test enters
    // Loading. With steps of 0.25 s the screen is therefore entered at 0.5 s.
    app.update();
  }
  engine::World& world() { return app.world(); }
  setup::MatchSetup& match_setup() { return world().resource<setup::MatchSetup>(); }
  Screen state() { return world().resource<engine::State<Screen>>().get(); }
  // Enters Loading, then updates until a state is requested: the frame of Loading it came in.
  std::optional<std::size_t> frames_to_request(std::size_t most = 12) {
    // The state changes inside the next update, so frame 1 is the frame in which Loading is
    // entered and no time has yet passed on the screen.
    world().resource<engine::NextState<Screen>>().set(Screen::Loading);
    for (std::size_t frame = 1; frame <= most; ++frame) {
      app.update();
      // A request made during an update stays pending until the following one applies it, so it
      // can be read here while the state is still Loading.
      if (world().resource<engine::NextState<Screen>>().pending()) return frame;
    }
    return std::nullopt;
  }
};

TEST(LoadAfterAFrame, StartsOnTheThirdFrameOnceTheWaitHasPassed) {
  struct Case {
    double step;
    bool original;
    std::size_t frame;
  };
  // On frame n, n - 1 steps have passed since the screen was entered. At 0.25 s frame 2 has 0.25
  // s, short of 0.3, and frame 3 has 0.5; at 0.125 s frame 4 has 0.375; at 0.05 s frame 7 reaches
  // 0.3. With the longer wait of 1.2 s, frame 5 has 1.0 and frame 6 has 1.25.
  for (const Case& c :
       std::vector<Case>{{0.25, false, 3}, {0.125, false, 4}, {0.05, false, 7}, {0.25, true, 6}}) {
    kovo_game::pace::ORIGINAL = c.original;
    // No motion data: the load fails at once, but the failure is requested on the frame the load
    // starts, and that is all this test measures.
    LoadingApp a(c.step, false);
    EXPECT_EQ(a.frames_to_request(), c.frame) << c.step << " " << c.original;
    // The pace is a global that outlives this test, so it is put back before the next case. The
    // check above is an EXPECT, which carries on after a failure and so still reaches this line.
    kovo_game::pace::ORIGINAL = false;
  }
}

TEST(LoadAfterAFrame, AFailedLoadGoesBackToTheMenusWithItsMessage) {
  LoadingApp a(0.25, false);
  ASSERT_EQ(a.frames_to_request(), 3u);
  EXPECT_EQ(a.world().resource<engine::NextState<Screen>>().pending(), Screen::Menu);
  ASSERT_TRUE(a.world().has_resource<kovo_game::menu::Message>());
  EXPECT_EQ(a.world().resource<kovo_game::menu::Message>().text,
            "Could not load the match: The disc's animations are not loaded.");
  EXPECT_FALSE(a.world().has_resource<game::Sim>());
  // The request for the menus takes effect in this update; up to here the state was still Loading.
  a.app.update();
  EXPECT_EQ(a.state(), Screen::Menu);
}

TEST(LoadAfterAFrame, ALoadedMatchIsPlayedOfflineAndWaitsInTheLobbyOnline) {
  for (const bool online : {false, true}) {
    LoadingApp a(0.25, true);
    a.match_setup().online = online;
    ASSERT_EQ(a.frames_to_request(), 3u) << online;
    ASSERT_TRUE(a.world().has_resource<game::Sim>()) << online;
    EXPECT_EQ(a.world().resource<engine::NextState<Screen>>().pending(),
              online ? Screen::Lobby : Screen::Playing);
    // The world's players play the trick slots their move lists give on this disc.
    const auto& moves = a.world().resource<kovo_game::clip::PlayerMoves>();
    const auto& disc = a.world().resource<setup::Disc>();
    // The slots are resolved a second time, straight from the clips, the move lists and the disc,
    // and compared with what the load stored in player 4.
    const auto want = kovo_game::clip::resolved_trick_slots(flow_disc().clips, moves, disc, 4);
    ASSERT_TRUE(want);
    EXPECT_EQ(a.world().resource<game::Sim>().world.players[4].native_tricks, *want);
  }
}

TEST(LoadAfterAFrame, AWaitingScreenStopsAtStageOneExceptOnlineAndForTheDemo) {
  struct Case {
    const char* name;
    bool online, demo;
    std::uint8_t stage;
  };
  for (const Case& c : std::vector<Case>{
           {"offline", false, false, 1}, {"online", true, false, 0}, {"the demo", false, true, 0}}) {
    LoadingApp a(0.25, true);
    a.world().resource<kovo_game::loading_view::Waits>().wait = true;
    a.match_setup().online = c.online;
    a.match_setup().demo = c.demo;
    // The load comes on frame 3 at this step, so a limit of five leaves two further frames in
    // which a request would show up if the screen did not wait.
    const auto frame = a.frames_to_request(5);
    EXPECT_EQ(a.world().resource<LoadingScreen>().stage, c.stage) << c.name;
    EXPECT_EQ(frame.has_value(), c.stage == 0) << c.name;
    // The match is built in all three cases: waiting for a press holds back the change of state,
    // not the load.
    EXPECT_TRUE(a.world().has_resource<game::Sim>()) << c.name;
  }
}

TEST(LoadAfterAFrame, ARematchSkipsTheWaitThePictureAndThePress) {
  // At 0.01 s a frame, a wait of 0.3 s would take some thirty frames, so a request on frame 1 can
  // come only from the shortcut.
  LoadingApp a(0.01, true);
  a.world().resource<kovo_game::loading_view::Waits>().wait = true;
  a.world().insert_resource(game::Rematch{true});
  ASSERT_EQ(a.frames_to_request(), 1u);
  EXPECT_EQ(a.world().resource<engine::NextState<Screen>>().pending(), Screen::Playing);
  // The flag is used up by the load it shortens, so a later load goes the ordinary way unless it
  // is set again.
  EXPECT_FALSE(a.world().resource<game::Rematch>().rematch);
  const auto& screen = a.world().resource<LoadingScreen>();
  EXPECT_FALSE(screen.picture);
  EXPECT_EQ(screen.mode_text, "");
  EXPECT_EQ(screen.stage, 0);
  // The cards were not used: the next load shows the card a first load would.
  EXPECT_FALSE(a.world().has_resource<loading::LoadingCards>());
}

TEST(SpawnLoading, FillsTheScreenForTheLoadKind) {
  LoadingApp a(0.25, false);
  // The story and the options must be in the world before Loading is entered, since spawn_loading
  // reads them on entry. The lesson gives the school mode, and the 2 in the first option byte
  // comes back as the layout.
  a.world().insert_resource(story::Running{story::Lesson{4}});
  auto options = kovo_game::options::Options{};
  options.bytes[0] = 2;
  a.world().insert_resource(options);
  a.world().resource<engine::NextState<Screen>>().set(Screen::Loading);
  a.app.update();
  EXPECT_EQ(a.world().resource<loading::Mode>().value, loading::Mode::kSchool);
  const auto& screen = a.world().resource<LoadingScreen>();
  EXPECT_TRUE(screen.school);
  EXPECT_FALSE(screen.demo);
  EXPECT_EQ(screen.layout, 2);
  EXPECT_EQ(screen.stage, 0);
  // Two steps of 0.25 s: the update in the constructor and the one that entered the screen.
  EXPECT_EQ(screen.shown_at, 0.5);
  // Card 0 of a fresh pass was used.
  EXPECT_EQ(a.world().resource<loading::LoadingCards>().cycle, 1u);
}

TEST(SpawnLoading, PickUpLoadsAlternateACardAndAPickUpPicture) {
  // Without motion data each load fails and leads back to the menus, so one app can go through
  // four loads in a row while the count of cards lives on in its world.
  LoadingApp a(0.25, false);
  std::vector<std::pair<bool, std::uint8_t>> shown;  // (pick-up picture, its slot)
  for (int load = 0; load < 4; ++load) {
    ASSERT_EQ(a.frames_to_request(), 3u);
    const auto& screen = a.world().resource<LoadingScreen>();
    shown.emplace_back(screen.pair, screen.slot);
    a.app.update();  // back in the menus
  }
  // Loads 1 and 3 show a card and leave the slot at 0; loads 2 and 4 show a pick-up picture and
  // step through the slots, 0 and then 1.
  EXPECT_EQ(shown,
            (std::vector<std::pair<bool, std::uint8_t>>{{false, 0}, {true, 0}, {false, 0}, {true, 1}}));
}

// ---- Presses ------------------------------------------------------------------------------------

TEST(LoadingKeys, EachPressMovesTheScreenOn) {
  struct Case {
    const char* name;
    std::uint8_t stage;
    bool second_page, lesson, help;
    std::uint8_t want_stage;
    bool want_second_page, plays;
  };
  // Stage 1 is the loaded screen, 2 the controller pages and 3 the lesson page. A lesson with help
  // on takes four presses: 1 to 2, then the second page, then 3, then play. With help off the
  // controller pages are skipped, and a lesson goes from 1 straight to 3.
  for (const Case& c : std::vector<Case>{
           {"loaded, help on", 1, false, false, true, 2, false, false},
           {"loaded, help off", 1, false, false, false, 1, false, true},
           {"loaded, help off, a lesson", 1, false, true, false, 3, false, false},
           {"first controller page", 2, false, false, true, 2, true, false},
           {"second controller page", 2, true, false, true, 2, true, true},
           {"second controller page of a lesson", 2, true, true, true, 3, true, false},
           {"the lesson page", 3, false, true, true, 3, false, true},
       }) {
    for (const bool pad : {false, true}) {
      // A new world for each run, because the press changes the screen and the request that the
      // next run starts from.
      engine::World world;
      world.insert_resource(engine::NextState<Screen>{});
      LoadingScreen screen;
      screen.stage = c.stage;
      screen.defence = c.second_page;
      screen.school = c.lesson;
      world.insert_resource(screen);
      kovo_game::options::Options options;
      options.bytes[kovo_game::options::byte::HELP] = c.help ? 1 : 0;
      world.insert_resource(options);
      engine::ButtonInput<engine::KeyCode> keys;
      if (!pad) keys.press(engine::KeyCode::KeyJ);
      world.insert_resource(keys);
      engine::Gamepad gamepad;
      if (pad) gamepad.buttons.press(engine::GamepadButton::South);
      // The gamepad is spawned in the keyboard run too, with nothing pressed, so an idle pad must
      // not get in the way of a key.
      world.spawn(std::move(gamepad));
      game::loading_keys(world);
      EXPECT_EQ(world.resource<LoadingScreen>().stage, c.want_stage) << c.name << pad;
      // The flag stays set on the lesson page: moving on to stage 3 does not turn the controller
      // pages back to the first.
      EXPECT_EQ(world.resource<LoadingScreen>().defence, c.want_second_page) << c.name << pad;
      EXPECT_EQ(world.resource<engine::NextState<Screen>>().pending().has_value(), c.plays) << c.name << pad;
    }
  }
}

TEST(LoadingKeys, NothingHappensWhileLoadingOrWithoutAPress) {
  for (const std::uint8_t stage : {0, 1}) {
    engine::World world;
    world.insert_resource(engine::NextState<Screen>{});
    LoadingScreen screen;
    screen.stage = stage;
    world.insert_resource(screen);
    engine::ButtonInput<engine::KeyCode> keys;
    // At stage 0 a confirming key is down and must be ignored because the load is not finished. At
    // stage 1 a press would count, but just the wrong key and the wrong button are down.
    if (stage == 0) keys.press(engine::KeyCode::Enter);
    keys.press(engine::KeyCode::KeyK);  // not a confirming key
    world.insert_resource(keys);
    engine::Gamepad gamepad;
    gamepad.buttons.press(engine::GamepadButton::Start);  // not the South button
    world.spawn(std::move(gamepad));
    game::loading_keys(world);
    EXPECT_EQ(world.resource<LoadingScreen>().stage, stage);
    EXPECT_FALSE(world.resource<engine::NextState<Screen>>().pending());
  }
}

// ---- Returning ----------------------------------------------------------------------------------

// An app in Playing with the return systems, on a manual clock of 0.25 s a frame.
struct ReturnApp {
  engine::App app;
  std::string folder;
  explicit ReturnApp(const std::string& name) {
    folder = testing::TempDir() + "/" + name;
    // A save left by an earlier run would satisfy or spoil the checks on the file, so the folder
    // is removed before the test as well as after it.
    std::filesystem::remove_all(folder);
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.25)));
    app.init_asset<engine::Image>();
    story::Save save;
    save.path = folder + "/kovo_save.dat";
    app.insert_resource(std::move(save));
    app.insert_resource(kovo_game::options::Options{});
    game::AfterGame after;
    // These are the options that the current ones are compared with on the way back. They match
    // the Options above, so nothing counts as changed until a test edits a byte.
    after.options = kovo_game::options::kDefaults;
    app.insert_resource(after);
    app.insert_resource(loading::Mode{loading::Mode::kPickUp});
    app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    app.init_state(Screen::Playing);
    app.add_systems(engine::OnEnter(Screen::Returning), game::spawn_return);
    app.add_systems(engine::Update,
                    engine::system(game::return_after_the_load).run_if(engine::in_state(Screen::Returning)));
    app.update();
  }
  ~ReturnApp() { std::filesystem::remove_all(folder); }
  engine::World& world() { return app.world(); }
  std::optional<std::size_t> frames_to_menu(std::size_t most = 8) {
    world().resource<engine::NextState<Screen>>().set(Screen::Returning);
    for (std::size_t frame = 1; frame <= most; ++frame) {
      app.update();
      // Only a request for the menus ends the count, so an open save card shows as nullopt once
      // the frames run out.
      if (world().resource<engine::NextState<Screen>>().pending() == Screen::Menu) return frame;
    }
    return std::nullopt;
  }
};

TEST(ReturnAfterTheLoad, NothingToSaveReturnsAfterTheHold) {
  ReturnApp a("NothingToSaveReturnsAfterTheHold");
  // Entered on frame 1 (0.5 s): 0.6 s have passed on frame 4 (1.25 s).
  EXPECT_EQ(a.frames_to_menu(), 4u);
  // The app inserts no Card of its own; the return systems put it in the world, closed when there
  // is nothing to store.
  EXPECT_EQ(a.world().resource<kovo_game::card::Card>().flow.state, kovo_game::card::kClosed);
  EXPECT_FALSE(a.world().resource<game::AfterGame>().offer_save);
  EXPECT_FALSE(std::filesystem::exists(a.folder + "/kovo_save.dat"));
}

TEST(ReturnAfterTheLoad, ChangedOptionsOpenTheSaveCardThatStoresTheSave) {
  for (const bool auto_save : {true, false}) {
    ReturnApp a(std::string("ChangedOptionsOpenTheSaveCard") + (auto_save ? "Auto" : "Asking"));
    auto& options = a.world().resource<kovo_game::options::Options>();
    // The music byte is changed in both runs, so there is something to save whichever way the
    // autosave byte below is set.
    options.bytes[kovo_game::options::byte::kMusic] = 3;
    options.bytes[kovo_game::options::byte::AUTOSAVE] = auto_save ? 1 : 0;
    // The hold is over by frame 4, as in the test above, so eight frames without a request mean
    // that the card is keeping the screen.
    EXPECT_EQ(a.frames_to_menu(), std::nullopt) << auto_save;
    const auto& flow = a.world().resource<kovo_game::card::Card>().flow;
    ASSERT_NE(flow.state, kovo_game::card::kClosed) << auto_save;
    EXPECT_EQ(flow.task, kovo_game::card::kSave);
    // With autosave on, the card may show something other than the question; with it off, it has
    // to ask first.
    EXPECT_TRUE(auto_save || flow.shows == kovo_game::card::Shows::SaveAsk)
        << kovo_game::card::name(flow.shows);
    EXPECT_FALSE(a.world().resource<game::AfterGame>().offer_save);
    // Answering yes to every question runs the card to its end, which stores the save and returns.
    std::optional<std::size_t> back;
    // The limit of 400 frames, 100 s on this clock, turns a card that never finishes into a
    // failure instead of an endless loop.
    for (std::size_t frame = 0; frame < 400 && !back; ++frame) {
      auto& keys = a.world().resource<engine::ButtonInput<engine::KeyCode>>();
      // Last frame's key is let go before another is pressed, and keys go down on even frames
      // alone, so the card gets separate presses and not one key held down.
      keys.clear();
      keys.release(engine::KeyCode::Enter);
      keys.release(engine::KeyCode::ArrowUp);
      // Cursor 0 is the yes answer. When the cursor rests elsewhere, the arrow moves it there
      // first and a later press confirms.
      const bool on_yes = a.world().resource<kovo_game::card::Card>().flow.cursor == 0;
      if (frame % 2 == 0) keys.press(on_yes ? engine::KeyCode::Enter : engine::KeyCode::ArrowUp);
      a.app.update();
      if (a.world().resource<engine::NextState<Screen>>().pending() == Screen::Menu) back = frame;
    }
    EXPECT_TRUE(back) << auto_save;
    EXPECT_TRUE(std::filesystem::exists(a.folder + "/kovo_save.dat")) << auto_save;
  }
}

TEST(SpawnReturn, ANewlyUnlockedCardShowsItsArtAndTakesOneDraw) {
  ReturnApp a("ANewlyUnlockedCardShowsItsArtAndTakesOneDraw");
  auto disc = setup::Disc::read(flow_disc().sample.open());
  ASSERT_TRUE(disc);
  disc->cards = {{1, 5, 3, 0, 0, 0}, {2, 5, 25, 0, 0, 0}, {3, 4, 1, 0, 0, 0}};
  a.world().insert_resource(std::move(*disc));
  // The other return tests run with neither a disc nor dice in the world; this one adds both
  // before entering, because the card is picked on entry.
  a.world().insert_resource(kovo_game::session::Session::fixed(9));
  // Bit 3 alone is set, so a single card is unlocked and the pick must be card 3 whatever the dice
  // give.
  EXPECT_EQ(game::unlocked_cards(a.world().resource<setup::Disc>().cards, {}), 1u << 3);
  a.world().resource<engine::NextState<Screen>>().set(Screen::Returning);
  a.app.update();
  const auto& screen = a.world().resource<LoadingScreen>();
  EXPECT_TRUE(screen.tip);
  EXPECT_EQ(screen.tip_card, 3);
  // Fresh dice from the same seed, moved on by one draw, must equal the session's: had the screen
  // drawn twice or not at all, the generators would differ.
  auto dice = kovo_game::session::Session::fixed(9);
  (void)dice.draw();
  EXPECT_EQ(a.world().resource<kovo_game::session::Session>().rng, dice.rng);
}

TEST(LeaveReturn, TurnsTheRequestForTheMenusIntoAPageTransition) {
  using kovo_game::menu::Page;
  using kovo_game::menu::PageKind;
  namespace transition = kovo_game::transition;
  struct Case {
    const char* name;
    std::optional<Page> back;  // Menus::return_page; none: the page the match started from
    std::uint16_t screen;
    bool movie;
  };
  for (const Case& c :
       std::vector<Case>{{"the page it started from", std::nullopt, 3, true},
                         {"the Play It page", Page(PageKind::PlayIt), 5, true},
                         {"the league's congratulations", Page::congratulations(0), 59, false},
                         {"the career's congratulations", Page::congratulations(1), 60, false},
                         {"Update Team", Page::update_team(0), 96, false}}) {
    engine::World world;
    world.insert_resource(engine::RealTime{});
    engine::NextState<Screen> next;
    // This is the state return_after_the_load leaves behind: a request for the menus that has not
    // been applied yet.
    next.set(Screen::Menu);
    world.insert_resource(next);
    kovo_game::menu::Menus menus;
    // With no return page set, the top of the stack decides, which gives screen 3 in the first
    // row.
    menus.stack.push_back({Page(PageKind::MainMenu), 0});
    menus.return_page = c.back;
    world.insert_resource(std::move(menus));
    world.insert_resource(transition::Transition{});
    game::leave_return(world);
    // The request is taken back so that the state does not change under the transition; the menus
    // travel in next_screen of the change instead.
    EXPECT_FALSE(world.resource<engine::NextState<Screen>>().pending()) << c.name;
    const auto* leaving =
        std::get_if<transition::phase::Leaving>(&world.resource<transition::Transition>().phase);
    ASSERT_NE(leaving, nullptr) << c.name;
    EXPECT_EQ(leaving->change.from, 47) << c.name;
    EXPECT_EQ(leaving->change.to, c.screen) << c.name;
    EXPECT_EQ(leaving->change.next_screen, Screen::Menu) << c.name;
    // A change without clips is the one that plays the movie, hence the negation.
    EXPECT_EQ(leaving->change.clips.has_value(), !c.movie) << c.name;
  }
}

TEST(LeaveReturn, WaitsForTheRequestAndForARunningTransition) {
  namespace transition = kovo_game::transition;
  // The first run has an idle transition and no request, the second a request that meets a
  // transition under way. In both, leave_return has to leave the request and the phase as it found
  // them.
  for (const bool requested : {false, true}) {
    engine::World world;
    world.insert_resource(engine::RealTime{});
    engine::NextState<Screen> next;
    if (requested) next.set(Screen::Menu);
    world.insert_resource(next);
    world.insert_resource(kovo_game::menu::Menus{});
    transition::Transition busy;
    if (requested) busy.phase = transition::phase::Arriving{};
    world.insert_resource(std::move(busy));
    game::leave_return(world);
    EXPECT_EQ(world.resource<engine::NextState<Screen>>().pending().has_value(), requested);
    // 4 is the place of Arriving among the phase's alternatives and 0 that of a new Transition, so
    // reordering the phases changes these numbers.
    EXPECT_EQ(world.resource<transition::Transition>().phase.index(), requested ? 4u : 0u);
  }
}

// ---- Leaving ------------------------------------------------------------------------------------

TEST(Leave, HandsTheWorldsGeneratorToTheDiceAndUnpausesTheClock) {
  engine::World world;
  auto match = kovo_game_test::six_player_world();
  // The generator is moved on from its start, so the check cannot pass with one that was merely
  // set up the same way.
  for (int i = 0; i < 5; ++i) (void)match.generator.next_u32();
  // Copied now, because the match is moved into the world on the next line.
  const auto generator = match.generator;
  world.insert_resource(game::Sim(std::move(match)));
  world.insert_resource(kovo_game::session::Session::fixed(9));
  engine::VirtualTime time;
  time.pause();
  world.insert_resource(time);
  game::leave(world);
  EXPECT_EQ(world.resource<kovo_game::session::Session>().rng, generator);
  EXPECT_FALSE(world.resource<engine::VirtualTime>().is_paused());

  // Without a match the dice keep their own.
  engine::World none;
  none.insert_resource(kovo_game::session::Session::fixed(9));
  game::leave(none);
  EXPECT_EQ(none.resource<kovo_game::session::Session>().rng, kovo_game::session::Session::fixed(9).rng);
}

}  // namespace
}  // namespace match_loading_test

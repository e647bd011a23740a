// The pages where a match is set up and the editors that change the save, walked by scripted keys
// in a headless 640 x 480 window on the manual clock over the sample disc's full front end: a
// pick-up game from the sides to the house rules, a created team made and saved, a team from the
// wizard taken into a career, and a baller's moves bought. The menus' own plugin navigates and
// draws; each page's screenshot must show the page (setup_*.png where KOVO_TEST_SHOTS names a
// folder).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards_plugin.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/pages/baller/art.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_game/shell/script.hpp"
#include "kovo_game/tests/walk_support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace setup_walk_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using engine::KeyCode;

class SetupWalk : public testing::Test {
 protected:
  void start(kovo_game::story::Story story, std::vector<kovo_assets::db::Card> cards = {}) {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = sample.career_front_end = true;
    sample.with_match_texts();
    auto iso = sample.open();
    auto& images = app.world().resource_mut<engine::Assets<engine::Image>>();
    auto look = kovo_game::look::make(iso, images);
    ASSERT_TRUE(look.has_value());
    kovo_game_test::link_rows(*look);
    app.insert_resource(std::move(*look));
    app.insert_resource(kovo_game::art::make(iso, images));
    auto disc = kovo_game::setup::Disc::read(std::move(iso));
    ASSERT_TRUE(disc.has_value()) << disc.error().to_string();
    kovo_game_test::grow_tables(*disc);
    disc->cards.insert(disc->cards.end(), cards.begin(), cards.end());
    app.insert_resource(std::move(*disc));
    kovo_game::story::Save save;
    save.path = dir.path() / "save.dat";
    save.story = std::move(story);
    app.insert_resource(std::move(save));
    // The start-up's set-up: the default rules (Normal, 24 s).
    kovo_game::setup::MatchSetup setup;
    setup.rules = kovo_game::default_rules();
    app.insert_resource(std::move(setup));
    app.insert_resource(kovo_game::pads::PadNav{});
    app.insert_resource(kovo_game::ScriptedKeys{{}, true});
    app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugin(MenuPlugin{});
    app.add_plugin(kovo_game::transition::TransitionPlugin{});
    app.add_plugin(kovo_game::boards::BoardsPlugin{});
    namespace g = kovo_game;
    app.add_systems(engine::Startup, engine::group(g::portraits::start, g::cab_view::start));
    app.update();
    ASSERT_NE(app.world().find_resource<kovo_game::boards::Gm>(), nullptr);
    ASSERT_NE(app.world().find_resource<kovo_game::cab_view::CabArt>(), nullptr);
  }
  // One scripted press, then frames enough for the page it opens to be drawn.
  void key(KeyCode k, int frames = 3) {
    app.world().resource_mut<kovo_game::ScriptedKeys>().keys.push_back({0.0f, k, 0.0f});
    for (int f = 0; f < frames; ++f) app.update();
    kovo_game_test::settle(app);
  }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) key(k);
  }
  [[nodiscard]] const Entry& top() { return app.world().resource<Menus>().top(); }
  [[nodiscard]] const kovo_game::story::Story& story() {
    return app.world().resource<kovo_game::story::Save>().story;
  }
  [[nodiscard]] const kovo_game::setup::Disc& disc() {
    return app.world().resource<kovo_game::setup::Disc>();
  }
  [[nodiscard]] const std::string& message() { return app.world().resource<Message>().text; }
  // The page on top pictured: written out for a person to look at, and checked to show the page.
  engine::Image shoot(const std::string& name,
                      kovo_game_test::Backdrop seen = kovo_game_test::Backdrop::Plain) {
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    app.update();
    if (const auto file = kovo_testkit::shot_path("setup_" + name + ".png"))
      (void)engine::write_png(*file, *shot);
    kovo_game_test::expect_page_drawn(app, *shot, name, true, seen);
    return *shot;
  }
  // Answers yes to each question of the save dialog until the story is written.
  void answer_the_save_dialog() {
    const auto dialog = [&] {
      return app.world().resource<kovo_game::card::Card>().flow.state != kovo_game::card::kClosed;
    };
    for (int answer = 0; answer < 6 && dialog(); ++answer) {
      for (int f = 0; f < 200 && dialog(); ++f) app.update();
      if (!dialog()) break;
      key(KeyCode::ArrowUp);
      key(KeyCode::Enter);
    }
    ASSERT_FALSE(dialog());
    app.update();
  }
  void trace(const char* where) {
    if (std::getenv("WALK_TRACE") == nullptr) return;
    fprintf(stderr, "%s: %s %llu (%llu %llu) msg %s\n", where, std::string(name(top().page.kind)).c_str(),
            static_cast<unsigned long long>(top().cursor), static_cast<unsigned long long>(top().page.first),
            static_cast<unsigned long long>(top().page.second), message().c_str());
  }

  kovo_testkit::TempDir dir;
  engine::App app;
};

using kovo_game_test::Rgb;
constexpr auto at = kovo_game_test::rgb_at;
// A test kit colour as drawn with the grey tint `brightness` (of 255), to within a unit's rounding.
testing::AssertionResult drawn_as(const Rgb& seen, const std::array<std::uint8_t, 3>& colour,
                                  int brightness = 255) {
  for (std::size_t k = 0; k < 3; ++k) {
    if (std::abs(seen[k] - (colour[k] * brightness + 127) / 255) > 1)
      return testing::AssertionFailure()
             << "(" << seen[0] << ", " << seen[1] << ", " << seen[2] << ") is not (" << int{colour[0]} << ", "
             << int{colour[1]} << ", " << int{colour[2]} << ") at " << brightness << "/255";
  }
  return testing::AssertionSuccess();
}

// A court card of `price` reward points opening court row `row` (the card's value maps to it).
kovo_assets::db::Card court_card(std::int16_t id, std::int16_t value, std::int16_t price) {
  kovo_assets::db::Card c;
  c.id = id;
  c.group = 2;
  c.column2 = value;
  c.unlock = price;
  return c;
}

// One person on the keyboard: the sides, a typed name, both teams, the threes, a locked court
// refused and the random court taken, the house rules of a trick point challenge, and the game.
TEST_F(SetupWalk, APickUpGameFromTheSidesToTheHouseRules) {
  // The first court row is locked behind a card of 500 reward points.
  start(kovo_game::story::Story{}, {court_card(900, 0, 500)});
  keys({KeyCode::Enter, KeyCode::Enter});  // the title, the main menu
  ASSERT_EQ(top().page, Page(K::PlayIt));
  keys({KeyCode::Enter, KeyCode::Enter});  // pick-up, the difficulty
  ASSERT_EQ(top().page, Page(K::ChooseSides));
  key(KeyCode::Enter);  // the keyboard joins
  key(KeyCode::ArrowRight);
  trace("sides");
  shoot("sides");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::EnterNames));
  key(KeyCode::Enter);  // a name: nobody is saved, so it is typed
  keys({KeyCode::KeyA, KeyCode::KeyN, KeyCode::KeyN});
  shoot("names_typing");
  key(KeyCode::Enter);
  trace("names typed");
  shoot("names");
  key(KeyCode::Enter);
  trace("names ready");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::ChooseTeam) << message();
  shoot("team_home");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::ChooseTeam);
  shoot("team_away");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::ChoosePlayers));
  const engine::Image players = shoot("players");
  // The away side's panels framed in the plain grey of a computer's side, the home side's (the
  // keyboard's, seat 0) in the first side colour: their top and left strips.
  for (const auto& [x, y] : {std::pair{150u, 85u}, std::pair{25u, 300u}})
    EXPECT_TRUE(drawn_as(at(players, x, y), kovo_testkit::kSamplePanelColour)) << x << " " << y;
  for (const auto& [x, y] : {std::pair{482u, 85u}, std::pair{357u, 300u}})
    EXPECT_TRUE(drawn_as(at(players, x, y), kovo_testkit::sample_side_colour(0))) << x << " " << y;
  // The home side's second tile, not yet picked nor under the cursor: its ring in the plain
  // tiles' brightness of 159 at (498, 218), the player's portrait inside it.
  const std::uint32_t ring = 498 - kovo_testkit::kSampleSmallTile[0] / 2 + 1;
  EXPECT_TRUE(drawn_as(at(players, ring, 218), kovo_testkit::sample_screen_colour(6), 159));
  const auto [br, bg, bb] = kovo_testkit::sample_backdrop_colour(backdrop_of(
      top().page, app.world().resource<Menus>(), app.world().resource<kovo_game::story::Save>().story));
  EXPECT_NE(at(players, 498, 218), (Rgb{br, bg, bb}));
  EXPECT_NE(at(players, 498, 218), at(players, ring, 218));
  keys({KeyCode::Enter, KeyCode::Enter, KeyCode::Enter});
  ASSERT_EQ(top().page, Page(K::ChooseCourt));
  EXPECT_EQ(top().cursor, 6u);
  for (int i = 0; i < 6; ++i) key(KeyCode::ArrowUp);
  ASSERT_EQ(top().cursor, 0u);
  shoot("court_locked");
  key(KeyCode::Enter);  // locked: refused
  EXPECT_EQ(top().page, Page(K::ChooseCourt));
  EXPECT_TRUE(app.world().resource<kovo_game::setup::MatchSetup>().court.empty());
  for (int i = 0; i < 11; ++i) key(KeyCode::ArrowDown);
  ASSERT_EQ(top().cursor, 11u);
  for (int f = 0; f < 30; ++f) app.update();  // the random court turns over every 15 frames
  ASSERT_TRUE(app.world().resource<Menus>().random_court.has_value());
  shoot("court_random");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::CourtConfirm));
  // The court shown when the row was confirmed, an open one.
  const auto random = app.world().resource<Menus>().random_court;
  ASSERT_TRUE(random.has_value());
  EXPECT_NE(*random, 0u);
  EXPECT_EQ(app.world().resource<kovo_game::setup::MatchSetup>().court, disc().courts[*random].archive);
  keys({KeyCode::ArrowDown, KeyCode::Enter});
  ASSERT_EQ(top().page, Page(K::MyRules));
  key(KeyCode::ArrowRight);  // Trick Point Challenge
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowRight);  // to 150,000
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowRight);  // 50,000 for the home side
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowLeft);  // 12 seconds
  key(KeyCode::ArrowDown);
  trace("rules");
  shoot("rules");
  ASSERT_EQ(top().cursor, 4u);
  key(KeyCode::Enter, 1);  // Play Game

  const auto& setup = app.world().resource<kovo_game::setup::MatchSetup>();
  EXPECT_EQ(setup.rules.goal, 1);
  EXPECT_EQ(setup.rules.target, 150000);
  EXPECT_EQ(setup.rules.start_b, (std::array<std::uint32_t, 2>{50000, 0}));
  EXPECT_EQ(setup.rules.shot_clock_on, 1u);
  EXPECT_EQ(setup.rules.shot_clock_seconds, 12.0f);
  ASSERT_EQ(setup.user_names.size(), 1u);
  EXPECT_EQ(setup.user_names[0], "ANN");
  ASSERT_EQ(story().records.users.size(), 1u);
  EXPECT_EQ(story().records.users[0].name, "ANN");
  // The teams picked and each side's three from its roster.
  for (std::size_t side = 0; side < 2; ++side) {
    ASSERT_LT(setup.teams[side], disc().teams.size());
    const auto& roster = disc().teams[setup.teams[side]].players;
    for (std::size_t p : setup.players[side])
      EXPECT_NE(std::find(roster.begin(), roster.end(), p), roster.end()) << side << " " << p;
  }
  const auto* next = app.world().find_resource<engine::NextState<kovo_game::Screen>>();
  ASSERT_NE(next, nullptr);
  // The switch plays the change to the loading screen, which enters Loading when it ends.
  EXPECT_TRUE(app.world().resource<engine::State<kovo_game::Screen>>().get() == kovo_game::Screen::Loading ||
              next->pending() == kovo_game::Screen::Loading);
}

// A created team opened on the created-team pages: its city typed anew, its logo stepped, its first
// slot given another player, then stored and saved to the file through the save dialog.
TEST_F(SetupWalk, ACreatedTeamEditedSavedAndReadBack) {
  kovo_game::story::Story with_team;
  with_team.created_teams.push_back({"Oak", "Town", {0, 1, 2, 3, 4}, 3});
  start(std::move(with_team));
  const std::size_t own = kovo_game::teams::own_teams(disc());
  key(KeyCode::Enter);  // the title
  for (int i = 0; i < 3; ++i) key(KeyCode::ArrowUp);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::Options));
  for (int i = 0; i < 13; ++i) key(KeyCode::ArrowDown);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::PcSettings));
  for (int i = 0; i < 6; ++i) key(KeyCode::ArrowDown);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::CreatedTeams));
  shoot("created_teams");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::TeamEditor);
  shoot("team_editor");
  key(KeyCode::ArrowRight);  // a city of its own: the first of the disc's
  key(KeyCode::ArrowDown);
  keys({KeyCode::Enter, KeyCode::KeyS, KeyCode::Enter});  // the name typed on
  trace("name typed");
  keys({KeyCode::ArrowDown, KeyCode::ArrowRight});  // logo 3 to 4
  keys({KeyCode::ArrowDown, KeyCode::Enter});       // player 1
  ASSERT_EQ(top().page, Page(K::ChooseAPlayer));
  const auto everyone = kovo_game::teams::everyone(disc().players, story());
  ASSERT_LT(top().cursor + 7, everyone.size());
  const std::uint16_t chosen = everyone[top().cursor + 7];
  for (int i = 0; i < 7; ++i) key(KeyCode::ArrowDown);
  shoot("choose_a_player");
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::TeamEditor);
  ASSERT_EQ(top().cursor, 3u);
  for (int i = 0; i < 5; ++i) key(KeyCode::ArrowDown);
  ASSERT_EQ(top().cursor, 8u);
  key(KeyCode::Enter);  // Save Team
  trace("saved");
  EXPECT_EQ(message(), "Team saved");
  answer_the_save_dialog();

  const std::string city = kovo_game::teams::presets(disc()).cities.at(0);
  kovo_game::teams::CreatedTeam want{city, "Towns", {0, 1, 2, 3, 4}, 4};
  kovo_game::teams::pick(want.roster, 0, chosen);
  ASSERT_EQ(story().created_teams.size(), 1u);
  EXPECT_EQ(story().created_teams[0], want);
  ASSERT_EQ(disc().teams.size(), own + 1);
  const kovo_assets::db::Team& row = disc().teams[own];
  EXPECT_EQ(row.index, own);
  EXPECT_EQ(row.tag, city + " Towns");
  EXPECT_EQ(row.city, city);
  EXPECT_EQ(row.nickname, "Towns");
  EXPECT_EQ(row.players, std::vector<std::size_t>(want.roster.begin(), want.roster.end()));
  EXPECT_EQ(row.column10, 4);
  EXPECT_EQ(kovo_game::teams::slot_items(story())[0], "1. " + city + " Towns");
  const auto& path = app.world().resource<kovo_game::story::Save>().path;
  ASSERT_TRUE(std::filesystem::exists(path));
  const kovo_game::story::Save read = kovo_game::story::Save::load(path);
  EXPECT_EQ(read.story.created_teams, story().created_teams);
}

// The create-a-team wizard: three league players, the shoulder past the empty category of the
// unlocked legends to the other one, two of those, the texts kept, the third logo, stored; the
// team is first on the pick-up team page at once. Then a career's crew from its crew page.
TEST_F(SetupWalk, AWizardTeamThenACareerCrew) {
  kovo_game::story::Story unlocked;
  for (std::uint16_t p = 158; p < 163; ++p) unlocked.unlock_player(p);
  start(std::move(unlocked));
  const std::size_t own = kovo_game::teams::own_teams(disc());
  keys({KeyCode::Enter, KeyCode::ArrowDown, KeyCode::Enter});  // the title, My Team
  ASSERT_EQ(top().page, Page(K::MyTeam));
  keys({KeyCode::ArrowDown, KeyCode::Enter});
  ASSERT_EQ(top().page, Page(K::TeamWizard));
  const engine::Image wizard = shoot("wizard_league");
  // The first team's second player in the large tiles' row at (220, 144), his ring in the large
  // rings' colour; the roster's first slot at (70, 320) still empty: the small ring round the
  // plain background.
  EXPECT_TRUE(drawn_as(at(wizard, 220 - kovo_testkit::kSampleLargeTile[0] / 2 + 1, 144),
                       kovo_testkit::sample_screen_colour(5)));
  EXPECT_TRUE(drawn_as(at(wizard, 70 - kovo_testkit::kSampleSmallTile[0] / 2 + 1, 320),
                       kovo_testkit::sample_screen_colour(6)));
  EXPECT_TRUE(drawn_as(at(wizard, 70, 320), kovo_testkit::sample_screen_colour(4)));
  keys({KeyCode::Enter, KeyCode::ArrowRight, KeyCode::Enter, KeyCode::ArrowRight, KeyCode::Enter});
  EXPECT_EQ(app.world().resource<Menus>().team_picks.size(), 3u);
  key(KeyCode::KeyE);  // past the empty category
  EXPECT_EQ(app.world().resource<Menus>().category, 2u);
  shoot("wizard_legends");
  keys({KeyCode::Enter, KeyCode::ArrowRight, KeyCode::Enter});
  trace("picked");
  key(KeyCode::Enter);  // the hometown as it stands
  key(KeyCode::Enter);  // the name as it stands
  trace("named");
  keys({KeyCode::ArrowRight, KeyCode::ArrowRight});
  shoot("wizard_logo", kovo_game_test::Backdrop::Veiled);
  key(KeyCode::Enter);
  trace("logo");
  shoot("wizard_ask", kovo_game_test::Backdrop::Veiled);
  key(KeyCode::Enter);  // store it
  answer_the_save_dialog();
  trace("stored");

  ASSERT_EQ(story().created_teams.size(), 1u);
  const auto& made = story().created_teams[0];
  const auto& league = disc().teams[0].players;
  const std::array<std::uint16_t, 5> roster{static_cast<std::uint16_t>(league[0]),
                                            static_cast<std::uint16_t>(league[1]),
                                            static_cast<std::uint16_t>(league[2]), 158, 159};
  EXPECT_EQ(made.roster, roster);
  EXPECT_EQ(made.logo, 29 + 2);
  // In the team table and first on the choose-team grid without a reload.
  ASSERT_EQ(disc().teams.size(), own + 1);
  EXPECT_EQ(disc().teams[own].column10, 31);
  const auto grid = kovo_game::chooseteam::grid(disc(), story());
  const auto cell_of = [&](std::uint64_t team) {
    return std::find_if(grid.begin(), grid.end(),
                        [&](const auto& c) {
                          return c.kind == kovo_game::chooseteam::Cell::Kind::Team && c.team == team &&
                                 !c.badge;
                        }) -
           grid.begin();
  };
  EXPECT_LT(cell_of(own), cell_of(0));
  EXPECT_LT(cell_of(0), static_cast<std::ptrdiff_t>(grid.size()));

  // A career in the first slot with a premade star, whose crew page follows.
  while (app.world().resource<Menus>().stack.size() > 2) key(KeyCode::Escape);
  trace("back");
  ASSERT_EQ(top().page.kind, K::MainMenu);
  for (int i = 0; i < 6 && top().cursor != 0; ++i) key(KeyCode::ArrowUp);
  key(KeyCode::Enter);
  keys({KeyCode::ArrowDown, KeyCode::ArrowDown, KeyCode::Enter, KeyCode::Enter});
  ASSERT_EQ(top().page, Page(K::ChooseBaller));
  key(KeyCode::Enter);
  keys({KeyCode::ArrowDown, KeyCode::ArrowDown, KeyCode::Enter});
  ASSERT_EQ(top().page.kind, K::PremadeBaller);
  keys({KeyCode::KeyE, KeyCode::Enter, KeyCode::ArrowUp, KeyCode::ArrowUp, KeyCode::Enter});
  trace("premade");
  ASSERT_EQ(top().page, Page(K::CareerTeam));
  answer_the_save_dialog();
  shoot("crew_welcome", kovo_game_test::Backdrop::Veiled);
  key(KeyCode::Enter);
  shoot("crew");
  keys({KeyCode::Enter, KeyCode::ArrowRight, KeyCode::Enter});  // two mates
  trace("mates");
  key(KeyCode::Enter);  // the hometown
  key(KeyCode::Enter);  // the name
  key(KeyCode::ArrowRight);
  shoot("crew_logo", kovo_game_test::Backdrop::Veiled);
  key(KeyCode::Enter);
  trace("crew stored");
  answer_the_save_dialog();
  EXPECT_EQ(story().crew.size(), 3u);
  const auto& pool = app.world().resource<Menus>().local_pool;
  ASSERT_GE(pool.size(), 2u);
  EXPECT_EQ(story().crew[1], pool[0]);
  EXPECT_EQ(story().crew[2], pool[1]);
  EXPECT_TRUE(story().crew_team.is_set());
  EXPECT_EQ(story().crew_team.logo, 29 + 1);
}

// A created baller's move editor with 2000 points to spend: a dunk bought into its first slot, the
// price off the total; a move whose card the story does not own is refused.
TEST_F(SetupWalk, TheMoveEditorBuysADunkAndRefusesACardLockedMove) {
  kovo_game::story::Story with_baller;
  kovo_sim::career::story::CreatedBaller b;
  b.slot = 0;
  b.first_name = "ZED";
  b.last_name = "ONE";
  with_baller.ballers.push_back(b);
  start(std::move(with_baller));
  // Moves 0 to 92 over the three lists, 300 points each; card 8 (move 39's) is not on the disc.
  auto& moves = app.world().resource_mut<kovo_game::setup::Disc>().moves;
  moves.clear();
  for (std::size_t m = 0; m < 93; ++m) {
    kovo_assets::db::Move move;
    move.index = m;
    move.name = "MOVE" + std::to_string(m);
    move.column2 = m < 10 ? 0 : m <= 53 ? 1 : 2;
    const bool two = (m >= 10 && m <= 25) || (m >= 54 && m <= 67);
    const bool three = (m >= 26 && m <= 48) || (m >= 68 && m <= 83);
    move.column3 = m < 10 || two ? 2 : three ? 3 : 4;
    move.column4 = 300;
    moves.push_back(move);
  }
  keys({KeyCode::Enter, KeyCode::ArrowDown, KeyCode::Enter, KeyCode::Enter});  // My Team, Create A Baller
  ASSERT_EQ(top().page, Page(K::CreateABaller));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::BallerSlot);
  keys({KeyCode::ArrowDown, KeyCode::Enter});  // Edit Moves
  ASSERT_EQ(top().page, Page::edit_moves(0));
  // The points the baller has left made 2000.
  {
    auto& editing = app.world().resource_mut<kovo_game::ballers::Editing>();
    ASSERT_TRUE(editing.baller);
    editing.budget = 0;
    const auto costs = -kovo_game::ballers::points_left(editing, story());
    editing.budget = static_cast<std::uint32_t>(costs + 2000);
  }
  const auto& editing = app.world().resource<kovo_game::ballers::Editing>();
  ASSERT_EQ(kovo_game::ballers::points_left(editing, story()), 2000);
  // The total the move list shows, as the page draws it from the edit.
  const auto total_shown = [&]() -> std::string {
    const Menus& menus = app.world().resource<Menus>();
    const std::array<std::uint64_t, 2> scroll{menus.moves_state.slot_scroll, menus.moves_state.list_scroll};
    const kovo_game::edit_moves::View view{
        true,   top().cursor,      kovo_game::edit_moves::GROUPS[top().page.first],
        disc(), story(),           *editing.baller,
        scroll, top().page.second, kovo_game::ballers::points_left(editing, story())};
    for (const auto& [at, text] :
         kovo_game::edit_moves::values(app.world().resource<kovo_game::look::Look>(), view).texts)
      if (at == 3) return text;
    return "(none)";
  };
  // The editor's green panel box of 320 x 380 at (296, 60), on the slots and on the move list.
  const std::array<std::uint8_t, 3> green{64, 192, 64};
  const engine::Image slot_page = shoot("moves_slots");
  EXPECT_TRUE(drawn_as(at(slot_page, 606, 432), green));
  // The panel's row texts: the cursor's row in (251, 172, 0), the others in (136, 160, 190), a
  // slot row off the cursor dimmed to 159/255 of that.
  const Rgb lit_row = kovo_game_test::kLitRow, row = kovo_game_test::kRow, dimmed_row{84, 99, 118};
  // The three slot rows from (60, 157), 78 apart, the cursor on the first.
  EXPECT_GT(kovo_game_test::pixels_of(slot_page, 60, 157, 200, 170, lit_row), 0u);
  EXPECT_GT(kovo_game_test::pixels_of(slot_page, 60, 235, 200, 330, dimmed_row), 0u);
  EXPECT_EQ(kovo_game_test::pixels_of(slot_page, 60, 235, 200, 330, lit_row), 0u);
  const auto list =
      kovo_game::edit_moves::pick_list(disc(), story(), *editing.baller, kovo_game::edit_moves::GROUPS[0]);
  const auto buyable = std::find_if(list.begin(), list.end(), [&](std::uint8_t m) {
    return kovo_game::edit_moves::standing(disc(), story(), *editing.baller, m).kind ==
           kovo_game::edit_moves::Standing::Kind::Buyable;
  });
  ASSERT_NE(buyable, list.end());
  const std::uint8_t dunk = *buyable;
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::move_list(0, 0));
  for (auto i = list.begin(); i != buyable; ++i) key(KeyCode::ArrowDown);
  EXPECT_EQ(total_shown(), "Total: 2,000 DP");
  const engine::Image list_page = shoot("moves_list");
  EXPECT_TRUE(drawn_as(at(list_page, 606, 432), green));
  // The seven move rows from (330, 230), 20 apart, the cursor's lit and no other; the list goes
  // on below them, so its more-below mark stands at (330, 372), and starts at its top, so the
  // more-above mark at (330, 222) is not drawn.
  const auto cursor = static_cast<std::uint32_t>(buyable - list.begin());
  ASSERT_LT(cursor, 7u);
  ASSERT_GT(list.size(), 7u);
  const std::uint32_t lit_y = 230 + 20 * cursor;
  const std::size_t lit = kovo_game_test::pixels_of(list_page, 330, lit_y, 630, lit_y + 10, lit_row);
  EXPECT_GT(lit, 0u);
  EXPECT_EQ(kovo_game_test::pixels_of(list_page, 330, 230, 630, 370, lit_row), lit);
  EXPECT_GT(kovo_game_test::pixels_of(list_page, 330, 230, 630, 370, row), 0u);
  EXPECT_FALSE(drawn_as(at(list_page, 331, 373), green));
  EXPECT_TRUE(drawn_as(at(list_page, 331, 223), green));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::MoveAsk);
  shoot("moves_ask", kovo_game_test::Backdrop::Veiled);
  keys({KeyCode::ArrowUp, KeyCode::Enter});  // yes
  ASSERT_EQ(top().page, Page::edit_moves(0));
  const std::vector<std::uint8_t> slots =
      kovo_game::edit_moves::slot_moves(disc(), *editing.baller, kovo_game::edit_moves::GROUPS[0]);
  EXPECT_EQ(slots[0], dunk);
  EXPECT_TRUE(editing.baller->owns(dunk));
  EXPECT_EQ(editing.moves_spent, 300);
  EXPECT_EQ(kovo_game::ballers::points_left(editing, story()), 1700);
  // The move list of the next slot shows what is left.
  key(KeyCode::ArrowDown);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::move_list(0, 1));
  EXPECT_EQ(total_shown(), "Total: 1,700 DP");
  key(KeyCode::Escape);
  ASSERT_EQ(top().page, Page::edit_moves(0));

  // The dunks of the next group end on the card moves; the last is locked.
  key(KeyCode::KeyE);
  ASSERT_EQ(top().page, Page::edit_moves(1));
  key(KeyCode::Enter);
  for (int i = 0; i < 30; ++i) key(KeyCode::ArrowDown);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page.kind, K::MoveAsk);
  const auto& state = app.world().resource<Menus>().moves_state;
  EXPECT_EQ(state.answer, 2);
  const kovo_game::edit_moves::Ask locked{kovo_game::edit_moves::Ask::Kind::Locked,
                                          static_cast<std::uint8_t>(state.answer_move), 0};
  EXPECT_EQ(
      kovo_game::edit_moves::Ask::words(locked, app.world().resource<kovo_game::look::Look>(), disc()).first,
      "This move is currently locked.");
  shoot("moves_locked", kovo_game_test::Backdrop::Veiled);
  EXPECT_EQ(editing.moves_spent, 300);
}

}  // namespace
}  // namespace setup_walk_test

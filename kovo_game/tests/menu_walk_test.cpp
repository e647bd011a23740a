// The front end walked in a headless window, press by press, once with the keyboard and once with
// a pad alone: every press is followed by frames until the page settles, the top page and cursor
// are checked, and a screenshot must show the page's backdrop where no piece covers it and the
// page's own pieces somewhere over it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/flows/credits.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/frame/navigate.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/tests/walk_support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace menu_walk_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using engine::GamepadButton;
using engine::KeyCode;

// What a press means, whichever device makes it.
enum class Act : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Ok,
  Start,
  Back,
  Second,
  Select,
  PageLeft,
  PageRight,
  Wait,
  Save  // every question of the save dialog answered yes until it closes
};

KeyCode key_of(Act a) {
  switch (a) {
    case Act::Up:
      return KeyCode::ArrowUp;
    case Act::Down:
      return KeyCode::ArrowDown;
    case Act::Left:
      return KeyCode::ArrowLeft;
    case Act::Right:
      return KeyCode::ArrowRight;
    case Act::Ok:
    case Act::Start:
      return KeyCode::Enter;
    case Act::Back:
      return KeyCode::Escape;
    case Act::Second:
      return KeyCode::KeyO;
    case Act::Select:
      return KeyCode::KeyP;
    case Act::PageLeft:
      return KeyCode::KeyQ;
    case Act::PageRight:
      return KeyCode::KeyE;
    case Act::Wait:
    case Act::Save:
      break;
  }
  return KeyCode::Enter;
}

GamepadButton button_of(Act a) {
  switch (a) {
    case Act::Up:
      return GamepadButton::DPadUp;
    case Act::Down:
      return GamepadButton::DPadDown;
    case Act::Left:
      return GamepadButton::DPadLeft;
    case Act::Right:
      return GamepadButton::DPadRight;
    case Act::Ok:
      return GamepadButton::South;
    case Act::Start:
      return GamepadButton::Start;
    case Act::Back:
      return GamepadButton::North;
    case Act::Second:
      return GamepadButton::East;
    case Act::Select:
      return GamepadButton::Select;
    case Act::PageLeft:
      return GamepadButton::LeftShoulder;
    case Act::PageRight:
      return GamepadButton::RightShoulder;
    case Act::Wait:
    case Act::Save:
      break;
  }
  return GamepadButton::South;
}

// The press of this frame, put in after the devices were read and before the pads' directions are.
struct Inject {
  std::optional<KeyCode> key;
  std::optional<GamepadButton> button;
  std::optional<engine::Entity> pad;
  std::optional<KeyCode> held_key;
  std::optional<GamepadButton> held_button;
};

void inject(engine::ResMut<Inject> in, engine::ResMut<engine::ButtonInput<KeyCode>> keys,
            engine::Query<engine::Entity, engine::Gamepad&> pads,
            engine::MessageWriter<engine::KeyboardInput> typed,
            engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows) {
  // Last frame's press is let go first, so the same press counts again.
  if (in->held_key) keys->release(*std::exchange(in->held_key, std::nullopt));
  if (in->key) {
    keys->press(*in->key);
    // Typing reads the window's key messages: Enter and Escape finish or cancel it.
    if (*in->key == KeyCode::Enter || *in->key == KeyCode::Escape) {
      const auto logical =
          engine::Key::of(*in->key == KeyCode::Enter ? engine::NamedKey::Enter : engine::NamedKey::Escape);
      for (engine::Entity window : windows) {
        typed.write(engine::KeyboardInput{*in->key, logical, engine::ButtonState::Pressed, false, window});
        break;
      }
    }
    in->held_key = std::exchange(in->key, std::nullopt);
  }
  for (auto [entity, pad] : pads) {
    if (!in->pad || entity != *in->pad) continue;
    if (in->held_button) pad.buttons.release(*std::exchange(in->held_button, std::nullopt));
    if (in->button) {
      pad.buttons.press(*in->button);
      in->held_button = std::exchange(in->button, std::nullopt);
    }
  }
}

// Which walk a step belongs to: some pages are driven differently by the keyboard and a pad.
enum class By : std::uint8_t { Both, Keys, Pad };

// One step of a road: a press and the page (and cursor, when given) on top after it. A page that
// only passes (it acts on its first frame) is looked at after one frame, without a picture.
struct Step {
  Act act;
  K page;
  std::optional<std::uint64_t> cursor = std::nullopt;
  By by = By::Both;
  bool passing = false;
  bool pieces = true;  // false: the page has nothing of its own on the sample disc
  std::optional<std::uint64_t> data = std::nullopt;  // the page's first data word, when given
};

// A step onto UpdateTeam, whose stage is its data.
Step stage(Act act, std::uint64_t stage, std::uint64_t cursor) {
  return {act, PageKind::UpdateTeam, cursor, By::Both, false, true, stage};
}

// Two users, a created team.
kovo_game::story::Save fixture_save() {
  kovo_game::story::Save save;
  for (const char* name : {"ANN", "BOB"}) {
    kovo_sim::career::records::User user;
    user.name = name;
    save.story.records.users.push_back(user);
  }
  save.story.created_teams.push_back({"Oak", "Town", {0, 1, 2, 3, 4}, 3});
  // A created baller in slot 0, points enough for a reward card and for what he wears.
  kovo_sim::career::story::CreatedBaller baller;
  baller.slot = 0;
  baller.first_name = "CAL";
  baller.last_name = "DEE";
  baller.height_in = 75;
  baller.weight_lb = 190;
  baller.shoes = 1;
  save.story.ballers.push_back(baller);
  save.story.reward_points = 1000;
  save.story.development_points = 5000;
  return save;
}

class MenuWalk : public testing::Test {
 protected:
  void SetUp() override {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = true;
    auto iso = sample.open();
    auto& images = app.world().resource_mut<engine::Assets<engine::Image>>();
    auto look = kovo_game::look::make(iso, images);
    ASSERT_TRUE(look.has_value());
    kovo_game_test::link_rows(*look);
    app.insert_resource(std::move(*look));
    app.insert_resource(kovo_game::art::make(iso, images));
    auto disc = kovo_game::setup::Disc::read(std::move(iso));
    ASSERT_TRUE(disc.has_value());
    kovo_game_test::grow_tables(*disc);
    // Reward cards: a free one, a locked one for 300, an owned one and development points for 50.
    for (const auto& [id, kind, price] : std::vector<std::array<std::int16_t, 3>>{
             {{1, 0, 0}}, {{20, 1, 300}}, {{21, 1, 200}}, {{30, 4, 50}}}) {
      kovo_assets::db::Card card;
      card.id = id;
      card.group = kind;
      card.column2 = kind == 4 ? 200 : 0;
      card.unlock = price;
      disc->cards.push_back(card);
    }
    app.insert_resource(std::move(*disc));
    kovo_game::story::Save save = fixture_save();
    save.story.owned_cards.push_back(21);
    // The save dialog writes here.
    save.path = dir.path() / "save.dat";
    app.insert_resource(std::move(save));
    // The server the online page browses, typed in before.
    kovo_game::online::OnlineForm form;
    form.text = "127.0.0.1:7420";
    app.insert_resource(std::move(form));
    app.insert_resource(Inject{});
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugin(kovo_game::pads::PadsPlugin{});
    app.add_plugin(MenuPlugin{});
    app.add_plugin(kovo_game::transition::TransitionPlugin{});
    app.add_plugin(kovo_game::credits::CreditsPlugin{});
    app.add_systems(engine::PreUpdate,
                    engine::system(inject).after(engine::InputSystems).before(kovo_game::pads::NavSystems));
    app.update();
  }

  Entry top() { return app.world().resource<Menus>().top(); }

  bool dialog() {
    return app.world().resource<kovo_game::card::Card>().flow.state != kovo_game::card::kClosed;
  }

  void press(Act act, std::optional<engine::Entity> pad, int frames = 3) {
    auto& in = app.world().resource_mut<Inject>();
    if (act == Act::Save) {
      // The dialog's steps show for a while; each question is answered on its top row.
      for (int answer = 0; answer < 8 && dialog(); ++answer) {
        for (int f = 0;
             f < 200 && dialog() &&
             !kovo_game::card::is_question(app.world().resource<kovo_game::card::Card>().flow.shows);
             ++f)
          app.update();
        if (!dialog()) break;
        press(Act::Up, pad);
        press(Act::Ok, pad);
      }
      EXPECT_FALSE(dialog()) << "the save dialog did not close";
      EXPECT_TRUE(std::filesystem::exists(app.world().resource<kovo_game::story::Save>().path))
          << "the save dialog wrote nothing";
      // The dialog's closing may change the page: that change ends before the page is looked at.
      app.update();
      kovo_game_test::settle(app);
      return;
    }
    if (act == Act::Wait) {
      // Half a second without a press.
      for (int i = 0; i < 30; ++i) app.update();
      return;
    }
    if (pad) {
      in.pad = pad;
      in.button = button_of(act);
    } else {
      in.key = key_of(act);
    }
    // The press, its release and a frame for the page to settle, then the screen change it began.
    for (int i = 0; i < frames; ++i) app.update();
    kovo_game_test::settle(app);
  }

  engine::Image shoot() {
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    return *shot;
  }
  // The page's backdrop shows at one of the screen's edge points, and something is drawn over it.
  void check_picture(const std::string& where, bool pieces = true) {
    kovo_game_test::expect_page_drawn(app, shoot(), where, pieces);
  }

  void walk(const std::vector<Step>& road, std::optional<engine::Entity> pad, const std::string& road_name) {
    for (std::size_t i = 0; i < road.size(); ++i) {
      const Step& s = road[i];
      if (s.by == (pad ? By::Keys : By::Pad)) continue;
      press(s.act, pad, s.passing ? 1 : 3);
      const Entry now = top();
      if (std::getenv("WALK_TRACE") != nullptr)
        fprintf(stderr, "%s %zu: %s %llu (%llu %llu) step %d row %d typing %d baller %d msg %s\n",
                road_name.c_str(), i, std::string(kovo_game::menu::name(now.page.kind)).c_str(),
                static_cast<unsigned long long>(now.cursor), static_cast<unsigned long long>(now.page.first),
                static_cast<unsigned long long>(now.page.second), app.world().resource<Menus>().wizard_step,
                (int)app.world().resource<Menus>().question_row,
                app.world().resource<kovo_game::typing::Typing>().kind,
                (int)app.world().resource<kovo_game::ballers::Editing>().baller.has_value(),
                app.world().resource<Message>().text.c_str());
      const std::string where =
          road_name + " step " + std::to_string(i) + " (" + std::string(kovo_game::menu::name(s.page)) + ")";
      ASSERT_EQ(now.page.kind, s.page) << where << ": on " << kovo_game::menu::name(now.page.kind)
                                       << " with \"" << app.world().resource<Message>().text << "\"";
      if (s.cursor) {
        EXPECT_EQ(now.cursor, *s.cursor) << where;
      }
      if (s.data) {
        EXPECT_EQ(now.page.first, *s.data) << where;
      }
      if (!s.passing) check_picture(where, s.pieces);
      seen.push_back(s.page);
    }
  }

  kovo_testkit::TempDir dir;
  engine::App app;
  std::vector<K> seen;
};

struct Road {
  const char* name;
  std::vector<Step> steps;
  // Where the road ends when it leaves the menus.
  std::optional<kovo_game::Screen> ends = std::nullopt;
  // The road starts on the map of a running career with a full crew, as a continued career does.
  bool on_the_map = false;
  // The road starts where the menus come back after a match that left the world so.
  void (*after_match)(engine::World&) = nullptr;
  // What the road leaves in the story.
  void (*leaves)(const kovo_game::story::Story&) = nullptr;
};

// The crew of the premade career: his baller and the two mates picked.
void crew_stored(const kovo_game::story::Story& story) {
  EXPECT_EQ(story.crew.size(), 3u);
  EXPECT_NE(story.crew_team.name, "");
}

// The created team of five under the default names, beside the fixture's.
void team_stored(const kovo_game::story::Story& story) {
  ASSERT_EQ(story.created_teams.size(), 2u);
  EXPECT_EQ(story.created_teams[1].city + " " + story.created_teams[1].name, "NEW YORK BALLERS");
  // Five different players, one from each tile of the grid's first row.
  std::vector<std::uint16_t> roster(story.created_teams[1].roster.begin(),
                                    story.created_teams[1].roster.end());
  std::sort(roster.begin(), roster.end());
  EXPECT_EQ(std::unique(roster.begin(), roster.end()), roster.end());
}

// The offer's first player takes the third place of the crew.
void offer_taken(const kovo_game::story::Story& story) {
  EXPECT_EQ(story.crew, (std::vector<std::uint16_t>{100, 101, 5}));
}

// The created baller joins the first team of the grid as its sixth man.
void joiner_taken(const kovo_game::story::Story& story) {
  ASSERT_EQ(story.sixth_men.size(), 1u);
  EXPECT_EQ(story.sixth_men[0].team, 0u);
  EXPECT_EQ(story.sixth_men[0].player, kovo_sim::career::story::kFirstCreatedPlayer);
}

// A running career with a full crew, left on the main menu for a match.
void career_match(engine::World& world) {
  auto& story = world.resource_mut<kovo_game::story::Save>().story;
  (void)story.start_career(0, 100);
  story.crew = {100, 101, 102};
  world.resource_mut<Menus>().stack = {Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 0}};
}

// A game of New York's tournament (event 2) won, two players offered to the crew.
void update_offered(engine::World& world) {
  career_match(world);
  world.resource_mut<Menus>().offer_update(2, {5, 6});
}

// The league cleared while holding team 40, on whose roster the created baller of slot 0 plays.
void league_cleared(engine::World& world) {
  career_match(world);
  auto& disc = world.resource_mut<kovo_game::setup::Disc>();
  disc.teams[40].players[0] = kovo_sim::career::story::kFirstCreatedPlayer;
  world.resource_mut<kovo_game::story::Save>().story.league_held = 40;
  world.resource_mut<Menus>().return_page = Page::congratulations(0);
}

using A = Act;

const std::vector<Road> kRoads{
    {"pick-up",
     {{A::Start, K::MainMenu, 0},
      {A::Ok, K::PlayIt, 0},
      {A::Ok, K::Difficulty, 1},
      {A::Ok, K::ChooseSides},
      {A::Right, K::ChooseSides, std::nullopt, By::Keys},
      {A::Left, K::ChooseSides, std::nullopt, By::Pad},
      {A::Ok, K::EnterNames},
      {A::Down, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::ChooseTeam},
      {A::Down, K::ChooseTeam, std::nullopt, By::Pad},
      {A::Ok, K::ChooseTeam},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Up, K::ChooseCourt},
      {A::Ok, K::CourtConfirm},
      {A::Down, K::CourtConfirm, 1},
      {A::Ok, K::MyRules, 0},
      {A::Back, K::RulesCancelAsk, 1},
      {A::Ok, K::MyRules},
      {A::Up, K::MyRules, 4},
      {A::Ok, K::MyRules, std::nullopt, By::Both, true}},
     kovo_game::Screen::Loading},
    {"league",
     {{A::Start, K::MainMenu, 0},
      {A::Ok, K::PlayIt, 0},
      {A::Down, K::PlayIt, 1},
      {A::Ok, K::Difficulty},
      {A::Ok, K::EnterNames},
      {A::Down, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::LeagueTeam},
      {A::Ok, K::LeagueChallenge},
      {A::Ok, K::LeagueRegion},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers},
      {A::Ok, K::ChoosePlayers, std::nullopt, By::Both, true}},
     kovo_game::Screen::Loading},
    {"lesson",
     {{A::Start, K::MainMenu, 0},
      {A::Ok, K::PlayIt, 0},
      {A::Up, K::PlayIt, 3},
      {A::Ok, K::EnterNames},
      {A::Down, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::EnterNames},
      {A::Ok, K::School, std::nullopt, By::Both, true}},
     kovo_game::Screen::Loading},
    {"extras",
     {{A::Start, K::MainMenu, 0},
      {A::Up, K::MainMenu, 5},
      {A::Ok, K::Extras, 0},
      {A::Ok, K::WhatsNew, 0},
      {A::Back, K::Extras, 0},
      {A::Down, K::Extras, 1},
      {A::Ok, K::MoveGallery},
      {A::Back, K::Extras, 1},
      {A::Down, K::Extras, 2},
      {A::Ok, K::Spotlight, 0},
      {A::Back, K::Extras, 2},
      // Back on the main menu afresh: the cursor starts on the first row.
      {A::Back, K::MainMenu, 0},
      {A::Up, K::MainMenu, 5},
      {A::Up, K::MainMenu, 4},
      {A::Ok, K::HighScores, 1},
      {A::Back, K::MainMenu, 0}}},
    {"career",
     {{A::Start, K::MainMenu, 0},
      {A::Ok, K::PlayIt, 0},
      {A::Down, K::PlayIt, 1},
      {A::Down, K::PlayIt, 2},
      {A::Ok, K::Difficulty},
      {A::Ok, K::ChooseBaller, 0},
      {A::Ok, K::CareerSlot, 0},
      {A::Down, K::CareerSlot, 1},
      {A::Down, K::CareerSlot, 2},
      {A::Ok, K::PremadeBaller, 0},
      {A::PageRight, K::PremadeBaller, 1},
      {A::Ok, K::PremadeAsk, 2},
      {A::Up, K::PremadeAsk, 1},
      {A::Up, K::PremadeAsk, 0},
      {A::Ok, K::CareerTeam},
      // The crew: the intro, two mates, the hometown and name as they stand, the first logo.
      {A::Ok, K::CareerTeam},
      {A::Ok, K::CareerTeam},
      {A::Right, K::CareerTeam},
      {A::Ok, K::CareerTeam},
      {A::Start, K::CareerTeam},
      {A::Start, K::CareerTeam},
      // The crew is stored: the save dialog shows over the page, which then closes.
      {A::Ok, K::CareerTeam},
      {A::Save, K::CityMap}},
     std::nullopt,
     false,
     nullptr,
     crew_stored},
    {"wizard", {{A::Start, K::MainMenu, 0},  {A::Ok, K::PlayIt, 0},          {A::Down, K::PlayIt, 1},
                {A::Down, K::PlayIt, 2},     {A::Ok, K::Difficulty},         {A::Ok, K::ChooseBaller, 0},
                {A::Ok, K::CareerSlot, 0},   {A::Ok, K::BallerWizard},       {A::Back, K::BallerAsk},
                {A::Ok, K::BallerWizard},    {A::Ok, K::BallerWizard},       {A::Ok, K::BallerWizard},
                {A::Ok, K::BallerWizard},    {A::Ok, K::BallerWizard},       {A::Ok, K::BallerWizard},
                {A::Ok, K::BallerWizard},    {A::Start, K::BallerWizard},    {A::Start, K::BallerWizard},
                {A::Ok, K::BallerWizardAsk}, {A::Up, K::BallerWizardAsk, 1}, {A::Up, K::BallerWizardAsk, 0},
                {A::Ok, K::BallerWizardAsk}, {A::Save, K::CareerTeam}}},
    {"my-team",
     {{A::Start, K::MainMenu, 0},
      {A::Down, K::MainMenu, 1},
      {A::Ok, K::MyTeam, 0},
      {A::Ok, K::CreateABaller, 0},
      {A::Ok, K::BallerSlot, 0},
      {A::Back, K::CreateABaller, 0},
      // The created baller of slot 0: his editor, then his moves.
      {A::Ok, K::BallerSlot, 0},
      {A::Ok, K::BallerEditor},
      {A::Start, K::BallerAsk, 1},
      {A::Up, K::BallerAsk, 0},
      // He is committed as he stands; the save dialog shows over the question.
      {A::Ok, K::BallerAsk, 0},
      {A::Save, K::CreateABaller, 0},
      {A::Ok, K::BallerSlot, 0},
      {A::Down, K::BallerSlot, 1},
      {A::Ok, K::EditMoves, 0},
      {A::Ok, K::MoveList, 0},
      {A::Ok, K::MoveAsk},
      {A::Back, K::MoveList},
      {A::Back, K::EditMoves},
      // The slots are left by Escape or the pad's Start; the baller is committed unchanged.
      {A::Back, K::CreateABaller, 0, By::Keys},
      {A::Start, K::CreateABaller, 0, By::Pad},
      {A::Back, K::MyTeam, 0},
      {A::Down, K::MyTeam, 1},
      {A::Ok, K::TeamWizard},
      // Back with nothing picked asks whether to leave; "No" stays.
      {A::Back, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      // Five players, the hometown and name as they stand, the first logo, the save question.
      {A::Ok, K::TeamWizard},
      {A::Right, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      {A::Right, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      {A::Right, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      {A::Right, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      {A::Start, K::TeamWizard},
      {A::Start, K::TeamWizard},
      {A::Ok, K::TeamWizard},
      // "YES": the team is stored; the save dialog shows over the page, which then closes.
      {A::Ok, K::TeamWizard},
      // Back on My Team afresh: the cursor starts on the first row.
      {A::Save, K::MyTeam, 0}},
     std::nullopt,
     false,
     nullptr,
     team_stored},
    {"rewards",
     {{A::Start, K::MainMenu, 0},
      {A::Down, K::MainMenu, 1},
      {A::Down, K::MainMenu, 2},
      {A::Ok, K::Rewards},
      // The development-points tab, two to the left; its card is bought for a baller.
      {A::PageLeft, K::Rewards},
      {A::PageLeft, K::Rewards},
      {A::Ok, K::RewardAsk, 0},
      {A::Ok, K::DevelopmentAsk},
      {A::Back, K::Rewards},
      {A::Back, K::MainMenu, 0, By::Keys},
      {A::Start, K::MainMenu, 0, By::Pad}}},
    {"city",
     {{A::Ok, K::City, std::nullopt},
      // The sample disc has no event intros: the page is its backdrop.
      {A::Ok, K::CityEvent, std::nullopt, By::Both, false, false},
      {A::Back, K::City},
      {A::Back, K::CityMap},
      {A::PageRight, K::YourTeam, 0},
      {A::Back, K::CityMap}},
     std::nullopt,
     true},
    {"settings", {{A::Start, K::MainMenu, 0},  {A::Up, K::MainMenu, 5},     {A::Up, K::MainMenu, 4},
                  {A::Up, K::MainMenu, 3},     {A::Ok, K::Options, 0},      {A::Down, K::Options, 1},
                  {A::Down, K::Options, 2},    {A::Down, K::Options, 3},    {A::Down, K::Options, 4},
                  {A::Down, K::Options, 5},    {A::Down, K::Options, 6},    {A::Down, K::Options, 7},
                  {A::Down, K::Options, 8},    {A::Down, K::Options, 9},    {A::Down, K::Options, 10},
                  {A::Down, K::Options, 11},   {A::Down, K::Options, 12},   {A::Down, K::Options, 13},
                  {A::Ok, K::PcSettings, 0},   {A::Down, K::PcSettings, 1}, {A::Down, K::PcSettings, 2},
                  {A::Down, K::PcSettings, 3}, {A::Down, K::PcSettings, 4}, {A::Ok, K::OnlineMenu, 0},
                  {A::Down, K::OnlineMenu, 1}, {A::Down, K::OnlineMenu, 2}, {A::Down, K::OnlineMenu, 3},
                  {A::Ok, K::Matches, 0},      {A::Back, K::OnlineMenu, 3}, {A::Back, K::PcSettings, 4},
                  {A::Down, K::PcSettings, 5}, {A::Down, K::PcSettings, 6}, {A::Ok, K::CreatedTeams, 0},
                  {A::Ok, K::TeamEditor, 0},   {A::Down, K::TeamEditor, 1}, {A::Down, K::TeamEditor, 2},
                  {A::Down, K::TeamEditor, 3}, {A::Ok, K::ChooseAPlayer},   {A::Back, K::TeamEditor, 3},
                  {A::Back, K::CreatedTeams},  {A::Back, K::PcSettings, 6}, {A::Down, K::PcSettings, 7},
                  {A::Ok, K::Options, 13}}},
    {"options",
     {{A::Start, K::MainMenu, 0},
      {A::Down, K::MainMenu, 1},
      {A::Down, K::MainMenu, 2},
      {A::Down, K::MainMenu, 3},
      {A::Ok, K::Options, 0},
      {A::Down, K::Options, 1},
      {A::Ok, K::ControllerLayout},
      {A::Second, K::Controls, 0},
      {A::Ok, K::ControllerLayout},
      {A::Back, K::Options, 1},
      {A::Down, K::Options, 2},
      {A::Ok, K::GameData, 0},
      {A::Down, K::GameData, 1},
      {A::Down, K::GameData, 2},
      {A::Ok, K::DeleteList, 0},
      {A::Ok, K::DeleteAsk},
      {A::Back, K::DeleteList},
      {A::Back, K::GameData, 2},
      {A::Back, K::Options, 2},
      {A::Down, K::Options, 3},
      {A::Ok, K::Trax, 0},
      {A::Down, K::Trax, 1},
      {A::Right, K::Trax, 1},
      {A::Back, K::TraxAsk, 1},
      {A::Ok, K::Trax},
      {A::Back, K::TraxAsk, 1},
      {A::Up, K::TraxAsk, 0},
      {A::Ok, K::Options, 3},
      {A::Second, K::Credits},
      // The sample disc has no credits to roll.
      {A::Ok, K::CreditsRoll, std::nullopt, By::Both, false, false},
      {A::Wait, K::CreditsRoll, std::nullopt, By::Both, false, false},
      {A::Back, K::Options, 3},
      {A::Up, K::Options, 2},
      {A::Up, K::Options, 1},
      {A::Up, K::Options, 0},
      {A::Right, K::Options, 0},
      {A::Back, K::OptionsCancelAsk, 1},
      {A::Ok, K::Options, 0},
      {A::Back, K::OptionsCancelAsk, 1},
      {A::Up, K::OptionsCancelAsk, 0},
      {A::Ok, K::MainMenu, 0}}},
    {"after-match",
     {{A::Wait, K::UpdateTeam, 0},
      stage(A::Ok, 1, 0),
      stage(A::Back, 4, 1),
      stage(A::Up, 4, 0),
      stage(A::Ok, 1, 0),
      stage(A::Ok, 2, 0),
      // The crew positions sit on a grid: down goes to the third.
      stage(A::Down, 2, 2),
      stage(A::Ok, 3, 1),
      stage(A::Back, 2, 2),
      stage(A::Ok, 3, 1),
      stage(A::Up, 3, 0),
      // He joins: the save dialog shows over the page, which then closes onto the bracket.
      stage(A::Ok, 3, 0),
      {A::Save, K::Tournament, 0, By::Both, false, true, 2},
      {A::Down, K::Tournament, 1},
      {A::Down, K::Tournament, 2},
      {A::Ok, K::City, std::nullopt, By::Both, false, true, 0},
      {A::Back, K::CityMap}},
     std::nullopt,
     false,
     update_offered,
     offer_taken},
    {"league-won",
     {{A::Wait, K::Congratulations, 0, By::Both, false, true, 0},
      {A::Ok, K::JoinTeam, 0},
      // The join question: "No" keeps the player waiting, "Yes" takes him.
      {A::Ok, K::JoinTeam, 0},
      {A::Ok, K::JoinTeam, 0},
      {A::Ok, K::JoinTeam, 0},
      {A::Up, K::JoinTeam, 0},
      {A::Ok, K::JoinTeam, 0},
      {A::Save, K::MainMenu}},
     std::nullopt,
     false,
     league_cleared,
     joiner_taken},
};

// Every page is on some road, walked by the keyboard and by a pad alike.
TEST(Walk, RoadsReachEveryPage) {
  for (const By device : {By::Keys, By::Pad}) {
    std::array<bool, kPageKinds> reached{};
    reached[static_cast<std::size_t>(K::Title)] = true;  // each road starts there
    for (const Road& road : kRoads)
      for (const Step& step : road.steps)
        if (step.by == By::Both || step.by == device) reached[static_cast<std::size_t>(step.page)] = true;
    for (std::size_t kind = 0; kind < kPageKinds; ++kind)
      EXPECT_TRUE(reached[kind]) << kovo_game::menu::name(static_cast<K>(kind))
                                 << (device == By::Keys ? " by keys" : " by pad");
  }
}

class Roads : public MenuWalk, public testing::WithParamInterface<std::tuple<std::size_t, bool>> {};

TEST_P(Roads, ReachTheirPages) {
  const auto [index, by_pad] = GetParam();
  const Road& road = kRoads[index];
  std::optional<engine::Entity> pad;
  if (by_pad) {
    pad = app.world().spawn(engine::Gamepad{});
    app.update();
  }
  ASSERT_EQ(top().page.kind, K::Title);
  check_picture("title");
  if (road.on_the_map) {
    auto& story = app.world().resource_mut<kovo_game::story::Save>().story;
    (void)story.start_career(0, 100);
    story.crew = {100, 101, 102};
    app.world().resource_mut<Menus>().stack = {Entry{Page(K::Title), 0}, Entry{Page(K::MainMenu), 0},
                                               Entry{Page(K::PlayIt), 2}, Entry{Page(K::ChooseBaller), 0},
                                               Entry{Page(K::CityMap), 0}};
    app.update();
    kovo_game_test::settle(app);
  }
  if (road.after_match != nullptr) {
    road.after_match(app.world());
    app.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Loading);
    app.update();
    app.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Menu);
    app.update();
    app.update();
    kovo_game_test::settle(app);
  }
  walk(road.steps, pad, road.name);
  if (road.leaves != nullptr) road.leaves(app.world().resource<kovo_game::story::Save>().story);
  if (road.ends) {
    // A page that acts on its first frame acts once its change has ended; the switch it asks for
    // plays the change to the loading screen, which enters the next state when it ends.
    for (int i = 0; i < 3; ++i) app.update();
    kovo_game_test::settle(app);
    const auto* next = app.world().find_resource<engine::NextState<kovo_game::Screen>>();
    const auto& state = app.world().resource<engine::State<kovo_game::Screen>>();
    EXPECT_TRUE(state.get() == *road.ends || (next != nullptr && next->pending() == *road.ends)) << road.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Walk, Roads,
                         testing::Combine(testing::Range<std::size_t>(0, kRoads.size()), testing::Bool()),
                         [](const auto& info) {
                           std::string n = kRoads[std::get<0>(info.param)].name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n + (std::get<1>(info.param) ? "_pad" : "_keys");
                         });

}  // namespace
}  // namespace menu_walk_test

// The career's pages walked to by scripted keys over the test kit's career disc, in a headless
// 640 x 480 window on the manual clock: the menus' own plugin navigates and draws, the start-up's
// readers load the art, and screenshots are read back pixel by pixel (career_*.png where
// KOVO_TEST_SHOTS names a folder).
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/draw/screenshot.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/menu/draw/baller_preview.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/pages/baller/art.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/shell/script.hpp"
#include "kovo_game/tests/walk_support.hpp"
#include "kovo_render/figures/player.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace career_walk_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using engine::KeyCode;
using kovo_game_test::Rgb;
constexpr auto at = kovo_game_test::rgb_at;

Rgb rgb(const std::array<std::uint8_t, 3>& c) { return {c[0], c[1], c[2]}; }

class CareerWalk : public testing::Test {
 protected:
  // The client's menus over the career disc, starting on the title page with `story`.
  void start(kovo_game::story::Story story) {
    engine_sdl_test::add_devices(app, 640.0f, 480.0f);
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.with_career();
    auto disc = kovo_game::setup::Disc::read(sample.open());
    ASSERT_TRUE(disc.has_value()) << disc.error().to_string();
    ASSERT_EQ(disc->players.size(), 244u);
    app.insert_resource(std::move(*disc));
    kovo_game::story::Save save;
    save.path = dir.path() / "save.dat";
    save.story = std::move(story);
    app.insert_resource(std::move(save));
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::pads::PadNav{});
    app.insert_resource(kovo_game::ScriptedKeys{{}, true});
    app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugin(MenuPlugin{});
    app.add_plugin(kovo_game::transition::TransitionPlugin{});
    namespace g = kovo_game;
    app.add_systems(engine::Startup, engine::group(g::art::start, g::look::start, g::bracket_view::start,
                                                   g::portraits::start, g::cab_view::start));
    app.update();
    ASSERT_NE(app.world().find_resource<kovo_game::look::Look>(), nullptr);
    ASSERT_NE(app.world().find_resource<kovo_game::bracket_view::ScreenArt>(), nullptr);
  }
  // One scripted press, then frames enough for the page it opens to be drawn.
  void key(KeyCode k) {
    app.world().resource_mut<kovo_game::ScriptedKeys>().keys.push_back({0.0f, k, 0.0f});
    for (int f = 0; f < 3; ++f) app.update();
    kovo_game_test::settle(app);
  }
  [[nodiscard]] const Entry& top() { return app.world().resource<Menus>().top(); }
  engine::Image shoot(const std::string& name) {
    auto shot = std::make_shared<engine::Image>();
    app.world().spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    app.update();
    if (const auto file = kovo_testkit::shot_path("career_" + name + ".png"))
      (void)engine::write_png(*file, *shot);
    return *shot;
  }

  kovo_testkit::TempDir dir;
  engine::App app;
};

// A career in slot 0 whose crew of three is picked: the title, the main menu, the play menu's
// career row, the difficulty, the slot list and the slot's first row lead to the map; its first
// row opens New York; a tournament game played there brings the menus back onto its bracket.
TEST_F(CareerWalk, TheMapACityAndABracket) {
  kovo_game::story::Story story;
  ASSERT_TRUE(story.start_career(0, 234));
  story.crew = {234, 0, 2};
  start(std::move(story));
  ASSERT_EQ(top().page, Page(K::Title));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::MainMenu));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::PlayIt));
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowDown);
  ASSERT_EQ(top().cursor, 2u);
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::Difficulty));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page(K::ChooseBaller));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::career_slot(0));
  key(KeyCode::Enter);  // continue the career
  ASSERT_EQ(top().page, Page(K::CityMap));

  const engine::Image map = shoot("map");
  ASSERT_EQ(map.width, 640u);
  // The map picture at (120, 113), and over it New York's landmark (its picture, 38 x 27 from
  // picture 15, 20 right of the anchor at (470, 300)).
  EXPECT_EQ(at(map, 130, 122), rgb(kovo_testkit::kSampleMapColour));
  EXPECT_EQ(at(map, 509, 315), rgb(kovo_testkit::sample_screen_colour(15)));

  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::city(0));
  const engine::Image city = shoot("city");
  // The blue box and the first row's rule, and the selected open game's tile (picture 0's cut
  // over the tile at 195 right of the row's anchor (300, 110)).
  const Rgb blue{60, 69, 162};
  EXPECT_EQ(at(city, 274, 72), blue);
  EXPECT_EQ(at(city, 400, 140), blue);
  EXPECT_EQ(at(city, 500, 93), rgb(kovo_testkit::sample_screen_colour(0)));
  EXPECT_NE(at(city, 130, 122), rgb(kovo_testkit::kSampleMapColour));  // the map is gone

  // Back from a game of New York's tournament (event 2) the menus rebuild the road to it.
  app.world().resource_mut<Menus>().return_page = Page::tournament(2);
  app.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Loading);
  app.update();
  app.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Menu);
  app.update();
  app.update();
  ASSERT_EQ(top().page, Page::tournament(2));
  const Stack& stack = app.world().resource<Menus>().stack;
  ASSERT_GE(stack.size(), 3u);
  EXPECT_EQ(stack[stack.size() - 2].page, Page::city(0));
  const engine::Image bracket = shoot("bracket");
  // The first game's plates (picture 2's cut, whose colour no recolour touches) at (12, 64) and
  // (12, 100), 125 x 32.
  const Rgb plate = rgb(kovo_testkit::sample_screen_colour(2));
  EXPECT_EQ(at(bracket, 130, 90), plate);
  EXPECT_EQ(at(bracket, 130, 126), plate);
}

// A fresh story: the career row's first empty slot opens the creation wizard for the first free
// identity of a career's baller, 6 (roster record 240), whose steps are
// confirmed in turn, the first name kept and the last one typed, up to the question that commits
// the baller and starts the career on the map, the crew page over it.
TEST_F(CareerWalk, TheWizardFromTheCareerSlotPageCommitsTheBaller) {
  start(kovo_game::story::Story{});
  // The disc's created-player parts hold no models: the preview dresses the first stock player's
  // figure, which the disc has, in their place.
  auto& disc = app.world().resource_mut<kovo_game::setup::Disc>();
  const kovo_assets::db::Player stock = disc.players[0];
  app.insert_resource(kovo_game::ballers::PreviewLoader{
      [stock](kovo_assets::iso::Iso& iso, const kovo_render::player::Choice& choice) {
        kovo_render::player::Choice shown = choice;
        shown.record = stock;
        return kovo_render::player::PlayerAssets::load(iso, shown);
      }});
  for (int i = 0; i < 2; ++i) key(KeyCode::Enter);  // the title, the main menu
  key(KeyCode::ArrowDown);
  key(KeyCode::ArrowDown);
  key(KeyCode::Enter);
  key(KeyCode::Enter);  // the difficulty
  ASSERT_EQ(top().page, Page(K::ChooseBaller));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::career_slot(0));
  key(KeyCode::Enter);  // an empty slot's first row: a new baller
  ASSERT_EQ(top().page, Page::baller_wizard(6, 0));

  const engine::Image body = shoot("wizard_body");
  // The step's green panel box, and the preview: the page's backdrop through the picture's
  // transparent corner, the model in its middle.
  const Rgb green{64, 192, 64};
  EXPECT_EQ(at(body, 606, 432), green);
  const auto [br, bg, bb] = kovo_testkit::sample_backdrop_colour(backdrop_of(
      top().page, app.world().resource<Menus>(), app.world().resource<kovo_game::story::Save>().story));
  const Rgb backdrop{br, bg, bb};
  EXPECT_EQ(at(body, 70, 138), backdrop);
  std::size_t model = 0;
  for (std::uint32_t y = 134; y < 406; y += 2)
    for (std::uint32_t x = 66; x < 265; x += 2) model += at(body, x, y) != backdrop ? 1 : 0;
  EXPECT_GT(model, 50u);
  // The step's list rows from (330, 230), 20 apart: the cursor's first row lit, the rest not.
  const Rgb lit_row = kovo_game_test::kLitRow, row = kovo_game_test::kRow;
  EXPECT_GT(kovo_game_test::pixels_of(body, 330, 230, 400, 240, lit_row), 0u);
  EXPECT_GT(kovo_game_test::pixels_of(body, 330, 250, 400, 310, row), 0u);
  EXPECT_EQ(kovo_game_test::pixels_of(body, 330, 250, 400, 310, lit_row), 0u);

  // Body, face, hair, facial hair, clothes and skills; then the two names.
  for (std::uint64_t step = 0; step < 6; ++step) {
    ASSERT_EQ(top().page, Page::baller_wizard(6, step));
    if (step == 5) {
      // The skills step: each row's meter, the test kit's plain bar frame (70, 70, 110) with the
      // level 0 fill (30, 30, 30) along its foot, the first at (420, 230).
      const engine::Image skills = shoot("wizard_skills");
      EXPECT_EQ(at(skills, 421, 235), (Rgb{70, 70, 110}));
      EXPECT_EQ(at(skills, 430, 248), (Rgb{30, 30, 30}));
      EXPECT_EQ(at(skills, 430, 252), green);
    }
    key(KeyCode::Enter);
  }
  ASSERT_EQ(top().page, Page::baller_wizard(6, 6));
  const engine::Image naming = shoot("wizard_name");
  EXPECT_EQ(at(naming, 606, 432), green);
  key(KeyCode::Enter);  // the first name as it stands
  ASSERT_EQ(top().page, Page::baller_wizard(6, 7));
  for (const KeyCode k : {KeyCode::KeyA, KeyCode::KeyC, KeyCode::KeyE, KeyCode::Enter}) key(k);
  ASSERT_EQ(top().page, Page::baller_wizard(6, 8));
  key(KeyCode::Enter);
  ASSERT_EQ(top().page, Page::baller_wizard_ask(6));
  key(KeyCode::ArrowUp);
  key(KeyCode::ArrowUp);
  key(KeyCode::Enter);  // YES
  // The save dialog shows over the question; each of its questions is answered yes until the
  // story is written and the menus move on.
  const auto dialog = [&] {
    return app.world().resource<kovo_game::card::Card>().flow.state != kovo_game::card::kClosed;
  };
  for (int answer = 0; answer < 6 && dialog(); ++answer) {
    for (int f = 0; f < 200 && dialog(); ++f) app.update();
    if (!dialog()) break;
    key(KeyCode::ArrowUp);
    key(KeyCode::Enter);
  }
  ASSERT_FALSE(dialog()) << static_cast<int>(app.world().resource<kovo_game::card::Card>().flow.shows);
  app.update();
  EXPECT_TRUE(std::filesystem::exists(app.world().resource<kovo_game::story::Save>().path));

  const auto& story = app.world().resource<kovo_game::story::Save>().story;
  ASSERT_EQ(story.ballers.size(), 1u);
  EXPECT_EQ(story.ballers[0].slot, 6u);
  EXPECT_EQ(story.ballers[0].first_name, "PLAYER");
  EXPECT_EQ(story.ballers[0].last_name, "ACE");
  const auto career = story.career_at(0);
  ASSERT_TRUE(career);
  EXPECT_EQ(career->crew, (std::vector<std::uint16_t>{240}));
  const auto& record = app.world().resource<kovo_game::setup::Disc>().players[240];
  EXPECT_EQ(record.firstName, "PLAYER");
  EXPECT_EQ(record.lastName, "ACE");
  // His career opens on the map, with the crew to pick first.
  EXPECT_EQ(top().page, Page(K::CareerTeam));
  const Stack& stack = app.world().resource<Menus>().stack;
  ASSERT_GE(stack.size(), 2u);
  EXPECT_EQ(stack[stack.size() - 2].page, Page(K::CityMap));
}

}  // namespace
}  // namespace career_walk_test

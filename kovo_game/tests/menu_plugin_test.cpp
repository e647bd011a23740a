#include <string>

#include "engine/app.hpp"
#include "engine/state.hpp"
#include "kovo_game/attract.hpp"
#include "kovo_game/ballers/editing.hpp"
#include "kovo_game/ballers/preview.hpp"
#include "kovo_game/ballers/rows.hpp"
#include "kovo_game/menu/plugin.hpp"
#include "kovo_game/pads.hpp"
#include "kovo_game/run.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/transition.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kovo_game::menu;
using K = PageKind;
using kovo_game_test::plain;

Entry at(Page page, std::uint64_t cursor = 0) { return Entry{page, cursor}; }

const Stack kHome{at(plain(K::Title)), at(plain(K::MainMenu), 1)};

TEST(MenuEntry, TheRoadBackToTheReturnPageIsRebuilt) {
  namespace career = kovo_sim::career::story;
  const auto city_cursor = [](std::uint8_t event) {
    const auto events = career::city_events(career::city_of(event));
    return static_cast<std::uint64_t>(std::find(events.begin(), events.end(), event) - events.begin());
  };
  Stack deep = kHome;
  deep.push_back(at(plain(K::PlayIt), 1));
  // A lesson returns to the play menu on its School row.
  EXPECT_EQ(entered_stack(deep, plain(K::PlayIt), std::nullopt, false),
            (Stack{at(plain(K::Title)), at(plain(K::MainMenu), 1), at(plain(K::PlayIt), 3)}));
  // Update Team after a tournament event goes through the city and its bracket.
  const Stack career_road{at(plain(K::PlayIt), 2), at(plain(K::Difficulty), 2), at(plain(K::ChooseBaller)),
                          at(plain(K::CityMap))};
  for (const std::uint8_t event : {5, 4}) {
    UpdateTeam offer;
    offer.event = event;
    Stack want = kHome;
    want.insert(want.end(), career_road.begin(), career_road.end());
    want.push_back(at(Page::city(career::city_of(event)), city_cursor(event)));
    if (event == 5) want.push_back(at(Page::tournament(5)));
    want.push_back(at(Page::update_team(0)));
    EXPECT_EQ(entered_stack(deep, Page::update_team(0), offer, false), want) << int{event};
  }
  EXPECT_EQ(entered_stack(deep, Page::congratulations(0), std::nullopt, false),
            (Stack{at(plain(K::Title)), at(plain(K::MainMenu), 1), at(plain(K::LeagueChallenge)),
                   at(Page::congratulations(0))}));
  EXPECT_EQ(entered_stack(deep, std::nullopt, std::nullopt, false), kHome);
}

TEST(MenuEntry, TheTitlePageAndAnOnlinePickKeepTheStack) {
  const Stack title{at(plain(K::Title))};
  EXPECT_EQ(entered_stack(title, plain(K::PlayIt), std::nullopt, false), title);
  Stack pick = kHome;
  pick.push_back(at(plain(K::OnlineMenu)));
  pick.push_back(at(Page::choose_team(1)));
  EXPECT_EQ(entered_stack(pick, plain(K::PlayIt), std::nullopt, true), pick);
}

TEST(MenuCheats, TheyAreClearedOncePerArrivalAtTheMainMenu) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(Menus{});
  app.insert_resource(kovo_game::cheats::Settings{});
  app.add_systems(engine::Update, reset_cheats_at_home);
  auto& menus = app.world().resource_mut<Menus>();
  auto words = [&]() -> auto& { return app.world().resource_mut<kovo_game::cheats::Settings>().words; };
  words()[12] = 1;
  app.update();  // the title page
  EXPECT_EQ(words()[12], 1u);
  menus.stack.push_back(at(plain(K::MainMenu)));
  app.update();
  EXPECT_EQ(words()[12], 0u);
  words()[12] = 1;  // switched on while the main menu stays on top
  app.update();
  EXPECT_EQ(words()[12], 1u);
  menus.stack.push_back(at(plain(K::Options)));
  app.update();
  menus.stack.pop_back();
  app.update();
  EXPECT_EQ(words()[12], 0u);
}

struct FilmRig {
  Menus menus;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Story story;
  std::optional<std::string> path() { return film_room_path(menus, disc, story); }
};

TEST(MenuFilmRoom, MovePagesPlayTheMovesClip) {
  FilmRig rig;
  for (const std::int16_t n : {12, -1, 7}) {
    kovo_assets::db::Move m;
    m.column2 = n;
    rig.disc.moves.push_back(m);
  }
  rig.menus.stack.push_back(at(Page::edit_moves(1)));
  EXPECT_EQ(rig.path(), std::nullopt);  // no preview asked for
  rig.menus.moves_state.preview = true;
  const std::vector<std::pair<std::uint16_t, std::optional<std::string>>> cases{
      {0, "/MOVIES/FILMROOM/XMT0012.NFX"},
      {1, "/MOVIES/FILMROOM/TEMP.NFX"},
      {2, "/MOVIES/FILMROOM/XMT0007.NFX"},
      {3, std::nullopt}};
  for (const auto& [move, path] : cases) {
    rig.menus.moves_state.preview_move = move;
    EXPECT_EQ(rig.path(), path) << move;
  }
}

TEST(MenuFilmRoom, OtherPagesPlayTheirScreensLoop) {
  FilmRig rig;
  EXPECT_EQ(rig.path(), std::nullopt);  // the title page's screen has no loop
  rig.menus.stack.push_back(at(plain(K::MainMenu)));
  EXPECT_EQ(rig.path(), "/MOVIES/XLP0005.NFX");
  rig.menus.stack.push_back(at(plain(K::YourTeam)));  // no screen at all
  EXPECT_EQ(rig.path(), std::nullopt);
  rig.menus.stack.push_back(at(plain(K::Rewards)));
  EXPECT_EQ(rig.path(), std::nullopt);  // no trophy yet
}

TEST(MenuFilmRoom, AnUnchangedPageDoesNotRestartTheMovie) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  Menus menus;
  menus.stack.push_back(at(plain(K::MainMenu)));
  app.insert_resource(menus);
  app.insert_resource(kovo_game_test::empty_disc());
  app.insert_resource(kovo_game::story::Save{});
  app.insert_resource(kovo_game::movie::FilmRoom{});
  app.add_systems(engine::Update, moves_panel);
  struct Changes {
    int n = 0;
  };
  app.insert_resource(Changes{});
  app.add_systems(engine::Update, engine::system([](engine::Res<kovo_game::movie::FilmRoom> room,
                                                    engine::ResMut<Changes> changes) {
                                    if (room.is_changed()) ++changes->n;
                                  }).after(moves_panel));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(app.world().resource<kovo_game::movie::FilmRoom>().wanted, "/MOVIES/XLP0005.NFX");
  EXPECT_EQ(app.world().resource<Changes>().n, 1);
}

}  // namespace

namespace {

TEST(MenuNameCommit, ATypedNameJoinsTheUsersAndTakesTheSeat) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  Menus menus;
  menus.typing_seat = 0;
  menus.typed_name = " ZED ";
  menus.name_entries.resize(2);
  menus.name_entries[0].state = NameEntry::kTyping;
  app.insert_resource(menus);
  kovo_game::setup::MatchSetup setup;
  setup.seats = {{kovo_game::controls::Device::keyboard(), 0}, {kovo_game::controls::Device::keyboard(), 1}};
  app.insert_resource(setup);
  app.insert_resource(kovo_game::story::Save{});
  app.insert_resource(Message{});
  kovo_game::typing::Typing typing;
  typing.finished = 1;
  app.insert_resource(typing);
  app.add_systems(engine::Update, commit_name);
  app.update();
  const auto& m = app.world().resource<Menus>();
  EXPECT_EQ(m.typing_seat, std::nullopt);
  EXPECT_EQ(m.name_entries[0].state, NameEntry::kNamed);
  EXPECT_EQ(app.world().resource<Message>().text, "Welcome, ZED");
  ASSERT_EQ(app.world().resource<kovo_game::setup::MatchSetup>().user_names.size(), 2u);
  EXPECT_EQ(app.world().resource<kovo_game::setup::MatchSetup>().user_names[0], "ZED");
  // The same name again is refused and the seat chooses again; an empty one takes the default.
  auto& again = app.world().resource_mut<Menus>();
  again.typing_seat = 1;
  again.typed_name = "zed";
  app.update();
  EXPECT_EQ(app.world().resource<Message>().text, "The name already exists.");
  EXPECT_EQ(app.world().resource<Menus>().name_entries[1].state, NameEntry::kChoosing);
  app.world().resource_mut<Menus>().typing_seat = 1;
  app.update();
  EXPECT_EQ(app.world().resource<Message>().text, "Welcome, PLAYER2");
}

}  // namespace

namespace {

// The menu plugin in a running app, with the tables the baller systems read.
struct MenuApp {
  engine::App app;
  MenuApp() {
    kovo_game_test::core_app(app, 0.01);
    auto disc = kovo_game_test::empty_disc();
    disc.players.resize(240);
    app.insert_resource(std::move(disc));
    app.insert_resource(kovo_game::story::Save{});
    app.insert_resource(kovo_game::pads::PadNav{});
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugins(MenuPlugin{}, kovo_game::transition::TransitionPlugin{},
                    kovo_game::attract::AttractPlugin{});
  }
  engine::World& world() { return app.world(); }
  kovo_game::ballers::Editing& editing() { return world().resource_mut<kovo_game::ballers::Editing>(); }
  kovo_game::ballers::Preview& preview() { return world().resource_mut<kovo_game::ballers::Preview>(); }
};

kovo_game::ballers::CreatedBaller named(std::string first, std::uint8_t slot) {
  kovo_game::ballers::CreatedBaller b;
  b.first_name = std::move(first);
  b.slot = slot;
  return b;
}

TEST(MenuPlugin, ACommittedBallerReachesHisRosterRecordOnTheNextFrame) {
  MenuApp m;
  m.app.update();
  m.editing().to_apply = named("ZED", 2);
  m.app.update();
  EXPECT_FALSE(m.editing().to_apply);
  EXPECT_EQ(m.world().resource<kovo_game::setup::Disc>().players[236].firstName, "ZED");
}

TEST(MenuPlugin, TheEditedBallersOutfitExtrasFollowTheSave) {
  MenuApp m;
  m.editing().baller = named("ZED", 0);
  kovo_game::ballers::OutfitExtras stale;
  stale.outfits = {99};
  stale.event_cleared = true;
  m.editing().extras = stale;
  m.app.update();
  const auto& extras = m.editing().extras;
  EXPECT_NE(extras, stale);
  EXPECT_EQ(extras, kovo_game::ballers::outfit_extras(*m.editing().baller,
                                                      m.world().resource<kovo_game::story::Save>().story,
                                                      m.world().resource<kovo_game::setup::Disc>().players,
                                                      m.world().resource<kovo_game::setup::Disc>().cards));
}

TEST(MenuPlugin, ThePreviewDropsItsModelWhenNoEditIsOpen) {
  MenuApp m;
  m.preview().shown = named("ZED", 0);  // a model left from an edit that has closed
  m.app.update();
  EXPECT_FALSE(m.preview().shown);
}

// The move pages show the film where the baller stands; every other page shows him.
TEST(MenuFilmRoom, TheBallerPreviewStepsAsideOnTheMovePages) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(Menus{});
  app.insert_resource(kovo_game_test::empty_disc());
  app.insert_resource(kovo_game::story::Save{});
  app.insert_resource(kovo_game::movie::FilmRoom{});
  app.insert_resource(kovo_game::ballers::Preview{});
  app.add_systems(engine::Update, moves_panel);
  const std::vector<std::pair<Page, engine::Visibility>> cases{
      {Page::edit_moves(1), engine::Visibility::Hidden},
      {plain(K::MoveList), engine::Visibility::Hidden},
      {plain(K::MoveAsk), engine::Visibility::Hidden},
      {plain(K::MoveGallery), engine::Visibility::Inherited},
      {plain(K::BallerEditor), engine::Visibility::Inherited}};
  for (const auto& [page, shown] : cases) {
    app.world().resource_mut<Menus>().stack = {at(plain(K::Title)), at(page)};
    app.update();
    EXPECT_EQ(app.world().resource<kovo_game::ballers::Preview>().image_visibility, shown) << int{page.tag()};
  }
}

}  // namespace

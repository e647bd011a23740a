/*
 * Checks the menu layer in two ways: plain functions are called on hand-built values, and menu
 * systems are run inside an engine::App one update at a time. The app tests write resources, call
 * update and read the resources back, so state carries from one update to the next and the order
 * of steps inside a test matters. A page stack is written bottom first and its last entry is the
 * page on top, which decides the film, the card picture and the screen. Every App starts from
 * kovo_game_test::core_app and then gets the resources its systems need.
 */
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/menu/draw/baller_preview.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/menu/keys/my_team_pages.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace menu_plugin_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using kovo_game_test::plain;

// Leaving the cursor out means row 0, so an expected stack built with this also states which row
// each page stands on.
Entry at(Page page, std::uint64_t cursor = 0) { return Entry{page, cursor}; }

// The two pages at the bottom of most stacks here. The main menu stands on row 1, not 0, so a
// rebuilt stack that lost its cursor would not compare equal. It is const, so tests copy it before
// pushing.
const Stack kHome{at(plain(K::Title)), at(plain(K::MainMenu), 1)};

TEST(MenuEntry, TheRoadBackToTheReturnPageIsRebuilt) {
  namespace career = kovo_sim::career::story;
  // Gives the row an event takes in its city's list, which is where the rebuilt city page should
  // have its cursor.
  const auto city_cursor = [](std::uint8_t event) {
    const auto events = career::city_events(career::city_of(event));
    return static_cast<std::uint64_t>(std::find(events.begin(), events.end(), event) - events.begin());
  };
  // The play menu is left on row 1. The rebuilt stacks show row 3 or row 2 there, so the road is
  // made afresh and the old entry is neither kept nor doubled.
  Stack deep = kHome;
  deep.push_back(at(plain(K::PlayIt), 1));
  // A lesson returns to the play menu on its School row.
  EXPECT_EQ(entered_stack(deep, plain(K::PlayIt), std::nullopt, false),
            (Stack{at(plain(K::Title)), at(plain(K::MainMenu), 1), at(plain(K::PlayIt), 3)}));
  // Update Team after a tournament event goes through the city and its bracket.
  const Stack career_road{at(plain(K::PlayIt), 2), at(plain(K::Difficulty), 2), at(plain(K::ChooseBaller)),
                          at(plain(K::CityMap))};
  // Event 5 has a bracket page between the city and Update Team and event 4 has none, so the
  // expected stacks hold nine and eight pages.
  for (const std::uint8_t event : {5, 4}) {
    UpdateTeam offer;
    offer.event = event;
    Stack want = kHome;
    want.insert(want.end(), career_road.begin(), career_road.end());
    want.push_back(at(Page::city(career::city_of(event)), city_cursor(event)));
    if (event == 5) want.push_back(at(Page::tournament(5)));
    want.push_back(at(Page::update_team(0)));
    // The event is a std::uint8_t, which a stream would print as a character, so it is widened to
    // int for the failure message.
    EXPECT_EQ(entered_stack(deep, Page::update_team(0), offer, false), want) << int{event};
  }
  // Congratulations hangs under the league challenge page, so the play menu in the old stack is
  // dropped and not built upon.
  EXPECT_EQ(entered_stack(deep, Page::congratulations(0), std::nullopt, false),
            (Stack{at(plain(K::Title)), at(plain(K::MainMenu), 1), at(plain(K::LeagueChallenge)),
                   at(Page::congratulations(0))}));
  // With no page to return to, everything above the main menu is cut off and the main menu keeps
  // its row 1.
  EXPECT_EQ(entered_stack(deep, std::nullopt, std::nullopt, false), kHome);
}

TEST(MenuEntry, TheTitlePageAndAnOnlinePickKeepTheStack) {
  const Stack title{at(plain(K::Title))};
  // A stack with only the title page stays as it is even though a return page is given, so nothing
  // is opened behind the title.
  EXPECT_EQ(entered_stack(title, plain(K::PlayIt), std::nullopt, false), title);
  Stack pick = kHome;
  pick.push_back(at(plain(K::OnlineMenu)));
  pick.push_back(at(Page::choose_team(1)));
  // The last argument is true here and false in the other calls. It makes the stack win over the
  // return page: PlayIt is asked for and the team choice still stays on top.
  EXPECT_EQ(entered_stack(pick, plain(K::PlayIt), std::nullopt, true), pick);
}

TEST(MenuCheats, TheyAreClearedOncePerArrivalAtTheMainMenu) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(Menus{});
  app.insert_resource(kovo_game::cheats::Settings{});
  app.add_systems(engine::Update, reset_cheats_at_home);
  auto& menus = app.world().resource_mut<Menus>();
  // Looks the resource up on each call and returns a reference. Without the auto& return type the
  // lambda would hand back a copy, and the writes below would never reach the app.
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
  // Another page has to be on top during an update for the next return to count as an arrival.
  // Pushing and popping between two updates would leave the system the same stack as before.
  menus.stack.push_back(at(plain(K::Options)));
  app.update();
  menus.stack.pop_back();
  app.update();
  EXPECT_EQ(words()[12], 0u);
}

// Holds the three inputs of film_room_path as plain values, so a test changes one of them and asks
// for the path again without running an app.
struct FilmRig {
  Menus menus;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Story story;
  std::optional<std::string> path() { return film_room_path(menus, disc, story); }
};

TEST(MenuFilmRoom, MovePagesPlayTheMovesClip) {
  FilmRig rig;
  // The column turns into a four-digit clip number: 12 gives XMT0012 and 7 gives XMT0007, while
  // the negative value falls back to the TEMP clip.
  for (const std::int16_t n : {12, -1, 7}) {
    kovo_assets::db::Move m;
    m.column2 = n;
    rig.disc.moves.push_back(m);
  }
  rig.menus.stack.push_back(at(Page::edit_moves(1)));
  EXPECT_EQ(rig.path(), std::nullopt);  // no preview asked for
  rig.menus.moves_state.preview = true;
  // The first number is an index into disc.moves, not a clip number. Three moves were added, so
  // index 3 is past the end and gives no path.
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
  // Pages are pushed without popping, so each expectation below also shows that only the top page
  // counts. YourTeam gives no path although the main menu with its loop lies under it.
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
  // A counter kept as a resource, so the watching system can add to it and the test can read it
  // after the updates.
  struct Changes {
    int n = 0;
  };
  app.insert_resource(Changes{});
  // Ordered after moves_panel so that a write is counted in the same update that makes it.
  app.add_systems(engine::Update, engine::system([](engine::Res<kovo_game::movie::FilmRoom> room,
                                                    engine::ResMut<Changes> changes) {
                                    if (room.is_changed()) ++changes->n;
                                  }).after(moves_panel));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(app.world().resource<kovo_game::movie::FilmRoom>().wanted, "/MOVIES/XLP0005.NFX");
  // The first update sets the path and the other two find it unchanged. A second count would mean
  // the film room was written again with the same path, which is what would restart the movie.
  EXPECT_EQ(app.world().resource<Changes>().n, 1);
}

}  // namespace
}  // namespace menu_plugin_test

namespace menu_plugin_test {
namespace {

TEST(MenuNameCommit, ATypedNameJoinsTheUsersAndTakesTheSeat) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  Menus menus;
  menus.typing_seat = 0;
  // The blanks around the name must be gone in both the greeting and the stored user name checked
  // below.
  menus.typed_name = " ZED ";
  // One entry for each of the two seats set up below, since the seat number is used as the index.
  menus.name_entries.resize(2);
  menus.name_entries[0].state = NameEntry::kTyping;
  app.insert_resource(menus);
  kovo_game::setup::MatchSetup setup;
  setup.seats = {{kovo_game::controls::Device::keyboard(), 0}, {kovo_game::controls::Device::keyboard(), 1}};
  app.insert_resource(setup);
  app.insert_resource(kovo_game::story::Save{});
  app.insert_resource(Message{});
  kovo_game::typing::Typing typing;
  // Set once for the whole test. The later commits only set typing_seat again, because a finished
  // commit empties it.
  typing.finished = 1;
  app.insert_resource(typing);
  app.add_systems(engine::Update, commit_name);
  app.update();
  const auto& m = app.world().resource<Menus>();
  EXPECT_EQ(m.typing_seat, std::nullopt);
  EXPECT_EQ(m.name_entries[0].state, NameEntry::kNamed);
  EXPECT_EQ(app.world().resource<Message>().text, "Welcome, ZED");
  // The list has a place for each seat although only seat 0 has a name yet. The size is asserted
  // first because the next line indexes into it.
  ASSERT_EQ(app.world().resource<kovo_game::setup::MatchSetup>().user_names.size(), 2u);
  EXPECT_EQ(app.world().resource<kovo_game::setup::MatchSetup>().user_names[0], "ZED");
  // The same name again is refused and the seat chooses again; an empty one takes the default.
  auto& again = app.world().resource_mut<Menus>();
  again.typing_seat = 1;
  // Differs from the stored ZED only in case, so names that differ in nothing else count as the
  // same.
  again.typed_name = "zed";
  app.update();
  EXPECT_EQ(app.world().resource<Message>().text, "The name already exists.");
  EXPECT_EQ(app.world().resource<Menus>().name_entries[1].state, NameEntry::kChoosing);
  // typed_name is not written here, so this step relies on the refused commit having emptied it.
  // Seat 1 then gets the default PLAYER2, its index plus one.
  app.world().resource_mut<Menus>().typing_seat = 1;
  app.update();
  EXPECT_EQ(app.world().resource<Message>().text, "Welcome, PLAYER2");
}

}  // namespace
}  // namespace menu_plugin_test

namespace menu_plugin_test {
namespace {

// The menu plugin in a running app, with the tables the baller systems read.
struct MenuApp {
  engine::App app;
  MenuApp() {
    kovo_game_test::core_app(app, 0.01);
    auto disc = kovo_game_test::empty_disc();
    // A created baller's record is number 234 plus his slot, so slot 2 is written to record 236.
    // The table must be long enough to hold it.
    disc.players.resize(240);
    app.insert_resource(std::move(disc));
    app.insert_resource(kovo_game::story::Save{});
    app.insert_resource(kovo_game::pads::PadNav{});
    // The app is put into the menu state, as the tests below expect the menu systems to run from
    // the first update.
    app.init_state(kovo_game::Screen::Menu);
    app.add_plugins(MenuPlugin{}, kovo_game::transition::TransitionPlugin{},
                    kovo_game::attract::AttractPlugin{});
  }
  // These look the resource up on every call, so a test can use them after an update without
  // keeping a reference.
  engine::World& world() { return app.world(); }
  kovo_game::ballers::Editing& editing() { return world().resource_mut<kovo_game::ballers::Editing>(); }
  kovo_game::ballers::Preview& preview() { return world().resource_mut<kovo_game::ballers::Preview>(); }
};

// The slot decides which roster record the baller belongs to; the fields not set here keep their
// defaults.
kovo_game::ballers::CreatedBaller named(std::string first, std::uint8_t slot) {
  kovo_game::ballers::CreatedBaller b;
  b.first_name = std::move(first);
  b.slot = slot;
  return b;
}

TEST(MenuPlugin, ACommittedBallerReachesHisRosterRecordOnTheNextFrame) {
  MenuApp m;
  // Runs once with nothing to apply, so that the update after the commit is the next frame the
  // test name speaks of.
  m.app.update();
  m.editing().to_apply = named("ZED", 2);
  m.app.update();
  // The request is used up when it is applied, so later frames do not write the record again.
  EXPECT_FALSE(m.editing().to_apply);
  EXPECT_EQ(m.world().resource<kovo_game::setup::Disc>().players[236].firstName, "ZED");
}

TEST(MenuPlugin, TheEditedBallersOutfitExtrasFollowTheSave) {
  MenuApp m;
  m.editing().baller = named("ZED", 0);
  // Values chosen to differ from the computed ones. If the two were equal, the test would pass
  // even with no refresh, and the EXPECT_NE below guards against that.
  kovo_game::ballers::OutfitExtras stale;
  stale.outfits = {99};
  stale.event_cleared = true;
  m.editing().extras = stale;
  m.app.update();
  const auto& extras = m.editing().extras;
  EXPECT_NE(extras, stale);
  // The expected value comes from the same outfit_extras call over the app's own story, players
  // and cards. The test therefore checks that the extras are refreshed, not what they contain.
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
  // The hidden pages come first, so the last two cases also show that the preview is put back
  // after it was hidden.
  for (const auto& [page, shown] : cases) {
    app.world().resource_mut<Menus>().stack = {at(plain(K::Title)), at(page)};
    app.update();
    EXPECT_EQ(app.world().resource<kovo_game::ballers::Preview>().image_visibility, shown) << int{page.tag()};
  }
}

}  // namespace
}  // namespace menu_plugin_test

namespace menu_plugin_test {
namespace {

namespace rv = kovo_game::rewards_view;

// The kind goes into group and the subject into column4, the two fields the picture choice is
// tested on; the other fields keep their defaults.
kovo_assets::db::Card reward_card(std::int16_t kind, std::int16_t subject) {
  kovo_assets::db::Card c;
  c.group = kind;
  c.column4 = subject;
  return c;
}

TEST(MenuRewardCard, TheEnlargedCardsSheetsFollowItsKindAndSubject) {
  struct Case {
    std::int16_t kind, subject;
    std::size_t front;
    // Optional because picture 0 is a real back, as for subject 66, and has to be told apart from
    // having none.
    std::optional<std::size_t> back;
  };
  // Subject 20 appears under three kinds to show that the subject alone does not decide: kind 0
  // gives front 20 and back 19, kind 2 the same front with no back, and kind 4 front 74. A
  // negative subject takes front 0.
  const std::vector<Case> cases{{0, 103, 73, 34},
                                {1, 70, 42, 4},
                                {0, 20, 20, 19},
                                {4, 20, 74, std::nullopt},
                                {2, 20, 20, std::nullopt},
                                {0, 0, 0, std::nullopt},
                                {0, 40, 40, std::nullopt},
                                {1, -3, 0, std::nullopt},
                                {0, 66, 66, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(rv::front_picture(reward_card(c.kind, c.subject)), c.front) << c.kind << " " << c.subject;
    EXPECT_EQ(rv::back_picture(reward_card(c.kind, c.subject)), c.back) << c.kind << " " << c.subject;
  }
  // A back picture exactly where the rewards keys allow the card to turn.
  for (std::int16_t kind = 0; kind < 5; ++kind)
    for (std::int16_t subject = -4; subject < 130; ++subject)
      EXPECT_EQ(rv::back_picture(reward_card(kind, subject)).has_value(),
                rv::has_back(reward_card(kind, subject)))
          << kind << " " << subject;
}

TEST(MenuRewardCard, AFlipSquashesTheCardEdgeOnAndTurnsItOverInNineFrames) {
  struct Frame {
    float squash;
    std::uint8_t shown;
  };
  // One entry for each sixtieth of a second. The shown side changes between the two frames with a
  // squash of 1, when the card is edge on, so the swap itself is not seen.
  const std::array<Frame, 9> frames{{{0.0f, 0},
                                     {0.25f, 0},
                                     {0.5f, 0},
                                     {0.75f, 0},
                                     {1.0f, 0},
                                     {1.0f, 1},
                                     {0.75f, 1},
                                     {0.5f, 1},
                                     {0.25f, 1}}};
  rv::Turn turn;
  // A turn needs a back picture to begin; an empty CardPicture is enough, since only its presence
  // matters here.
  turn.back = rv::CardPicture{};
  bool asked = true;
  // The first call with a request starts the flip and makes 2.0 its start time, from which the
  // frames below are counted.
  rv::step_turn(turn, asked, 2.0);
  ASSERT_TRUE(turn.turning);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    // Samples the middle of each frame. At k = 4 that is 4.5 sixtieths after the start, so
    // rounding cannot push the time into a neighbouring frame.
    rv::step_turn(turn, asked, 2.0 + (static_cast<double>(k) + 0.5) / 60.0);
    EXPECT_FLOAT_EQ(turn.squash, frames[k].squash) << k;
    EXPECT_EQ(turn.shown, frames[k].shown) << k;
    // While the card turns only shown changes. The side that lies up, and the request, are settled
    // when the flip is over.
    EXPECT_EQ(turn.up, 0) << k;
    EXPECT_TRUE(asked) << k;
  }
  // Half a frame past the ninth, so the flip has ended: the request is cleared and the back now
  // lies up with no squash.
  rv::step_turn(turn, asked, 2.0 + 9.5 / 60.0);
  EXPECT_FALSE(turn.turning);
  EXPECT_FALSE(asked);
  EXPECT_EQ(turn.up, 1);
  EXPECT_EQ(turn.shown, 1);
  EXPECT_EQ(turn.squash, 0.0f);
  // Asked again, it turns back to the front; a clock stepped back counts as the flip's start.
  asked = true;
  rv::step_turn(turn, asked, 3.0);
  // Time 2.5 lies before the start at 3.0. The flip stays on its first frame, with the back still
  // shown, and does not work with a negative frame number.
  rv::step_turn(turn, asked, 2.5);
  EXPECT_EQ(turn.squash, 0.0f);
  EXPECT_EQ(turn.shown, 1);
  // Ten frames after the start is past the nine a flip takes, so this one call finishes it without
  // the frames between.
  rv::step_turn(turn, asked, 3.0 + 10.0 / 60.0);
  EXPECT_EQ(turn.up, 0);

  // Without a back picture nothing turns and the request stays.
  rv::Turn front_only;
  asked = true;
  rv::step_turn(front_only, asked, 5.0);
  // A whole second later, far longer than a flip lasts, the front still lies up.
  rv::step_turn(front_only, asked, 6.0);
  EXPECT_FALSE(front_only.turning);
  EXPECT_TRUE(asked);
  EXPECT_EQ(front_only.up, 0);
}

// The reward sheets on a disc: `fronts` and `backs` sheets of one 16 x 16 picture whose frame 0 is
// 4 x 3.
kovo_game::setup::Disc reward_disc(std::size_t fronts, std::size_t backs) {
  // Builds the disc image in memory, with one archive of front sheets and one of back sheets, and
  // opens it as a real image would be opened.
  kovo_testkit::IsoBuilder b;
  b.add_file(kCardFronts, kovo_testkit::archive(std::vector(fronts, kovo_testkit::sheet(1, 1))));
  b.add_file(kCardBacks, kovo_testkit::archive(std::vector(backs, kovo_testkit::sheet(1, 1))));
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso);
  // Only the image is filled in. The tables after it start value-initialized, and the caller adds
  // the cards it needs.
  return kovo_game::setup::Disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
}

TEST(MenuRewardCard, TheViewedCardIsCutFromTheSheetsAndDroppedOffTheRewardPages) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.init_asset<engine::Image>();
  // Fronts 0 to 49 and backs 0 to 9 exist, so picture numbers beyond these can be asked for but
  // not cut.
  auto disc = reward_disc(50, 10);
  // Free cards, so all are viewable: subject 70 (front 42, back 4), 20 (front 20, back 19 is past
  // the backs) and 103 (front 73 is past the fronts).
  disc.cards = {reward_card(0, 70), reward_card(1, 20), reward_card(0, 103)};
  app.insert_resource(std::move(disc));
  app.insert_resource(Menus{});
  app.insert_resource(kovo_game::story::Save{});
  app.insert_resource(rv::BigCard{});
  app.insert_resource(rv::Turn{});
  app.add_systems(engine::Update, reward_card_picture);
  // These three references look at the live resources, so every check after an update reads the
  // new state. The test changes the resources in place and does not insert them again.
  auto& menus = app.world().resource_mut<Menus>();
  const auto& big = app.world().resource<rv::BigCard>();
  const auto& turn = app.world().resource<rv::Turn>();
  menus.stack = {at(plain(K::Title)), at(plain(K::Rewards))};
  menus.rewards.viewing = true;
  menus.rewards.card = 0;
  app.update();
  ASSERT_TRUE(big.card);
  EXPECT_EQ(big.card->picture, 42u);
  EXPECT_EQ(big.card->width, 4.0f);
  EXPECT_EQ(big.card->height, 3.0f);
  ASSERT_TRUE(turn.back);
  EXPECT_EQ(turn.back->picture, 4u);
  // A copy of the handle, kept to compare with the one after the next update.
  const auto image = big.card->image;
  app.update();
  EXPECT_EQ(big.card->image, image);  // the same card is not cut again

  // Turning it over, then viewing the next card, which has no back on this disc.
  menus.rewards.back = true;
  // Stops as soon as the request is cleared. The limit of 20 updates keeps a flip that never ends
  // from hanging the test.
  for (int frame = 0; frame < 20 && menus.rewards.back; ++frame) app.update();
  EXPECT_FALSE(menus.rewards.back);
  EXPECT_EQ(turn.up, 1);
  menus.rewards.card = 1;
  app.update();
  ASSERT_TRUE(big.card);
  EXPECT_EQ(big.card->picture, 20u);
  EXPECT_FALSE(turn.back);
  EXPECT_EQ(turn.up, 0);  // a new card faces front
  menus.rewards.card = 2;
  app.update();
  EXPECT_FALSE(big.card);  // its sheet is past the list
  // Goes back to a card that can be shown, so that the next step proves a drop and not just a card
  // that was already gone.
  menus.rewards.card = 1;
  app.update();
  ASSERT_TRUE(big.card);
  menus.rewards.card = 9;  // past the viewable cards
  app.update();
  EXPECT_FALSE(big.card);
  menus.rewards.card = 0;
  app.update();
  ASSERT_TRUE(big.card);
  // Only the title page is left while viewing is still true, so leaving the reward pages is enough
  // to drop the card.
  menus.stack.pop_back();
  app.update();
  EXPECT_FALSE(big.card);
}

// The screen watcher over plain values.
struct Watcher : testing::Test {
  Menus menus;
  kovo_game::story::Story story;
  // What the last frame saw: whether a screen was seen, its number and the depth of the stack. The
  // next frame is compared with it.
  ScreenRecord record;
  kovo_game::transition::Transition transition;
  engine::NextState<kovo_game::Screen> next;

  void frame(double now = 1.0) { watch_screens(menus, story, record, transition, next, now); }
  // Gives the change being played out, or null when the phase is not Leaving. It points into
  // transition.phase, so it must be fetched again after settle or another frame.
  const kovo_game::transition::ScreenChange* change() const {
    const auto* leaving = std::get_if<kovo_game::transition::phase::Leaving>(&transition.phase);
    return leaving != nullptr ? &leaving->change : nullptr;
  }
  // Ends the current change by hand. A frame run while one is still playing starts no other, so
  // tests call this between changes.
  void settle() { transition.phase = kovo_game::transition::phase::Idle{}; }
};

TEST_F(Watcher, ScreenChangesBeginTransitionsLinkedBetweenTheirPairs) {
  struct Case {
    Stack from, to;
    std::uint16_t from_screen, to_screen;
    bool back, linked;
  };
  const Stack home = kHome;
  Stack play = kHome;
  play.push_back(at(plain(K::PlayIt)));
  // The main menu is pushed on top and not reached by popping. The screens go 5 to 3 as in a pop,
  // but the stack grows from three pages to four, so the change is not a step back.
  Stack play_then_home = play;
  play_then_home.push_back(at(plain(K::MainMenu)));
  Stack my_team = kHome;
  my_team.push_back(at(plain(K::MyTeam)));
  const std::vector<Case> cases{
      {home, play, 3, 5, false, true},             // forward along a pair
      {play, home, 5, 3, true, true},              // popped back along it
      {play, play_then_home, 5, 3, false, false},  // 5 to 3 pushed is no pair
      {home, my_team, 3, 6, false, true},
      {my_team, play, 6, 5, false, false},
  };
  for (const Case& c : cases) {
    // A default record means that no screen has been seen yet, so each case starts fresh and its
    // first frame begins no change.
    record = ScreenRecord{};
    settle();
    menus.stack = c.from;
    frame();
    EXPECT_EQ(change(), nullptr);  // the first screen seen starts nothing
    menus.stack = c.to;
    frame();
    ASSERT_NE(change(), nullptr) << c.from_screen << " to " << c.to_screen;
    EXPECT_EQ(change()->from, c.from_screen);
    EXPECT_EQ(change()->to, c.to_screen);
    EXPECT_EQ(change()->back, c.back) << c.from_screen << " to " << c.to_screen;
    EXPECT_EQ(change()->chime, c.linked) << c.from_screen << " to " << c.to_screen;
    EXPECT_FALSE(change()->clips.has_value());
    EXPECT_EQ(record, (ScreenRecord{true, c.to_screen, c.to.size()}));
  }
  // The pages' override and delay win once, and are used up.
  menus.stack = home;
  // The last case's change is still playing, so this frame only records the home stack. Settling
  // afterwards lets the next change begin.
  frame();
  settle();
  menus.stack = play;
  // Home to play is a linked pair and would chime, as the first case shows, so false here proves
  // that the override wins.
  menus.linked_override = false;
  menus.transition_delay = 250.0f;
  menus.career_pick = 2;
  frame();
  ASSERT_NE(change(), nullptr);
  EXPECT_FALSE(change()->chime);
  EXPECT_EQ(change()->delay_ms, 250.0f);
  EXPECT_TRUE(change()->alt_clip);
  // Both values are reset once a change has taken them, so the next change follows its pair again
  // and has no delay.
  EXPECT_FALSE(menus.linked_override.has_value());
  EXPECT_EQ(menus.transition_delay, 0.0f);
}

TEST_F(Watcher, AQuestionBoxKeepsThePageUnderItsScreenAndAPlayingChangeBeginsNoOther) {
  menus.stack = kHome;
  menus.stack.push_back(at(plain(K::ChooseCourt)));
  frame();
  const ScreenRecord court = record;
  menus.stack.push_back(at(plain(K::CourtConfirm)));
  frame();
  EXPECT_EQ(change(), nullptr);
  EXPECT_EQ(record.screen, court.screen);

  menus.stack = kHome;
  // A change already on its way in blocks a new one, just as one on its way out does.
  transition.phase = kovo_game::transition::phase::Arriving{};
  frame();
  EXPECT_EQ(record, (ScreenRecord{true, 3, 2}));  // recorded all the same
  EXPECT_TRUE(std::holds_alternative<kovo_game::transition::phase::Arriving>(transition.phase));
}

TEST_F(Watcher, MoviesAndTheLoadingScreenTakeTheirOwnChanges) {
  menus.stack = kHome;
  // The cursor is set away from row 0, so that the reset on arrival can be seen.
  menus.stack.back().cursor = 2;
  frame();
  EXPECT_EQ(menus.top().cursor, 0u);  // arriving at the main menu
  menus.stack.back().cursor = 2;
  frame();
  EXPECT_EQ(menus.top().cursor, 2u);  // staying there

  // Queued film-room movies play over the page's own screen.
  menus.movie_queue = MovieRun{1, 2};
  frame();
  ASSERT_NE(change(), nullptr);
  EXPECT_EQ(change()->from, 3);
  EXPECT_EQ(change()->to, 3);
  EXPECT_EQ(change()->clips, (std::vector<std::string_view>{kFilmRoom[1], kFilmRoom[2]}));
  EXPECT_EQ(menus.top().cursor, 0u);
  EXPECT_FALSE(menus.movie_queue);

  // A switch to the loading screen waits for its change.
  settle();
  next.set(kovo_game::Screen::Loading);
  frame();
  // The watcher takes the pending switch out of next and carries it in the change as next_screen,
  // so the state does not switch before the change has played.
  EXPECT_FALSE(next.pending().has_value());
  ASSERT_NE(change(), nullptr);
  EXPECT_EQ(change()->to, 44);
  EXPECT_EQ(change()->next_screen, kovo_game::Screen::Loading);

  // On a page without a screen the queue is dropped, and nothing begins.
  settle();
  menus.stack.push_back(at(plain(K::YourTeam)));
  // Dropping the queue matters because a run left waiting would otherwise start on a later page
  // that has a screen.
  menus.movie_queue = MovieRun{0, 1};
  frame();
  EXPECT_FALSE(menus.movie_queue);
  EXPECT_EQ(change(), nullptr);

  // The title page marks the transition.
  menus.stack = {at(plain(K::Title))};
  frame();
  EXPECT_TRUE(transition.title_seen);
}

TEST(MenuPlugin, TheRunningMenusWatchTheirScreenDropTheBigCardAndForgetTheScreenOnLeaving) {
  MenuApp m;
  m.app.update();
  auto& menus = m.world().resource_mut<Menus>();
  menus.stack = kHome;
  // The card and the flip request are put in by hand on a stack without a reward page, so the
  // plugin's own systems have to clear both.
  m.world().resource_mut<rv::BigCard>().card = rv::CardPicture{};
  m.world().resource_mut<Menus>().rewards.back = true;
  m.app.update();
  EXPECT_FALSE(m.world().resource<rv::BigCard>().card);  // not a reward page
  EXPECT_FALSE(m.world().resource<Menus>().rewards.back);
  EXPECT_EQ(m.world().resource<ScreenRecord>(), (ScreenRecord{true, 3, 2}));
  EXPECT_FALSE(std::holds_alternative<kovo_game::transition::phase::Idle>(
      m.world().resource<kovo_game::transition::Transition>().phase));

  m.world().resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Playing);
  m.app.update();
  m.app.update();
  // Back at its default, the record makes the first screen of the next visit to the menus start no
  // change.
  EXPECT_EQ(m.world().resource<ScreenRecord>(), ScreenRecord{});
}

}  // namespace
}  // namespace menu_plugin_test

// Navigation driven frame by frame over a disc of made-up tables: the list step, the layout step
// over a synthetic layout, the back rules, the exit question, the lock and the roads from the
// title to a match.
#include <algorithm>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/frame/navigate.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "kovo_game/menu/keys/play_pages.hpp"
#include "kovo_game/menu/keys/starts.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_navigate_test {
namespace {

using namespace kovo_game::menu;
using K = PageKind;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_game::controls::Device;
using kovo_game::controls::Person;
using kovo_game_test::plain;
namespace font = kovo_assets::font;

// A disc of 40 teams with five players each (team t has players 5t .. 5t + 4), 240 players and 12
// courts named "C0" to "C11".
kovo_game::setup::Disc road_disc() {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  // Five ids for each of the 48 teams make exactly the 240 players below, so the modulo on the
  // roster never wraps and no player is on two teams.
  for (std::size_t t = 0; t < 48; ++t) {
    kovo_assets::db::Team team;
    team.city = "City" + std::to_string(t);
    team.nickname = "Team" + std::to_string(t);
    team.index = t;
    for (std::size_t k = 0; k < 5; ++k) team.players.push_back((5 * t + k) % 240);
    disc.teams.push_back(team);
  }
  for (std::size_t p = 0; p < 240; ++p) {
    kovo_assets::db::Player player;
    player.index = static_cast<std::uint16_t>(p);
    // This matches the rosters above: player p is on team p / 5, so player 42 belongs to team 8.
    // Many checks below use that division to prove which team a picked player came from, so a
    // change of roster size breaks them.
    player.team = static_cast<std::uint16_t>(p / 5);
    disc.players.push_back(player);
  }
  for (std::size_t c = 0; c < 12; ++c) {
    kovo_assets::db::Court court;
    // The archive name carries the row number, so a test can tell from `setup.court` which row was
    // confirmed: "C6" is row 6.
    court.archive = "C" + std::to_string(c);
    court.name = court.archive;
    court.index = c;
    disc.courts.push_back(court);
  }
  return disc;
}

// The resources of navigation and one frame's presses.
struct Rig {
  // Pads are entities here, and queued commands are applied to it at the end of a frame. It is
  // declared before `commands`, which is built over it, so it is also destroyed after it.
  engine::World world;
  engine::ButtonInput<KeyCode> keys;
  kovo_game::pads::PadNav pad_nav;
  MenuInput::Lock lock;
  // The default value is used as it is by the tests that set no stack, and those start on the
  // title.
  Menus menus;
  kovo_game::setup::MatchSetup setup;
  kovo_game::setup::Disc disc = road_disc();
  kovo_game::story::Save save;
  kovo_game::story::Running running;
  Message message;
  engine::NextState<kovo_game::Screen> next;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::pads::PadSettings pads;
  kovo_game::options::Options options;
  kovo_game::ballers::Editing editing;
  kovo_game::teams::TeamEditing team_editing;
  kovo_game::audio::Preview preview;
  kovo_game::audio::Sounds sounds;
  CheatEntries cheat_entries;
  kovo_game::cheats::Settings cheats;
  kovo_game::typing::Typing typing;
  kovo_game::card::Card card;
  // These optionals start empty, and `run` hands an empty one to navigation as a null pointer. A
  // test that needs a look, a session or the online form fills it before its first frame.
  std::optional<kovo_game::look::Look> look;
  std::optional<kovo_game::session::Session> session;
  std::optional<kovo_game::online::OnlineForm> form;
  std::optional<engine::Commands> commands;

  // One frame with `presses` (keys) just pressed and `held` held from before.
  void frame(std::initializer_list<KeyCode> presses = {}, std::initializer_list<KeyCode> held = {}) {
    keys = {};
    for (KeyCode k : held) {
      keys.press(k);
      // Pressing marks a key as both down and just pressed. Clearing the second mark leaves it
      // down, as if the press had happened in an earlier frame.
      keys.clear_just_pressed(k);
    }
    for (KeyCode k : presses) keys.press(k);
    run();
    // The pad steps are dropped after the frame, or one step would act again in the next one.
    pad_nav.presses.clear();
    pad_nav.first = {};
  }
  void run() {
    MenuInput input(keys, MenuInput::Pads(world), pad_nav, lock);
    // The lock of step 6.
    const Page& page = menus.top().page;
    // The lock is worked out anew from the page on top and the first seat, so a test gets it by
    // setting those two. The check for an empty seat list must come before `front()`, which needs
    // an element.
    if ((page.is(K::LeagueChallenge) || page.is(K::LeagueRegion)) && !setup.seats.empty()) {
      lock = setup.seats.front().device;
    } else {
      // Without this the device of a league page would still be locked in after the page was left.
      lock.reset();
    }
    // The fields are filled by position, so this list must follow the order in which `Nav`
    // declares them. The null pointers stand for things that these tests do without.
    Nav nav{input,
            menus,
            setup,
            disc,
            save,
            running,
            message,
            next,
            nullptr,
            volumes,
            pads,
            options,
            editing,
            team_editing,
            preview,
            cheat_entries,
            cheats,
            typing,
            nullptr,
            session ? &*session : nullptr,
            look ? &*look : nullptr,
            &pad_nav,
            &sounds,
            form ? &*form : nullptr};
    if (commands) nav.commands = &*commands;
    navigate_frame(nav, card);
    // Commands queued during navigation take effect here. The checks on the match browser resource
    // read the world right after a key press and rely on it.
    world.flush();
  }
  void key(KeyCode k) { frame({k}); }
  engine::Entity pad() { return world.spawn(engine::Gamepad{}); }
  // The button is down for one frame and the whole button state is reset after it, so two calls in
  // a row are two separate presses. The keyboard is emptied first so that the pad is the sole
  // source of input.
  void press(engine::Entity pad, GamepadButton b) {
    keys = {};
    world.get_mut<engine::Gamepad>(pad)->buttons.press(b);
    run();
    world.get_mut<engine::Gamepad>(pad)->buttons = {};
  }
  // A direction is {x, y}, with y = 1 for up and y = -1 for down. The step goes both into the
  // list, with the pad that made it, and into `first`, which carries no pad. Both are cleared
  // afterwards so that the step lasts one frame.
  void pad_step(engine::Entity pad, kovo_game::pads::Direction d) {
    keys = {};
    pad_nav.presses.emplace_back(pad, d);
    pad_nav.first = d;
    run();
    pad_nav.presses.clear();
    pad_nav.first = {};
  }
  // This returns a copy, so it stays valid when the stack changes. A test that wants to move the
  // cursor itself writes through `menus.top()` instead.
  [[nodiscard]] Entry top() const { return menus.top(); }
};

Entry at(Page page, std::uint64_t cursor = 0) { return Entry{page, cursor}; }

// --- The layout step ---------------------------------------------------------------------------

font::Element spot(std::int32_t id, std::uint32_t group, std::uint32_t item, std::uint32_t down_kind,
                   std::uint32_t down_to) {
  font::Element e;
  e.kind = 10;
  e.id = id;
  // Property 33 holds the group, 34 the item, 27 the kind of the down link and 28 the id it leads
  // to. Links name element ids and not items, so a walk has to look up the target's item at each
  // stop.
  e.props = {{33, group}, {34, item}, {27, down_kind}, {28, down_to}};
  return e;
}

// Three results are told apart: another item, the same cursor when the walk ends nowhere, and no
// value when the step is left to the caller. From item 1 the walk goes over spot 14 (item 6) and
// spot 15 (item 7) and back to spot 14. It has to notice the repeat, or it would run for ever.
TEST(MenuLayoutStep, FollowsLinksPastRefusedItemsAndStopsOnALoop) {
  font::Layout layout;
  layout.class_ = 200;  // no fixed group: the most common one of the page's items
  // Item 0 links down to spot 11 (item 5, past the count), which links on to spot 12 (item 2).
  layout.elements = {spot(10, 7, 0, 2, 11), spot(11, 7, 5, 2, 12), spot(12, 7, 2, 1, 0),
                     spot(13, 7, 1, 2, 14), spot(14, 7, 6, 2, 15), spot(15, 7, 7, 2, 14),
                     spot(16, 7, 3, 3, 0),  spot(20, 9, 4, 2, 10)};
  const auto below = [](std::uint64_t n) { return [n](std::uint64_t item) { return item < n; }; };
  // From item 0 the link leads to spot 11, whose item 5 is refused by `below(4)`, and on to spot
  // 12 with item 2. Group 7 has seven of the eight spots, so it is the one searched and the spot
  // of group 9 plays no part.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 0, 4, kovo_game::look::kStepDown, below(4)), 2u);
  // A ring of refused items keeps the cursor.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 1, 4, kovo_game::look::kStepDown, below(4)), 1u);
  // Link kind 1: the caller steps by one; another kind keeps the cursor.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 2, 4, kovo_game::look::kStepDown, below(4)),
            std::nullopt);
  // Item 3 has a down link of kind 3, which is neither a link to follow nor a step by one, so the
  // result is the cursor it started from and not an empty value.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 3, 4, kovo_game::look::kStepDown, below(4)), 3u);
  // A cursor at or past the count, or with no spot: none.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 4, 4, kovo_game::look::kStepDown, below(4)),
            std::nullopt);
  // A fixed group: screen 3 looks in group 19 only.
  layout.class_ = 3;
  // The spots are in groups 7 and 9, so a search in group 19 finds none for item 0, although the
  // same call gave item 2 above.
  EXPECT_EQ(kovo_game::look::screen_step_filtered(layout, 0, 4, kovo_game::look::kStepDown, below(4)),
            std::nullopt);
}

// --- The list step and the back rules --------------------------------------------------------------

TEST(MenuNavigate, UpAndDownInOneFrameMoveByDownFromTheStartingCursor) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu), 2)};
  // Had both keys been applied one after the other, the cursor would be back on 2. The answer 3
  // shows that the down step is taken from the cursor at the start of the frame and replaces the
  // up step.
  rig.frame({KeyCode::ArrowUp, KeyCode::ArrowDown});
  EXPECT_EQ(rig.top(), at(plain(K::MainMenu), 3));
  rig.key(KeyCode::ArrowUp);
  EXPECT_EQ(rig.top().cursor, 2u);
  // Row 5 is the last of the main menu's six rows, so the next step down tests the wrap, and the
  // step up from row 0 tests it the other way.
  rig.menus.top().cursor = 5;
  rig.key(KeyCode::ArrowDown);  // wraps
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.key(KeyCode::ArrowUp);
  EXPECT_EQ(rig.top().cursor, 5u);
}

TEST(MenuNavigate, BackOnTheTitleAloneQuitsElsewhereItPops) {
  Rig rig;
  // The title on top of another page is an unusual stack. It shows that quitting depends on the
  // title being the sole entry and not merely on its being on top.
  rig.menus.stack = {at(plain(K::MainMenu)), at(plain(K::Title))};
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.menus.stack, (Stack{at(plain(K::MainMenu))}));
  // Title alone: the stack stays (the exit message goes out through the engine).
  rig.menus.stack = {at(plain(K::Title))};
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.menus.stack.size(), 1u);
}

// Back has three outcomes in this table: a question is pushed on top, the page is replaced by a
// sibling with a cursor of its own, or the page is popped. The whole stack is compared, so a wrong
// cursor fails as well as a wrong page.
TEST(MenuNavigate, BackRulesRowByRow) {
  struct Case {
    Stack before;
    Stack after;
  };
  const Entry home = at(plain(K::MainMenu));
  const std::vector<Case> cases{
      {{home, at(plain(K::MyRules), 2)}, {home, at(plain(K::MyRules), 2), at(plain(K::RulesCancelAsk), 1)}},
      {{home, at(Page::update_team(1), 3)}, {home, at(Page::update_team(4), 1)}},
      {{home, at(Page::update_team(2), 3)}, {home, at(Page::update_team(1), 0)}},
      {{home, at(Page::update_team(3))}, {home, at(Page::update_team(2), 2)}},  // the offer's row
      {{home, at(Page::update_team(0))}, {home}},
      {{home, at(plain(K::DeleteAsk))}, {home}},
      {{home, at(plain(K::Extras), 3)}, {home}},
  };
  for (const Case& c : cases) {
    // A new rig for each row keeps state that one back press leaves behind, such as a question or
    // a job, out of the next row.
    Rig rig;
    rig.menus.stack = c.before;
    rig.menus.update = UpdateTeam{};
    // This 2 turns up as the cursor in the update_team(3) row. The other replaced pages end on 1
    // and 0, so the value cannot be confused with theirs.
    rig.menus.update->position = 2;
    rig.key(KeyCode::Escape);
    EXPECT_EQ(rig.menus.stack, c.after) << name(c.before.back().page.kind);
  }
  // GameData with stored changes pops and asks for the save of the stack the frame began with.
  Rig rig;
  rig.menus.stack = {home, at(plain(K::GameData), 2)};
  // The flag is what makes back ask for a save. It is cleared when the job is made, so one change
  // does not lead to a second save.
  rig.menus.game_data_stored = true;
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.menus.stack, (Stack{home}));
  ASSERT_TRUE(rig.menus.card_job);
  // The job keeps the stack with GameData still on it although the live stack has already lost it.
  // The copy must therefore be taken before the pop.
  EXPECT_EQ(rig.menus.card_job->stack, (Stack{home, at(plain(K::GameData), 2)}));
  EXPECT_FALSE(rig.menus.game_data_stored);
}

TEST(MenuNavigate, HoldingQWithLDoesNotOpenHelp) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu))};
  // The held mark is worked out again in each frame from the keys that are down, so it goes out
  // when L is missing from the next frame.
  rig.frame({}, {KeyCode::KeyL});
  EXPECT_TRUE(rig.menus.help_held);
  rig.key(KeyCode::ArrowDown);  // help is no longer held: the press moves
  EXPECT_FALSE(rig.menus.help_held);
  EXPECT_EQ(rig.top().cursor, 1u);
  // With Q down, L is one of the letters of a cheat code, as the code test further down types it.
  // Opening help on it would disturb the typing.
  rig.frame({}, {KeyCode::KeyL, KeyCode::KeyQ});
  EXPECT_FALSE(rig.menus.help_held);
}

// --- The exit question ----------------------------------------------------------------------------

TEST(MenuNavigate, TheExitQuestionOpensOnNoAndItsYesGoesBackToTheMainMenu) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(plain(K::PlayIt)),
                     at(Page::choose_team(0), 9)};
  // The value of `ask_dialog` is both the sign that the question is open and its row: 0 is "Yes",
  // 1 is "No", and empty means closed. It opens on 1, so a hasty confirm does no harm to the way
  // already made.
  rig.key(KeyCode::KeyP);
  ASSERT_EQ(rig.menus.ask_dialog, 1u);
  EXPECT_EQ(rig.menus.ask_dialog_kind, (std::array<std::uint64_t, 2>{1, 3}));
  rig.key(KeyCode::Enter);  // "No" only closes it
  EXPECT_EQ(rig.menus.ask_dialog, std::nullopt);
  EXPECT_EQ(rig.menus.stack.size(), 4u);
  rig.key(KeyCode::KeyP);
  rig.key(KeyCode::ArrowUp);
  EXPECT_EQ(rig.menus.ask_dialog, 0u);
  rig.key(KeyCode::Enter);
  // "Yes" removes the play menu as well as the team page. The main menu entry that stays is the
  // old one with its cursor.
  EXPECT_EQ(rig.menus.stack, (Stack{at(plain(K::Title)), at(plain(K::MainMenu))}));
}

TEST(MenuSelectAsks, KindsBySreenAndTheSeatRules) {
  Menus menus;
  const kovo_game::story::Story story;
  const std::vector<Person> none;
  const auto ask = [&](Page page, std::span<const Person> seats, bool offer, Device d) {
    // The stack is set to match the page for each question, because `select_asks` is given the
    // menus as well as the page and the two must agree.
    menus.stack = {at(plain(K::Title)), at(page)};
    return select_asks(page, menus, story, seats, offer, d);
  };
  EXPECT_EQ(ask(plain(K::MainMenu), none, true, Device::keyboard()), std::nullopt);
  EXPECT_EQ(ask(plain(K::Title), none, true, Device::keyboard()), std::nullopt);
  EXPECT_EQ(ask(plain(K::PcSettings), none, true, Device::keyboard()), std::nullopt);
  EXPECT_EQ(ask(plain(K::CourtConfirm), none, true, Device::keyboard()), std::nullopt);  // a dialog
  // The team page yields kind 0 and screen number 27. The screen number is the part by which
  // `exit_to_main` chooses its delay further down.
  EXPECT_EQ(ask(Page::choose_team(0), none, true, Device::keyboard()), (ExitAsk{0, 27}));
  const auto names = ask(plain(K::EnterNames), none, true, Device::keyboard());
  ASSERT_TRUE(names);
  EXPECT_EQ(names->kind, 3);
  // On the names page an unseated controller cannot open it; its Yes is carried out by anyone.
  engine::World world;
  // A device for a pad needs a real entity behind it, and this is the one use of the world here.
  const Device pad = Device::of_pad(world.spawn(engine::Gamepad{}));
  const std::vector<Person> seats{{pad, 0}};
  // The third argument tells opening from carrying out. With true, the keyboard is turned down
  // because the only seat belongs to the pad. With false, the same keyboard is accepted.
  EXPECT_EQ(ask(plain(K::EnterNames), seats, true, Device::keyboard()), std::nullopt);
  EXPECT_TRUE(ask(plain(K::EnterNames), seats, true, pad));
  EXPECT_TRUE(ask(plain(K::EnterNames), seats, false, Device::keyboard()));
}

TEST(MenuExitToMain, CutsTheStackAfterTheFirstMainMenuAndSetsTheDelay) {
  struct Case {
    std::uint16_t screen;
    float delay;
    bool linked;
  };
  for (const Case c :
       {Case{48, 300.0f, false}, Case{75, 410.0f, false}, Case{102, 0.0f, true}, Case{27, 0.0f, false}}) {
    Rig rig;
    // There are two main menus on this stack. Cutting after the first one keeps its cursor 3 and
    // drops the second, which a search from the top would have found instead.
    rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu), 3), at(plain(K::Extras)),
                       at(plain(K::MainMenu))};
    // The running lesson and the cheat word are set so that their clearing can be seen. Left alone
    // they would carry over into the next match that is started from the main menu.
    rig.running.context = kovo_game::story::Lesson{};
    rig.cheats.words[12] = 1;
    exit_to_main(ExitAsk{3, c.screen}, rig.menus, rig.save, rig.options, rig.volumes,
                 rig.setup.rules.difficulty, rig.editing, rig.running, rig.cheats, rig.message);
    // The four screens have the same stack result and differ in what follows: 48 waits 300, 75
    // waits 410, 102 has no delay but sets the linked override, and 27 does neither.
    EXPECT_EQ(rig.menus.stack, (Stack{at(plain(K::Title)), at(plain(K::MainMenu), 3)}));
    EXPECT_EQ(rig.menus.transition_delay, c.delay);
    EXPECT_EQ(rig.menus.linked_override, c.linked);
    EXPECT_FALSE(rig.running.context);
    EXPECT_EQ(rig.cheats.words[12], 0u);
  }
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::Options))};
  // The options' changes are undone from the snapshot, but for the vibration and display bytes.
  rig.menus.options_snapshot = rig.options;
  // The snapshot is changed instead of the live bytes, so a value of 3 in the live music volume
  // afterwards can only have come from the snapshot.
  rig.menus.options_snapshot->bytes[kovo_game::options::byte::kMusic] = 3;
  // A difficulty byte of 9 lies beyond the 0 to 2 that the difficulty page uses, and it comes back
  // as Hard.
  rig.menus.options_snapshot->bytes[kovo_game::options::byte::kDifficulty] = 9;
  // The live help byte is put to 0 while the snapshot, copied before, keeps its own value. The
  // expected 1 shows that it was restored.
  rig.options.bytes[kovo_game::options::byte::HELP] = 0;
  // This byte is one of those left out of the undoing, so the live 1 must still be there after the
  // way back.
  rig.options.bytes[kovo_game::options::byte::DISPLAY] = 1;
  exit_to_main(ExitAsk{2, 40}, rig.menus, rig.save, rig.options, rig.volumes, rig.setup.rules.difficulty,
               rig.editing, rig.running, rig.cheats, rig.message);
  EXPECT_EQ(rig.options.bytes[kovo_game::options::byte::HELP], 1);
  EXPECT_EQ(rig.options.bytes[kovo_game::options::byte::DISPLAY], 1);
  EXPECT_EQ(rig.volumes.music, 3);
  EXPECT_EQ(rig.setup.rules.difficulty, kovo_sim::rules::Difficulty::Hard);
  // The snapshot is used up by the undoing. A later exit therefore cannot put old options back
  // over newer ones.
  EXPECT_FALSE(rig.menus.options_snapshot);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::Options))};
  // No main menu is on this stack, so there is nothing to cut down to. The exit then makes one
  // above the title, with the cursor on row 0.
  exit_to_main(ExitAsk{0, 40}, rig.menus, rig.save, rig.options, rig.volumes, rig.setup.rules.difficulty,
               rig.editing, rig.running, rig.cheats, rig.message);
  EXPECT_EQ(rig.menus.stack, (Stack{at(plain(K::Title)), at(plain(K::MainMenu))}));
}

TEST(MenuExitToMain, ARefusedBallerCommitSaysWhyAndTheWayBackGoesOn) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(Page::baller_editor(0))};
  rig.editing.baller = kovo_sim::career::story::CreatedBaller{};
  // 500 spent against a budget of 0 is refused. The exit goes on all the same: the reason is left
  // in the message, nothing is added to the story, and the edited baller is dropped so that no
  // half-finished edit waits for the next visit.
  rig.editing.budget = 0;
  rig.editing.items_spent = 500;  // more than the budget holds
  exit_to_main(ExitAsk{4, 80}, rig.menus, rig.save, rig.options, rig.volumes, rig.setup.rules.difficulty,
               rig.editing, rig.running, rig.cheats, rig.message);
  EXPECT_FALSE(rig.message.text.empty());
  EXPECT_TRUE(rig.save.story.ballers.empty());
  EXPECT_FALSE(rig.editing.baller);
  EXPECT_EQ(rig.menus.stack.size(), 2u);
}

// --- Seats and the lock -------------------------------------------------------------------------------

TEST(MenuNavigate, ASeatWhosePadIsGoneIsDroppedAndTheLockFollowsTheFirstSeat) {
  Rig rig;
  const engine::Entity a = rig.pad();
  const engine::Entity b = rig.pad();
  rig.setup.seats = {{Device::of_pad(a), 1}, {Device::of_pad(b), 1}};
  // `user_names` runs parallel to the seats, entry by entry. Whoever drops a seat must drop the
  // name at the same index, or BOB would end up with ANN's name.
  rig.setup.user_names = {std::string("ANN"), std::string("BOB")};
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::LeagueChallenge))};
  // The league pages listen to the device of the first seat. Pad b is seated, but second, so its
  // step must leave the cursor where it is.
  rig.pad_step(b, {1, 0});  // the second seat's pad does not drive the page
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.key(KeyCode::ArrowRight);  // nor does the keyboard
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.pad_step(a, {1, 0});
  EXPECT_EQ(rig.top().cursor, 1u);
  // Two steps left from region 1 go to 0 and then round to 4.
  rig.pad_step(a, {-1, 0});
  rig.pad_step(a, {-1, 0});
  EXPECT_EQ(rig.top().cursor, 4u);  // wraps over the five regions
  rig.pad_step(a, {0, -1});         // up and down do nothing here
  EXPECT_EQ(rig.top().cursor, 4u);
  rig.world.despawn(a);
  // The lock for this frame is taken from the first seat before navigation drops it, so it still
  // names the lost pad. Pad b becomes the locked device in the frame after.
  rig.frame();
  ASSERT_EQ(rig.setup.seats.size(), 1u);
  EXPECT_EQ(rig.setup.seats[0].device, Device::of_pad(b));
  EXPECT_EQ(rig.setup.user_names, (std::vector<std::optional<std::string>>{std::string("BOB")}));
}

// --- The play pages -----------------------------------------------------------------------------------

TEST(MenuPlayPages, RandomTeamAndCourtArithmetic) {
  EXPECT_EQ(random_team(0, 0), 0u);
  // The second argument is multiplied by the constant, mixed with the first by exclusive or, and
  // brought into 0 to 28 by the remainder. Here 2654435761 ^ 9 is 2654435768, which leaves 25.
  EXPECT_EQ(random_team(9, 1), (9u ^ 2654435761u) % 29u);
  // The product wraps at 32 bits: 2 times the constant becomes 1013904226. With 9 mixed in it is
  // 1013904235, which 29 divides evenly, so the answer is team 0.
  EXPECT_EQ(random_team(9, 2), (9u ^ static_cast<std::uint32_t>(2u * 2654435761u)) % 29u);
  // The roles are swapped in the court seed: the first argument is multiplied and the second is
  // mixed in. No remainder is taken, since the result is a seed and not a row.
  EXPECT_EQ(random_court_seed(15, 7), static_cast<std::uint32_t>(15u * 2654435761u) ^ 7u);
  // Rows and difficulties run in opposite directions: row 0 is 2, the hard one, and row 2 is 0,
  // the easy one. A row past the end, such as 7, is also taken as 0.
  EXPECT_EQ(difficulty_of_row(0), 2);
  EXPECT_EQ(difficulty_of_row(7), 0);
  EXPECT_EQ(row_of_difficulty(0), 2u);
}

TEST(MenuPlayPages, ChooseSidesStepsThroughTheMiddleAndKeepsFourSeats) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::ChooseSides))};
  // A device has to have joined before its steps count on this page. The keyboard is put in by
  // hand here, while the pads below join with a button.
  rig.menus.joined_devices = {Device::keyboard()};
  rig.key(KeyCode::ArrowRight);
  ASSERT_EQ(rig.setup.seats.size(), 1u);
  EXPECT_EQ(rig.setup.seats[0].side, 0u);
  // A seat exists only while its device stands on a side. Stepping back to the middle removes it,
  // so home and away are two steps apart.
  rig.key(KeyCode::ArrowLeft);  // home to the middle
  EXPECT_TRUE(rig.setup.seats.empty());
  rig.key(KeyCode::Enter);  // nobody seated: nothing
  EXPECT_EQ(rig.top().page.kind, K::ChooseSides);
  rig.key(KeyCode::ArrowLeft);  // the middle to away
  rig.key(KeyCode::ArrowLeft);  // away stays away
  ASSERT_EQ(rig.setup.seats.size(), 1u);
  EXPECT_EQ(rig.setup.seats[0].side, 1u);
  std::vector<engine::Entity> pads;
  // Four pads and the keyboard make five controllers for four seats. The keyboard already sits on
  // the away side, so three pads find a place at home and the fourth stays in the middle.
  for (int i = 0; i < 4; ++i) pads.push_back(rig.pad());
  for (engine::Entity p : pads) {
    rig.press(p, GamepadButton::South);  // joins
    rig.pad_step(p, {1, 0});
  }
  EXPECT_EQ(rig.setup.seats.size(), 4u);  // the fifth controller found no side
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::EnterNames)));
  // Going on makes room for one name per seat, which the names page relies on when it fills them
  // in by index.
  EXPECT_EQ(rig.setup.user_names.size(), 4u);
}

TEST(MenuPlayPages, ACompletedCodeIsNamedOrInvalid) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::EnterNames))};
  // A code is typed with Q down the whole time. The first frame presses Q itself, each letter then
  // arrives with Q held from before, and the last frame has no key, which lets Q go.
  const auto enter = [&](std::initializer_list<KeyCode> code) {
    rig.frame({KeyCode::KeyQ});
    for (KeyCode k : code) rig.frame({k}, {KeyCode::KeyQ});
    rig.frame();  // Q let go
  };
  // Cheat 0: Triangle Triangle Square Cross = I I L K.
  enter({KeyCode::KeyI, KeyCode::KeyI, KeyCode::KeyL, KeyCode::KeyK});
  EXPECT_EQ(rig.message.text, kovo_game::cheats::name_of(0, rig.disc.players) + " activated");
  EXPECT_EQ(rig.cheats.words[12], 1u);
  // The first two letters agree with cheat 0 and the last two do not, so a full code is looked up
  // as a whole and its beginning is not enough.
  enter({KeyCode::KeyI, KeyCode::KeyI, KeyCode::KeyI, KeyCode::KeyI});
  EXPECT_EQ(rig.message.text, "Invalid code");
}

TEST(MenuPlayPages, TheRandomCourtIsDrawnEveryFifteenthFrameOnItsRowOnly) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::ChooseCourt), 3)};
  // The 15th frame is the first on which a court would be drawn. The cursor is on row 3 and not on
  // the random row, so the draw is passed over.
  for (int i = 0; i < 15; ++i) rig.frame();
  EXPECT_EQ(rig.menus.random_court, std::nullopt);
  // Row 11 is the random row of this list.
  rig.menus.top().cursor = 11;
  rig.key(KeyCode::Enter);  // nothing drawn yet: nothing happens
  EXPECT_EQ(rig.top().page, plain(K::ChooseCourt));
  // The count goes on whatever row the cursor is on. Fifteen frames, the Enter and these thirteen
  // make 29, one short of the next draw.
  for (int i = 0; i < 13; ++i) rig.frame();
  EXPECT_EQ(rig.menus.random_court, std::nullopt);
  rig.frame();  // the 30th frame
  ASSERT_TRUE(rig.menus.random_court);
  // The drawn row is copied before the confirm, so that the court is compared with the one that
  // stood there when the key went down.
  const std::size_t row = *rig.menus.random_court;
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top().page, plain(K::CourtConfirm));
  EXPECT_EQ(rig.setup.court, "C" + std::to_string(row));
}

TEST(MenuPlayPages, TheTeamGridKeepsItsCursorAtItsEdgesAndScrollsTwoRows) {
  Rig rig;
  // The grid has four columns, so cell 7 is the end of row 1 and cell 4 its start. Left and right
  // stay within the row and do not run on to the next.
  rig.menus.stack = {at(plain(K::Title)), at(Page::choose_team(0), 7)};
  rig.key(KeyCode::ArrowRight);  // the last column
  EXPECT_EQ(rig.top().cursor, 7u);
  rig.menus.top().cursor = 4;
  rig.key(KeyCode::ArrowLeft);  // the first column
  EXPECT_EQ(rig.top().cursor, 4u);
  // The cursor goes 4, 8, 12, 16. Cell 16 is in row 4, and a window of two rows that ends there
  // starts at row 3.
  for (int i = 0; i < 3; ++i) rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.top().cursor, 16u);
  EXPECT_EQ(rig.menus.team_scroll[0], 3u);  // the cursor's row is the second of the two shown
  // Cell 12 is in row 3, which is still in the window, so nothing scrolls. The next step up
  // reaches row 2, above the window, and the window follows.
  rig.key(KeyCode::ArrowUp);
  EXPECT_EQ(rig.menus.team_scroll[0], 3u);
  rig.key(KeyCode::ArrowUp);
  EXPECT_EQ(rig.top().cursor, 8u);
  EXPECT_EQ(rig.menus.team_scroll[0], 2u);
  // The last row: down keeps the cursor.
  const std::size_t cells = kovo_game::chooseteam::grid(rig.disc, rig.save.story).size();
  // This is four cells before the end, so one row down would be just past the last cell.
  rig.menus.top().cursor = cells - 4;
  rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.top().cursor, cells - 4);
}

TEST(MenuPlayPages, TheMatchListsLastRowLeavesIt) {
  Rig rig;
  // Two matches take rows 0 and 1, so the row that leaves the page is row 2. It moves with the
  // length of the list.
  rig.menus.matches.resize(2);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::OnlineMenu)), at(plain(K::Matches), 1)};
  rig.key(KeyCode::Enter);  // a listed match stays
  EXPECT_EQ(rig.top().page, plain(K::Matches));
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top().page, plain(K::OnlineMenu));
}

TEST(MenuPlayPages, ALeagueGameWonAlreadyIsRefused) {
  Rig rig;
  rig.save.story.league_wins = 1;  // region 0, game 0
  rig.menus.stack = {at(plain(K::Title)), at(Page::league_region(0), 0)};
  rig.key(KeyCode::Enter);
  // The stack check after this one matters as much as the text: a refused game must not leave a
  // page behind that has no match prepared.
  EXPECT_EQ(rig.message.text, "Won. On to the next");
  EXPECT_EQ(rig.menus.stack.size(), 2u);
}

// The pick-up road from the title to the loading screen, by keyboard.
TEST(MenuRoads, APickUpGameFromTheTitleToLoading) {
  Rig rig;
  // No stack is set before this, so the road depends on a fresh `Menus` standing on the title.
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::MainMenu)));
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::PlayIt)));
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::Difficulty), 1));  // the set-up's medium
  rig.key(KeyCode::ArrowUp);
  rig.key(KeyCode::Enter);  // row 0: hard
  EXPECT_EQ(rig.setup.rules.difficulty, kovo_sim::rules::Difficulty::Hard);
  EXPECT_EQ(rig.top(), at(plain(K::ChooseSides)));
  rig.key(KeyCode::ArrowRight);  // the keyboard plays home
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::EnterNames)));
  rig.key(KeyCode::ArrowDown);  // the no-name row
  // Three confirms do three things: take no name, say ready, and leave the page once everybody is
  // ready.
  rig.key(KeyCode::Enter);
  rig.key(KeyCode::Enter);  // ready
  rig.key(KeyCode::Enter);  // all ready: on to the home team
  ASSERT_EQ(rig.top().page, Page::choose_team(0));
  rig.key(KeyCode::ArrowDown);  // from the pools' row into the teams
  rig.key(KeyCode::ArrowRight);
  // The page opens on cell 4, which is team 0. Down gives 8 and right gives 9, and 9 - 4 is team
  // 5. The cell is kept because the confirm replaces the page.
  const std::uint64_t home_cell = rig.top().cursor;
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, Page::choose_team(1));
  const std::uint64_t home = rig.setup.teams[0];
  EXPECT_EQ(home_cell, 9u);  // row 0 holds the pools: team t is cell 4 + t
  EXPECT_EQ(home, 5u);
  rig.key(KeyCode::ArrowRight);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, plain(K::ChoosePlayers));
  const std::uint64_t away = rig.setup.teams[1];
  // The away side is the computer's: its three are chosen from its roster.
  for (std::size_t p : rig.setup.players[1]) EXPECT_EQ(p / 5, away);
  // The third pick ends the picking at once here and needs no confirm after it. A story pick
  // differs in this and waits for one more press.
  for (int pick = 0; pick < 3; ++pick) rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::ChooseCourt), 6));
  for (std::size_t p : rig.setup.players[0]) EXPECT_EQ(p / 5, home);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, plain(K::CourtConfirm));
  EXPECT_EQ(rig.setup.court, "C6");
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);  // My Rules
  ASSERT_EQ(rig.top().page, plain(K::MyRules));
  rig.key(KeyCode::Escape);
  ASSERT_EQ(rig.top(), at(plain(K::RulesCancelAsk), 1));
  // The question opens on "No", so this confirm returns to the rules and keeps the road going.
  // "Yes" would be one row up.
  rig.key(KeyCode::Enter);  // No: back to the rules
  ASSERT_EQ(rig.top().page, plain(K::MyRules));
  rig.menus.top().cursor = 4;
  rig.key(KeyCode::Enter);  // Play Game
  // Loading is only requested here. The change is left in `next`, so the set-up can still be
  // checked after it.
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
  ASSERT_EQ(rig.setup.seats.size(), 1u);
  EXPECT_EQ(rig.setup.seats[0], (Person{Device::keyboard(), 0}));
  EXPECT_EQ(rig.setup.teams, (std::array<std::size_t, 2>{home, away}));
}

// The same road with a pad alone: the D-pad, South to confirm and East to back.
TEST(MenuRoads, APickUpGameByPad) {
  Rig rig;
  const engine::Entity pad = rig.pad();
  const auto south = [&] { rig.press(pad, GamepadButton::South); };
  rig.press(pad, GamepadButton::Start);  // the title takes Enter or Start
  ASSERT_EQ(rig.top(), at(plain(K::MainMenu)));
  south();
  south();
  ASSERT_EQ(rig.top().page, plain(K::Difficulty));
  // The page opens on row 1, medium, and one step down is row 2, which is easy.
  rig.pad_step(pad, {0, -1});  // down: easy
  south();
  EXPECT_EQ(rig.setup.rules.difficulty, kovo_sim::rules::Difficulty::Easy);
  ASSERT_EQ(rig.top().page, plain(K::ChooseSides));
  // The pad that walked in from the title has joined by doing so and needs no further press to
  // take a side.
  EXPECT_EQ(rig.menus.joined_devices, (std::vector<Device>{Device::of_pad(pad)}));
  rig.pad_step(pad, {-1, 0});  // left: away
  ASSERT_EQ(rig.setup.seats, (std::vector<Person>{{Device::of_pad(pad), 1}}));
  south();
  ASSERT_EQ(rig.top().page, plain(K::EnterNames));
  rig.pad_step(pad, {0, -1});
  south();  // no name
  south();  // ready
  south();  // on
  ASSERT_EQ(rig.top().page, Page::choose_team(0));
  // One step right from cell 4 is cell 5, which is team 1.
  rig.pad_step(pad, {1, 0});
  south();  // home: team 1, the computer's
  // The pad sits on the away side, so home belongs to the computer and its three players are there
  // as soon as its team is confirmed.
  for (std::size_t p : rig.setup.players[0]) EXPECT_EQ(p / 5, 1u);
  ASSERT_EQ(rig.top().page, Page::choose_team(1));
  south();  // away: team 0
  ASSERT_EQ(rig.top().page, plain(K::ChoosePlayers));
  // With no pick to take back, this button leaves the page. Had there been a pick, it would have
  // removed that first, as the picker tests below show.
  rig.press(pad, GamepadButton::East);  // nothing picked: backs out
  ASSERT_EQ(rig.top().page, Page::choose_team(1));
  south();
  // The confirm above chose the away team once more, and these three presses are the picks.
  for (int i = 0; i < 3; ++i) south();
  ASSERT_EQ(rig.top(), at(plain(K::ChooseCourt), 6));
  for (std::size_t p : rig.setup.players[1]) EXPECT_EQ(p / 5, 0u);
  south();
  south();  // Play Game
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
  EXPECT_EQ(rig.setup.teams, (std::array<std::size_t, 2>{1, 0}));
}

TEST(MenuNavigate, TheLineUpAndBindingsPagesHaveOpeners) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::CityMap), 2)};
  rig.key(KeyCode::KeyE);
  EXPECT_EQ(rig.top(), at(plain(K::YourTeam)));
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::Options)), at(plain(K::ControllerLayout))};
  rig.key(KeyCode::KeyO);
  EXPECT_EQ(rig.top(), at(plain(K::Controls)));
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::ControllerLayout)));
  const engine::Entity pad = rig.pad();
  // On this page the button must open the bindings and not go back. On the bindings page after it,
  // the top face button is the one that leads back.
  rig.press(pad, GamepadButton::East);  // the pad's right face button is the second action here
  EXPECT_EQ(rig.top(), at(plain(K::Controls)));
  rig.press(pad, GamepadButton::North);  // the top face button still backs
  EXPECT_EQ(rig.top(), at(plain(K::ControllerLayout)));
}

TEST(MenuPickers, NameSeatsWalkTheirStates) {
  Rig rig;
  rig.setup.seats = {{Device::keyboard(), 0}};
  rig.save.story.records.users.push_back({});
  rig.save.story.records.users.back().name = "ANN";
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu))};
  // The name entries are made from the seats, so the seat has to be in the set-up before this
  // call.
  begin_names(rig.menus, rig.setup);
  // The state is read through the index at every call and not through a kept reference, so it
  // stays right if the entries are rebuilt.
  const auto state = [&] { return rig.menus.name_entries[0].state; };
  rig.key(KeyCode::Enter);  // the name row: the saved names
  EXPECT_EQ(state(), NameEntry::kBrowsing);
  // Row 0 of the saved names is the new name, so the first stored user, ANN, is one step down.
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);  // ANN
  EXPECT_EQ(state(), NameEntry::kNamed);
  EXPECT_EQ(rig.setup.user_names[0], "ANN");
  rig.key(KeyCode::Escape);  // the name goes again
  EXPECT_EQ(state(), NameEntry::kChoosing);
  EXPECT_EQ(rig.setup.user_names[0], std::nullopt);
  rig.key(KeyCode::Enter);
  rig.key(KeyCode::Enter);  // row 0 of the list: a new name is typed
  EXPECT_EQ(state(), NameEntry::kTyping);
  EXPECT_EQ(rig.typing.kind, 6);
  EXPECT_EQ(rig.menus.typing_seat, 0u);
  // The typing is closed by hand and the seat put in the next state directly. With an entry still
  // open, the keys that follow would be meant for the typing.
  rig.typing.kind = kovo_game::typing::kNoEntry;
  rig.menus.name_entries[0].state = NameEntry::kNoName;
  rig.key(KeyCode::Enter);
  EXPECT_EQ(state(), NameEntry::kReady);
  rig.key(KeyCode::Escape);
  EXPECT_EQ(state(), NameEntry::kNoName);
  // A fresh entry stands in the choosing state, from which back has no earlier state to return to
  // and so leaves the page.
  rig.menus.name_entries[0] = NameEntry{};
  rig.cheats.words[3] = 2;
  rig.key(KeyCode::Escape);  // back from choosing leaves the page and switches the cheats off
  EXPECT_EQ(rig.top().page, plain(K::MainMenu));
  EXPECT_EQ(rig.cheats.words[3], 0u);
}

TEST(MenuRoads, ALeagueMatchFromThePlayMenu) {
  Rig rig;
  // The seat begins on side 0 with a name. The league puts its one user on side 1, and the name
  // has to be carried over to the new seat.
  rig.setup.seats = {{Device::keyboard(), 0}};
  rig.setup.user_names = {std::string("ANN")};
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(plain(K::PlayIt), 1)};
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::Difficulty), 1));
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, plain(K::EnterNames));
  // The one user keeps the name his controller had, on the away side.
  ASSERT_EQ(rig.setup.seats, (std::vector<Person>{{Device::keyboard(), 1}}));
  EXPECT_EQ(rig.setup.user_names[0], "ANN");
  EXPECT_TRUE(rig.menus.league_after_names);
  // The entry is put in its named state directly, so two confirms are left: one to be ready and
  // one to go on.
  rig.menus.name_entries[0].state = NameEntry::kNamed;
  rig.key(KeyCode::Enter);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::LeagueTeam)));
  rig.key(KeyCode::ArrowRight);
  rig.key(KeyCode::Enter);  // team 1
  EXPECT_EQ(rig.save.story.league_held, 1);
  ASSERT_EQ(rig.top(), at(plain(K::LeagueChallenge)));
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(Page::league_region(0)));
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, plain(K::ChoosePlayers)) << rig.message.text;
  EXPECT_EQ(rig.menus.career_pick, 1);
  ASSERT_TRUE(rig.running.league());
  EXPECT_EQ(rig.setup.teams[1], 1u);
  // Three presses pick and the fourth confirms, since a league game is a story pick. The picks are
  // the first three of team 1, players 5, 6 and 7.
  for (int i = 0; i < 4; ++i) rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
  EXPECT_EQ(rig.setup.players[1], (std::array<std::size_t, 3>{5, 6, 7}));
  // No court page was passed on this road. The court comes from the league game itself.
  EXPECT_EQ(rig.setup.court, "C7");
}

TEST(MenuStarts, LeavingADecidedTournamentShowsTheOfferFirst) {
  Menus menus;
  menus.stack = {at(plain(K::Title)), at(plain(K::CityMap)), at(Page::tournament(2))};
  // `leave_bracket` is called without a navigation frame here, so the stack that a frame would
  // have noted at its start is set by hand. The save job takes its copy from it.
  menus.frame_start_stack = menus.stack;
  menus.update = UpdateTeam{};
  leave_bracket(menus);
  EXPECT_EQ(menus.top(), at(Page::update_team(0)));
  // While an offer waits the save is held back, and the bracket is replaced by the offer's first
  // page instead of being popped.
  EXPECT_FALSE(menus.card_job);
  menus.update.reset();
  menus.stack.back() = at(Page::tournament(2));
  leave_bracket(menus);
  EXPECT_EQ(menus.top(), at(plain(K::CityMap)));
  ASSERT_TRUE(menus.card_job);
  // Three entries, although the live stack now has two: the job remembers the bracket page that
  // was just left.
  EXPECT_EQ(menus.card_job->stack.size(), 3u);
}

TEST(MenuRoads, ALessonFromThePlayMenu) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(plain(K::PlayIt), 3)};
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::EnterNames)));
  ASSERT_EQ(rig.setup.seats, (std::vector<Person>{{Device::keyboard(), 1}}));
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  rig.key(KeyCode::Enter);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::School)));
  // The School page needs no key. It prepares the lesson in the first frame in which it is on top.
  rig.frame();
  EXPECT_TRUE(rig.running.lesson()) << rig.message.text;
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
  EXPECT_EQ(rig.setup.teams, (std::array<std::size_t, 2>{16, 11}));
}

TEST(MenuRoads, ALessonRefusedByTheDiscSaysWhyAndStays) {
  Rig rig;
  // Twelve teams leave the indexes 0 to 11. The lesson uses teams 16 and 11, so one of its two is
  // missing.
  rig.disc.teams.resize(12);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(plain(K::PlayIt), 3),
                     at(plain(K::School))};
  rig.frame();
  EXPECT_EQ(rig.message.text, "the School's teams are missing");
  EXPECT_FALSE(rig.running.context);
  EXPECT_FALSE(rig.next.pending());
  // The School page is taken off again when it refuses. Were it left on top, it would try and
  // refuse in every frame.
  EXPECT_EQ(rig.top(), at(plain(K::PlayIt), 3));
}

TEST(MenuRoads, AnOnlineTeamPickGoesToThePlayersAndFinishesWithoutTheCourt) {
  Rig rig;
  rig.menus.online_sides = OnlineSides{{1}, 0};
  rig.setup.seats = {{Device::keyboard(), 1}};
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::MainMenu)), at(plain(K::OnlineMenu))};
  push_choose_team(rig.menus, rig.disc, rig.save.story, 2, 1);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, plain(K::ChoosePlayers));
  EXPECT_EQ(rig.setup.teams[1], 2u);
  for (int i = 0; i < 3; ++i) rig.key(KeyCode::Enter);
  // An online pick ends with this flag and the page stays. The court page that follows a local
  // pick is not opened.
  EXPECT_TRUE(rig.menus.pick_finished);
  EXPECT_EQ(rig.top().page, plain(K::ChoosePlayers));
}

// --- Starts and pickers ------------------------------------------------------------------------------

TEST(MenuStarts, PushChooseTeamScrollsAndFallsBackToTeamZero) {
  Rig rig;
  // Team 5 is cell 9, in row 2, so the two-row window starts at row 1. Team 3 is cell 7, in row 1,
  // which the window from row 0 already shows.
  push_choose_team(rig.menus, rig.disc, rig.save.story, 5, 0);
  // Row 0 holds the two pools; team t is cell 4 + t.
  EXPECT_EQ(rig.top(), at(Page::choose_team(0), 9));
  EXPECT_EQ(rig.menus.team_scroll[0], 1u);
  push_choose_team(rig.menus, rig.disc, rig.save.story, 3, 1);
  EXPECT_EQ(rig.top().cursor, 7u);
  EXPECT_EQ(rig.menus.team_scroll[1], 0u);
  // Team 45 is on the disc but has no cell in the grid, so the cursor falls back to cell 4, the
  // first team.
  push_choose_team(rig.menus, rig.disc, rig.save.story, 45, 1);
  EXPECT_EQ(rig.top().cursor, 4u);
}

TEST(MenuStarts, ACityEventAsksForTheCrewBeforeTheLock) {
  Rig rig;
  // Two members are one too few for a crew. The message about the crew shows that this is looked
  // at before the question whether event 16 is open.
  rig.save.story.crew = {234, 1};
  start_event(16, Device::keyboard(), rig.save, rig.disc, nullptr, rig.setup, rig.running, rig.message);
  EXPECT_EQ(rig.message.text, "Pick a crew of three first");
  EXPECT_FALSE(rig.running.context);
}

TEST(MenuStarts, ComputerThreeWithAFixedSeedAlwaysChoosesTheSame) {
  Rig rig;
  rig.setup.teams = {3, 4};
  computer_three(nullptr, rig.setup, 0, rig.disc, rig.save.story);  // no seats: the keyboard plays home
  // Side 0 counts as the user's, so the call leaves its players as they were, three zeros. It may
  // be made for either side without overwriting a person's picks.
  EXPECT_EQ(rig.setup.players[0], (std::array<std::size_t, 3>{}));
  computer_three(nullptr, rig.setup, 1, rig.disc, rig.save.story);
  const auto first = rig.setup.players[1];
  for (std::size_t p : first) EXPECT_EQ(p / 5, 4u);
  // A null session and one fixed to 2002 give the same three, so the choice without a session is
  // repeatable and not random.
  kovo_game::session::Session dice = kovo_game::session::Session::fixed(2002);
  computer_three(&dice, rig.setup, 1, rig.disc, rig.save.story);
  EXPECT_EQ(rig.setup.players[1], first);
}

TEST(MenuPickers, AStoryPickFinishesOnTheConfirmAfterTheThirdPick) {
  Rig rig;
  rig.setup.teams = {7, 8};
  rig.setup.players = {{{35, 36, 37}, {40, 41, 42}}};
  rig.setup.seats = {{Device::keyboard(), 1}};
  begin_story_players(rig.menus, rig.disc.teams, rig.setup, {}, 1);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::ChoosePlayers))};
  // The confirm has to know which story match it starts, and it is the running context that tells
  // it.
  rig.running.context = kovo_game::story::LeagueGame{0, 0};
  for (int i = 0; i < 3; ++i) rig.key(KeyCode::Enter);
  // After the third pick the picker is confirmed, yet nothing is loaded. The fourth press starts
  // the match, which leaves one last chance to take a pick back.
  EXPECT_TRUE(rig.menus.pickers[0].confirmed);
  EXPECT_FALSE(rig.next.pending());
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
  // The other side's three were fixed before the pick and must come through it unchanged.
  EXPECT_EQ(rig.setup.players[0], (std::array<std::size_t, 3>{35, 36, 37}));
  EXPECT_EQ(rig.setup.players[1].size(), 3u);
  for (std::size_t p : rig.setup.players[1]) EXPECT_EQ(p / 5, 8u);
}

TEST(MenuPickers, ACityEventPickKeepsTheCareerPlayer) {
  Rig rig;
  rig.setup.teams = {36, 37};
  rig.setup.players = {{{180, 181, 182}, {100, 101, 102}}};
  // The crew has four members, and the pick is made from them and not from the roster of a team.
  // Index 0 is the career player.
  const std::vector<std::uint16_t> crew{100, 101, 102, 103};
  begin_story_players(rig.menus, rig.disc.teams, rig.setup, crew, 2);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::City)), at(plain(K::ChoosePlayers))};
  rig.running.context = kovo_game::story::CareerEvent{0};
  // The picks are indexes into the crew and not player ids, so 0 stands for player 100.
  EXPECT_EQ(rig.menus.pickers[0].picks, (std::vector<std::uint64_t>{0}));
  rig.key(KeyCode::Escape);  // the career player stays: nothing to take back, so the pick is left
  EXPECT_EQ(rig.top().page, plain(K::City));
  // Leaving the pick also ends the event. Otherwise a later match would still count as part of it.
  EXPECT_FALSE(rig.running.context);
  EXPECT_EQ(rig.menus.pickers[0].picks, (std::vector<std::uint64_t>{0}));
}

TEST(MenuPickers, APadOnlyStoryPickWorks) {
  Rig rig;
  const engine::Entity pad = rig.pad();
  rig.setup.teams = {7, 8};
  rig.setup.players = {{{35, 36, 37}, {40, 41, 42}}};
  rig.setup.seats = {{Device::of_pad(pad), 1}};
  begin_story_players(rig.menus, rig.disc.teams, rig.setup, {}, 1);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::ChoosePlayers))};
  rig.running.context = kovo_game::story::LeagueGame{0, 0};
  // Three picks and a confirm, as with the keyboard.
  for (int i = 0; i < 4; ++i) rig.press(pad, GamepadButton::South);
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
}

TEST(MenuPickers, TwoPadsOnOneSideTakeTurnsAndATakeBackReturnsTheTurn) {
  Rig rig;
  const engine::Entity a = rig.pad();
  const engine::Entity b = rig.pad();
  rig.setup.teams = {7, 8};
  rig.setup.seats = {{Device::of_pad(a), 0}, {Device::of_pad(b), 0}};
  begin_players(rig.menus, rig.disc, rig.setup, rig.save.story);
  rig.menus.stack = {at(plain(K::Title)), at(plain(K::ChoosePlayers))};
  // This is a reference, so the checks below see what each frame changes. The home picker is entry
  // 1 here.
  const auto& home = rig.menus.pickers[1];
  ASSERT_EQ(home.devices.size(), 2u);
  rig.press(b, GamepadButton::South);  // not b's turn
  EXPECT_TRUE(home.picks.empty());
  rig.press(a, GamepadButton::South);
  EXPECT_EQ(home.picks.size(), 1u);
  EXPECT_EQ(home.turn, 1);
  // The turn is b's, and the pick it takes back was made by a. The turn goes back with the pick,
  // so a chooses again.
  rig.press(b, GamepadButton::East);  // b takes the pick back: the turn returns to a
  EXPECT_TRUE(home.picks.empty());
  EXPECT_EQ(home.turn, 0);
}

}  // namespace

// --- Pages with handlers of their own, reached through navigation ---------------------------------

namespace handlers {

const Entry kHome = at(plain(K::MainMenu));

TEST(MenuNavigateHandlers, OptionsStepARowAndTheirCancelQuestionPutsItBack) {
  Rig rig;
  rig.menus.stack = {at(plain(K::Title)), kHome, at(plain(K::Options))};
  // The settings are gathered from four places into one value, so a single comparison covers
  // options, volumes, pads and difficulty.
  const auto before =
      kovo_game::menu::saved_settings(rig.options, rig.volumes, rig.pads, rig.setup.rules.difficulty);
  rig.key(KeyCode::ArrowRight);
  ASSERT_NE(kovo_game::menu::saved_settings(rig.options, rig.volumes, rig.pads, rig.setup.rules.difficulty),
            before);
  rig.key(KeyCode::Escape);  // changed: the question, on "No"
  EXPECT_EQ(rig.top(), at(plain(K::OptionsCancelAsk), 1));
  rig.key(KeyCode::ArrowUp);
  rig.key(KeyCode::Enter);
  // "Yes" takes away two pages at once, the question and the options below it.
  EXPECT_EQ(rig.menus.stack, (Stack{at(plain(K::Title)), kHome}));
  EXPECT_EQ(kovo_game::menu::saved_settings(rig.options, rig.volumes, rig.pads, rig.setup.rules.difficulty),
            before);
}

TEST(MenuNavigateHandlers, TraxFlipsASongPreviewsAMenuSongAndAsksBeforeDroppingChanges) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::Options), 3)};
  rig.options.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] =
      0;  // the song groups, front-end songs among them
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::Trax)));
  const auto rows = kovo_game::trax_view::rows(false);
  // The row is searched for by its kind and its bit, so the test does not depend on where the song
  // stands in the list.
  const auto song = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
    return r.kind == kovo_game::trax_view::Row::Kind::Song && r.bit == 21;
  });
  ASSERT_NE(song, rows.end());
  rig.sounds.menu_songs = {"song0.adp", "song1.adp"};
  // The distance from the start of the list is the row index, which is what the cursor of the page
  // holds.
  rig.menus.top().cursor = static_cast<std::uint64_t>(song - rows.begin());
  rig.key(KeyCode::Enter);
  // Bit 21 plays the second of the two menu songs, so the bits and the positions in this list have
  // different starting points.
  EXPECT_EQ(rig.preview.path, std::optional<std::string>("song1.adp"));
  const auto bytes = rig.options.bytes;
  rig.key(KeyCode::ArrowLeft);
  EXPECT_NE(rig.options.bytes, bytes);
  // The flip above has changed the bytes, so back asks first and opens on row 1, the careful
  // answer.
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.top(), at(plain(K::TraxAsk), 1));
}

TEST(MenuNavigateHandlers, RewardsStepTheirTabsAndTheTrophyInfo) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::Rewards))};
  rig.key(KeyCode::KeyE);
  EXPECT_EQ(rig.menus.rewards.tab, 1u);
  // There are six tabs in a ring: two steps back from tab 1 go to 0 and then to 5.
  rig.key(KeyCode::KeyQ);
  rig.key(KeyCode::KeyQ);
  EXPECT_EQ(rig.menus.rewards.tab, 5u);
  rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.menus.rewards.info, 1u);
  EXPECT_EQ(rig.menus.stack.size(), 2u);
}

TEST(MenuNavigateHandlers, TheCareerSlotsOpenTheWizardAndThePremadeBrowser) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::ChooseBaller))};
  rig.key(KeyCode::ArrowUp);  // its own grid: no wrap
  EXPECT_EQ(rig.top().cursor, 0u);
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top().page, Page::career_slot(1));
  // A new baller: the wizard for the first free identity, the career slot kept for later.
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top().page, Page::baller_wizard(6, 0));
  // The slot number is kept apart from the page, because the baller does not exist yet and can be
  // put in slot 1 only once it is finished.
  EXPECT_EQ(rig.menus.pending_career_slot, std::optional<std::uint64_t>(1));
  ASSERT_TRUE(rig.editing.baller);

  // A premade: shown at once, the shoulders step it, up and down do nothing, back drops it.
  rig.editing = {};
  rig.menus.stack = {kHome, at(plain(K::ChooseBaller), 1), at(Page::career_slot(1), 2)};
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(Page::premade_baller(1)));
  ASSERT_TRUE(rig.editing.baller);
  // One step back from the first premade wraps to number 5, the last of six.
  rig.key(KeyCode::KeyQ);
  EXPECT_EQ(rig.top().cursor, 5u);
  rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.top().cursor, 5u);
  rig.key(KeyCode::Escape);
  EXPECT_FALSE(rig.editing.baller);
  // Back passes over the slot page and lands on the list of slots, with the cursor still on slot
  // 1.
  EXPECT_EQ(rig.top(), at(plain(K::ChooseBaller), 1));
}

TEST(MenuNavigateHandlers, TheMapsSecondButtonAsksForTheStarNotBack) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::CityMap))};
  rig.key(KeyCode::KeyO);
  // Both entries are still there, so the key was not taken as back. The message after it shows
  // that the press was handled and not simply ignored.
  EXPECT_EQ(rig.menus.stack.size(), 2u);
  EXPECT_FALSE(rig.message.text.empty());
}

TEST(MenuNavigateHandlers, TheJoinGridMovesAndConfirmAsksOnNo) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::JoinTeam))};
  rig.menus.join.players = {250};
  rig.key(KeyCode::ArrowRight);
  // This grid keeps its cursor in `join` and not in the stack entry. One step down adds 4, from 1
  // to 5, so it has four columns.
  EXPECT_EQ(rig.menus.join.cursor, 1u);
  rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.menus.join.cursor, 5u);
  rig.key(KeyCode::Enter);
  // The question lives in `join` as well, which is why the stack still has two entries.
  EXPECT_EQ(rig.menus.join.question, std::optional<std::uint64_t>(1));
  EXPECT_EQ(rig.menus.stack.size(), 2u);
}

TEST(MenuNavigateHandlers, SettingsPagesTakeLeftAndRightAndTheirBackRules) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::ControllerLayout))};
  rig.key(KeyCode::ArrowLeft);
  // The four players form a ring: left from 0 gives 3, and two steps right from there give 0 and
  // 1.
  EXPECT_EQ(rig.menus.layout_player, 3u);
  rig.key(KeyCode::ArrowRight);
  rig.key(KeyCode::ArrowRight);
  EXPECT_EQ(rig.menus.layout_player, 1u);

  // PcSettings: a switch row flips with left or right; back keeps the live settings in the story.
  rig.menus.stack = {kHome, at(plain(K::PcSettings), 2)};
  const bool vibration = rig.pads.vibration;
  rig.key(KeyCode::ArrowRight);
  EXPECT_NE(rig.pads.vibration, vibration);
  // The volume is changed behind the page's back, so the comparison below holds only if the
  // settings are read at the moment of leaving.
  rig.volumes.music = 3;
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.menus.stack, (Stack{kHome}));
  EXPECT_EQ(rig.save.story.settings,
            kovo_game::menu::saved_settings(rig.options, rig.volumes, rig.pads, rig.setup.rules.difficulty));

  // TeamEditor: back drops the edited team.
  rig.menus.stack = {kHome, at(Page::team_editor(0))};
  rig.team_editing.team = kovo_sim::career::story::CreatedTeam{"A", "B", {}, 0};
  rig.key(KeyCode::Escape);
  EXPECT_FALSE(rig.team_editing.team);
  EXPECT_EQ(rig.menus.stack, (Stack{kHome}));

  // DeleteAsk: its rows and back are the question's.
  rig.menus.stack = {kHome, at(plain(K::DeleteList)), at(plain(K::DeleteAsk))};
  // The page shows a question that is kept outside the stack. Both must go together, so back is
  // checked for clearing the question as well as for popping the page.
  rig.menus.delete_ask = kovo_game::game_data::Ask{kovo_game::game_data::Ask::Confirmation{"X", 0}};
  rig.key(KeyCode::ArrowDown);
  EXPECT_EQ(rig.top().cursor, 1u);
  rig.key(KeyCode::Escape);
  EXPECT_FALSE(rig.menus.delete_ask);
  EXPECT_EQ(rig.top(), at(plain(K::DeleteList)));
}

TEST(MenuNavigateHandlers, TheMapsLeftAndRightPassOverClosedCities) {
  Rig rig;
  // Points enough for the cities behind points; those behind a cleared event stay closed.
  for (auto& points : rig.save.story.event_points) points = 200;
  std::vector<std::uint32_t> open, closed;
  // The rows are sorted by the map's own rule, so the test follows whichever cities that rule
  // leaves open.
  for (std::uint32_t row = 0; row < 6; ++row)
    (kovo_game::map_view::row_available(rig.save.story, row) ? open : closed).push_back(row);
  // Two open cities are needed to step between, and at least one closed one, or the ring would
  // have nothing to pass over.
  ASSERT_GE(open.size(), 2u);
  ASSERT_FALSE(closed.empty());
  // The map's rows linked left to right in a ring: the first open city, the closed ones, the rest.
  std::vector<std::uint32_t> ring{open.front()};
  ring.insert(ring.end(), closed.begin(), closed.end());
  // With rows 0, 1 and 3 open, say, the ring is 0, 2, 4, 5, 1, 3. One step right from 0 must then
  // pass three closed rows to reach 1.
  ring.insert(ring.end(), open.begin() + 1, open.end());
  font::Layout layout;
  layout.class_ = 56;
  for (std::size_t k = 0; k < 6; ++k) {
    font::Element e;
    e.kind = 10;
    // Ids are the row plus 100, so an element id cannot be mistaken for a row. The links below
    // name their targets by the same sum.
    e.id = static_cast<std::int32_t>(100 + ring[k]);
    // Properties 31 and 32 are the link to the right and 29 and 30 the one to the left, both of
    // kind 2, which is followed. Adding 5 modulo 6 is one step back without going below zero.
    e.props = {{33, 4}, {34, ring[k]},
               {31, 2}, {32, 100 + ring[(k + 1) % 6]},
               {29, 2}, {30, 100 + ring[(k + 5) % 6]}};
    layout.elements.push_back(e);
  }
  rig.look.emplace();
  rig.look->layouts.push_back(layout);
  rig.menus.stack = {kHome, at(plain(K::CityMap), open.front())};
  rig.key(KeyCode::ArrowRight);
  EXPECT_EQ(rig.top().cursor, open[1]);
  rig.key(KeyCode::ArrowLeft);
  EXPECT_EQ(rig.top().cursor, open.front());
}

TEST(MenuNavigateHandlers, ACityEventIsPreparedWithTheRunsDiceAndOpensTheStoryPick) {
  Rig rig;
  rig.save.story.crew = {100, 101, 102};
  // The same seed is used twice, here and for the comparison below, so the two preparations draw
  // the same numbers if they draw equally often.
  rig.session = kovo_game::session::Session::fixed(5);
  // What the story's preparation gives for these dice, for comparison.
  kovo_game::setup::MatchSetup expected = rig.setup;
  // The user is seated before the comparison is prepared, as the page's own road does it, so both
  // preparations start from the same seats.
  kovo_game::menu::seat_league_user(expected, Device::keyboard());
  kovo_game::session::Session dice = kovo_game::session::Session::fixed(5);
  ASSERT_TRUE(kovo_game::story::prepare(0, rig.save.story, rig.disc, expected, dice));

  rig.menus.stack = {kHome, at(plain(K::CityMap)), at(Page::city(0)), at(Page::city_event(0))};
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::ChoosePlayers)));
  EXPECT_EQ(rig.running.context, (decltype(rig.running.context){kovo_game::story::CareerEvent{0}}));
  EXPECT_EQ(rig.setup.seats, (std::vector<Person>{{Device::keyboard(), 1}}));
  EXPECT_EQ(rig.setup.players, expected.players);
  // The next draws agree only if both dice have been used the same number of times. A preparation
  // with other dice would leave the run's session behind.
  EXPECT_EQ(rig.session->draw(), dice.draw());  // the run's own dice were the ones used
  // The story pick: the career player is picked already; two more and a confirm start the match.
  EXPECT_EQ(rig.menus.pickers[0].picks, (std::vector<std::uint64_t>{0}));
  // Two picks and a confirm are expected. The loop stops once loading is asked for, so no extra
  // press goes to a page that is already done.
  for (int i = 0; i < 3 && !rig.next.pending(); ++i) rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.next.pending(), kovo_game::Screen::Loading);
}

TEST(MenuNavigateHandlers, PcSettingsKeepsTheLiveSettingsOnItsLastRow) {
  Rig rig;
  rig.menus.stack = {kHome, at(plain(K::PcSettings), 7)};
  rig.volumes = {2, 3, 4};
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.menus.stack, (Stack{kHome}));
  ASSERT_TRUE(rig.save.story.settings);
  EXPECT_EQ(rig.save.story.settings->volumes, (std::array<std::uint8_t, 3>{2, 3, 4}));
}

TEST(MenuNavigateHandlers, TheOnlineFormHostsJoinsTypesAndAsksForTheServer) {
  Rig rig;
  rig.form.emplace();
  // A seat and the computer-only mark are set first, so that their clearing by the online start
  // can be seen.
  rig.setup.seats = {{Device::keyboard(), 0}};
  rig.setup.computer_only = true;
  rig.menus.stack = {kHome, at(plain(K::OnlineMenu))};
  // Host 1 vs 1.
  rig.key(KeyCode::Enter);
  ASSERT_TRUE(rig.menus.online_start);
  EXPECT_EQ(rig.menus.online_start->host, std::optional<std::uint16_t>(kovo_game::online::kDefaultPort));
  EXPECT_EQ(rig.menus.online_start->players, 2);
  EXPECT_TRUE(rig.menus.online_setup);
  EXPECT_TRUE(rig.setup.seats.empty());
  EXPECT_FALSE(rig.setup.computer_only);
  // The request is emptied after each check, so that a later one cannot pass on an old request.
  rig.menus.online_start.reset();

  // Join With Code (row 2 without a match on the network): nothing typed opens the typing.
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::ArrowDown);
  ASSERT_EQ(rig.top().cursor, 2u);
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.typing.kind, kTypeJoinText);
  EXPECT_FALSE(rig.menus.online_start);
  rig.typing = {};
  // The blanks around the text are there to be cut off. The request below carries the address
  // without them.
  rig.form->text = " 127.0.0.1:7400 ";
  rig.key(KeyCode::Enter);
  ASSERT_TRUE(rig.menus.online_start);
  EXPECT_EQ(rig.menus.online_start->join, std::optional<std::string>("127.0.0.1:7400"));
  // A request either hosts or joins, so the host port stays empty when an address is set.
  EXPECT_FALSE(rig.menus.online_start->host);
  rig.menus.online_start.reset();
  // Left or right on it types the code again.
  rig.key(KeyCode::ArrowRight);
  EXPECT_EQ(rig.typing.kind, kTypeJoinText);
  rig.typing = {};

  // Server Matches without an address says where to type it; the name row types the name.
  rig.form->text.clear();
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.message.text, "Type the server's address under Join With Code first.");
  EXPECT_EQ(rig.top(), at(plain(K::OnlineMenu), 3));
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.typing.kind, kTypeOnlineName);
  rig.typing = {};
  // Watch Only flips with confirm, left and right.
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  EXPECT_TRUE(rig.form->watch);
  rig.key(KeyCode::ArrowLeft);
  EXPECT_FALSE(rig.form->watch);
}

TEST(MenuNavigateHandlers, ServerMatchesOpensTheBrowserAndLeavingDropsIt) {
  Rig rig;
  rig.form.emplace();
  // The browser is a world resource that navigation adds and removes through commands, so this
  // test needs them where the others pass a null pointer.
  rig.commands.emplace(rig.world);
  rig.form->text = "127.0.0.1:7401";
  rig.menus.stack = {kHome, at(plain(K::OnlineMenu), 3)};
  rig.key(KeyCode::Enter);
  ASSERT_EQ(rig.top(), at(plain(K::Matches))) << rig.message.text;
  EXPECT_TRUE(rig.world.has_resource<kovo_game::online::MatchBrowser>());
  EXPECT_EQ(rig.menus.matches.size(), 0u);

  // A listed match is joined on that server by its name.
  rig.menus.matches = {{"Sunday", "C1", 3, false, false}, {"Late", "C2", 6, true, false}};
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  ASSERT_TRUE(rig.menus.online_start);
  EXPECT_EQ(rig.menus.online_start->match_name, "Late");
  // The list holds no addresses. The server comes from the text of the form and the match from its
  // name.
  EXPECT_EQ(rig.menus.online_start->join, std::optional<std::string>("127.0.0.1:7401"));
  // Back leaves the list and the browser goes with it; so does the last row.
  rig.key(KeyCode::Escape);
  EXPECT_EQ(rig.top(), at(plain(K::OnlineMenu), 3));
  // The browser goes with the page, however the page is left. If it stayed, it would go on
  // existing with no page to show its matches.
  EXPECT_FALSE(rig.world.has_resource<kovo_game::online::MatchBrowser>());
  rig.key(KeyCode::Enter);
  ASSERT_TRUE(rig.world.has_resource<kovo_game::online::MatchBrowser>());
  // An empty list still has a row in place of the matches, so the row that leaves is row 1 and not
  // row 0.
  rig.menus.matches.clear();
  rig.menus.top().cursor = 0;  // "Looking for matches...", "Back"
  rig.key(KeyCode::ArrowDown);
  rig.key(KeyCode::Enter);
  EXPECT_EQ(rig.top(), at(plain(K::OnlineMenu), 3));
  EXPECT_FALSE(rig.world.has_resource<kovo_game::online::MatchBrowser>());
}

}  // namespace handlers
}  // namespace menu_navigate_test

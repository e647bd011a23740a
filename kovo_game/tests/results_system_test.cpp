/*
 * Plays out the end of a match frame by frame: the hold, the single settling, the result pages or
 * boards, and the end menu that leads to a rematch or back to the menus. A finished match is built
 * as a set of resources, and the results system is called directly on them with its local state
 * kept between frames. Settling pays rewards and marks the save; after that the keys turn pages
 * and then move a cursor. Separate cases cover replays, demos, the rules dialog and an online
 * match, each of which changes when or whether these stages run.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/highscores.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards/post_game.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace results_system_test {
namespace {

namespace game = kovo_game::game;
using engine::KeyCode;
using kovo_game::Screen;
using kovo_game::menu::Page;
using kovo_game::menu::PageKind;
using namespace std::chrono_literals;

// A finished quick match of the keyboard's person on side 0 against the computer, as the results
// find it: the world over with `winner` ahead, the text node of the results, the menus and the
// save. Each frame is 0.25 s of virtual and real time.
struct Finished {
  engine::World world;
  engine::Entity node;
  // The system's local state. It has to live as long as the match here, since the hold and the
  // current page carry over from frame to frame.
  game::ResultsState state;

  explicit Finished(std::size_t winner = 0) {
    auto& sim = world.insert_resource(game::Sim(kovo_game_test::six_player_world()));
    sim.world.restart = 2;
    sim.world.restart_team = winner;
    // The score stays 21 to 17 for either winner. A match made with winner 1 still announces the
    // away side, so the result is read from restart_team and not from these numbers.
    sim.world.goal_scores = {21, 17};
    kovo_game::setup::MatchSetup setup;
    // The one person sits on side 0, so winner 0 means that a person won and winner 1 that the
    // computer did.
    setup.seats.push_back({kovo_game::controls::Device::keyboard(), 0});
    world.insert_resource(std::move(setup));
    kovo_game::setup::TeamNames names;
    names.sides = {{{"Home", "Hawks"}, {"Away", "Crows"}}};
    world.insert_resource(names);
    world.insert_resource(kovo_game::setup::PlayerNames{{"A", "B", "C", "D", "E", "F"}});
    world.insert_resource(game::Stats::make(6));
    world.insert_resource(kovo_game::story::Running{});
    world.insert_resource(kovo_game::story::Save{});
    world.insert_resource(game::LessonPassed{});
    world.insert_resource(kovo_game::menu::Menus{});
    world.insert_resource(kovo_game::boards::PostGame{});
    world.insert_resource(game::Finished{});
    world.insert_resource(game::AfterGame{});
    world.insert_resource(kovo_game::rematch_rules::RematchRules{});
    world.insert_resource(game::SettleCalls{});
    world.insert_resource(engine::ButtonInput<KeyCode>{});
    world.insert_resource(engine::NextState<Screen>{});
    world.insert_resource(engine::RealTime{});
    world.insert_resource(engine::VirtualTime{});
    // The node starts hidden, so a visible one proves that the results system has shown it.
    node = world.spawn(engine::TextNode{}, engine::Visibility::Hidden, game::ResultsText{});
  }

  // One frame, with `key` pressed in it.
  void frame(std::optional<KeyCode> key = std::nullopt) {
    // Both clocks move by the same step, so it makes no difference to a test which of them a delay
    // is counted on.
    world.resource<engine::RealTime>().advance(engine::seconds(0.25));
    world.resource<engine::VirtualTime>().advance_from_real(engine::seconds(0.25));
    auto& keys = world.resource<engine::ButtonInput<KeyCode>>();
    if (key) keys.press(*key);
    game::results(world, engine::Local<game::ResultsState>(state));
    // Done after the system has run, so the key counts as pressed for this frame alone and the
    // same key can be pressed anew in the next.
    keys.release_all();
    keys.clear();
  }
  // A frame with `key` pressed, then one without, which shows what the key did.
  void press(KeyCode key) {
    frame(key);
    frame();
  }
  // Frames until the hold is over and the match settled.
  void settle() {
    // Ten frames of 0.25 s make 2.5 s, just the length of the hold.
    for (int i = 0; i < 10; ++i) frame();
  }
  [[nodiscard]] const std::string& text() const { return world.get<engine::TextNode>(node)->text; }
  [[nodiscard]] bool shown() const {
    // The node must still carry its visibility, as the pointer is followed unchecked.
    return *world.get<engine::Visibility>(node) == engine::Visibility::Visible;
  }
  [[nodiscard]] std::optional<Screen> next() const {
    return world.resource<engine::NextState<Screen>>().pending();
  }
  kovo_game::menu::Menus& menus() { return world.resource<kovo_game::menu::Menus>(); }
  kovo_game::boards::PostGame& post() { return world.resource<kovo_game::boards::PostGame>(); }
  // Confirms result pages until the end menu shows.
  void to_menu() {
    // The end menu is told from a page by its cursor mark at the start of a line. That is looked
    // for before each press, so Enter is never given to the menu itself, and ten tries keep a
    // stuck page from looping for ever.
    for (int i = 0; i < 10 && text().find("\n> ") == std::string::npos; ++i) press(KeyCode::Enter);
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Results, HoldTwoAndAHalfSecondsThenSettleOnceAndPageToTheMenu) {
  Finished f;
  for (int i = 0; i < 9; ++i) f.frame();  // 2.25 s
  EXPECT_FALSE(f.shown());
  // The save mark is set when the match is settled, so it shows that nothing was paid during the
  // hold.
  EXPECT_FALSE(f.world.resource<game::AfterGame>().save_needed);
  f.frame();  // 2.5 s
  EXPECT_TRUE(f.shown());
  EXPECT_TRUE(f.world.resource<game::AfterGame>().save_needed);
  // Kept so that the total can be compared after all the pages have been turned; settling again on
  // a later frame would raise it.
  const std::uint32_t points = f.world.resource<kovo_game::story::Save>().story.reward_points;
  EXPECT_GT(points, 0u);  // the pick-up won by the seat's side
  EXPECT_TRUE(has(f.text(), "(1 of "));

  // Up and down do nothing on a result page; confirm turns it.
  const std::string first = f.text();
  f.press(KeyCode::ArrowDown);
  f.press(KeyCode::ArrowUp);
  EXPECT_EQ(f.text(), first);
  f.press(KeyCode::Enter);
  EXPECT_TRUE(has(f.text(), "(2 of "));
  f.to_menu();
  EXPECT_TRUE(has(f.text(),
                  "HAWKS WIN\n\n> REMATCH\n  QUIT TO CHOOSE TEAM\n  QUIT TO MAIN MENU\n  QUIT TO REWARDS\n\n"
                  "Press Enter to continue"));
  EXPECT_EQ(f.world.resource<kovo_game::story::Save>().story.reward_points, points);  // settled once

  // From row 0 up leads to row 3. The two downs that follow wrap to row 0 and then reach row 1.
  f.press(KeyCode::ArrowUp);  // up from the first row wraps to the last
  EXPECT_TRUE(has(f.text(), "> QUIT TO REWARDS"));
  f.press(KeyCode::ArrowDown);
  f.press(KeyCode::ArrowDown);
  EXPECT_TRUE(has(f.text(), "> QUIT TO CHOOSE TEAM"));
  EXPECT_FALSE(f.next());
  // A single frame is enough, since the choice takes effect in the frame of the press. Space
  // confirms just as Enter does.
  f.frame(KeyCode::Space);
  EXPECT_EQ(f.next(), std::optional<Screen>(Screen::Returning));
  EXPECT_EQ(f.menus().return_page, std::optional<Page>(Page::choose_team(0)));
}

TEST(Results, AWonQuickMatchGrantsRecordsAndEarnsWhatTheRewardsRulesSay) {
  Finished f;
  // Only the disc itself and the cards matter here; the other tables stay empty.
  kovo_game::setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  kovo_assets::db::Card pickup;
  pickup.id = 60;
  pickup.group = 3;
  pickup.unlock = 100;
  pickup.column5 = 1;  // granted from the first pick-up win
  disc.cards = {pickup};
  f.world.insert_resource(std::move(disc));
  auto& setup = f.world.resource<kovo_game::setup::MatchSetup>();
  auto& story = f.world.resource<kovo_game::story::Save>().story;
  // Naming the seat gives the records a user to credit, which the checks on users and wins below
  // depend on.
  ASSERT_FALSE(kovo_game::highscores::name_seat(story, setup, 0, "Ann"));
  f.settle();

  EXPECT_EQ(story.owned_cards, (std::vector<std::uint16_t>{60, 49}));  // the pick-up card, milestone 3's
  ASSERT_EQ(story.records.users.size(), 1u);
  EXPECT_EQ(story.records.users[0].wins, 1u);
  EXPECT_EQ(story.records.tables[0].size(), 1u);
  // The computer made no block: milestone 3; the game mode is marked as played.
  EXPECT_EQ(story.milestones, 1u << 3);
  // The feat's bit is numbered by the mode of the rules that were played.
  EXPECT_EQ(story.feats, 1u << kovo_game::myrules::mode_of(setup.rules));
  std::string pages;
  // The text is read before Enter turns the page, so the first page is collected too.
  for (int i = 0; i < 6; ++i) {
    pages += f.text();
    f.press(KeyCode::Enter);
  }
  EXPECT_TRUE(has(pages, "Unlocked: Reward #60")) << pages;
  // Milestones count from 0 in the save and from 1 in the text, so bit 3 is announced as number 4.
  EXPECT_TRUE(has(pages, "KOVO MILESTONE #4: you've unlocked the throwback jersey of ")) << pages;
}

TEST(Results, TheClientMakesEveryCallTheResourceLeavesEmpty) {
  Finished f;
  kovo_game::setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  const auto& setup = f.world.resource<kovo_game::setup::MatchSetup>();
  const auto& match = f.world.resource<game::Sim>().world;
  const auto& stats = f.world.resource<game::Stats>();
  // Starts from a resource with no calls set and lets the client fill in its own, once with a disc
  // and once without.
  const game::Rewards with = game::with_own_calls({}, setup, &disc, match, stats);
  const game::Rewards without = game::with_own_calls({}, setup, nullptr, match, stats);
  struct Call {
    const char* name;
    bool with_disc, without_disc;
  };
  // A call counts as present when its function is not empty. The calls in this table have to stay
  // empty without a disc, because they could not do their work.
  const Call calls[] = {
      {"event_court", bool(with.event_court), bool(without.event_court)},
      {"give_nickname", bool(with.give_nickname), bool(without.give_nickname)},
      {"grant_milestone", bool(with.grant_milestone), bool(without.grant_milestone)},
      {"unlocked_line", bool(with.unlocked_line), bool(without.unlocked_line)},
      {"grant_league_region", bool(with.grant_league_region), bool(without.grant_league_region)},
      {"pickup_rewards", bool(with.pickup_rewards), bool(without.pickup_rewards)},
      {"card_name", bool(with.card_name), bool(without.card_name)},
      {"player_name", bool(with.player_name), bool(without.player_name)},
      {"nickname_of", bool(with.nickname_of), bool(without.nickname_of)},
  };
  for (const Call& c : calls) {
    EXPECT_TRUE(c.with_disc) << c.name;
    EXPECT_FALSE(c.without_disc) << c.name << ": it reads the disc";
  }
  // The calls over the match itself need no disc.
  for (const game::Rewards* r : {&with, &without})
    EXPECT_TRUE(r->record_match && r->game_milestones && r->lesson_completion && r->play_league);
  // The unlocked event's line is the career texts' own.
  EXPECT_EQ(with.unlocked_line(4), kovo_game::story::unlocked_line(disc, 4));
  // A call the resource sets is kept.
  game::Rewards given;
  // One call is set and the others left empty, so this checks that filling the gaps does not write
  // over what is there.
  given.unlocked_line = [](std::uint8_t) { return std::string("OPEN"); };
  EXPECT_EQ(game::with_own_calls(given, setup, &disc, match, stats).unlocked_line(4), "OPEN");
}

TEST(Results, BackAndPauseKeysDoNothingOnTheEndMenu) {
  Finished f;
  f.settle();
  f.to_menu();
  // The whole text is kept, cursor included, so a key that moved the cursor or turned a page would
  // show as a difference.
  const std::string menu = f.text();
  // None of these may leave the menu, choose a row or open the rules dialog. The keys that do act
  // are up, down and the confirming ones.
  for (const KeyCode key : {KeyCode::Escape, KeyCode::Backspace, KeyCode::KeyP, KeyCode::ArrowLeft,
                            KeyCode::ArrowRight, KeyCode::KeyE, KeyCode::KeyQ}) {
    f.press(key);
    EXPECT_EQ(f.text(), menu) << static_cast<int>(key);
    EXPECT_FALSE(f.next()) << static_cast<int>(key);
    EXPECT_FALSE(f.world.resource<kovo_game::rematch_rules::RematchRules>().dialog) << static_cast<int>(key);
  }
}

TEST(Results, AComputerWinPaysNothingAndContinuesToTheMainMenu) {
  Finished f(1);
  f.world.resource<kovo_game::setup::MatchSetup>().seats.clear();  // side 0 stands for the people
  // An old page is put in first, so that its absence at the end shows that quitting to the main
  // menu cleared it.
  f.menus().return_page = Page(PageKind::Options);
  f.settle();
  EXPECT_EQ(f.world.resource<kovo_game::story::Save>().story.reward_points, 0u);
  f.to_menu();
  EXPECT_TRUE(has(f.text(), "CROWS WIN"));
  // Two steps down from row 0 reach row 2.
  f.press(KeyCode::ArrowDown);
  f.press(KeyCode::ArrowDown);
  EXPECT_TRUE(has(f.text(), "> QUIT TO MAIN MENU"));
  // This key confirms as well, so there is more than one way to accept a row.
  f.frame(KeyCode::KeyJ);
  EXPECT_EQ(f.next(), std::optional<Screen>(Screen::Returning));
  EXPECT_FALSE(f.menus().return_page);  // a quick match goes back to the default page
}

TEST(Results, ARematchOpensTheHouseRulesDialogWhichThenOwnsTheScreen) {
  Finished f;
  // The plan is replaced by one that gives a single board, so exactly one Enter leads from the
  // settled match to the end menu.
  f.world.resource<game::SettleCalls>().plan = [](const game::BoardsReport&, const kovo_game::setup::Disc&,
                                                  const kovo_game::look::Look*,
                                                  const kovo_game::boards::Gm*) {
    return std::vector<kovo_game::boards::Board>{kovo_game::boards::board::Teams{}};
  };
  // The plan takes the disc by reference, so the world needs one before the match settles.
  f.world.insert_resource(
      kovo_game::setup::Disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  f.settle();
  f.press(KeyCode::Enter);
  EXPECT_EQ(f.post().menu.size(), 4u);
  // A frame without the empty one after it, so that the dialog can be seen as it was opened.
  f.frame(KeyCode::Enter);
  const auto& rules = f.world.resource<kovo_game::setup::MatchSetup>().rules;
  const auto& dialog = f.world.resource<kovo_game::rematch_rules::RematchRules>().dialog;
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->row, kovo_game::rematch_rules::RulesDialog::make(rules).row);
  // No frame has been counted yet: the Enter that chose the rematch has not reached the dialog and
  // cannot accept its rules.
  EXPECT_EQ(dialog->frames, 0u);
  // Choosing the rematch does not change the screen by itself; the rules have to be accepted
  // first.
  EXPECT_FALSE(f.next());
  EXPECT_FALSE(f.menus().return_page);
  // With the dialog open the key belongs to it. The rows of the end menu are taken away, so they
  // are neither drawn nor moved through.
  f.press(KeyCode::ArrowDown);
  EXPECT_TRUE(f.post().menu.empty());

  // The Enter that accepts the rules (the pause hands it to the dialog first, which closes and
  // flags the rematch) is not also the end menu's: the dialog stays closed and the load goes on.
  f.world.resource<kovo_game::rematch_rules::RematchRules>().dialog.reset();
  f.world.insert_resource(game::Rematch{true});
  f.frame(KeyCode::Enter);
  EXPECT_FALSE(f.world.resource<kovo_game::rematch_rules::RematchRules>().dialog);
  EXPECT_TRUE(f.post().menu.empty());
}

TEST(Results, BoardPagesCarryNoRowsAndTheTextNodeStaysHidden) {
  Finished f;
  std::vector<game::BoardsReport> reports;
  // Keeps a copy of each report, so the test can see both what the plan was told and how often it
  // was asked.
  f.world.resource<game::SettleCalls>().plan =
      [&reports](const game::BoardsReport& report, const kovo_game::setup::Disc&,
                 const kovo_game::look::Look*, const kovo_game::boards::Gm*) {
        reports.push_back(report);
        return std::vector<kovo_game::boards::Board>{kovo_game::boards::board::Teams{},
                                                     kovo_game::boards::board::TopBallers{}};
      };
  f.world.insert_resource(
      kovo_game::setup::Disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  f.settle();
  // One report after ten frames: the boards are planned when the match settles and not again on
  // each frame.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mode, 0);
  ASSERT_FALSE(reports[0].notices.empty());  // the pick-up's reward points
  EXPECT_EQ(f.post().boards.size(), 2u);
  for (std::uint64_t page = 0; page < 2; ++page) {
    EXPECT_EQ(f.post().current, page);
    EXPECT_TRUE(f.post().menu.empty()) << page;
    // A board is drawn by other code, so the text node has nothing to show.
    EXPECT_FALSE(f.shown());
    f.press(KeyCode::ArrowDown);  // no cursor on a board page
    EXPECT_EQ(f.post().cursor, 0u);
    f.press(KeyCode::Enter);
  }
  // Two boards take pages 0 and 1, so the end menu comes at 2. Here its rows are handed over as a
  // list and not as text.
  EXPECT_EQ(f.post().current, 2u);
  EXPECT_EQ(f.post().menu, (std::vector<std::string>{"REMATCH", "QUIT TO CHOOSE TEAM", "QUIT TO MAIN MENU",
                                                     "QUIT TO REWARDS"}));
  f.press(KeyCode::ArrowDown);
  EXPECT_EQ(f.post().cursor, 1u);
  EXPECT_FALSE(f.post().waiting);
  // Still one after the pages and the menu: turning a page does not plan the boards again.
  EXPECT_EQ(reports.size(), 1u);
}

TEST(Results, AFinishedPickupShowsTheBoardsPlanned) {
  Finished f;
  f.world.resource<game::SettleCalls>().plan = kovo_game::boards::plan_for_results;
  f.world.insert_resource(
      kovo_game::setup::Disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  f.world.insert_resource(kovo_game::look::Look{});
  f.world.insert_resource(kovo_game::boards::Gm{});
  f.settle();
  // The teams, the top ballers and the hook-ups' page of the pick-up's reward points first, with
  // no text page.
  const auto& boards = f.post().boards;
  // The three boards read below must exist; more may follow them.
  ASSERT_GE(boards.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<kovo_game::boards::board::Teams>(boards[0]));
  EXPECT_TRUE(std::holds_alternative<kovo_game::boards::board::TopBallers>(boards[1]));
  EXPECT_TRUE(std::holds_alternative<kovo_game::boards::board::Items>(boards[2]));
  EXPECT_FALSE(f.shown());
  EXPECT_EQ(f.post().current, 0u);
}

TEST(Results, AReplayAtTheWhistleDelaysTheHold) {
  Finished f;
  auto& tape = f.world.insert_resource(kovo_game::tape::Tape{});
  tape.manager.state = kovo_sim::replay::State::Playing;
  // Twenty frames are 5 s, twice the hold, and still none of it is counted while the replay plays.
  for (int i = 0; i < 20; ++i) f.frame();
  EXPECT_EQ(f.world.resource<game::Finished>().seconds, 0.0f);
  EXPECT_FALSE(f.shown());
  tape.manager.state = kovo_sim::replay::State::Recording;
  // Between the request and its first frame no replay is playing yet. Without this check the hold
  // would start in that gap.
  tape.manager.pending = kovo_sim::replay::Command::Start;  // one asked for still holds it
  f.frame();
  EXPECT_EQ(f.world.resource<game::Finished>().seconds, 0.0f);
  tape.manager.pending.reset();
  // The count was still at zero, so the ten frames here give the full 2.5 s and the results
  // appear.
  f.settle();
  EXPECT_TRUE(f.shown());
}

TEST(Results, AnAttractDemoSettlesNothingAndReturnsAfterAFewTenthsOfASecond) {
  Finished f;
  f.world.resource<kovo_game::setup::MatchSetup>().demo = true;
  kovo_game::attract::Before before;
  // A kept set-up is what marks an attract demo: it is there to be given back when the demo ends.
  before.setup = kovo_game::setup::MatchSetup{};  // the player's set-up, which the demo replaced
  f.world.insert_resource(std::move(before));
  // The first frame notices the end and starts the wait. Its own 0.25 s is not counted, so the
  // next two frames bring the wait to 0.25 s and 0.5 s.
  f.frame();
  EXPECT_TRUE(f.world.resource<kovo_game::attract::Before>().ending);
  EXPECT_FALSE(f.next());
  f.frame();  // 0.25 s
  EXPECT_FALSE(f.next());
  f.frame();  // 0.5 s
  EXPECT_EQ(f.next(), std::optional<Screen>(Screen::Returning));
  // Five more seconds go well past the usual hold, to show that the results do not settle the demo
  // later on.
  for (int i = 0; i < 20; ++i) f.frame();
  EXPECT_FALSE(f.world.resource<game::AfterGame>().save_needed);
  EXPECT_EQ(f.world.resource<kovo_game::story::Save>().story.reward_points, 0u);
  EXPECT_FALSE(f.shown());
}

// A demo match of the command line (--demo: the computer plays both sides, no attract demo ran)
// shows its results and end menu like a pick-up match, without the pick-up's reward.
TEST(Results, ACommandLineDemoShowsItsPagesAndEndMenuWithoutAReward) {
  Finished f;
  auto& setup = f.world.resource<kovo_game::setup::MatchSetup>();
  setup.demo = true;
  setup.computer_only = true;
  // No set-up is kept in it, which tells this demo from an attract demo although both have the
  // demo flag.
  f.world.insert_resource(kovo_game::attract::Before{});
  f.settle();
  EXPECT_TRUE(f.shown());
  EXPECT_FALSE(f.next());
  // The match is settled like any other and asks for a save, though it pays no points.
  EXPECT_TRUE(f.world.resource<game::AfterGame>().save_needed);
  EXPECT_EQ(f.world.resource<kovo_game::story::Save>().story.reward_points, 0u);
  f.to_menu();
  EXPECT_TRUE(has(f.text(), "HAWKS WIN\n\n> REMATCH\n  QUIT TO CHOOSE TEAM\n  QUIT TO MAIN MENU\n"));
  // Two steps down reach QUIT TO MAIN MENU, and the return to the menus works as after a match
  // with a person in it.
  f.press(KeyCode::ArrowDown);
  f.press(KeyCode::ArrowDown);
  f.press(KeyCode::Enter);
  EXPECT_EQ(f.next(), std::optional<Screen>(Screen::Returning));
}

// An online client in a finished match: the server's end is the test's.
struct OnlineMatch {
  // Members are made in the order they are declared and destroyed in reverse. The network has to
  // come first, because the endpoints are taken from it while the members after it are set up.
  kovo_testkit::netsim::Network net{23};
  const kovo_net::netplay::Address server_at = kovo_net::netplay::Address::loopback_v4(7375);
  const kovo_net::netplay::Address client_at = kovo_net::netplay::Address::loopback_v4(40001);
  std::unique_ptr<kovo_net::netplay::transport::Transport> server = net.endpoint(server_at);
  std::shared_ptr<kovo_net::netplay::client::Client> client;
  // Raised before each message, so the first one carries 1 and no two carry the same number.
  std::uint16_t counter = 0;
  const kovo_net::netplay::protocol::Token token{4, 0, 0, 0, 0, 0, 0, 1};  // the client's

  // Sends a message as the server would: it is cut into datagrams under the client's token, the
  // network's time moves on so that they arrive, and the client then reads them.
  void to_client(const kovo_net::netplay::protocol::Message& m) {
    auto ds = kovo_net::netplay::protocol::datagrams(m, ++counter, token);
    // The macro leaves this helper on failure and not the test that called it, so a failed message
    // shows up in later checks too.
    ASSERT_TRUE(ds);
    for (const auto& d : *ds) server->send(client_at, d);
    net.advance(10ms);
    (void)client->update(net.now());
  }
  OnlineMatch() {
    auto disc = std::make_shared<kovo_testkit::TinyDisc>();
    kovo_net::netplay::client::ClientSettings settings;
    settings.token = token;
    auto made = kovo_net::netplay::client::Client::make(
        net.endpoint(client_at), server_at,
        kovo_net::netplay::protocol::Join{"Ana", {}, std::nullopt, {}, {}}, settings, disc);
    EXPECT_TRUE(made);
    client = std::make_shared<kovo_net::netplay::client::Client>(std::move(*made));
    kovo_net::netplay::protocol::MatchSetup setup = kovo_testkit::tiny_setup(5);
    // The match is set to be over at 3 before it is sent, since the set-up is moved into the
    // welcome message below.
    static_cast<kovo_testkit::TinyWorld&>(*setup.world).over_at = 3;
    to_client(
        kovo_net::netplay::protocol::Message{kovo_net::netplay::protocol::Welcome{{0}, std::move(setup), 1}});
    // The start has to follow the welcome, which brings the client the match that is to be
    // started.
    to_client(kovo_net::netplay::protocol::Message{kovo_net::netplay::protocol::Start{0}});
    // Three steps bring the client's world to the point where it is over.
    for (int k = 0; k < 3; ++k) (void)client->advance();
  }
};

TEST(Results, OnlineTheRematchIsAskedForAndTheMenuWaits) {
  OnlineMatch match;  // the network outlives the client the world holds
  // The client still counts as playing although its world is over, and in that state the end menu
  // can offer a rematch.
  ASSERT_EQ(match.client->state(), kovo_net::netplay::client::ClientState::Playing);
  Finished f;
  f.world.resource<kovo_game::setup::MatchSetup>().online = true;
  // The reference is kept so that the client can be put in later, once the menu has been seen
  // without one.
  auto& online = f.world.insert_resource(kovo_game::online::Online{});
  f.settle();
  // The person's side won here too, but an online match does not pay the pick-up's points.
  EXPECT_EQ(f.world.resource<kovo_game::story::Save>().story.reward_points, 0u);
  f.to_menu();
  // No client: only the way back.
  EXPECT_TRUE(has(f.text(), "> CONTINUE\n\n"));
  EXPECT_FALSE(has(f.text(), "REMATCH"));

  online.client = match.client;
  // One frame is enough for the new row to appear, so the online menu's rows follow the state of
  // the client while the menu is open.
  f.frame();
  EXPECT_TRUE(has(f.text(), "> CONTINUE\n  REMATCH\n\n"));
  f.press(KeyCode::ArrowDown);
  f.frame(KeyCode::Enter);
  // The request is left in the resource for the online code to pass on. The screen does not
  // change, since the other players have to agree.
  EXPECT_EQ(online.rematch_requested, 1);
  EXPECT_FALSE(f.next());
  f.frame();
  EXPECT_TRUE(has(f.text(), "  CONTINUE\n> REMATCH\n\nRematch: waiting for the other players...\n\nPress"));
  // Waiting does not lock the menu: the cursor can go back to CONTINUE and leave, even with the
  // rematch asked for.
  f.press(KeyCode::ArrowUp);
  f.frame(KeyCode::Enter);
  EXPECT_EQ(f.next(), std::optional<Screen>(Screen::Returning));
}

}  // namespace
}  // namespace results_system_test

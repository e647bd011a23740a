// The attract loop on a scripted real clock: the delay from the disc's configuration, the idle
// and countdown clocks, the demo's set-up and its restoration, and the turns of demo and title.
#include "kovo_game/menu/flows/attract.hpp"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ecs/state.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace attract_test {
namespace {

namespace attract = kovo_game::attract;
namespace transition = kovo_game::transition;
using kovo_game::menu::Entry;
using kovo_game::menu::Page;
using kovo_game::menu::PageKind;

TEST(DemoDelay, TheLastCountingLineOfTheConfiguration) {
  struct Case {
    const char* text;
    std::optional<double> delay;
  };
  const Case cases[] = {
      {"demo_delay 30\ndemo_delay 45 // later\n", 45.0},
      {"demo_delay 30\r\ndemo_delay fast\r\n", 30.0},  // a bad last line: an earlier one counts
      {"demo_delay\n", std::nullopt},                  // the keyword alone
      {"demo_delayed 30\n", std::nullopt},             // the keyword only as a prefix
      {"xdemo_delay 30", std::nullopt},
      {"// demo_delay 20\n", std::nullopt},
      {"demo_delay 20// no blank before the comment", 20.0},
      {"  demo_delay \t 12.5 and more words\n", 12.5},
      {"demo_delay 1e1", 10.0},
      {"demo_delay +3", 3.0},
      {"demo_delay 0", 0.0},
      // Values that would stop the loop for good are skipped like words.
      {"demo_delay 30\ndemo_delay nan\n", 30.0},
      {"demo_delay 30\ndemo_delay inf\n", 30.0},
      {"demo_delay 30\ndemo_delay -5\n", 30.0},
      {"demo_delay 30\ndemo_delay 7s\n", 30.0},
      {"demo_delay \xff\xfe 9\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(attract::delay_of(c.text), c.delay) << c.text;
}

// Runs Startup once on the disc image.
double started_delay(kovo_assets::iso::Iso iso, std::optional<double> given) {
  engine::App app;
  kovo_game_test::core_app(app, 0.25);
  app.insert_resource(kovo_game::setup::Disc{std::move(iso), {}, {}, {}, {}, {}, {}, {}, {}, {}});
  if (given) app.insert_resource(attract::DelayOverride{*given});
  app.init_state(kovo_game::Screen::Boot);
  app.add_plugin(attract::AttractPlugin{});
  app.update();
  return app.world().resource<attract::Idle>().delay;
}
// The same with the configuration `config` on the disc (none: no file).
double started_delay(std::optional<std::string> config, std::optional<double> given) {
  kovo_testkit::IsoBuilder b;
  if (config) b.add_file("/CSCRIPTS/AUTOEXEC.CFG", *config);
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso);
  return started_delay(std::move(*iso), given);
}

TEST(DemoDelay, StartupReadsTheDiscUnlessTheCommandLineGivesIt) {
  EXPECT_EQ(started_delay("demo_delay 30\ndemo_delay 45 // x\n", std::nullopt), 45.0);
  EXPECT_EQ(started_delay("demo_delay 45\n", 10.0), 10.0);
  EXPECT_EQ(started_delay(std::nullopt, std::nullopt), 90.0);
  EXPECT_EQ(started_delay("demo_delay -5\n", std::nullopt), 90.0);
  // The sample disc's configuration, comments and other settings around its line.
  EXPECT_EQ(started_delay(kovo_testkit::SamplePrimaryDisc::make().with_shell(12.5).open(), std::nullopt),
            12.5);
}

// The loop driven frame by frame: a disc of six teams and ten courts, the player's own set-up.
class Loop : public testing::Test {
 protected:
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Save save;
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Running running;
  attract::Before before;
  kovo_game::audio::MenuSongCue cue;
  attract::Idle idle;
  kovo_game::menu::Menus menus;
  transition::Transition change;
  std::optional<kovo_game::session::Session> dice;

  void SetUp() override {
    for (std::size_t t = 0; t < 6; ++t) {
      kovo_assets::db::Team team;
      team.index = t;
      team.players = {10 * t, 10 * t + 1, 10 * t + 2, 10 * t + 3};
      disc.teams.push_back(team);
    }
    for (std::size_t c = 0; c < 10; ++c) {
      kovo_assets::db::Court court;
      court.index = c;
      court.archive = "CRT" + std::to_string(c);
      disc.courts.push_back(court);
    }
    setup = kovo_game::setup::MatchSetup::make(disc.teams, 2, 3, "MINE");
    setup.seats = {kovo_game::controls::Person{}};
    setup.user_names = {std::string("KAI")};
    setup.seed = 77;
    setup.rules.target = 11;
    idle.delay = 30.0;
  }
  attract::Turn frame(double now, bool press = false, bool held = false) {
    attract::TurnParams turn{setup, disc, save, running, before, cue, dice ? &*dice : nullptr};
    return attract::step(idle, menus, change, attract::Frame{now, press, held}, turn);
  }
  void on_main_page() { menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0}}; }
  // The change a turn began is over and the menus are back.
  void change_over() { change.phase = transition::phase::Idle{}; }
  void restore() {
    before.ending.reset();
    if (before.setup) {
      setup = *before.setup;
      before.setup.reset();
    }
  }
};

TEST_F(Loop, TheMainPageCountsDownAtExactlyTheDelayAndTheDemoStartsFourSecondsLater) {
  on_main_page();
  EXPECT_EQ(frame(0.0), attract::Turn::None);
  EXPECT_EQ(frame(29.999), attract::Turn::None);
  EXPECT_FALSE(idle.countdown);
  EXPECT_TRUE(attract::takes_presses(idle));
  EXPECT_EQ(frame(30.0), attract::Turn::None);
  ASSERT_TRUE(idle.countdown);
  EXPECT_EQ(idle.countdown->page, attract::kMainPage);
  EXPECT_FALSE(idle.idle_clock);
  // The menus take no presses now, and a press restarts nothing.
  EXPECT_FALSE(attract::takes_presses(idle));
  EXPECT_EQ(frame(32.0, true), attract::Turn::None);
  EXPECT_FALSE(idle.idle_clock);
  // The countdown runs towards the demo: the menus show the main page loading it.
  EXPECT_EQ(attract::demo_coming(idle), attract::kMainPage);
  EXPECT_EQ(frame(33.999), attract::Turn::None);
  EXPECT_EQ(frame(34.0), attract::Turn::Demo);

  const auto* leaving = std::get_if<transition::phase::Leaving>(&change.phase);
  ASSERT_NE(leaving, nullptr);
  EXPECT_EQ(leaving->change.from, attract::kMainPage);
  EXPECT_EQ(leaving->change.to, 44);
  EXPECT_EQ(leaving->change.next_screen, kovo_game::Screen::Loading);
  EXPECT_FALSE(leaving->change.clips);
  EXPECT_FALSE(leaving->change.back);
  EXPECT_EQ(menus.stack, (kovo_game::menu::Stack{Entry{Page(PageKind::Title), 0}}));
  EXPECT_FALSE(idle.countdown);
  EXPECT_TRUE(idle.demo_shown);
  EXPECT_FALSE(attract::demo_coming(idle));
  // The next countdown replays the title: no demo is coming.
  change_over();
  frame(40.0);
  frame(70.0);
  ASSERT_TRUE(idle.countdown);
  EXPECT_EQ(idle.countdown->page, attract::kTitlePage);
  EXPECT_FALSE(attract::demo_coming(idle));
}

TEST_F(Loop, APressOnTheMainPageStartsItsClockAgain) {
  on_main_page();
  frame(0.0);
  frame(20.0, true);
  EXPECT_EQ(frame(49.9), attract::Turn::None);
  EXPECT_FALSE(idle.countdown);
  frame(50.0);
  EXPECT_TRUE(idle.countdown);
}

TEST_F(Loop, LeavingTheTitlePageDropsItsCountdownAndStartsTheMainPagesClock) {
  frame(0.0);
  frame(30.0);
  ASSERT_TRUE(idle.countdown);
  EXPECT_EQ(idle.countdown->page, attract::kTitlePage);
  EXPECT_TRUE(attract::takes_presses(idle));  // the title page still takes presses
  frame(31.0, true);                          // the title page's press does not restart it
  EXPECT_TRUE(idle.countdown);
  on_main_page();
  frame(32.0);
  EXPECT_FALSE(idle.countdown);
  ASSERT_TRUE(idle.idle_clock);
  EXPECT_EQ(idle.idle_clock->page, attract::kMainPage);
  EXPECT_EQ(idle.idle_clock->start, 32.0);
}

TEST_F(Loop, DialogsAndTypingHoldTheClockWhichGoesOnFromWhereItStood) {
  on_main_page();
  frame(0.0);
  frame(10.0, false, true);  // held from 10 s...
  frame(25.0, false, true);
  EXPECT_EQ(idle.idle_clock->elapsed(25.0), 10.0);
  frame(40.0, false, false);  // ...to 40 s: 30 s of hold
  EXPECT_EQ(idle.idle_clock->elapsed(59.0), 29.0);
  frame(59.9);
  EXPECT_FALSE(idle.countdown);
  frame(60.0);
  EXPECT_TRUE(idle.countdown);
  // The countdown stands still too: 1 s before the hold, 3 s after it.
  frame(61.0, false, true);
  frame(100.0, false, true);
  EXPECT_EQ(frame(102.0), attract::Turn::None);
  EXPECT_EQ(frame(104.999), attract::Turn::None);
  EXPECT_EQ(frame(105.0), attract::Turn::Demo);
}

TEST_F(Loop, NoIdleTimeAccruesWhileAChangeRunsOrOnOtherPages) {
  on_main_page();
  frame(0.0);
  frame(20.0);
  transition::ScreenChange c;
  c.from = 3;
  c.to = 5;
  change.begin(c, 20.0);
  frame(21.0);
  EXPECT_FALSE(idle.idle_clock);
  EXPECT_FALSE(idle.countdown);
  change.phase = transition::phase::Arriving{25.0, c};
  frame(26.0);
  ASSERT_TRUE(idle.idle_clock);  // an arriving page counts again, from scratch
  EXPECT_EQ(idle.idle_clock->start, 26.0);
  menus.stack.push_back(Entry{Page(PageKind::Options), 0});
  frame(200.0);
  EXPECT_FALSE(idle.idle_clock);
  EXPECT_FALSE(idle.countdown);
}

TEST_F(Loop, TheDemoTakesDemoRulesAndKeepsThePlayersSetUpFieldForField) {
  const kovo_game::setup::MatchSetup mine = setup;
  running.context = kovo_game::story::Lesson{4};
  before.ending = 3.0;
  on_main_page();
  frame(0.0);
  frame(30.0);
  ASSERT_EQ(frame(34.0), attract::Turn::Demo);

  EXPECT_TRUE(setup.computer_only);
  EXPECT_TRUE(setup.demo);
  EXPECT_FALSE(setup.online);
  EXPECT_TRUE(setup.seats.empty());
  EXPECT_TRUE(setup.user_names.empty());
  auto rules = kovo_game::default_rules();
  rules.difficulty = kovo_sim::rules::Difficulty::Hard;
  EXPECT_EQ(setup.rules, rules);
  EXPECT_EQ(setup.seed, 77u);
  ASSERT_TRUE(idle.last_court);
  EXPECT_EQ(setup.court, "CRT" + std::to_string(*idle.last_court));
  EXPECT_NE(setup.teams[0], setup.teams[1]);
  // The computer's line-up of a league team is its roster's first three.
  for (std::size_t side = 0; side < 2; ++side)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(setup.players[side][k], 10 * setup.teams[side] + k);
  EXPECT_FALSE(running.context);
  EXPECT_FALSE(before.ending);

  // A second demo before the first was restored keeps the player's set-up, not the demo's.
  change_over();
  idle.demo_shown = false;
  frame(40.0);
  frame(70.0);
  ASSERT_EQ(frame(74.0), attract::Turn::Demo);

  ASSERT_TRUE(before.setup);
  restore();
  EXPECT_EQ(setup.court, mine.court);
  EXPECT_EQ(setup.seats, mine.seats);
  EXPECT_EQ(setup.user_names, mine.user_names);
  EXPECT_EQ(setup.rules, mine.rules);
  EXPECT_EQ(setup.teams, mine.teams);
  EXPECT_EQ(setup.players, mine.players);
  EXPECT_EQ(setup.seed, mine.seed);
  EXPECT_EQ(setup.computer_only, mine.computer_only);
  EXPECT_EQ(setup.demo, mine.demo);
  EXPECT_EQ(setup.online, mine.online);
}

TEST_F(Loop, ATeamOfTwoPlaysPlayerZeroAsItsThirdNotThePlayersOwnThird) {
  for (auto& team : disc.teams) team.players.resize(2);
  dice = kovo_game::session::Session::fixed(9);
  const std::uint32_t seed = dice->seed;
  on_main_page();
  frame(0.0);
  frame(30.0);
  ASSERT_EQ(frame(34.0), attract::Turn::Demo);
  for (std::size_t side = 0; side < 2; ++side) {
    EXPECT_EQ(setup.players[side][0], 10 * setup.teams[side]);
    EXPECT_EQ(setup.players[side][1], 10 * setup.teams[side] + 1);
    EXPECT_EQ(setup.players[side][2], 0u);
  }
  // The line-up draws on a copy: a fixed seed is never re-seeded, and stays.
  EXPECT_EQ(dice->seed, seed);
}

TEST_F(Loop, DemoThenTitleThenDemoAndTheTitlesSongCue) {
  double t = 0.0;
  std::vector<attract::Turn> turns;
  for (int round = 0; round < 3; ++round) {
    frame(t);
    frame(t + 30.0);
    turns.push_back(frame(t + 34.0));
    if (turns.back() == attract::Turn::Title) {
      EXPECT_TRUE(cue.hold);
      const auto* leaving = std::get_if<transition::phase::Leaving>(&change.phase);
      ASSERT_NE(leaving, nullptr);
      EXPECT_EQ(leaving->change.to, attract::kTitlePage);
      EXPECT_FALSE(leaving->change.next_screen);
      // The cue lasts while the title's clips play up to its last one.
      frame(t + 35.0);
      EXPECT_TRUE(cue.hold);
      transition::phase::Playing playing;
      playing.change = leaving->change;
      playing.reel.names = {"xmt0013.nfx", "xmt0015.nfx"};
      change.phase = std::move(playing);
      frame(t + 36.0);
      EXPECT_TRUE(cue.hold);
      std::get<transition::phase::Playing>(change.phase).reel.index = 1;
      frame(t + 37.0);
      EXPECT_FALSE(cue.hold);
    } else {
      restore();
    }
    change_over();
    t += 100.0;
  }
  EXPECT_EQ(turns,
            (std::vector<attract::Turn>{attract::Turn::Demo, attract::Turn::Title, attract::Turn::Demo}));
}

TEST_F(Loop, TheSongCueGoesWithoutAChangeOrWhenAChangeArrives) {
  cue.hold = true;
  frame(0.0);
  EXPECT_FALSE(cue.hold);
  transition::ScreenChange own;
  own.clips = std::vector<std::string_view>{"xnufx.nfx"};
  cue.hold = true;
  change.phase = transition::phase::Queued{{}, own};
  frame(1.0);
  EXPECT_TRUE(cue.hold);
  change.phase = transition::phase::Arriving{2.0, own};
  frame(2.0);
  EXPECT_FALSE(cue.hold);
}

TEST_F(Loop, TwoDemosInARowNeverShareACourtAndTheTeamsDiffer) {
  dice = kovo_game::session::Session::fixed(5);
  std::optional<std::uint32_t> last;
  std::set<std::uint32_t> seen;
  double t = 0.0;
  for (int round = 0; round < 12; ++round) {
    idle.demo_shown = false;
    frame(t);
    frame(t + 30.0);
    ASSERT_EQ(frame(t + 34.0), attract::Turn::Demo);
    ASSERT_TRUE(idle.last_court);
    EXPECT_NE(idle.last_court, last);
    EXPECT_NE(setup.teams[0], setup.teams[1]);
    EXPECT_LT(setup.teams[0], disc.teams.size());
    last = idle.last_court;
    seen.insert(*last);
    restore();
    change_over();
    t += 100.0;
  }
  EXPECT_GT(seen.size(), 2u);
}

TEST_F(Loop, LockedCourtsAreNeverDrawnAndTheOnlyOpenOneRepeats) {
  // Court cards for every court; only the cards of courts 4 and 6 (card value 2) are free or
  // owned.
  for (std::int16_t value = 0; value <= 9; ++value) {
    kovo_assets::db::Card card;
    card.id = static_cast<std::int16_t>(100 + value);
    card.group = 2;
    card.column2 = value;
    card.unlock = value == 4 ? 0 : 1;
    disc.cards.push_back(card);
  }
  save.story.owned_cards = {102};  // value 2: court 6
  EXPECT_TRUE(attract::court_open(disc, save.story, 4));
  EXPECT_TRUE(attract::court_open(disc, save.story, 6));
  EXPECT_FALSE(attract::court_open(disc, save.story, 2));
  EXPECT_FALSE(attract::court_open(disc, save.story, 0));

  const auto demo = [&](double t) {
    idle.demo_shown = false;
    frame(t);
    frame(t + 30.0);
    EXPECT_EQ(frame(t + 34.0), attract::Turn::Demo);
    restore();
    change_over();
    return *idle.last_court;
  };
  const std::uint32_t first = demo(0.0);
  EXPECT_TRUE(first == 4 || first == 6) << first;
  EXPECT_EQ(demo(100.0), first == 4 ? 6u : 4u);
  // With court 6 sold back only court 4 is open: after 10,000 refusals it is taken again.
  save.story.owned_cards.clear();
  idle.last_court = 4;
  EXPECT_EQ(demo(200.0), 4u);
}

}  // namespace
}  // namespace attract_test

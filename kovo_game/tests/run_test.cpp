/*
 * Checks the decisions made between the command line and a running game: the first screen, whether
 * the intro plays, where the random seed comes from, how a match is set up from a disc, and how a
 * run ends when a rule breaks. Most tests pass option words through the real parser and hand the
 * result to one decision function, so they cover the parser and the decision together. The match
 * tests add a small sample disc built in memory, and the last test drives a bare app frame by
 * frame.
 */
#include "kovo_game/shell/run.hpp"

#include <string>
#include <vector>

#include "base/panic.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace run_test {
namespace {

using kovo_game::Screen;
using Args = std::vector<std::string>;

// A parse failure is reported without stopping the test, and default arguments are returned so
// that the failed result is not dereferenced. The error text is evaluated only when the check
// fails.
kovo_game::GameArgs parsed(const Args& args) {
  auto r = kovo_game::parse_args(args);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : kovo_game::GameArgs{};
}

TEST(InitialScreen, FollowsOnlineMatchKeysAndIntroOptions) {
  struct Case {
    Args args;
    Screen screen;
  };
  // The cases pin which option wins. An explicit --intro beats --menu and scripted keys, --join
  // reaches the lobby even with --menu, and --keys alone skips the intro but does not start a
  // match, which takes --quick.
  for (const Case& c : std::vector<Case>{
           {{}, Screen::Boot},
           {{"--no-intro"}, Screen::Menu},
           {{"--intro"}, Screen::Boot},
           {{"--screenshot", "s.png"}, Screen::Loading},
           {{"--menu", "--screenshot", "s.png"}, Screen::Menu},
           {{"--menu", "--screenshot", "s.png", "--intro"}, Screen::Boot},
           {{"--court", "x", "--menu"}, Screen::Boot},  // no match: the boot screen, then the menus
           {{"--keys", "1:a"}, Screen::Menu},
           {{"--keys", "1:a", "--intro"}, Screen::Boot},
           {{"--keys", "1:a", "--no-intro"}, Screen::Menu},
           {{"--keys", "1:a", "--quick"}, Screen::Loading},
           {{"--host"}, Screen::Loading},
           {{"--create", "h"}, Screen::Loading},
           {{"--join", "h"}, Screen::Lobby},
           {{"--join", "h", "--menu", "--no-intro"}, Screen::Lobby},
       }) {
    EXPECT_EQ(kovo_game::initial_screen(parsed(c.args)), c.screen) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(kovo_game::debug_name(Screen::Returning), "Returning");
}

TEST(IntroEnabled, AsAskedElseOnlyForARunThatIsNotScripted) {
  struct Case {
    Args args;
    bool on;
  };
  // An explicit option decides first; without one, --keys or --screenshot turns the intro off,
  // while --quick leaves it on.
  for (const Case& c : std::vector<Case>{
           {{}, true},
           {{"--no-intro"}, false},
           {{"--quick"}, true},
           {{"--keys", "1:a"}, false},
           {{"--screenshot", "s.png"}, false},
           {{"--keys", "1:a", "--intro"}, true},
           {{"--screenshot", "s.png", "--intro"}, true},
       }) {
    EXPECT_EQ(kovo_game::intro_enabled(parsed(c.args)), c.on) << testing::PrintToString(c.args);
  }
}

TEST(Dice, SeedOrFixedForScriptedRunsElseTheClock) {
  // A given seed wins over the fixed 2002 that scripted runs use to stay repeatable.
  EXPECT_EQ(kovo_game::dice_for(parsed({"--seed", "5", "--keys", "1:a"})).seed, 5u);
  EXPECT_EQ(kovo_game::dice_for(parsed({"--keys", "1:a"})).seed, 2002u);
  EXPECT_EQ(kovo_game::dice_for(parsed({"--screenshot", "s.png"})).seed, 2002u);
  EXPECT_EQ(kovo_game::dice_for(parsed({"--events", "e.log"})).seed, 2002u);
  // A start value comes only with a seed taken from the clock, so a given seed leaves it empty.
  EXPECT_FALSE(kovo_game::dice_for(parsed({"--seed", "5"})).start.has_value());
  const auto plain = kovo_game::dice_for(parsed({}));
  EXPECT_TRUE(plain.start.has_value());
  EXPECT_GE(plain.seed, 1u);
  // The hex constants count as 35 and 89, so the bound is 35 * 3600 + 89 * 60 + 89 + 1 = 131430.
  // The final 1 matches the lower bound, which keeps the seed from being zero.
  EXPECT_LE(plain.seed, 0x23u * 3600 + 0x59 * 60 + 0x59 + 1);
}

// The opened image is moved into the disc and the disc out to the caller, so each test owns its
// copy.
kovo_game::setup::Disc sample_disc() {
  auto iso = kovo_assets::iso::Iso::open(
      kovo_assets::iso::ImageReader::from_bytes(kovo_testkit::SamplePrimaryDisc::make().image()));
  auto disc = kovo_game::setup::Disc::read(std::move(iso.value()));
  EXPECT_TRUE(disc) << disc.error();
  return std::move(disc.value());
}

TEST(MatchSetupFor, DefaultsToTheFirstCourtAndTheFirstFullTeams) {
  const auto disc = sample_disc();
  const auto s = kovo_game::match_setup_for(parsed({}), disc);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->court, "PIER01");
  // Team 1 is passed over because a side needs three players, so the second side is team 2.
  EXPECT_EQ(s->teams, (std::array<std::size_t, 2>{0, 2}));  // the created team has one player
  EXPECT_EQ(s->players[1], (std::array<std::size_t, 3>{4, 5, 6}));
  EXPECT_EQ(s->rules.difficulty, kovo_sim::rules::Difficulty::Easy);  // a save without options
  // The setup falls back to 2002 even for a run that is not scripted, unlike the dice above, which
  // then use the clock.
  EXPECT_EQ(s->seed, 2002u);
  EXPECT_FALSE(s->demo);
}

TEST(MatchSetupFor, TakesTheDifficultyFromTheSavedOptionsUnlessGiven) {
  const auto disc = sample_disc();
  kovo_sim::career::records::Settings saved;
  using kovo_sim::rules::Difficulty;
  for (const auto& [level, want] :
       {std::pair{0, Difficulty::Easy}, std::pair{1, Difficulty::Medium}, std::pair{2, Difficulty::Hard}}) {
    saved.level = static_cast<std::uint8_t>(level);
    const auto s = kovo_game::match_setup_for(parsed({}), disc, saved);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->rules.difficulty, want) << level;
  }
  // The loop leaves the saved level at 2, Hard, so Easy here can only come from the command line.
  const auto given = kovo_game::match_setup_for(parsed({"--difficulty", "easy"}), disc, saved);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->rules.difficulty, Difficulty::Easy);
}

TEST(MatchSetupFor, TakesTheCommandLinesTeamsCourtRulesSeedAndDemo) {
  const auto disc = sample_disc();
  const auto s =
      kovo_game::match_setup_for(parsed({"--teams", "owls,HARBOR", "--court", "roof02", "--seed", "5",
                                         "--demo", "--difficulty", "medium", "--mode", "trick"}),
                                 disc);
  ASSERT_TRUE(s) << s.error();
  // Names match whatever their case, and the order typed is the order of the sides: owls is team
  // 2, HARBOR team 0.
  EXPECT_EQ(s->teams, (std::array<std::size_t, 2>{2, 0}));
  EXPECT_EQ(s->court, "ROOF02");
  EXPECT_EQ(s->rules.goal, 1);
  EXPECT_EQ(s->rules.difficulty, kovo_sim::rules::Difficulty::Medium);
  EXPECT_EQ(s->seed, 5u);
  EXPECT_TRUE(s->demo);
  // --demo sets this flag as well as the demo flag.
  EXPECT_TRUE(s->computer_only);
  const auto none = kovo_game::match_setup_for(parsed({"--teams", "Gulls,Created"}), disc);
  ASSERT_FALSE(none);
  // The team is refused for its size, and the message repeats the name as it was typed.
  EXPECT_EQ(none.error().to_string(), "no team called \"Created\" with three players");
}

}  // namespace
}  // namespace run_test

namespace run_test {
namespace {

// A broken rule inside a match ends the run as an error naming the ticks stepped and the rule;
// outside a match it names the rule alone. No frame runs after it.
TEST(RunFrames, ABrokenRuleEndsTheRunWithTheTickAndTheRule) {
  for (const bool playing : {true, false}) {
    engine::App app;
    kovo_game_test::core_app(app, 1.0 / 60.0);
    app.init_state(playing ? kovo_game::Screen::Playing : kovo_game::Screen::Menu);
    // The match world is inserted in both passes, so the difference in the message comes from the
    // screen state and not from whether a match exists.
    app.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    // A recognisable tick lets the message be compared exactly; nothing in this app advances it.
    app.world().resource<kovo_game::game::Sim>().world.tick = 1234;
    int frames = 0;
    // The counter is captured by reference and outlives the run, so it can be read after the panic
    // on the third frame.
    app.add_systems(engine::Update, engine::system([&frames](engine::Res<kovo_game::game::Sim>) {
                      if (++frames == 3) throw kovo_base::Panic("shot clock side out of range");
                    }));
    const auto ran = kovo_game::run_frames(app);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().to_string(), playing
                                           ? "the match stopped after tick 1234: shot clock side out of range"
                                           : "the game stopped: shot clock side out of range");
    // A count still at 3 shows that the loop stopped at the frame that threw.
    EXPECT_EQ(frames, 3);
  }
}

}  // namespace
}  // namespace run_test

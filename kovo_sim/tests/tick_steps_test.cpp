// The tick's small steps, each on its own: the combo chain at the tick's start, the frozen
// receiver, the AI's team step, the fumble, the turbo double tap and owners, lesson 16's dive, the
// wind-up's resume, the set-up word's turbo and the assist.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace tick_steps_test {
namespace {

using body::player::Stumbling;
using body_world_fixture::posed_world;

namespace sf = step_fixture;

// Six posed players, three a side, every one of them a computer player; live play. The fumble
// reactions last.
World six() {
  // The fumble test expects exactly these reactions, 48, 49, 51 and 52, one for each band of its
  // first draw, so the tables give all four a program.
  const sf::Program forever{sf::loop(10, 1.0f)};
  World w = posed_world({{0, -20.0f, 5.0f},
                         {0, -10.0f, -5.0f},
                         {0, -15.0f, 12.0f},
                         {1, 20.0f, 5.0f},
                         {1, 10.0f, -5.0f},
                         {1, 15.0f, 12.0f}},
                        body_world_fixture::poses(),
                        sf::tables({{{sf::Table::Reaction, 48}, forever},
                                    {{sf::Table::Reaction, 49}, forever},
                                    {{sf::Table::Reaction, 51}, forever},
                                    {{sf::Table::Reaction, 52}, forever}}));
  // Zero marks a player as not a person. A test that needs a person sets that one entry to 1 after
  // building the world.
  w.person.assign(6, 0);
  w.phase.state = 5;
  w.phase.side = 0;
  // The fumble and the AI step both read this value. At 1 a pending fumble waits and the AI team
  // step is wanted, so the tests start from 0 and raise it themselves.
  w.restart = 0;
  return w;
}

// Fills in only the player count. The other fields keep their defaults, so a test must set the
// inputs, presses or start-of-tick values its step reads, and call mark_players itself where the
// step depends on the marks.
tick::Tick tick_of(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  return t;
}

// --- The tick's start -----------------------------------------------------------------------------

TEST(ComboTickStart, TheNewestPlaysSpanGrowsWhileItLasts) {
  // The last number of the slot is its span, which starts at 2 here and ends at 3 if the play
  // still lasts. The situation, the holder's bits and the tick number decide that together.
  struct Case {
    const char* name;
    std::uint32_t situation;
    std::uint32_t bits;
    std::uint64_t tick;
    bool grows;
  };
  // Situation 3 appears twice: with the holder bit 0x0080 it grows and without it it does not. The
  // two passes differ only in the tick, where 0x10 grows the span and 0x31, which adds bits 0 and
  // 5, leaves it.
  for (const Case& c :
       {Case{"a shot in the air", 5, 0, 0x11, true}, Case{"a touched shot", 6, 0, 0x11, true},
        Case{"a dunker", 3, 0x0080, 0x11, true}, Case{"a held ball", 3, 0, 0, false},
        Case{"a pass", 4, 0, 0x10, true}, Case{"a pass on a tick with both bits", 4, 0, 0x31, false}}) {
    World w = six();
    w.tick = c.tick;
    w.combo.slots[5] = body::combo::Slot{3, -1, 5, -1, 2};
    w.combo.pattern = 4;
    w.combo.bonus = 700;
    tick::Tick t = tick_of(w);
    t.start_situation = c.situation;
    t.start_holder_bits = c.bits;
    tick::combo_tick_start(w, t);
    EXPECT_EQ(w.combo.slots[5].span, c.grows ? 3 : 2) << c.name;
    // The pattern and the bonus last for one tick, so they go back to -1 and 0 whether or not the
    // span grew.
    EXPECT_EQ(w.combo.pattern, -1);
    EXPECT_EQ(w.combo.bonus, 0);
  }
}

// Situation 3 with no holder bits does not grow a span by itself, as the held ball above shows, so
// the growth from 0 to 1 here comes from the holder's trick.
TEST(ComboTickStart, ATrickOtherThanTheClearOutCountsAndAScoredChainEmpties) {
  World w = six();
  w.combo.slots[5] = body::combo::Slot{10, -1, 5, -1, 0};
  body::player::Trick trick;
  trick.id.script = 12;
  w.players[0].action = trick;
  tick::Tick t = tick_of(w);
  t.start_holder = 0;
  t.start_situation = 3;
  tick::combo_tick_start(w, t);
  EXPECT_EQ(w.combo.slots[5].span, 1);
  trick.id.script = 75;
  // The player holds his own copy of the trick, so the changed script has to be assigned again.
  // Script 75 is the clear-out, and the span stays at 1.
  w.players[0].action = trick;
  tick::combo_tick_start(w, t);
  EXPECT_EQ(w.combo.slots[5].span, 1);

  // The clear flag empties the chain at the start of the next tick and is used up by it, so a
  // chain begun later is not wiped again.
  w.combo.clear = true;
  w.combo.pattern = 2;
  tick::combo_tick_start(w, t);
  EXPECT_FALSE(w.combo.clear);
  for (const auto& s : w.combo.slots) EXPECT_EQ(s, (body::combo::Slot{-1, -1, 0, -1, 0}));

  // While a staged move runs nothing is forgotten.
  World staged = six();
  // An engaged sequence is enough to mark a staged move, even an empty one. The same call would
  // otherwise reset the pattern and consume the clear flag, as shown above.
  staged.staged.sequence = brevanto::Sequence{};
  staged.combo.pattern = 2;
  staged.combo.clear = true;
  tick::combo_tick_start(staged, tick_of(staged));
  EXPECT_EQ(staged.combo.pattern, 2);
  EXPECT_TRUE(staged.combo.clear);
}

// The receiver comes from the wind-up while the passer still holds the ball and from the flight
// once it is a pass. With neither, the record is dropped.
TEST(FreezeReceiver, RecordsANewReceiverWithHisPreviousSticks) {
  World w = six();
  w.last_inputs[2] = input::Input{0x1111, 0x2222, 0, 0, 0};
  w.last_inputs[4] = input::Input{0x3333, 0x4444, 0, 0, 0};
  w.ball.state = ball::Held{1};
  w.pass_windup = PassWindup{};
  w.pass_windup->passer = 1;
  w.pass_windup->receiver = 2;
  tick::freeze_receiver(w);
  EXPECT_EQ(w.frozen_receiver, (FrozenReceiver{2, 0x1111, 0x2222}));
  // Wiping the stored input shows that the second call does not read the sticks again: the same
  // receiver keeps the values from the tick he was first recorded.
  w.last_inputs[2] = input::Input{};
  tick::freeze_receiver(w);  // already recorded: kept
  EXPECT_EQ(w.frozen_receiver, (FrozenReceiver{2, 0x1111, 0x2222}));

  // The flight names player 4 while player 2 is on record, so the record is replaced and takes
  // player 4's sticks.
  w.pass_windup.reset();
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{};
  w.ball.pass->receiver = 4;
  tick::freeze_receiver(w);
  EXPECT_EQ(w.frozen_receiver, (FrozenReceiver{4, 0x3333, 0x4444}));
  w.ball.state = ball::Loose{};
  w.ball.pass.reset();
  tick::freeze_receiver(w);
  EXPECT_EQ(w.frozen_receiver, std::nullopt);
}

// ai_wanted reads the marks that mark_players leaves in the tick, so the marks must be made again
// after an input, a person entry or a position changes.
TEST(AiTeamStep, RunsForTheRestartDriveAComputerOrAPadOff) {
  World w = six();
  tick::Tick t = tick_of(w);
  tick::mark_players(w, t);
  EXPECT_FALSE(tick::ai_wanted(w, t));
  w.restart = 1;
  EXPECT_TRUE(tick::ai_wanted(w, t));
  // The hold cancels the restart's reason to run. It stays set for the rest of the test, so the
  // later cases have to be wanted for a reason of their own.
  w.restart_hold = true;
  EXPECT_FALSE(tick::ai_wanted(w, t));
  // The computer mark comes from a bit in the input, not from the person entry, which is 0 for all
  // six players from the start.
  t.inputs[3].buttons = input::button::kComputer;
  tick::mark_players(w, t);
  EXPECT_TRUE(t.computer[3]);
  EXPECT_TRUE(tick::ai_wanted(w, t));
  // The computer bit goes away before the marks are made again, which leaves the case to player 4:
  // a person standing at x = 41, marked as having his pad off.
  t.inputs[3] = {};
  w.person[4] = 1;
  w.players[4].position = {41.0f, 0.0f};
  tick::mark_players(w, t);
  EXPECT_TRUE(t.pad_off[4]);
  EXPECT_TRUE(tick::ai_wanted(w, t));
}

TEST(AiTeamStep, FillsTheFrameFitsTheBrainsAndHandsTheRestartBallOver) {
  World w = six();
  tick::Tick t = tick_of(w);
  for (std::size_t i = 0; i < 6; ++i) t.inputs[i].buttons = input::button::kComputer;
  tick::mark_players(w, t);
  t.team_has_person = {false, true};
  // The stolen value is one more than the player's index: 3 hands the ball to player 2. It is
  // reset to 0 afterwards, so the handover happens once.
  w.ai.game.restart.stolen = 3;
  // ai_frame has to come first, since it copies the marks and inputs into the frame that the team
  // step then takes as its only argument.
  tick::ai_frame(w, t);
  w.ai_team_step(t.frame);
  EXPECT_TRUE(t.ai_ran);
  EXPECT_EQ(t.frame.computer, std::vector<std::uint8_t>(6, 1));
  EXPECT_EQ(t.frame.inputs.size(), 6u);
  EXPECT_EQ(t.frame.person_team, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(w.ai.brains.size(), 6u);
  EXPECT_EQ(w.ball.holder(), 2u);
  EXPECT_EQ(w.ai.game.restart.stolen, 0);
}

// --- The player loop ------------------------------------------------------------------------------

TEST(Fumble, TheReactionByTheFirstDrawAndTheBallFromTheNextTwo) {
  struct Case {
    std::uint32_t roll;
    std::uint8_t kind;
  };
  // The rolls sit on the edges of the bands: 75 and up gives 48, 50 to 74 gives 51, 25 to 49 gives
  // 49, and anything below 25 gives 52.
  for (const Case& c : {Case{75, 48}, Case{50, 51}, Case{25, 49}, Case{24, 52}}) {
    World w = six();
    const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % 100 == c.roll; });
    ASSERT_TRUE(g.has_value());
    w.generator = *g;
    w.possession = 0;
    w.ball.state = ball::Held{1};
    w.players[1].fumble = true;
    w.players[1].facing = angle::facing_of_steps(300);
    // The copy replays the same draws: the first is the reaction's roll and is skipped, the second
    // turns the ball's direction and the third sets its spin. Changing that order in the step
    // changes the results.
    rng::Rng copy = *g;
    (void)copy.next_u32();
    const std::uint32_t d1 = copy.next_u32();
    const std::uint32_t d2 = copy.next_u32();
    EXPECT_TRUE(tick::fumble(w, 1));
    const auto* s = w.players[1].action.get_if<Stumbling>();
    ASSERT_TRUE(s != nullptr && s->reaction.has_value());
    EXPECT_EQ(s->reaction->script, c.kind) << c.roll;
    EXPECT_EQ(draws::between(*g, w.generator), 3u);
    EXPECT_FALSE(w.players[1].fumble);
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
    // The low byte of the second draw turns the direction back by 0 to 255 of 1024 steps. The
    // offsets 896 and 128 lie a quarter circle apart, so the two velocities are perpendicular
    // parts of one horizontal speed, 0.35 * 60 = 21.
    const std::uint32_t a = angle::steps_of_facing(w.players[1].facing) - (d1 & 0xFF);
    EXPECT_EQ(w.ball.velocity[0], angle::cos1024((a + 896) & 1023) * -0.35f * 60.0f);
    EXPECT_EQ(w.ball.velocity[1], 7.5f);
    EXPECT_EQ(w.ball.velocity[2], angle::cos1024((a + 128) & 1023) * -0.35f * 60.0f);
    EXPECT_EQ(w.ball.spin, angle::uniform(d2) * 0.075f + 0.075f);
    EXPECT_EQ(w.ball.spin_axis, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(w.ball.airborne);
    // Player 4 at (10, -5) is the nearest opponent of player 1 at (-10, -5).
    EXPECT_EQ(w.players[4].catch_wait, 60);
    EXPECT_EQ(w.players[1].catch_wait, 60);
  }
}

// The delay runs down on each call for the holder, even during a restart, going 2, 1, 0 here. The
// flag itself survives until the play is live.
TEST(Fumble, WaitsForTheDelayAndTheLivePlayAndClearsTheOtherSide) {
  World w = six();
  w.possession = 0;
  w.ball.state = ball::Held{1};
  w.players[1].fumble = true;
  w.players[1].fumble_delay = 2;
  w.players[4].fumble = true;
  const rng::Rng before = w.generator;
  EXPECT_FALSE(tick::fumble(w, 1));
  EXPECT_EQ(w.players[1].fumble_delay, 1);
  w.restart = 1;
  EXPECT_FALSE(tick::fumble(w, 1));
  EXPECT_EQ(w.players[1].fumble_delay, 0);
  EXPECT_TRUE(w.players[1].fumble);
  EXPECT_FALSE(tick::fumble(w, 4));
  EXPECT_TRUE(w.players[4].fumble);  // not in a restart
  w.restart = 0;
  EXPECT_FALSE(tick::fumble(w, 4));
  EXPECT_FALSE(w.players[4].fumble);
  // A fumble flag without the ball just lapses.
  w.ball.state = ball::Held{0};
  EXPECT_FALSE(tick::fumble(w, 1));
  EXPECT_FALSE(w.players[1].fumble);
  // None of these paths may draw, because an extra draw would shift every later random result.
  EXPECT_EQ(w.generator, before);
}

TEST(TurboDoubleTap, ATurboButtonPressedAgainWithinTenTicksDives) {
  struct Case {
    const char* name;
    std::uint16_t released;
    std::uint16_t pressed;
    std::uint64_t after;
    bool computer;
    bool dives;
  };
  using namespace input::button;
  // The gap must be under ten ticks: a release at tick 100 and a press at 109 dives, a press at
  // 110 does not.
  for (const Case& c : {Case{"9 ticks", kTurbo2, kTurbo2, 9, false, true},
                        Case{"10 ticks", kTurbo2, kTurbo2, 10, false, false},
                        Case{"another button", kTurbo1, kTurbo3, 3, false, false},
                        Case{"a computer input", kTurbo2, kTurbo2, 3, true, false}}) {
    World w = six();
    w.tick = 100;
    w.last_inputs[0].buttons = c.released;
    tick::Tick t = tick_of(w);
    t.inputs[0].buttons = c.computer ? kComputer : 0;
    tick::turbo_double_tap(w, t, 0);  // released at tick 100
    w.tick = 100 + c.after;
    // The released input becomes the previous one, as at the turn of a tick, so the second call
    // sees no new release.
    w.last_inputs[0] = t.inputs[0];
    t.inputs[0].buttons = static_cast<std::uint16_t>(c.pressed | (c.computer ? kComputer : 0));
    t.presses[0] = c.pressed;
    tick::turbo_double_tap(w, t, 0);
    EXPECT_EQ((t.presses[0] & kDive) != 0, c.dives) << c.name;
  }
}

TEST(TurboOwner, TwoComputerTeamsGiveTheHolderAndHisOpposite) {
  World w = six();
  w.ball.state = ball::Held{1};
  w.possession = 0;
  for (std::size_t i = 0; i < 6; ++i) tick::turbo_owner(w, i);
  EXPECT_EQ(w.turbo_owner, (std::vector<std::uint8_t>{0, 1, 0, 0, 1, 0}));

  // A person's team: its persons own the turbo; a pass-out to oneself owns none on a computer team.
  w.person[3] = 1;
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{ball::ToHoop{0}, 1, 1, 0, 255, 255};
  for (std::size_t i = 0; i < 6; ++i) tick::turbo_owner(w, i);
  EXPECT_EQ(w.turbo_owner, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0}));
  // Any other pass leaves the owners as they were.
  w.turbo_owner = {1, 1, 1, 0, 0, 0};
  // Only team 0 is stepped, since the rule concerns a computer team. Three owners at once is a
  // state neither case above produces, so any rewrite would show.
  w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 1, 2, 0, 0, 255};
  for (std::size_t i = 0; i < 3; ++i) tick::turbo_owner(w, i);
  EXPECT_EQ(w.turbo_owner, (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0}));
}

TEST(TurboTick, OnlyOwnersChangeTheirPool) {
  World w = six();
  w.turbo_pools = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  w.turbo_owner = {1, 0, 0, 0, 0, 0};
  tick::Tick t = tick_of(w);
  t.inputs[0].buttons = input::button::kTurbo1;
  t.inputs[1].buttons = input::button::kTurbo1;
  // The owner goes first, so the turbo read back for player 1 shows the pool already spent. The
  // pool falls by one share of 1/300 although two players press.
  tick::turbo_tick(w, t, 0);
  tick::turbo_tick(w, t, 1);
  EXPECT_EQ(w.turbo_pools[3], 0.5f - 0.0033333334f);
  EXPECT_EQ(w.players[1].turbo, 0.5f - 0.0033333334f);  // team 0's computers share pool 3
  EXPECT_EQ(w.turbo_pools[0], 0.5f);
}

TEST(LessonDive, AComputerPlayerLosesTheDiveOnALooseBallInLesson16) {
  for (const bool rebound : {false, true}) {
    World w = six();
    w.lesson = Lesson{true, 16, 0};
    w.ball.rebound = rebound;
    tick::Tick t = tick_of(w);
    // The shoot bit rides along to show that only the dive is masked out, and that a rebound
    // leaves both presses alone.
    t.presses[2] = input::button::kDive | input::button::kShoot;
    tick::lesson_dive(w, t, 2);
    EXPECT_EQ(t.presses[2], rebound ? input::button::kDive | input::button::kShoot : input::button::kShoot);
  }
}

// --- After the player loop ------------------------------------------------------------------------

TEST(ResumeWindup, APasserBackInNoActionReentersHisPassRow) {
  World w = six();
  w.pass_windup = PassWindup{};
  w.pass_windup->passer = 2;
  w.pass_windup->row = 10;
  w.pass_windup->tick = 5;
  tick::resume_windup(w);
  // Row 10 releases at frame 18, so a wind-up at tick 5 comes back in at frame 18 - 5 + 1 = 14.
  const auto frame = static_cast<std::uint16_t>(body::timing::pass_row_at(10).release - 5 + 1);
  EXPECT_EQ(w.players[2].action, (body::player::Action{body::player::Passing{0.0f, 10, frame}}));
  // Any other action wins over the wind-up: a shot already under way is not replaced by the pass.
  w.players[2].action = body::player::Shooting{};
  tick::resume_windup(w);
  EXPECT_TRUE(w.players[2].action.get_if<body::player::Shooting>() != nullptr);
}

TEST(SetupTurbo, TheFirstByteOfTheSetUpWordKeepsEveryPoolFull) {
  // The first byte is the lowest one: 0x0100 has 0 there and leaves the pools at 0.5, while 0x0001
  // fills them.
  for (const std::uint32_t word : {0x0100u, 0x0001u}) {
    World w = six();
    w.rules.setup_word = word;
    w.turbo_pools = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    tick::setup_turbo(w);
    EXPECT_EQ(w.turbo_pools[0], word == 1 ? 1.0f : 0.5f);
    if (word == 1) {
      EXPECT_EQ(w.players[0].turbo, 1.0f);
    }
  }
}

TEST(AssistTick, TheShotIsNotedAndTheCreditRunsOutWhileTheBallIsHeld) {
  World w = six();
  w.ball.state = ball::Shot{};
  w.assister = Assister{1, 1};
  tick::assist_tick(w);
  EXPECT_TRUE(w.stats.shot_up);
  EXPECT_EQ(w.assister->timer, 1);  // not held: the credit waits
  w.ball.state = ball::Held{2};
  // Two ticks are needed to see both steps: the first held tick takes the timer from 2 to 1, and
  // the next removes the credit altogether rather than leaving a timer of 0.
  w.assister->timer = 2;
  tick::assist_tick(w);
  EXPECT_EQ(w.assister->timer, 1);
  tick::assist_tick(w);
  EXPECT_EQ(w.assister, std::nullopt);
}

}  // namespace
}  // namespace tick_steps_test
}  // namespace kovo_sim

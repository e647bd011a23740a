/*
 * Checks who steers which player: one flag per player in `person` marks those driven by people,
 * and the input array is indexed by player too, so a change of control has to move the flag and
 * the input together. Two paths make that change: `switch_side` answers a new pass press and goes
 * to the player `switch_target_seen` picks, while `game_hand_off` follows the ball without a
 * press. Both need the side to have a sole person, and a set stick latch stops both. The tests
 * build a small world, overwrite the few fields a rule reads, and compare flags and inputs after
 * the call.
 */
#include <array>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace control_test {
namespace {

using body_world_fixture::Spot;
using body_world_fixture::world_of;

// Players 0 to 2 are side 0 and 3 to 5 side 1 (i / 3), standing at x = 0 to 5; the tests below
// rely on this numbering.
World six_player_world() {
  std::vector<body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i), 0.0f}, 0.0f);
  }
  rules::Rules rules;
  rules.target = 21;
  return World::from_generator(Hoop::native(), std::move(ps), rules, rng::Rng(7));
}

// What a player's input slot must hold once his person has left him: only the computer bit is set.
constexpr input::Input kNeutral{0, 0, input::button::kComputer, 0, 0};

TEST(PersonOn, NamesASidesPlayerOnlyWhenExactlyOneIsAPerson) {
  struct Case {
    std::vector<std::uint8_t> person;
    std::optional<std::size_t> home, away;
  };
  World w = six_player_world();
  for (const Case& c : std::vector<Case>{
           {{0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
           {{0, 1, 0, 0, 0, 0}, 1, std::nullopt},
           {{0, 0, 0, 0, 0, 1}, std::nullopt, 5},
           {{1, 0, 1, 0, 1, 0}, std::nullopt, 4},             // two home persons: neither is named
           {{0, 2, 0, 0, 0, 0}, std::nullopt, std::nullopt},  // a flag of 2 counts as two
           {{0, 0, 1}, 2, std::nullopt},  // a short flag list: the rest are computer players
       }) {
    // The same world serves every row, since only the flags change between rows.
    w.person = c.person;
    EXPECT_EQ(w.person_on(0), c.home);
    EXPECT_EQ(w.person_on(1), c.away);
  }
}

// Team 0 holds the ball at (-20, 0) and attacks hoop 0 (x = +36.75); player 3 of team 1 stands
// next to the ball and is the only person of his side.
World defence(float x4, float x5) {
  // Players 4 and 5 stand on the line z = 0 through ball and hoop, so their distances are plain
  // differences in x. With x4 = -17 and x5 = 30, player 4 is 3 ft from the ball and player 5 is
  // 6.75 ft from the hoop.
  World w = world_of({{0, -20.0f, 0.0f},
                      {0, -10.0f, 5.0f},
                      {0, 0.0f, -5.0f},
                      {1, -19.0f, 0.0f},
                      {1, x4, 0.0f},
                      {1, x5, 0.0f}});
  w.ball.state = ball::Held{0};
  w.ball.position = {-20.0f, 4.0f, 0.0f};
  w.possession = 0;
  w.phase.state = 4;
  w.phase.side = 0;
  w.person = {0, 0, 0, 1, 0, 0};
  return w;
}

TEST(SwitchTarget, ThePlayerNearestTheBallSwitchesToTheOneNearestTheAttackedHoop) {
  World w = defence(-17.0f, 30.0f);  // player 4 is nearer the ball, player 5 the hoop
  EXPECT_EQ(w.switch_target_seen(3, 0), 5u);
  // Someone else nearest the ball: the reference is the ball.
  w.players[4].position = {-19.5f, 0.0f};
  // Player 3 is now 5 ft from the ball and player 4 only 0.5 ft, so the distances that count are
  // those to the ball: 0.5 ft for player 4 against 50 ft for player 5.
  w.players[3].position = {-15.0f, 0.0f};
  EXPECT_EQ(w.switch_target_seen(3, 0), 4u);
}

TEST(SwitchTarget, ATeamMateLessThanAFootNearerTheBallStaysBehindInTheOrder) {
  struct Case {
    float x4;
    std::size_t target;
  };
  // Player 3 stands 1 ft from the ball. A team-mate 0.5 ft nearer does not move ahead of him (he is
  // still first: the hoop decides); one 1.1 ft nearer does (the ball decides).
  for (const Case& c : {Case{-20.5f, 5}, Case{-20.05f, 5}, Case{-21.0f, 5}}) {
    // Against player 3's 1 ft, player 4 is 0.5, 0.05 and 1 ft from the ball: leads of 0.5, 0.95
    // and 0 ft, none of them enough to pass him.
    World w = defence(c.x4, 30.0f);
    EXPECT_EQ(w.switch_target_seen(3, 0), c.target) << c.x4;
  }
  World w = defence(-19.0f, 30.0f);
  w.players[3].position = {-17.9f, 0.0f};  // 2.1 ft away; player 4 at 1 ft moves ahead of him
  w.players[4].position = {-21.0f, 0.0f};
  EXPECT_EQ(w.switch_target_seen(3, 0), 4u);
}

TEST(SwitchTarget, AnOffScreenTeamMateIsChosenOnlyWhenNoOtherIsWithinTwentyFeetOfHim) {
  struct Case {
    float x5;  // player 4 stands 10 ft from the hoop, off-screen
    std::size_t target;
  };
  for (const Case& c : {Case{36.75f - 25.0f, 5}, Case{36.75f - 29.5f, 5}, Case{36.75f - 30.5f, 4}}) {
    // Player 4 is at x = 26.75, so player 5 is 15, 19.5 and 20.5 ft from him; only the last gap
    // lets the off-screen player win.
    World w = defence(26.75f, c.x5);
    // The second argument is a bit mask of off-screen players, bit 4 for player 4. With an empty
    // mask he wins by hoop distance alone.
    EXPECT_EQ(w.switch_target_seen(3, 1u << 4), c.target) << c.x5;
    EXPECT_EQ(w.switch_target_seen(3, 0), 4u);
  }
}

TEST(SwitchTarget, NeverChoosesAPersonAndNothingBeyondTwoHundredFeet) {
  World w = defence(-17.0f, 30.0f);
  w.person = {0, 0, 0, 1, 1, 1};
  EXPECT_EQ(w.switch_target_seen(3, 0), std::nullopt);
  w.person = {0, 0, 0, 1, 0, 0};
  w.players[4].position = {-17.0f, 0.0f};
  w.players[5].position = {30.0f, 0.0f};
  // Player 3 is nearest the ball, so the hoop is the reference; moved to x = 500 it lies 517 ft
  // from player 4 and 470 ft from player 5, both past the limit.
  w.hoops[0].centre = {500.0f, 11.9f, 0.0f};
  EXPECT_EQ(w.switch_target_seen(3, 0), std::nullopt);
  EXPECT_THROW((void)w.switch_target_seen(6, 0), kovo_base::Panic);
}

TEST(SwitchSide, APassPressMovesThePersonAndLeavesTheOldPlayerTheNeutralInput) {
  World w = defence(-17.0f, 30.0f);
  std::array<input::Input, 6> in{};
  // The pass bit is spent on the switch, while the sticks, the turbo bit and the rest travel to
  // player 5. Passing the bit along would hand the new player a press meant for the switch.
  in[3] = input::Input{0x1234, 0x0567, input::button::kPass | input::button::kTurbo1, 100, 0};
  w.switch_side(1, in);
  EXPECT_EQ(w.person, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(in[3], kNeutral);
  EXPECT_EQ(in[5], (input::Input{0x1234, 0x0567, input::button::kTurbo1, 100, 0}));

  // A held pass button (the side's pad of last tick had it) only loses its bit.
  World held = defence(-17.0f, 30.0f);
  // Only a press that was absent from the side's previous pad counts as new; without this line the
  // same input would switch.
  held.side_pads[1] = input::Input{0, 0, input::button::kPass, 0, 0};
  std::array<input::Input, 6> again{};
  again[3].buttons = input::button::kPass;
  held.switch_side(1, again);
  EXPECT_EQ(held.person[3], 1);
  EXPECT_EQ(again[3].buttons, 0);
}

TEST(SwitchSide, TwoPeopleTheLatchAndTheTipOffNeverSwitch) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> person;
    bool latch;
    std::uint32_t phase;
  };
  // Each row breaks one condition of a setup that otherwise switches, so a failure points at that
  // condition.
  for (const Case& c :
       {Case{"two people", {0, 0, 0, 1, 1, 0}, false, 4}, Case{"latch", {0, 0, 0, 1, 0, 0}, true, 4},
        Case{"tip-off", {0, 0, 0, 1, 0, 0}, false, 1}}) {
    World w = defence(-17.0f, 30.0f);
    w.person = c.person;
    w.stick_latch[1] = c.latch;
    w.phase.state = c.phase;
    std::array<input::Input, 6> in{};
    in[3].buttons = input::button::kPass | input::button::kShoot;
    w.switch_side(1, in);
    EXPECT_EQ(w.person, c.person) << c.name;
    // The pass bit is removed even when the switch is refused, and other buttons stay.
    EXPECT_EQ(in[3].buttons, input::button::kShoot) << c.name;
  }
}

TEST(GameHandOff, TheOnlyPersonTakesOverTheComputerHolderOfHisSide) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> person;
    bool latch;
    std::int32_t side;
    bool moves;
  };
  // Player 0 holds the ball and player 1 is the person. The last row changes only `phase.side`:
  // the side with the ball must also be the one the phase names.
  for (const Case& c : {Case{"one person", {0, 1, 0, 0, 0, 0}, false, 0, true},
                        Case{"two people", {0, 1, 1, 0, 0, 0}, false, 0, false},
                        Case{"latch", {0, 1, 0, 0, 0, 0}, true, 0, false},
                        Case{"phase names the other side", {0, 1, 0, 0, 0, 0}, false, 1, false}}) {
    World w = defence(-17.0f, 30.0f);
    w.person = c.person;
    w.stick_latch[0] = c.latch;
    w.phase.side = c.side;
    std::array<input::Input, 6> in{};
    in[1] = input::Input{7, 8, input::button::kShoot, 9, 0};
    w.game_hand_off(in);
    EXPECT_EQ(w.person[0] == 1 && w.person[1] == 0, c.moves) << c.name;
    // The input moves over whole, shoot bit included. When nothing moves, slot 0 stays zeroed and
    // the comparison is false, as expected.
    EXPECT_EQ(in[0] == (input::Input{7, 8, input::button::kShoot, 9, 0}), c.moves) << c.name;
  }
}

TEST(GameHandOff, TheReceiverOfAPassOutIsTakenOverButNotThatOfAnOrdinaryPass) {
  for (const bool out : {true, false}) {
    World w = defence(-17.0f, 30.0f);
    w.person = {0, 1, 0, 0, 0, 0};
    w.ball.state = ball::Pass{};
    w.ball.pass = ball::PassFlight{};
    w.ball.pass->thrower = 1;
    w.ball.pass->receiver = 2;
    // A hoop as the pass target is what marks a pass out here; the other round keeps the default
    // target.
    if (out) w.ball.pass->target = ball::ToHoop{0};
    std::array<input::Input, 6> in{};
    w.game_hand_off(in);
    EXPECT_EQ(w.person[2] == 1, out);
  }
}

TEST(PadOff, APersonsPlayerOffTheCourtOrReceivingIsSteeredByTheAi) {
  struct Case {
    std::array<float, 2> at;
    bool off;
  };
  // The limits themselves still count as on the court: (40.5, 25.0) keeps the pad, and 0.1 ft
  // beyond either one loses it.
  for (const Case& c : {Case{{40.6f, 0.0f}, true}, Case{{-40.6f, 0.0f}, true}, Case{{0.0f, 25.1f}, true},
                        Case{{0.0f, -25.1f}, true}, Case{{40.5f, 25.0f}, false}, Case{{0.0f, 0.0f}, false}}) {
    World w = defence(-17.0f, 30.0f);
    w.players[3].position = c.at;
    EXPECT_EQ(w.pad_off(3), c.off) << c.at[0] << " " << c.at[1];
    // With his flag cleared he has no pad to take away, so the answer is false wherever he stands.
    w.person[3] = 0;
    EXPECT_FALSE(w.pad_off(3));
  }
  World w = defence(-17.0f, 30.0f);
  w.person = {0, 1, 1, 0, 0, 0};
  w.pass_windup = PassWindup{};
  w.pass_windup->passer = 0;
  w.pass_windup->receiver = 1;
  EXPECT_TRUE(w.pad_off(1));
  EXPECT_FALSE(w.pad_off(2));
  // Before the throw the receiver is read from the wind-up, afterwards from the pass in flight.
  // Clearing the wind-up leaves the flight alone to name him, so the answer moves from player 1 to
  // player 2.
  w.pass_windup.reset();
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{};
  w.ball.pass->receiver = 2;
  EXPECT_FALSE(w.pad_off(1));
  EXPECT_TRUE(w.pad_off(2));
  EXPECT_THROW((void)w.pad_off(6), kovo_base::Panic);
}

TEST(MoveControl, MovesTheFlagAndTheTurboCopies) {
  World w = six_player_world();
  w.person = {0, 1, 0, 0, 0, 0};
  // Pool 3 alone holds 0.25, so a copy from another pool would show.
  w.turbo_pools = {1.0f, 1.0f, 1.0f, 0.25f, 0.5f, 1.0f};
  // Moving control onto the same player must not clear his flag.
  w.move_control(1, 1);
  EXPECT_EQ(w.person[1], 1);
  w.move_control(1, 2);
  EXPECT_EQ(w.person, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(w.players[2].turbo, 0.25f);  // team 0's first person shares pool 3
  EXPECT_THROW(w.move_control(2, 6), kovo_base::Panic);
}

TEST(StickLatch, LapsesOnceTheSideHasNoSolePerson) {
  World w = six_player_world();
  w.stick_latch = {true, true};
  // Side 0 has one person and keeps its latch; side 1 has two and loses it.
  w.person = {0, 1, 0, 1, 1, 0};
  w.update_stick_latches();
  EXPECT_EQ(w.stick_latch, (std::array<bool, 2>{true, false}));
}

}  // namespace
}  // namespace control_test
}  // namespace kovo_sim

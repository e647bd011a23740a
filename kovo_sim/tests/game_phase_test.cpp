/*
 * Drives the match phase from two ends. One half feeds hand-built contexts straight into the
 * update and compares the whole resulting phase and its report flags with a table; the other half
 * sets up a small world and checks the phase it chooses at the tick start, the ball situation code
 * it derives and the context it hands to the update. The states seen here are 1 for the tip-off, 2
 * for a loose ball, 3 for a shot, 4 and 5 for the back and front court, 6 for a restart and 9 for
 * the match over. The shot clock tests at the end use the same world builder.
 */
#include "kovo_sim/rules/game_phase.hpp"

#include <ostream>
#include <string>

#include "base/panic.hpp"
#include "kovo_sim/rules/shot_clock.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::rules::game_phase {
namespace game_phase_test {
namespace {

TEST(GamePhaseValid, AcceptsTheRangesAndRejectsTheRest) {
  // The loop runs past the last accepted state so that the gap at 7 and the values 10 and 11 are
  // tried as well.
  for (std::uint32_t s = 0; s < 12; ++s) {
    GamePhase p;
    p.state = s;
    EXPECT_EQ(p.valid(), s <= 6 || s == 8 || s == 9) << "state " << s;
  }
  // Changes one field of a default phase, so a rejection can be traced to that field alone. The
  // pairs below sit on both sides of each limit: side from -1 to 1, post_basket from 0 to 240,
  // game_over from 0 to 150.
  const auto with = [](auto change) {
    GamePhase p;
    change(p);
    return p.valid();
  };
  EXPECT_TRUE(with([](GamePhase& p) { p.side = -1; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.side = -2; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.side = 2; }));
  EXPECT_TRUE(with([](GamePhase& p) { p.post_basket = 240; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.post_basket = 241; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.post_basket = -1; }));
  EXPECT_TRUE(with([](GamePhase& p) { p.game_over = 150; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.game_over = 151; }));
  EXPECT_FALSE(with([](GamePhase& p) { p.game_over = -1; }));
}

// Team 0 attacks the hoop at x > 0, team 1 the one at x < 0.
PhaseContext held_by(std::size_t team, float x) {
  // The ball is put at the holder's x, so both agree on which half the play is in. ready_for_over
  // is set so that a case with a decided match has to block the change itself if it wants to see
  // it wait.
  PhaseContext c;
  c.held = true;
  c.holder_team = team;
  c.holder_x = x;
  c.ball_x = x;
  c.ball_y = 3.0f;
  c.situation = rules::shot_clock::kHeld;
  c.ready_for_over = true;
  return c;
}

// Stands for every ball without a holder, so passes, shots, rebounds and the toss are built here
// too, told apart by the situation code. The height matters for rebounds: 5.5 turns into a loose
// ball, 6.0 is still a shot.
PhaseContext loose(std::uint32_t situation, float x, float y) {
  PhaseContext c;
  c.situation = situation;
  c.ball_x = x;
  c.ball_y = y;
  c.ready_for_over = true;
  return c;
}

// One row of the table: a single update from `before` under `context` must give exactly `after`
// and `result`.
struct UpdateCase {
  std::string name;
  GamePhase before;
  PhaseContext context;
  GamePhase after;
  PhaseResult result;
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// raw bytes of the struct.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// Takes the context by value, so a row can adjust a ready-made one inside the initializer without
// touching anything shared.
template <class F>
PhaseContext with(PhaseContext c, F change) {
  change(c);
  return c;
}

// Phases are written as state, side, in_state_ticks, post_basket, post_basket_elapsed, game_over;
// results as restart_done, celebrate, over_entered, over_running, back_court, crossed, with {} for
// nothing reported. Ticks in state carry over from shot to loose ball (9 becomes 10) but start
// afresh after a held ball (0 becomes 1). Going from 4 to 5 with the same side reports a crossing,
// and the back court too if it was not seen yet; a new side landing in 5 reports neither. For team
// 0, x = 0 already counts as the front court.
const UpdateCase kUpdateCases[] = {
    {"post-basket timer celebrates at 120 ticks",
     {5, 0, 0, 121, 119, 0},
     held_by(0, 5.0f),
     {5, 0, 0, 120, 120, 0},
     {false, true, false, false, false, false}},
    {"post-basket timer waits out a staged move",
     {5, 0, 0, 121, 119, 0},
     with(held_by(0, 5.0f), [](PhaseContext& c) { c.staged = true; }),
     {5, 0, 0, 121, 119, 0},
     {}},
    {"decided match with a loose ball enters the match over counting",
     {2, 0, 7, 0, 0, 0},
     with(loose(rules::shot_clock::kLooseBall, 1.0f, 2.0f), [](PhaseContext& c) { c.over_at_start = true; }),
     {9, 0, 0, 0, 0, 149},
     {false, false, true, true, false, false}},
    {"decided match with a held ball enters and counts through the holder's turn",
     {5, 0, 0, 0, 0, 0},
     with(held_by(0, 5.0f), [](PhaseContext& c) { c.over_at_start = true; }),
     {9, 0, 0, 0, 0, 149},
     {false, false, true, true, true, true}},
    {"decided match waits for a shot in the air",
     {3, 0, 4, 0, 0, 0},
     with(loose(rules::shot_clock::kShotInAir, 30.0f, 9.0f),
          [](PhaseContext& c) {
            // The match is decided, but the flight holds the change back: state 3 stays and its
            // ticks go on from 4 to 5. The second flag has to be cleared because loose() sets it.
            c.over_at_start = true;
            c.ready_for_over = false;
          }),
     {3, 0, 5, 0, 0, 0},
     {}},
    {"match over counts down",
     {9, 0, 0, 0, 0, 10},
     loose(rules::shot_clock::kLooseBall, 0.0f, 1.0f),
     {9, 0, 0, 0, 0, 9},
     {false, false, false, true, false, false}},
    {"match over stops at zero",
     {9, 1, 0, 0, 0, 0},
     loose(rules::shot_clock::kLooseBall, 0.0f, 1.0f),
     {9, 1, 0, 0, 0, 0},
     {}},
    {"restart ignores the holder",
     {6, 1, 3, 0, 0, 0},
     with(held_by(0, 5.0f), [](PhaseContext& c) { c.restart_ready = true; }),
     {6, 1, 0, 0, 0, 0},
     {}},
    {"ready restart with the inbound in the air ends",
     {6, 1, 0, 0, 0, 0},
     with(loose(rules::shot_clock::kPassing, -40.0f, 5.0f), [](PhaseContext& c) { c.restart_ready = true; }),
     {4, 1, 0, 0, 0, 0},
     {true, false, false, false, false, false}},
    {"restart waits for the post-basket timer",
     {6, 1, 0, 5, 0, 0},
     with(loose(rules::shot_clock::kPassing, -40.0f, 5.0f), [](PhaseContext& c) { c.restart_ready = true; }),
     {6, 1, 0, 4, 1, 0},
     {}},
    {"restart not ready stays",
     {6, 1, 0, 0, 0, 0},
     loose(rules::shot_clock::kPassing, -40.0f, 5.0f),
     {6, 1, 0, 0, 0, 0},
     {}},
    {"holder changing sides in state 0 changes the side only",
     {0, 1, 0, 0, 0, 0},
     held_by(0, 5.0f),
     {0, 0, 0, 0, 0, 0},
     {}},
    {"holder changing sides in state 8 changes the side only",
     {8, 1, 0, 0, 0, 0},
     held_by(0, 5.0f),
     {8, 0, 0, 0, 0, 0},
     {}},
    {"holder changing sides in state 9 changes the side only",
     {9, 1, 0, 0, 0, 0},
     held_by(0, 5.0f),
     {9, 0, 0, 0, 0, 0},
     {false, false, false, false, true, true}},
    {"new holder in his back court",
     {5, 1, 0, 0, 0, 0},
     held_by(0, -5.0f),
     {4, 0, 0, 0, 0, 0},
     {false, false, false, false, true, false}},
    {"new holder in his front court", {4, 0, 0, 0, 0, 0}, held_by(1, -5.0f), {5, 1, 0, 0, 0, 0}, {}},
    {"back court already seen is not reported again",
     {4, 0, 0, 0, 0, 0},
     with(held_by(0, -5.0f), [](PhaseContext& c) { c.back_court_seen = true; }),
     {4, 0, 0, 0, 0, 0},
     {}},
    {"crossing half court",
     {4, 0, 0, 0, 0, 0},
     held_by(0, 0.0f),
     {5, 0, 0, 0, 0, 0},
     {false, false, false, false, true, true}},
    {"crossing half court after the back court was seen",
     {4, 0, 0, 0, 0, 0},
     with(held_by(0, 2.0f), [](PhaseContext& c) { c.back_court_seen = true; }),
     {5, 0, 0, 0, 0, 0},
     {false, false, false, false, false, true}},
    {"pass across half court crosses by the ball",
     {4, 1, 0, 0, 0, 0},
     loose(rules::shot_clock::kPassing, -3.0f, 6.0f),
     {5, 1, 0, 0, 0, 0},
     {false, false, false, false, true, true}},
    {"loose ball counts its ticks",
     {2, 0, 4, 0, 0, 0},
     loose(rules::shot_clock::kLooseBall, 3.0f, 1.0f),
     {2, 0, 5, 0, 0, 0},
     {}},
    {"picked-up loose ball goes to the holder's half",
     {2, 1, 4, 0, 0, 0},
     held_by(1, 10.0f),
     {4, 1, 0, 0, 0, 0},
     {}},
    {"held ball of the side without a side yet",
     {2, -1, 4, 0, 0, 0},
     held_by(0, 10.0f),
     {5, 0, 0, 0, 0, 0},
     {}},
    {"fumble in the front court becomes a loose ball",
     {5, 0, 0, 0, 0, 0},
     loose(rules::shot_clock::kLooseBall, 20.0f, 3.0f),
     {2, 0, 1, 0, 0, 0},
     {}},
    {"low rebound becomes a loose ball",
     {3, 0, 9, 0, 0, 0},
     loose(rules::shot_clock::kRebound, 30.0f, 5.5f),
     {2, 0, 10, 0, 0, 0},
     {}},
    {"high rebound stays a shot",
     {3, 0, 9, 0, 0, 0},
     loose(rules::shot_clock::kRebound, 30.0f, 6.0f),
     {3, 0, 10, 0, 0, 0},
     {}},
    {"rebound caught", {3, 0, 9, 0, 0, 0}, held_by(0, 30.0f), {5, 0, 0, 0, 0, 0}, {}},
    {"tip-off waits for the loose ball",
     {1, -1, 0, 0, 0, 0},
     loose(rules::shot_clock::kToss, 0.0f, 12.0f),
     {1, -1, 0, 0, 0, 0},
     {}},
    {"tipped ball is loose",
     {1, -1, 0, 0, 0, 0},
     loose(rules::shot_clock::kLooseBall, 0.0f, 12.0f),
     {2, -1, 1, 0, 0, 0},
     {}},
};

class GamePhaseUpdate : public testing::TestWithParam<UpdateCase> {};

// Fields are compared one by one so that a failure names the field that differs, not just the row.
TEST_P(GamePhaseUpdate, MovesAndReports) {
  const UpdateCase& c = GetParam();
  GamePhase p = c.before;
  const PhaseResult r = p.update(c.context);
  EXPECT_EQ(p.state, c.after.state);
  EXPECT_EQ(p.side, c.after.side);
  EXPECT_EQ(p.in_state_ticks, c.after.in_state_ticks);
  EXPECT_EQ(p.post_basket, c.after.post_basket);
  EXPECT_EQ(p.post_basket_elapsed, c.after.post_basket_elapsed);
  EXPECT_EQ(p.game_over, c.after.game_over);
  EXPECT_EQ(r.restart_done, c.result.restart_done);
  EXPECT_EQ(r.celebrate, c.result.celebrate);
  EXPECT_EQ(r.over_entered, c.result.over_entered);
  EXPECT_EQ(r.over_running, c.result.over_running);
  EXPECT_EQ(r.back_court, c.result.back_court);
  EXPECT_EQ(r.crossed, c.result.crossed);
}

INSTANTIATE_TEST_SUITE_P(Cases, GamePhaseUpdate, testing::ValuesIn(kUpdateCases),
                         [](const testing::TestParamInfo<UpdateCase>& info) {
                           // Test names may not hold spaces or hyphens, which the case names do,
                           // so the index is used here and PrintTo supplies the readable text.
                           return "case" + std::to_string(info.index);
                         });

TEST(GamePhaseUpdate, MatchOverLastsOneHundredFiftyTicks) {
  GamePhase p{5, 0, 0, 0, 0, 0};
  PhaseContext c = loose(rules::shot_clock::kLooseBall, 0.0f, 1.0f);
  c.over_at_start = true;
  int running = 0;
  // The entering update already counts, leaving 149, and the 150th call brings the timer to 0
  // while still reporting it as running. The other 50 calls keep over_at_start set, which shows
  // that the timer is not loaded again once in state 9.
  for (int t = 0; t < 200; ++t) running += p.update(c).over_running ? 1 : 0;
  EXPECT_EQ(p.state, 9u);
  EXPECT_EQ(p.game_over, 0);
  EXPECT_EQ(running, 150);
}

// --- The world's side: the phase at the tick start, the context and the shot clock -------------

std::vector<body::player::Player> players(std::size_t per_team) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 2 * per_team; ++i) {
    // Integer division gives the first per_team players to team 0 and the rest to team 1. With
    // three a side the x values are -7, -4, -1 for team 0 and 2, 5, 8 for team 1; tests below rely
    // on these places.
    ps.emplace_back(i / per_team, std::array<float, 2>{static_cast<float>(i) * 3.0f - 7.0f, 2.0f}, 0.0f);
  }
  return ps;
}

World world(std::size_t per_team = 3) { return World(Hoop::native(), players(per_team), rules::Rules{}, 1); }

TEST(PhaseAtTickStart, FollowsRestartTossAndBall) {
  World w = world();
  // Restart value 1 overrides whatever state was left and takes the side from restart_team. Value
  // 2, tried next, does not force state 6.
  w.restart = 1;
  w.restart_team = 1;
  w.phase.state = 3;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 6u);
  EXPECT_EQ(w.phase.side, 1);

  w.restart = 2;
  w.phase.state = 3;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 3u);

  w.restart = 0;
  // Every field starts out different from the expected result, so the check proves that a toss
  // resets the timers and the side, not just the state.
  w.phase = GamePhase{9, 0, 4, 10, 3, 20};
  w.toss.state = 1;
  w.start_phase();
  EXPECT_EQ(w.phase, (GamePhase{1, -1, 0, 0, 0, 0}));

  w.toss.state = 0;
  w.possession = 1;
  w.ball.state = ball::Held{4};  // player 4 stands at x = 5, team 1 attacks x < 0
  // With no restart running, a leftover state 6 is worked out anew from the ball.
  w.phase.state = 6;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 4u);
  EXPECT_EQ(w.phase.side, 1);
  // The holder has not moved, yet x = 5 now gives the front court: the half is judged by the team
  // in possession, not by the team the holder belongs to.
  w.possession = 0;
  w.phase.state = 0;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 5u);

  w.ball.state = ball::Loose{};
  w.ball.rebound = true;
  w.phase.state = 8;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 3u);
  w.ball.rebound = false;
  // Put back to 8 so that this call starts from the same state as the one before and only the
  // rebound flag differs.
  w.phase.state = 8;
  w.start_phase();
  EXPECT_EQ(w.phase.state, 2u);

  w.phase.state = 5;  // live states are left to the update
  w.start_phase();
  EXPECT_EQ(w.phase.state, 5u);
}

TEST(BallSituation, CodeOfEveryBall) {
  World w = world();
  w.ball.state = ball::Loose{};
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kLooseBall);
  // The argument alone turns a plain loose ball into a shot in the air.
  EXPECT_EQ(w.ball_situation(true), rules::shot_clock::kShotInAir);
  w.ball.rebound = true;
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kRebound);
  // The rebound flag is still set here, so this also checks that a toss takes precedence over the
  // loose ball's own code.
  w.toss.state = 2;
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kToss);
  w.toss.state = 0;
  w.ball.state = ball::Held{0};
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kHeld);
  // The ball is still held at this point, but a pass being wound up already counts as passing. It
  // has to be reset before the flights below, or it could hide their codes.
  w.pass_windup = PassWindup{};
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kPassing);
  w.pass_windup.reset();
  w.ball.state = ball::Pass{};
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kPassing);
  w.ball.state = ball::Shot{};
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kShotInAir);
  w.ball.touched = true;
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kTouchedShot);
}

TEST(BallSituation, MatchOverWaitsForShootersAndFlights) {
  World w = world();
  w.ball.state = ball::Held{2};
  EXPECT_TRUE(w.ready_for_over(rules::shot_clock::kHeld));
  // The situation code stays kHeld; what the holder is doing decides. Shooting, a layup and a dunk
  // delay the end of the match, a passing motion does not.
  w.players[2].action = body::player::Shooting{};
  EXPECT_FALSE(w.ready_for_over(rules::shot_clock::kHeld));
  w.players[2].action = body::player::Layup{};
  EXPECT_FALSE(w.ready_for_over(rules::shot_clock::kHeld));
  w.players[2].action = body::player::Dunking{};
  EXPECT_FALSE(w.ready_for_over(rules::shot_clock::kHeld));
  w.players[2].action = body::player::Passing{};
  EXPECT_TRUE(w.ready_for_over(rules::shot_clock::kHeld));
  for (std::uint32_t code :
       {rules::shot_clock::kRebound, rules::shot_clock::kLooseBall, rules::shot_clock::kToss}) {
    EXPECT_TRUE(w.ready_for_over(code));
  }
  // Balls in flight from a pass or a shot hold the end back, while the codes above let it through
  // at once.
  for (std::uint32_t code :
       {rules::shot_clock::kPassing, rules::shot_clock::kShotInAir, rules::shot_clock::kTouchedShot}) {
    EXPECT_FALSE(w.ready_for_over(code));
  }
}

TEST(PhaseContextOfWorld, RestartIsReadyOnlyWithEveryInboundFlag) {
  World w = world();
  w.restart = 1;
  w.ai.game.restart.ready = std::array<bool, 6>{true, true, true, true, true, true};
  EXPECT_TRUE(w.phase_context(false, false).restart_ready);
  // One missing flag is enough, tried at the last place and then in the middle. All six are set
  // again before the hold and the timer are tested, so each of those is the sole reason for the
  // refusal.
  w.ai.game.restart.ready[5] = false;
  EXPECT_FALSE(w.phase_context(false, false).restart_ready);
  w.ai.game.restart.ready = std::array<bool, 6>{true, true, false, true, true, true};
  EXPECT_FALSE(w.phase_context(false, false).restart_ready);
  w.ai.game.restart.ready = std::array<bool, 6>{true, true, true, true, true, true};
  w.restart_hold = true;
  EXPECT_FALSE(w.phase_context(false, false).restart_ready);
  w.restart_hold = false;
  w.phase.post_basket = 3;
  EXPECT_FALSE(w.phase_context(false, false).restart_ready);

  // With two a side the restart is not ready even though all six flags are set.
  World four = world(2);
  four.restart = 1;
  four.ai.game.restart.ready = std::array<bool, 6>{true, true, true, true, true, true};
  EXPECT_FALSE(four.phase_context(false, false).restart_ready);

  // Player 1 belongs to team 0 and stands still, so the holder fields are filled and the match may
  // end. The second argument comes out as over_at_start.
  w.ball.state = ball::Held{1};
  const PhaseContext c = w.phase_context(false, true);
  EXPECT_TRUE(c.held);
  EXPECT_EQ(c.holder_team, 0u);
  EXPECT_EQ(c.holder_x, w.players[1].position[0]);
  EXPECT_EQ(c.hoop_side, (std::array<std::int32_t, 2>{1, -1}));
  EXPECT_TRUE(c.over_at_start);
  EXPECT_TRUE(c.ready_for_over);
}

TEST(ShotClock, WaitsForShootingDunkingAndLayupMotions) {
  World w = world();
  const std::array<body::player::Action, 6> actions{body::player::Shooting{}, body::player::Dunking{},
                                                    body::player::Layup{},    body::player::None{},
                                                    body::player::PumpFake{}, body::player::Passing{}};
  for (std::size_t k = 0; k < actions.size(); ++k) w.players[k].action = actions[k];
  // The three motions that stop the clock come first in the array, so k < 3 is the expected
  // answer; a pump fake and a pass do not count as shooting. Index 6 is one past the last player
  // and panics.
  for (std::size_t k = 0; k < actions.size(); ++k) EXPECT_EQ(World::clock_shooting(w.players, k), k < 3) << k;
  EXPECT_THROW((void)World::clock_shooting(w.players, 6), kovo_base::Panic);
}

TEST(ShotClock, ViolationDuringTheMeterHoldOnlyReports) {
  World w = world();
  // The violation is charged to the team in possession, so the hold and meter are set on team 1,
  // where a change would show.
  w.possession = 1;
  w.teams[1].hold = 600;
  w.teams[1].meter = 50000;
  w.shot_clock_violation();
  // These two must be assertions that end the test, since the lines after them index the event
  // list and dereference the pointer.
  ASSERT_EQ(w.events.size(), 1u);
  ASSERT_NE(w.events[0].get_if<event::ShotClockViolation>(), nullptr);
  EXPECT_EQ(w.events[0].get_if<event::ShotClockViolation>()->team, 1u);
  EXPECT_EQ(w.teams[1].meter, 50000u);
  EXPECT_EQ(w.teams[1].hold, 600u);
}

}  // namespace
}  // namespace game_phase_test
}  // namespace kovo_sim::rules::game_phase

// The team coach: its bookkeeping, the strategy it turns the phase into, a person's calls, the
// turbo-saving mark, the rethink countdown and the default acts of idle players.
#include <cstdint>
#include <variant>
#include <vector>

#include "kovo_sim/ai/strategy.hpp"
#include "kovo_sim/ai/team.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace team_coach_test {
namespace {

using ai_court_fixture::View;

// Team 0 (players 0..2) attacks the hoop at x = 36.75 against team 1 (3..5).
World court() {
  // Team 0 stands at x = 10 to 20 and team 1 between it and the hoop, so both sides are already in
  // the attacking half.
  return ai_court_fixture::court({{0, 10.0f, -15.0f},
                                  {0, 20.0f, 0.0f},
                                  {0, 10.0f, 15.0f},
                                  {1, 25.0f, -10.0f},
                                  {1, 30.0f, 0.0f},
                                  {1, 25.0f, 10.0f}},
                                 0);
}

TEST(TeamCoach, StrategyByPhaseAndPossession) {
  struct Case {
    std::int32_t phase;
    std::int32_t with_ball;
    std::int32_t without;
  };
  // With the ball the strategy equals the phase from 0 to 9. Without it, phase 3 becomes 13,
  // phases 4 and 5 share 10, and phase 6 becomes 16. Phases outside the range, here 10 and -1,
  // fall back to 0 for both sides.
  for (const Case& c :
       {Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 13}, Case{4, 4, 10}, Case{5, 5, 10},
        Case{6, 6, 16}, Case{7, 7, 7}, Case{8, 8, 8}, Case{9, 9, 9}, Case{10, 0, 0}, Case{-1, 0, 0}}) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(team::strategy_of(c.phase, true), c.with_ball);
    EXPECT_EQ(team::strategy_of(c.phase, false), c.without);
  }
}

TEST(TeamCoach, APlayerHandedToTheAiStartsAfreshOutsideTheHeldMoments) {
  struct Case {
    const char* name;
    bool dead_ball;  // a six-player dead ball before its hand-over
    bool toss;       // the opening toss waits
    bool cleared;
  };
  for (const Case& c : {Case{"live play", false, false, true}, Case{"dead ball", true, false, false},
                        Case{"opening toss", false, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = court();
    // A restart that is set while dead_ball is still false is the moment before the hand-over.
    // Together with the waiting toss it is one of the two moments in which a brain must be left as
    // it is.
    w.restart = c.dead_ball ? 1 : 0;
    w.dead_ball = false;
    w.toss.state = c.toss ? 1 : 0;
    w.players[1].facing = 1.0f;
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    // The act and the pad push are leftovers, there to be wiped by the fresh start or kept in the
    // held moments.
    brains[1].push(PhaseWait{});
    brains[1].pad.magnitude = 40;
    std::array<team::Coach, 2> coaches{};
    // Player 1 is the one member not yet seen under the AI, which is what makes him newly handed
    // over.
    coaches[0].ai_seen = {true, false, true};
    team::update(ctx, coaches, brains, 0);
    // The mark is set in all three cases, also where the brain was not cleared.
    EXPECT_TRUE(coaches[0].ai_seen[1]);
    EXPECT_EQ(brains[1].nodes.empty(), c.cleared);
    if (c.cleared) {
      EXPECT_EQ(brains[1].pad.magnitude, 0);
      // The motion history restarts from the way he faces now, so no earlier heading is left at
      // its front.
      EXPECT_EQ(brains[1].motion.history[0], ctx.facing_heading(1));
    }
  }
}

TEST(TeamCoach, KeepsTheLastHolderOfItsOwnTeam) {
  World w = court();
  w.ball.state = ball::Held{2};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  std::array<team::Coach, 2> coaches{};
  team::update(ctx, coaches, brains, 0);
  team::update(ctx, coaches, brains, 1);
  // The context has its own list of coaches, and the update must write the holder there as well as
  // in the coach passed in.
  EXPECT_EQ(coaches[0].last_holder, 2);
  EXPECT_EQ(ctx.coaches[0].last_holder, 2);
  // Player 2 is not a member of team 1, so its coach keeps the starting value 0.
  EXPECT_EQ(coaches[1].last_holder, 0);
}

TEST(TeamCoach, RethinksEveryNineToSeventeenTicksWithOneDraw) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  std::array<team::Coach, 2> coaches{};
  rng::Rng before = v.draws;
  team::update(ctx, coaches, brains, 0);
  EXPECT_EQ(draws::between(before, v.draws), 1u);
  rng::Rng replay = before;
  // The remainder runs from 0 to 8, so the countdown lies between 9 and 17: a draw of 20 gives 9 +
  // 2 = 11.
  EXPECT_EQ(coaches[0].rethink, 9 + static_cast<std::int32_t>(replay.next_u32() % 9));
  const std::int32_t period = coaches[0].rethink;
  // These updates only count down. The one that brings the countdown to 0 does not draw yet; the
  // next update does, so a countdown of 9 puts the new draw in the tenth update.
  for (std::int32_t k = 0; k < period; ++k) {
    before = v.draws;
    team::update(ctx, coaches, brains, 0);
    EXPECT_EQ(draws::between(before, v.draws), 0u);
  }
  EXPECT_EQ(coaches[0].rethink, 0);
  before = v.draws;
  team::update(ctx, coaches, brains, 0);
  EXPECT_EQ(draws::between(before, v.draws), 1u);
  EXPECT_GE(coaches[0].rethink, 9);
  EXPECT_LE(coaches[0].rethink, 17);
}

TEST(TeamCoach, StartsAStrategyOnceAndTheRestartWithIt) {
  World w = court();
  w.ball.position = {40.0f, 1.0f, -14.0f};
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = 6;
  std::vector<Brain> brains = w.ai.brains;
  std::array<team::Coach, 2> coaches{};
  // With both countdowns far from 0, a draw seen below can only come from starting a strategy.
  coaches[0].rethink = coaches[1].rethink = 50;  // no rethink draws
  rng::Rng before = v.draws;
  team::update(ctx, coaches, brains, 0);
  team::update(ctx, coaches, brains, 1);
  // Both coaches begin with another strategy and turn phase 6 into their own: 6 for the side with
  // the ball and 16 for the side without.
  EXPECT_EQ(coaches[0].strategy, 6);
  EXPECT_EQ(coaches[1].strategy, 16);
  EXPECT_EQ(draws::between(before, v.draws), 1u);  // the throw-in's wait
  // The defence took its spots in the same tick.
  EXPECT_FALSE(ctx.game.restart.planned);
  for (std::size_t p = 3; p < 6; ++p)
    EXPECT_TRUE(std::holds_alternative<inbound::InboundPos>(brains[p].nodes.front().act));
  before = v.draws;
  // The strategies now match the phase, so nothing is started again. A restart on each update
  // would draw a new wait every tick.
  team::update(ctx, coaches, brains, 0);
  team::update(ctx, coaches, brains, 1);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
}

TEST(TeamCoach, APersonsCallIsOneAPress) {
  struct Tick {
    std::uint16_t buttons;
    bool call;
  };
  // Team 1 defends (strategy 10): a call sets its defence's call timer.
  const std::vector<Tick> ticks{{0x200, true}, {0x200, false}, {0x200, false}, {0, false},
                                {0x200, true}, {0x100, false}, {0, false}};
  World w = court();
  w.ball.state = ball::Held{1};
  View v(w);
  // Player 4 becomes a person here. The buttons of a computer player do not count, as the second
  // half of the test shows.
  v.frame.computer[4] = 0;
  Ctx ctx = v.ctx();
  ctx.game.phase = 5;
  std::vector<Brain> brains = w.ai.brains;
  std::array<team::Coach, 2> coaches{};
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    SCOPED_TRACE(k);
    v.frame.inputs[4].buttons = ticks[k].buttons;
    // The timer is cleared before each update, so a value of 120 afterwards can only come from a
    // call in this tick.
    coaches[1].defence.call_timer = 0;
    team::update(ctx, coaches, brains, 1);
    EXPECT_EQ(coaches[1].defence.call_timer == 120, ticks[k].call);
  }
  // A team of computer players never calls.
  World all = court();
  View u(all);
  Ctx uctx = u.ctx();
  uctx.game.phase = 5;
  u.frame.inputs[4].buttons = 0x200;
  std::array<team::Coach, 2> none{};
  team::update(uctx, none, brains, 1);
  EXPECT_EQ(none[1].defence.call_timer, 0);
  // The latch stays down too, so the ignored button leaves nothing behind in the coach.
  EXPECT_FALSE(none[1].call_latch);
}

TEST(TeamCoach, TheTurboMarkHoldsBetweenItsLowAndHighMarks) {
  // The half-court offence saves turbo below 25 % of its first pool until it is back at 35 %.
  struct Case {
    float pool;
    bool before;
    bool after;
  };
  // A pool of 0.3 lies between the marks and keeps whatever the flag was, which stops it from
  // flickering as the pool drains and refills. The low mark sets the flag from 0.2, and the high
  // mark already clears it at exactly 0.35.
  for (const Case& c : {Case{0.2f, false, true}, Case{0.3f, false, false}, Case{0.3f, true, true},
                        Case{0.35f, true, false}, Case{0.5f, false, false}}) {
    SCOPED_TRACE(c.pool);
    World w = court();
    // Team 0's flag follows entry 3 of the pools here, so the index is not the team number.
    w.turbo_pools[3] = c.pool;
    View v(w);
    Ctx ctx = v.ctx();
    ctx.game.phase = 5;
    std::vector<Brain> brains = w.ai.brains;
    std::array<team::Coach, 2> coaches{};
    // The coach already runs the strategy that phase 5 gives the attackers, so the update tests
    // the marks without starting a strategy first.
    coaches[0].strategy = 5;
    coaches[0].no_turbo = c.before;
    team::update(ctx, coaches, brains, 0);
    EXPECT_EQ(coaches[0].no_turbo, c.after);
    EXPECT_EQ(ctx.coaches[0].no_turbo, c.after);
  }
}

TEST(TeamCoach, TurboMarksOfTheHalfCourtOffence) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  team::Coach coach;
  coach.strategy = 5;
  EXPECT_EQ(strategy::turbo_marks(ctx, coach, 0), (std::pair{0.25f, 0.35f}));
  // A person on the other team at Easy raises both marks. The change is made after the context was
  // built, and the marks are worked out anew on each call.
  ctx.person_team[1] = 1;
  w.rules.difficulty = rules::Difficulty::Easy;
  EXPECT_EQ(strategy::turbo_marks(ctx, coach, 0), (std::pair{0.4f, 0.55f}));
  coach.strategy = 2;
  EXPECT_EQ(strategy::turbo_marks(ctx, coach, 0), (std::pair{0.4f, 0.5f}));
  // Marks of zero switch the saving off, since a pool cannot fall below an empty one.
  coach.strategy = 9;
  EXPECT_EQ(strategy::turbo_marks(ctx, coach, 0), (std::pair{0.0f, 0.0f}));
}

TEST(TeamDecide, DefaultActsByPhaseAndRole) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  // Each call starts from a new brain with no acts, so cases cannot affect each other. The pad
  // push of 30 tells a reset pad from one left alone.
  const auto decided = [&](std::int32_t phase, std::size_t p, std::uint8_t style) {
    ctx.game.phase = phase;
    Brain b;
    b.style = style;
    b.pad.magnitude = 30;
    team::decide(ctx, b, p);
    return b;
  };
  // The pointer reaches into the brain passed in. A temporary brain lives just to the end of its
  // EXPECT statement, so code that keeps the pointer longer must name the brain first, as the
  // rebound case does.
  const auto front = [](const Brain& b) -> const Act* {
    return b.nodes.empty() ? nullptr : &b.nodes.front().act;
  };

  // In phase 5 the attacker's style picks the act: 1 pauses with the ball, 2 goes to the post and
  // 3 to the perimeter. In phase 4 an attacker with style 0 still gets the fast break, and
  // defenders defend in both phases.
  EXPECT_EQ(*front(decided(5, 0, 1)), Act{(offence::CarrierPause{0.0f, true, 9.0f})});
  EXPECT_EQ(*front(decided(5, 0, 2)), Act{spots::PostPlayer{}});
  EXPECT_EQ(*front(decided(5, 0, 3)), Act{spots::PerimPlayer{}});
  EXPECT_EQ(*front(decided(4, 1, 0)), Act{fastbreak::FastBreak{}});
  EXPECT_TRUE(std::holds_alternative<defence::Defense>(*front(decided(5, 3, 0))));
  EXPECT_TRUE(std::holds_alternative<defence::Defense>(*front(decided(4, 4, 0))));

  // An attacker without a role gets nothing and keeps his pad.
  const Brain idle = decided(5, 0, 0);
  EXPECT_TRUE(idle.nodes.empty());
  EXPECT_EQ(idle.pad.magnitude, 30);
  // A loose ball, a restart, the toss: only the pad is reset.
  for (const std::int32_t phase : {1, 2, 6, 9}) {
    // Style 3 would give a perimeter act to an attacker in phase 5, but in these phases no act is
    // given.
    const Brain b = decided(phase, 4, 3);
    EXPECT_TRUE(b.nodes.empty());
    EXPECT_EQ(b.pad.magnitude, 0);
  }

  // A shot in the air: a chase of a ball off the rim, else the rebound spot dealt to the player.
  ctx.game.situation = 0;
  // Situation 0 sends player 4 after the ball, and situation 5 sends him to his spot. Both are in
  // phase 3, so the phase alone does not decide the act.
  EXPECT_EQ(*front(decided(3, 4, 0)), Act{(loose::LooseBall{1, true})});
  ctx.game.situation = 5;
  const Brain b = decided(3, 4, 0);
  const auto* prep = std::get_if<loose::PrepareRebound>(front(b));
  ASSERT_NE(prep, nullptr);
  EXPECT_EQ(prep->spot, ctx.game.rebound_spots[4]);
  EXPECT_EQ(prep->speed, 2);
}

}  // namespace
}  // namespace team_coach_test
}  // namespace kovo_sim::ai

// The team strategies: the half-court start's draws and flags, keep-away while chasing the other
// team's full meter, the lesson acts, the calls and the turbo marks.
#include "kovo_sim/ai/strategy.hpp"

#include <cstdint>
#include <variant>
#include <vector>

#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace strategy_test {
namespace {

using ai_court_fixture::half_court;
using ai_court_fixture::View;

// The strategy draws from v.draws, while w.generator stays at the state before the call. The
// distance between the two is therefore the number of draws made, and a copy of w.generator can
// replay them in order.
TEST(HalfCourtStart, DrawsByTheGoalAndTheOpponent) {
  struct Case {
    const char* name;
    std::uint8_t goal;
    bool person;
    rules::Difficulty difficulty;
    std::size_t draws;
  };
  for (const Case& c : {Case{"points", 0, false, rules::Difficulty::Medium, 5},
                        Case{"points against an easy person", 0, true, rules::Difficulty::Easy, 6},
                        Case{"points against a harder person", 0, true, rules::Difficulty::Hard, 5},
                        Case{"trick points", 1, false, rules::Difficulty::Medium, 4}}) {
    SCOPED_TRACE(c.name);
    World w = half_court();
    w.rules.goal = c.goal;
    w.rules.difficulty = c.difficulty;
    View v(w);
    v.frame.person_team[1] = c.person;
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    team::Coach coach;
    coach.strategy = 5;
    // A leftover play goes in so that the comparison with an empty Play below proves that the
    // start drops it.
    coach.playbook.play.kind = 4;
    strategy::start(ctx, coach, brains, 0);
    EXPECT_EQ(draws::between(w.generator, v.draws), c.draws);
    const playbook::Playbook& b = coach.playbook;
    EXPECT_EQ(b.play, plays::Play{});
    EXPECT_EQ(b.pass_wait, 18);
    EXPECT_EQ(b.pass_out_wait, c.goal == 0 ? 18 : 0);
    EXPECT_EQ(b.pick_wait, 60);
    EXPECT_EQ(b.oop_wait, 6);
    // The first draw sets the clock shot, in the range 1 to 4: a draw of 10 gives 1 + 10 % 4 = 3.
    // The checks further down take the next draws from the same replay, so their order must match
    // the order in the strategy.
    rng::Rng replay = w.generator;
    EXPECT_EQ(b.clock_shot, 1 + static_cast<std::int32_t>(replay.next_u32() % 4));
    // The sixth draw belongs to the easy person's case, so the flag and the draw count have to
    // agree.
    EXPECT_EQ(b.human_easy, c.draws == 6);
    if (c.goal != 0) {
      // The plain paces: 0.15 and 0.25 of a second.
      EXPECT_EQ(b.patience, static_cast<std::int32_t>(replay.next_u32() % 5) + 9);
      // This is the third draw, after the clock shot and the patience, and gives 15 to 19.
      // Swapping the two paces in the strategy would keep the count of draws but break these
      // values.
      EXPECT_EQ(b.cut_threshold, static_cast<std::int32_t>(replay.next_u32() % 5) + 15);
      EXPECT_FALSE(b.restricted || b.pull_up);
    }
  }
}

TEST(HalfCourt, ChasingTheOtherMeterTheBestHandlerKeepsTheBall) {
  struct Case {
    std::size_t holder;
    bool keep_away;  // else a pass to the best handler
  };
  // Player 2 gets the best handling rating below. As the holder he keeps the ball away himself,
  // while player 0 has to pass it to him.
  for (const Case& c : {Case{2, true}, Case{0, false}}) {
    SCOPED_TRACE(c.holder);
    World w = half_court();
    w.ball.state = ball::Held{c.holder};
    w.rules.game_flags[2] = 1;
    w.teams[1].meter = 50000;
    w.rules.shot_clock_seconds = 24.0f;
    w.shot_clock = 23.5f;
    for (auto& p : w.players) p.ratings.fill(0.5f);
    w.players[2].ratings[6] = 0.9f;  // rating 7 reads entry 6
    View v(w);
    Ctx ctx = v.ctx();
    ctx.game.phase = 5;
    std::vector<Brain> brains = w.ai.brains;
    team::Coach coach;
    coach.strategy = 5;
    coach.playbook.meter_chase = true;
    // The wait works as a probe. A step that ends early at the chase leaves it at 7, and a step
    // that goes on counts it down to 6.
    coach.playbook.shot_wait = 7;
    strategy::update(ctx, coach, brains, 0);
    ASSERT_EQ(brains[c.holder].nodes.size(), 1u);
    if (c.keep_away) {
      EXPECT_EQ(brains[c.holder].nodes.front().act, Act{offence::KeepAway{}});
    } else {
      const auto* pass = std::get_if<offence::Pass>(&brains[c.holder].nodes.front().act);
      ASSERT_NE(pass, nullptr);
      EXPECT_EQ(pass->target, 2);
    }
    EXPECT_EQ(coach.playbook.shot_wait, 7);  // the step ended there
    // Not again while the act runs.
    const rng::Rng before = v.draws;
    // The holder's brain still has the act from the first update, so a second one must neither
    // stack another act nor use a draw.
    strategy::update(ctx, coach, brains, 0);
    EXPECT_EQ(brains[c.holder].nodes.size(), 1u);
    EXPECT_EQ(draws::between(before, v.draws), 0u);
    // Late in the clock the team plays on.
    w.shot_clock = 5.0f;
    // With 5 of the 24 seconds left the chase no longer ends the step, so the countdown after it
    // is reached and the wait drops from 7 to 6.
    strategy::update(ctx, coach, brains, 0);
    EXPECT_EQ(coach.playbook.shot_wait, 6);
  }
}

TEST(HalfCourt, TheStandingLessonHoldsOnlyBeyondMidCourt) {
  // Mid-court is at x = 0, so the two values put the holder on either side of it with the same
  // lesson standing.
  for (const float x : {5.0f, -5.0f}) {
    SCOPED_TRACE(x);
    World w = half_court();
    w.players[0].position = {x, 0.0f};
    w.lesson = Lesson{true, 16, 0};
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    team::Coach coach;
    coach.strategy = 5;
    coach.playbook.play.kind = 3;
    strategy::update(ctx, coach, brains, 0);
    // The play of kind 3 is dropped on both sides of mid-court, also where the lesson gives no
    // act.
    EXPECT_EQ(coach.playbook.play, plays::Play{});
    EXPECT_EQ(brains[0].nodes.empty(), x <= 0.0f);
    if (x > 0.0f) {
      EXPECT_EQ(brains[0].nodes.front().act, Act{offence::LessonHold{false}});
    }
  }
}

TEST(StrategyCall, ATeamMateGoingUpTakesEveryoneUp) {
  World w = half_court();
  w.players[0].action = body::player::Dunking{};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  team::Coach coach;
  coach.strategy = 5;
  strategy::call(ctx, coach, brains, 0);
  EXPECT_EQ(coach.playbook.call_lock, 180);
  // The dunker, player 0, gets the same act as his two team mates.
  for (std::size_t p = 0; p < 3; ++p) {
    ASSERT_EQ(brains[p].nodes.size(), 1u);
    EXPECT_EQ(brains[p].nodes.front().act, Act{(moves::Leaper{false, false, false, true, true})});
  }
}

TEST(StrategyCall, InThePaintOrWithAPickSetThePerimeterOrder) {
  World w = half_court();
  w.players[0].position = {30.0f, 0.0f};  // within 16 ft of the hoop
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  team::Coach coach;
  coach.strategy = 5;
  for (int k = 0; k < 2; ++k) {
    // Without the clearing, front() would still show the first round's act and hide a second call
    // that gave no order. The second round also starts with the call lock at 36 from the first,
    // and the order is given all the same.
    for (auto& b : brains) b.nodes.clear();
    strategy::call(ctx, coach, brains, 0);
    EXPECT_EQ(coach.playbook.call_lock, 36);
    for (std::size_t p = 0; p < 3; ++p)
      EXPECT_EQ(brains[p].nodes.front().act, Act{(spots::PerimPlayer{true, false})});
  }
}

}  // namespace
}  // namespace strategy_test
}  // namespace kovo_sim::ai

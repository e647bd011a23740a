// The playbook's star, shot order, lesson counter and pick call, and the special-move meter's
// pocket and cancel decisions.
#include "kovo_sim/ai/playbook.hpp"

#include <cstdint>
#include <variant>
#include <vector>

#include "kovo_sim/ai/strategy.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace playbook_test {
namespace {

using ai_court_fixture::front_act;
using ai_court_fixture::half_court;
using ai_court_fixture::View;

// Team 0 holds the ball with a full special-move meter it may bank.
World full_meter() {
  // Cases that set 49999 are refused below, so 50000 counts as full. The refusal tests change one
  // condition of this state per case, so that a failure points at that condition.
  World w = half_court();
  w.rules.game_flags[2] = 1;
  w.rules.game_flags[3] = 1;
  w.teams[0].meter = 50000;
  return w;
}

// --- The star ------------------------------------------------------------------------------------

TEST(StarOf, TheLargestStarWeightAndTheFirstOnTies) {
  // Ratings of 0.5, 0.8 and 0.8 must give player 1: a later equal weight does not replace an
  // earlier one. With all three at 0.5 the answer stays at player 0.
  struct Case {
    const char* name;
    std::array<float, 3> ratings;  // rating 9 of players 0..2
    std::int32_t star;
  };
  for (const Case& c : {Case{"the best", {0.2f, 0.3f, 0.9f}, 2}, Case{"two alike", {0.5f, 0.8f, 0.8f}, 1},
                        Case{"all alike", {0.5f, 0.5f, 0.5f}, 0}}) {
    SCOPED_TRACE(c.name);
    World w = half_court();
    for (std::size_t p = 0; p < 3; ++p) w.players[p].ratings[9] = c.ratings[p];
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(playbook::star_of(ctx, 0), c.star);
    // The view draws from its own generator, so w.generator still holds the starting state and the
    // difference counts the draws made. Zero shows that ties are not settled by chance.
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
  // A court with a single player of team 1 leaves team 0 without a candidate, which gives -1 and
  // not a player index.
  World lone = ai_court_fixture::court({{1, 20.0f, 0.0f}}, 1);
  View v(lone);
  Ctx ctx = v.ctx();
  EXPECT_EQ(playbook::star_of(ctx, 0), -1);
}

TEST(HalfCourtStart, TheStarIsTheFeaturedPlayer) {
  World w = half_court();
  w.players[1].ratings[9] = 0.95f;
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  team::Coach coach;
  coach.strategy = 5;
  strategy::start(ctx, coach, brains, 0);
  EXPECT_EQ(coach.playbook.target, 1);
}

// --- The shot order and the busy test ------------------------------------------------------------

TEST(Shoot, ClearsThePlayAndHoldsTheOffence) {
  World w = half_court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.play.kind = 3;
  playbook::shoot(ctx, book, brains, 0);
  EXPECT_EQ(book.play, plays::Play{});
  EXPECT_EQ(book.hold, 30);
  ASSERT_EQ(brains[0].nodes.size(), 1u);
  EXPECT_NE(front_act<offence::Shoot>(brains[0]), nullptr);

  // The other team's order changes nothing.
  playbook::Playbook theirs;
  // Player 0 holds the ball for team 0. An order for team 1 therefore has no holder to act on and
  // must leave both the play and the hold time alone.
  theirs.play.kind = 5;
  playbook::shoot(ctx, theirs, brains, 1);
  EXPECT_EQ(theirs.play.kind, 5);
  EXPECT_EQ(theirs.hold, 0);
}

TEST(BusyShot, AComputerHolderPressingOrQueuingTheShot) {
  // Two signs make the holder busy: bit 0x80 in the buttons he pressed last, or a Shoot act at the
  // front of his brain. The last case has the bit set but belongs to a person, and is not busy.
  struct Case {
    const char* name;
    bool computer;
    std::uint32_t last_buttons;
    bool shoot_front;
    bool busy;
  };
  for (const Case& c :
       {Case{"idle", true, 0, false, false}, Case{"pressed the shot", true, 0x80, false, true},
        Case{"a shot queued", true, 0, true, true}, Case{"a person pressed it", false, 0x80, false, false}}) {
    SCOPED_TRACE(c.name);
    World w = half_court();
    View v(w);
    v.frame.computer[0] = c.computer ? 1 : 0;
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    brains[0].last_buttons = c.last_buttons;
    if (c.shoot_front) brains[0].push(offence::Shoot{});
    EXPECT_EQ(playbook::busy_shot(ctx, brains, 0), c.busy);
    EXPECT_FALSE(playbook::busy_shot(ctx, brains, 1));  // no ball
  }
}

// --- The defence lesson's guarded counter ----------------------------------------------------------

TEST(LessonHold, CountsCloseGuardingAndShootsAt45) {
  // The counter goes up by one while a person guards closely, and a loose guard clears it: 3
  // becomes 4, 30 becomes 0. Past 32 the guard's distance no longer matters, so 33 becomes 34 with
  // him 10 ft away, and the step that brings it to 45 orders the shot. Without a person a count of
  // 10 is cleared even with the guard 4 ft away, while 40 is kept.
  struct Case {
    const char* name;
    bool person;        // player 4 is a person's
    float guard_x;      // player 4 stands at (guard_x, 0); the holder at (25, 0)
    std::int32_t from;  // guarded_ticks before
    std::int32_t to;
    bool shoots;
  };
  for (const Case& c : {Case{"guarded", true, 29.0f, 3, 4, false}, Case{"loose", true, 35.0f, 30, 0, false},
                        Case{"past 32 without the test", true, 35.0f, 33, 34, false},
                        Case{"the shot", true, 35.0f, 44, 45, true},
                        Case{"no person, short count", false, 29.0f, 10, 0, false},
                        Case{"no person, long count", false, 29.0f, 40, 40, false}}) {
    SCOPED_TRACE(c.name);
    World w = half_court();
    w.players[0].position = {25.0f, 0.0f};
    w.players[4].position = {c.guard_x, 0.0f};
    View v(w);
    v.frame.computer[4] = c.person ? 0 : 1;
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    playbook::Playbook book;
    book.guarded_ticks = c.from;
    playbook::lesson_hold(ctx, book, brains, 0, 0);
    EXPECT_EQ(book.guarded_ticks, c.to);
    EXPECT_EQ(front_act<offence::Shoot>(brains[0]) != nullptr, c.shoots);
  }
}

TEST(Guarded, CloseInFrontAndOnHisFeet) {
  // From the holder at x = 25 the first guard is 4 ft away on the line to the hoop and the second
  // 8.2 ft away on the same line. The third stands 7 ft to the side, no nearer to the hoop's end
  // than the holder. The last repeats the first position, so the stumble alone changes the answer.
  struct Case {
    const char* name;
    std::array<float, 2> guard;
    bool stumbling;
    bool guarded;
  };
  // The holder stands at (25, 0), 11.75 ft in front of the hoop at x = 36.75.
  for (const Case& c :
       {Case{"in front", {29.0f, 0.0f}, false, true}, Case{"too far", {33.2f, 0.0f}, false, false},
        Case{"beside him", {25.0f, 7.0f}, false, false}, Case{"stumbling", {29.0f, 0.0f}, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = half_court();
    w.players[0].position = {25.0f, 0.0f};
    w.players[4].position = c.guard;
    if (c.stumbling) w.players[4].action = body::player::Stumbling{};
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(playbook::guarded(ctx, 0, 4), c.guarded);
  }
}

// --- A person's pick call --------------------------------------------------------------------------

TEST(PickCall, TheScreenForTheHolderAndTheThirdManWatches) {
  World w = half_court();
  w.players[0].position = {30.0f, -10.0f};  // beyond 27.75 ft across the length
  View v(w);
  v.frame.person_team[0] = 1;
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  // Player 1 is the one called: he gets the screen for player 0, and the remaining player 2 gets
  // the watching role. The holder's own brain gets no act.
  playbook::pick_call(ctx, book, brains, 0, 1);
  EXPECT_EQ(book.pick_wait, 60);
  ASSERT_EQ(brains[1].nodes.size(), 1u);
  EXPECT_EQ(brains[1].nodes.front().act, Act{picks::SetPick::make(0, true)});
  ASSERT_EQ(brains[2].nodes.size(), 1u);
  EXPECT_EQ(brains[2].nodes.front().act, Act{(spots::PerimPlayer{true, false})});
  EXPECT_TRUE(brains[0].nodes.empty());

  // A computer team calls no pick.
  View computer(w);
  Ctx cctx = computer.ctx();
  std::vector<Brain> untouched = w.ai.brains;
  playbook::Playbook other;
  playbook::pick_call(cctx, other, untouched, 0, 1);
  EXPECT_EQ(other.pick_wait, 0);
  EXPECT_TRUE(untouched[1].nodes.empty());
}

// --- The meter -----------------------------------------------------------------------------------

TEST(PocketCheck, BanksWhileNeitherSideCanReachTheTarget) {
  // Marks 4 and 9 and a bonus of 2 (a draw of 0 mod 3) make a margin of 7: 10 + 7 and 12 + 7 are
  // below 21 but not below 19.
  struct Case {
    const char* name;
    std::int32_t target;
    bool meters;
    bool pocket;
    std::size_t draws;
  };
  const auto g = draws::seeded([](rng::Rng& r) { return r.next_u32() % 3 == 0; });
  ASSERT_TRUE(g);
  // With the margin of 7 the sides reach 17 and 19. Against 21 both fall short and the meter is
  // banked; against 19 the second side is there already. The last case is refused before the bonus
  // is drawn, hence no draw.
  for (const Case& c : {Case{"target 21", 21, true, true, 1}, Case{"target 19", 19, true, false, 1},
                        Case{"no pocketing in a plain points match", 21, false, false, 0}}) {
    SCOPED_TRACE(c.name);
    World w = full_meter();
    w.generator = *g;
    w.rules.target = c.target;
    w.rules.game_flags[3] = c.meters ? 1 : 0;
    w.goal_scores = {10, 12};
    w.stats.meter_marks[0] = {4, 9};
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(playbook::pocket_check(ctx, 0), c.pocket);
    EXPECT_EQ(draws::between(w.generator, v.draws), c.draws);
  }
}

// Each of these conditions rules pocketing out before chance comes in, so the draw count must stay
// at 0 as well as the answer being no.
TEST(PocketCheck, NotReadyWithoutTheBallOrWithAPocketedMeter) {
  struct Case {
    const char* name;
    void (*set)(World&);
  };
  for (const Case& c : {Case{"meter not full", [](World& w) { w.teams[0].meter = 49999; }},
                        Case{"already pocketed", [](World& w) { w.teams[0].level = 1; }},
                        Case{"the other team holds",
                             [](World& w) {
                               w.ball.state = ball::Held{3};
                               w.possession = 1;
                             }},
                        Case{"a special-move shot flies",
                             [](World& w) {
                               w.ball.state = ball::Loose{};
                               w.ball.shot = ball::ShotFlight{};
                               w.ball.shot->level = 1;
                             }},
                        Case{"another lesson", [](World& w) {
                               w.lesson = Lesson{true, 22, 0};
                             }}}) {
    SCOPED_TRACE(c.name);
    World w = full_meter();
    c.set(w);
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_FALSE(playbook::pocket_check(ctx, 0));
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
}

TEST(PocketCheck, TheDecidingLevelAgainstAPocketedRival) {
  struct Case {
    const char* name;
    std::uint32_t rival_meter;
    std::uint32_t chance;  // percent
  };
  // A full meter is 50000, so 4500 is 9 percent, 7500 is 15, 12500 is 25 and 20000 is 40. The
  // fuller the rival's meter, the lower the chance to bank, down to 0.
  for (const Case& c : {Case{"at 9 percent", 4500, 100}, Case{"at 15 percent", 7500, 75},
                        Case{"at 25 percent", 12500, 50}, Case{"at 40 percent", 20000, 0}}) {
    SCOPED_TRACE(c.name);
    World w = full_meter();
    w.rules.goal = 2;
    w.rules.goal_detail = 2;
    w.teams[1].level = 1;
    w.teams[1].meter = c.rival_meter;
    View v(w);
    Ctx ctx = v.ctx();
    // A copy of the generator makes the same first draw as the check will, so the expected answer
    // follows the seed. A chance of 100 passes whatever is drawn, and a chance of 0 fails.
    rng::Rng replay = w.generator;
    const bool expected = replay.next_u32() % 100 < c.chance;
    const bool pocket = playbook::pocket_check(ctx, 0);
    EXPECT_EQ(pocket, expected);
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
    // cancel_armed carries the refusal from pocket_check to cancel_check, so pocket_check has to
    // run first. cancel_check clears the flag as it answers. The draw count stays at 1, which
    // shows that an armed cancel takes no draw of its own.
    EXPECT_EQ(ctx.game.cancel_armed, !pocket);
    // A declined pocket is answered with a cancel the same tick, once.
    EXPECT_EQ(playbook::cancel_check(ctx, 0), !pocket);
    EXPECT_FALSE(ctx.game.cancel_armed);
    EXPECT_FALSE(playbook::cancel_check(ctx, 0));
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
  }
  // The rival has pocketed nothing: bank at once, without a draw.
  World w = full_meter();
  w.rules.goal = 2;
  w.rules.goal_detail = 2;
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_TRUE(playbook::pocket_check(ctx, 0));
  EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
}

TEST(CancelCheck, OneDrawPerRivalPocketAndEightInAHundred) {
  World w = full_meter();
  w.teams[1].level = 1;
  // The first draw modulo 100 decides: 0 to 7 is a yes, 8 to 99 a no. One generator of each sort
  // covers both answers without relying on a particular seed.
  const auto yes = draws::seeded([](rng::Rng& r) { return r.next_u32() % 100 < 8; });
  const auto no = draws::seeded([](rng::Rng& r) { return r.next_u32() % 100 >= 8; });
  ASSERT_TRUE(yes && no);
  for (const auto& [g, answer] : {std::pair{*yes, true}, std::pair{*no, false}}) {
    w.generator = g;
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_FALSE(playbook::cancel_check(ctx, 0));  // the rival's pocket is not news
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
    // Setting this flag lets team 0 answer once. The check clears it whether the answer is yes or
    // no, so the next call returns false without a second draw.
    ctx.game.meter_rose[0] = true;
    EXPECT_EQ(playbook::cancel_check(ctx, 0), answer);
    EXPECT_FALSE(ctx.game.meter_rose[0]);
    EXPECT_FALSE(playbook::cancel_check(ctx, 0));
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
  }
}

TEST(HalfCourt, AComputerOffencePocketsThroughItsHolder) {
  const auto g = draws::seeded([](rng::Rng& r) { return r.next_u32() % 3 == 0; });
  ASSERT_TRUE(g);
  World w = full_meter();
  w.generator = *g;
  // Scores and draw are those of the pocket test above. Here the decision is reached through
  // strategy::update, and a yes shows up as a PocketTap in the brain of the holder, player 0.
  w.goal_scores = {10, 12};
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = 5;
  std::vector<Brain> brains = w.ai.brains;
  team::Coach coach;
  coach.strategy = 5;
  coach.playbook.shot_wait = 7;
  strategy::update(ctx, coach, brains, 0);
  ASSERT_EQ(brains[0].nodes.size(), 1u);
  EXPECT_EQ(brains[0].nodes.front().act, Act{PocketTap{}});
  EXPECT_EQ(coach.playbook.shot_wait, 7);  // the step ended there
}

// --- The meter and long shots -----------------------------------------------------------------------

TEST(MeterShot, ShootsEarlyInTheHoldOrFromFar) {
  struct Case {
    const char* name;
    std::uint32_t hold;
    bool full;
    bool shoots;
  };
  // With the same man on the holder, a hold of 100 shoots and a hold of 1000 does not. The middle
  // case is one unit short of a full meter, and the early hold does not make up for that.
  for (const Case& c : {Case{"fresh meter", 100, true, true}, Case{"meter not full", 100, false, false},
                        Case{"late in the hold, covered", 1000, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = full_meter();
    if (!c.full) w.teams[0].meter = 49999;
    w.teams[0].hold = c.hold;
    w.players[4].position = w.players[0].position;  // a man on him: no good look
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(playbook::meter_shot(ctx, 0, 0), c.shoots);
  }
}

TEST(OpenThree, TheNearestToTheRimBeyondTheArcAndUnguarded) {
  // Distances to the hoop: x = 10 is 26.75 ft out, x = 25 is 11.75 and x = 5 is 31.75. The shot
  // needs a distance between an inner and an outer bound and a good ratings[1]: from the same
  // 26.75 ft, 0.9 shoots and 0.5 does not.
  struct Case {
    const char* name;
    std::array<float, 2> at;
    float rating;
    bool shoots;
  };
  // The hoop is at x = 36.75; everybody else stands far off.
  for (const Case& c :
       {Case{"beyond the arc", {10.0f, 0.0f}, 0.9f, true}, Case{"a poor shooter", {10.0f, 0.0f}, 0.5f, false},
        Case{"inside the arc", {25.0f, 0.0f}, 0.9f, false}, Case{"too far out", {5.0f, 0.0f}, 0.9f, false}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, c.at[0], c.at[1]}, {0, -20.0f, 0.0f}, {1, -30.0f, 0.0f}}, 0);
    w.ball.state = ball::Held{0};
    w.players[0].ratings[1] = c.rating;
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(playbook::open_three(ctx, 0, 0), c.shoots);
  }
}

}  // namespace
}  // namespace playbook_test
}  // namespace kovo_sim::ai

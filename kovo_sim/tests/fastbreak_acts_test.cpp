// The fast-break acts: the lane run and its targets, the peel-off to a spot by the spot table, the
// pacing against the ball carrier, and getting open for a loose ball.
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace fastbreak_acts_test {
namespace {

using ai_court_fixture::View;
using fastbreak::FastBreak;
using fastbreak::OpenLooseBall;

// Stands behind the act under test, so that the run never leaves the queue empty.
constexpr offball::Pause kBehind{1000};

// The emptiness test comes first because front() on an empty queue is undefined.
template <class A>
bool front_is(const Brain& b) {
  return !b.nodes.empty() && std::holds_alternative<A>(b.nodes.front().act);
}

// One run of player p's Brain on a fresh view at tick 100 on; the world takes the view's draws.
void run(World& w, Brain& b, std::size_t p) {
  // The draws are made on the view's generator, not the world's. Copying it back below lets the
  // next run continue the sequence and lets tests compare w.generator with a replay.
  View v(w);
  Ctx ctx = v.ctx();
  // Since w.tick goes up by one at the end, successive runs see successive ticks.
  ctx.tick = 100 + w.tick;
  run_player(ctx, b, p);
  w.generator = v.draws;
  ++w.tick;
}

// Team 0 (attacking the hoop at +x) breaks: runner 0, the holder 1 and 2 behind; team 1 back in
// its half.
World breaking(Point runner, std::optional<std::size_t> holder = 1) {
  // A player's index is his row here, so row 0 is the runner that the tests move about.
  World w = ai_court_fixture::court({{0, runner[0], runner[1]},
                                     {0, -20.0f, -5.0f},
                                     {0, -25.0f, 10.0f},
                                     {1, 30.0f, 0.0f},
                                     {1, 30.0f, 10.0f},
                                     {1, 30.0f, -10.0f}});
  if (holder) {
    w.ball.state = ball::Held{*holder};
  } else {
    w.ball.state = ball::Loose{};
    // Behind all three of team 0, so the loose ball is not in the runner's path.
    w.ball.position = {-40.0f, 0.5f, 0.0f};
  }
  return w;
}

// Queues the act under test at the front with kBehind after it. Acts pushed during a run land at
// the back, which is why tests expect three nodes and look for the follow-up in nodes.back().
Brain runner(std::uint8_t lane, std::uint8_t style = 0) {
  Brain b;
  b.lane = lane;
  b.style = style;
  b.motion.speed_since = -100;
  b.push(FastBreak{});
  b.push(kBehind);
  return b;
}

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// Throws if the front act is of another type, so a wrong act fails the test. The reference points
// into the queue, so fetch it again after a run.
const FastBreak& front(const Brain& b) { return std::get<FastBreak>(b.nodes.front().act); }

// --- The lane run ---------------------------------------------------------------------------------

TEST(FastBreak, TheLaneTargetIsNeverLessFarForwardThanSideways) {
  // The target's x is the larger of 7 and the runner's x plus his sideways distance to the lane.
  // From (0, -17) to lane 2 at z = 17 is 34 ft across, so x = 34; from (-20, 0) it is 17 ft
  // across, but -20 + 17 = -3 falls short of 7, so x = 7. Team 1 gets both signs flipped.
  struct Case {
    std::size_t team;
    std::uint8_t lane;
    Point at;
    Point target;
  };
  for (const Case& c :
       {Case{0, 2, {0.0f, -17.0f}, {34.0f, 17.0f}}, Case{0, 2, {-20.0f, 0.0f}, {7.0f, 17.0f}},
        Case{0, 0, {-30.0f, 5.0f}, {7.0f, -17.0f}}, Case{0, 1, {3.0f, 10.0f}, {13.0f, 0.0f}},
        Case{0, 7, {-20.0f, 0.0f}, {7.0f, 17.0f}},  // lanes above 2 run lane 2
        Case{1, 2, {0.0f, 17.0f}, {-34.0f, -17.0f}}, Case{1, 0, {20.0f, 0.0f}, {-7.0f, 17.0f}}}) {
    SCOPED_TRACE(testing::Message() << "team " << c.team << " lane " << int{c.lane} << " at " << c.at[0]
                                    << "," << c.at[1]);
    // Two players are enough: the ball is loose, so there is no carrier to pace against, and the
    // opponent stands aside at z = 30.
    World w = ai_court_fixture::court({{c.team, c.at[0], c.at[1]}, {1 - c.team, 0.0f, 30.0f}}, c.team);
    w.ball.state = ball::Loose{};
    Brain b = runner(c.lane);
    run(w, b, 0);
    EXPECT_EQ(front(b).target, c.target);
    EXPECT_EQ(front(b).retarget, 30);
    EXPECT_TRUE(front(b).lane_mode);
  }
}

TEST(FastBreak, TheLaneTargetIsKeptForThirtyTicksUnlessReached) {
  World w = breaking({-20.0f, 0.0f}, std::nullopt);
  Brain b = runner(2);
  run(w, b, 0);
  ASSERT_EQ(front(b).target, (Point{7.0f, 17.0f}));
  w.players[0].position = {-20.0f, 16.0f};
  // Planted by hand, so that a recomputed target, which would be (7, 17), is easy to tell from a
  // kept one.
  std::get<FastBreak>(b.nodes.front().act).target = {-10.0f, 16.0f};  // 10 ft off: kept
  run(w, b, 0);
  EXPECT_EQ(front(b).target, (Point{-10.0f, 16.0f}));
  EXPECT_EQ(front(b).retarget, 29);
  // Half a foot away counts as reached, so a new target is computed although 29 ticks were left.
  std::get<FastBreak>(b.nodes.front().act).target = {-20.5f, 16.0f};  // reached within 1 ft
  run(w, b, 0);
  EXPECT_EQ(front(b).target, (Point{7.0f, 17.0f}));
  EXPECT_EQ(front(b).retarget, 30);
}

TEST(FastBreak, TheCarrierCrossingIntoTheFrontCourtHandsOverToACarrierPauseAndStillSteers) {
  // Player 0 is both runner and holder here, unlike in the other fast-break tests.
  World w = breaking({4.5f, 0.0f}, 0);
  Brain b = runner(1);
  std::get<FastBreak>(b.nodes.front().act).target = {7.0f, 0.0f};
  std::get<FastBreak>(b.nodes.front().act).retarget = 0;
  // The count going from 5 to 4 shows that the update carried on after the hand-over instead of
  // returning early.
  std::get<FastBreak>(b.nodes.front().act).juke = 5;
  run(w, b, 0);
  ASSERT_EQ(b.nodes.size(), 3u);
  // Done but still at the front: a finished act is dropped on a later run, not in the one that
  // finishes it.
  EXPECT_TRUE(front(b).done);
  EXPECT_FALSE(front(b).lane_mode);
  const auto& pause = std::get<offence::CarrierPause>(b.nodes.back().act);
  // The comparison alone would pass whatever the defaults were, so the next lines fix the defaults
  // that matter.
  EXPECT_EQ(pause, offence::CarrierPause{});
  EXPECT_EQ(pause.margin, 9.0f);
  EXPECT_EQ(pause.advance, 0.0f);
  EXPECT_FALSE(pause.eager);
  EXPECT_EQ(b.pad.magnitude, 64);  // dribbling on at full speed
  EXPECT_EQ(b.pad.buttons, 0x2000u);
  EXPECT_EQ(front(b).juke, 4);
}

// --- The spot table -------------------------------------------------------------------------------

TEST(FastBreak, WithoutACarrierTheRunnerTakesTheFirstSpotOfHisRow) {
  struct Case {
    std::uint8_t style;
    std::uint8_t lane;
    std::uint32_t zone;
    bool long_range;
  };
  for (const Case& c :
       {Case{3, 2, 3, false}, Case{3, 0, 1, false}, Case{0, 1, 6, true}, Case{2, 0, 5, true}}) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style} << " lane " << int{c.lane});
    // The runner is past half court and his planted target is 15 ft on, so the new target can only
    // come from the table.
    World w = breaking({5.0f, 0.0f}, std::nullopt);
    Brain b = runner(c.lane, c.style);
    std::get<FastBreak>(b.nodes.front().act).target = {20.0f, 0.0f};
    const rng::Rng before = w.generator;
    run(w, b, 0);
    View v(w);
    // Winds the second view back to the generator state before the run, so that spot_in, called
    // with the same draws as the act, gives the same point.
    v.draws = before;
    Ctx ctx = v.ctx();
    EXPECT_EQ(front(b).target, offence::spot_in(ctx, 0, c.zone, c.long_range));
    EXPECT_FALSE(front(b).lane_mode);
    EXPECT_FALSE(front(b).done);
    // The spot also starts a full thirty-tick count, as a lane target does.
    EXPECT_EQ(front(b).retarget, 30);
  }
}

TEST(FastBreak, AStyleOneRunnerKeepsHisLaneTarget) {
  World w = breaking({5.0f, 0.0f}, std::nullopt);
  Brain b = runner(1, 1);
  std::get<FastBreak>(b.nodes.front().act).target = {20.0f, 3.0f};
  const rng::Rng before = w.generator;
  run(w, b, 0);
  EXPECT_EQ(front(b).target, (Point{20.0f, 3.0f}));
  EXPECT_FALSE(front(b).lane_mode);
  // An equal generator proves that no spot was drawn and then thrown away.
  EXPECT_EQ(w.generator, before);
}

TEST(FastBreak, ASpotTakenByTheCarrierOrTheThirdManPassesToTheNextEntry) {
  // Style 2 in lane 1, group A: (6, long) (2) (none) on this side of the carrier. The carrier 1
  // (on the negative side across) heads into zone 6 within 8 ft of the baseline.
  struct Case {
    const char* name;
    std::optional<Point> third_heading;  // none: no third man
    bool post_player;                    // else a spot in zone 2
  };
  // The carrier takes the first entry, zone 6, in all three cases. With the third man heading
  // elsewhere, zone 2 is free and becomes the target; with him heading into it, or with no third
  // man, the row runs out and the runner turns post player.
  for (const Case& c : {Case{"the third man elsewhere", Point{20.0f, -22.0f}, false},
                        Case{"the third man into zone 2", Point{12.0f, 0.0f}, true},
                        Case{"no third man", std::nullopt, true}}) {
    SCOPED_TRACE(c.name);
    World w = breaking({5.0f, 0.0f});
    // Changing his team removes the third man without shifting the other players' indices.
    if (!c.third_heading) w.players[2].team = 1;
    w.players[1].position = {-5.0f, -3.0f};
    // Where a teammate is heading is read from his act in the world's own brains. The brain under
    // test is the separate local b.
    w.ai.brains[1].push(offball::Goto{{31.0f, 5.0f}, false, 3, false, 99});
    if (c.third_heading) w.ai.brains[2].push(offball::Goto{*c.third_heading, false, 3, false, 99});
    Brain b = runner(1, 2);
    std::get<FastBreak>(b.nodes.front().act).target = {20.0f, 0.0f};
    const rng::Rng before = w.generator;
    run(w, b, 0);
    if (c.post_player) {
      EXPECT_TRUE(front(b).done);
      ASSERT_EQ(b.nodes.size(), 3u);
      EXPECT_EQ(std::get<spots::PostPlayer>(b.nodes.back().act), spots::PostPlayer{});
      // Turning post player costs no draw, unlike choosing a spot.
      EXPECT_EQ(w.generator, before);
    } else {
      View v(w);
      v.draws = before;
      Ctx ctx = v.ctx();
      EXPECT_EQ(front(b).target, offence::spot_in(ctx, 0, 2, false));
      EXPECT_FALSE(front(b).done);
    }
  }
}

// --- Pacing ---------------------------------------------------------------------------------------

TEST(FastBreak, ARunnerFarAheadOfTheHolderWalksAndOneSomewhatAheadJogs) {
  // The names give the distance along x from the holder. At 25 ft the runner jogs and at 24 he
  // does not; at 31 he walks, unless a sprint or a jog is already running. A running sprint counts
  // down (5 to 4), while a running jog is renewed to 29 instead of turning into a walk.
  struct Case {
    const char* name;
    float x;  // the holder stands at x = -20
    FastBreak start;
    std::int32_t magnitude;
    std::int32_t walk, jog, sprint;
  };
  FastBreak sprinting;
  sprinting.sprint_hold = 5;
  FastBreak jogging;
  jogging.jog = 10;
  for (const Case& c :
       {Case{"31 ft ahead", 11.0f, {}, 38, 23, 0, 0}, Case{"25 ft ahead", 5.0f, {}, 58, 0, 29, 0},
        Case{"24 ft ahead", 4.0f, {}, 64, 0, 0, 18}, Case{"sprinting on", 11.0f, sprinting, 64, 0, 0, 4},
        Case{"jogging, far ahead", 11.0f, jogging, 58, 0, 29, 0}}) {
    SCOPED_TRACE(c.name);
    World w = breaking({c.x, -17.0f});
    Brain b;
    b.lane = 0;
    b.motion.speed_since = -100;
    FastBreak f = c.start;
    f.lane_mode = false;
    // At least 19 ft ahead in every case, so the run cannot end by arrival.
    f.target = {30.0f, -17.0f};
    b.push(f);
    run(w, b, 0);
    EXPECT_EQ(b.pad.magnitude, c.magnitude);
    EXPECT_EQ(front(b).walk, c.walk);
    EXPECT_EQ(front(b).jog, c.jog);
    EXPECT_EQ(front(b).sprint_hold, c.sprint);
  }
}

TEST(FastBreak, WithTheBallLooseTheLaneRunnerNeitherWalksNorJogs) {
  World w = breaking({-30.0f, -17.0f}, std::nullopt);
  Brain b = runner(0);
  // Both counts start above zero, so finding them at 0 shows that they were cleared, not merely
  // counted down to 9.
  std::get<FastBreak>(b.nodes.front().act).walk = 10;
  std::get<FastBreak>(b.nodes.front().act).jog = 10;
  run(w, b, 0);
  EXPECT_EQ(front(b).walk, 0);
  EXPECT_EQ(front(b).jog, 0);
  EXPECT_EQ(front(b).sprint_hold, 18);
  EXPECT_EQ(b.pad.magnitude, 64);
}

// --- The end of the break -------------------------------------------------------------------------

TEST(FastBreak, AtHisSpotHeWaitsForTheHalfCourtOffence) {
  World w = breaking({20.0f, 10.0f});
  Brain b;
  FastBreak f;
  f.lane_mode = false;
  // 1.3 ft from where he stands, which is near enough to count as having arrived.
  f.target = {20.0f, 11.3f};
  b.push(f);
  const rng::Rng before = w.generator;
  run(w, b, 0);
  // No kBehind this time: the three nodes are the finished run and the two acts it queued, the
  // wait first and the pause after it.
  ASSERT_EQ(b.nodes.size(), 3u);
  EXPECT_TRUE(front(b).done);
  EXPECT_TRUE(std::holds_alternative<TransitionWait>(b.nodes[1].act));
  rng::Rng replay = before;
  const std::uint32_t r = replay.next_u32();
  EXPECT_EQ(w.generator, replay);
  // The pause lasts 6 to 17 ticks: a draw of 25 gives 25 % 12 + 6 = 7.
  EXPECT_EQ(std::get<offball::Pause>(b.nodes[2].act).duration, static_cast<std::int32_t>(r % 12) + 6);
}

TEST(FastBreak, ClosingInOnTheCarrierHeStopsAndPlaysHisSpot) {
  for (const std::uint8_t style : {0, 2, 3}) {
    SCOPED_TRACE(int{style});
    World w = breaking({-15.0f, -5.0f});
    w.players[0].speed = 10.0f;
    w.players[0].locomotion = 2;
    // Facing the holder 5 ft away.
    bool closing = false;
    // Tries the four quarter turns and keeps the first that closing_on_ball accepts, so the test
    // does not depend on which way facing 0 points.
    for (const float facing : {0.0f, 1.5707964f, 3.1415927f, -1.5707964f}) {
      w.players[0].facing = facing;
      View probe(w);
      if (probe.ctx().closing_on_ball(0)) {
        closing = true;
        break;
      }
    }
    // Without this, a setup in which he is not closing in would fail further down with a
    // misleading message.
    ASSERT_TRUE(closing);
    Brain b;
    b.style = style;
    // Starts at full speed so that the 0 expected below must have been written by the act.
    b.pad.magnitude = 64;
    FastBreak f;
    f.lane_mode = false;
    f.target = {20.0f, 0.0f};
    b.push(f);
    const rng::Rng before = w.generator;
    run(w, b, 0);
    ASSERT_EQ(b.nodes.size(), 3u);
    EXPECT_TRUE(front(b).done);
    EXPECT_EQ(b.pad.magnitude, 0);
    // The probe views above drew nothing from the world, so this counts the act's own draws: one,
    // whatever the style.
    EXPECT_EQ(draws::between(before, w.generator), 1u);
    EXPECT_TRUE(std::holds_alternative<offball::Pause>(b.nodes[1].act));
    // Style 2 goes on as post player, styles 0 and 3 as perimeter player, in each case after the
    // pause.
    if (style == 2) {
      EXPECT_TRUE(std::holds_alternative<spots::PostPlayer>(b.nodes[2].act));
    } else {
      EXPECT_TRUE(std::holds_alternative<spots::PerimPlayer>(b.nodes[2].act));
    }
  }
}

TEST(FastBreak, EndsWhenTheOtherSideHasTheBall) {
  World w = breaking({-20.0f, 0.0f});
  // Possession alone ends the break; the ball state still names player 1 of team 0 as holder.
  w.possession = 1;
  Brain b = runner(0);
  run(w, b, 0);  // found done before its first update
  // Age 0 shows that the act was marked done without being updated; the second run then drops it
  // and kBehind comes to the front.
  EXPECT_EQ(b.nodes.front().age, 0);
  run(w, b, 0);
  EXPECT_TRUE(front_is<offball::Pause>(b));
}

// --- Getting open for a loose ball ---------------------------------------------------------------

// Team 0 in its front court fights for a loose ball at (10, 8): player 0 by the hoop.
World scramble(Point at) {
  // Rows 1 to 5 stay put from test to test; the argument places player 0 alone.
  World w = ai_court_fixture::court({{0, at[0], at[1]},
                                     {0, 10.0f, 20.0f},
                                     {0, 0.0f, 20.0f},
                                     {1, 10.0f, 10.0f},
                                     {1, 5.0f, 0.0f},
                                     {1, 0.0f, 15.0f}});
  w.ball.state = ball::Loose{};
  w.ball.position = {10.0f, 0.5f, 8.0f};
  return w;
}

TEST(OpenLooseBall, TheTeamsNearestToTheRimTakesTheWeakSidePaint) {
  World w = scramble({30.0f, 5.0f});
  // A teammate already heading for the same zone must not put off the man nearest to the rim, who
  // gets it regardless.
  w.ai.brains[1].push(offball::Goto{{33.0f, -6.0f}, false, 3, false, 99});  // heading into zone 5
  View v(w);
  Ctx ctx = v.ctx();
  OpenLooseBall o;
  o.respot(ctx, 0);
  // The first view's draws were not copied back to the world, so this view starts from the same
  // generator state and repeats the choice.
  View replay_view(w);
  Ctx replay = replay_view.ctx();
  Point expected = offence::paint_spot(replay, 0, 5, true);  // the ball is on the positive side
  // The drawn spot may fall within 5 ft of him, in which case he stays where he is; the expected
  // value has to follow the same rule.
  if (distance(expected, {30.0f, 5.0f}) < 5.0f) expected = {30.0f, 5.0f};
  EXPECT_EQ(o.spot, expected);
  // Equal end states show that respot draws just what paint_spot does and nothing more.
  EXPECT_EQ(v.draws, replay_view.draws);
}

TEST(OpenLooseBall, AnotherManTakesTheFirstFreeWingWhenThePaintIsTaken) {
  World w = scramble({20.0f, -5.0f});
  w.players[1].position = {33.0f, -2.0f};  // nearer the rim, heading into the weak-side paint
  w.ai.brains[1].push(offball::Goto{{33.0f, -6.0f}, false, 3, false, 99});
  // Wing zone 1 comes first. When player 2 heads for (20, -20) it counts as taken and zone 2 is
  // next.
  struct Case {
    const char* name;
    std::optional<Point> third;  // where player 2 heads
    std::uint32_t zone;
  };
  for (const Case& c :
       {Case{"the weak wing free", std::nullopt, 1}, Case{"the weak wing taken", Point{20.0f, -20.0f}, 2}}) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, or the third man's Goto would carry over.
    World x = w;
    if (c.third) x.ai.brains[2].push(offball::Goto{*c.third, false, 3, false, 99});
    View v(x);
    Ctx ctx = v.ctx();
    // Guards the setup: if player 0 were the nearest to the rim he would take the paint, and the
    // wings would not be tested.
    ASSERT_NE(ctx.nth_of_team_to_rim(0, 0), 0u);
    OpenLooseBall o;
    o.respot(ctx, 0);
    View replay_view(x);
    Ctx replay = replay_view.ctx();
    Point expected = offence::spot_in(replay, 0, c.zone, true);
    if (distance(expected, {20.0f, -5.0f}) < 5.0f) expected = {20.0f, -5.0f};
    EXPECT_EQ(o.spot, expected);
    EXPECT_EQ(v.draws, replay_view.draws);
  }
}

TEST(OpenLooseBall, ASpotWithinFiveFeetIsWhereHeStands) {
  World w = scramble({33.0f, -7.0f});  // by the weak-side paint spot
  View v(w);
  Ctx ctx = v.ctx();
  OpenLooseBall o;
  o.respot(ctx, 0);
  View replay_view(w);
  Ctx replay = replay_view.ctx();
  const Point spot = offence::paint_spot(replay, 0, 5, true);
  // Confirms that the drawn spot really lies inside the 5 ft limit, since otherwise the next check
  // would say nothing about that rule.
  ASSERT_LT(distance(spot, {33.0f, -7.0f}), 5.0f);
  EXPECT_EQ(o.spot, (Point{33.0f, -7.0f}));
  // The draws are spent even though the spot is given up for his own position.
  EXPECT_EQ(v.draws, replay_view.draws);
}

TEST(OpenLooseBall, WaitsAtHisSpotThenLooksForAnother) {
  World w = scramble({30.0f, -5.0f});
  Brain b;
  OpenLooseBall o;
  // Half a foot from where he stands, so the first run finds him already there and starts the
  // wait.
  o.spot = {30.5f, -5.0f};
  b.push(o);
  b.push(kBehind);
  rng::Rng replay = w.generator;
  run(w, b, 0);
  const auto& at = std::get<OpenLooseBall>(b.nodes.front().act);
  EXPECT_TRUE(at.waiting);
  // One draw sets the wait to between 24 and 35 ticks; replay has now advanced by that draw and
  // serves as the reference below.
  EXPECT_EQ(at.wait, static_cast<std::int32_t>(replay.next_u32() % 12) + 24);
  EXPECT_EQ(w.generator, replay);
  // Cuts the wait to its last tick instead of running two dozen or more.
  std::get<OpenLooseBall>(b.nodes.front().act).wait = 1;
  run(w, b, 0);
  EXPECT_EQ(std::get<OpenLooseBall>(b.nodes.front().act).wait, 0);
  EXPECT_EQ(b.pad.magnitude, 0);
  run(w, b, 0);  // the wait is over: a new spot
  // A new spot needs new draws, so a generator that has moved on shows that he looked again.
  EXPECT_NE(w.generator, replay);
}

// Player and ball share z = 8, so the distance is x - 10: 14.9 ft starts the chase and exactly 15
// ft does not.
TEST(OpenLooseBall, GoesForTheBallWhenItComesWithinFifteenFeet) {
  struct Case {
    float x;
    bool chase;
  };
  for (const Case& c : {Case{24.9f, true}, Case{25.0f, false}}) {
    SCOPED_TRACE(c.x);
    World w = scramble({c.x, 8.0f});
    Brain b;
    OpenLooseBall o;
    // More than 11 ft from him in both cases, so waiting at the spot cannot interfere with the
    // chase test.
    o.spot = {33.0f, 0.0f};
    b.push(o);
    b.push(kBehind);
    run(w, b, 0);
    EXPECT_EQ(std::get<OpenLooseBall>(b.nodes.front().act).done, c.chase);
    if (c.chase) {
      ASSERT_EQ(b.nodes.size(), 3u);
      // Apart from these two fields the queued chase must equal a default-made LooseBall.
      loose::LooseBall chase;
      chase.mode = 2;
      chase.may_dive = true;
      EXPECT_EQ(std::get<loose::LooseBall>(b.nodes.back().act), chase);
    } else {
      // Just the act itself and kBehind: beyond the limit nothing is queued.
      EXPECT_EQ(b.nodes.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace fastbreak_acts_test
}  // namespace kovo_sim::ai

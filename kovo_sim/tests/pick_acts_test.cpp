// Screens: who guards whom, the pick acts as their creators start them, and the screener's pick run
// tick by tick through the AI's run on a small court.
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/picks.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace pick_acts_test {
namespace {

using ai_court_fixture::View;
using picks::PickOffBall;
using picks::Roll;
using picks::RunPick;
using picks::SetPick;

// Pad button bits the tests look for: the brace is expected through most of a screen's hold and
// let go shortly before it ends, and the shove on the tick the hold runs out with the defender
// within 4.5 ft.
constexpr std::uint32_t kBrace = 0x400000;
constexpr std::uint32_t kShove = 0x4000000;

// Points are (x, z), so this is the distance along the floor in feet.
float planar(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// --- Who guards whom --------------------------------------------------------------------------------------

TEST(PlaysDefender, TheFirstOpponentMarkingHimElseTheManInHisSlot) {
  // A slot is a man's place among his own team's entries, not his index in the world. In the last
  // case team 0 is players 1, 2 and 4, so player 4 is in slot 2, and team 1 has just players 0 and
  // 3 to set against him.
  struct Case {
    const char* name;
    std::vector<ai_court_fixture::Spot> spots;
    std::array<std::int32_t, 3> marks;  // team 1's table
    std::size_t p;
    std::optional<std::size_t> defender;
  };
  // Players 0 to 2 are team 0 and 3 to 5 are team 1, so entry i of team 1's table belongs to
  // player 3 + i.
  const std::vector<ai_court_fixture::Spot> six{{0, 0, -10}, {0, 0, 0}, {0, 0, 10},
                                                {1, 5, -10}, {1, 5, 0}, {1, 5, 10}};
  for (const Case& c : {
           // With {-1, -1, -1} player 1 falls back to slot 1 of team 1, player 4. With {-1, 0, 0}
           // both 4 and 5 mark player 0 and the lower index wins. With {2, 0, 1} and p 2, entry 0
           // names him, so the answer is player 3 and not player 5 from his own slot.
           Case{"nobody marks: the same slot", six, {-1, -1, -1}, 1, 4},
           Case{"a mark names him", six, {-1, -1, 1}, 1, 5},
           Case{"two marks: the first in player order", six, {-1, 0, 0}, 0, 4},
           Case{"marks of others: the same slot", six, {2, 0, 1}, 2, 3},
           Case{"no opponent in his slot", {{0, 0, 0}, {0, 0, 5}, {1, 5, 0}}, {-1, -1, -1}, 1, std::nullopt},
           Case{"a third team-mate against two",
                {{1, 5, 0}, {0, 0, 0}, {0, 0, 5}, {1, 5, 5}, {0, 0, 9}},
                {-1, -1, -1},
                4,
                std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court(c.spots);
    View v(w);
    Ctx ctx = v.ctx();
    // The table that counts is the one of the defending team's coach, so the marks go to team 1
    // while the man asked about is on team 0.
    ctx.coaches[1].marks = c.marks;
    EXPECT_EQ(plays::defender(ctx, c.p), c.defender);
  }
}

// --- The acts as their creators start them ---------------------------------------------------------------

// Whether a holder may pass: only the holder, never while juking, passing or already pressing a
// pass, always from beyond 38.75 ft, and nearer when his shot is worse than the threshold.
TEST(PlaysCanPassNow, TheHolderFarOutOrWithAWorseShotThanTheThreshold) {
  struct Case {
    const char* name;
    float x;  // team 0 attacks the hoop at x = 36.75
    bool holds;
    std::uint32_t buttons;
    bool front_pass;
    std::int32_t threshold;
    bool expected;
  };
  // At x = -2.25 he is 36.75 + 2.25 = 39 ft out, past 38.75, so even threshold 0 lets him pass.
  // The three refusals stand at that same range and use threshold 8, which is high enough for an
  // open man under the hoop; so it is the missing ball, the button or the queued act that refuses
  // them.
  for (const Case& c : {
           Case{"39 ft out", -2.25f, true, 0, false, 0, true},
           Case{"not the holder", -2.25f, false, 0, false, 8, false},
           Case{"a pass pressed", -2.25f, true, 0x100, false, 8, false},
           Case{"a pass queued", -2.25f, true, 0, true, 8, false},
           Case{"open under the hoop, threshold 0", 30.0f, true, 0, false, 0, false},
           Case{"open under the hoop, threshold 8", 30.0f, true, 0, false, 8, true},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, c.x, 0.0f}, {0, 0.0f, 10.0f}, {1, -30.0f, 0.0f}});
    if (c.holds) w.ball.state = ball::Held{0};
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    b.pad.buttons = c.buttons;
    if (c.front_pass) b.push(offence::Pass{});
    EXPECT_EQ(plays::can_pass_now(ctx, b, 0, c.threshold), c.expected);
    // Each player gets a copy of the same brain, and the form that takes all the brains has to
    // agree with the one that takes the holder's alone.
    const std::vector<Brain> brains(3, b);
    EXPECT_EQ(plays::can_pass(ctx, brains, 0, c.threshold), c.expected);
  }
}

// Comparing whole acts pins each field, so a changed default shows up here. The makers must also
// leave the generator alone, since an extra draw would shift each later random choice in a run.
TEST(PickActs, StartValuesWithoutADraw) {
  World w = ai_court_fixture::court({{0, 0, 0}, {0, 5, 0}, {1, 8, 0}, {1, 8, 5}});
  View v(w);
  Ctx ctx = v.ctx();

  const SetPick a = SetPick::make(1, true);
  // The defender stays -1 until enter() looks him up; make() has no court to look at.
  EXPECT_EQ(a.user, 1);
  EXPECT_EQ(a.defender, -1);
  EXPECT_EQ(a.speed_class, 3);
  EXPECT_TRUE(a.by_court_side);
  SetPick plain = a;
  plain.user = -1;
  plain.by_court_side = false;
  EXPECT_EQ(SetPick::make(std::nullopt, false), plain);
  EXPECT_EQ(plain, (SetPick{-1, -1, 3, false, {0, 0}, 0, false, 0, 0, false, false, 0, 0, 0}));

  // The argument is the screen's side: a positive one of whatever size gives -256, a quarter of
  // the 1024-step turn, while zero and negative ones give +256.
  EXPECT_EQ(Roll::make(1).turn, -256);
  EXPECT_EQ(Roll::make(7).turn, -256);
  EXPECT_EQ(Roll::make(0).turn, 256);
  EXPECT_EQ(Roll::make(-1), (Roll{false, 256}));

  const RunPick r = RunPick::make({12.5f, -3.0f}, 1, 0, true);
  RunPick want;
  want.screener = 1;
  want.round = true;
  want.focus = 0;
  want.spot = {12.5f, -3.0f};
  want.to_spot = true;
  want.wait = true;
  want.speed_class = 2;
  want.slow = 9;
  want.pause = offence::CarrierPause{0.0f, false, 7.0f, {0, 0}, {0, 0}, false, 0, false, 0, false};
  EXPECT_EQ(r, want);

  // Player 1's defender is the opponent in his slot; player 0's team-mates have none in slot 2.
  EXPECT_EQ(PickOffBall::make(ctx, 1), (PickOffBall{1, false, 3, 3, 0, 0}));
  // Entry 0 of team 1's table is player 2, who now marks player 1. That mark goes before the slot
  // match, which gave player 3 above.
  ctx.coaches[1].marks = {1, -1, -1};
  EXPECT_EQ(PickOffBall::make(ctx, 1).defender, 2);
  World three = ai_court_fixture::court({{0, 0, 0}, {0, 5, 0}, {0, 5, 5}, {1, 8, 0}});
  View v3(three);
  Ctx ctx3 = v3.ctx();
  EXPECT_EQ(PickOffBall::make(ctx3, 2).defender, -1);

  // The View draws from its own copy of the generator, so comparing it with the world's shows
  // whether any maker drew.
  EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  EXPECT_EQ(draws::between(three.generator, v3.draws), 0u);
}

// --- Readings ---------------------------------------------------------------------------------------------

TEST(PickReadings, FacingTheRimWithin171AndTheCircleRoundTheHoop) {
  // Team 0 attacks the hoop at x = 36.75; player 0 stands straight out from it along -x.
  World w = ai_court_fixture::court({{0, 10.0f, 0.0f}, {1, -10.0f, 0.0f}});
  View v(w);
  const Ctx base = v.ctx();
  const std::int32_t out = base.angle_to_hoop(0);  // the heading from the hoop out to him
  // The limit is inclusive and the same both ways: 171 steps of 1024, about 60 degrees, still
  // count as facing, and 172 do not.
  for (const auto& [turn, facing] : std::vector<std::pair<std::int32_t, bool>>{
           {0, true}, {171, true}, {-171, true}, {172, false}, {-172, false}, {512, false}}) {
    SCOPED_TRACE(turn);
    World t = w;
    // The sum can be negative, so it is wrapped into 0..1023: a sum of -172 becomes 852.
    const auto h = static_cast<std::uint32_t>(out + turn + 1024) & 1023;
    t.players[0].facing = angle::facing_of_steps(h);
    View tv(t);
    const Ctx ctx = tv.ctx();
    // Checks that the heading comes through the conversion to a facing and back unchanged. A
    // rounding of one step would blur the line between 171 and 172.
    ASSERT_EQ(ctx.facing_heading(0), static_cast<std::int32_t>(h));
    EXPECT_EQ(picks::facing_rim(ctx, 0), facing);
  }

  const Point hoop = base.attacked_hoop();
  const std::int32_t a = base.hoop_angle(0);
  for (const std::int32_t side : {1, -1}) {
    const Point q = picks::round_rim(base, 0, a + 28 * side);
    EXPECT_NEAR(planar(q, hoop), 26.75f, 1e-4f);
    // 28/1024 of a turn round from the direction in which he stands, on the side's side.
    const std::int32_t seen = court::heading_of(hoop[0] - q[0], hoop[1] - q[1]);
    // Wrapping the difference keeps it signed across the 1023 to 0 seam, so -28 does not show up
    // as 996.
    EXPECT_EQ(court::wrap(seen - a), 28 * side);
  }
  // The other team's circle is round its own hoop.
  World t1 = ai_court_fixture::court({{0, 10.0f, 0.0f}, {1, -10.0f, 0.0f}});
  View v1(t1);
  const Ctx c1 = v1.ctx();
  EXPECT_NEAR(planar(picks::round_rim(c1, 1, 0), c1.hoop(1)), 26.75f, 1e-4f);
}

// --- The screener's pick ----------------------------------------------------------------------------------

// Team 0 attacks the hoop at x = 36.75. The holder 1 stands 26.75 ft out, his defender 4 (same
// slot) 4 ft in front of him; the screener 0 starts a little to the +z side.
World pick_court(Point screener = {12.0f, 4.0f}) {
  // Players 0 to 2 are team 0 and 3 to 5 team 1, each side in slot order, so player 4 guards
  // player 1 without any marks. The holder is 36.75 - 10 = 26.75 ft from the hoop and his defender
  // 22.75 ft.
  World w = ai_court_fixture::court({{0, screener[0], screener[1]},
                                     {0, 10.0f, 0.0f},
                                     {0, -10.0f, 20.0f},
                                     {1, 0.0f, -20.0f},
                                     {1, 14.0f, 0.0f},
                                     {1, -10.0f, -20.0f}});
  w.ball.state = ball::Held{1};
  return w;
}

// The screen spot for defender d on side s: as far from the rim as he is, 20/1024 round from him.
Point screen_spot(const World& w, std::size_t d, std::int32_t side) {
  View v(w);
  const Ctx ctx = v.ctx();
  const Point hoop = ctx.attacked_hoop();
  const Point k = court::direction(ctx.hoop_angle(d) + 20 * side);
  const float r = ctx.hoop_dist(d);
  // The hoop is taken to lie on z = 0, so its z is left out. For the defender at (14, 0) the
  // radius is 22.75 ft and 20/1024 of a turn moves the spot about 2.8 ft sideways from him.
  return {hoop[0] + r * k[0], r * k[1]};
}

// One run of player p's Brain on a fresh view; the world's tick moves on.
void run(World& w, std::size_t p) {
  // The view is built anew for each tick, so that positions, actions and ball states a test has
  // changed in between are what the act sees.
  View v(w);
  Ctx ctx = v.ctx();
  run_player(ctx, w.ai.brains[p], p);
  // Without this copy back, each tick would start from the same random state and draws would not
  // add up over several runs.
  w.generator = v.draws;
  w.tick += 1;
}

// Brain 0 must have a node and its front act must be a SetPick; std::get throws on another kind.
// The result refers into the queue, so read it again after each run.
const SetPick& front_pick(const World& w) { return std::get<SetPick>(w.ai.brains[0].nodes.front().act); }

// The user must be the ball holder when the screen begins. Here player 2 has the ball, so enter()
// finishes the act at once and no side is put on the brain.
TEST(SetPickAct, AUserWithoutTheBallEndsItBeforeAnyUpdate) {
  World w = pick_court();
  w.ball.state = ball::Held{2};
  w.ai.brains[0].push(SetPick::make(1, false));
  run(w, 0);
  const Node& n = w.ai.brains[0].nodes.front();
  EXPECT_TRUE(n.started);
  EXPECT_EQ(n.age, 0);  // never updated
  EXPECT_TRUE(std::get<SetPick>(n.act).finished);
  EXPECT_EQ(w.ai.brains[0].pick_side, 0);
  // A finished act stays at the front for the rest of the run that finished it; the following run
  // drops it.
  run(w, 0);
  EXPECT_TRUE(w.ai.brains[0].nodes.empty());
}

// enter() is called directly, so the values are seen before an update can change them.
TEST(SetPickAct, EnterFindsTheDefenderTheSideAndTheTimeLimit) {
  struct Case {
    const char* name;
    Point screener;
    bool by_court_side;
    float user_z;
    std::size_t attacking;
    std::int32_t side;
    std::int32_t time_limit;
  };
  // The three court-side cases keep the screener at (12, 4), to the +z side of the user each time,
  // so the plain rule would give 1 for all of them. Their answers follow the user's own z instead:
  // 3 and 0 give -1, and -3 gives 1.
  for (const Case& c : {
           Case{"round the hoop, +z of the user", {12.0f, 4.0f}, false, 0.0f, 0, 1, 66},
           Case{"round the hoop, -z of the user", {12.0f, -4.0f}, false, 0.0f, 0, -1, 66},
           Case{"15 ft away: 30 ticks more", {10.0f, 15.0f}, false, 0.0f, 0, 1, 96},
           Case{"by court side, +z, hoop at +x", {12.0f, 4.0f}, true, 3.0f, 0, -1, 66},
           Case{"by court side, z 0, hoop at +x", {12.0f, 4.0f}, true, 0.0f, 0, -1, 66},
           Case{"by court side, -z, hoop at +x", {12.0f, 4.0f}, true, -3.0f, 0, 1, 66},
       }) {
    SCOPED_TRACE(c.name);
    World w = pick_court(c.screener);
    w.players[1].position = {10.0f, c.user_z};
    w.possession = c.attacking;
    View v(w);
    Ctx ctx = v.ctx();
    Brain& b = w.ai.brains[0];
    SetPick s = SetPick::make(1, c.by_court_side);
    s.enter(ctx, b, 0);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(s.defender, 4);
    EXPECT_EQ(s.side, c.side);
    // The side also goes onto the brain, because that is where the holder's RunPick picks it up.
    EXPECT_EQ(b.pick_side, c.side);
    // The spot kept is where the user stood when the screen began. done() later measures from it
    // how far he has moved on.
    EXPECT_EQ(s.spot, (Point{10.0f, c.user_z}));
    EXPECT_EQ(s.time_limit, c.time_limit);
  }
  // Team 1 holding the ball attacks the hoop at -x: the court sides swap.
  World w =
      ai_court_fixture::court({{1, -12.0f, 4.0f}, {1, -10.0f, 3.0f}, {0, 10.0f, 0.0f}, {0, -14.0f, 0.0f}}, 1);
  w.ball.state = ball::Held{1};
  View v(w);
  Ctx ctx = v.ctx();
  SetPick s = SetPick::make(1, true);
  s.enter(ctx, w.ai.brains[0], 0);
  // Players 2 and 3 are team 0 here, so the opponent in slot 1 is player 3. The user's z is 3 as
  // in the first court-side case, but with the other hoop the side comes out as 1 instead of -1.
  EXPECT_EQ(s.defender, 3);
  EXPECT_EQ(s.side, 1);
}

// Both endings share the first fourteen ticks of the hold and split on the fifteenth by the
// distance to the defender. Positions change just where the test sets them, so the screener stays
// on his spot.
TEST(SetPickAct, ArrivingAtTheSpotHoldsFifteenTicksThenShovesOrRolls) {
  for (const bool near : {true, false}) {
    SCOPED_TRACE(near ? "the defender within 4.5 ft: shove" : "the defender gone: roll");
    World w = pick_court();
    w.players[0].position = screen_spot(w, 4, 1);
    const rng::Rng start = w.generator;
    w.ai.brains[0].push(SetPick::make(1, false));
    // Started, entered and updated in one run: he already stands on the spot, so this same tick
    // sets the hold to 15 without using any of it up.
    run(w, 0);  // arrives: the hold starts
    ASSERT_EQ(front_pick(w).hold, 15);
    EXPECT_EQ(front_pick(w).side, 1);
    EXPECT_EQ(front_pick(w).roll_wait, 1);
    EXPECT_TRUE(front_pick(w).close);
    for (int t = 1; t <= 14; ++t) {
      SCOPED_TRACE(t);
      run(w, 0);
      const Brain& b = w.ai.brains[0];
      EXPECT_EQ(front_pick(w).hold, 15 - t);
      // The brace is let go for the last ticks of the hold: at t = 12 the hold reads 3 and the
      // button is down, at t = 13 it reads 2 and the button is up.
      EXPECT_EQ((b.pad.buttons & kBrace) != 0, t <= 12);
      if (t <= 12) {
        EXPECT_EQ(b.pad.magnitude, 0);
      }
    }
    if (!near) w.players[4].position = {19.0f, 0.0f};  // 4.5 ft on from the spot ... and more
    const float gap = planar(w.players[0].position, w.players[4].position);
    // Guards the set-up. From the spot at about (14.2, 2.8) the defender at (14, 0) is some 2.8 ft
    // away, and at (19, 0) some 5.6 ft, so the two cases fall on either side of 4.5.
    ASSERT_EQ(gap <= 4.5f, near);
    run(w, 0);  // the 15th
    // A reference into the world, so it shows the state after the later runs too; the checks below
    // the shove loop depend on that.
    const Brain& b = w.ai.brains[0];
    if (near) {
      EXPECT_EQ(front_pick(w).shove, 5);
      EXPECT_NE(b.pad.buttons & kShove, 0u);
      EXPECT_EQ(b.nodes.size(), 1u);
      // Five ticks of shove, then the roll on the tick after.
      for (int t = 4; t >= 0; --t) {
        run(w, 0);
        EXPECT_EQ(front_pick(w).shove, t);
        // The pending roll is held one tick away for as long as the shove lasts, so the roll
        // cannot start in the middle of it.
        EXPECT_EQ(front_pick(w).roll_wait, 1);
      }
      run(w, 0);
    }
    ASSERT_EQ(b.nodes.size(), 2u);
    EXPECT_TRUE(front_pick(w).finished);
    // The roll is made from the screen's side, 1 here. The finished screen is still in front of it
    // until the next run.
    EXPECT_EQ(std::get<Roll>(b.nodes.back().act), Roll::make(1));
    EXPECT_EQ(draws::between(start, w.generator), 0u);
  }
}

// Seven ticks take the hold from 15 to 1 in steps of two, against one a tick when the defender
// stays put. The defender at (14, 5) is within reach all along, so it is his place round the rim
// and not a gap that speeds it up.
TEST(SetPickAct, ADefenderSlippingRoundRunsTheHoldDownTwiceAsFast) {
  World w = pick_court();
  w.players[0].position = screen_spot(w, 4, 1);
  w.ai.brains[0].push(SetPick::make(1, false));
  run(w, 0);
  ASSERT_EQ(front_pick(w).hold, 15);
  w.players[4].position = {14.0f, 5.0f};  // round the rim past the screener, still within 4.5 ft
  for (const std::int32_t hold : {13, 11, 9, 7, 5, 3, 1}) {
    run(w, 0);
    EXPECT_EQ(front_pick(w).hold, hold);
  }
}

// The side chosen on the first run decides the roll: a screener at +z has side 1 and rolls with
// -256, one at -z has side -1 and rolls with 256. The roll comes on the first run after the
// defender starts to stumble, without waiting for a hold to run out.
TEST(SetPickAct, AFallenDefenderEndsTheScreenWithARoll) {
  for (const auto& [screener, turn] :
       std::vector<std::pair<Point, std::int32_t>>{{{12.0f, 4.0f}, -256}, {{12.0f, -4.0f}, 256}}) {
    World w = pick_court(screener);
    w.ai.brains[0].push(SetPick::make(1, false));
    run(w, 0);
    w.players[4].action = body::player::Stumbling{};
    run(w, 0);
    const Brain& b = w.ai.brains[0];
    ASSERT_EQ(b.nodes.size(), 2u);
    EXPECT_TRUE(front_pick(w).finished);
    EXPECT_EQ(std::get<Roll>(b.nodes.back().act).turn, turn);
  }
}

TEST(SetPickAct, RunningToTheSpotSprintsUntilNearThenJogs) {
  World w = pick_court({-5.0f, 10.0f});
  w.ai.brains[0].push(SetPick::make(1, false));
  run(w, 0);
  // 0x2000 is the turbo button. From (-5, 10) he has about 20 ft to go, far beyond the 5.5 ft at
  // which he slows down.
  EXPECT_NE(w.ai.brains[0].pad.buttons & 0x2000, 0u);
  EXPECT_EQ(front_pick(w).speed_class, 3);
  EXPECT_EQ(front_pick(w).hold, 0);
  // The spot is worked out from the side the act chose, so the 5 ft offset below is measured from
  // the place he is really heading for.
  const Point s = screen_spot(w, 4, front_pick(w).side);
  w.players[0].position = {s[0] - 5.0f, s[1]};  // 5 ft off: within 5.5
  run(w, 0);
  EXPECT_EQ(w.ai.brains[0].pad.buttons & 0x2000, 0u);
  EXPECT_EQ(front_pick(w).speed_class, 2);
}

TEST(SetPickAct, TheUserGettingClearSetsThePickFlagAndEndsSixTicksLater) {
  World w = pick_court({-5.0f, 10.0f});
  w.ai.brains[0].push(SetPick::make(1, false));
  run(w, 0);
  EXPECT_FALSE(w.ai.brains[0].pick_flag);
  w.players[1].position = {14.0f, 21.0f};  // 21 ft from his defender, 21.1 from his spot
  View v(w);
  Ctx ctx = v.ctx();
  // A copy of the act is updated by hand, so done() has no part in the result and the countdown
  // can be watched alone.
  SetPick s = front_pick(w);
  Brain& b = w.ai.brains[0];
  s.update(ctx, b, 0);
  EXPECT_EQ(s.release, 6);
  EXPECT_TRUE(b.pick_flag);
  // The update that notices the user sets the release to 6 without counting. Six more bring it to
  // 0, and the act must not be finished before that last one.
  for (int t = 5; t >= 0; --t) {
    EXPECT_FALSE(s.finished);
    s.update(ctx, b, 0);
    EXPECT_EQ(s.release, t);
  }
  EXPECT_TRUE(s.finished);
}

// done() is asked on a const act, so asking a SetPick changes nothing in it. PickOffBall::done()
// differs: it counts, draws and queues a follow-up.
TEST(SetPickAct, DoneTests) {
  struct Case {
    const char* name;
    SetPick pick;
    Point user;
    Point screener;
    Point defender;
    bool braced;
    std::uint16_t age;
    bool done;
  };
  // The fields enter() would fill in are set by hand, so each case departs from a screen that is
  // in order by one change.
  SetPick base = SetPick::make(1, false);
  base.defender = 4;
  base.spot = {10.0f, 0.0f};
  base.time_limit = 66;
  SetPick shoving = base;
  shoving.shove = 3;
  SetPick rolling = base;
  rolling.roll_wait = 4;
  SetPick finished = base;
  finished.finished = true;
  SetPick nobody = base;
  // The world has six players, so index 9 names nobody and counts as having no user.
  nobody.user = 9;
  SetPick no_defender = base;
  no_defender.defender = -1;
  const Point user{10.0f, 0.0f};
  const Point screener{14.0f, 3.0f};
  const Point defender{14.0f, 0.0f};
  // Distances here are to the hoop. The user at (14, 0) is 22.75 ft out: a screener at (10, 3),
  // about 26.9 ft out, has been passed, while one at (15, 3), about 21.9 ft out, has not. The
  // limits are strict: age 66 and a defender at exactly 36.75 - 3 = 33.75 ft carry on, age 67 and
  // 33.85 ft end it. A shove, a brace or a roll due keeps the screen alive past the user's
  // leaving.
  for (const Case& c : {
           Case{"a plain screen", base, user, screener, defender, false, 10, false},
           Case{"finished", finished, user, screener, defender, false, 10, true},
           Case{"no user", nobody, user, screener, defender, false, 10, true},
           Case{"the user 21 ft on", base, {10.0f, 21.0f}, screener, defender, false, 10, true},
           Case{"the user 21 ft on during the shove",
                shoving,
                {10.0f, 21.0f},
                screener,
                defender,
                false,
                10,
                false},
           Case{"the user 21 ft on while braced", base, {10.0f, 21.0f}, screener, defender, true, 10, false},
           Case{"the user 21 ft on with a roll due",
                rolling,
                {10.0f, 21.0f},
                screener,
                defender,
                false,
                10,
                false},
           Case{"the user inside the arc past the screener",
                base,
                {14.0f, 0.0f},
                {10.0f, 3.0f},
                defender,
                false,
                10,
                true},
           Case{"the user inside the arc, the screener level",
                base,
                {14.0f, 0.0f},
                {15.0f, 3.0f},
                defender,
                false,
                10,
                false},
           Case{"the user near the rim", base, {24.0f, 0.0f}, {26.0f, 1.0f}, defender, false, 10, true},
           Case{"past the time limit", base, user, screener, defender, false, 67, true},
           Case{"at the time limit", base, user, screener, defender, false, 66, false},
           Case{"past the time limit with a roll due", rolling, user, screener, defender, false, 67, false},
           Case{"no defender", no_defender, user, screener, defender, false, 10, true},
           Case{"the defender out past 33.75 ft", base, user, screener, {2.9f, 0.0f}, false, 10, true},
           Case{"the defender at 33.75 ft", base, user, screener, {3.0f, 0.0f}, false, 10, false},
       }) {
    SCOPED_TRACE(c.name);
    World w = pick_court(c.screener);
    w.players[1].position = c.user;
    w.players[4].position = c.defender;
    if (c.braced) {
      body::trick::Reacting r;
      // 651 lies inside the range of records that count as braced; the next test tries its edges.
      r.run.record = 651;
      w.players[0].action = body::player::Stumbling{0.0f, 0.0f, r};
    }
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(c.pick.done(ctx, w.ai.brains[0], 0, c.age), c.done);
  }
}

// Records 650 to 652 count. While one record blends into another the target decides: 12 going to
// 650 is braced, 650 going to 12 is not.
TEST(SetPickAct, ABracedReactionCountsByTheRecordItShows) {
  struct Case {
    const char* name;
    std::optional<std::uint16_t> record;
    std::optional<std::uint16_t> blending_to;
    bool braced;
  };
  for (const Case& c :
       {Case{"650", 650, std::nullopt, true}, Case{"652", 652, std::nullopt, true},
        Case{"653", 653, std::nullopt, false}, Case{"no record", std::nullopt, std::nullopt, false},
        Case{"blending into 650", 12, 650, true}, Case{"blending out of 650", 650, 12, false}}) {
    SCOPED_TRACE(c.name);
    World w = pick_court();
    w.players[1].position = {10.0f, 21.0f};  // the user has moved on: done unless braced
    body::trick::Reacting r;
    r.run.record = c.record;
    if (c.blending_to) r.run.span = body::trick::Span{true, 4, 1, 1.0f, 0, c.blending_to, 4};
    w.players[0].action = body::player::Stumbling{0.0f, 0.0f, r};
    View v(w);
    Ctx ctx = v.ctx();
    SetPick s = SetPick::make(1, false);
    s.defender = 4;
    s.spot = {10.0f, 0.0f};
    // The user is 21 ft from the kept spot, which ends a screen by itself, so a false answer can
    // come just from the brace.
    EXPECT_EQ(s.done(ctx, w.ai.brains[0], 0, 1), !c.braced);
    // An update while braced keeps the roll one tick away.
    s.update(ctx, w.ai.brains[0], 0);
    EXPECT_EQ(s.roll_wait == 1, c.braced);
  }
}

// --- The roll ---------------------------------------------------------------------------------------------

TEST(RollAct, BendsInAtTheRimWhileAnotherHoldsTheBall) {
  struct Case {
    const char* name;
    std::int32_t turn;
    std::int32_t after;
    bool turbo;
  };
  // Each update takes 5 steps off the turn, toward zero from either side: 256 becomes 251 and -256
  // becomes -251. A rest smaller than 5, such as 3 or -4, goes to 0 instead of crossing over.
  // Turbo is pressed in the tick that uses up the last of the turn, and not once it starts at 0.
  for (const Case& c :
       {Case{"a quarter turn off", 256, 251, true}, Case{"the other way", -256, -251, true},
        Case{"nearly straight", 3, 0, true}, Case{"nearly straight, the other way", -4, 0, true},
        Case{"straight at the rim", 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    World w = pick_court({20.0f, 6.0f});
    View v(w);
    Ctx ctx = v.ctx();
    Brain& b = w.ai.brains[0];
    b.motion.speed_since = -100;
    Roll r{false, c.turn};
    r.update(ctx, b, 0);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.turn, c.after);
    EXPECT_EQ((b.pad.buttons & 0x2000) != 0, c.turbo);
    EXPECT_GT(b.pad.magnitude, 0);
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
}

TEST(RollAct, CatchingTheBallTurnsTheRollIntoADrive) {
  World w = pick_court({20.0f, 6.0f});
  w.ai.brains[0].push(Roll::make(1));
  run(w, 0);
  // A pass in the air to him: he waits for it.
  w.ball.state = ball::Pass{};
  // The state says a pass is in the air and the flight says to whom; the roll stops for it because
  // player 0 is the receiver.
  w.ball.pass = ball::PassFlight{};
  w.ball.pass->thrower = 1;
  w.ball.pass->receiver = 0;
  run(w, 0);
  EXPECT_EQ(w.ai.brains[0].pad.magnitude, 0);
  EXPECT_EQ(w.ai.brains[0].nodes.size(), 1u);
  // He has it: one draw for the drive that follows.
  w.ball.state = ball::Held{0};
  w.ball.pass.reset();
  const rng::Rng before = w.generator;
  // The expected drive is made from the same generator state before the run below, because that
  // run moves the world's generator on.
  View expect(w);
  Ctx ectx = expect.ctx();
  const offence::Drive drive = offence::Drive::make(ectx, 0);
  run(w, 0);
  const Brain& b = w.ai.brains[0];
  ASSERT_EQ(b.nodes.size(), 2u);
  EXPECT_TRUE(std::get<Roll>(b.nodes.front().act).finished);
  EXPECT_EQ(std::get<offence::Drive>(b.nodes.back().act), drive);
  EXPECT_EQ(w.generator, expect.draws);
  EXPECT_EQ(draws::between(before, w.generator), 1u);
}

TEST(RollAct, EndsWhenTheBallIsLooseAndAfterNinetyTicks) {
  World w = pick_court({20.0f, 6.0f});
  w.ball.state = ball::Loose{};
  View v(w);
  Ctx ctx = v.ctx();
  Roll r = Roll::make(1);
  r.update(ctx, w.ai.brains[0], 0);
  EXPECT_TRUE(r.finished);
  // The age limit is asked through the Act variant, as for a queued node. The ball is still loose
  // in this context and yet 90 is not done, so a loose ball ends the roll through update() and not
  // through done().
  Act a = Roll::make(1);
  EXPECT_FALSE(done(a, ctx, w.ai.brains[0], 0, 90));
  EXPECT_TRUE(done(a, ctx, w.ai.brains[0], 0, 91));
}

// --- The holder's run off the screen ----------------------------------------------------------------------

// The holder 1 off a screen by 0, his run begun: what he does next.
RunPick running(std::int32_t focus) {
  RunPick r = RunPick::make({10.0f, 0.0f}, 0, focus, false);
  // These flags put the act past its walk and its wait, so the next update goes straight to the
  // choice between passing, shooting and driving.
  r.to_spot = false;
  r.wait = false;
  r.run_begun = true;
  return r;
}

// The phases follow one another over separate updates: arriving clears to_spot, the update after
// that enters the pause, and the wait ends when the screener is picking and less than 8 ft away.
TEST(RunPickAct, WalksToItsSpotThenWaitsWithTheBallUntilTheScreenStands) {
  World w = pick_court({0.0f, 20.0f});
  RunPick r = RunPick::make({10.0f, 1.3f}, 0, -1, false);
  Brain& b = w.ai.brains[1];
  b.motion.speed_since = -100;
  {
    View v(w);
    Ctx ctx = v.ctx();
    r.update(ctx, b, 1);
  }
  // He stands at (10, 0) and the spot is (10, 1.3). Arriving does not enter the pause in the same
  // update.
  EXPECT_FALSE(r.to_spot);  // 1.3 ft from the spot
  EXPECT_FALSE(r.pause_entered);
  // Waiting: the carrier pause is entered once; the screener is not picking yet.
  {
    View v(w);
    Ctx ctx = v.ctx();
    r.update(ctx, b, 1);
  }
  EXPECT_TRUE(r.pause_entered);
  EXPECT_TRUE(r.wait);
  const Point anchor = r.pause.anchor;
  // The screener runs his pick (front kind 1) from 8 ft away: the wait goes on, the side is his.
  w.ai.brains[0].push(SetPick::make(1, false));
  // Pushing the act does not enter it, so the side enter() would have put on the brain is set by
  // hand.
  w.ai.brains[0].pick_side = -1;
  w.players[0].position = {10.0f, 8.0f};
  {
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(ctx.brains[0].front_kind, 1);
    r.update(ctx, b, 1);
  }
  EXPECT_TRUE(r.wait);
  EXPECT_EQ(r.side, -1);
  // The same anchor shows that the pause was carried on and not entered a second time.
  EXPECT_EQ(r.pause.anchor, anchor);
  // Exactly 8 ft kept him waiting above; 7.9 ft lets him go.
  w.players[0].position = {10.0f, 7.9f};
  View v(w);
  Ctx ctx = v.ctx();
  r.update(ctx, b, 1);
  EXPECT_FALSE(r.wait);
}

TEST(RunPickAct, TheScreenersOpennessHeNeedsDependsOnWhomThePlayAimsAt) {
  // The holder 1 is covered; the screener 0 stands off the lane facing the rim, his man out to the
  // side at a distance that makes him open 4, 5, 6 or 7; the lane for the holder open or closed.
  struct Want {
    std::int32_t open;
    bool lane_open;
  };
  for (const Want& want : {Want{4, false}, Want{5, true}, Want{5, false}, Want{6, true}, Want{7, true}}) {
    SCOPED_TRACE(testing::Message() << "screener open " << want.open
                                    << (want.lane_open ? ", lane open" : ", lane closed"));
    std::optional<World> found;
    // Openness comes from the court and cannot be set directly, so the screener's man is moved
    // away in steps of a quarter foot until the wanted openness and lane turn up together.
    for (float gap = 0.5f; gap < 22.0f && !found; gap += 0.25f) {
      // The holder at (14, 0); his man 2.5 ft in front of him, or 2.5 ft behind to leave the lane.
      World w = ai_court_fixture::court({{0, 28.0f, 10.0f},
                                         {0, 14.0f, 0.0f},
                                         {0, -10.0f, 20.0f},
                                         {1, 28.0f, 10.0f + gap},
                                         {1, want.lane_open ? 11.5f : 16.5f, 0.0f},
                                         {1, -10.0f, -20.0f}});
      w.ball.state = ball::Held{1};
      {
        View v(w);
        // The heading needs a view of this court, and the facing has to be in place before the
        // view used for the readings is made. Hence the short-lived first view.
        w.players[0].facing = angle::facing_of_steps(static_cast<std::uint32_t>(v.ctx().angle_to_hoop(0)));
      }
      View v(w);
      const Ctx ctx = v.ctx();
      if (offence::openness(ctx, 0) == want.open &&
          offence::path_open_ignoring(ctx, 1, std::nullopt) == want.lane_open) {
        // These make sure that the pass below is decided by the screener's openness and the lane:
        // the holder is covered, the screener faces the rim and nothing else forbids the pass.
        ASSERT_LE(offence::openness(ctx, 1), 4);
        ASSERT_TRUE(picks::facing_rim(ctx, 0));
        ASSERT_TRUE(plays::can_pass_now(ctx, w.ai.brains[1], 1, 6));
        found = w;
      }
    }
    ASSERT_TRUE(found) << "no court for it";
    struct Focus {
      const char* name;
      std::int32_t focus;
      // t1 is the openness that earns the pass whatever the lane; t2, one lower, is enough when
      // the holder's own lane is closed.
      std::int32_t t1;
      std::int32_t t2;
    };
    for (const Focus& f : {Focus{"on the holder", 1, 7, 6}, Focus{"on the screener", 0, 5, 4},
                           Focus{"on the third man", 2, 6, 5}, Focus{"on nobody", -1, 6, 5}}) {
      SCOPED_TRACE(f.name);
      World w = *found;
      View v(w);
      Ctx ctx = v.ctx();
      RunPick r = running(f.focus);
      Brain& b = w.ai.brains[1];
      // A value no player has, so an aim left alone can be told from an aim at player 0.
      b.pad.aim_at = -1;
      r.update(ctx, b, 1);
      // With the play on nobody (6 and 5), a screener open 5 gets the ball when the lane is closed
      // and not when it is open. With the play on the screener, 4 and a closed lane are enough;
      // with it on the holder, 6 and an open lane are not.
      const bool pass = want.open >= f.t1 || (want.open >= f.t2 && !want.lane_open);
      EXPECT_EQ(r.passing, pass);
      EXPECT_EQ((b.pad.buttons & 0x100) != 0, pass);
      EXPECT_EQ(b.pad.aim_at, pass ? 0 : -1);
      // 22.75 ft out: no drive without the pass either.
      EXPECT_FALSE(r.finished);
      EXPECT_TRUE(b.nodes.empty());
      EXPECT_EQ(v.draws, w.generator);
    }
  }
}

// The holder at (22, 0) is 14.75 ft from the hoop. The finished act queues the drive itself, so
// the brain has a next act ready.
TEST(RunPickAct, InsideSixteenFeetWithoutAPassItDrives) {
  World w =
      ai_court_fixture::court({{0, -10.0f, 20.0f}, {0, 22.0f, 0.0f}, {1, -20.0f, 0.0f}, {1, 24.0f, 0.0f}});
  w.ball.state = ball::Held{1};
  // The expected drive is made on a copy of the world with the same generator state. Equal
  // generators at the end show that the act drew nothing beyond what the drive needs.
  World replay = w;
  View rv(replay);
  Ctx rc = rv.ctx();
  const offence::Drive drive = offence::Drive::make(rc, 1);
  View v(w);
  Ctx ctx = v.ctx();
  RunPick r = running(-1);
  Brain& b = w.ai.brains[1];
  r.update(ctx, b, 1);
  EXPECT_TRUE(r.finished);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_EQ(std::get<offence::Drive>(b.nodes[0].act), drive);
  EXPECT_EQ(v.draws, rv.draws);
}

// He is 1 ft from the spot, so both cases arrive on this update and stop there. What differs is
// whether the shot on offer is good enough: a shooter keeps the act running, the other ends it and
// raises the flag.
TEST(RunPickAct, TheSpotRoundTheArcWithoutAShotEndsItWithThePickFlag) {
  struct Case {
    const char* name;
    float shot;  // the holder's shot ratings
    Point defender;
    bool shoots;
  };
  for (const Case& c : {Case{"a poor shooter closely guarded", 0.0f, {12.0f, 1.0f}, false},
                        Case{"a good shooter left alone", 1.0f, {-20.0f, 10.0f}, true}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court(
        {{0, -10.0f, 20.0f}, {0, 10.0f, 1.0f}, {1, -20.0f, 0.0f}, {1, c.defender[0], c.defender[1]}});
    w.ball.state = ball::Held{1};
    for (std::size_t e : {0u, 1u, 2u}) w.players[1].ratings[e] = c.shot;
    View v(w);
    Ctx ctx = v.ctx();
    // Checks that the ratings and the defender's place really give a shot on the wanted side of
    // the limit, before the act is judged by it.
    EXPECT_EQ(offence::quality(ctx, 1) > 4, c.shoots);
    RunPick r = running(-1);
    r.to_rim = true;
    r.spot = {10.0f, 0.0f};
    Brain& b = w.ai.brains[1];
    r.update(ctx, b, 1);
    EXPECT_FALSE(r.to_rim);
    EXPECT_EQ(r.shooting, c.shoots);
    EXPECT_EQ(r.finished, !c.shoots);
    EXPECT_EQ(b.pick_flag, !c.shoots);
    EXPECT_EQ(b.pad.magnitude, 0);
  }
}

// --- The off-ball screen ----------------------------------------------------------------------------------

// The pick court with the cutter 1 facing +x (toward the hoop) and the ball with 2, far out; the
// screener 0 comes from the paint.
World off_ball_court(Point screener) {
  World w = pick_court(screener);
  w.players[1].facing = angle::facing_of_steps(768);
  w.ball.state = ball::Held{2};
  return w;
}

// Brain 0 must have a PickOffBall at its front, as front_pick() needs a SetPick there.
const PickOffBall& front_off_ball(const World& w) {
  return std::get<PickOffBall>(w.ai.brains[0].nodes.front().act);
}

TEST(PickOffBallAct, RunsToTheSpotBesideTheDefenderThenHoldsTwelveTicks) {
  World w = off_ball_court({30.0f, 0.0f});
  {
    View v(w);
    Ctx ctx = v.ctx();
    w.ai.brains[0].push(PickOffBall::make(ctx, 1));
  }
  // The spot: 2.5 ft from the defender along the cutter's facing turned 1/8 of the way toward the
  // defender, who is straight ahead of him.
  View v(w);
  const Ctx ctx = v.ctx();
  const Point along = court::direction(ctx.facing_heading(1));
  const Point s{14.0f + 2.5f * along[0], 2.5f * along[1]};
  run(w, 0);
  EXPECT_EQ(front_off_ball(w).speed_class, 3);
  EXPECT_EQ(front_off_ball(w).hold, 0);
  // 4.9 ft to the side of the spot he slows down but is not there yet; 1.3 ft, further down,
  // counts as arrived and starts the hold at 12.
  w.players[0].position = {s[0], s[1] + 4.9f};
  run(w, 0);
  EXPECT_EQ(front_off_ball(w).speed_class, 2);
  EXPECT_EQ(front_off_ball(w).hold, 0);
  w.players[0].position = {s[0], s[1] + 1.3f};
  run(w, 0);
  ASSERT_EQ(front_off_ball(w).hold, 12);
  for (std::int32_t hold = 11; hold >= 1; --hold) {
    SCOPED_TRACE(hold);
    run(w, 0);
    const Brain& b = w.ai.brains[0];
    EXPECT_EQ(front_off_ball(w).hold, hold);
    // The brace is let go one tick before the end, at hold 1. SetPick lets go earlier, at hold 2.
    EXPECT_EQ((b.pad.buttons & kBrace) != 0, hold >= 2);
    EXPECT_EQ(b.pad.buttons & kShove, 0u);
  }
  // The last tick of the hold presses the shove and finishes the act together, with no run of
  // shoving ticks as in SetPick.
  run(w, 0);
  EXPECT_TRUE(front_off_ball(w).finished);
  EXPECT_NE(w.ai.brains[0].pad.buttons & kShove, 0u);  // the defender within 4.5 ft
}

TEST(PickOffBallAct, DoneTestsAndTheirFollowUps) {
  struct Case {
    const char* name;
    Point screener;
    std::int32_t defender;
    std::uint16_t age;
    std::optional<std::size_t> holder;  // the ball loose when none
    Point third;                        // where the third man 2 stands
    bool done;
    std::int32_t late;
    bool perimeter;  // the follow-up: a perimeter decision, else a post cut
  };
  const Point out{-10.0f, 20.0f};
  const Point paint{30.0f, -5.0f};
  // The screener at (15, 2) is about 2.2 ft from his man and does not count as late; at (-27, 0)
  // he is 41 ft off, which ends the screen on the first ask and still counts 1. Age 300 itself is
  // over the limit here. A man at (30, -5) is about 8.4 ft from the hoop, and with him there the
  // follow-up is a perimeter decision whether or not he holds the ball.
  for (const Case& c : {
           Case{"holding near his man", {15.0f, 2.0f}, 4, 10, 2, out, false, 0, false},
           Case{"the ball loose", {15.0f, 2.0f}, 4, 10, std::nullopt, out, false, 0, false},
           Case{"after 300 ticks", {15.0f, 2.0f}, 4, 300, 2, out, true, 0, false},
           Case{"no defender", {15.0f, 2.0f}, -1, 10, 2, out, true, 0, false},
           Case{"the defender over 40 ft off", {-27.0f, 0.0f}, 4, 10, 2, out, true, 1, false},
           Case{"the holder inside 13 ft", {15.0f, 2.0f}, 4, 10, 2, paint, true, 0, true},
           Case{
               "after 300 ticks, the third man in the paint", {15.0f, 2.0f}, 4, 300, 1, paint, true, 0, true},
       }) {
    SCOPED_TRACE(c.name);
    World w = off_ball_court(c.screener);
    w.players[2].position = c.third;
    if (c.holder) {
      w.ball.state = ball::Held{*c.holder};
    } else {
      w.ball.state = ball::Loose{};
    }
    View v(w);
    Ctx ctx = v.ctx();
    PickOffBall s = PickOffBall::make(ctx, 1);
    s.defender = c.defender;
    Brain b;
    const bool got = s.done(ctx, b, 0, c.age);
    EXPECT_EQ(got, c.done);
    EXPECT_EQ(s.finished, c.done);
    EXPECT_EQ(s.late, c.late);
    // An ask that does not end the screen must leave no trace: nothing queued and nothing drawn.
    if (!c.done) {
      EXPECT_TRUE(b.nodes.empty());
      EXPECT_EQ(v.draws, w.generator);
      continue;
    }
    ASSERT_EQ(b.nodes.size(), 1u);
    if (c.perimeter) {
      EXPECT_EQ(std::get<spots::PerimPlayer>(b.nodes[0].act), (spots::PerimPlayer{true, false}));
      EXPECT_EQ(v.draws, w.generator);
    } else {
      // One draw for `near`, then the post cut's own: to the half of the paint on the screener's side
      // of the cutter.
      View replay(w);
      Ctx rc = replay.ctx();
      // The order matters: this draw comes first and the post cut's own follow from the same
      // generator. Swapping them would give a different cut.
      const std::uint32_t r = rc.rand();
      // The cutter is at z = 0, so a screener at z 2 gets zone 6, and the one at (-27, 0) falls to
      // zone 5 with z exactly 0.
      const std::uint32_t zone = c.screener[1] > 0.0f ? 6 : 5;
      EXPECT_EQ(std::get<spots::PostCut>(b.nodes[0].act),
                spots::PostCut::make(rc, 0, zone, r % 4 != 0, false));
      EXPECT_EQ(replay.draws, v.draws);
    }
  }
}

TEST(PickOffBallAct, GivesUpOnTheTenthAskThatFindsHimFarFromHisMan) {
  World w = off_ball_court({20.0f, 0.0f});  // 6 ft from the defender
  View v(w);
  Ctx ctx = v.ctx();
  PickOffBall s = PickOffBall::make(ctx, 1);
  Brain b;
  // Each ask adds one, even though the age stays at 1: the count is of calls to done() and not of
  // ticks.
  for (std::int32_t ask = 1; ask <= 9; ++ask) {
    SCOPED_TRACE(ask);
    EXPECT_FALSE(s.done(ctx, b, 0, 1));
    EXPECT_EQ(s.late, ask);
  }
  EXPECT_TRUE(s.done(ctx, b, 0, 1));
  EXPECT_TRUE(s.finished);
  EXPECT_EQ(b.nodes.size(), 1u);
  // Holding his screen he is never late.
  PickOffBall holding = PickOffBall::make(ctx, 1);
  holding.hold = 5;
  EXPECT_FALSE(holding.done(ctx, b, 0, 1));
  EXPECT_EQ(holding.late, 0);
}

// A run asks done() twice when it keeps the act, so the tenth ask can fall on the second of them.
// The run then ends with the finished screen still in front, and the next run's first ask queues
// another follow-up before the screen is dropped.
TEST(PickOffBallAct, PassingNineOnTheSecondAskOfARunQueuesTwoFollowUpsOverTwoRuns) {
  World w = off_ball_court({20.0f, 0.0f});  // 6 ft from the defender
  PickOffBall s;
  {
    View v(w);
    s = PickOffBall::make(v.ctx(), 1);
  }
  s.late = 8;
  Brain& b = w.ai.brains[0];
  // The node goes in as already started with age 3, so the run does not enter it again and an
  // update would show as age 4.
  b.nodes.push_back(Node{s, 3, true});
  rng::Rng replay = w.generator;

  // First run: the first ask counts 9, the second 10 and queues the follow-up; the screen stays.
  run(w, 0);
  ASSERT_EQ(b.nodes.size(), 2u);
  EXPECT_TRUE(std::get<PickOffBall>(b.nodes[0].act).finished);
  EXPECT_EQ(std::get<PickOffBall>(b.nodes[0].act).late, 10);
  EXPECT_EQ(b.nodes[0].age, 3);  // not updated
  // Second run: the first ask queues a second follow-up with its own draw and drops the screen.
  run(w, 0);
  ASSERT_EQ(b.nodes.size(), 2u);
  ASSERT_NE(std::get_if<spots::PostCut>(&b.nodes[0].act), nullptr);
  ASSERT_NE(std::get_if<spots::PostCut>(&b.nodes[1].act), nullptr);
  // With the screen gone, the first post cut moves to the front and starts within the same run.
  EXPECT_TRUE(b.nodes[0].started);
  EXPECT_FALSE(b.nodes[1].started);

  View rv(w);
  Ctx rc = rv.ctx();
  // Goes back to the generator as it was before both runs. From there each follow-up takes its
  // `near` draw and then its cut's own, first one and then the other, as the two runs did.
  rc.generator = replay;
  const std::uint32_t r1 = rc.rand();
  const spots::PostCut first = spots::PostCut::make(rc, 0, 5, r1 % 4 != 0, false);
  const std::uint32_t r2 = rc.rand();
  const spots::PostCut second = spots::PostCut::make(rc, 0, 5, r2 % 4 != 0, false);
  // The first cut has already started, so just its spot is compared; the second is untouched and
  // is compared whole.
  EXPECT_EQ(std::get<spots::PostCut>(b.nodes[0].act).spot, first.spot);
  EXPECT_EQ(std::get<spots::PostCut>(b.nodes[1].act), second);
  EXPECT_EQ(rc.generator, w.generator);
}

}  // namespace
}  // namespace pick_acts_test
}  // namespace kovo_sim::ai

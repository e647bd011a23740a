// The off-ball attackers' acts: the cuts and their ends, the post cut, and the perimeter and post
// players' decisions, with the draws each makes, on small courts where team 0 attacks the hoop at
// (36.75, 0).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/ai_words_reader.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace spot_acts_test {
namespace {

using ai_court_fixture::View;
using spots::Cut;
using spots::CutMove;
using spots::PerimPlayer;
using spots::PostCut;
using spots::PostPause;
using spots::PostPlayer;

// The draws a step made: those between the world's generator and the view's copy of it.
std::size_t drawn(const View& v) { return draws::between(v.world.generator, v.draws); }

// The world's generator replaced by the first one whose draws satisfy `wanted`.
template <class F>
void seed(World& w, F&& wanted) {
  const auto g = draws::seeded(wanted);
  ASSERT_TRUE(g);
  w.generator = *g;
}

template <class A>
const A& act_at(const Brain& b, std::size_t k) {
  EXPECT_LT(k, b.nodes.size());
  const A* a = std::get_if<A>(&b.nodes.at(k).act);
  EXPECT_NE(a, nullptr);
  static const A none{};
  return a ? *a : none;
}

// A Brain free to raise its speed at once.
Brain ready() {
  Brain b;
  b.motion.speed_since = -100;
  return b;
}

// A unit vector (dx, dz) whose unreduced heading is exactly `h`.
Point direction_of(std::int32_t h) {
  for (int i = -500; i <= 500; ++i) {
    const double a = (h + i * 0.002) / 162.97466;
    const Point v{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
    if (angle::unmasked_steps_of_direction(v[0], v[1]) == h) return v;
  }
  ADD_FAILURE() << "no direction of heading " << h;
  return {0.0f, 1.0f};
}

// --- Readings ----------------------------------------------------------------------------------------

TEST(SpotReadings, DefendedByAnOpponentCloseAndNearerTheHoop) {
  struct Case {
    const char* name;
    std::vector<ai_court_fixture::Spot> them;
    float radius;
    float slack;
    bool defended;
  };
  // Player 0 stands 16.75 ft from the hoop.
  for (const Case& c : {
           Case{"nobody", {}, 6.5f, 1.0f, false},
           Case{"between him and the rim", {{1, 25.0f, 0.0f}}, 6.5f, 1.0f, true},
           Case{"behind him", {{1, 15.0f, 0.0f}}, 6.5f, 1.0f, false},
           Case{"exactly at the radius", {{1, 26.5f, 0.0f}}, 6.5f, 1.0f, false},
           Case{"beside him, within the slack", {{1, 20.0f, 3.0f}}, 6.5f, 1.0f, true},
           Case{"beside him, no slack", {{1, 20.0f, 3.0f}}, 5.5f, 0.0f, false},
           Case{"the second of two", {{1, 0.0f, 0.0f}, {1, 24.0f, 1.0f}}, 5.5f, 0.0f, true},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<ai_court_fixture::Spot> spots{{0, 20.0f, 0.0f}};
    spots.insert(spots.end(), c.them.begin(), c.them.end());
    World w = ai_court_fixture::court(spots);
    View v(w);
    EXPECT_EQ(spots::defended(v.ctx(), 0, c.radius, c.slack), c.defended);
  }
}

// --- The cut's creation --------------------------------------------------------------------------------

TEST(CutMoveMake, TheSpotIsDrawnFirstThenEachShapeSetsItsFields) {
  for (const Cut cut : {Cut::Straight, Cut::Basket, Cut::Curl, Cut::Arc}) {
    for (const Point at : {Point{30.0f, -3.0f}, Point{12.0f, -18.0f}}) {
      SCOPED_TRACE(testing::Message() << "cut " << static_cast<int>(cut) << " from " << at[0]);
      World w = ai_court_fixture::court({{0, at[0], at[1]}, {0, 20.0f, 15.0f}, {1, 0.0f, 0.0f}});
      View v(w);
      Ctx ctx = v.ctx();
      const CutMove m = CutMove::make(ctx, 0, cut, 4, true, true);

      View replay(w);
      Ctx rc = replay.ctx();
      const Point spot = offence::spot_in(rc, 0, 4, true);
      EXPECT_EQ(replay.draws, v.draws);
      EXPECT_EQ(m.spot, spot);
      EXPECT_EQ(m.cut, cut);
      EXPECT_EQ(m.sector, 4u);
      EXPECT_TRUE(m.long_ && m.repeat);
      EXPECT_FALSE(m.finished);
      const bool in_paint = ctx.zone(0) >= 5;
      EXPECT_EQ(m.inside, cut == Cut::Basket && in_paint);
      if (cut == Cut::Curl) {
        EXPECT_EQ(m.mid, (Point{(spot[0] + at[0]) / 2.0f, (spot[1] + at[1]) / 2.0f}));
        EXPECT_FLOAT_EQ(m.radius, std::hypot(m.mid[0] - at[0], m.mid[1] - at[1]));
        EXPECT_EQ(m.run_heading, court::heading_of(at[0] - 36.75f, at[1]));
        EXPECT_EQ(m.start_heading, court::heading_of(m.mid[0] - at[0], m.mid[1] - at[1]));
        EXPECT_TRUE(m.turn == 1 || m.turn == -1);
      } else if (cut == Cut::Arc) {
        EXPECT_FLOAT_EQ(m.radius, std::hypot(std::fabs(spot[0]) - 36.75f, spot[1]));
        const auto arc = [](Point q) { return court::heading_of(q[1], q[0] - 36.75f); };
        EXPECT_EQ(m.turn, arc(at) < arc(spot) ? 1 : -1);
      } else {
        EXPECT_EQ(m.turn, 0);
        EXPECT_EQ(m.radius, 0.0f);
      }
    }
  }
}

TEST(CutMoveWords, ACutWordAboveThreeIsRefused) {
  words::Words out;
  words::put(CutMove{}, out);
  out[0] = 4;
  kovo_sim::ai::words_reader::Over r(out);
  CutMove m;
  const auto got = words_reader::get(r, m);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "bad AI cut 4");
}

// --- The cut's run -------------------------------------------------------------------------------------

TEST(CutMoveUpdate, TheSpotPhaseEndsBelowOneFootOrAtOneFootForACurl) {
  struct Case {
    const char* name;
    Cut cut;
    bool inside;
    float gap;  // the spot's distance ahead of the player
    bool finished;
  };
  for (const Case& c : {
           Case{"straight, half a foot", Cut::Straight, false, 0.5f, true},
           Case{"straight, one foot", Cut::Straight, false, 1.0f, false},
           Case{"basket at the rim, one foot", Cut::Basket, true, 1.0f, false},
           Case{"basket at the rim, half a foot", Cut::Basket, true, 0.5f, true},
           Case{"curl done curling, one foot", Cut::Curl, true, 1.0f, true},
           Case{"curl done curling, 1.5 ft", Cut::Curl, true, 1.5f, false},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, -20.0f, 0.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    CutMove m;
    m.cut = c.cut;
    m.inside = c.inside;
    m.spot = {20.0f + c.gap, 0.0f};
    Brain b = ready();
    m.update(ctx, b, 0);
    EXPECT_EQ(m.finished, c.finished);
    EXPECT_EQ(b.pad.magnitude > 0, !c.finished);
    EXPECT_EQ(b.pad.buttons, 0u);  // no sprint within 5 ft
    EXPECT_TRUE(b.nodes.empty());
    EXPECT_EQ(drawn(v), 0u);
  }
}

TEST(CutMoveUpdate, ABasketCutRunsToTheRimThenOut) {
  World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, -20.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  CutMove m;
  m.cut = Cut::Basket;
  m.spot = {20.0f, 20.0f};
  Brain b = ready();
  m.update(ctx, b, 0);
  EXPECT_FALSE(m.inside);
  EXPECT_EQ(b.pad.buttons, 0x2000u);  // sprinting
  EXPECT_GT(b.pad.magnitude, 0);

  w.players[0].position = {33.0f, 1.0f};  // within 5 ft of the hoop's centre
  Ctx near = v.ctx();
  Brain b2 = ready();
  m.update(near, b2, 0);
  EXPECT_TRUE(m.inside);
  EXPECT_EQ(b2.pad.magnitude, 0);
}

TEST(CutMoveUpdate, AnArcEndsWhenThePlayerIsPastItsSpot) {
  // Round the hoop, (16.75, 0) lies at arc angle 512 and (26.75, 10) at 384.
  for (const std::int32_t turn : {1, -1}) {
    SCOPED_TRACE(turn);
    World w = ai_court_fixture::court({{0, 16.75f, 0.0f}, {1, -20.0f, 0.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    CutMove m;
    m.cut = Cut::Arc;
    m.turn = turn;
    m.spot = {26.75f, 10.0f};
    m.radius = std::hypot(10.0f, 10.0f);
    Brain b = ready();
    m.update(ctx, b, 0);
    EXPECT_EQ(m.finished, turn == 1);
    EXPECT_EQ(b.pad.magnitude > 0, turn == -1);
    EXPECT_EQ(b.pad.buttons, turn == -1 ? 0x2000u : 0u);
  }
}

// --- The cut's end -------------------------------------------------------------------------------------

// Player 0 on the wing, facing and running toward his team-mate 1 with the ball 5 ft away.
World closing_court() {
  World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {0, 25.0f, 0.0f}, {1, -20.0f, 0.0f}});
  w.ball.state = ball::Held{1};
  w.players[0].speed = 5.0f;
  w.players[0].locomotion = 2;
  return w;
}

TEST(CutMoveDone, AReachedSpotQueuesAPerimeterPause) {
  World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, -20.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  CutMove m;
  m.finished = true;
  Brain b;
  EXPECT_TRUE(m.done(ctx, b, 0, 5));
  rng::Rng replay = w.generator;
  const std::uint32_t d = replay.next_u32();
  EXPECT_EQ(replay, v.draws);
  EXPECT_EQ(act_at<offball::PerimPause>(b, 0),
            (offball::PerimPause{114 + static_cast<std::int32_t>(d % 60), true}));
}

TEST(CutMoveDone, AClosingDefenderAfter42TicksCutsItShort) {
  struct Case {
    std::uint16_t age;
    bool repeat;
  };
  for (const Case c : {Case{42, true}, Case{43, false}, Case{43, true}}) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " repeat " << c.repeat);
    World w = closing_court();
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_TRUE(ctx.closing_on_ball(0));
    CutMove m;
    m.sector = 3;
    m.long_ = true;
    m.repeat = c.repeat;
    Brain b;
    const bool over = m.done(ctx, b, 0, c.age);
    EXPECT_EQ(over, c.age > 42);
    EXPECT_EQ(m.finished, c.age > 42);
    if (c.age <= 42) {
      EXPECT_TRUE(b.nodes.empty());
      EXPECT_EQ(drawn(v), 0u);
      continue;
    }
    View replay(w);
    Ctx rc = replay.ctx();
    const std::uint32_t d = rc.rand();
    ASSERT_EQ(b.nodes.size(), c.repeat ? 2u : 1u);
    EXPECT_EQ(act_at<offball::Pause>(b, 0).duration, 24 + static_cast<std::int32_t>(d % 12));
    if (c.repeat) {
      const CutMove& again = act_at<CutMove>(b, 1);
      EXPECT_EQ(again.cut, Cut::Straight);
      EXPECT_EQ(again.sector, 3u);
      EXPECT_TRUE(again.long_ && again.repeat);
      EXPECT_EQ(again.spot, offence::spot_in(rc, 0, 3, true));
    }
    EXPECT_EQ(replay.draws, v.draws);
  }
}

TEST(CutMoveDone, TheBallCaughtOnTheFirstRunStillQueuesThePerimeterPause) {
  for (const bool first_run : {true, false}) {
    SCOPED_TRACE(first_run ? "caught on the first run" : "caught later");
    World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, -20.0f, 0.0f}});
    View v(w);
    Brain b;
    CutMove m;
    m.spot = {10.0f, 10.0f};
    b.push(m);
    if (!first_run) {
      Ctx ctx = v.ctx();
      run_player(ctx, b, 0);
      ASSERT_FALSE(std::get<CutMove>(b.nodes.front().act).finished);
    }
    w.ball.state = ball::Held{0};
    const rng::Rng before = v.draws;
    Ctx ctx = v.ctx();
    ++ctx.tick;
    run_player(ctx, b, 0);
    if (first_run) {
      // Found done on its first ask: it stays at the front without an update.
      ASSERT_EQ(b.nodes.size(), 1u);
      EXPECT_TRUE(std::get<CutMove>(b.nodes.front().act).finished);
      ++ctx.tick;
      run_player(ctx, b, 0);
      // Now dropped with its perimeter pause queued (done at once with the ball in his hands).
      ASSERT_EQ(b.nodes.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<offball::PerimPause>(b.nodes.front().act));
      EXPECT_EQ(draws::between(before, v.draws), 1u);
    } else {
      EXPECT_TRUE(b.nodes.empty());
      EXPECT_EQ(draws::between(before, v.draws), 0u);
    }
  }
}

// --- The post cut --------------------------------------------------------------------------------------

TEST(PostCutMake, TheSpotIsThePaintSpotAndNearSpotsAreWalked) {
  World w = ai_court_fixture::court({{0, 30.0f, -5.0f}, {0, 20.0f, 15.0f}, {1, 0.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  const PostCut m = PostCut::make(ctx, 0, 5, true, true);
  View replay(w);
  Ctx rc = replay.ctx();
  const Point spot = offence::paint_spot(rc, 0, 5, true);
  EXPECT_EQ(replay.draws, v.draws);
  EXPECT_EQ(m.spot, spot);
  EXPECT_EQ(m.speed_class, std::hypot(spot[0] - 30.0f, spot[1] + 5.0f) < 3.0f ? 1 : 3);
  EXPECT_EQ(m.zone, 5u);
  EXPECT_TRUE(m.near && m.repeat);
  EXPECT_FALSE(m.finished);
}

TEST(PostCutUpdate, AtItsSpotItHoldsThePost) {
  World w = ai_court_fixture::court({{0, 30.0f, -5.0f}, {1, -20.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  PostCut m;
  m.zone = 5;
  m.spot = {31.0f, -5.5f};
  m.speed_class = 3;
  Brain b;
  b.front_age = 10;
  m.update(ctx, b, 0);
  EXPECT_TRUE(m.finished);
  rng::Rng replay = w.generator;
  const std::uint32_t d = replay.next_u32();
  EXPECT_EQ(replay, v.draws);
  PostPause want;
  want.duration = 222 + static_cast<std::int32_t>(d % 132);
  want.watch = true;
  EXPECT_EQ(act_at<PostPause>(b, 0), want);
  EXPECT_EQ(b.pad.magnitude, 0);
}

TEST(PostCutUpdate, AClosingDefenderAfter43TicksEndsIt) {
  struct Case {
    const char* name;
    Point at;
    bool repeat;
    std::uint16_t age;
    std::size_t queued;  // 0 nothing, 1 a pause, 2 a post pause, 3 a pause and the cut again
  };
  for (const Case& c : {
           Case{"at 42 ticks", {20.0f, 0.0f}, false, 42, 0},
           Case{"outside the paint", {20.0f, 0.0f}, false, 43, 1},
           Case{"in the paint", {22.0f, 0.0f}, false, 43, 2},
           Case{"with repeat", {20.0f, 0.0f}, true, 43, 3},
       }) {
    SCOPED_TRACE(c.name);
    World w = closing_court();
    w.players[0].position = c.at;
    w.players[1].position = {c.at[0] + 5.0f, 0.0f};
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_TRUE(ctx.closing_on_ball(0));
    PostCut m;
    m.zone = 6;
    m.near = true;
    m.repeat = c.repeat;
    m.spot = {-30.0f, 0.0f};
    m.speed_class = 3;
    Brain b;
    b.front_age = c.age;
    m.update(ctx, b, 0);
    EXPECT_EQ(m.finished, c.queued != 0);
    EXPECT_EQ(b.pad.buttons, 0x2000u);  // the run itself went on
    View replay(w);
    Ctx rc = replay.ctx();
    switch (c.queued) {
      case 0:
        EXPECT_TRUE(b.nodes.empty());
        break;
      case 1:
        ASSERT_EQ(b.nodes.size(), 1u);
        EXPECT_EQ(act_at<offball::Pause>(b, 0).duration, 24 + static_cast<std::int32_t>(rc.rand() % 12));
        break;
      case 2:
        ASSERT_EQ(b.nodes.size(), 1u);
        EXPECT_EQ(act_at<PostPause>(b, 0), PostPause::make(rc));
        break;
      case 3: {
        ASSERT_EQ(b.nodes.size(), 2u);
        EXPECT_EQ(act_at<offball::Pause>(b, 0).duration, 24 + static_cast<std::int32_t>(rc.rand() % 12));
        EXPECT_EQ(act_at<PostCut>(b, 1), PostCut::make(rc, 0, 6, true, true));
        break;
      }
    }
    EXPECT_EQ(replay.draws, v.draws);
  }
}

// --- The perimeter player ------------------------------------------------------------------------------

// Team 0's player 0, the carrier 1 and the third man 2 in the zones given by their spots, with two
// opponents out of the way. Zones for team 0: (30, -20) is 0, (20, -20) 1, (10, 0) 2, (20, 20) 3,
// (30, 20) 4, (30, -5) 5.
World perimeter(Point me, Point carrier, Point third) {
  World w = ai_court_fixture::court({{0, me[0], me[1]},
                                     {0, carrier[0], carrier[1]},
                                     {0, third[0], third[1]},
                                     {1, -30.0f, -10.0f},
                                     {1, -30.0f, 10.0f}});
  w.ball.state = ball::Held{1};
  return w;
}

struct Queued {
  bool cut = false;  // a CutMove, else a PerimPause
  Cut shape = Cut::Straight;
  std::uint32_t sector = 0;
};

// Runs one PerimPlayer decision and checks the act it queued and the draws: d1, d2, then the cut's
// spot or the pause's length.
void decide(World& w, bool called, const Queued& want, std::int32_t pause_base = 0,
            std::uint32_t pause_mod = 0) {
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  PerimPlayer act{called, false};
  act.update(ctx, b, 0);
  EXPECT_TRUE(act.finished);
  ASSERT_EQ(b.nodes.size(), 1u);
  View replay(w);
  Ctx rc = replay.ctx();
  (void)rc.rand();
  (void)rc.rand();
  if (want.cut) {
    EXPECT_EQ(act_at<CutMove>(b, 0), CutMove::make(rc, 0, want.shape, want.sector, false, false));
  } else {
    const std::uint32_t d3 = rc.rand();
    EXPECT_EQ(act_at<offball::PerimPause>(b, 0),
              (offball::PerimPause{pause_base + static_cast<std::int32_t>(d3 % pause_mod), true}));
  }
  EXPECT_EQ(replay.draws, v.draws);
}

// The first generator whose first draw has remainder `d1` by 16 and second remainder `d2` by 4.
auto remainders(std::uint32_t d1, std::uint32_t d2) {
  return [d1, d2](rng::Rng& g) {
    const std::uint32_t a = g.next_u32();
    const std::uint32_t b = g.next_u32();
    return a % 16 == d1 && b % 4 == d2;
  };
}

TEST(PerimPlayer, ACalledPlayerTakesTheOneOptionOfItsCellAndStillDrawsTwice) {
  // Corner 0, carrier at the top, third man in corner 4: the option is action row 10 to zone 1,
  // row 10 being an arc cut on even draws and a pause on odd ones.
  struct Case {
    std::uint32_t d1;
    std::uint32_t d2;
    Queued want;
  };
  for (const Case& c : {Case{0, 0, {true, Cut::Arc, 1}}, Case{13, 2, {true, Cut::Arc, 1}},
                        Case{5, 1, {false, Cut::Straight, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2);
    World w = perimeter({30.0f, -20.0f}, {10.0f, 0.0f}, {30.0f, 20.0f});
    seed(w, remainders(c.d1, c.d2));
    decide(w, true, c.want, 60, 24);
  }
}

TEST(PerimPlayer, ADefaultPlayerChoosesFromItsListByTheFirstDraw) {
  // Corner 0, carrier at the top, third man in corner 0 as well: 8/1, 6/1, 4/4 chosen 7, 6 and 3
  // times in 16. Row 6 is a cut by the rim or a curl, or a pause.
  struct Case {
    std::uint32_t d1;
    std::uint32_t d2;
    Queued want;
  };
  for (const Case& c : {
           Case{6, 1, {true, Cut::Arc, 1}}, Case{7, 0, {true, Cut::Curl, 1}},  // one zone away: a curl
           Case{12, 1, {false, Cut::Straight, 0}},                             // a pause of 24..41 ticks
           Case{13, 3, {true, Cut::Basket, 4}},                                // across the court: by the rim
       }) {
    SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2);
    World w = perimeter({30.0f, -20.0f}, {10.0f, 0.0f}, {32.0f, -22.0f});
    seed(w, remainders(c.d1, c.d2));
    decide(w, false, c.want, 24, 18);
  }
}

TEST(PerimPlayer, TheOtherSideReadsTheMirroredCell) {
  // Corner 4 against the carrier at the top and the third man in corner 0 reads the cell of corner
  // 0 against corner 4 (row 10 to zone 1) and cuts to the mirror of zone 1.
  World w = perimeter({30.0f, 20.0f}, {10.0f, 0.0f}, {30.0f, -20.0f});
  seed(w, remainders(0, 0));
  decide(w, true, {true, Cut::Arc, 3});
}

TEST(PerimPlayer, AnOptionInHisOwnZoneIsAStraightCutThere) {
  // Corner 0, carrier and third man at the top: the option is a pause (2/0) in zone 0, his own.
  for (const std::uint32_t d2 : {0u, 1u, 2u, 3u}) {
    World w = perimeter({30.0f, -20.0f}, {10.0f, 0.0f}, {8.0f, 3.0f});
    seed(w, remainders(0, d2));
    decide(w, true, {true, Cut::Straight, 0});
  }
}

TEST(PerimPlayer, TwoInTheSameCornerAreClassedApartByTheirAngleRoundTheHoop) {
  // Both in corner 4, the third man in corner 0. With G >= 0 the player counts as zone 4 and the
  // carrier as zone 3 (mirrored: u 0, k 1): 4/3, a cut by the rim to zone 1. Otherwise the player
  // counts as zone 3 (u 1) and the carrier as zone 4 (k 0): 8/2, an arc to zone 2.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const Point a{30.0f, 20.0f};
    const Point b{34.0f, 21.0f};
    World w = perimeter(swapped ? b : a, swapped ? a : b, {30.0f, -20.0f});
    seed(w, remainders(0, 0));
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(ctx.zone(0), 4);
    ASSERT_EQ(ctx.zone(1), 4);
    const bool ahead = court::wrap(ctx.hoop_angle(0) - ctx.hoop_angle(1)) >= 0;
    if (ahead) {
      decide(w, true, {true, Cut::Basket, 1});
    } else {
      decide(w, true, {true, Cut::Arc, 2});
    }
    EXPECT_EQ(ahead, swapped);
  }
}

TEST(PerimPlayer, WaitsForAThirdManAndEndsWithoutACarrier) {
  World w = perimeter({30.0f, -20.0f}, {10.0f, 0.0f}, {30.0f, 20.0f});
  w.ball.state = ball::Held{3};  // the defence has it: no carrier of his team, no third man
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  PerimPlayer act;
  act.update(ctx, b, 0);
  EXPECT_FALSE(act.finished);
  EXPECT_TRUE(b.nodes.empty());
  w.ball.state = ball::Loose{};
  Ctx loose = v.ctx();
  act.update(loose, b, 0);
  EXPECT_TRUE(act.finished);
  EXPECT_TRUE(b.nodes.empty());
  EXPECT_EQ(drawn(v), 0u);
}

// --- The post player -----------------------------------------------------------------------------------

// The post player 0 at `me`, the carrier 1 9 ft away such that the heading from the carrier to
// him is `h` unreduced, and the third man 2 at `third`.
World post(Point me, std::int32_t h, Point third) {
  const Point d = direction_of(h);
  return perimeter(me, {me[0] - 9.0f * d[0], me[1] - 9.0f * d[1]}, third);
}

TEST(PostPlayer, TheOctantRoundsTheUnreducedHeadingDown) {
  // Not deep, in zone 5: octant 7 cuts to sector 2, octant 0 posts up in zone 6.
  struct Case {
    std::int32_t h;
    bool post;
  };
  for (const Case c : {Case{-100, false}, Case{-65, false}, Case{-64, true}, Case{63, true}}) {
    SCOPED_TRACE(c.h);
    World w = post({26.0f, -3.0f}, c.h, {-10.0f, -20.0f});
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(ctx.zone(0), 5);
    Brain b;
    EXPECT_TRUE(PostPlayer::near(ctx, b, 0));
    View replay(w);
    Ctx rc = replay.ctx();
    if (c.post) {
      EXPECT_EQ(act_at<PostCut>(b, 0), PostCut::make(rc, 0, 6, true, false));
    } else {
      EXPECT_EQ(act_at<CutMove>(b, 0), CutMove::make(rc, 0, Cut::Straight, 2, false, false));
    }
    EXPECT_EQ(replay.draws, v.draws);
  }
}

TEST(PostPlayer, TheFarHalfOfThePaintMirrorsTheOctantTable) {
  // In zone 6 straight up court from the carrier: octant 0, seen as 4, whose first choice, a cut
  // to sector 1, becomes sector 3; with the third man heading into zone 3 the alternative (sector
  // 0) becomes sector 4. Outside the paint he goes to the perimeter.
  struct Case {
    const char* name;
    Point me;
    Point third;
    bool perimeter;
    std::uint32_t sector;
  };
  for (const Case& c : {Case{"first choice", {26.0f, 3.0f}, {-10.0f, -20.0f}, false, 3},
                        Case{"third man in zone 3", {26.0f, 3.0f}, {20.0f, 20.0f}, false, 4},
                        Case{"outside the paint", {10.0f, 3.0f}, {-10.0f, -20.0f}, true, 0}}) {
    SCOPED_TRACE(c.name);
    World w = post(c.me, 0, c.third);
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    EXPECT_TRUE(PostPlayer::near(ctx, b, 0));
    View replay(w);
    Ctx rc = replay.ctx();
    if (c.perimeter) {
      EXPECT_EQ(act_at<PerimPlayer>(b, 0), (PerimPlayer{false, false}));
    } else {
      ASSERT_EQ(ctx.zone(0), 6);
      EXPECT_EQ(act_at<CutMove>(b, 0), CutMove::make(rc, 0, Cut::Straight, c.sector, false, false));
    }
    EXPECT_EQ(replay.draws, v.draws);
  }
}

TEST(PostPlayer, NextToTheCarrierItTakesTheNearChoice) {
  World w = post({26.0f, 3.0f}, 0, {-10.0f, -20.0f});
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  PostPlayer act;
  act.update(ctx, b, 0);  // 9 ft from the carrier
  EXPECT_TRUE(act.finished);
  View replay(w);
  Ctx rc = replay.ctx();
  EXPECT_EQ(act_at<CutMove>(b, 0), CutMove::make(rc, 0, Cut::Straight, 3, false, false));
  EXPECT_EQ(b.pad.magnitude, 0);
}

// --- The post pause ------------------------------------------------------------------------------------

// Player 0 holding the post in zone 5, his team-mates 1 (the carrier) and 2, and opponents 3..5.
World post_hold(Point carrier, Point third) {
  World w = ai_court_fixture::court({{0, 30.0f, -4.0f},
                                     {0, carrier[0], carrier[1]},
                                     {0, third[0], third[1]},
                                     {1, -30.0f, -10.0f},
                                     {1, carrier[0] + 2.0f, carrier[1] + 2.0f},
                                     {1, -30.0f, 10.0f}});
  w.ball.state = ball::Held{1};
  return w;
}

TEST(PostPause, ACarrierStandingStillOnTheFarWingDrawsAFlashOnThe66thTick) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "the third man heads there" : "free");
    // The carrier in corner 4: the flash goes to paint half 6, unless the third man is in it.
    World w = post_hold({30.0f, 20.0f}, taken ? Point{32.0f, 6.0f} : Point{-10.0f, -20.0f});
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(ctx.zone(1), 4);
    PostPause act;
    act.duration = 300;
    act.watch = true;
    Brain b = ready();
    for (std::uint16_t age = 1; age <= 65; ++age) {
      b.front_age = age;
      act.update(ctx, b, 0);
    }
    EXPECT_EQ(act.still, 65);
    EXPECT_EQ(act.mark, (Point{30.0f, 20.0f}));
    EXPECT_FALSE(act.finished);
    EXPECT_TRUE(b.nodes.empty());
    b.front_age = 66;
    act.update(ctx, b, 0);
    EXPECT_TRUE(act.finished);
    View replay(w);
    Ctx rc = replay.ctx();
    if (taken) {
      EXPECT_TRUE(b.nodes.empty());
    } else {
      EXPECT_EQ(act_at<PostCut>(b, 0), PostCut::make(rc, 0, 6, false, false));
    }
    EXPECT_EQ(replay.draws, v.draws);
  }
}

TEST(PostPause, TheStillCountStartsAgainWhenTheCarrierMovesOrComesOver) {
  struct Case {
    const char* name;
    Point moved;  // where the carrier stands on the second tick
    std::int32_t still;
  };
  for (const Case& c : {Case{"still", {30.0f, 20.0f}, 2}, Case{"4.9 ft on", {25.1f, 20.0f}, 2},
                        Case{"5 ft on", {25.0f, 20.0f}, 0}, Case{"over to his side", {30.0f, -20.0f}, 0}}) {
    SCOPED_TRACE(c.name);
    World w = post_hold({30.0f, 20.0f}, {-10.0f, -20.0f});
    PostPause act;
    act.duration = 300;
    Brain b = ready();
    {
      View v(w);
      Ctx ctx = v.ctx();
      act.update(ctx, b, 0);
    }
    w.players[1].position = c.moved;
    View v(w);
    Ctx ctx = v.ctx();
    act.update(ctx, b, 0);
    EXPECT_EQ(act.still, c.still);
  }
}

TEST(PostPause, ALeanOnHisManStartsOnlyWithNobodyNearThenRepeatsWhileTheTimerIsHigh) {
  // The post 0 deep at (30, -4) facing the carrier 1 in the corner on his side; opponent 4 stands
  // between him and the rim.
  World w = ai_court_fixture::court({{0, 30.0f, -4.0f},
                                     {0, 30.0f, -24.0f},
                                     {0, 25.0f, -4.0f},
                                     {1, -30.0f, -10.0f},
                                     {1, 33.0f, -2.0f},
                                     {1, -30.0f, 10.0f}});
  w.ball.state = ball::Held{1};
  w.players[0].facing = angle::facing_of_steps(0);
  PostPause act;
  act.duration = 300;
  Brain b = ready();
  const auto tick = [&] {
    View v(w);
    Ctx ctx = v.ctx();
    b.pad.buttons = 0;
    b.front_age = 1;
    act.update(ctx, b, 0);
    return (b.pad.buttons & 0x800000) != 0;
  };
  // A team-mate 5 ft away: no lean.
  EXPECT_FALSE(tick());
  EXPECT_EQ(act.press_timer, 0);
  // Nobody near: the lean starts, and the timer stands at 60 while his second body flag is clear.
  w.players[2].position = {-10.0f, 20.0f};
  {
    View v(w);
    ASSERT_FALSE(offence::path_open_ignoring(v.ctx(), 0, std::nullopt));
  }
  EXPECT_TRUE(tick());
  EXPECT_EQ(act.press_timer, 60);
  EXPECT_TRUE(tick());
  EXPECT_EQ(act.press_timer, 60);
  // The team-mate back near and the defender gone: the lean repeats untested while the timer,
  // counting down with the body flag set, is above 48.
  w.players[2].position = {25.0f, -4.0f};
  w.players[4].position = {-20.0f, 0.0f};
  w.players[0].body_flags[1] = 1;
  for (std::int32_t timer = 59; timer >= 48; --timer) {
    SCOPED_TRACE(timer);
    EXPECT_TRUE(tick());
    EXPECT_EQ(act.press_timer, timer);
  }
  EXPECT_FALSE(tick());
  EXPECT_EQ(act.press_timer, 0);
}

TEST(PostPause, TheScreenCallsAreLeftToThePupilInThePickAndRollLesson) {
  struct Case {
    const char* name;
    bool lesson;
    bool screen;  // the third man runs at him with the carrier on the far side, else a pick call
  };
  for (const Case& c :
       {Case{"off-ball screen", false, true}, Case{"pick and roll", false, false},
        Case{"off-ball screen, lesson", true, true}, Case{"pick and roll, lesson", true, false}}) {
    SCOPED_TRACE(c.name);
    World w =
        c.screen ? post_hold({20.0f, 15.0f}, {28.0f, 8.0f}) : post_hold({20.0f, -15.0f}, {-10.0f, 20.0f});
    if (c.screen) {
      w.players[2].speed = 5.0f;
      w.players[2].course = std::atan2(30.0f - 28.0f, -4.0f - 8.0f);
    }
    if (c.lesson) w.lesson = Lesson{true, 15, 0};
    View v(w);
    Ctx ctx = v.ctx();
    PostPause act;
    act.duration = 300;
    act.watch = true;
    Brain b = ready();
    b.front_age = 150;
    act.update(ctx, b, 0);
    EXPECT_EQ(act.finished, !c.lesson);
    if (c.lesson) {
      EXPECT_TRUE(b.nodes.empty());
    } else if (c.screen) {
      EXPECT_EQ(act_at<picks::PickOffBall>(b, 0), picks::PickOffBall::make(ctx, 2));
    } else {
      EXPECT_EQ(act_at<picks::SetPick>(b, 0), picks::SetPick::make(1, true));
    }
    EXPECT_EQ(drawn(v), 0u);
  }
}

TEST(PostPause, DoneWhenItsTimeRunsOutOrTheCarrierComesNear) {
  struct Case {
    const char* name;
    Point carrier;
    std::uint8_t style;
    std::uint16_t age;
    bool done;
  };
  for (const Case& c :
       {Case{"a post player, the carrier far, the third man in the paint", {20.0f, 15.0f}, 2, 10, false},
        Case{"its time out", {20.0f, 15.0f}, 2, 300, true},
        Case{"the carrier within 10 ft", {25.0f, -10.0f}, 2, 10, true},
        Case{"the carrier in his zone", {36.75f, -15.5f}, 2, 10, true},
        Case{"not a post player, third man in the paint", {20.0f, 15.0f}, 0, 10, true}}) {
    SCOPED_TRACE(c.name);
    World w = post_hold(c.carrier, {32.0f, 6.0f});
    View v(w);
    Ctx ctx = v.ctx();
    PostPause act;
    act.duration = 300;
    Brain b;
    b.style = c.style;
    EXPECT_EQ(act.done(ctx, b, 0, c.age), c.done);
  }
}

}  // namespace
}  // namespace spot_acts_test
}  // namespace kovo_sim::ai

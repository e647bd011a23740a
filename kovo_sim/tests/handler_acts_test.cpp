// The ball handler's acts and the carrier's pause: how their creators and enter steps start them,
// with the draws each makes, and how they run tick by tick on the court view of a small world.
#include <cstdint>
#include <vector>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace {

using ai_court_fixture::View;

// Team 0 attacks the hoop at x = +36.75, team 1 the one at -36.75: player 0 stands out on the
// floor, 1 in the paint (zone 5), opponent 2 far away in his own half and opponent 3 in the paint
// at the other end.
World court() {
  return ai_court_fixture::court({{0, 10.0f, 5.0f}, {0, 30.0f, 0.0f}, {1, -10.0f, 0.0f}, {1, -30.0f, 0.0f}});
}

// --- The creators ------------------------------------------------------------------------------------

TEST(DriveAct, MakeDrawsOnceForMayPassAndAimsInFrontOfTheRim) {
  for (std::size_t p : {0u, 2u}) {
    SCOPED_TRACE(p);
    World w = court();
    View v(w);
    Ctx ctx = v.ctx();
    const offence::Drive d = offence::Drive::make(ctx, p);
    rng::Rng replay = w.generator;
    const std::uint32_t r = replay.next_u32();
    EXPECT_EQ(replay, v.draws);
    EXPECT_EQ(d.may_pass, r % 100 < 25);
    EXPECT_EQ(d.aim, (p == 0 ? Point{35.956775f, 0.0f} : Point{-35.956775f, 0.0f}));
    EXPECT_EQ(d.avoid, 1);
    EXPECT_EQ(d.defender, -1);
    EXPECT_EQ(d.range, 0.0f);
    EXPECT_EQ(d.countdown, 0u);
    EXPECT_FALSE(d.done || d.finishing || d.big_dunk || d.patient || d.post_up || d.pump);

    View v2(w);
    Ctx ctx2 = v2.ctx();
    offence::Drive patient = offence::Drive::make_patient(ctx2, p);
    EXPECT_EQ(v2.draws, v.draws);
    EXPECT_TRUE(patient.patient);
    patient.patient = false;
    EXPECT_EQ(patient, d);
  }
}

TEST(DriveAct, MayPassOnADrawBelow25) {
  for (bool wanted : {true, false}) {
    World w = court();
    w.generator = *draws::seeded([&](rng::Rng& g) { return (g.next_u32() % 100 < 25) == wanted; });
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(offence::Drive::make(ctx, 0).may_pass, wanted);
  }
}

TEST(PostUpAct, MakeDrawsThreeTimesForReachAndReserve) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  const offence::PostUp u = offence::PostUp::make(ctx);
  rng::Rng replay = w.generator;
  const std::uint32_t r1 = replay.next_u32();
  const std::uint32_t r2 = replay.next_u32();
  (void)replay.next_u32();
  EXPECT_EQ(replay, v.draws);
  EXPECT_EQ(u.reach, 6.0f + static_cast<float>(r1 % 50) / 10.0f);
  EXPECT_EQ(u.reserve, 10.0f + static_cast<float>(r2 % 20) / 10.0f);
  EXPECT_GE(u.reach, 6.0f);
  EXPECT_LE(u.reach, 10.9f);
  EXPECT_EQ(u.avoid, 1);
  EXPECT_TRUE(u.may_pass);
  EXPECT_EQ(u.moves, 0);
  EXPECT_EQ(u.wait, 0);
  EXPECT_FALSE(u.done || u.faked || u.inside || u.pump);
}

// --- The drive's enter step -----------------------------------------------------------------------------

TEST(DriveAct, EnterDrawsTheRangeAndTheBigDunkRolls) {
  struct Case {
    const char* name;
    std::size_t p;
    float dunk;  // the dunk rating entry
    bool meter;  // a full meter under the special-move rules
    bool patient;
    bool range_draw;
    std::size_t draws;
  };
  for (const Case& c : {
           Case{"outside, weak dunker", 0, 0.30f, false, false, true, 2},
           Case{"outside, middling dunker", 0, 0.50f, false, false, true, 3},
           Case{"outside, rating 40", 0, 40.0f / 99.0f, false, false, true, 3},
           Case{"outside, rating 65", 0, 65.0f / 99.0f, false, false, true, 2},
           Case{"outside, strong dunker", 0, 0.90f, false, false, true, 2},
           Case{"in the paint", 1, 0.30f, false, false, false, 1},
           Case{"in the paint, middling", 1, 0.50f, false, false, false, 2},
           Case{"in the paint, full meter", 1, 0.50f, true, false, true, 3},
           Case{"in the paint, patient", 1, 0.90f, false, true, true, 2},
       }) {
    SCOPED_TRACE(c.name);
    World w = court();
    w.players[c.p].ratings[2] = c.dunk;
    if (c.meter) {
      w.rules.game_flags[2] = 1;
      w.teams[0].meter = 50000;
    }
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    offence::Drive d;
    d.patient = c.patient;
    d.enter(ctx, b, c.p);
    EXPECT_EQ(draws::between(w.generator, v.draws), c.draws);
    EXPECT_EQ(d.post_up, !c.range_draw);

    rng::Rng replay = w.generator;
    if (c.range_draw) {
      const std::uint32_t r = replay.next_u32();
      EXPECT_EQ(d.range, 5.0f + 11.0f * static_cast<float>(r & 0x7FFFFFFFu) / 2147483648.0f);
      EXPECT_GE(d.range, 5.0f);
      EXPECT_LE(d.range, 16.0f);
    } else {
      EXPECT_EQ(d.range, 0.0f);
    }
    const auto k = static_cast<std::int64_t>(skill::value(ctx, 0, 0.0f, 10.0f, 100.0f, 100.0f) + 0.5f);
    bool big = static_cast<std::int64_t>(replay.next_u32() % 100) < k;
    const float points = c.dunk * 99.0f;
    if (points < 39.5f) {
      big = false;
    } else if (points < 64.5f) {
      if (replay.next_u32() % 100 < 90) big = false;
    }
    EXPECT_EQ(d.big_dunk, big);
  }
}

// --- The carrier's pause: its anchor -----------------------------------------------------------------

TEST(CarrierPauseAct, EnterPutsTheAnchorInsideTheMargin) {
  struct Case {
    const char* name;
    std::size_t team;
    Point at;
    float advance;
    float margin;
    Point anchor;
  };
  for (const Case& c : {
           Case{"own spot", 0, {10.0f, 5.0f}, 0.0f, 9.0f, {10.0f, 5.0f}},
           Case{"clamped to 33, 17.5", 0, {40.0f, 25.0f}, 0.0f, 9.0f, {33.0f, 17.5f}},
           Case{"clamped to -33, -17.5", 1, {-40.0f, -25.0f}, 0.0f, 9.0f, {-33.0f, -17.5f}},
           Case{"advance past the hoop", 0, {30.0f, 4.0f}, 20.0f, 9.0f, {33.0f, 0.0f}},
           Case{"advance past the other hoop", 1, {-30.0f, 4.0f}, 20.0f, 9.0f, {-33.0f, 0.0f}},
           Case{"advance 3 toward the hoop", 0, {6.75f, 0.0f}, 3.0f, 9.0f, {9.75f, 0.0f}},
           Case{"margin 7", 0, {40.0f, -25.0f}, 0.0f, 7.0f, {35.0f, -19.5f}},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{c.team, c.at[0], c.at[1]}}, c.team);
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    offence::CarrierPause pause;
    pause.advance = c.advance;
    pause.margin = c.margin;
    pause.enter(ctx, b, 0);
    EXPECT_FLOAT_EQ(pause.anchor[0], c.anchor[0]);
    EXPECT_FLOAT_EQ(pause.anchor[1], c.anchor[1]);
    EXPECT_EQ(v.draws, w.generator);
  }
}

}  // namespace
}  // namespace kovo_sim::ai

// The ball handler's acts and the carrier's pause: how their creators and enter steps start them,
// with the draws each makes, and how they run tick by tick on the court view of a small world.
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace handler_acts_test {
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
  // Player 0 attacks the hoop at +36.75 and player 2 the one at -36.75, so the two expected aims
  // mirror each other. Each stops about 0.79 ft short of the hoop's x.
  for (std::size_t p : {0u, 2u}) {
    SCOPED_TRACE(p);
    World w = court();
    View v(w);
    Ctx ctx = v.ctx();
    const offence::Drive d = offence::Drive::make(ctx, p);
    // A view draws from its own copy of the generator, v.draws, and leaves w.generator where it
    // was. Copying w.generator and drawing again by hand therefore repeats the creator's numbers,
    // and comparing the two generators afterwards proves how many were taken. One draw too many or
    // too few in make would fail here even if each field were right.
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

    // A fresh view starts from the same generator, so the patient drive has to spend the same
    // single draw as the plain one. Clearing its patient flag then lets one comparison show that
    // no other field differs.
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
    // The seed is picked by its first draw, so each outcome is forced without knowing the seed's
    // value. The limit is strict: a draw of 124 leaves 24 and may pass, 125 leaves 25 and may not.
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
  // The order of the draws matters: the first sets reach, the second reserve. The third reaches
  // none of the fields checked here but must still be taken, or later draws in the same tick would
  // shift. With r1 = 149 the remainder is 49 and reach is 10.9, its upper end; reserve runs from
  // 10.0 to 11.9.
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
  // The expected count adds up from up to three draws: one for the range when it is drawn, one for
  // the big dunk in each case, and one more for a rating between 39.5 and 64.5 points. A middling
  // dunker outside takes 3, a weak one in the paint takes 1.
  struct Case {
    const char* name;
    std::size_t p;
    float dunk;  // the dunk rating entry
    bool meter;  // a full meter under the special-move rules
    bool patient;
    // Also tells whether the drive becomes a post-up: the two exclude each other, so a handler in
    // the paint who gets no range is flagged post_up and keeps a range of 0.
    bool range_draw;
    std::size_t draws;
  };
  for (const Case& c : {
           // The ratings sit on both sides of the two limits. 0.30 is 29.7 points and 0.50 is
           // 49.5, while the entries 40 / 99 and 65 / 99 land just above 39.5 and 64.5, so a wrong
           // limit or a missing rounding margin changes the draw count.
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
    // The flag and the meter are raised together, and on team 0 because the case's player 1
    // belongs to it. With them a handler in the paint draws a range, as one outside does, in place
    // of posting up.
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

    // The replay must follow the enter step's own order: range, then big dunk, then the extra
    // roll. Skipping the range draw in the paint cases keeps the later rolls lined up.
    rng::Rng replay = w.generator;
    if (c.range_draw) {
      const std::uint32_t r = replay.next_u32();
      // The mask keeps 31 bits and the division by 2^31 turns them into a fraction, so the range
      // spans 5 to 16 ft. The largest masked value rounds up to 2^31 as a float, which is why 16
      // itself is allowed below.
      EXPECT_EQ(d.range, 5.0f + 11.0f * static_cast<float>(r & 0x7FFFFFFFu) / 2147483648.0f);
      EXPECT_GE(d.range, 5.0f);
      EXPECT_LE(d.range, 16.0f);
    } else {
      EXPECT_EQ(d.range, 0.0f);
    }
    const auto k = static_cast<std::int64_t>(skill::value(ctx, 0, 0.0f, 10.0f, 100.0f, 100.0f) + 0.5f);
    // This roll is spent whatever the rating is. A weak dunker's result is thrown away afterwards,
    // not left undrawn, so he uses as many numbers as a strong one.
    bool big = static_cast<std::int64_t>(replay.next_u32() % 100) < k;
    const float points = c.dunk * 99.0f;
    if (points < 39.5f) {
      big = false;
    } else if (points < 64.5f) {
      // The second roll is taken even when the first has already failed. It cancels nine big dunks
      // in ten: a remainder of 89 cancels, 90 lets the first result stand.
      if (replay.next_u32() % 100 < 90) big = false;
    }
    EXPECT_EQ(d.big_dunk, big);
  }
}

// --- The carrier's pause: its anchor -----------------------------------------------------------------

TEST(CarrierPauseAct, EnterPutsTheAnchorInsideTheMargin) {
  // The anchor starts at the player's spot, moves `advance` feet toward his own team's hoop, and
  // is then held inside limits that shrink as the margin grows. A margin of 9 gives 33 by 17.5 and
  // a margin of 7 gives 35 by 19.5, so the limits are 42 and 26.5 less the margin.
  struct Case {
    const char* name;
    std::size_t team;
    Point at;
    float advance;
    float margin;
    Point anchor;
  };
  for (const Case& c : {
           // The two cases that advance 20 ft show that the move stops at the hoop. From (30, 4)
           // the hoop is under 8 ft away; overshooting would carry z below 0, but the expected z
           // is exactly 0 and x is then cut from 36.75 to 33.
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
    // Both fields have to be set before enter, which reads them to place the anchor.
    pause.advance = c.advance;
    pause.margin = c.margin;
    pause.enter(ctx, b, 0);
    EXPECT_FLOAT_EQ(pause.anchor[0], c.anchor[0]);
    EXPECT_FLOAT_EQ(pause.anchor[1], c.anchor[1]);
    // Placing the anchor takes no random number; the side step's draw belongs to choose_step.
    EXPECT_EQ(v.draws, w.generator);
  }
}

// --- The carrier's pause: stepping aside, backing in, reading the defence ----------------------------

// A holder of team 0 and one opponent.
World carrier(Point at, Point them) {
  World w = ai_court_fixture::court({{0, at[0], at[1]}, {1, them[0], them[1]}});
  w.ball.state = ball::Held{0};
  return w;
}

// The switch has two limits so that a gap wavering around one value doesn't flip him each tick. At
// 10 ft he goes on backing in if he already was, though even 11 ft would not start him. The last
// case stands 2.75 ft from the hoop, where the 20 ft of room no longer counts.
TEST(CarrierPauseAct, BackInHasHysteresisAndStopsNearTheHoop) {
  struct Case {
    const char* name;
    Point at;
    float gap;  // the opponent's distance, straight behind him
    bool before;
    bool backing;
  };
  for (const Case& c : {
           Case{"room: on above 11", {10.0f, 0.0f}, 11.5f, false, true},
           Case{"not yet at 11", {10.0f, 0.0f}, 11.0f, false, false},
           Case{"stays on at 10", {10.0f, 0.0f}, 10.0f, true, true},
           Case{"off at 9", {10.0f, 0.0f}, 9.0f, true, false},
           Case{"within 3 ft of the hoop", {34.0f, 0.0f}, 20.0f, true, false},
       }) {
    SCOPED_TRACE(c.name);
    World w = carrier(c.at, {c.at[0] - c.gap, c.at[1]});
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    // The expected brain is a copy that receives at most the one move order. Comparing whole
    // brains shows both that this order was given with these arguments and that a carrier who
    // isn't backing in leaves the brain untouched.
    Brain expected = b;
    offence::CarrierPause pause;
    pause.backing = c.before;
    EXPECT_EQ(pause.back_in(ctx, b, 0), c.backing);
    EXPECT_EQ(pause.backing, c.backing);
    if (c.backing) expected.move_to(ctx, 0, ctx.hoop(0), 1, 1);
    EXPECT_EQ(b, expected);
  }
}

TEST(CarrierPauseAct, ChooseStepGoesMarginFeetAwayFromTheNearestOpponent) {
  struct Case {
    const char* name;
    bool opponent;
  };
  for (const Case& c : {Case{"no opponent: heading 0", false}, Case{"an opponent up court", true}}) {
    SCOPED_TRACE(c.name);
    World w =
        c.opponent ? carrier({10.0f, 0.0f}, {14.0f, 3.0f}) : ai_court_fixture::court({{0, 10.0f, 0.0f}});
    View v(w);
    Ctx ctx = v.ctx();
    offence::CarrierPause pause;
    // The anchor is set by hand, apart from his position at (10, 0), so the test can tell which of
    // the two points each result is measured from.
    pause.anchor = {12.0f, 1.0f};
    pause.choose_step(ctx, 0);
    rng::Rng replay = w.generator;
    const std::uint32_t d = replay.next_u32();
    EXPECT_EQ(replay, v.draws);
    std::int32_t k = 0;
    if (c.opponent) k = angle::unmasked_steps_of_direction(12.0f - 14.0f, 1.0f - 3.0f);
    // A full turn is 1024 steps. 299 + d % 427 runs from 299 to 725, which is 213 steps, about 75
    // degrees, to either side of a half turn at 512. The sum is made unsigned and masked because k
    // may be negative or the total may pass 1023: -100 + 299 gives 199, and 1000 + 725 wraps to
    // 701.
    const Point dir = court::direction(
        static_cast<std::int32_t>((static_cast<std::uint32_t>(k) + 299u + d % 427u) & 1023u));
    // The stride is laid off from the anchor, not from where he stands, and is 9 ft long for a
    // pause whose margin was left at its starting value.
    EXPECT_EQ(pause.step, (Point{12.0f + dir[0] * 9.0f, 1.0f + dir[1] * 9.0f}));
    // Away from him: the step is farther from the opponent than the anchor is.
    if (c.opponent) {
      const float before = std::hypot(12.0f - 14.0f, 1.0f - 3.0f);
      const float after = std::hypot(pause.step[0] - 14.0f, pause.step[1] - 3.0f);
      EXPECT_GT(after, before);
    }
    // Unlike the stride, the 4 ft limit is measured from the player himself at (10, 0). The anchor
    // lies about 2.2 ft from him, so a 9 ft stride ends at least 6.7 ft away and the flag comes
    // out true in both cases.
    EXPECT_EQ(pause.moving, std::hypot(pause.step[0] - 10.0f, pause.step[1]) >= 4.0f);
  }
}

TEST(CarrierPauseAct, AnEarlyShotLookShootsOrStartsABackInSpell) {
  // 20 ft out with a defender 7 ft away in the lane: openness 3, no open lane.
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit ? "the draw hits" : "the draw misses");
    World w = carrier({16.75f, 0.0f}, {23.75f, 0.0f});
    // The look succeeds on one draw in eight, when the number divides evenly by 8. Seeding on that
    // first draw also relies on enter taking none, since enter runs first on the same view.
    w.generator = *draws::seeded([&](rng::Rng& g) { return (g.next_u32() % 8 == 0) == hit; });
    View v(w);
    Ctx ctx = v.ctx();
    // These two checks guard the setup: if the fixture gave another openness or an open lane,
    // update could take another branch and the results below would mean nothing.
    ASSERT_EQ(offence::openness(ctx, 0), 3);
    ASSERT_FALSE(offence::path_open_ignoring(ctx, 0, std::nullopt));
    Brain b;
    offence::CarrierPause pause;
    pause.enter(ctx, b, 0);
    pause.update(ctx, b, 0);
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
    // A hit presses the 0x80 button and makes him wait; a miss leaves the button alone and starts
    // a spell of 6 ticks. The look timer is set to 48 either way, so a miss doesn't bring a new
    // roll on the next tick.
    EXPECT_EQ(pause.waiting, hit);
    EXPECT_EQ((b.pad.buttons & 0x80) != 0, hit);
    EXPECT_EQ(pause.back_ticks, hit ? 0 : 6);
    EXPECT_EQ(pause.look_timer, 48);
    // The next tick waits (after the press) or runs the back-in spell: no look, no draw.
    const rng::Rng before = v.draws;
    // The spell drops from 6 to 5 while the look timer stays at 48, so the timer doesn't run
    // during the spell or the wait.
    pause.update(ctx, b, 0);
    EXPECT_EQ(v.draws, before);
    EXPECT_EQ(pause.back_ticks, hit ? 0 : 5);
    EXPECT_EQ(pause.look_timer, 48);
  }
}

TEST(CarrierPauseAct, APressedCarrierWhoDoesNotJukeMovesTowardTheDefender) {
  // 30 ft out with a defender 4 ft nearer the hoop: openness 0. The ball was caught just now, so
  // no juke is called for.
  World w = carrier({6.75f, 0.0f}, {10.75f, 0.0f});
  View v(w);
  Ctx ctx = v.ctx();
  ASSERT_EQ(offence::openness(ctx, 0), 0);
  ASSERT_FALSE(offence::should_juke(ctx, 0, ctx.position(1)));
  Brain b;
  offence::CarrierPause pause;
  pause.enter(ctx, b, 0);
  // Set after enter so that the check below shows update itself ending the back-in when he is
  // pressed.
  pause.backing = true;
  // Copied after enter, so that the comparison covers just what update writes into the brain.
  Brain expected = b;
  pause.update(ctx, b, 0);
  EXPECT_EQ(draws::between(w.generator, v.draws), 1u);  // the side step's draw
  EXPECT_FALSE(pause.backing);
  EXPECT_TRUE(pause.moving);
  // A side step has been chosen and `moving` is set, yet the order given this tick leads to the
  // opponent's position and not to the step.
  expected.move_to(ctx, 0, ctx.position(1), 2, 2);
  EXPECT_EQ(b, expected);
  EXPECT_EQ(pause.look_timer, 48);
}

// --- The feeder ------------------------------------------------------------------------------------------

TEST(FeederAct, MakeTakesTheSectorBesideTheReceiversAndDrawsItsSpot) {
  // For kinds 0 to 4 the cases give a sector next to the receiver's kind: a feeder with the larger
  // z takes the one above, a smaller z the one below. Kind 1 thus leads to 2 or 0. The two ends, 0
  // and 4, are tested toward their one neighbour, 1 and 3. For kind 5 the near flag changes the
  // choice from 2 to 1.
  struct Case {
    const char* name;
    Point feeder;
    Point receiver;
    std::int32_t kind;
    bool near;
    std::int32_t sector;
  };
  for (const Case& c : {
           Case{"kind 1, above him", {10.0f, 20.0f}, {10.0f, 0.0f}, 1, false, 2},
           Case{"kind 1, below him", {10.0f, -20.0f}, {10.0f, 0.0f}, 1, false, 0},
           Case{"kind 0, below him", {10.0f, -20.0f}, {10.0f, 0.0f}, 0, false, 1},
           Case{"kind 4, above him", {10.0f, 20.0f}, {10.0f, 0.0f}, 4, false, 3},
           Case{"kind 3, above him", {10.0f, 20.0f}, {10.0f, 0.0f}, 3, false, 4},
           Case{"kind 2, above him, close", {10.0f, 5.0f}, {10.0f, 0.0f}, 2, false, 3},
           Case{"kind 5", {10.0f, 5.0f}, {30.0f, 0.0f}, 5, false, 2},
           Case{"kind 5, near", {10.0f, 5.0f}, {30.0f, 0.0f}, 5, true, 1},
           Case{"kind 6, near", {10.0f, 5.0f}, {30.0f, 0.0f}, 6, true, 3},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, c.feeder[0], c.feeder[1]}, {0, c.receiver[0], c.receiver[1]}});
    View v(w);
    Ctx ctx = v.ctx();
    const offence::Feeder f = offence::Feeder::make(ctx, 0, 1, c.kind, c.near);
    EXPECT_EQ(f.sector, c.sector);
    // A second view over the same world repeats the spot's draws from the same starting point.
    // Equal generators afterwards show that make takes no draw beyond those of spot_in.
    View replay(w);
    Ctx again = replay.ctx();
    EXPECT_EQ(f.spot, offence::spot_in(again, 0, static_cast<std::uint32_t>(c.sector), false));
    EXPECT_EQ(replay.draws, v.draws);
    EXPECT_EQ(f.receiver, 1);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.near, c.near);
    EXPECT_TRUE(f.to_spot);
    EXPECT_FALSE(f.done || f.pause_entered);
    EXPECT_EQ(f.pause, (offence::CarrierPause{}));
  }
}

// A feeder (player 0) for receiver 1, standing `to_spot_gap` from its spot; the receiver stands
// at `at`. Player 2 is an opponent at the far end.
struct FeedCourt {
  World w;
  std::int32_t zone = 0;
};

FeedCourt feed_court(Point feeder, Point receiver) {
  FeedCourt c{ai_court_fixture::court(
      {{0, feeder[0], feeder[1]}, {0, receiver[0], receiver[1]}, {1, -40.0f, 20.0f}})};
  // One input record per player is needed, because the feeder reads the receiver's stick by his
  // index.
  c.w.last_inputs.resize(c.w.players.size());
  View v(c.w);
  // The receiver's own zone is measured here so that tests can use it as the feeder's kind,
  // whatever number the floor position gives.
  c.zone = v.ctx().zone(1);
  return c;
}

// One update starting from 3 has three outcomes. The count rises to 4 when the tick counts, stays
// at 3 when the feeder is too far from his spot or still walking for kind 5, and falls to 0 when
// the receiver pushes his stick, even if the feeder has arrived.
TEST(FeederAct, CountsTheReceiversReadyTicksOnlyWhenTheTickCounts) {
  struct Case {
    const char* name;
    bool high_kind;  // kind 5 (posting near the hoop) or the receiver's own zone
    bool to_spot;
    float spot_gap;
    bool pushed;  // the receiver's stick is pushed
    std::int32_t ready;
  };
  for (const Case& c : {
           Case{"walking, within 10 ft", false, true, 5.0f, false, 4},
           Case{"walking, beyond 10 ft", false, true, 12.0f, false, 3},
           Case{"kind 5 walking", true, true, 5.0f, false, 3},
           Case{"kind 5 arrived", true, false, 0.0f, false, 4},
           Case{"stick pushed", false, true, 5.0f, true, 0},
           Case{"kind 5 arrived, stick pushed", true, false, 0.0f, true, 0},
       }) {
    SCOPED_TRACE(c.name);
    // Posting 7 ft from the hoop, or out on the wing.
    FeedCourt court = feed_court({-20.0f, 0.0f}, c.high_kind ? Point{30.0f, 2.0f} : Point{20.0f, 15.0f});
    World& w = court.w;
    if (c.pushed) w.last_inputs[1].move_word = 0x7F7F;
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    offence::Feeder f;
    f.receiver = 1;
    f.kind = c.high_kind ? 5 : court.zone;
    ASSERT_LE(f.kind, c.high_kind ? 5 : 4);
    // The spot is shifted along x alone, so spot_gap is the exact distance: a gap of 12 puts it at
    // x = -8 for a feeder at -20.
    f.spot = {-20.0f + c.spot_gap, 0.0f};
    f.to_spot = c.to_spot;
    f.pause_entered = true;  // holding already: no anchor to set
    f.ready_ticks = 3;
    f.update(ctx, b, 0);
    EXPECT_EQ(f.ready_ticks, c.ready);
    EXPECT_FALSE(f.done);
  }
}

// The count is raised first and compared afterwards, so 11 before the update becomes 12 and feeds
// within the same tick. A feeder whose own look has a quality of 6 or more holds on to the ball
// until 24.
TEST(FeederAct, FeedsAfterTwelveReadyTicksFromFarOutAndTwentyFourFromAGoodLook) {
  struct Case {
    const char* name;
    Point feeder;
    std::int32_t before;
    bool feeds;
  };
  for (const Case& c : {
           Case{"far out, 11 ticks", {-5.0f, 0.0f}, 10, false},
           Case{"far out, 12 ticks", {-5.0f, 0.0f}, 11, true},
           Case{"a good look, 12 ticks", {30.0f, -3.0f}, 11, false},
           Case{"a good look, 23 ticks", {30.0f, -3.0f}, 22, false},
           Case{"a good look, 24 ticks", {30.0f, -3.0f}, 23, true},
       }) {
    SCOPED_TRACE(c.name);
    FeedCourt court = feed_court(c.feeder, {20.0f, 15.0f});
    World& w = court.w;
    w.ball.state = ball::Held{0};
    View v(w);
    Ctx ctx = v.ctx();
    if (c.feeder[0] > 0.0f) {
      ASSERT_GE(offence::quality(ctx, 0), 6);
    }
    Brain b;
    offence::Feeder f;
    f.receiver = 1;
    f.kind = court.zone;
    ASSERT_LE(f.kind, 4);
    f.spot = {c.feeder[0] + 2.0f, c.feeder[1]};  // walking, within 10 ft: no draws of the pause
    f.to_spot = true;
    f.ready_ticks = c.before;
    f.update(ctx, b, 0);
    EXPECT_EQ(f.ready_ticks, c.before + 1);
    EXPECT_EQ(f.done, c.feeds);
    EXPECT_EQ(f.to_spot, !c.feeds);
    // The tick that feeds takes one draw and a tick that merely counts takes none, which shows
    // that the walk to the spot is free of draws.
    EXPECT_EQ(draws::between(w.generator, v.draws), c.feeds ? 1u : 0u);
    // The feed is not carried out here: update puts a Pass to the receiver on the brain's nodes
    // and marks the feeder done, also ending his walk.
    ASSERT_EQ(b.nodes.size(), c.feeds ? 1u : 0u);
    if (c.feeds) {
      EXPECT_EQ(std::get<offence::Pass>(b.nodes[0].act).target, 1);
    }
  }
}

TEST(FeederAct, EntersItsPauseOnTheTickAfterReachingTheSpot) {
  FeedCourt court = feed_court({-20.0f, 0.0f}, {30.0f, 2.0f});
  World& w = court.w;
  w.ball.state = ball::Held{0};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  offence::Feeder f;
  f.receiver = -1;  // never counts
  // Half a foot away counts as arrived. The first update just clears to_spot; entering the pause
  // is left to the second. The anchor then comes from where he stands, x = -20, not from the spot
  // at -20.5, and no one moves in between because the world isn't stepped.
  f.spot = {-20.5f, 0.0f};
  f.to_spot = true;
  f.update(ctx, b, 0);
  EXPECT_FALSE(f.to_spot);
  EXPECT_FALSE(f.pause_entered);
  f.update(ctx, b, 0);
  EXPECT_TRUE(f.pause_entered);
  EXPECT_EQ(f.pause.anchor, (Point{-20.0f, 0.0f}));
  EXPECT_EQ(f.ready_ticks, 0);
}

// --- The drive ---------------------------------------------------------------------------------------

TEST(DriveAct, APostUpTakesOverAfterThreeDraws) {
  World w = court();
  w.ball.state = ball::Held{1};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  offence::Drive d;
  // Player 1 stands in the paint, so enter flags a post-up without drawing a range. The generator
  // is saved afterwards to keep enter's own draws out of the count; the three that follow match
  // those of PostUp::make.
  d.enter(ctx, b, 1);
  ASSERT_TRUE(d.post_up);
  const rng::Rng before = v.draws;
  d.update(ctx, b, 1);
  EXPECT_TRUE(d.done);
  EXPECT_EQ(draws::between(before, v.draws), 3u);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<offence::PostUp>(b.nodes[0].act));
}

// A check sets the countdown to 6 and the next comes on the tick after it has reached 0. From tick
// 1 it reads 0 on tick 7, so tick 8 checks again.
TEST(DriveAct, ChecksTheLaneEverySeventhTickAndEveryFifthAfterAJuke) {
  // 30 ft out with nobody near: an open lane, no draws.
  World w = ai_court_fixture::court({{0, 6.75f, 0.0f}, {1, -40.0f, 20.0f}});
  w.ball.state = ball::Held{0};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  offence::Drive d = offence::Drive::make(ctx, 0);
  // The range is given by hand because enter, which would draw it, isn't called here.
  d.range = 5.0f;
  const rng::Rng before = v.draws;
  std::vector<int> checks;
  for (int t = 1; t <= 16; ++t) {
    // The press must be in the pad before update, which reads it there. On tick 10 the countdown
    // would have reached 4 anyway, so the next check stays on tick 15 and this loop shows the
    // value alone.
    b.pad.buttons = t == 10 ? 0x10 : 0;  // a juke press on tick 10
    d.update(ctx, b, 0);
    if (d.countdown == 6) checks.push_back(t);
    if (t == 10) {
      EXPECT_EQ(d.countdown, 4u);
    }
  }
  EXPECT_EQ(checks, (std::vector<int>{1, 8, 15}));
  checks.clear();
  d.countdown = 0;
  // Here the press comes on tick 2, when the countdown would go from 6 to 5. It is cut to 4
  // instead, reaches 0 on tick 6, and the next check falls on tick 7 rather than 8.
  for (int t = 1; t <= 12; ++t) {
    b.pad.buttons = t == 2 ? 0x10 : 0;
    d.update(ctx, b, 0);
    if (d.countdown == 6) checks.push_back(t);
  }
  EXPECT_EQ(checks, (std::vector<int>{1, 7}));
  EXPECT_EQ(v.draws, before);
  EXPECT_EQ(d.avoid, 1);
  EXPECT_FALSE(d.done || d.finishing);
}

TEST(DriveAct, APatientDriveDropsAFallenDefenderAndPicksTheNearestStandingOne) {
  World w = ai_court_fixture::court({{0, 10.0f, 0.0f}, {1, 15.0f, 0.0f}, {1, 18.0f, 5.0f}});
  w.ball.state = ball::Held{0};
  w.players[1].action = body::player::Stumbling{};
  View v(w);
  Ctx ctx = v.ctx();
  ASSERT_LT(offence::openness(ctx, 0), 7);
  Brain b;
  offence::Drive d = offence::Drive::make_patient(ctx, 0);
  // The remembered defender is the stumbling man, who at 5 ft is also the nearest. Dropping him
  // and choosing another take separate ticks: the first update leaves -1, the second passes over
  // him for player 2, about 9.4 ft away.
  d.defender = 1;
  d.update(ctx, b, 0);
  EXPECT_EQ(d.defender, -1);
  EXPECT_TRUE(d.patient);
  d.update(ctx, b, 0);
  EXPECT_EQ(d.defender, 2);
  EXPECT_TRUE(d.patient);
  // With no turbo left he holds, backing away from the man within 8 ft.
  World tired = w;
  tired.players[0].turbo = 0.1f;
  tired.players[2].position = {14.0f, 0.0f};
  View tv(tired);
  Ctx tc = tv.ctx();
  Brain tb;
  Brain expected = tb;
  // The copied drive already has player 2 as its defender, so moving him to 4 ft away and emptying
  // the turbo are what lead to the retreat. The heading runs from the opponent to the handler.
  offence::Drive h = d;
  h.update(tc, tb, 0);
  expected.steer(tc, 0, tc.angle_between(2, 0), 3, 1, std::nullopt);
  EXPECT_EQ(tb, expected);
}

// --- The keep-away -------------------------------------------------------------------------------------

TEST(KeepAwayAct, StandsUntilAnOpponentComesWithinTenFeet) {
  World w = ai_court_fixture::court({{0, 0.0f, 5.0f}, {1, 0.0f, 20.0f}});
  w.ball.state = ball::Held{0};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  // A leftover push is put in the pad to show that standing still means clearing the stick, not
  // merely leaving it alone.
  b.pad.magnitude = 38;
  offence::KeepAway k;
  for (int t = 0; t < 5; ++t) k.update(ctx, b, 0);
  EXPECT_EQ(v.draws, w.generator);
  EXPECT_EQ(k.wait, 1);
  EXPECT_EQ(b.pad.magnitude, 0);
}

// The opponent stands within 10 ft in each case, which is what sends the handler off. The new z
// has one of two sizes, 6.625 or three times that, 19.875; its size and sign depend on how wide
// both men are and on which side each stands.
TEST(KeepAwayAct, ANewSpotRoundMidCourtFromTwoDraws) {
  struct Case {
    const char* name;
    float z;
    float them;
    float spot_z;
  };
  for (const Case& c : {
           Case{"wide: stays on his side", 15.0f, 8.0f, 6.625f},
           Case{"wide below", -15.0f, -8.0f, -6.625f},
           Case{"he is wider on my side: cross", 5.0f, 8.0f, -6.625f},
           Case{"he is inside me: go wide", 5.0f, 2.0f, 19.875f},
           Case{"other side: go wide", -5.0f, 2.0f, -19.875f},
       }) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, 0.0f, c.z}, {1, 4.0f, c.them}});
    w.ball.state = ball::Held{0};
    View v(w);
    Ctx ctx = v.ctx();
    Brain b;
    offence::KeepAway k;
    k.update(ctx, b, 0);
    rng::Rng replay = w.generator;
    const std::uint32_t r1 = replay.next_u32();
    const std::uint32_t r2 = replay.next_u32();
    EXPECT_EQ(replay, v.draws);
    EXPECT_EQ(k.wait, 0);
    // The remainder is made signed before 18 is taken off, or a small one would wrap to a huge
    // number. The sum runs from -18 to 24: r1 = 40 and r2 = 11 give 4 - 18 + 3 = -11.
    const auto x =
        static_cast<float>(static_cast<std::int32_t>(r1 % 36) - 18 + static_cast<std::int32_t>(r2 % 8));
    EXPECT_EQ(k.spot, (Point{x, c.spot_z}));
  }
}

TEST(KeepAwayAct, WaitsAtTheSpotForTheSkillScalesTime) {
  World w = ai_court_fixture::court({{0, 0.0f, 5.0f}, {1, 0.0f, 20.0f}});
  w.ball.state = ball::Held{0};
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  offence::KeepAway k;
  // A wait of 0 means he is on his way to the spot; about 0.7 ft from it he counts as there and
  // the wait is set.
  k.wait = 0;
  k.spot = {0.5f, 5.5f};
  k.update(ctx, b, 0);
  // The fraction is cut off, not rounded. A scale value of 1.5 gives 90 ticks and 0.2 gives 12;
  // anything below 3 is replaced by 2, which keeps the wait above the resting value 1.
  const auto expected = static_cast<std::int32_t>(60.0f * skill::value(ctx, 0, 1.5f, 0.8f, 0.6f, 0.2f));
  EXPECT_EQ(k.wait, expected < 3 ? 2 : expected);
  EXPECT_EQ(v.draws, w.generator);
  // Then it counts down to the stand-until-pressed value 1.
  for (std::int32_t t = k.wait; t > 1; --t) k.update(ctx, b, 0);
  EXPECT_EQ(k.wait, 1);
}

// --- The isolation ---------------------------------------------------------------------------------------

TEST(IsoAct, InsideTheArcItRelocatesBeyondIt) {
  World w = ai_court_fixture::court({{0, 16.75f, 0.0f}, {1, -40.0f, 20.0f}});
  w.ball.state = ball::Held{0};
  w.players[0].turbo = 0.0f;
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  offence::Iso iso;
  iso.update(ctx, b, 0);
  EXPECT_EQ(iso.retreat, 60);
  rng::Rng replay = w.generator;
  const std::uint32_t r = replay.next_u32();
  // The margin's draw comes first and the spot's follow. The remainder runs from 0 to 34, so the
  // margin lies between 1.4 and 4.8.
  EXPECT_EQ(iso.margin, 1.4f + static_cast<float>(r % 35) / 10.0f);
  // This view's generator is moved past the margin's draw before spot_in runs, so that it starts
  // where the iso did. The sector passed in is the one the handler already stands in.
  View again(w);
  again.draws = replay;
  Ctx ctx2 = again.ctx();
  EXPECT_EQ(iso.spot, offence::spot_in(ctx2, 0, static_cast<std::uint32_t>(ctx2.sector(0)), false));
  EXPECT_EQ(again.draws, v.draws);
  // Backing out: sprinting straight away from the rim.
  iso.update(ctx, b, 0);
  EXPECT_EQ(iso.retreat, 59);
  EXPECT_NE(b.pad.buttons & 0x2000, 0u);
}

// He stands 25 ft from the hoop in both cases. With a quality of 6 or more he queues one node and
// takes no rest; with an opponent 1.25 ft in front he queues none and rests for 24 ticks.
TEST(IsoAct, AGoodLookFromOutsideQueuesAShotElseItRests) {
  struct Case {
    const char* name;
    Point them;
    bool shoots;
  };
  for (const Case& c : {Case{"open", {-40.0f, 20.0f}, true}, Case{"contested", {13.0f, 0.0f}, false}}) {
    SCOPED_TRACE(c.name);
    World w = ai_court_fixture::court({{0, 11.75f, 0.0f}, {1, c.them[0], c.them[1]}});
    w.ball.state = ball::Held{0};
    w.players[0].turbo = 0.0f;
    View v(w);
    Ctx ctx = v.ctx();
    const std::uint8_t q = offence::quality(ctx, 0);
    if (c.shoots) {
      ASSERT_GE(q, 6);
    } else {
      ASSERT_LT(q, 6);
    }
    Brain b;
    offence::Iso iso;
    iso.update(ctx, b, 0);
    EXPECT_EQ(iso.shot, c.shoots);
    EXPECT_EQ(b.nodes.size(), c.shoots ? 1u : 0u);
    EXPECT_EQ(iso.rest, c.shoots ? 0 : 24);
  }
}

// --- The post-up -----------------------------------------------------------------------------------------

TEST(PostUpAct, ChooseMoveGoesStraightAtTheRimWithNobodyClose) {
  // The opponent is nearly 9 ft away, which is not close, so the power roll isn't made at all and
  // the generator stays where it was.
  World w = ai_court_fixture::court({{0, 28.0f, 4.0f}, {1, 20.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  offence::PostUp u;
  u.choose_move(ctx, 0);
  EXPECT_EQ(v.draws, w.generator);
  EXPECT_EQ(u.heading, ctx.angle_to_hoop(0));
}

TEST(PostUpAct, ChooseMoveTurnsRoundACloseDefenderWhenThePowerRollMisses) {
  for (bool power : {true, false}) {
    SCOPED_TRACE(power ? "power move" : "round him");
    World w = ai_court_fixture::court({{0, 28.0f, 4.0f}, {1, 31.0f, 3.0f}});
    // The seed has to be chosen against k, and k needs a context, so a separate view works it out
    // first. Changing the generator afterwards leaves the players and rules that view was built
    // from as they were.
    View probe(w);
    Ctx pc = probe.ctx();
    const auto k = static_cast<std::int64_t>(skill::value(pc, 0, 0.0f, 50.0f, 100.0f, 100.0f) + 0.5f);
    w.generator = *draws::seeded(
        [&](rng::Rng& g) { return (static_cast<std::int64_t>(g.next_u32() % 100) < k) == power; });
    View v(w);
    Ctx ctx = v.ctx();
    offence::PostUp u;
    u.choose_move(ctx, 0);
    // The power roll costs one draw. When it misses, two more choose the way round him, and the
    // resulting heading must already be wrapped into one turn of 1024 steps.
    EXPECT_EQ(draws::between(w.generator, v.draws), power ? 1u : 3u);
    if (power) {
      EXPECT_EQ(u.heading, ctx.angle_to_hoop(0));
    } else {
      EXPECT_GE(u.heading, 0);
      EXPECT_LT(u.heading, 1024);
    }
  }
}

// One draw settles the mode. From 75 up it is 1 for either skill; below 75 the skill decides, 2 at
// the top of the scale and 0 at the bottom.
TEST(PostUpAct, AvoidModeByTheSkillScale) {
  struct Case {
    const char* name;
    bool strongest;  // k = 100, else k = 0
    bool low;        // a draw below 75
    std::int32_t mode;
  };
  for (const Case& c : {
           Case{"k 100, r below 75", true, true, 2},
           Case{"k 100, r from 75", true, false, 1},
           Case{"k 0, r below 75", false, true, 0},
           Case{"k 0, r from 75", false, false, 1},
       }) {
    SCOPED_TRACE(c.name);
    // A defender in his lane; the ball caught just now, so no juke is called for.
    World w = ai_court_fixture::court({{0, 20.0f, 0.0f}, {1, 25.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    // The skill value is pushed to its ends through the world's state: hard and 20 points behind
    // on one side, easy and 20 points ahead on the other. The assertion further down confirms that
    // this really gives 100 and 0.
    if (c.strongest) {
      w.rules.difficulty = rules::Difficulty::Hard;
      w.story_weight = {1, 1.0f};
      w.goal_scores = {0, 20};
    } else {
      w.rules.difficulty = rules::Difficulty::Easy;
      w.goal_scores = {20, 0};  // far ahead: no catching up
    }
    w.generator = *draws::seeded([&](rng::Rng& g) { return (g.next_u32() % 100 < 75) == c.low; });
    View v(w);
    Ctx ctx = v.ctx();
    ctx.person_team[1] = 1;
    ASSERT_EQ(kovo_base::sat_cast<std::int32_t>(skill::value(ctx, 0, 0.0f, 40.0f, 60.0f, 100.0f) + 0.5f),
              c.strongest ? 100 : 0);
    ASSERT_FALSE(offence::path_open_ignoring(ctx, 0, std::nullopt));
    Brain b;
    EXPECT_EQ(offence::PostUp::avoid_mode(ctx, b, 0), c.mode);
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
  }
}

TEST(PostUpAct, EndsAfter241Ticks) {
  World w = court();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  // A fresh post-up has its own done flag down, so the end comes from the tick count passed in:
  // 240 still runs and 241 ends it.
  Act act = offence::PostUp{};
  EXPECT_FALSE(done(act, ctx, b, 1, 240));
  EXPECT_TRUE(done(act, ctx, b, 1, 241));
}

}  // namespace
}  // namespace handler_acts_test
}  // namespace kovo_sim::ai

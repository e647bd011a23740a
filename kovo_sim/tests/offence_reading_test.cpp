// The offensive readings of the court: the chord of a shoot or trick press, openness, the spots of
// each court zone, the juke and pass-instead tests, on small worlds placed by hand. Draws are
// counted against a copy of the world's generator.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace offence_reading_test {
namespace {

using ai_court_fixture::View;

// Team 0 attacks the hoop at x = +36.75.
constexpr float kHoopX = 36.75f;

World court(const std::vector<ai_court_fixture::Spot>& spots) { return ai_court_fixture::court(spots, 0); }

float distance(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// A level without chords still has to use up one draw, so the draws that follow keep their place
// whatever the level. A second generator with the same seed, advanced once, shows this by
// comparing equal afterwards.
TEST(PickCombo, ListsTheChordsOfALevelAndAlwaysDraws) {
  struct Case {
    std::uint32_t level;
    std::vector<std::uint32_t> chords;  // in table order
  };
  // The chords are built from the four bits of 0x3c000: level 4 holds all of them, level 3 the
  // four ways to leave one out, level 2 the six pairs. The order within a level matters because
  // the draw is an index into it, and level 2 is not in numeric order.
  for (const Case& c : {Case{0, {}}, Case{1, {}}, Case{5, {}}, Case{4, {0x3c000}},
                        Case{3, {0x1c000, 0x2c000, 0x34000, 0x38000}},
                        Case{2, {0xc000, 0x14000, 0x24000, 0x18000, 0x28000, 0x30000}}}) {
    for (std::uint32_t seed : {1u, 7u, 99u}) {
      SCOPED_TRACE(c.level);
      rng::Rng g(seed);
      rng::Rng replay(seed);
      const std::uint32_t d = replay.next_u32();
      const std::uint32_t chord = offence::pick_combo(g, c.level);
      EXPECT_EQ(g, replay);
      // With six chords a draw whose remainder by 6 is 3 must give 0x18000. The empty list is
      // handled first because a remainder by zero is undefined.
      EXPECT_EQ(chord, c.chords.empty() ? 0u : c.chords[d % c.chords.size()]);
    }
  }
}

TEST(Build, WithoutAShootOrTrickPressDrawsNothing) {
  World w = court({{0, 20.0f, 0.0f}, {1, 30.0f, 0.0f}});
  // The view draws from its own copy of the generator, so w.generator stays at the starting point
  // and comparing the two afterwards shows whether anything was drawn.
  View v(w);
  Ctx ctx = v.ctx();
  Brain& brain = w.ai.brains[0];
  brain.pad.buttons = 0x4;
  EXPECT_EQ(offence::build(ctx, brain, 0, 0), 0x4u);
  // The new press is merged into the buttons already on the pad: 0x4 stays, 0x1000 is added and
  // 0x2000 comes with it, which makes 0x3004. The result is also written back to the pad, as the
  // next check shows.
  EXPECT_EQ(offence::build(ctx, brain, 0, 0x1000), 0x3004u);
  EXPECT_EQ(brain.pad.buttons, 0x3004u);
  EXPECT_EQ(v.draws, w.generator);
}

TEST(Build, AFullMeterMakesTheDunkASpecialMoveWithoutADraw) {
  World w = court({{0, 32.0f, 0.0f}, {1, 10.0f, 0.0f}});
  w.ball.state = ball::Held{0};
  w.rules.game_flags[2] = 1;
  w.teams[0].meter = 50000;
  View v(w);
  Ctx ctx = v.ctx();
  // The dunk press 0x80 stays and 0x40000 joins it. None of the chord bits in 0x3c000 appear, as
  // no chord is picked on this path.
  EXPECT_EQ(offence::build(ctx, w.ai.brains[0], 0, 0x80), 0x40080u);
  EXPECT_EQ(v.draws, w.generator);
}

TEST(Build, AnImpossibleDunkBecomesAPassOrTakesATurbo) {
  // 30 ft out: no dunk from there.
  for (const bool pass : {true, false}) {
    World w = court({{0, kHoopX - 30.0f, 0.0f}, {1, 0.0f, 10.0f}});
    w.ball.state = ball::Held{0};
    w.rules.goal = 0;
    w.rules.game_flags[0] = pass ? 1 : 0;
    View v(w);
    Ctx ctx = v.ctx();
    // With the flag set, the dunk press 0x80 is replaced by 0x100; without it the press stays.
    // Both results carry 0x2000. Under goal 0 the same flag also settles mode_pass without a draw,
    // which fits the unchanged generator here.
    EXPECT_EQ(offence::build(ctx, w.ai.brains[0], 0, 0x80), pass ? 0x2100u : 0x2080u);
    EXPECT_EQ(v.draws, w.generator);
  }
}

TEST(Build, ARaisedTrickLevelCarriesIntoTheDunkChord) {
  // A trick rating of 70 and a dunk rating of 90, standing 5 ft from the hoop (a dunk he can make,
  // but no big-dunk spot), in a points match.
  World w = court({{0, kHoopX - 5.0f, 0.0f}, {1, -20.0f, 10.0f}});
  w.ball.state = ball::Held{0};
  w.players[0].ratings[6] = 70.0f / 99.0f;
  w.players[0].ratings[2] = 90.0f / 99.0f;
  // The draw sequence below assumes a dunk that can be made from this spot, so the test stops here
  // if the position or the ratings no longer allow it.
  ASSERT_EQ(w.dunk_on(0, true), 2);
  View probe(w);
  const Ctx probe_ctx = probe.ctx();
  // The raise is a percent draw against this skill value, so the value must be known before a
  // fitting generator can be searched for. It depends on the ratings set above and has to be
  // worked out after them.
  const std::int64_t easy =
      kovo_base::sat_cast<std::int32_t>(skill::value(probe_ctx, 0, 20.0f, 10.0f, 0.0f, 0.0f) + 0.5f);
  // Trick: the try hits and the raise hits; dunk: the try hits.
  const auto g = draws::seeded([&](rng::Rng& r) {
    // This replays the draws in the order build takes them: the first must be below 80, the second
    // below the skill value, and the sixth below 80 again. If build changes its order or its
    // number of draws, this predicate has to change with it.
    const bool trick_try = r.next_u32() % 100 < 80;
    const bool raise = static_cast<std::int64_t>(r.next_u32() % 100) < easy;
    // Skips the turbo, level and chord draws of the trick, whose values don't matter here, so that
    // the next read is the dunk's try.
    for (int k = 0; k < 3; ++k) (void)r.next_u32();
    return trick_try && raise && r.next_u32() % 100 < 80;
  });
  // The search can come back empty, and the next line dereferences its result.
  ASSERT_TRUE(g);
  w.generator = *g;
  View v(w);
  Ctx ctx = v.ctx();
  const std::uint32_t b = offence::build(ctx, w.ai.brains[0], 0, 0x90);
  // The four bits together are the level 4 chord of the PickCombo table. The mask leaves turbo
  // bits out of the comparison, since those depend on draws the search did not fix.
  EXPECT_EQ(b & 0x3c000u, 0x3c000u);
  EXPECT_EQ(b & 0x90u, 0x90u);
  // Trick: try, raise, turbo, level, chord; dunk: try, turbo, level, chord.
  EXPECT_EQ(draws::between(w.generator, v.draws), 9u);
}

TEST(Openness, ReadsTheTablesByHoopAndOpponentDistance) {
  struct Case {
    const char* name;
    float hoop;      // the holder's distance from the hoop
    float opponent;  // the nearest opponent's, beyond him toward mid-court
    std::int32_t open;
  };
  for (const Case& c : {Case{"20 ft out, 5 ft from his man: row 2, column 1", 20.0f, 5.0f, 1},
                        Case{"the band edges belong below: row 0, column 0", 8.0f, 4.0f, 1},
                        Case{"just past them: row 1, column 1", 8.01f, 4.01f, 2},
                        Case{"far out and free", 43.0f, 21.0f, 7}}) {
    SCOPED_TRACE(c.name);
    // For the edge case the subtractions are exact in float, 36.75 - 8 = 28.75 and then 28.75 - 4
    // = 24.75, so the distances fall right on the band edges and not beside them.
    const float x = kHoopX - c.hoop;
    // The second opponent stands 20 ft further back and 20 ft to the side, so the first one is the
    // nearest in every case.
    World w = court({{0, x, 0.0f}, {1, x - c.opponent, 0.0f}, {1, x - c.opponent - 20.0f, 20.0f}});
    w.ball.state = ball::Held{0};
    View v(w);
    const Ctx ctx = v.ctx();
    EXPECT_EQ(offence::openness(ctx, 0), c.open);
  }
}

TEST(Openness, ADefenderIsCoveredAndAManWithNobodyStandingNearIsFree) {
  World w = court({{0, 20.0f, 0.0f}, {1, 21.0f, 0.0f}, {1, 19.0f, 1.0f}});
  w.ball.state = ball::Loose{};
  {
    View v(w);
    const Ctx ctx = v.ctx();
    EXPECT_EQ(offence::openness(ctx, 1), 0);
    EXPECT_LT(offence::openness(ctx, 0), 7);
  }
  // Nobody moves: the opponents are still about 1 ft and 1.4 ft away, but diving men do not count
  // as standing near, so the answer rises to 7.
  for (std::size_t o : {1u, 2u}) w.players[o].action = body::player::Dive{};
  View v(w);
  const Ctx ctx = v.ctx();
  EXPECT_EQ(offence::openness(ctx, 0), 7);
}

TEST(PassTarget, TakesTheOpenestTeamMateInsideTheLineElseTheNearest) {
  // Holder 0; team-mates 1 (open, 20 ft out) and 2 (32 ft out, too far); defender 3 beside 1.
  World w =
      court({{0, 10.0f, 0.0f}, {0, kHoopX - 20.0f, 15.0f}, {0, kHoopX - 32.0f, -5.0f}, {1, 15.0f, 14.0f}});
  w.ball.state = ball::Held{0};
  {
    View v(w);
    const Ctx ctx = v.ctx();
    // Measured from the hoop, team-mate 1 is hypot(20, 15) = 25 ft away and team-mate 2 about 32.4
    // ft, beyond the 31.75 ft line. Team-mate 2 is much nearer to the holder, 7.25 ft against
    // about 16.4 ft, so distance from the holder alone would give the wrong man.
    EXPECT_EQ(offence::pass_target(ctx, 0), 1u);
  }
  // With both beyond 31.75 ft the nearest team-mate answers.
  w.players[1].position = {-10.0f, 0.0f};
  View v(w);
  const Ctx ctx = v.ctx();
  // Team-mate 1 is now 46.75 ft from the hoop and 20 ft from the holder, so the fallback chooses
  // team-mate 2 at 7.25 ft.
  EXPECT_EQ(offence::pass_target(ctx, 0), 2u);
}

TEST(SpotIn, ALongTopSpotLiesOnTheOuterArcAndStaysTwelveFeetFromTheBall) {
  for (std::uint32_t seed : {3u, 4u, 5u, 6u}) {
    World w = court({{0, 0.0f, 0.0f}, {0, 20.0f, 20.0f}, {1, -20.0f, 0.0f}});
    w.generator = rng::Rng(seed);
    w.ball.state = ball::Loose{};
    rng::Rng replay = w.generator;
    // The first draw gives the direction, 512 to 551, and the second the radius in tenths of a
    // foot, 26.25 to 29.65. Swapping the two reads would predict another spot.
    const std::int32_t a = 512 + static_cast<std::int32_t>(replay.next_u32() % 40);
    const float r = 26.25f + static_cast<float>(replay.next_u32() % 35) / 10.0f;
    ASSERT_GE(r, 26.25f);
    ASSERT_LE(r, 29.65f);
    // Direction 532 points straight out from the hoop. The cosine is even, so the absolute
    // difference serves for x and keeps the unsigned argument from wrapping. For z the offset 748
    // turns the cosine into a sine: 532 + 748 = 1280, masked to 256, a quarter turn, gives z = 0.
    const Point free{kHoopX - r * angle::cos1024(static_cast<std::uint32_t>(std::abs(a - 532))),
                     r * angle::cos1024(static_cast<std::uint32_t>(a + 748) & 1023u)};
    {
      View v(w);
      Ctx ctx = v.ctx();
      const Point spot = offence::spot_in(ctx, 0, 2, true);
      EXPECT_EQ(v.draws, replay);
      EXPECT_EQ(spot, free);
    }
    // Team-mate 1 holds the ball 3 ft inside that spot: it moves out to 12 ft from him.
    w.players[1].position = {free[0] - 3.0f, free[1]};
    w.ball.state = ball::Held{1};
    // A new view starts again from the untouched w.generator, so the same free spot is drawn and
    // only the ball holder's distance can change the result.
    View v(w);
    Ctx ctx = v.ctx();
    const Point spot = offence::spot_in(ctx, 0, 2, true);
    EXPECT_NEAR(distance(spot, w.players[1].position), 12.0f, 1e-4f);
    EXPECT_NEAR(spot[1], free[1], 1e-4f);
    // The spot moves straight away from the holder: he is at free x - 3, so it ends at free x + 9
    // with the same z.
    EXPECT_GT(spot[0], free[0]);
  }
}

TEST(SpotIn, AGoodLongShooterIsSentLongAfterOneUnusedDraw) {
  for (std::uint32_t zone = 0; zone <= 4; ++zone) {
    SCOPED_TRACE(zone);
    World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
    w.players[0].ratings[1] = 0.75f;
    w.ball.state = ball::Loose{};
    View v(w);
    Ctx ctx = v.ctx();
    const Point spot = offence::spot_in(ctx, 0, zone, false);
    // One draw goes to the question of a long spot and two to the spot itself, although the caller
    // did not ask for a long one.
    EXPECT_EQ(draws::between(w.generator, v.draws), 3u);

    // Dropping one draw from a copy of the world and asking for a long spot outright must lead to
    // the same place, which shows that the extra draw comes first and has no effect on the spot.
    World after = w;
    (void)after.generator.next_u32();
    View a(after);
    Ctx long_ctx = a.ctx();
    EXPECT_EQ(offence::spot_in(long_ctx, 0, zone, true), spot);
  }
}

TEST(SpotIn, ThePaintSidesDrawTheirNearOrFarCircle) {
  for (std::uint32_t seed : {11u, 12u, 13u, 14u}) {
    for (std::uint32_t zone : {5u, 6u}) {
      World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
      w.generator = rng::Rng(seed);
      w.ball.state = ball::Loose{};
      rng::Rng replay = w.generator;
      // The first draw picks the circle, the second the distance from its centre. The third is
      // only consumed here, because the check below measures distance and not direction.
      const bool near = replay.next_u32() % 2 == 0;
      const std::uint32_t d1 = replay.next_u32();
      (void)replay.next_u32();
      View v(w);
      Ctx ctx = v.ctx();
      const Point spot = offence::spot_in(ctx, 0, zone, true);
      EXPECT_EQ(v.draws, replay);
      const Point centre{near ? 34.05f : 26.05f, (near ? 9.0f : 8.0f) * (zone == 5 ? -1.0f : 1.0f)};
      // The distance goes in quarter feet from 0 to 1.75: a remainder of 5 puts the spot 1.25 ft
      // from the centre. Zone 5 has its centres at negative z, zone 6 at positive z.
      EXPECT_NEAR(distance(spot, centre), static_cast<float>(d1 % 8) * 0.25f, 1e-4f);
    }
  }
}

TEST(LongSpot, AFullMeterDecidesWithoutADraw) {
  World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
  w.rules.game_flags[2] = 1;
  w.teams[0].meter = 50000;
  rng::Rng g = w.generator;
  View v(w);
  const Ctx ctx = v.ctx();
  EXPECT_TRUE(offence::long_spot(ctx, g, 0));
  EXPECT_EQ(g, w.generator);
  w.teams[0].meter = 49999;
  // One point short of 50000 the answer comes from a percent draw. The halving is in whole
  // numbers, 49 / 2 = 24, so the limit is 74. The context was built before the meter changed and
  // still sees the new value, as it reads the live world.
  EXPECT_EQ(offence::long_spot(ctx, g, 0), rng::Rng(w.generator).next_u32() % 100 < 74);  // 49 / 2 + 50
  EXPECT_EQ(draws::between(w.generator, g), 1u);
}

// A holder 10 ft from the hoop with a defender 3 ft in front of him, held for 10 ticks.
World juke_court() {
  // The ten held ticks are not part of the world. The test sets them in the context, so another
  // user of this world must do the same.
  World w = court({{0, kHoopX - 10.0f, 0.0f}, {1, kHoopX - 7.0f, 0.0f}});
  w.ball.state = ball::Held{0};
  w.rules.shot_clock_on = 1;
  w.shot_clock = 10.0f;
  return w;
}

TEST(ShouldJuke, JukesACloseDefenderUnlessTheClockOrHisStateSaysNo) {
  struct Case {
    const char* name;
    void (*change)(World&, Ctx&);
    bool juke;
  };
  for (const Case& c : {
           Case{"a close defender", [](World&, Ctx&) {}, true},
           Case{"3.9 s on the clock", [](World&w, Ctx&) { w.shot_clock = 3.9f; }, false},
           Case{"4 s on the clock", [](World&w, Ctx&) { w.shot_clock = 4.0f; }, true},
           Case{"a clock that is off", [](World&w, Ctx&) { w.rules.shot_clock_on = 0, w.shot_clock = 1.0f; },
                true},
           Case{"a person plays his team", [](World&, Ctx&ctx) { ctx.person_team[0] = 1; }, false},
           Case{"the ball just caught", [](World&, Ctx&ctx) { ctx.game.held_ticks = 4; }, false},
           Case{"no turbo", [](World&w, Ctx&) { w.players[0].turbo = 0.2f; }, false},
           Case{"in the air", [](World&w, Ctx&) { w.players[0].height = 0.5f; }, false},
           Case{"a hold state with its top bit", [](World&w, Ctx&) { w.players[0].hold_state = 255; }, false},
           Case{"the defender far off",
                [](World&w, Ctx&) {
                  w.players[1].position = {0.0f, 20.0f};
                },
                false},
       }) {
    SCOPED_TRACE(c.name);
    World w = juke_court();
    View v(w);
    Ctx ctx = v.ctx();
    ctx.game.held_ticks = 10;
    // The change runs after the context exists and after the default held ticks are set, because
    // some cases alter the world and others the context. Earlier, the ball-just-caught case would
    // be overwritten.
    c.change(w, ctx);
    EXPECT_EQ(offence::should_juke(ctx, 0, {kHoopX, 0.0f}), c.juke);
    EXPECT_EQ(v.draws, w.generator);
  }
}

TEST(ModePass, DecidesByTheGoalAndTheClock) {
  World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
  // Special-move goal with a full meter: never, without a draw.
  w.rules.goal = 2;
  w.rules.game_flags[2] = 1;
  w.teams[0].meter = 50000;
  rng::Rng g = w.generator;
  View v(w);
  const Ctx ctx = v.ctx();
  EXPECT_FALSE(offence::mode_pass(ctx, g, 0));
  EXPECT_EQ(g, w.generator);
  // Otherwise a percent draw against 80.
  w.teams[0].meter = 0;
  EXPECT_EQ(offence::mode_pass(ctx, g, 0), rng::Rng(w.generator).next_u32() % 100 < 80);
  EXPECT_EQ(draws::between(w.generator, g), 1u);
  // Under 5 s on the clock: never.
  w.rules.shot_clock_on = 1;
  w.shot_clock = 64.5f;  // 4 s modulo 60
  EXPECT_FALSE(offence::mode_pass(ctx, g, 0));
  // The points goal reads the game-type-2 flag.
  w.rules.shot_clock_on = 0;
  w.rules.goal = 0;
  w.rules.game_flags[0] = 1;
  EXPECT_TRUE(offence::mode_pass(ctx, g, 0));
  w.rules.game_flags[0] = 0;
  EXPECT_FALSE(offence::mode_pass(ctx, g, 0));
  // Still one draw in total, the one against 80, so the three later calls were settled by the
  // clock or the flag alone.
  EXPECT_EQ(draws::between(w.generator, g), 1u);
}

TEST(OnBaseline, BehindTheLineOrFacingAlongIt) {
  struct Case {
    const char* name;
    float x;
    float z;
    float ball_x;
    bool on;
  };
  // The last two cases both have the ball behind the line and the player in front of it. They
  // differ in his distance from the hoop, about 12.1 ft against 5.2 ft, with 8 ft as the limit.
  for (const Case& c : {Case{"in front of the line", 30.0f, 10.0f, 30.0f, false},
                        Case{"past the line near the hoop", 35.5f, 4.0f, 30.0f, true},
                        Case{"behind the board, off to the side", 41.0f, 10.0f, 41.0f, true},
                        Case{"in front with the ball behind the line", 30.0f, 10.0f, 37.0f, false},
                        Case{"in front within 8 ft, the ball behind the line", 32.0f, 2.0f, 37.0f, true}}) {
    SCOPED_TRACE(c.name);
    World w = court({{0, c.x, c.z}, {1, -20.0f, 0.0f}});
    w.ball.position[0] = c.ball_x;
    View v(w);
    EXPECT_EQ(offence::on_baseline(v.ctx(), 0, -2.0f, 80.0f), c.on);
  }
  World w = court({{0, 0.0f, 0.0f}, {1, 0.0f, 0.0f}});
  View v(w);
  const Ctx ctx = v.ctx();
  // Both players stand on the same point, so the answer depends on the team: the two directions
  // are 512 steps, half a turn, apart.
  EXPECT_EQ(offence::off_baseline(ctx, 0), 256);
  EXPECT_EQ(offence::off_baseline(ctx, 1), 768);
}

TEST(ShouldPass, PassesOverAJumpingDefenderInFront) {
  // Shooter 0 in the air 15 ft out; opponent 1 jumping 3 ft in front of him.
  const auto make = [] {
    World w = court({{0, kHoopX - 15.0f, 0.0f}, {1, kHoopX - 12.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    w.players[0].action = body::player::Shooting{};
    // A height of 0.5 counts as in the air for should_juke, but the case below with that height is
    // refused here as still on the floor, so the shooter starts well above it.
    w.players[0].height = 2.0f;
    w.players[1].action = body::player::Jumping{};
    w.ball.position = {kHoopX - 15.0f, 8.0f, 0.0f};
    return w;
  };
  struct Case {
    const char* name;
    void (*change)(World&);
    bool pass;
  };
  for (const Case& c :
       {Case{"a jumping defender in front", [](World&) {}, true},
        Case{"a special-move shot",
             [](World& w) { w.players[0].action = body::player::Shooting{.brevanto = 1}; }, false},
        Case{"on the floor", [](World& w) { w.players[0].height = 0.5f; }, false},
        Case{"the defender stands", [](World& w) { w.players[1].action = body::player::None{}; }, false},
        Case{"the defender behind him",
             [](World& w) {
               // He is still 3 ft from the shooter, at 18 ft from the hoop instead of 12, so only
               // the side he stands on has changed.
               w.players[1].position = {kHoopX - 18.0f, 0.0f};
             },
             false},
        Case{"the ball above the defender", [](World& w) { w.ball.position[1] = 30.0f; }, false}}) {
    SCOPED_TRACE(c.name);
    World w = make();
    c.change(w);
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(offence::should_pass(ctx, 0, false), c.pass);
  }
}

}  // namespace
}  // namespace offence_reading_test
}  // namespace kovo_sim::ai

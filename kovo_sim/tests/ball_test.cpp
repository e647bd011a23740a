/*
 * Steps a ball through floor, wall, hoop, net and body contacts and compares its position,
 * velocity, spin and flags with worked values. The early tests call step directly and read its
 * per-tick result; the shot and pass tests go through fly and fly_pass_with, which also decide
 * when a flight ends. The forecast tests look ahead from a ball that must stay unchanged, and the
 * self-toss tests check a separate solver for the moment of the bounce. Ball velocities are in
 * feet per second but spin is in radians per tick, and the self-toss solver takes gravity per tick
 * squared. Loops that wait for an event have a tick cap, so a missed event fails an expectation
 * instead of hanging.
 */
#include "kovo_sim/ball/ball.hpp"

#include <bit>
#include <cmath>
#include <ostream>

#include "kovo_sim/ball/self_toss.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ball {
namespace ball_test {
namespace {

using V3 = std::array<float, 3>;
using Hoops = std::array<std::array<float, 3>, 2>;

// One sixtieth of a second. Gravity of 40.5 ft/s² over one such tick is the 0.675 ft/s that the
// tests subtract by hand.
constexpr float kTick = 0.016666668f;
constexpr float kHoopPlane = 11.91355f;
const Hoops kHoops{{{36.75f, kHoopPlane, 0.0f}, {-36.75f, kHoopPlane, 0.0f}}};
const StepOptions kPlain{};

// Sets the airborne flag itself, because a default ball counts as resting on the floor. The other
// fields keep their defaults, among them under_rim, which starts true and matters in the hoop
// tests.
Ball flying(V3 position, V3 velocity) {
  Ball b;
  b.position = position;
  b.velocity = velocity;
  b.airborne = true;
  return b;
}

// Thrower and receiver are fixed and differ from each other; only the target changes how the
// flights below behave.
PassFlight pass_to(PassTarget target) {
  PassFlight p;
  p.target = target;
  p.thrower = 1;
  p.receiver = 2;
  return p;
}

// --- Floor, gravity and walls ---------------------------------------------------------------------

TEST(BallFloor, DroppedBallBouncesAtFourFifthsAndComesToRest) {
  // The fall of about 5.5 ft reaches the floor at roughly 21 ft/s. Each bounce keeps 0.8 of the
  // speed, so the rebounds run near 17, 13.6, 10.9, 8.7 and 7 ft/s, all above the settling limit.
  // That makes five bounces a loose lower bound.
  Ball b = flying({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  int bounces = 0;
  float last_speed_in = 0.0f;
  for (int t = 0; t < 600 && b.airborne; ++t) {
    const float vy_in = b.velocity[1] - 0.675f;  // the fall speed this tick reaches before any contact
    const StepResult r = b.step(kHoops, kPlain);
    if (!r.floor_contact) continue;
    EXPECT_EQ(b.position[1], b.radius);
    // A contact that leaves the ball airborne was a bounce; one that clears the flag settled it.
    // An impact of 4.21875 ft/s is the border, since 0.8 of it is 3.375.
    if (b.airborne) {
      EXPECT_NEAR(b.velocity[1], -0.8f * vy_in, 1e-3f);
      ++bounces;
    } else {
      // The last bounce is at most 0.05625 ft per tick (3.375 ft/s) and settles the ball.
      EXPECT_LE(-0.8f * vy_in, 3.375f + 1e-3f);
      EXPECT_EQ(b.velocity[1], 0.0f);
    }
    last_speed_in = vy_in;
  }
  EXPECT_GE(bounces, 5);
  EXPECT_LT(last_speed_in, 0.0f);
  EXPECT_FALSE(b.airborne);
  EXPECT_EQ(b.spin, 0.0f);
  // At rest it stays put.
  const StepResult r = b.step(kHoops, kPlain);
  // A resting ball reports floor contact on its ticks too, so floor_contact alone does not mean
  // that a bounce just happened.
  EXPECT_TRUE(r.floor_contact);
  EXPECT_EQ(b.position[1], b.radius);
  EXPECT_EQ(b.velocity, (V3{0.0f, 0.0f, 0.0f}));
}

TEST(BallFlight, ThrowFollowsTheParabolaAndArrivesOnTime) {
  Ball b;
  const V3 from{-10.0f, 5.0f, 3.0f};
  const V3 to{8.0f, 9.0f, -4.0f};
  const float time = 1.25f;
  // The throw picks the velocity that reaches the target on time. Here the rise is (9 - 5) / 1.25
  // + 20.25 x 1.25 = 28.5125 ft/s, and 1.25 s is the 75 ticks of the loop below.
  b.throw_(from, to, pass_to(ToReceiver{}), time);
  EXPECT_TRUE(std::holds_alternative<Pass>(b.state));
  EXPECT_EQ(b.flight_time, (V3{time, time, time}));
  // Radians per tick: a full turn takes 30 ticks, so the ball turns twice a second.
  EXPECT_FLOAT_EQ(b.spin, 0.20943953f);
  const float u = b.velocity[1];
  for (int t = 1; t <= 75; ++t) {
    const StepResult r = b.step(kHoops, kPlain);
    EXPECT_FALSE(r.floor_contact || r.hoop_contact);
    const float s = static_cast<float>(t) / 60.0f;
    // The step must add the half-gravity term to the position. Moving by the end-of-tick velocity
    // alone would fall 20.25 x 1.25 / 60, about 0.42 ft, short by tick 75, far outside this
    // tolerance.
    EXPECT_NEAR(b.position[1], from[1] + u * s - 20.25f * s * s, 2e-4f) << "tick " << t;
  }
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.position[i], to[i], 2e-4f) << "axis " << i;
}

TEST(BallFlight, GlassPassSpinsTheOtherWayAndBouncesClean) {
  Ball a;
  Ball g;
  const V3 v{12.0f, 10.0f, 5.0f};
  a.throw_with_velocity({0.0f, 6.0f, 0.0f}, v, pass_to(ToReceiver{}), 1.0f);
  g.throw_with_velocity({0.0f, 6.0f, 0.0f}, v, pass_to(ToGlass{}), 1.0f);
  EXPECT_FALSE(a.clean_bounce);
  EXPECT_TRUE(g.clean_bounce);
  // The same velocity gives the same axis with its sign turned, so the target alone decides the
  // direction of spin.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.spin_axis[i], -a.spin_axis[i]);
  EXPECT_EQ(g.velocity, v);

  // Both thrown flat into the backboard of hoop 0, across and with backspin: the glass pass meets
  // the board's face cleanly, losing nothing sideways, and is clean no more; the ordinary pass
  // grips the board and leaves it with less sideways speed.
  const V3 from{35.0f, 13.0f, 0.5f};
  const V3 at{30.0f, 0.675f, 6.0f};  // the fall over one tick cancels the rise: level at the board
  a.throw_with_velocity(from, at, pass_to(ToReceiver{}), 1.0f);
  g.throw_with_velocity(from, at, pass_to(ToGlass{}), 1.0f);
  StepResult ra, rg;
  // The ball has about 2.5 ft to cover at half a foot a tick, so it meets the board near the sixth
  // tick and ten are enough. Each ball has its own loop that ends at its own contact, so the
  // velocities below are those right after the bounce, before another tick of flight changes them.
  for (int t = 0; t < 10 && !rg.board_contact; ++t) rg = g.step(kHoops, kPlain);
  for (int t = 0; t < 10 && !ra.board_contact; ++t) ra = a.step(kHoops, kPlain);
  ASSERT_TRUE(rg.board_contact);
  ASSERT_TRUE(ra.board_contact);
  EXPECT_FALSE(g.clean_bounce);
  EXPECT_LT(g.velocity[0], -20.0f);  // back off the glass at about 3/4 of its speed
  EXPECT_EQ(g.velocity[2], at[2]);   // untouched sideways
  EXPECT_LE(g.position[0], 38.0f - g.radius + 1e-4f);
  EXPECT_LT(a.velocity[0], 0.0f);
  EXPECT_LT(std::fabs(a.velocity[2]), std::fabs(at[2]) - 0.5f);  // friction took some of it
}

// A shot off the front of the rim, pinned bit for bit: every tick's position, velocity, spin axis
// and spin and the step's contacts feed one FNV-1a hash, and the last tick is pinned in full. The
// ball meets the rim, drops to the floor and bounces on; any change in an operation's order or
// rounding shows here.
TEST(BallFlight, ReboundOffTheRimIsPinnedBitForBit) {
  // The ball is in the Shot state but has no shot record, and step is called instead of fly, so no
  // shot outcome can end the flight during the 240 ticks.
  Ball b;
  b.state = Shot{};
  b.airborne = true;
  b.position = {30.0f, 7.5f, 1.25f};
  b.velocity = {20.5f, 21.0f, -4.5f};
  b.spin_axis = {0.0f, 0.0f, 1.0f};
  b.spin = 0.15f;
  std::uint64_t h = 0xcbf29ce484222325ull;
  // Feeds the low byte first by shifting, so the hash does not depend on the byte order of the
  // machine.
  const auto mix = [&h](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      h ^= (v >> (8 * k)) & 0xFFu;
      h *= 0x100000001b3ull;
    }
  };
  // Contact flags last for one step only, so they are gathered here over the whole flight.
  StepResult seen{};
  for (int t = 0; t < 240; ++t) {
    const StepResult r = b.step(kHoops, kPlain);
    seen.rim_touched = seen.rim_touched || r.rim_touched;
    seen.board_contact = seen.board_contact || r.board_contact;
    seen.floor_contact = seen.floor_contact || r.floor_contact;
    // The order in which values are mixed is part of the pinned hash. Reordering these lines, or
    // adding a value, changes the hash even when the ball flies exactly as before.
    for (const float v : b.position) mix(std::bit_cast<std::uint32_t>(v));
    for (const float v : b.velocity) mix(std::bit_cast<std::uint32_t>(v));
    for (const float v : b.spin_axis) mix(std::bit_cast<std::uint32_t>(v));
    mix(std::bit_cast<std::uint32_t>(b.spin));
    // One bit per flag keeps combinations apart: a floor bounce that leaves the ball in the air
    // gives 8 + 32 = 40.
    mix((r.hoop_contact ? 1u : 0u) | (r.board_contact ? 2u : 0u) | (r.rim_touched ? 4u : 0u) |
        (r.floor_contact ? 8u : 0u) | (r.scored ? 16u : 0u) | (b.airborne ? 32u : 0u));
  }
  // Checked apart from the hash, so that a failure also tells whether the flight still reaches the
  // rim and the floor at all.
  EXPECT_TRUE(seen.rim_touched);
  EXPECT_TRUE(seen.floor_contact);
  EXPECT_EQ(h, 0x5c11b331d2bc11f0ull) << std::hex << h;
  const auto bits = [](const V3& v) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(v[0]),
                                        std::bit_cast<std::uint32_t>(v[1]),
                                        std::bit_cast<std::uint32_t>(v[2])};
  };
  // Compared as bit patterns, which also tells 0.0 from -0.0 and catches a change in the last bit
  // that a float tolerance would let pass.
  EXPECT_EQ(bits(b.position), (std::array<std::uint32_t, 3>{0x4041aaa0, 0x3ef00000, 0xc0500d15}));
  EXPECT_EQ(bits(b.velocity), (std::array<std::uint32_t, 3>{0xc104adba, 0x41643343, 0xbf31b2c9}));
}

// The test reads only part of the expected values: the height in position_after is ignored, and
// velocity_after says just whether a component is zero. The 1 in the last case therefore means
// "still moving", not 1 ft/s.
struct WallCase {
  const char* name;
  V3 position;
  V3 velocity;
  V3 position_after;
  V3 velocity_after;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes.
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class BallWalls : public testing::TestWithParam<WallCase> {};

TEST_P(BallWalls, StopAtTheWallOnlyWhenMovingIntoIt) {
  const WallCase& c = GetParam();
  Ball b;
  b.position = c.position;
  b.velocity = c.velocity;
  b.step(kHoops, kPlain);
  EXPECT_NEAR(b.position[0], c.position_after[0], 1e-5f);
  EXPECT_NEAR(b.position[2], c.position_after[2], 1e-5f);
  EXPECT_EQ(b.velocity[0] == 0.0f, c.velocity_after[0] == 0.0f);
  EXPECT_EQ(b.velocity[2] == 0.0f, c.velocity_after[2] == 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BallWalls,
    testing::Values(
        WallCase{"into plus x", {41.9f, kRadius, 0.0f}, {12.0f, 0.0f, 0.0f}, {42.0f, 0, 0.0f}, {0, 0, 0}},
        WallCase{"into minus x", {-41.9f, kRadius, 5.0f}, {-12.0f, 0.0f, 0.0f}, {-42.0f, 0, 5.0f}, {0, 0, 0}},
        WallCase{"into plus z", {3.0f, kRadius, 26.4f}, {0.0f, 0.0f, 12.0f}, {3.0f, 0, 26.5f}, {0, 0, 0}},
        WallCase{
            "away from plus x", {42.0f, kRadius, 0.0f}, {-12.0f, 0.0f, 0.0f}, {41.8f, 0, 0.0f}, {1, 0, 0}}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Parameterized test names may hold only letters, digits and underscores, so "into plus x"
      // becomes "into_plus_x". The cast is needed because isalnum is undefined for negative char
      // values.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(BallFloor, SlidingBallTurnsToRollingAtThreeFifthsOfItsSpeed) {
  Ball b;
  b.velocity = {20.0f, 0.0f, 0.0f};
  float last = b.velocity[0];
  for (int t = 0; t < 40; ++t) {
    const StepResult r = b.step(kHoops, kPlain);
    EXPECT_TRUE(r.floor_contact);
    EXPECT_FALSE(b.airborne);
    EXPECT_EQ(b.position[1], b.radius);
    // Friction may slow the slide but must not push the ball back up to a higher speed on any
    // tick.
    EXPECT_LE(b.velocity[0], last);
    last = b.velocity[0];
  }
  // Friction slows the slide and spins the ball up until it rolls (a hollow ball: 3/5 of the
  // start speed); rolling, it keeps its speed. The axis lies along -z for a ball running along +x.
  EXPECT_NEAR(b.velocity[0], 12.0f, 0.05f);
  // The rolling condition: the surface moves as far in a tick as the centre does. At 12 ft/s both
  // are 0.2 ft.
  EXPECT_NEAR(b.spin * b.radius, b.velocity[0] * kTick, 1e-3f);
  EXPECT_NEAR(b.spin_axis[2], -1.0f, 1e-4f);
}

// --- The hoop ------------------------------------------------------------------------------------

TEST(BallHoop, CannotRiseUpThroughTheHoopUntilItHasGoneDownThroughIt) {
  // Unhindered, the tick would lift the ball by about 0.194 ft to 11.994, above the hoop plane at
  // 11.91355. It is stopped just under the plane instead and loses its upward speed.
  Ball b = flying({36.75f, 11.8f, 0.0f}, {0.0f, 12.0f, 0.0f});
  ASSERT_TRUE(b.under_rim);
  StepResult r = b.step(kHoops, kPlain);
  EXPECT_EQ(b.position[1], 11.870325f);
  EXPECT_EQ(b.velocity[1], 0.0f);
  EXPECT_FALSE(r.scored);

  // Once it has gone down through the hoop it may come back up through it.
  b = flying({36.75f, 11.95f, 0.0f}, {0.0f, -6.0f, 0.0f});
  // The tick takes the ball from 11.95 to about 11.844, across the plane, which scores and clears
  // under_rim. The rise afterwards depends on that cleared flag.
  r = b.step(kHoops, kPlain);
  ASSERT_TRUE(r.scored);
  EXPECT_FALSE(b.under_rim);
  b.in_net = false;  // as if the net had let it go
  b.velocity = {0.0f, 12.0f, 0.0f};
  r = b.step(kHoops, kPlain);
  EXPECT_GT(b.position[1], kHoopPlane);
  EXPECT_GT(b.velocity[1], 0.0f);
}

TEST(BallHoop, DropThroughScoresAndTheNetCatchesItOnce) {
  // Slightly off the axis so that the funnel wall is met above its bottom.
  Ball b = flying({36.85f, 12.2f, 0.0f}, {0.0f, -6.0f, 0.0f});
  b.spin = 0.2f;
  b.spin_axis = {0.0f, 0.0f, 1.0f};
  bool scored = false;
  int caught = 0;
  for (int t = 0; t < 40; ++t) {
    // The state before the step is kept because the catch shows only as in_net going from true to
    // false, and the slowed velocity is worked out from the velocity before that tick.
    const bool in_net = b.in_net;
    const V3 before = b.velocity;
    const StepResult r = b.step(kHoops, kPlain);
    scored = scored || r.scored;
    if (r.scored) {
      EXPECT_TRUE(b.in_net);
      EXPECT_FALSE(b.under_rim);
    }
    if (in_net && !b.in_net) {
      ++caught;
      // A tenth of the velocity the tick reached, a quarter of the spin.
      EXPECT_NEAR(b.velocity[1], (before[1] - 0.675f) * 0.1f, 1e-4f);
      EXPECT_NEAR(b.spin, 0.05f, 1e-6f);
      EXPECT_TRUE(b.airborne);
      // The funnel narrows in a straight line from 0.75 ft less the ball's radius at the top to
      // nothing at 10.5 ft. Halfway up, near 11.23 ft, the centre may be half of that top distance
      // off the axis; the ball must end up on this wall.
      const float wall = (0.75f - b.radius) * (b.position[1] - 10.5f) / 1.4567747f;
      EXPECT_NEAR(std::fabs(b.position[0] - 36.75f), wall, 1e-5f);
    }
  }
  EXPECT_TRUE(scored);
  EXPECT_EQ(caught, 1);
}

TEST(BallHoop, SoftNetKeepsHalfAndABallBelowTheNetIsCentred) {
  Ball b = flying({36.95f, 10.3f, 0.1f}, {0.0f, -10.0f, 0.0f});
  // Set by hand, because a ball that starts below the net never crosses the hoop plane to enter
  // it. At 10.3 ft it is already under the net's bottom, so it is lifted to 10.5 and put on the
  // axis.
  b.in_net = true;
  b.soft_net = true;
  b.step(kHoops, kPlain);
  EXPECT_FALSE(b.in_net);
  EXPECT_EQ(b.position[0], 36.75f);
  EXPECT_EQ(b.position[2], 0.0f);
  EXPECT_EQ(b.position[1], 10.5f);
  EXPECT_NEAR(b.velocity[1], (-10.0f - 0.675f) * 0.5f, 1e-4f);
}

TEST(BallHoop, ForecastDropThroughKeepsUnderRim) {
  Ball b = flying({36.75f, 12.0f, 0.0f}, {0.0f, -6.0f, 0.0f});
  StepOptions predict;
  predict.predict = true;
  // The tick crosses the plane, from 12.0 to about 11.894, and reports the score, but with predict
  // set the flag that a real drop-through clears stays as it was.
  const StepResult r = b.step(kHoops, predict);
  EXPECT_TRUE(r.scored);
  EXPECT_TRUE(b.under_rim);
}

TEST(BallHoop, BallIntoTheBoardBouncesBack) {
  Ball b = flying({37.2f, 13.0f, 0.0f}, {30.0f, 0.0f, 0.0f});
  StepResult r;
  int t = 0;
  // The ball starts between the rim and the board at 0.5 ft a tick, so the contact must be
  // reported as the board's and not the rim's.
  for (; t < 10 && !r.board_contact; ++t) r = b.step(kHoops, kPlain);
  ASSERT_TRUE(r.board_contact);
  EXPECT_TRUE(r.hoop_contact);
  EXPECT_FALSE(r.rim_touched);
  EXPECT_LT(b.velocity[0], -15.0f);
  EXPECT_LE(b.position[0], 38.0f - b.radius + 1e-4f);
}

TEST(BallHoop, BallOntoTheFrontOfTheRimTouchesIt) {
  // Straight down onto the front of the rim (the side toward mid-court).
  Ball b = flying({36.75f - 0.793225f, 13.0f, 0.0f}, {0.0f, -8.0f, 0.0f});
  bool touched = false;
  for (int t = 0; t < 20 && !touched; ++t) {
    const StepResult r = b.step(kHoops, kPlain);
    // The loop ends at the first touch, so the upward velocity is read on the very tick of the
    // bounce.
    touched = r.rim_touched;
    if (touched) {
      EXPECT_TRUE(r.hoop_contact);
      EXPECT_FALSE(r.board_contact);
      EXPECT_GT(b.velocity[1], 0.0f);  // it bounced up
    }
  }
  EXPECT_TRUE(touched);
}

TEST(BallHoop, NoRimLetsTheBallFallThroughTheRim) {
  Ball b = flying({36.75f - 0.793225f, 13.0f, 0.0f}, {0.0f, -8.0f, 0.0f});
  StepOptions no_rim;
  no_rim.no_rim = true;
  // With the rim in place this same start bounces. Free fall for 20 ticks covers about 4.9 ft,
  // from 13 to about 8.1, so ending below 11 shows that nothing held the ball up.
  for (int t = 0; t < 20; ++t) EXPECT_FALSE(b.step(kHoops, no_rim).rim_touched);
  EXPECT_LT(b.position[1], 11.0f);
}

// --- Shot and pass flights --------------------------------------------------------------------------

ShotFlight shot(bool make, std::uint8_t level) {
  // The outcome is given in the record before the ball flies. The shooter's number is read back
  // from the record that fly returns at the end.
  ShotFlight s;
  s.shooter = 3;
  s.hoop = 0;
  s.points = 2;
  s.level = level;
  s.make = make;
  return s;
}

// Dropped from 14 ft on the axis at 3 ft/s, the ball crosses the hoop plane on about tick 16. The
// flight time passed in decides whether that crossing or the clock could come first; both callers
// leave the crossing first.
Ball shot_ball(const ShotFlight& s, float time) {
  Ball b = flying({36.75f, 14.0f, 0.0f}, {0.0f, -3.0f, 0.0f});
  b.state = Shot{};
  b.shot = s;
  b.flight_time = {time, time, time};
  return b;
}

TEST(BallShot, MadeShotEndsWhenItGoesDownThroughTheHoop) {
  Ball b = shot_ball(shot(true, 0), 3.0f);
  ShotEnd end;
  int t = 0;
  // The result carries no shot until the flight ends. It then hands over the record, which the
  // ball itself no longer holds.
  for (; t < 60 && !end.shot.has_value(); ++t) end = b.fly(kHoops, false);
  ASSERT_TRUE(end.shot.has_value());
  EXPECT_TRUE(end.made);
  EXPECT_EQ(end.shot->shooter, 3u);
  EXPECT_FALSE(b.shot.has_value());
  EXPECT_TRUE(std::holds_alternative<Loose>(b.state));
  EXPECT_LT(b.position[1], kHoopPlane);
}

TEST(BallShot, ShotOfTheOddsMissFliesOnAndEndsMissed) {
  Ball b = shot_ball(shot(false, 0), 0.5f);
  ShotEnd end;
  int t = 0;
  for (; t < 60 && !end.shot.has_value(); ++t) end = b.fly(kHoops, false);
  ASSERT_TRUE(end.shot.has_value());
  EXPECT_FALSE(end.made);
  // The counter is raised after the call that ended the shot, so it equals the number of ticks
  // flown. Crossing the plane near tick 16 did not end this miss; 0.5 s x 60 = 30 ticks did.
  EXPECT_EQ(t, 30);  // its half second of flight
  EXPECT_FALSE(b.rebound);
}

TEST(BallShot, SpecialShotOfLevelTwoCountsWhenItsTimeRunsOut) {
  // The ball is far from both hoops and its 0.05 s last three ticks, so the make can come only
  // from the record. The ball is then sent straight down at 8 ft/s.
  Ball b = flying({20.0f, 14.0f, 10.0f}, {0.0f, 2.0f, 0.0f});
  b.state = Shot{};
  b.shot = shot(true, 2);
  b.flight_time = {0.05f, 0.05f, 0.05f};
  ShotEnd end;
  for (int t = 0; t < 10 && !end.shot.has_value(); ++t) end = b.fly(kHoops, false);
  ASSERT_TRUE(end.shot.has_value());
  EXPECT_TRUE(end.made);
  EXPECT_EQ(b.velocity, (V3{0.0f, -8.0f, 0.0f}));
  EXPECT_FALSE(b.rebound);
  EXPECT_TRUE(std::holds_alternative<Loose>(b.state));
}

TEST(BallPass, PassAtAHoopFliesThroughItsRimButAnOrdinaryPassDiesThere) {
  // Returns a signed tick count with the ball: positive when the pass reports its end, negative
  // when the ball leaves the Pass state first, and 0 when neither happens within 40 ticks.
  auto run = [](PassTarget target) {
    Ball b;
    // Aimed at the front of the rim, 0.75 ft from the axis and just above the hoop plane, so the
    // target type alone decides whether the rim stops the pass.
    b.throw_({30.0f, 11.0f, 0.0f}, {36.75f - 0.75f, 11.95f, 0.0f}, pass_to(target), 0.5f);
    for (int t = 0; t < 40; ++t) {
      if (b.fly_pass_with(0, 1.0f)) return std::make_pair(t + 1, b);
      if (!std::holds_alternative<Pass>(b.state)) return std::make_pair(-(t + 1), b);
    }
    return std::make_pair(0, b);
  };
  const auto [hoop_ticks, at_hoop] = run(ToHoop{0});
  EXPECT_EQ(hoop_ticks, 30);  // the flight time runs out
  EXPECT_TRUE(std::holds_alternative<Pass>(at_hoop.state));
  const auto [receiver_ticks, ordinary] = run(ToReceiver{});
  EXPECT_LT(receiver_ticks, 0);  // died on the rim
  EXPECT_TRUE(std::holds_alternative<Loose>(ordinary.state));
  EXPECT_FALSE(ordinary.pass.has_value());
}

// --- Carry and deflect --------------------------------------------------------------------------------

TEST(BallCarry, ParksTheBallInFrontOfThePlayer) {
  // The facing looks along +x, so the ball lands 0.9 ft ahead, at 2.0 + 0.9 = 2.9, with z
  // unchanged. Its height is his own 0.5 plus 3 ft.
  body::player::Player p(0, {2.0f, -3.0f}, 1.5707964f);
  p.height = 0.5f;
  Ball b;
  b.velocity = {3.0f, 4.0f, 5.0f};
  b.carry(p);
  EXPECT_NEAR(b.position[0], 2.9f, 1e-6f);
  EXPECT_EQ(b.position[1], 3.5f);
  EXPECT_NEAR(b.position[2], -3.0f, 1e-6f);
  EXPECT_EQ(b.velocity, (V3{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(std::holds_alternative<Loose>(b.state));
}

TEST(BallDeflect, MovingAwayFromThePartChangesNothing) {
  Ball b = flying({1.0f, 5.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
  const Ball before = b;
  // The ball at x = 1.0 moves along +x, away from the part at 0.2, so the call is refused. The
  // next call, whose middle vector is zero, is refused too, and neither may alter a single field.
  EXPECT_FALSE(b.deflect(BodyContact{0.3f, {2.0f, 0.0f, 0.0f}, {0.2f, 5.0f, 0.0f}}, 0.5f));
  EXPECT_FALSE(b.deflect(BodyContact{0.3f, {0.0f, 0.0f, 0.0f}, {0.2f, 5.0f, 0.0f}}, 0.5f));
  EXPECT_EQ(b, before);
}

TEST(BallDeflect, KnocksTheBallLooseAtMostTwentyTwoFeetASecond) {
  Ball b = flying({1.0f, 5.0f, 0.0f}, {-40.0f, 0.0f, 30.0f});
  b.state = Pass{};
  b.pass = pass_to(ToReceiver{});
  // The first entry differs from the others, so the check below can tell that it is kept while the
  // other two are cleared.
  b.flight_time = {0.5f, 1.0f, 1.0f};
  ASSERT_TRUE(b.deflect(BodyContact{0.3f, {2.0f, 0.0f, 0.0f}, {0.2f, 5.0f, 0.0f}}, 0.5f));
  EXPECT_TRUE(std::holds_alternative<Loose>(b.state));
  EXPECT_FALSE(b.pass.has_value());
  EXPECT_TRUE(b.airborne);
  EXPECT_EQ(b.flight_time, (V3{0.5f, 0.0f, 0.0f}));
  // The ball is put on the part's surface: the part's centre, plus its radius, plus the ball's
  // own.
  EXPECT_NEAR(b.position[0], 0.2f + 0.3f + kRadius, 1e-6f);
  // Reflected: (20, 0, 30) is 36 ft/s, held to 22.
  const float speed = std::sqrt(b.velocity[0] * b.velocity[0] + b.velocity[2] * b.velocity[2]);
  // The limit scales the whole velocity by 22 / 36.06, to about (12.2, 18.3), so the direction
  // stays and z over x is still 1.5.
  EXPECT_NEAR(speed, 22.0f, 1e-3f);
  EXPECT_NEAR(b.velocity[2] / b.velocity[0], 1.5f, 1e-4f);
  EXPECT_GT(b.spin, 0.0f);
  // The cap on spin is a full turn in 20 ticks.
  EXPECT_LE(b.spin, 0.31415927f);
}

// --- Forecast ----------------------------------------------------------------------------------------

TEST(BallForecast, ShotThatDropsInScoresAndLeavesTheBallAlone) {
  Ball b;
  // The throw is used for its velocity only; the state is then changed to a shot. It would arrive
  // at 11 ft, below the hoop plane, on tick 78, so the ball comes down through the plane shortly
  // before that.
  b.throw_({25.0f, 8.0f, 0.0f}, {36.75f, 11.0f, 0.0f}, pass_to(ToReceiver{}), 1.3f);
  b.state = Shot{};
  const Ball before = b;
  const Forecast f = b.forecast(kHoops, {36.75f, kHoopPlane, 0.0f});
  EXPECT_EQ(b, before);
  EXPECT_TRUE(f.scored);
  EXPECT_GT(f.weight, 0.0f);
  EXPECT_GT(f.ticks, 60u);
  EXPECT_EQ(f.contact_tick, f.ticks);  // it ends in the net
}

TEST(BallForecast, BallBehindTheBoardWeighsMinusOne) {
  // The ball reaches the board at x = 38 in about five ticks, still near 16 ft, and so clears the
  // board's top at 15 ft.
  Ball b = flying({36.0f, 16.0f, 0.0f}, {25.0f, 2.0f, 0.0f});
  const Forecast f = b.forecast(kHoops, {36.75f, kHoopPlane, 0.0f});
  EXPECT_EQ(f.weight, -1.0f);
  EXPECT_FALSE(f.scored);
}

TEST(BallForecast, BallLyingOnTopOfTheBoardWeighsMinusOneAfterSixHundredTicks) {
  Ball b;
  b.position = {38.1f, 15.0f + kRadius, 0.0f};
  const Forecast f = b.forecast(kHoops, {36.75f, kHoopPlane, 0.0f});
  EXPECT_EQ(f.weight, -1.0f);
  // The ball never leaves the top of the board, so the look-ahead runs out of ticks. The count
  // then stands one past the limit of 600.
  EXPECT_EQ(f.ticks, 601u);
  EXPECT_EQ(f.contact_tick, 601u);
}

// --- Self toss -----------------------------------------------------------------------------------

TEST(SelfToss, RefusesDegenerateTosses) {
  // The arguments are the toss height, the floor, the catch height, the total ticks, gravity per
  // tick squared and the share of speed kept in the bounce. A toss of one tick or less, no
  // gravity, or a dead bounce gives an empty result.
  EXPECT_FALSE(ball::self_toss::solve_bounce_time(5.0f, 0.0f, 4.0f, 1.0f, 0.01125f, 0.8f).has_value());
  EXPECT_FALSE(ball::self_toss::solve_bounce_time(5.0f, 0.0f, 4.0f, 0.5f, 0.01125f, 0.8f).has_value());
  EXPECT_FALSE(ball::self_toss::solve_bounce_time(5.0f, 0.0f, 4.0f, 40.0f, 0.0f, 0.8f).has_value());
  EXPECT_FALSE(ball::self_toss::solve_bounce_time(5.0f, 0.0f, 4.0f, 40.0f, 0.01125f, 0.0f).has_value());
}

TEST(SelfToss, FindsTheBounceOfAKnownToss) {
  // Tossed from 5 ft so that it bounces at tick 17 and is caught at tick 40: the catch height
  // follows from the two arcs.
  for (const float bounce : {9.0f, 17.0f, 30.5f}) {
    // The same gravity in ticks: 40.5 / 3600. The reference arcs use doubles, so their own
    // rounding stays far below the tolerance.
    const double g = 0.01125;
    const double e = 0.8;
    // Works backwards from the bounce. For 17 ticks the toss starts at -0.1985 ft per tick and
    // lands at -0.3897; the bounce sends it up at 0.3118, and 23 ticks later it is at about 4.2
    // ft, the catch height given to the solver.
    const double u0 = (0.0 - 5.0 + g / 2 * bounce * bounce) / bounce;
    const double vb = u0 - g * bounce;
    const double c = -e * vb * (40.0 - bounce) - g / 2 * (40.0 - bounce) * (40.0 - bounce);
    const auto t =
        ball::self_toss::solve_bounce_time(5.0f, 0.0f, static_cast<float>(c), 40.0f, 0.01125f, 0.8f);
    ASSERT_TRUE(t.has_value()) << bounce;
    // The answer is a fraction of a tick and not a whole one, as the 30.5 case needs.
    EXPECT_NEAR(*t, bounce, 0.05f);
  }
}

}  // namespace
}  // namespace ball_test
}  // namespace kovo_sim::ball

#include "kovo_sim/ball/rim.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ball::rim {
namespace rim_test {
namespace {

double sin_degrees(double a) { return std::sin(a * 3.14159265358979323846 / 180.0); }

TEST(RimSine, DegreesTurnIntoRadians) {
  EXPECT_NEAR(rim_sin_degrees(90.0f), 1.0f, 1e-7f);
  EXPECT_NEAR(rim_sin_degrees(-30.0f), -0.5f, 1e-7f);
}

// --- Lifecycle traces ------------------------------------------------------------------------------

struct DipRow {
  int tick;
  float bend_angle;
  bool returning;
  bool hit;
};

TEST(RimUpdate, HitDipsTenTicksDownAndTenBackThenClears) {
  // The phase climbs 6 degrees a tick to 60, then falls back; the hit clears at phase 0.
  const DipRow rows[] = {{1, 6, false, true},   {2, 12, false, true},  {9, 54, false, true},
                         {10, 60, false, true}, {11, 54, true, true},  {15, 30, true, true},
                         {19, 6, true, true},   {20, 0, false, false}, {21, 0, false, false}};
  Rim r;
  r.hit = true;
  int tick = 0;
  for (const DipRow& row : rows) {
    while (tick < row.tick) {
      r.update();
      ++tick;
    }
    EXPECT_FLOAT_EQ(r.bend_angle, row.bend_angle) << "tick " << tick;
    EXPECT_EQ(r.returning, row.returning) << "tick " << tick;
    EXPECT_EQ(r.hit, row.hit) << "tick " << tick;
    EXPECT_EQ(r.bending, row.hit) << "tick " << tick;
    if (row.hit) {
      EXPECT_NEAR(r.bend, -6.0 * sin_degrees(row.bend_angle), 1e-5) << "tick " << tick;
    }
  }
}

TEST(RimUpdate, HitWhileSpringingBackDoesNotRestartTheDip) {
  Rim r;
  r.hit = true;
  for (int t = 0; t < 13; ++t) r.update();
  ASSERT_TRUE(r.returning);
  const float angle = r.bend_angle;
  r.hit = true;  // the ball hits the rim again
  r.update();
  EXPECT_FLOAT_EQ(r.bend_angle, angle - 6.0f);
  EXPECT_EQ(r.bend_amplitude, 40.0f);
}

TEST(RimUpdate, ShakeCyclesAndDecaysUntilItStops) {
  Rim r;
  r.shake_on = true;
  r.update();
  EXPECT_TRUE(r.shaking);
  EXPECT_EQ(r.shake_amplitude, 3.0f);
  EXPECT_EQ(r.shake_speed, 40.0f);
  EXPECT_EQ(r.shake_angle, 40.0f);
  EXPECT_NEAR(r.shake, -3.0 * sin_degrees(40.0), 1e-5);
  // The first cycle: 40 degrees a tick; at 360 it wraps, losing 40 percent of its amplitude.
  for (int t = 2; t <= 8; ++t) r.update();
  EXPECT_EQ(r.shake_angle, 320.0f);
  r.update();
  EXPECT_EQ(r.shake_angle, 0.0f);
  EXPECT_FLOAT_EQ(r.shake_amplitude, 1.8f);
  EXPECT_FLOAT_EQ(r.shake_speed, 120.0f / 1.8f);
  int ticks = 9;
  while (r.shake_on && ticks < 1000) {
    r.update();
    ++ticks;
  }
  EXPECT_FALSE(r.shake_on);
  EXPECT_FALSE(r.shaking);
  EXPECT_LE(r.shake_amplitude, 0.001f);
  // The phase speed grows as the amplitude shrinks, so the last ticks run several cycles each.
  EXPECT_LT(ticks, 40);
}

TEST(RimUpdate, HeldRimKeepsItsShakeAtNinetyDegrees) {
  Rim r;
  r.shake_on = true;
  r.held = true;
  for (int t = 0; t < 10; ++t) r.update();
  EXPECT_EQ(r.shake_angle, 90.0f);
  EXPECT_FLOAT_EQ(r.shake, -3.0f);
  EXPECT_TRUE(r.shake_on);
}

TEST(RimUpdate, HangingDunkerPullsTheRimDownToNinetyDegreesThenSwings) {
  Rim r;
  r.hit = true;
  r.hanging = true;
  r.swing = true;
  for (int t = 1; t <= 22; ++t) {
    r.update();
    EXPECT_FLOAT_EQ(r.bend, -4.0f * static_cast<float>(t)) << t;
    EXPECT_FALSE(r.swung);
  }
  r.update();
  EXPECT_EQ(r.bend, -90.0f);
  EXPECT_TRUE(r.swung);
  EXPECT_EQ(r.bend_angle, 3.0f);
  EXPECT_NEAR(r.hang, -40.0 * sin_degrees(3.0), 1e-4);
  // 3 degrees of phase a tick until the first turn completes, then half the amplitude.
  for (int t = 0; t < 119; ++t) r.update();
  EXPECT_FLOAT_EQ(r.bend_angle, 0.0f);
  EXPECT_EQ(r.bend_amplitude, 20.0f);
  EXPECT_EQ(r.bend_speed, 6.0f);
  EXPECT_EQ(r.bend, -90.0f);
}

TEST(RimUpdate, HangingWithoutSwingStopsAtNinetyDegrees) {
  Rim r;
  r.hit = true;
  r.hanging = true;
  for (int t = 0; t < 60; ++t) r.update();
  EXPECT_EQ(r.bend, -90.0f);
  EXPECT_FALSE(r.swung);
  EXPECT_EQ(r.hang, 0.0f);
}

// --- Rig and moves -----------------------------------------------------------------------------

TEST(RimMoves, IdleRimMovesNothing) {
  Rim r;
  const auto moves = r.moves(Rig{});
  for (const Move& m : moves) EXPECT_EQ(m, Move{});
}

TEST(RimRig, RestPoseChainsTheNodeOffsets) {
  const Rig rig;
  const auto nodes = rig.pose(rig.rotations);
  EXPECT_EQ(nodes[0], Node{});
  EXPECT_EQ(nodes[1].position, rig.offsets[0]);
  EXPECT_EQ(nodes[1].rotation, rig.rotations[0]);
  // Node 1 turns about 90 degrees, so node 2 sits 9.48 ft up from node 1.
  EXPECT_NEAR(nodes[2].position[0], -2.8864f + 0.0322f, 1e-3f);
  EXPECT_NEAR(nodes[2].position[1], -9.5973f + 9.4828f, 1e-3f);
  EXPECT_EQ(nodes[2].position[2], 0.0f);
}

TEST(RimMoves, DipTurnsTheLastNodeInPlace) {
  Rim r;
  r.hit = true;
  for (int t = 0; t < 10; ++t) r.update();
  const Rig rig;
  const auto moves = r.moves(rig);
  const auto rest = rig.pose(rig.rotations);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(moves[k].rest, rest[k].position);
    EXPECT_EQ(moves[k].moved, moves[k].rest) << k;
  }
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(moves[k].rotation[2], 0.0f, 1e-6f) << k;
    EXPECT_NEAR(moves[k].rotation[3], 1.0f, 1e-3f) << k;
  }
  // The rim node turns by the bend (-5.2 degrees) about z.
  EXPECT_NEAR(moves[4].rotation[2], std::sin(r.bend * 0.5 * 3.14159265 / 180.0), 1e-4);
  EXPECT_NEAR(moves[4].rotation[3], std::cos(r.bend * 0.5 * 3.14159265 / 180.0), 1e-3);
}

TEST(RimMoves, ShakeTurnsTheMiddleNodes) {
  Rim r;
  r.shake_on = true;
  r.update();
  const auto moves = r.moves(Rig{});
  EXPECT_EQ(moves[2].moved, moves[2].rest);
  EXPECT_NE(moves[3].moved, moves[3].rest);
  EXPECT_NE(moves[4].moved, moves[4].rest);
}

TEST(RimMoves, CourtFramesPlaceRimOneMirrored) {
  const Move m{{0.0f, 0.0f, 0.1f, 0.99498744f}, {1.0f, 2.0f, 3.0f}, {1.5f, 2.0f, 3.5f}};
  const Move a = m.to_court(0);
  EXPECT_NEAR(a.rest[0], -41.012074f + 1.0f, 1e-5f);
  EXPECT_NEAR(a.rest[1], 9.3691f + 2.0f, 1e-5f);
  EXPECT_NEAR(a.rest[2], -0.0026f + 3.0f, 1e-5f);
  EXPECT_EQ(a.rotation, m.rotation);
  const Move b = m.to_court(1);
  EXPECT_NEAR(b.moved[0], 41.023125f - 1.5f, 1e-5f);
  EXPECT_NEAR(b.moved[1], 9.3691f + 2.0f, 1e-5f);
  EXPECT_NEAR(b.moved[2], -0.0026f - 3.5f, 1e-5f);
  // Turned half a turn about the vertical, a turn about z becomes a turn about -z.
  EXPECT_NEAR(b.rotation[2], -0.1f, 1e-7f);
  EXPECT_NEAR(b.rotation[3], 0.99498744f, 1e-7f);
  EXPECT_THROW((void)m.to_court(2), kovo_base::Panic);
}

// A hoop skeleton's rest rotations as a rig takes them: near-unit ones as stored, bit for bit;
// longer or shorter ones scaled to unit length; none when there is no direction to keep.
TEST(RimRig, RestRotationsKeepUnitLengthOrRefuse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Quat in;
    std::optional<Quat> want;
  };
  for (const Case& c : std::vector<Case>{
           {"unit", {0.0f, 0.0f, 0.6f, 0.8f}, Quat{0.0f, 0.0f, 0.6f, 0.8f}},
           // The built-in rig's four-digit values are 2e-5 short of unit length.
           {"four digits", {0.0f, 0.0f, 0.7059f, 0.7083f}, Quat{0.0f, 0.0f, 0.7059f, 0.7083f}},
           {"0.0009 long", {0.0f, 0.0f, 0.0f, 1.00045f}, Quat{0.0f, 0.0f, 0.0f, 1.00045f}},
           {"twice as long", {0.0f, 0.0f, 1.2f, 1.6f}, Quat{0.0f, 0.0f, 0.6f, 0.8f}},
           {"a quarter long", {0.0f, 0.0f, 0.0f, 0.25f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
           {"zero", {0.0f, 0.0f, 0.0f, 0.0f}, std::nullopt},
           {"underflowing", {0.0f, 1e-30f, 0.0f, 1e-30f}, std::nullopt},
           {"overflowing", {0.0f, 0.0f, 1e30f, 1e30f}, std::nullopt},
           {"NaN", {0.0f, 0.0f, nan, 1.0f}, std::nullopt},
           {"infinite", {inf, 0.0f, 0.0f, 1.0f}, std::nullopt},
       }) {
    const auto got = rest_rotation(c.in);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ((*got)[k], (*c.want)[k]) << c.name << " " << k;
  }
  // Kept means the very bits stored.
  EXPECT_EQ(rest_rotation({0.0f, 0.0f, 0.7059f, 0.7083f}), (Quat{0.0f, 0.0f, 0.7059f, 0.7083f}));
}

// A point held on a resting rim (shaking, but not yet turned) stays where it is under a rig whose
// long rotations went through rest_rotation, as under the built-in rig; taken as stored, those
// rotations throw it many times its distance away.
TEST(RimMoves, ARigOfScaledRotationsMovesLikeItsUnitRig) {
  Rig unit;
  Rig scaled = unit;
  for (std::size_t i = 0; i < 4; ++i) {
    for (float& c : scaled.rotations[i]) c *= 1.0f + 0.25f * static_cast<float>(i + 1);
  }
  Rig taken = scaled;
  for (Quat& q : taken.rotations) q = *rest_rotation(q);
  Rim rim;
  rim.shake_on = true;  // shaking, but still at rest this tick
  const Vec3 held{1.0f, -2.0f, 0.5f};
  const auto turned = [&](const Rig& rig) {
    const Move m = rim.moves(rig)[4];
    return kovo_base::vec::rotate(m.rotation, held);
  };
  EXPECT_GT(turned(scaled)[0], 10.0f);
  for (std::size_t a = 0; a < 3; ++a) {
    EXPECT_NEAR(turned(taken)[a], held[a], 1e-5f) << a;
    EXPECT_NEAR(turned(unit)[a], held[a], 1e-3f) << a;
  }
}

}  // namespace
}  // namespace rim_test
}  // namespace kovo_sim::ball::rim

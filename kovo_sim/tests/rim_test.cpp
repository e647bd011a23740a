#include "kovo_sim/ball/rim.hpp"

#include <cmath>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ball::rim {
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

}  // namespace
}  // namespace kovo_sim::ball::rim

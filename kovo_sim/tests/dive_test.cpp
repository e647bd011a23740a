#include "kovo_sim/body/dive.hpp"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace kovo_sim::body::dive {
namespace dive_test {
namespace {

constexpr float kReach = 0.4f;  // the ball's radius
constexpr float kScale = 1.2f;

// A diver at the origin whose hop lands level with the ball (D = 0): the flight lasts
// 2 vy / 0.01125 ticks, 30 for vy = 0.16875.
HopPlan hop(const std::array<float, 3>& target, const std::array<float, 3>& velocity, bool far,
            float max_speed, float vy = 0.16875f) {
  const float height = (2.0f * kReach + 1.0f) - target[1];
  return dive_hop({0.0f, height, 0.0f}, target, velocity, far, max_speed, vy, height, kReach, kScale);
}

TEST(DiveHop, StopsShortOfAStillBallTenFeetAway) {
  struct Case {
    bool far;
    float max_speed;
    float speed;
  };
  for (const Case& c : {Case{false, 1.0f, (10.0f - 0.65f * kScale) / 30.0f},
                        Case{true, 1.0f, (10.0f - 2.6f * kScale) / 30.0f}, Case{false, 0.2f, 0.2f}}) {
    const HopPlan plan = hop({0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, c.far, c.max_speed);
    EXPECT_EQ(plan.heading, 512u);  // from the ball back to the diver: along -z
    EXPECT_NEAR(plan.velocity[2], c.speed, 1e-6f) << c.far << " " << c.max_speed;
    EXPECT_NEAR(plan.velocity[0], 0.0f, 1e-12f);
    EXPECT_EQ(plan.velocity[1], 0.16875f);
  }
}

TEST(DiveHop, LeadsAMovingBallByTheFlightTime) {
  // After 30 ticks at 0.1 ft per tick the ball is at (3, 10).
  const HopPlan plan = hop({0.0f, 1.0f, 10.0f}, {0.1f, -0.3f, 0.0f}, false, 1.0f);
  const float lead = std::atan2(plan.velocity[0], plan.velocity[2]);
  // The heading's truncation toward zero may cost up to a step and a half (0.0092 rad).
  EXPECT_NEAR(lead, std::atan2(3.0f, 10.0f), 0.0093f);
  EXPECT_NEAR(std::hypot(plan.velocity[0], plan.velocity[2]),
              (std::hypot(3.0f, 10.0f) - 0.65f * kScale) / 30.0f, 1e-5f);
  EXPECT_NEAR(static_cast<float>(plan.heading), 560.0f, 1.0f);
}

TEST(DiveHop, NoFlightTimeStaysFiniteOnBothSidesOfTheStoppingDistance) {
  // vy 0 and D 0 make the flight time exactly 0.
  const HopPlan outside = hop({0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, false, 0.3f, 0.0f);
  EXPECT_EQ(outside.velocity[2], 0.3f);  // +infinity: the maximum speed
  EXPECT_EQ(outside.velocity[1], 0.0f);
  const HopPlan inside = hop({0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f}, false, 0.3f, 0.0f);
  for (const float v : inside.velocity) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(v, 0.0f);  // -infinity: he stays put
  }
}

}  // namespace
}  // namespace dive_test
}  // namespace kovo_sim::body::dive

// The clocks under a scripted real clock: fixed steps per frame, overstep, pause and speed.
#include <vector>

#include "engine/app.hpp"

#include <gtest/gtest.h>

namespace {

using namespace engine;

struct Steps {
  int n = 0;
};

struct FixedCase {
  const char* name;
  double hz;  // rates whose step is a whole number of microseconds, so the fractions below are exact
  std::vector<double> frame_steps;  // each frame's real delta, in timesteps
  std::vector<int> expected;        // FixedUpdate runs per frame
  double overstep_after;            // in timesteps
};

class FixedSteps : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedSteps, RunsWholeStepsAndCarriesTheRest) {
  const FixedCase& c = GetParam();
  App app;
  app.world().resource<FixedTime>().set_timestep_hz(c.hz);
  Nanos step = app.world().resource<FixedTime>().timestep();
  app.insert_resource(TimeUpdate::manual(Nanos(0)));
  app.init_resource<Steps>();
  app.add_systems(FixedUpdate, [](ResMut<Steps> s, Res<FixedTime> t) {
    ++s->n;
    EXPECT_EQ(t->delta(), t->timestep());
  });
  std::vector<int> got;
  for (double f : c.frame_steps) {
    app.world().resource<TimeUpdate>().manual_delta = Nanos(static_cast<std::int64_t>(f * step.count()));
    int before = app.world().resource<Steps>().n;
    app.update();
    got.push_back(app.world().resource<Steps>().n - before);
  }
  EXPECT_EQ(got, c.expected);
  EXPECT_NEAR(as_seconds(app.world().resource<FixedTime>().overstep()) / as_seconds(step), c.overstep_after,
              1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, FixedSteps,
    ::testing::Values(FixedCase{"OneStepPerFrame", 62.5, {1, 1, 1}, {1, 1, 1}, 0},
                      FixedCase{"NoStepInAShortFrame", 62.5, {0.5}, {0}, 0.5},
                      FixedCase{"HalvesAddUp", 62.5, {0.5, 0.5, 0.5, 0.5}, {0, 1, 0, 1}, 0},
                      FixedCase{"SeveralStepsInALongFrame", 62.5, {3.25}, {3}, 0.25},
                      FixedCase{"OverstepCarried", 62.5, {1.75, 1.75, 0.5}, {1, 2, 1}, 0},
                      FixedCase{"OtherRate", 25, {2.5, 0.5}, {2, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clock, FixedStepsAtSixtyHertzByDefault) {
  App app;
  EXPECT_EQ(app.world().resource<FixedTime>().timestep(), Nanos(16'666'667));
}

TEST(Clock, VirtualClockPausesScalesAndCapsItsStep) {
  App app;
  app.insert_resource(TimeUpdate::manual(std::chrono::milliseconds(100)));
  app.update();
  auto& v = app.world().resource<VirtualTime>();
  EXPECT_EQ(v.delta(), std::chrono::milliseconds(100));

  v.set_relative_speed(2.0);
  app.update();
  EXPECT_EQ(v.delta(), std::chrono::milliseconds(200));

  v.set_relative_speed(8.0);
  v.set_max_delta(std::chrono::milliseconds(500));  // the cap applies after scaling
  app.update();
  EXPECT_EQ(v.delta(), std::chrono::milliseconds(500));

  v.pause();
  int steps = 0;
  app.add_systems(FixedUpdate, [&steps](Res<FixedTime>) { ++steps; });
  app.update();
  EXPECT_EQ(v.delta(), Nanos(0));
  EXPECT_EQ(steps, 0);  // a paused game clock runs no fixed steps
  EXPECT_EQ(app.world().resource<RealTime>().elapsed(), std::chrono::milliseconds(400));
  EXPECT_EQ(v.elapsed(), std::chrono::milliseconds(800));
}

TEST(Clock, RealClockCountsSecondsSinceStart) {
  App app;
  app.insert_resource(TimeUpdate::manual(std::chrono::milliseconds(250)));
  for (int i = 0; i < 6; ++i) app.update();
  EXPECT_DOUBLE_EQ(app.world().resource<RealTime>().elapsed_secs_f64(), 1.5);
  EXPECT_FLOAT_EQ(app.world().resource<RealTime>().delta_secs(), 0.25f);
}

}  // namespace

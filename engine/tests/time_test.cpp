// The clocks under a scripted real clock: fixed steps per frame, overstep, pause and speed.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace time_test {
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

// The pacer over frames shown at given times (ms): the waits it asks for. A 60 Hz period of
// 16.667 ms; a frame within an eighth of it (2.083 ms) of its time, or later, waits for nothing.
struct PaceCase {
  const char* name;
  std::vector<double> shown_ms;  // when each frame came back, since the first
  std::vector<double> wait_ms;   // what the pacer asked each one to wait
};

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, WaitsOutTheRestOfThePeriodOnlyForFramesThatComeBackSooner) {
  const PaceCase& c = GetParam();
  FramePacer pacer;
  const Nanos period = FramePacer::period_of(60);
  const FramePacer::Clock::time_point start{std::chrono::seconds(100)};
  ASSERT_EQ(c.shown_ms.size(), c.wait_ms.size());
  for (std::size_t k = 0; k < c.shown_ms.size(); ++k) {
    const auto at =
        start + std::chrono::duration_cast<Nanos>(std::chrono::duration<double, std::milli>(c.shown_ms[k]));
    const Nanos wait = pacer.wait_after(at, period);
    const double waited_ms = std::chrono::duration<double, std::milli>(wait).count();
    EXPECT_NEAR(waited_ms, c.wait_ms[k], 1e-3) << c.name << " frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Pacing,
    ::testing::Values(
        // No vsync: each frame is back 1 ms after the last wait ended and waits until it is due.
        PaceCase{"spinning", {0, 1, 17.667, 34.333, 51}, {0, 15.667, 15.667, 15.667, 15.667}},
        // A display that waits, a little fast or slow: frames a period apart are never held.
        PaceCase{"vsync", {0, 16.6, 33.2, 49.9, 66.6, 83.4}, {0, 0, 0, 0, 0, 0}},
        // A slow frame waits for nothing, and the next is due a period after it.
        PaceCase{"late", {0, 30, 31, 47.667}, {0, 0, 15.667, 15.667}},
        // Back within an eighth of the period of its time: not held.
        PaceCase{"nearly due", {0, 15, 16}, {0, 0, 15.667}}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(Pacing, ThePeriodIsTheDisplaysOr60HzWhenNotKnown) {
  EXPECT_EQ(FramePacer::period_of(0), seconds(1.0 / 60.0));
  EXPECT_EQ(FramePacer::period_of(-1), seconds(1.0 / 60.0));
  EXPECT_EQ(FramePacer::period_of(144), seconds(1.0 / 144.0));
}

}  // namespace
}  // namespace time_test

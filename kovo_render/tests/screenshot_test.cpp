/*
 * Steps an app by hand with a fixed amount of real time per frame and checks when screenshots are
 * asked for, saved, reported and followed by an exit. The deliver system plays the renderer: it
 * answers requests with a small filled picture, which the handlers then write to disk. The run
 * helper drives the frames and gathers exit code, captured output, failure text and the time each
 * file appeared. Tests add the plugin first, then any series or clock resource, and only then call
 * run, which reads the plan at its end.
 */
#include "kovo_render/app/screenshot.hpp"

#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace screenshot_test {
namespace {

namespace fs = std::filesystem;
using namespace kovo_render::app;

// Stands in for the renderer: hands every screenshot request a picture at the end of the frame.
void deliver(engine::World& world) {
  // Requests are gathered before any is answered, because handlers receive the world and the loop
  // despawns entities, and neither should happen while the query is still walking them.
  std::vector<engine::Entity> requests;
  engine::Query<engine::Entity, const engine::Screenshot&>(world).each(
      [&](engine::Entity e, const engine::Screenshot&) { requests.push_back(e); });
  const engine::Image picture = engine::Image::filled(4, 2, 10, 20, 30);
  for (engine::Entity e : requests) {
    // A copy of the handlers, so the list stays valid whatever a handler does to the world or to
    // this entity.
    const auto handlers = world.get<engine::Screenshot>(e)->handlers;
    for (const auto& h : handlers) h(world, picture);
    world.despawn(e);
  }
}

struct Outcome {
  std::optional<int> exit;
  // Same order as the watched files; -1 marks a file that never appeared.
  std::vector<double> written_at;  // real seconds at which each file appeared
  std::string out;
  std::optional<std::string> failure;
};

// Frames of `step` real seconds until the app exits or `frames` have run; `files` are watched.
Outcome run(engine::App& app, double step, int frames, const std::vector<fs::path>& files) {
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(step)));
  app.add_systems(engine::PostUpdate, deliver);
  Outcome r;
  r.written_at.assign(files.size(), -1.0);
  testing::internal::CaptureStdout();
  // Stops at the first frame that asks for an exit, so the real clock then still shows the time of
  // that frame.
  for (int f = 0; f < frames && !r.exit; ++f) {
    app.update();
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Only the first sighting counts. The time is that of the frame, so it is no finer than the
      // step.
      if (r.written_at[i] < 0 && fs::exists(files[i])) {
        r.written_at[i] = app.world().resource<engine::RealTime>().elapsed_secs_f64();
      }
    }
    r.exit = app.exit_requested();
  }
  r.out = testing::internal::GetCapturedStdout();
  r.failure = app.world().resource<ScreenshotPlan>().failure;
  return r;
}

// Steps of 1.0 add up without rounding, so the time can be compared exactly: the file is there in
// the frame at 10.0, not one later.
TEST(Screenshot, TakesOneShotAtItsTimeAndSaysSoBeforeExiting) {
  kovo_testkit::TempDir dir;
  const fs::path shot = dir.path() / "shot.png";
  engine::App app;
  app.add_plugin(ScreenshotPlugin{shot, 10.0f});
  const Outcome r = run(app, 1.0, 100, {shot});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.written_at[0], 10.0);
  EXPECT_EQ(r.out, "saved " + shot.string() + "\n");
  EXPECT_EQ(r.failure, std::nullopt);
}

TEST(Screenshot, NamesASeriesAfterThePathTakesEveryShotOnTimeAndSaysEachFileItWrote) {
  kovo_testkit::TempDir dir;
  const fs::path out = dir.path() / "out" / "shot.png";
  // The parent folder has to exist beforehand: a write into a missing one fails, as the last test
  // here shows.
  fs::create_directories(out.parent_path());
  engine::App app;
  app.add_plugin(ScreenshotPlugin{out, 10.0f});
  // Three shots 2 s apart, the first at the plugin's own time: 10, 10 + 2 = 12 and 12 + 2 = 14.
  app.insert_resource(ScreenshotSeries{2.0f, 3});
  const std::vector<fs::path> files = {dir.path() / "out" / "shot-000.png",
                                       dir.path() / "out" / "shot-001.png",
                                       dir.path() / "out" / "shot-002.png"};
  const Outcome r = run(app, 0.5, 100, files);
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.written_at, (std::vector<double>{10.0, 12.0, 14.0}));
  EXPECT_EQ(r.out, "saved " + files[0].string() + "\nsaved " + files[1].string() + "\nsaved " +
                       files[2].string() + "\n");
  // With a series the plain path serves only as a pattern for names and is not written itself.
  EXPECT_FALSE(fs::exists(out));
}

// The number goes between stem and extension, padded to at least three digits: 7 gives 007, while
// 1000 keeps all four.
TEST(Screenshot, SeriesNamesKeepAMissingExtensionMissingAndGrowPastThreeDigits) {
  EXPECT_EQ(series_name("out/frame", 0), fs::path("out/frame-000"));
  EXPECT_EQ(series_name("out/shot.png", 7), fs::path("out/shot-007.png"));
  EXPECT_EQ(series_name("out/shot.png", 1000), fs::path("out/shot-1000.png"));
  EXPECT_EQ(series_name("shot.png", 12), fs::path("shot-012.png"));
}

TEST(Screenshot, WritesPngUnderAnExtensionlessSeriesName) {
  kovo_testkit::TempDir dir;
  engine::App app;
  app.add_plugin(ScreenshotPlugin{dir.path() / "frame", 0.0f});
  app.insert_resource(ScreenshotSeries{1.0f, 0});  // a count of 0 still takes one
  const Outcome r = run(app, 0.25, 100, {dir.path() / "frame-000"});
  EXPECT_EQ(r.exit, 0);
  // Any time will do here; only the -1 of a file that never came fails.
  ASSERT_GE(r.written_at[0], 0.0);
  EXPECT_FALSE(fs::exists(dir.path() / "frame-001"));
}

// The shots are due at 0, 1 and 2 s, but frames are 5 s apart, so all are overdue by the first one
// written. Taking one per frame gives 5, 10 and 15; none is dropped and no two share a frame.
TEST(Screenshot, ShotsThatFallBehindAreAllTakenOnePerFrame) {
  kovo_testkit::TempDir dir;
  engine::App app;
  app.add_plugin(ScreenshotPlugin{dir.path() / "s.png", 0.0f});
  app.insert_resource(ScreenshotSeries{1.0f, 3});
  const Outcome r =
      run(app, 5.0, 100, {dir.path() / "s-000.png", dir.path() / "s-001.png", dir.path() / "s-002.png"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.written_at, (std::vector<double>{5.0, 10.0, 15.0}));
}

TEST(Screenshot, FollowsTheClockResourceAndTakesNothingWhileItStands) {
  kovo_testkit::TempDir dir;
  const fs::path shot = dir.path() / "shot.png";
  engine::App app;
  app.add_plugin(ScreenshotPlugin{shot, 3.0f});
  // The reading of 50 is well past the 3 s wanted, so it is the false flag alone that holds the
  // shot back.
  app.insert_resource(ScreenshotClock{false, 50.0f});
  Outcome r = run(app, 1.0, 100, {shot});
  EXPECT_EQ(r.exit, std::nullopt);
  EXPECT_FALSE(fs::exists(shot));
  app.world().resource<ScreenshotClock>() = ScreenshotClock{true, 2.5f};
  r = run(app, 1.0, 3, {shot});
  EXPECT_FALSE(fs::exists(shot));
  // A reading equal to the wanted time is enough; 2.5 was not.
  app.world().resource<ScreenshotClock>().seconds = 3.0f;
  r = run(app, 1.0, 3, {shot});
  EXPECT_EQ(r.exit, 0);
  EXPECT_TRUE(fs::exists(shot));
}

// The plugin's third value, 4, divides the wait in the limit. At 125 s the limit is reached but
// not passed, so the run ends one step later, at 126, with exit code 1 and the reason in the plan.
TEST(Screenshot, GivesUpOnAClockThatNeverGetsThere) {
  kovo_testkit::TempDir dir;
  engine::App app;
  app.add_plugin(ScreenshotPlugin{dir.path() / "shot.png", 10.0f, 4.0f});
  app.insert_resource(ScreenshotClock{});
  // 2 x 10 / 4 + 120 = 125 real seconds.
  const Outcome r = run(app, 1.0, 1000, {});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(app.world().resource<engine::RealTime>().elapsed_secs_f64(), 126.0);
  EXPECT_EQ(r.failure, "screenshot: the clock never reached 10 s");
  EXPECT_EQ(r.out, "");
}

TEST(Screenshot, AFailedWriteEndsTheRunWithItsErrorAndNoSavedLine) {
  kovo_testkit::TempDir dir;
  const fs::path shot = dir.path() / "missing" / "shot.png";
  engine::App app;
  app.add_plugin(ScreenshotPlugin{shot, 1.0f});
  const Outcome r = run(app, 1.0, 100, {shot});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  // Stops here if there is no failure, since the next line reads through the optional.
  ASSERT_TRUE(r.failure.has_value());
  EXPECT_EQ(*r.failure, "cannot write " + shot.string() + ": No such file or directory");
}

}  // namespace
}  // namespace screenshot_test

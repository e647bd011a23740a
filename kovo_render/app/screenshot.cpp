/*
 * Asks for window captures as a clock reaches their times and ends the program once all are on
 * disk or one has failed. take_screenshot runs in every Update and moves the plan forward by at
 * most one step; the captures finish later, in handlers that write the file and count the result
 * in ScreenshotDeliveries. The plan and the handlers share that object, so a later run of the
 * system sees the counts and asks for the exit.
 */
#include "kovo_render/app/screenshot.hpp"

#include <algorithm>
#include <cstdio>

#include "base/num.hpp"
#include "base/text.hpp"
#include "engine/draw/screenshot.hpp"

#include <fmt/format.h>

namespace kovo_render::app {

namespace fs = std::filesystem;

namespace {

// Real seconds a clock resource is given to reach a shot's time before the run gives up.
double give_up_after(float due, float clock_speed) {
  // A shot due at 10 s on a clock of speed 1 gets 140 real seconds. The 0.01 floor keeps a zero
  // speed from dividing by zero: the same shot then gets 2120.
  return 2.0 * static_cast<double>(due) / std::max(static_cast<double>(clock_speed), 0.01) + 120.0;
}

// The handler owns its path and a share of the counters, so both are still there when the picture
// arrives. Only the first error text is kept.
engine::ScreenshotHandler write_and_count(fs::path file, std::shared_ptr<ScreenshotDeliveries> deliveries) {
  return [file = std::move(file), deliveries = std::move(deliveries)](engine::World&,
                                                                      const engine::Image& picture) {
    auto written = engine::write_png(file, picture);
    if (written) {
      ++deliveries->saved;
      return;
    }
    ++deliveries->failed;
    if (!deliveries->error) deliveries->error = written.error();
  };
}

}  // namespace

void ScreenshotPlugin::build(engine::App& app) {
  ScreenshotPlan plan;
  plan.path = path;
  plan.at = at;
  plan.clock_speed = clock_speed;
  app.insert_resource(std::move(plan));
  app.add_systems(engine::Update, engine::system(take_screenshot).in_set(ScreenshotSystems));
}

// Three digits are a minimum: shot 1000 ends in "-1000".
fs::path series_name(const fs::path& path, std::uint64_t number) {
  std::string name = kovo_base::utf8_lossy(path.stem().string());
  name += fmt::format("-{:03}", number);
  if (path.has_extension()) name += kovo_base::utf8_lossy(path.extension().string());
  return path.parent_path() / name;
}

void take_screenshot(engine::ResMut<ScreenshotPlan> plan, engine::Res<engine::RealTime> real,
                     engine::OptRes<ScreenshotSeries> series, engine::OptRes<ScreenshotClock> clock,
                     engine::Commands commands, engine::MessageWriter<engine::AppExit> exit) {
  if (plan->ended) return;  // the exit is on its way
  // A series with a count of 0 still takes one picture.
  const std::uint64_t total = series ? std::max<std::uint64_t>(series->count, 1) : 1;
  const ScreenshotDeliveries& delivered = *plan->deliveries;
  // Failure is looked at before success, so one failed write ends the run even while other
  // captures are pending.
  if (delivered.failed > 0) {
    plan->ended = true;
    plan->failure = delivered.error;
    exit.write(engine::AppExit::error(1));
    return;
  }
  if (delivered.saved >= total) {
    std::string said;
    for (std::uint64_t k = 0; k < total; ++k)
      said += "saved " + (series ? series_name(plan->path, k) : plan->path).string() + "\n";
    std::fputs(said.c_str(), stdout);
    std::fflush(stdout);
    plan->ended = true;
    exit.write(engine::AppExit::success());
    return;
  }
  if (plan->requested >= total) return;  // waiting for the captures

  // With `at` 10 and `every` 0.5, the third shot (two already requested) is due at 11 s.
  const float due = series ? plan->at + static_cast<float>(plan->requested) * series->every : plan->at;
  const double now = real->elapsed_secs_f64();
  const bool reached = clock ? clock->running && clock->seconds >= due : now >= static_cast<double>(due);
  if (!reached) {
    // A clock that stands still (a match clock without a match) would keep the run alive forever.
    if (clock && now > give_up_after(due, plan->clock_speed)) {
      plan->ended = true;
      plan->failure = fmt::format("screenshot: the clock never reached {} s", due);
      exit.write(engine::AppExit::error(1));
    }
    return;
  }
  // Counted when asked for, not when saved; otherwise the next frame would ask for the same shot
  // again.
  const std::uint64_t number = plan->requested++;
  fs::path file = series ? series_name(plan->path, number) : plan->path;
  commands.spawn(
      engine::Screenshot::primary_window().then(write_and_count(std::move(file), plan->deliveries)));
}

}  // namespace kovo_render::app

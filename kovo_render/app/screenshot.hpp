// Scripted screenshots: one picture, or a numbered series, taken when a clock reaches the times
// asked for; then the program ends by itself.
//
// Timing. Shot k (from 0) is due at `at` + k x `every` with a ScreenshotSeries, and there are
// max(count, 1) of them; without one, a single shot is due at `at`. The clock is ScreenshotClock
// when that resource exists (no shot while it is not running), else the real clock's seconds
// since start. At most one shot is asked for per frame, so shots that fall behind are all taken,
// late, none skipped.
//
// Names. A single shot is written to the plan's path; shot k of a series beside it, named after
// the path's stem, "-", k in at least three digits and the path's extension when it has one
// (out/shot.png gives out/shot-000.png; out/frame gives out/frame-000). Pictures are PNG files
// whatever the name says.
//
// The end. Once every shot is written, "saved <file>" goes to the standard output for each file
// written, in the series' order, and the app is asked to exit with 0. When a write fails, or when
// a clock resource never reaches the time of a shot (give up once the real clock passes 2 x due /
// max(clock_speed, 0.01) + 120 s), the app exits with 1 and ScreenshotPlan::failure holds the text
// to show; nothing else is printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/system.hpp"

namespace kovo_render::app {

// The clock that times the shots, kept by the client's clock systems.
struct ScreenshotClock {
  bool running = false;
  float seconds = 0.0f;
};

struct ScreenshotSeries {
  float every = 0.0f;
  std::uint64_t count = 1;
};

// The set that holds take_screenshot; clock systems run before it.
inline constexpr engine::SystemSet ScreenshotSystems{"app::ScreenshotSystems"};

// What the capture handlers report back, shared between the plan and the pending captures.
struct ScreenshotDeliveries {
  std::uint64_t saved = 0;
  std::uint64_t failed = 0;
  std::optional<std::string> error;  // the first failed write's text
};

struct ScreenshotPlan {
  std::filesystem::path path;
  std::shared_ptr<ScreenshotDeliveries> deliveries = std::make_shared<ScreenshotDeliveries>();
  std::uint64_t requested = 0;
  float at = 0.0f;
  // Clock seconds per real second, for the give-up time (the game's speed for the match clock).
  float clock_speed = 1.0f;
  // Set once the exit is asked for; `failure` then holds the text of a failed run.
  bool ended = false;
  std::optional<std::string> failure;
};

// Inserts the plan and adds take_screenshot to Update in ScreenshotSystems.
struct ScreenshotPlugin {
  std::filesystem::path path;
  float at = 10.0f;
  float clock_speed = 1.0f;
  void build(engine::App& app);
};

// The file of shot `number` of a series written after `path`.
[[nodiscard]] std::filesystem::path series_name(const std::filesystem::path& path, std::uint64_t number);

void take_screenshot(engine::ResMut<ScreenshotPlan> plan, engine::Res<engine::RealTime> real,
                     engine::OptRes<ScreenshotSeries> series, engine::OptRes<ScreenshotClock> clock,
                     engine::Commands commands, engine::MessageWriter<engine::AppExit> exit);

}  // namespace kovo_render::app

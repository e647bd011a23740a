// The launcher's frame on the offscreen window under Mesa's software GL: the ready screen with
// its two glow meshes, 340 particle circles and about ten texts, drawn and finished. Reports the
// time per frame. Then the window's own loop on its steady clock, the ready screen standing
// untouched: while its backdrop still moves, the frame period against the display's (60 Hz; at
// least 1, the loop waits instead of spinning) and the process's CPU share; then 10 s once it came
// to rest, ended by a key pushed from another thread: the process's CPU share, every thread's
// (the software renderer's included), beside its goal of 0.03, the frames drawn (1, the key's)
// and how long the key took to be handled.
#include "kovo_launcher/screens/launcher.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kovo_launcher/system/settings.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"

#include <benchmark/benchmark.h>

#include "bench/paced_frames.hpp"

namespace {

// A disc that passes the check, remembered in a launcher.json in `dir`.
std::optional<std::filesystem::path> ready_settings(const kovo_testkit::TempDir& dir) {
  const auto disc = dir.path() / "game.iso";
  kovo_testkit::IsoBuilder().add_file("/SKPX_408.73", std::vector<std::uint8_t>(4096, 1)).build().write(disc);
  const auto settings = dir.path() / "launcher.json";
  if (!kovo_launcher::settings::remember(settings, disc)) return std::nullopt;
  return settings;
}

// The launcher's window at its own size and its fonts, on `clock` (the window's own when null).
struct Opened {
  std::unique_ptr<kovo_launcher::Window> window;
  kovo_launcher::look::Fonts fonts;
};
tl::expected<Opened, std::string> open_window(const kovo_launcher::Clock* clock) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  kovo_launcher::WindowOptions options;
  options.title = "Zentho Marlo";
  options.width = kovo_launcher::kWindowWidth;
  options.height = kovo_launcher::kWindowHeight;
  auto window = kovo_launcher::Window::open(options, clock);
  if (!window) return tl::unexpected(window.error());
  auto fonts = kovo_launcher::install_window_fonts(**window);
  if (!fonts) return tl::unexpected(fonts.error());
  return Opened{std::move(*window), std::move(*fonts)};
}

void BM_LauncherFrame(benchmark::State& state) {
  kovo_testkit::TempDir dir;
  const auto settings = ready_settings(dir);
  if (!settings) {
    state.SkipWithError("cannot write launcher.json");
    return;
  }
  kovo_launcher::ManualClock clock;
  auto opened = open_window(&clock);
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  auto& window = opened->window;
  kovo_launcher::Setup setup;
  setup.settings_path = *settings;
  kovo_launcher::Launcher launcher(std::move(setup), clock, std::move(opened->fonts));
  if (launcher.stage() != 1) {
    state.SkipWithError("the ready screen did not come up");
    return;
  }
  // Past the fade-in, as the screen stands most of the time.
  clock.set(1.0);
  window->frame(launcher);
  window->finish();
  for (auto _ : state) {
    clock.advance(1.0 / 60.0);
    window->frame(launcher);
    window->finish();
  }
  state.counters["time_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LauncherFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The launcher, counting its frames; with `until_still`, closed on the first frame after which
// nothing moves. Notes when it handled its first key.
class Counted final : public kovo_launcher::App {
 public:
  Counted(kovo_launcher::App& app, bool until_still) : app_(app), until_still_(until_still) {}
  void update(const kovo_launcher::FrameInput& input, kovo_launcher::FrameOutput& output) override {
    app_.update(input, output);
    ++frames_;
    if (!input.keys.empty() && !keyed_) keyed_ = std::chrono::steady_clock::now();
    if (until_still_ && !output.moving) output.close = true;
  }
  bool takes_input() const override { return app_.takes_input(); }
  int frames() const { return frames_; }
  std::optional<std::chrono::steady_clock::time_point> keyed() const { return keyed_; }

 private:
  kovo_launcher::App& app_;
  bool until_still_;
  int frames_ = 0;
  std::optional<std::chrono::steady_clock::time_point> keyed_;
};

// How long the screen stands at rest, and the share of a core it may take meanwhile.
constexpr double kStillSeconds = 10.0;
constexpr double kGoal = 0.03;

void BM_LauncherIdle(benchmark::State& state) {
  kovo_testkit::TempDir dir;
  const auto settings = ready_settings(dir);
  if (!settings) {
    state.SkipWithError("cannot write launcher.json");
    return;
  }
  auto opened = open_window(nullptr);
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  auto& window = opened->window;
  kovo_launcher::Setup setup;
  setup.settings_path = *settings;
  kovo_launcher::Launcher launcher(std::move(setup), window->clock(), std::move(opened->fonts));
  using Steady = std::chrono::steady_clock;
  const auto seconds = [](Steady::duration d) { return std::chrono::duration<double>(d).count(); };
  for (auto _ : state) {
    // While the backdrop moves.
    Counted moving(launcher, true);
    auto t0 = Steady::now();
    double c0 = kovo_bench::process_cpu_seconds();
    window->run(moving);
    // The software renderer may still be drawing the last frames: their work is the moving's.
    window->finish();
    const double moving_wall = seconds(Steady::now() - t0);
    const double moving_cpu = kovo_bench::process_cpu_seconds() - c0;
    if (moving.frames() < 2) {
      state.SkipWithError("the backdrop did not move");
      return;
    }
    state.counters["moving_s"] = moving_wall;
    state.counters["moving_frame_ms"] = moving_wall / moving.frames() * 1e3;
    state.counters["moving_vs_display"] = moving_wall / moving.frames() * 60.0;
    state.counters["moving_cpu_share"] = moving_cpu / moving_wall;

    // At rest, until a key comes from another thread.
    Counted still(launcher, false);
    std::optional<Steady::time_point> pushed;
    t0 = Steady::now();
    c0 = kovo_bench::process_cpu_seconds();
    std::thread presser([&pushed, &window] {
      std::this_thread::sleep_for(std::chrono::duration<double>(kStillSeconds));
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.sym = SDLK_ESCAPE;
      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      e.key.windowID = SDL_GetWindowID(window->sdl());
      pushed = Steady::now();
      SDL_PushEvent(&e);
    });
    window->run(still);
    const double still_wall = seconds(Steady::now() - t0);
    const double still_cpu = kovo_bench::process_cpu_seconds() - c0;
    presser.join();
    state.counters["still_s"] = still_wall;
    state.counters["still_cpu_share"] = still_cpu / still_wall;
    state.counters["still_goal"] = kGoal;
    state.counters["still_vs_goal"] = still_cpu / still_wall / kGoal;
    state.counters["still_frames"] = still.frames();
    if (pushed && still.keyed()) state.counters["key_ms"] = seconds(*still.keyed() - *pushed) * 1e3;
  }
}
BENCHMARK(BM_LauncherIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The launcher's frame on the offscreen window under Mesa's software GL: the ready screen with
// its two glow meshes, 340 particle circles and about ten texts, drawn and finished. Reports the
// time per frame. Then the window's own loop on its steady clock, the ready screen standing
// untouched: the frame period against the display's (60 Hz; at least 1 once the loop waits instead
// of spinning) and the process's CPU share.
#include "kovo_launcher/launcher.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kovo_launcher/settings.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/temp.hpp"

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

// The launcher, closed after a number of frames.
class Frames final : public kovo_launcher::App {
 public:
  Frames(kovo_launcher::App& app, int frames) : app_(app), left_(frames) {}
  void update(const kovo_launcher::FrameInput& input, kovo_launcher::FrameOutput& output) override {
    app_.update(input, output);
    if (--left_ <= 0) output.close = true;
  }
  bool takes_input() const override { return app_.takes_input(); }

 private:
  kovo_launcher::App& app_;
  int left_;
};

void BM_LauncherIdle(benchmark::State& state) {
  constexpr int kFrames = 60;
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
  kovo_bench::PacedFrames paced;
  for (auto _ : state) {
    Frames frames(launcher, kFrames);
    paced.time(kFrames, [&] { window->run(frames); });
  }
  paced.report(state);
}
BENCHMARK(BM_LauncherIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

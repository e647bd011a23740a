// The built game's match throughput: the kovo-game program beside this one plays a computer-only
// match of the test kit's match disc (--quick --demo) at a raised --speed, drawing every frame
// on the offscreen video driver and mixing on the dummy audio driver, pinned to one core. Two
// runs end with a picture at two clocks; the last tick each run's events log reached says how
// far its match got, and the ticks between the two runs over the wall time between them are the
// match ticks a wall second, start-up and loading cancelled out. A match in real time needs 60;
// the ratio says how many times faster than that the game can play with drawing and sound on
// this core.
//
// The game standing at its title ("Press Start") on the same disc at 1280 x 720, every core
// allowed: one run, whose processor time (all its threads, the software renderer's included) is
// read every 4 s from 4 to 16 real seconds, the start-up before left out: its share of a core
// over those 12 s and in its busiest 4 s (goal: at most 0.5). The same on the default sample
// disc, whose front end moves as a real disc's does, on two cores: at its title ("PRESS START"
// pulses) and at its main menu (Enter pressed at the title; the highlight pulses and the menus'
// movie plays in its panel), each beside its goal of 0.3 of a core.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/online_roster.hpp"
#include "testkit/samples/showcase_disc.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

constexpr double kRealTimeTicks = 60.0;  // a match in real time: one tick a 60th of a second
constexpr int kSpeed = 32;               // the ratio is at most this; below it, the core could not keep up
constexpr int kFirstAt = 20;             // seconds of the game's clock of the two pictures
constexpr int kSecondAt = 200;
constexpr const char* kPlayTo = "1000";  // a match that lasts past both pictures

fs::path built_game() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kovo_game" / "kovo-game";
}

struct Run {
  double seconds = -1.0;    // wall seconds, negative on failure
  std::uint64_t ticks = 0;  // the last tick of the events log
};

// The last tick an events log names (each line starts with its tick and a tab).
std::uint64_t last_tick(const fs::path& log) {
  std::ifstream in(log);
  std::uint64_t last = 0;
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    std::uint64_t tick = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + tab, tick);
    if (ec == std::errc{} && end == line.data() + tab) last = std::max(last, tick);
  }
  return last;
}

// One run to a picture `at` seconds of the game's clock in.
Run run_to(const fs::path& disc, const kovo_testkit::TempDir& dir, int at, std::string& error) {
  const kovo_testkit::Environment env{{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                      {"KOVO_WINDOW", "640x480"},       {"KOVO_ISO", std::nullopt},
                                      {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
                                      {"KOVO_HIRES", std::nullopt}};
  const std::vector<std::string> args = {"--iso",
                                         disc.string(),
                                         "--save",
                                         (dir.path() / "bench.dat").string(),
                                         "--quick",
                                         "--demo",
                                         "--no-intro",
                                         "--play-to",
                                         kPlayTo,
                                         "--events",
                                         (dir.path() / "bench.log").string(),
                                         "--speed",
                                         std::to_string(kSpeed),
                                         "--screenshot",
                                         (dir.path() / "shot.png").string(),
                                         "--at",
                                         std::to_string(at)};
  const auto start = std::chrono::steady_clock::now();
  const kovo_testkit::Ran ran = kovo_testkit::run(built_game(), args, env);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ran.exit != 0) {
    error = fmt::format("kovo-game ended with {}: {}", ran.exit, ran.err);
    return {};
  }
  return {seconds, last_tick(dir.path() / "bench.log")};
}

void BM_GameMatchThroughput(benchmark::State& state) {
  if (!fs::exists(built_game())) {
    state.SkipWithError("kovo-game is not built beside the benchmarks");
    return;
  }
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  // One core: the games are started with this thread's affinity, the core it runs on now.
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  double ticks_per_second = 0.0;
  for (auto _ : state) {
    std::string error;
    const Run first = run_to(disc, dir, kFirstAt, error);
    const Run second = first.seconds < 0.0 ? Run{} : run_to(disc, dir, kSecondAt, error);
    if (second.seconds < 0.0 || second.seconds <= first.seconds || second.ticks <= first.ticks) {
      sched_setaffinity(0, sizeof before, &before);
      if (error.empty()) error = "the longer run got no further than the shorter one";
      state.SkipWithError(error.c_str());
      return;
    }
    const double wall = second.seconds - first.seconds;
    ticks_per_second = static_cast<double>(second.ticks - first.ticks) / wall;
    state.SetIterationTime(wall);
  }
  sched_setaffinity(0, sizeof before, &before);
  state.counters["match_ticks_per_s"] = ticks_per_second;
  state.counters["real_time_needs"] = kRealTimeTicks;
  state.counters["times_real_time"] = ticks_per_second / kRealTimeTicks;
  state.counters["speed_asked"] = kSpeed;
}
BENCHMARK(BM_GameMatchThroughput)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr double kTitleGoal = 0.5;   // of a core, at the still title
constexpr double kMovingGoal = 0.3;  // of a core, at the title and in a menu that move
constexpr int kSampleFrom = 4;       // real seconds: the first sample, then one every window
constexpr int kSampleWindow = 4;
constexpr int kSampleWindows = 3;

// The processor seconds a running process has taken so far, all its threads; negative when its
// /proc entry cannot be read.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat;
  std::getline(in, stat);
  // The fields after the command's name, which is in parentheses and may hold spaces: the
  // state is the third field, user and system time the fourteenth and fifteenth.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Standing {
  double cores = -1.0;  // over all the windows; negative on failure
  double worst = 0.0;   // the busiest window's
};

// One run of the game standing at its title (with `more` arguments: keys that move on from it)
// at 1280 x 720, its processor time sampled every window from kSampleFrom real seconds on, the
// start-up before the first sample left out; the run ends with a picture after the last.
Standing stand(const fs::path& disc, const kovo_testkit::TempDir& dir, const std::vector<std::string>& more,
               std::string& error) {
  const kovo_testkit::Environment env{{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                      {"KOVO_WINDOW", "1280x720"},      {"KOVO_ISO", std::nullopt},
                                      {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
                                      {"KOVO_HIRES", std::nullopt}};
  const int end = kSampleFrom + kSampleWindow * kSampleWindows + 1;
  std::vector<std::string> args = {
      "--iso",      disc.string(), "--save",           (dir.path() / "title.dat").string(),
      "--no-intro", "--menu",      "--screenshot",     (dir.path() / "title.png").string(),
      "--at-real",  "--at",        std::to_string(end)};
  args.insert(args.end(), more.begin(), more.end());
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  kovo_testkit::Running game(built_game(), args, env);
  std::vector<std::pair<double, double>> samples;  // wall and processor seconds
  for (int i = 0; i <= kSampleWindows; ++i) {
    std::this_thread::sleep_until(start + std::chrono::seconds(kSampleFrom + kSampleWindow * i));
    samples.emplace_back(std::chrono::duration<double>(Clock::now() - start).count(),
                         process_cpu_seconds(game.pid()));
  }
  const kovo_testkit::Ran ran = game.finish();
  if (ran.exit != 0) {
    error = fmt::format("kovo-game ended with {}: {}", ran.exit, ran.err);
    return {};
  }
  Standing out;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1].second < 0.0 || samples[i].second < 0.0) {
      error = "the game's processor time could not be read";
      return {};
    }
    out.worst = std::max(
        out.worst, (samples[i].second - samples[i - 1].second) / (samples[i].first - samples[i - 1].first));
  }
  out.cores =
      (samples.back().second - samples.front().second) / (samples.back().first - samples.front().first);
  return out;
}

void report(benchmark::State& state, const Standing& s, double goal) {
  state.counters["cores"] = s.cores;
  state.counters["worst_window"] = s.worst;
  state.counters["goal"] = goal;
  state.counters["vs_goal"] = s.cores / goal;
}

void BM_GameTitleCores(benchmark::State& state) {
  if (!fs::exists(built_game())) {
    state.SkipWithError("kovo-game is not built beside the benchmarks");
    return;
  }
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  Standing s;
  for (auto _ : state) {
    std::string error;
    s = stand(disc, dir, {}, error);
    if (s.cores < 0.0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(kSampleWindow * kSampleWindows);
  }
  report(state, s, kTitleGoal);
}
BENCHMARK(BM_GameTitleCores)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Two cores, as on a small machine: the one this thread runs on and the next one it may use.
bool allow_two_cores(cpu_set_t& before) {
  sched_getaffinity(0, sizeof before, &before);
  const int here = sched_getcpu();
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(here, &two);
  for (int step = 1; step < CPU_SETSIZE; ++step) {
    const int next = (here + step) % CPU_SETSIZE;
    if (!CPU_ISSET(next, &before)) continue;
    CPU_SET(next, &two);
    return sched_setaffinity(0, sizeof two, &two) == 0;
  }
  return false;
}

// The default sample disc's title (0) or main menu (1), on two cores.
void BM_ShowcaseScreenCores(benchmark::State& state) {
  if (!fs::exists(built_game())) {
    state.SkipWithError("kovo-game is not built beside the benchmarks");
    return;
  }
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::showcase_disc().write(dir.path() / "showcase.iso");
  const bool menu = state.range(0) == 1;
  const std::vector<std::string> keys =
      menu ? std::vector<std::string>{"--keys", "1:enter", "--keys-real"} : std::vector<std::string>{};
  cpu_set_t before;
  if (!allow_two_cores(before)) {
    state.SkipWithError("this machine does not allow two cores");
    return;
  }
  Standing s;
  for (auto _ : state) {
    std::string error;
    s = stand(disc, dir, keys, error);
    if (s.cores < 0.0) {
      sched_setaffinity(0, sizeof before, &before);
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(kSampleWindow * kSampleWindows);
  }
  sched_setaffinity(0, sizeof before, &before);
  state.SetLabel(menu ? "main menu" : "title");
  report(state, s, kMovingGoal);
}
BENCHMARK(BM_ShowcaseScreenCores)
    ->ArgName("screen")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

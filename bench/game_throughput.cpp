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
// allowed: two runs end with a picture at 4 and 14 real seconds, and the processor time of all
// their threads (the software renderer's included) between them over the wall time between them
// is the share of a core the title takes, start-up cancelled out (goal: at most 0.5).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/online_roster.hpp"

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

constexpr double kTitleGoal = 0.5;  // of a core
constexpr int kTitleFirstAt = 4;    // real seconds of the two pictures
constexpr int kTitleSecondAt = 14;

// The processor seconds of every child waited for so far, all their threads.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TitleRun {
  double wall = -1.0;  // negative on failure
  double cpu = 0.0;
};

TitleRun title_to(const fs::path& disc, const kovo_testkit::TempDir& dir, int at, std::string& error) {
  const kovo_testkit::Environment env{{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"},
                                      {"KOVO_WINDOW", "1280x720"},      {"KOVO_ISO", std::nullopt},
                                      {"KOVO_ROSTER", std::nullopt},    {"KOVO_ROSTER_DB", std::nullopt},
                                      {"KOVO_HIRES", std::nullopt}};
  const std::vector<std::string> args = {
      "--iso",      disc.string(), "--save",          (dir.path() / "title.dat").string(),
      "--no-intro", "--menu",      "--screenshot",    (dir.path() / "title.png").string(),
      "--at-real",  "--at",        std::to_string(at)};
  const double cpu = children_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  const kovo_testkit::Ran ran = kovo_testkit::run(built_game(), args, env);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ran.exit != 0) {
    error = fmt::format("kovo-game ended with {}: {}", ran.exit, ran.err);
    return {};
  }
  return {wall, children_cpu_seconds() - cpu};
}

void BM_GameTitleCores(benchmark::State& state) {
  if (!fs::exists(built_game())) {
    state.SkipWithError("kovo-game is not built beside the benchmarks");
    return;
  }
  const kovo_testkit::TempDir dir;
  const fs::path disc = kovo_testkit::online_match_disc().write(dir.path() / "match.iso");
  double cores = 0.0;
  for (auto _ : state) {
    std::string error;
    const TitleRun first = title_to(disc, dir, kTitleFirstAt, error);
    const TitleRun second = first.wall < 0.0 ? TitleRun{} : title_to(disc, dir, kTitleSecondAt, error);
    if (second.wall < 0.0 || second.wall <= first.wall) {
      if (error.empty()) error = "the longer run was not longer";
      state.SkipWithError(error.c_str());
      return;
    }
    const double wall = second.wall - first.wall;
    cores = (second.cpu - first.cpu) / wall;
    state.SetIterationTime(wall);
  }
  state.counters["cores"] = cores;
  state.counters["goal"] = kTitleGoal;
  state.counters["vs_goal"] = cores / kTitleGoal;
}
BENCHMARK(BM_GameTitleCores)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

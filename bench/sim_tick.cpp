// The whole tick of a synthetic match (the self-play harness's match disc, six computer players):
// World::step over a 36,000-tick match, each step timed alone, with its median and 99th
// percentile, the heap allocations per tick and the ticks that allocate at all; the snapshot write, read (the
// world check included) and checksum of the match's worlds at ticks 5,000 and 20,000; and a rollback:
// restoring the world copy saved 8 ticks earlier and stepping the 8 ticks again.
//
// Targets: a median tick of at most 12 us, the three snapshot operations together at most 18 us, a
// rollback at most 0.3 ms; each printed beside its figure.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_matchdata/match/match.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

#include "tools/selfplay/selfplay.hpp"

namespace {

using kovo_sim::World;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMatchTicks = 36000;

struct Fixture {
  std::optional<kovo_matchdata::disc::Disc> disc;
  std::optional<World> start;
  std::string error;
};

// The match disc's data and its match world at the first tick, built once.
const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    auto disc = kovo_selfplay::read_disc(std::nullopt);
    if (!disc) {
      out.error = disc.error().to_string();
      return out;
    }
    out.disc = std::move(*disc);
    auto plan = kovo_selfplay::first_two_teams(out.disc->tables, 2002);
    if (!plan) {
      out.error = plan.error().to_string();
      return out;
    }
    auto world = kovo_matchdata::match::world(*out.disc, *plan);
    if (!world) {
      out.error = world.error().to_string();
      return out;
    }
    out.start = std::move(*world);
    return out;
  }();
  return f;
}

const std::vector<kovo_sim::input::Input>& computer_inputs() {
  static const std::vector<kovo_sim::input::Input> inputs = [] {
    kovo_sim::input::Input in;
    in.buttons = 0x8000;
    return std::vector<kovo_sim::input::Input>(6, in);
  }();
  return inputs;
}

// Steps `w` to world tick `tick`; the text of a stop otherwise.
std::optional<std::string> step_to(World& w, std::uint64_t tick) {
  try {
    while (w.tick < tick) w.step(computer_inputs());
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

void BM_MatchTick(benchmark::State& state) {
  const Fixture& f = fixture();
  if (!f.start) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::vector<double> ns;
  ns.reserve(kMatchTicks);
  std::uint64_t allocations = 0;
  std::uint64_t allocating_ticks = 0;
  std::uint64_t steady_allocations = 0;  // past the first 600 ticks, once the lists have grown
  // Each iteration plays the whole match on its own copy of the first tick's world, made before
  // the loop; only the steps are timed (manual time, the sum of the steps).
  std::vector<World> worlds(static_cast<std::size_t>(state.max_iterations), *f.start);
  std::size_t next = 0;
  for (auto _ : state) {
    World& w = worlds[next++];
    ns.clear();
    allocations = 0;
    allocating_ticks = 0;
    steady_allocations = 0;
    double spent = 0;
    try {
      for (std::uint64_t k = 0; k < kMatchTicks; ++k) {
        const kovo_testkit::Meter meter;
        const auto t0 = Clock::now();
        w.step(computer_inputs());
        const auto t1 = Clock::now();
        allocations += meter.count();
        if (meter.count() != 0) ++allocating_ticks;
        if (k >= 600) steady_allocations += meter.count();
        const auto took =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        ns.push_back(took);
        spent += took;
      }
    } catch (const std::exception& e) {
      const std::string text = "tick " + std::to_string(w.tick + 1) + ": " + e.what();
      state.SkipWithError(text.c_str());
      return;
    }
    state.SetIterationTime(spent / 1e9);
    benchmark::DoNotOptimize(w.tick);
  }
  std::sort(ns.begin(), ns.end());
  state.counters["median_ns"] = ns[ns.size() / 2];
  state.counters["p99_ns"] = ns[ns.size() * 99 / 100];
  state.counters["max_ns"] = ns.back();
  // Goal: a median tick of at most 12 us; no allocation once the match runs.
  state.counters["median_goal_ns"] = 12000.0;
  state.counters["median_vs_goal"] = ns[ns.size() / 2] / 12000.0;
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ns.size());
  state.counters["allocating_ticks"] = static_cast<double>(allocating_ticks);
  state.counters["steady_allocations"] = static_cast<double>(steady_allocations);
}
BENCHMARK(BM_MatchTick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The world of tick `tick`, stepped once per process.
const World* world_at(std::uint64_t tick, std::string& error) {
  static std::vector<std::pair<std::uint64_t, World>> worlds;
  for (const auto& [t, w] : worlds) {
    if (t == tick) return &w;
  }
  const Fixture& f = fixture();
  if (!f.start) {
    error = f.error;
    return nullptr;
  }
  World w = *f.start;
  if (auto stop = step_to(w, tick)) {
    error = *stop;
    return nullptr;
  }
  worlds.emplace_back(tick, std::move(w));
  return &worlds.back().second;
}

void BM_SnapshotWriteReadChecksum(benchmark::State& state) {
  std::string error;
  const World* w = world_at(static_cast<std::uint64_t>(state.range(0)), error);
  if (w == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::size_t bytes = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto snapshot = w->to_snapshot();
    auto back = World::from_snapshot(snapshot);
    if (!back) {
      state.SkipWithError(back.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(w->checksum());
    bytes = snapshot.size();
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
  // The time of one round against the goal of 18 us (at most 1 meets it).
  const double round =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["goal_us"] = 18.0;
  state.counters["vs_goal"] = round / 18e-6;
}
BENCHMARK(BM_SnapshotWriteReadChecksum)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The three apart, at tick 20,000.
void BM_SnapshotWrite(benchmark::State& state) {
  std::string error;
  const World* w = world_at(20000, error);
  if (w == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(w->to_snapshot());
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRead(benchmark::State& state) {
  std::string error;
  const World* w = world_at(20000, error);
  if (w == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const auto snapshot = w->to_snapshot();
  for (auto _ : state) benchmark::DoNotOptimize(World::from_snapshot(snapshot));
}
BENCHMARK(BM_SnapshotRead)->Unit(benchmark::kMicrosecond);

void BM_Checksum(benchmark::State& state) {
  std::string error;
  const World* w = world_at(20000, error);
  if (w == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(w->checksum());
}
BENCHMARK(BM_Checksum)->Unit(benchmark::kMicrosecond);

// A peer that learns of a late input puts back the world it kept 8 ticks ago and steps again.
void BM_Rollback8(benchmark::State& state) {
  std::string error;
  const World* mid = world_at(20000, error);
  if (mid == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const World saved = *mid;
  World w = saved;
  for (auto _ : state) {
    w = saved;
    for (int k = 0; k < 8; ++k) w.step(computer_inputs());
    benchmark::DoNotOptimize(w.tick);
  }
}
BENCHMARK(BM_Rollback8)->Unit(benchmark::kMicrosecond);

}  // namespace

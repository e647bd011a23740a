// World::step of the six-player fixture world in live play: six person seats pressing
// pseudo-random sticks and buttons (shots, passes, dives, jumps), from the opening toss on. Per
// tick: the time and the heap allocations (0 once the world has warmed up).
#include <chrono>
#include <cstdint>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;

void BM_WorldStepLivePlay(benchmark::State& state) {
  World w = body_world_fixture::six_at_the_toss();
  body_world_fixture::RandomPresses inputs{2002, false};
  for (int k = 0; k < 600; ++k) w.step(inputs.next());  // through the toss into play, warmed up
  const World start = w;
  std::uint64_t ticks = 0;
  std::uint64_t allocations = 0;
  // Only the step is timed (manual time): every 3000 ticks the world goes back to the start
  // between two timed steps.
  for (auto _ : state) {
    if (w.tick >= start.tick + 3000) {
      w = start;
      // A copied world's lists hold only what they hold: let the event list grow again unmetered.
      w.events.reserve(64);
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    const auto t0 = std::chrono::steady_clock::now();
    w.step(in);
    const auto t1 = std::chrono::steady_clock::now();
    allocations += meter.count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    ++ticks;
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_WorldStepLivePlay)->UseManualTime();

}  // namespace

// World::step of the six-player fixture world in live play: six person seats pressing
// pseudo-random sticks and buttons (shots, passes, dives, jumps), from the opening toss on. Per
// tick: the time and the heap allocations (0 once the world has warmed up).
#include <cstdint>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/alloc_meter.hpp"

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
  for (auto _ : state) {
    if (w.tick >= start.tick + 3000) {
      state.PauseTiming();
      // A copied world's lists hold only what they hold: let the event list grow again unmetered.
      w = start;
      w.events.reserve(64);
      state.ResumeTiming();
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    w.step(in);
    allocations += meter.count();
    ++ticks;
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_WorldStepLivePlay);

}  // namespace

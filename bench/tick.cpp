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

struct Inputs {
  std::uint32_t seed = 2002;
  std::vector<input::Input> in = std::vector<input::Input>(6);

  const std::vector<input::Input>& next() {
    for (input::Input& i : in) {
      i.set_words(draw() & 0x3FF, static_cast<std::int32_t>(draw() % 91));
      i.buttons = static_cast<std::uint16_t>(draw() & 0x0FFF);
    }
    return in;
  }
  std::uint32_t draw() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
};

void BM_WorldStepLivePlay(benchmark::State& state) {
  World w = body_world_fixture::posed_world({{0, -20.0f, 5.0f},
                                             {0, -10.0f, -5.0f},
                                             {0, -15.0f, 12.0f},
                                             {1, 20.0f, 5.0f},
                                             {1, 10.0f, -5.0f},
                                             {1, 15.0f, 12.0f}});
  w.start_opening_toss();
  Inputs inputs;
  for (int k = 0; k < 600; ++k) w.step(inputs.next());  // through the toss into play, warmed up
  const World start = w;
  std::uint64_t ticks = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    if (w.tick >= start.tick + 3000) {
      state.PauseTiming();
      w = start;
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

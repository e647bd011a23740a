// The step-program runner: a tick inside a span (what held replays run thousands of times per
// world tick), a tick that executes steps, a trick's length, and building the default step tables
// from the shipped text; held-move replays from tick 0 (the channel, move-step and lob code replay
// every scripted player's move from its start every tick).
#include "kovo_matchdata/disc/steps.hpp"

#include <chrono>
#include <memory>

#include "kovo_matchdata/tests/step_names.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/trick.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace step_fixture;
using kovo_sim::body::trick::Run;

// A tick inside a long sweep, the result written into one kept value as replays do.
void BM_SpanTick(benchmark::State& state) {
  const Program p{play(200, 60000, 300.0f)};
  Run run;
  kovo_sim::body::trick::RunStep out;
  run.step(p, 0.0f, out);
  int ticks = 0;
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    run.step(p, 0.0f, out);
    benchmark::DoNotOptimize(out);
    if (++ticks == 50000) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      run = Run{};
      run.step(p, 0.0f, out);
      ticks = 0;
      t0 = std::chrono::steady_clock::now();
    }
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_SpanTick)->UseManualTime();

// The same tick returning a new result each time.
void BM_SpanTickReturned(benchmark::State& state) {
  const Program p{play(200, 60000, 300.0f)};
  Run run;
  run.step(p, 0.0f);
  int ticks = 0;
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.step(p, 0.0f));
    if (++ticks == 50000) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      run = Run{};
      run.step(p, 0.0f);
      ticks = 0;
      t0 = std::chrono::steady_clock::now();
    }
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}
BENCHMARK(BM_SpanTickReturned)->UseManualTime();

// Six steps every tick: a mark, an event, a flag, a switch of frame, a one-tick sweep and the jump
// back to the start.
void BM_ExecutingTick(benchmark::State& state) {
  const Program p{mark(0x40), event(16), flag(5), keep_record(0), sweep(1, 1), go_to(0)};
  Run run;
  kovo_sim::body::trick::RunStep out;
  for (auto _ : state) {
    run.step(p, 0.0f, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ExecutingTick);

const kovo_matchdata::disc::steps::Authored& shipped() {
  static const auto authored = [] {
    auto r =
        kovo_matchdata::disc::steps::load(kovo_matchdata::disc::steps::shipped_text(), step_names::records());
    if (!r) throw std::runtime_error(r.error().to_string());
    return std::move(*r);
  }();
  return authored;
}

void BM_TrickLength(benchmark::State& state) {
  const Program& p = shipped().contents.programs[0][21];  // a self-toss trick with its flight
  for (auto _ : state) benchmark::DoNotOptimize(kovo_sim::body::trick::measure(p, 42));
}
BENCHMARK(BM_TrickLength);

void BM_BuildDefaultTables(benchmark::State& state) {
  const auto records = step_names::records();
  for (auto _ : state) {
    auto authored = kovo_matchdata::disc::steps::load(kovo_matchdata::disc::steps::shipped_text(), records);
    benchmark::DoNotOptimize(
        std::make_shared<const kovo_sim::body::steps::StepTables>(std::move(authored->contents)));
  }
}
BENCHMARK(BM_BuildDefaultTables)->Unit(benchmark::kMillisecond);

// A shipped dunk's program replayed to 60, 120 and 600 ticks.
void BM_HeldReplay(benchmark::State& state) {
  const Program& p = shipped().contents.programs[static_cast<std::size_t>(Table::Move)][24];
  const auto ticks = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(kovo_sim::body::held::replay(p, ticks, {}));
}
BENCHMARK(BM_HeldReplay)->Arg(60)->Arg(120)->Arg(600);

}  // namespace

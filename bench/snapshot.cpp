// What netplay pays per call for a six-player world: writing its snapshot, reading one back and
// the checksum (a full write plus the hash), which peers compare every tick.
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

kovo_sim::World six_player_world() {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 3.0f - 8.0f, 0.0f}, 0.0f);
  }
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  rules.shot_clock_on = 1;
  rules.shot_clock_seconds = 24.0f;
  kovo_sim::World w =
      kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(ps), rules, kovo_sim::rng::Rng(1));
  w.events.push_back(kovo_sim::event::Pass{0, 1, kovo_sim::ball::passing::PassStyle::Normal});
  w.events.push_back(kovo_sim::event::Catch{1});
  return w;
}

void BM_SnapshotWrite(benchmark::State& state) {
  const kovo_sim::World w = six_player_world();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = w.to_snapshot();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotWrite);

void BM_SnapshotRead(benchmark::State& state) {
  const auto bytes = six_player_world().to_snapshot();
  for (auto _ : state) {
    auto w = kovo_sim::World::from_snapshot(bytes);
    if (!w) state.SkipWithError(w.error().message().c_str());
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SnapshotRead);

void BM_SnapshotChecksum(benchmark::State& state) {
  const kovo_sim::World w = six_player_world();
  for (auto _ : state) benchmark::DoNotOptimize(w.checksum());
}
BENCHMARK(BM_SnapshotChecksum);

}  // namespace

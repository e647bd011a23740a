// What netplay pays per call for a six-player world: writing its snapshot, reading one back and
// the checksum (a full write plus the hash), which peers compare every tick; and the instant
// replays' encoding with a full ring, hashed beside the snapshot every tick.
#include <vector>

#include "kovo_sim/snapshot/replay.hpp"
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

// 300 recorded ticks (the ring full and wrapped), a scheduled replay and the heights.
kovo_sim::replay::Replays full_replays() {
  kovo_sim::World w = six_player_world();
  kovo_sim::replay::Replays r;
  std::vector<kovo_sim::Event> none;
  for (int t = 0; t < 400; ++t, ++w.tick) {
    w.players[static_cast<std::size_t>(t % 6)].height = static_cast<float>(t % 3);
    r.update(w, none, true, {}, 1, false);
  }
  r.manager.delay = kovo_sim::replay::Delay{54, 143};
  return r;
}

void BM_ReplaysEncode(benchmark::State& state) {
  const kovo_sim::replay::Replays r = full_replays();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = r.encode();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReplaysEncode);

}  // namespace

// What netplay pays per call for a mid-match six-player world (the sample disc's two teams after
// 1800 ticks of computer play, the AI state populated): writing its snapshot, reading one back
// (the world check included), the checksum (a full write plus the hash), the world check alone,
// and a tick's whole round: one write whose bytes are both hashed and read back, as a peer that
// keeps the bytes it wrote needs no second write for its checksum. Then the instant replays'
// encoding with a full ring, hashed beside the snapshot every tick.
#include "kovo_sim/snapshot/snapshot.hpp"

#include <cstdint>
#include <vector>

#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/net/sim_match.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint16_t kComputer = 0x8000;

const kovo_sim::World& mid_match() {
  static const kovo_sim::World world = [] {
    kovo_sim::World w = kovo_testkit::sim_world(2002);
    kovo_sim::input::Input in;
    in.buttons = kComputer;
    const std::vector<kovo_sim::input::Input> inputs(w.players.size(), in);
    for (int t = 0; t < 1800; ++t) w.step(inputs);
    return w;
  }();
  return world;
}

void counters(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["ai_brains"] = static_cast<double>(mid_match().ai.brains.size());
}

void BM_SnapshotWrite(benchmark::State& state) {
  const kovo_sim::World& w = mid_match();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = w.to_snapshot();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  counters(state, bytes);
}
BENCHMARK(BM_SnapshotWrite);

void BM_SnapshotRead(benchmark::State& state) {
  const auto bytes = mid_match().to_snapshot();
  for (auto _ : state) {
    auto w = kovo_sim::World::from_snapshot(bytes);
    if (!w) state.SkipWithError(w.error().message().c_str());
    benchmark::DoNotOptimize(w);
  }
  counters(state, bytes.size());
}
BENCHMARK(BM_SnapshotRead);

void BM_SnapshotChecksum(benchmark::State& state) {
  const kovo_sim::World& w = mid_match();
  for (auto _ : state) benchmark::DoNotOptimize(w.checksum());
  counters(state, w.to_snapshot().size());
}
BENCHMARK(BM_SnapshotChecksum);

void BM_WorldValidate(benchmark::State& state) {
  const kovo_sim::World& w = mid_match();
  for (auto _ : state) {
    auto checked = w.validate();
    if (!checked) state.SkipWithError(checked.error().message().c_str());
    benchmark::DoNotOptimize(checked);
  }
}
BENCHMARK(BM_WorldValidate);

// Write once, hash those bytes and read them back: the round a per-tick check pays.
void BM_SnapshotTickRound(benchmark::State& state) {
  const kovo_sim::World& w = mid_match();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto out = w.to_snapshot();
    benchmark::DoNotOptimize(kovo_sim::snapshot::fnv1a64(out));
    auto back = kovo_sim::World::from_snapshot(out);
    if (!back) state.SkipWithError(back.error().message().c_str());
    benchmark::DoNotOptimize(back);
    bytes = out.size();
  }
  counters(state, bytes);
}
BENCHMARK(BM_SnapshotTickRound);

// 300 recorded ticks (the ring full and wrapped), a scheduled replay and the heights.
kovo_sim::replay::Replays full_replays() {
  kovo_sim::World w = mid_match();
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

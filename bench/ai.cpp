// The AI runtime: six computer players each walking a Goto among the others (so avoidance steers
// every tick), per tick in ns with its heap allocations per tick (0 after warm-up); and the AI
// state's blob, encode and decode of a full state (six Brains of 64 nodes), in bytes per second.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;

// Six players in two facing rows, each sent to the far side through the others.
World crossing() {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    const float z = static_cast<float>(i % 3) * 6.0f - 6.0f;
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{i < 3 ? -12.0f : 12.0f, z}, 0.0f);
  }
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  return w;
}

void send(World& w) {
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& at = w.players[i].position;
    w.ai.brains[i].nodes.clear();
    w.ai.brains[i].push(ai::offball::Goto{{-at[0], -at[1] * 0.5f}, true, 3, true, 100000});
  }
}

void BM_SixGotoPlayers(benchmark::State& state) {
  World w = crossing();
  ai::Frame frame;
  frame.computer.assign(6, 1);
  frame.pad_off.assign(6, 0);
  frame.inputs.assign(6, input::Input{});
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
  send(w);
  const World start = w;
  const auto tick = [&] {
    for (std::size_t k = 6; k-- > 0;) {
      const auto in = w.ai_player(frame, k);
      w.players[k].walk(*in, false, body::player::FaceLock{}, 1.0f);
    }
    ++w.tick;
  };
  for (int t = 0; t < 30; ++t) tick();  // warm-up
  const kovo_testkit::Meter meter;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    tick();
    ++ticks;
    if (ticks % 240 == 0) {
      // Back to the start without a copy that allocates: every player turns round.
      state.PauseTiming();
      for (std::size_t i = 0; i < 6; ++i) w.players[i].position = start.players[i].position;
      for (std::size_t i = 0; i < 6; ++i) {
        auto& node = w.ai.brains[i].nodes;
        if (node.empty())
          w.ai.brains[i].push(ai::offball::Goto{{-start.players[i].position[0], 0}, true, 3, true, 100000});
      }
      state.ResumeTiming();
    }
  }
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(meter.count()) / static_cast<double>(ticks));
}
BENCHMARK(BM_SixGotoPlayers);

ai::State full_state() {
  ai::State s;
  s.brains.resize(6);
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t k = 0; k < ai::kMaxNodes; ++k) {
      switch (k % 4) {
        case 0:
          s.brains[i].push(ai::defence::Defense{});
          break;
        case 1:
          s.brains[i].push(ai::picks::RunPick{.screener = 1, .spot = {12.5f, -3.0f}});
          break;
        case 2:
          s.brains[i].push(ai::offball::Goto{{-20.0f, 7.25f}, true, 3, false, 300});
          break;
        default:
          s.brains[i].push(ai::offence::Feeder{.receiver = 2, .spot = {30.0f, 10.0f}});
          break;
      }
      s.brains[i].nodes.back().age = static_cast<std::uint16_t>(k * 1000);
      s.brains[i].nodes.back().started = k % 2 == 0;
    }
    s.brains[i].motion.history.fill(1000 - static_cast<std::int32_t>(i));
  }
  return s;
}

void BM_EncodeFullState(benchmark::State& state) {
  const ai::State s = full_state();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto blob = s.encode();
    bytes = blob.size();
    benchmark::DoNotOptimize(blob.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["blob bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeFullState);

void BM_DecodeFullState(benchmark::State& state) {
  const auto blob = full_state().encode();
  for (auto _ : state) {
    auto back = ai::State::decode(blob);
    if (!back) {
      state.SkipWithError(back.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(back->brains.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.size()));
}
BENCHMARK(BM_DecodeFullState);

}  // namespace

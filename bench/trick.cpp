// The trick and head-look turns of six posed players: every player in a running trick that walks
// and follows its clip's root, then his head look, whose timer runs out every call so that a new
// look kind and target are chosen. Per call (six turns): the time and the allocations (0).
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;
namespace sf = step_fixture;

constexpr std::uint16_t kTrick = 5;

World six() {
  std::vector<body_world_fixture::Spot> spots;
  for (std::size_t i = 0; i < 6; ++i) spots.push_back({i / 3, 0.0f, 0.0f, 0.5f * static_cast<float>(i)});
  // A trick that blends into the ramp clip and sweeps its frames back and forth, forever.
  World w = body_world_fixture::posed_world(
      spots, body_world_fixture::poses(),
      sf::tables({{{sf::Table::Trick, kTrick},
                   sf::Program{sf::blend(pose_fixture::kRamp, 0, 3), sf::sweep(9, 9), sf::sweep(0, 9),
                               sf::go_to(1)}}}));
  w.restart = 0;
  w.phase.state = 4;
  w.ball.state = ball::Held{0};
  return w;
}

void start_tricks(World& w) {
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    body::player::Trick t;
    t.id.slot = 255;
    t.id.script = kTrick;
    t.play = body::trick::Play(kTrick, i % 2 == 1, static_cast<std::int32_t>(100 * i));
    w.players[i].action = t;
    w.players[i].position = {-30.0f + 12.0f * static_cast<float>(i), 0.0f};
  }
}

void BM_TrickAndHeadLookTurnsOfSixPlayers(benchmark::State& state) {
  World w = six();
  start_tricks(w);
  tick::Tick t;
  for (std::size_t i = 0; i < 6; ++i) t.walking[i].set_words(static_cast<std::uint32_t>(170 * i), 40);
  std::size_t calls = 0;
  const kovo_testkit::Meter meter;
  for (auto _ : state) {
    if (++calls % 512 == 0) start_tricks(w);  // keep everyone on the court
    for (std::size_t i = 0; i < 6; ++i) {
      w.players[i].head_look.target = 1;
      tick::trick_tick(w, i, t);
      tick::head_look(w, i, t);
    }
  }
  const auto allocations = meter.count();
  const auto n = static_cast<double>(state.iterations());
  state.counters["us_per_call"] = benchmark::Counter(
      n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_TrickAndHeadLookTurnsOfSixPlayers);

}  // namespace

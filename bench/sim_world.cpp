// How long building a match world takes: the six players moved in, every per-player list and the
// box score allocated, and the 46 (48) draws of the visiting-order shuffle.
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

std::vector<kovo_sim::body::player::Player> six_players() {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 3.0f - 8.0f, 0.0f}, 0.0f);
  }
  return ps;
}

void BM_WorldNew(benchmark::State& state) {
  const auto players = six_players();
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  const auto hoops = kovo_sim::Hoop::native();
  std::uint32_t seed = 0;
  for (auto _ : state) {
    kovo_sim::World w(hoops, players, rules, seed++);
    benchmark::DoNotOptimize(w);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldNew);

void BM_WorldFromGenerator(benchmark::State& state) {
  const auto players = six_players();
  kovo_sim::rules::Rules rules;  // goal 0: 48 draws
  rules.target = 21;
  const auto hoops = kovo_sim::Hoop::native();
  std::uint32_t seed = 0;
  for (auto _ : state) {
    kovo_sim::World w = kovo_sim::World::from_generator(hoops, players, rules, kovo_sim::rng::Rng(seed++));
    benchmark::DoNotOptimize(w);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldFromGenerator);

}  // namespace

// One tick of contacts between six posed players: clustered under a hoop, where every pair is near
// and most overlap, and spread over the court, where few are. Per call: the time, the allocations
// (0) and the poses sampled (at most one per player).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;

World six(const std::array<std::array<float, 2>, 6>& at) {
  std::vector<body::player::Player> players;
  for (std::size_t i = 0; i < 6; ++i) players.emplace_back(i / 3, at[i], 0.5f * static_cast<float>(i));
  rules::Rules rules;
  rules.target = 21;
  World w(Hoop::native(), std::move(players), rules, 0);
  auto b = pose_fixture::standard_builder();
  b.play(65, pose_fixture::kStand);
  w.poses = std::make_shared<const body::pose::Poses>(b.build());
  w.steps = step_fixture::tables();
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 0;
  w.ball.state = ball::Held{0};
  return w;
}

void contacts(benchmark::State& state, const std::array<std::array<float, 2>, 6>& at) {
  World w = six(at);
  std::size_t samples = 0;
  const kovo_testkit::Meter meter;
  for (auto _ : state) {
    for (std::size_t i = 0; i < 6; ++i) w.players[i].position = at[i];
    samples += w.step_contacts({});
  }
  const auto allocations = meter.count();
  const auto calls = static_cast<double>(state.iterations());
  state.counters["us_per_call"] = benchmark::Counter(
      calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / calls;
  state.counters["poses_per_call"] = static_cast<double>(samples) / calls;
}

void BM_ContactsClusteredUnderAHoop(benchmark::State& state) {
  contacts(state,
           {{{34.0f, 0.0f}, {35.0f, 1.5f}, {33.5f, -1.5f}, {35.5f, -0.5f}, {34.5f, 1.0f}, {33.0f, 0.5f}}});
}
BENCHMARK(BM_ContactsClusteredUnderAHoop);

void BM_ContactsSpreadOverTheCourt(benchmark::State& state) {
  contacts(
      state,
      {{{-30.0f, 10.0f}, {-10.0f, -15.0f}, {0.0f, 5.0f}, {12.0f, -8.0f}, {25.0f, 18.0f}, {33.0f, 0.0f}}});
}
BENCHMARK(BM_ContactsSpreadOverTheCourt);

}  // namespace

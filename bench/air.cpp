// Bodies in the air and scripted reactions, per call: the tick runs the flight step for every
// player and starts reactions from contacts, steals and the ball, and every rollback re-simulation
// runs them again.
#include <cstdint>
#include <utility>

#include "kovo_sim/tests/body_world_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using kovo_sim::World;
using kovo_sim::body::player::Dunking;
using step_fixture::Table;
namespace sf = step_fixture;

World world_with(std::vector<std::pair<std::pair<Table, std::size_t>, step_fixture::Program>> rows) {
  return body_world_fixture::posed_world(
      {{0, 35.0f, 1.0f, 0.0f}, {0, 20.0f, -4.0f, 0.0f}, {1, 30.0f, 0.0f, 0.0f}}, body_world_fixture::poses(),
      sf::tables(std::move(rows)));
}

// A reaction whose program never ends is measured over the whole 4096 runner steps.
void BM_BeginReactionOfAnEndlessProgram(benchmark::State& state) {
  World w = world_with({{{Table::Reaction, 30}, {sf::loop(20, 0.5f)}}});
  for (auto _ : state) {
    w.begin_reaction_by(0, 30, 0);
    benchmark::DoNotOptimize(w.players[0].action);
  }
}
BENCHMARK(BM_BeginReactionOfAnEndlessProgram);

// A reaction of a few dozen ticks, as the knocks and stumbles are.
void BM_BeginReactionOfAShortProgram(benchmark::State& state) {
  const step_fixture::Program knock{sf::blend(65, 0, 4), sf::sweep(20, 30), sf::end()};
  World w = world_with({{{Table::Reaction, 30}, knock}});
  for (auto _ : state) {
    w.begin_reaction_by(0, 30, 1);
    benchmark::DoNotOptimize(w.players[0].action);
  }
}
BENCHMARK(BM_BeginReactionOfAShortProgram);

// One player hanging on the rim after a dunk: his hands follow the moving rim, his grip and the
// plant hold him there, and the flight step replays his move a tick further each call.
void BM_FlightTickHangingOnTheRim(benchmark::State& state) {
  const step_fixture::Program hang{sf::blend(65, 0, 4), sf::mark(0x40), sf::make(25, 1, 0, 15 | (19 << 8)),
                                   sf::loop(20, 0.5f)};
  World w = world_with({{{Table::Move, 40}, hang}});
  Dunking d;
  d.row = 40;
  d.hang = true;
  w.players[0].action = d;
  w.players[0].height = 3.0f;
  w.rims[1].held = true;
  const World start = w;
  std::uint32_t n = 0;
  for (auto _ : state) {
    auto* dunk = w.players[0].action.get_if<Dunking>();
    if (dunk == nullptr || n == 240) {
      w = start;
      n = 0;
      dunk = w.players[0].action.get_if<Dunking>();
    }
    ++dunk->tick;
    ++n;
    w.flight_tick(0, {36.75f, 0.0f});
    benchmark::DoNotOptimize(w.players[0].flight);
  }
}
BENCHMARK(BM_FlightTickHangingOnTheRim);

}  // namespace

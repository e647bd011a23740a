// The choosers a press runs inside a tick: a dunk or lay-up press's move row, a pass's row and its
// receiver's catch row, each on a six-player world (the world is stepped on by the draws only).
#include <vector>

#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using kovo_sim::World;
using kovo_sim::body::player::Player;

// Player 0 of team 0 with the ball 9 ft out from hoop 0; his team-mate 1 18 ft ahead of him.
World choice_world() {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{-30.0f + 6.0f * i, -30.0f}, 0.0f);
  }
  ps[0].position = {27.75f, 0.0f};
  ps[1].position = {27.75f, 18.0f};
  World w = World::from_generator(kovo_sim::Hoop::native(), std::move(ps), kovo_sim::rules::Rules{},
                                  kovo_sim::rng::Rng(2024));
  w.restart = 0;
  return w;
}

// A press with no chord: the rating gate, the filter over the 99 ordinary rows and the pick.
void BM_PressMove(benchmark::State& state) {
  World w = choice_world();
  w.players[0].ratings[2] = 0.8f;  // the gate draws
  for (auto _ : state) benchmark::DoNotOptimize(w.press_move(0, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PressMove);

// An ordinary pass: the press, its reach, the 93 verdicts and the pick.
void BM_PassRow(benchmark::State& state) {
  World w = choice_world();
  const kovo_sim::ball::passing::PassAim aim{27.75f, 18.0f, 0.0f, false};
  kovo_sim::input::Input in;
  in.buttons = kovo_sim::input::button::kPass;
  for (auto _ : state) benchmark::DoNotOptimize(w.pass_row(0, 1, aim, in));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PassRow);

// The catch row of the same pass's receiver.
void BM_CatchRow(benchmark::State& state) {
  World w = choice_world();
  const std::array<float, 2> at{27.75f, 18.0f};
  for (auto _ : state) benchmark::DoNotOptimize(w.catch_row(0, 1, at, 20, false));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatchRow);

}  // namespace

// The ball's physics cost: one physics tick of a shot on its way to the rim, and the 600-tick path
// forecast the rebound and block jumps read; the world's ball step and a pass press, which run
// every tick. The shot trajectory search runs tens of thousands of
// ball steps in one tick, so a step has to stay in the tens of nanoseconds.
#include <chrono>
#include <optional>
#include <vector>

#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using Hoops = std::array<std::array<float, 3>, 2>;

// A jumper from 20 ft released at 9 ft, arcing onto the rim of hoop 0.
kovo_sim::ball::Ball shot_ball() {
  kovo_sim::ball::Ball b;
  kovo_sim::ball::PassFlight p;
  b.throw_({16.75f, 9.0f, 0.0f}, {36.2f, 12.0f, 0.3f}, p, 1.1f);
  b.state = kovo_sim::ball::Shot{};
  return b;
}

kovo_sim::World world_with_shot() {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 3.0f + 15.0f, 2.0f}, 0.0f);
  }
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  kovo_sim::World w(kovo_sim::Hoop::native(), ps, rules, 1);
  w.ball = shot_ball();
  return w;
}

// One tick of physics, cycling through the shot's whole flight, its rim and board contacts and
// the bounces after it.
void BM_BallStep(benchmark::State& state) {
  const Hoops hoops{kovo_sim::Hoop::native()[0].centre, kovo_sim::Hoop::native()[1].centre};
  const kovo_sim::ball::Ball start = shot_ball();
  kovo_sim::ball::Ball b = start;
  const kovo_sim::ball::StepOptions options{};
  int tick = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.step(hoops, options));
    if (++tick == 240) {
      b = start;
      tick = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BallStep);

// The forecast over 600 ticks, allocation included.
void BM_BallPath600(benchmark::State& state) {
  const kovo_sim::World w = world_with_shot();
  for (auto _ : state) {
    auto path = w.ball_path(600);
    benchmark::DoNotOptimize(path.data());
  }
  state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_BallPath600);

// The shot forecast the trajectory search calls for each candidate.
void BM_ShotForecast(benchmark::State& state) {
  const Hoops hoops{kovo_sim::Hoop::native()[0].centre, kovo_sim::Hoop::native()[1].centre};
  const kovo_sim::ball::Ball b = shot_ball();
  for (auto _ : state) benchmark::DoNotOptimize(b.forecast(hoops, {36.75f, 11.91355f, 0.0f}));
}
BENCHMARK(BM_ShotForecast);

// --- The ball in the world each tick ----------------------------------------------------------

// The world's ball step: a held ball (carried, no poses), a pass in flight to a team-mate and a
// loose ball rolling on the floor, each restarted from its first tick every 20 ticks.
void BM_StepBall(benchmark::State& state) {
  kovo_sim::World start = world_with_shot();
  start.restart = 0;
  switch (state.range(0)) {
    case 0:
      start.ball.state = kovo_sim::ball::Held{1};
      break;
    case 1: {
      const kovo_sim::ball::PassFlight p{kovo_sim::ball::ToReceiver{}, 0, 2, 0, 0, 255};
      start.ball.throw_({15.0f, 4.2f, 2.0f}, {21.0f, 4.2f, 12.0f}, p, 40.0f / 60.0f);
      break;
    }
    default:
      start.ball.state = kovo_sim::ball::Loose{};
      start.ball.position = {0.0f, start.ball.radius, -20.0f};
      start.ball.velocity = {6.0f, 0.0f, 3.0f};
      break;
  }
  // Twenty steps from the start a batch, timed together; the world goes back to the start
  // between batches, outside the time.
  kovo_sim::World w = start;
  while (state.KeepRunningBatch(20)) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 20; ++tick) {
      w.step_ball(std::nullopt);
      benchmark::DoNotOptimize(w.ball.position);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    w = start;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepBall)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"held_pass_loose"})->UseManualTime();

// A pass press on a six-player court: the target choice, the aim, the pass row and the wind-up
// or the throw.
void BM_PassButton(benchmark::State& state) {
  kovo_sim::World start = world_with_shot();
  start.restart = 0;
  start.possession = 0;
  start.ball.state = kovo_sim::ball::Held{0};
  start.players[0].position = {-10.0f, 0.0f};
  kovo_sim::input::Input in;
  in.buttons = kovo_sim::input::button::kPass;
  for (auto _ : state) {
    kovo_sim::World w = start;
    const auto t0 = std::chrono::steady_clock::now();
    w.pass_button(0, in, false, {});
    benchmark::DoNotOptimize(w.events.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PassButton)->UseManualTime();

}  // namespace

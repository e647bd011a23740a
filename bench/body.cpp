// The body queries the tick asks of every player: six players 500 frames into long scripted moves,
// each tick asking the shown clip, its state word, the hand shapes and the held ball's place (the
// holder only), and one placed skeleton per call. The world's replay memo carries each move on from
// the tick before; the from-start figure is what every query costs without it.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;
namespace sf = step_fixture;

// Six players shooting, every one 500 ticks into a move that sweeps its clip and never ends; the
// first holds the ball.
World scripted_world() {
  std::vector<body::player::Player> players;
  for (int i = 0; i < 6; ++i) {
    players.emplace_back(static_cast<std::size_t>(i / 3),
                         std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f}, 0.0f);
  }
  rules::Rules rules;
  rules.target = 21;
  World w(Hoop::native(), std::move(players), rules, 0);
  auto b = pose_fixture::standard_builder();
  b.play(65, pose_fixture::kStand);
  w.poses = std::make_shared<const body::pose::Poses>(b.build());
  w.steps = sf::tables(
      {{{body::steps::Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 0, 6), sf::loop(9, 30.0f)}}});
  for (auto& p : w.players) {
    p.start_shot(0, {30.0f, 0.0f}, 0, false, 0);
    p.action.get_if<body::player::Shooting>()->tick = 500;
  }
  w.ball.state = ball::Held{0};
  return w;
}

// The queries one tick asks: the shown clip, its state word and the hand shapes of every player,
// and the held ball's place for the holder.
void ask_tick(const World& w) {
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    benchmark::DoNotOptimize(w.channel(i));
    benchmark::DoNotOptimize(w.shown_state(i));
    benchmark::DoNotOptimize(w.hand_shapes(i));
  }
}

void set_tick(World& w, std::uint16_t tick) {
  for (auto& p : w.players) p.action.get_if<body::player::Shooting>()->tick = tick;
}

void per_player(benchmark::State& state) {
  state.counters["per_player_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 6.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// Tick after tick, as a match asks: the moves go on one frame per iteration from frame 500 to 599,
// then start again at 500 (that restart, and the queries of its first tick, are not timed).
void BM_BodyQueriesPerTick(benchmark::State& state) {
  World w = scripted_world();
  std::uint16_t tick = 500;
  ask_tick(w);
  // The clock is read only around the restarts (manual time), so the ticks between them are
  // timed together.
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (++tick == 600) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      tick = 500;
      set_tick(w, tick);
      ask_tick(w);
      benchmark::DoNotOptimize(w.place_held(0, w.held_offset()));
      t0 = std::chrono::steady_clock::now();
      continue;
    }
    set_tick(w, tick);
    ask_tick(w);
    benchmark::DoNotOptimize(w.place_held(0, w.held_offset()));
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  per_player(state);
}
BENCHMARK(BM_BodyQueriesPerTick)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same queries asked again and again on one tick (the world's moves stand still).
void BM_BodyQueriesSameTick(benchmark::State& state) {
  World w = scripted_world();
  for (auto _ : state) {
    ask_tick(w);
    benchmark::DoNotOptimize(w.place_held(0, w.held_offset()));
  }
  per_player(state);
}
BENCHMARK(BM_BodyQueriesSameTick)->Unit(benchmark::kMicrosecond);

// The first ask on a tick of a world that has not asked before (a copy's memo is empty): every
// query replays its move from the start.
void BM_BodyQueriesFromStart(benchmark::State& state) {
  const World w = scripted_world();
  for (auto _ : state) {
    World fresh = w;
    ask_tick(fresh);
    benchmark::DoNotOptimize(fresh.place_held(0, fresh.held_offset()));
  }
  per_player(state);
}
BENCHMARK(BM_BodyQueriesFromStart)->Unit(benchmark::kMicrosecond);

void BM_ActorPose(benchmark::State& state) {
  const World w = scripted_world();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.actor_pose(i));
    i = (i + 1) % w.players.size();
  }
}
BENCHMARK(BM_ActorPose)->Unit(benchmark::kMicrosecond);

}  // namespace

// The body queries the tick asks of every player: six players 500 frames into long scripted moves,
// each tick asking the shown clip, its state word, the hand shapes and the held ball's place (the
// holder only), and one placed skeleton per call. Every query replays the move from its start.
#include <array>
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

void BM_BodyQueriesPerTick(benchmark::State& state) {
  World w = scripted_world();
  for (auto _ : state) {
    const auto offset = w.held_offset();
    for (std::size_t i = 0; i < w.players.size(); ++i) {
      benchmark::DoNotOptimize(w.channel(i));
      benchmark::DoNotOptimize(w.shown_state(i));
      benchmark::DoNotOptimize(w.hand_shapes(i));
    }
    benchmark::DoNotOptimize(w.place_held(0, offset));
  }
  state.counters["per_player_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 6.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_BodyQueriesPerTick)->Unit(benchmark::kMicrosecond);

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

// The part of six players' turns around their action steps in a busy moment: a holder in his
// jump shot, a defender swiping at him, a rebounder in a standing catch, a scooper, a receiver
// drifting in his catch and a player walking. Per call (all six turns): the time, the time per
// player and the allocations (0).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;

// The slots are fixed, and the benchmark's inputs rely on them: 0 shoots, 1 swipes, 2 rebounds, 3
// walks, 4 scoops and 5 catches. Even slots are on team 0, odd ones on team 1.
World busy() {
  const std::array<std::array<float, 2>, 6> at{
      {{20.0f, 0.0f}, {-20.0f, 5.0f}, {30.0f, 4.0f}, {18.0f, 2.0f}, {5.0f, -6.0f}, {-5.0f, 10.0f}}};
  std::vector<body::player::Player> players;
  for (std::size_t i = 0; i < 6; ++i) players.emplace_back(i % 2, at[i], 0.5f * static_cast<float>(i));
  rules::Rules rules;
  rules.target = 21;
  World w(Hoop::native(), std::move(players), rules, 0);
  auto b = pose_fixture::standard_builder();
  b.play(65, pose_fixture::kStand).play(389, pose_fixture::kStand).play(430, pose_fixture::kStand);
  w.poses = std::make_shared<const body::pose::Poses>(b.build());
  using body::steps::Table;
  // Eight sweep steps closed by an end step, nine in all, stored under the key (Scoop, 0).
  std::vector<body::trick::Step> scoop(8, step_fixture::sweep(10, 4));
  scoop.push_back(step_fixture::end());
  w.steps = step_fixture::tables({{{Table::Scoop, 0}, scoop}});
  w.restart = 0;
  w.possession = 0;
  w.ball.state = ball::Held{0};
  w.ball.position = {20.0f, 5.0f, 0.5f};

  body::player::Shooting shot;
  shot.script = 0;
  shot.release = 200;
  shot.end = 220;
  w.players[0].action = shot;

  body::swipe::Swipe swipe;
  swipe.record = 389;
  swipe.tick = 8;
  swipe.from = body::ClipAt{65, 0.0f};
  body::player::Stealing steal;
  steal.swipe = swipe;
  w.players[1].action = steal;
  w.players[1].position = {19.0f, 2.0f};

  body::player::ReboundJump catcher;
  catcher.script = 16;
  catcher.end = 59;
  w.players[2].action = catcher;

  body::player::Scoop scooping;
  scooping.play.facing = 300;
  w.players[4].action = scooping;

  // The catch is kept in the world, not in player 5's action, so restoring the players alone does
  // not bring it back.
  Catching c;
  c.player = 5;
  c.drift = {0.05f, 0.02f};
  c.value = 700;
  w.catching = c;

  w.players[3].speed = 8.0f;
  // Room for 64 events up front, so that recording them need not grow the vector while allocations
  // are counted.
  w.events.reserve(64);
  return w;
}

void BM_ActionTurnsOfSixPlayers(benchmark::State& state) {
  World w = busy();
  const std::vector<body::player::Player> players = w.players;
  const std::optional<Catching> catching = w.catching;
  const rng::Rng generator = w.generator;
  tick::Tick t;
  t.count = 6;
  t.inputs[3].set_words(256, 64);
  // Copied from the input, so it has to follow `set_words`.
  t.stick[3] = t.inputs[3].move_word;
  t.inputs[0].buttons = input::button::kShoot;
  // Starts after the setup, whose allocations are therefore left out; the restores inside the loop
  // are both timed and counted.
  const kovo_testkit::Meter meter;
  for (auto _ : state) {
    for (std::size_t i = 0; i < 6; ++i) w.players[i] = players[i];
    w.catching = catching;
    // With the generator put back, each iteration starts from the same random sequence.
    w.generator = generator;
    // `clear` keeps the capacity reserved in `busy`.
    w.events.clear();
    for (std::size_t i = 0; i < 6; ++i) tick::action_turn(w, i, t);
    benchmark::DoNotOptimize(w.players.data());
  }
  // Read before the counters are filled in, since adding a counter can itself allocate.
  const auto allocations = meter.count();
  const auto calls = static_cast<double>(state.iterations());
  // An inverted rate is time per item, in seconds: 1000 calls in 0.6 ms are 6000 turns, so 1e-7,
  // shown as 100n.
  state.counters["ns_per_player"] =
      benchmark::Counter(calls * 6.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::OneK::kIs1000);
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / calls;
}
BENCHMARK(BM_ActionTurnsOfSixPlayers);

}  // namespace

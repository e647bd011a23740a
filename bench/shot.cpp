// The shot launch and the put-back search, each run inside one tick: a release tries up to 50
// trajectories, each a forecast of up to a few hundred ball steps, and should stay well under a
// millisecond even at its worst; a put-back press runs up to two reach tests for each of its
// candidates against one 57-tick forecast of the ball.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using kovo_sim::World;
using kovo_sim::ball::ShotFlight;
using kovo_sim::ball::shooting::ShotCall;

struct Release {
  std::size_t hoop = 0;
  std::array<float, 3> point{};
  ShotCall call;
};

// 5 to 25 ft, five directions, both hoops, every kind, made and missed.
std::vector<Release> grid() {
  std::vector<Release> out;
  for (std::size_t hoop = 0; hoop < 2; ++hoop) {
    const float hx = hoop == 0 ? 36.75f : -36.75f;
    const float back = hoop == 0 ? -1.0f : 1.0f;
    for (float d = 5.0f; d <= 25.0f; d += 2.5f) {
      for (const float a : {-1.2f, -0.5f, 0.0f, 0.6f, 1.3f}) {
        for (std::uint8_t kind = 0; kind < 6; ++kind) {
          for (const bool made : {true, false}) {
            Release r;
            r.hoop = hoop;
            r.point = {hx + back * d * std::cos(a), 8.5f, d * std::sin(a)};
            r.call.kind = kind;
            r.call.made = made;
            r.call.angle = 0.7853982f + 0.39269906f * std::max(0.0f, (20.0f - std::min(d, 22.0f)) / 20.0f);
            out.push_back(r);
          }
        }
      }
    }
  }
  return out;
}

World shooters() {
  std::vector<kovo_sim::body::player::Player> ps;
  ps.emplace_back(0, std::array<float, 2>{20.0f, 0.0f}, 0.0f);
  ps.emplace_back(1, std::array<float, 2>{-20.0f, 0.0f}, 0.0f);
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  World w(kovo_sim::Hoop::native(), ps, rules, 1);
  w.restart = 0;
  w.phase.state = 4;
  return w;
}

// One release per iteration, cycling through the grid; the counters give the slowest release and
// the ball steps the trials' forecasts took per release. A release's time is the best of its
// runs, so a run the scheduler interrupted does not pass for the worst case.
void BM_LaunchShot(benchmark::State& state) {
  const std::vector<Release> releases = grid();
  const World start = shooters();
  World w = start;
  std::size_t next = 0;
  std::vector<double> best(releases.size(), std::numeric_limits<double>::infinity());
  std::uint64_t steps = 0;
  std::uint64_t trials = 0;
  std::uint64_t most_steps = 0;
  for (auto _ : state) {
    const std::size_t at = next;
    const Release& r = releases[at];
    next = (next + 1) % releases.size();
    w.ball = start.ball;
    w.players[r.hoop].position = {r.point[0], r.point[2]};
    ShotFlight flight;
    flight.shooter = r.hoop;
    flight.hoop = r.hoop;
    flight.make = r.call.made;
    const auto t0 = std::chrono::steady_clock::now();
    const auto trace = w.launch_shot_traced(r.hoop, r.point, r.call, flight, 0, 0.0f);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    best[at] = std::min(best[at], std::chrono::duration<double, std::micro>(t1 - t0).count());
    steps += trace.forecast_ticks;
    most_steps = std::max(most_steps, trace.forecast_ticks);
    trials += trace.trials;
    benchmark::DoNotOptimize(w.ball);
  }
  state.SetItemsProcessed(state.iterations());
  double worst = 0.0;
  for (const double b : best) {
    if (b != std::numeric_limits<double>::infinity()) worst = std::max(worst, b);
  }
  state.counters["worst_us"] = worst;
  state.counters["steps_per_release"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["most_steps"] = static_cast<double>(most_steps);
  state.counters["trials_per_release"] =
      static_cast<double>(trials) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LaunchShot)->UseManualTime();

// The worst put-back press: straight out in front of the hoop (sector 4, where fourteen candidates
// open) with the ball far from every hand, so each runs both reach tests and none is found.
void BM_PutbackWorstCase(benchmark::State& state) {
  std::vector<kovo_sim::body::player::Player> ps;
  ps.emplace_back(0, std::array<float, 2>{30.75f, 0.0f}, 1.5707964f);
  ps.emplace_back(1, std::array<float, 2>{-20.0f, 0.0f}, 0.0f);
  ps[0].heading = 1.5707964f;
  ps[0].ratings[2] = 1.0f;
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  World w(kovo_sim::Hoop::native(), ps, rules, 1);
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 0;
  w.ball.state = kovo_sim::ball::Shot{};
  w.ball.shot = ShotFlight{};
  w.ball.position = {0.0f, 30.0f, 20.0f};
  w.ball.airborne = true;
  for (auto _ : state) benchmark::DoNotOptimize(w.putback(0, 0x0030));
  state.SetItemsProcessed(state.iterations());
  state.counters["candidates"] = static_cast<double>(w.putback_candidates(0).size());
}
BENCHMARK(BM_PutbackWorstCase);

}  // namespace

// The client's match flow. `step_sim`: one fixed tick of the offline driver (the step system run
// through an engine schedule with every resource it reads, no events log) against `World::step`
// alone on the same world and inputs; the difference is what the driver adds per tick. Both count
// their heap allocations per tick: the world's step none once warmed up, the driver one for each
// play-by-play line it makes (these random presses dive for the ball most ticks).
#include <cstdint>
#include <vector>

#include "engine/app.hpp"
#include "engine/log.hpp"
#include "engine/schedule.hpp"
#include "kovo_game/game/step.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "testkit/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_game;

constexpr std::uint64_t kRun = 3000;  // ticks before the world starts again from its warm copy

kovo_sim::World warm_world(body_world_fixture::RandomPresses& inputs) {
  kovo_sim::World w = body_world_fixture::six_at_the_toss();
  for (int k = 0; k < 600; ++k) w.step(inputs.next());
  w.events.reserve(64);
  return w;
}

void BM_WorldStepAlone(benchmark::State& state) {
  body_world_fixture::RandomPresses inputs{2002, false};
  const kovo_sim::World start = warm_world(inputs);
  kovo_sim::World w = start;
  std::uint64_t ticks = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    if (w.tick >= start.tick + kRun) {
      state.PauseTiming();
      w = start;
      w.events.reserve(64);
      state.ResumeTiming();
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    w.step(in);
    allocations += meter.count();
    ++ticks;
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_WorldStepAlone);

void BM_StepSim(benchmark::State& state) {
  // The play-by-play lines go to the engine's log at info; the figure is the step's, not stderr's.
  engine::log::set_level("kovo_game::game", engine::log::Level::Warn);
  body_world_fixture::RandomPresses inputs{2002, false};
  const kovo_sim::World start = warm_world(inputs);
  engine::App app;
  game::Sim first{start};
  first.pass_styles.assign(6, 0);
  app.insert_resource(std::move(first));
  game::TickEvents events;
  events.events.reserve(64);
  app.insert_resource(std::move(events));
  app.insert_resource(game::Stats::make(6));
  app.insert_resource(story::Running{});
  app.insert_resource(story::Save{});
  app.insert_resource(game::LessonPassed{});
  app.insert_resource(school::LessonRun{});
  app.insert_resource(setup::MatchSetup{});
  app.insert_resource(setup::PlayerNames{{"A", "B", "C", "D", "E", "F"}});
  app.insert_resource(setup::TeamNames{});
  app.add_systems(engine::FixedUpdate, game::step_sim);
  game::Sim& sim = app.world().resource_mut<game::Sim>();
  std::uint64_t ticks = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    if (sim.world.tick >= start.tick + kRun) {
      state.PauseTiming();
      sim.world = start;
      sim.world.events.reserve(64);
      state.ResumeTiming();
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    sim.inputs.assign(in.begin(), in.end());
    app.run_schedule(engine::FixedUpdate);
    allocations += meter.count();
    ++ticks;
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
  engine::log::reset_levels();
}
BENCHMARK(BM_StepSim);

}  // namespace

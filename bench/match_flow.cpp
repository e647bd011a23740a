// The client's match flow. `step_sim`: one fixed tick of the offline driver (the step system run
// through an engine schedule with every resource it reads, no events log) against `World::step`
// alone on the same world and inputs; the difference is what the driver adds per tick. Both count
// their heap allocations per tick: the world's step none once warmed up, the driver one for each
// play-by-play line it makes (these random presses dive for the ball most ticks).
//
// On the match disc of the test kit (three stock players a side on its first court): the motion
// data the start-up reads once (`load_clips`, ms), one match load behind the loading screen
// (`load_match`, ms), and the hoops following still rims each tick (`show_rims`, counting the
// meshes it rewrites: none once the skins hold the rims' pose).
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/net.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/samples/primary_disc.hpp"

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
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (w.tick >= start.tick + kRun) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      w = start;
      w.events.reserve(64);
      t0 = std::chrono::steady_clock::now();
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    w.step(in);
    allocations += meter.count();
    ++ticks;
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_WorldStepAlone)->UseManualTime();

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
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (sim.world.tick >= start.tick + kRun) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      sim.world = start;
      sim.world.events.reserve(64);
      t0 = std::chrono::steady_clock::now();
    }
    const auto& in = inputs.next();
    const kovo_testkit::Meter meter;
    sim.inputs.assign(in.begin(), in.end());
    app.run_schedule(engine::FixedUpdate);
    allocations += meter.count();
    ++ticks;
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
  engine::log::reset_levels();
}
BENCHMARK(BM_StepSim)->UseManualTime();

// The match disc with one more stock player: record 1 has no body model, so the home side is
// records 0, 2 and 7.
const kovo_testkit::SamplePrimaryDisc& match_disc() {
  static const kovo_testkit::SamplePrimaryDisc disc = [] {
    auto s = kovo_testkit::MatchDisc::make();
    s.add_stock_player("Ana", "Pell", 0);
    return s;
  }();
  return disc;
}

setup::GameClips read_clips(kovo_assets::iso::Iso& iso) {
  auto clips = setup::load_clips(iso);
  if (!clips) throw std::runtime_error(clips.error().to_string());
  return std::move(*clips);
}

void BM_LoadClips(benchmark::State& state) {
  auto iso = match_disc().open();
  for (auto _ : state) benchmark::DoNotOptimize(read_clips(iso));
}
BENCHMARK(BM_LoadClips)->Unit(benchmark::kMillisecond);

// An engine world ready for a load: the disc's tables, a set-up on the first court and the
// start-up's motion data.
void ready_to_load(engine::World& world) {
  auto iso = match_disc().open();
  setup::GameClips clips = read_clips(iso);
  auto disc = setup::Disc::read(match_disc().open());
  if (!disc) throw std::runtime_error(disc.error().to_string());
  auto s = setup::MatchSetup::make(disc->teams, 0, 2, "pier01");
  s.players = {{{0, 2, 7}, {4, 5, 6}}};
  world.insert_resource(std::move(*disc));
  world.insert_resource(std::move(s));
  world.insert_resource(std::move(clips));
}

void BM_LoadMatch(benchmark::State& state) {
  engine::log::set_level("setup", engine::log::Level::Error);
  engine::World world;
  ready_to_load(world);
  for (auto _ : state) {
    const auto loaded = setup::load_match(world);
    if (!loaded) {
      state.SkipWithError(loaded.error().to_string().c_str());
      break;
    }
  }
  engine::log::reset_levels();
}
BENCHMARK(BM_LoadMatch)->Unit(benchmark::kMillisecond);

void BM_ShowRims(benchmark::State& state) {
  engine::log::set_level("setup", engine::log::Level::Error);
  engine::App app;
  app.init_asset<engine::Mesh>();
  app.init_asset<engine::StandardMaterial>();
  app.init_asset<engine::Image>();
  engine::World& world = app.world();
  ready_to_load(world);
  if (const auto loaded = setup::load_match(world); !loaded) {
    state.SkipWithError(loaded.error().to_string().c_str());
    return;
  }
  // The court's figures as entering Playing spawns them. The test kit's hoop models carry no
  // joints, so each hoop gets a skin of 512 vertices on all five rim nodes, and a net.
  app.add_systems(engine::Startup, [](engine::Commands commands, engine::Res<setup::Scene> scene,
                                      engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                      engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                                      engine::ResMut<engine::Assets<engine::Image>> images) {
    (void)kovo_render::court::spawn(commands, scene->court, *meshes, *materials, *images);
    for (std::size_t hoop = 0; hoop < 2; ++hoop) {
      kovo_render::court::HoopSkin skin;
      skin.hoop = hoop;
      for (std::size_t v = 0; v < 512; ++v) {
        skin.positions.emplace_back(static_cast<float>(v % 16) * 0.1f, 10.0f,
                                    static_cast<float>(v / 16) * 0.1f);
        skin.joints.push_back({0, 1, 2, static_cast<std::uint16_t>(3 + v % 2)});
        skin.weights.emplace_back(0.25f, 0.25f, 0.25f, 0.25f);
      }
      engine::Mesh mesh;
      mesh.set_positions(skin.positions);
      skin.mesh = meshes->add(std::move(mesh));
      commands.spawn(std::move(skin));
      kovo_render::net::Net net;
      net.points[0] = glm::vec3(hoop == 0 ? -36.0f : 36.0f, 10.0f, 0.0f);
      commands.spawn(std::move(net));
    }
  });
  app.add_systems(engine::FixedUpdate, game::show_rims);
  app.update();
  std::size_t skins = 0;
  engine::Query<const kovo_render::court::HoopSkin&>(world).each(
      [&](const kovo_render::court::HoopSkin&) { ++skins; });
  auto& meshes = world.resource<engine::Assets<engine::Mesh>>();
  app.run_schedule(engine::FixedUpdate);
  (void)meshes.take_events();
  std::uint64_t uploads = 0;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    app.run_schedule(engine::FixedUpdate);
    uploads += meshes.take_events().size();
    ++calls;
  }
  state.counters["hoop_skins"] = static_cast<double>(skins);
  state.counters["meshes_rewritten_per_tick"] = static_cast<double>(uploads) / static_cast<double>(calls);
  engine::log::reset_levels();
}
BENCHMARK(BM_ShowRims);

}  // namespace

// The match scene's fixed-tick systems: the rim display with still rims (no hoop mesh is
// rewritten: its position revision must not move) and with a shaking rim (both hoops' skins
// rewritten every tick), and the crowd's reactions to a busy tick. Each counts its allocations.
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/court/net.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_game;

// Two hoop skins of 600 vertices each and two nets, over a six-player world.
struct RimScene {
  engine::App app;
  // Copies of the handles, kept because the skins that also hold them are moved into the world.
  std::vector<engine::Handle<engine::Mesh>> meshes;

  explicit RimScene(bool shaking) {
    app.init_asset<engine::Mesh>();
    auto world = kovo_game_test::six_player_world();
    world.rim_rigs = {setup::built_in_rim_rig(), setup::built_in_rim_rig()};
    // The same call rims() makes whenever the hit has run out; without shaking, neither rim is
    // touched.
    if (shaking) world.rims[1].finish();
    app.insert_resource(game::Sim(std::move(world)));
    auto& store = app.world().resource<engine::Assets<engine::Mesh>>();
    for (std::size_t hoop = 0; hoop < 2; ++hoop) {
      kovo_render::court::HoopSkin skin;
      skin.hoop = hoop;
      for (std::size_t v = 0; v < 600; ++v) {
        skin.positions.emplace_back(static_cast<float>(v % 7), static_cast<float>(v % 11), 0.5f);
        // The weights sum to 1 over two joints, v % 5 and 4. Vertex 7 takes 0.75 from joint 2 and
        // 0.25 from joint 4; vertex 9 has joint 4 in both places and so follows it entirely.
        skin.joints.push_back({static_cast<std::uint16_t>(v % 5), 4, 0, 0});
        skin.weights.emplace_back(0.75f, 0.25f, 0.0f, 0.0f);
      }
      engine::Mesh mesh;
      mesh.set_positions(skin.positions);
      // The handle must be stored in the skin and copied to meshes before the skin is moved into
      // the world.
      skin.mesh = store.add(std::move(mesh));
      meshes.push_back(skin.mesh);
      app.world().spawn(std::move(skin));
      kovo_render::net::Net net;
      net.points[0] = glm::vec3(hoop == 0 ? -36.0f : 36.0f, 10.0f, 0.0f);
      app.world().spawn(std::move(net));
    }
    app.add_systems(engine::Update, game::show_rims);
  }
  // Adds up both meshes' position revisions, so comparing two calls tells whether either mesh had
  // its positions written in between.
  std::uint64_t revisions() {
    const auto& store = app.world().resource<engine::Assets<engine::Mesh>>();
    std::uint64_t sum = 0;
    for (const auto& m : meshes) sum += store.get(m)->revision(engine::MeshAttribute::Position);
    return sum;
  }
};

void rims(benchmark::State& state, bool shaking) {
  RimScene scene(shaking);
  scene.app.update();  // the first pose of a shaking rim
  // Read after the first update, so writes made by that update don't count as rewrites.
  const std::uint64_t before = scene.revisions();
  std::uint64_t allocations = 0, ticks = 0;
  for (auto _ : state) {
    // The rim is advanced before the meter and the clock start, so only the app's update is
    // measured. Once the hit is gone, finish() is called again to keep the rim busy for the whole
    // run.
    if (shaking) {
      auto& rim = scene.app.world().resource<game::Sim>().world.rims[1];
      rim.update();
      if (!rim.hit) rim.finish();
    }
    const kovo_testkit::Meter meter;
    const auto t0 = std::chrono::steady_clock::now();
    scene.app.update();
    // The library uses this time, in seconds, only because both registrations below ask for manual
    // time.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    allocations += meter.count();
    ++ticks;
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
  // A flag, not a tally: 1 if any position revision changed during the loop, however often, and 0
  // if none did.
  state.counters["mesh_rewrites"] = static_cast<double>(scene.revisions() != before ? 1 : 0);
}

void BM_ShowRimsStill(benchmark::State& state) { rims(state, false); }
BENCHMARK(BM_ShowRimsStill)->UseManualTime();
void BM_ShowRimsShaking(benchmark::State& state) { rims(state, true); }
BENCHMARK(BM_ShowRimsShaking)->UseManualTime();

void BM_CrowdReactions(benchmark::State& state) {
  namespace event = kovo_sim::event;
  using kovo_sim::rules::kovo::Basket;
  const kovo_sim::World world = kovo_game_test::six_player_world();
  // One tick with five kinds of event at once, and the same list every iteration.
  const std::vector<kovo_sim::Event> events{event::Score{0, 1, 2, Basket::brevanto(2, false, true)},
                                            event::Block{2, 4}, event::Steal{3, 0, false},
                                            event::Trick{0, 1, 7, std::nullopt, 50}, event::Shot{1, 0, 1}};
  std::vector<kovo_render::crowd::Reaction> out;
  // Room for 64 reactions is set aside before counting and survives clear(), so out itself
  // allocates in the loop only if a tick yields more than that.
  out.reserve(64);
  std::uint64_t allocations = 0, ticks = 0;
  for (auto _ : state) {
    out.clear();
    // A new meter each iteration, read straight after the call, limits the count to what
    // reactions() allocates.
    const kovo_testkit::Meter meter;
    game::reactions(events, world, out);
    allocations += meter.count();
    ++ticks;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_CrowdReactions);

}  // namespace

// Engine speed: walking a three-component query, and spawning and despawning through commands.
// Both report time per entity.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/app.hpp"
#include "engine/transform.hpp"

namespace {

constexpr int kEntities = 10'000;

struct Velocity {
  glm::vec3 v{1.0f, 0.0f, 0.0f};
};
struct Health {
  int hp = 100;
};

benchmark::Counter per_entity(benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.iterations()) * kEntities,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QueryThreeComponents(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < kEntities; ++i) {
    world.spawn(engine::Transform::from_translation({float(i), 0, 0}), Velocity{}, Health{i});
  }
  for (auto _ : state) {
    engine::Query<engine::Transform&, const Velocity&, const Health&> q(world);
    q.each([](engine::Transform& t, const Velocity& v, const Health& h) {
      if (h.hp > 0) t.translation += v.v;
    });
    benchmark::ClobberMemory();
  }
  state.counters["time_per_entity"] = per_entity(state);
}
BENCHMARK(BM_QueryThreeComponents);

void BM_SpawnDespawnPerFrame(benchmark::State& state) {
  engine::World world;
  std::vector<engine::Entity> spawned;
  spawned.reserve(kEntities);
  for (auto _ : state) {
    engine::Commands commands(world);
    spawned.clear();
    for (int i = 0; i < kEntities; ++i) {
      spawned.push_back(commands.spawn(engine::Transform{}, Velocity{}, Health{i}));
    }
    world.flush();
    for (engine::Entity e : spawned) commands.despawn(e);
    world.flush();
  }
  state.counters["time_per_entity"] = per_entity(state);
}
BENCHMARK(BM_SpawnDespawnPerFrame);

}  // namespace

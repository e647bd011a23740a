// Engine speed: walking a three-component query, spawning and despawning through commands,
// transform propagation over a three-level hierarchy, and the audio mixer.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "engine/transform.hpp"

#include <benchmark/benchmark.h>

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

// 100 roots, each with 9 children of 10 grandchildren: 10,000 entities.
std::vector<engine::Entity> hierarchy(engine::World& world) {
  std::vector<engine::Entity> all;
  for (int r = 0; r < 100; ++r) {
    engine::Entity root = world.spawn(engine::Transform::from_translation({float(r), 0, 0}));
    all.push_back(root);
    for (int c = 0; c < 9; ++c) {
      engine::Entity child = world.spawn(engine::Transform::from_translation({0, float(c), 0}));
      world.set_parent(child, root);
      all.push_back(child);
      for (int g = 0; g < 10; ++g) {
        engine::Entity grandchild = world.spawn(engine::Transform::from_translation({0, 0, float(g)}));
        world.set_parent(grandchild, child);
        all.push_back(grandchild);
      }
    }
  }
  return all;
}

// A frame in which nothing moved: one pass over the change ticks.
void BM_PropagateNothingMoved(benchmark::State& state) {
  engine::World world;
  hierarchy(world);
  engine::Propagator propagator;
  propagator.transforms(world);
  for (auto _ : state) {
    world.increment_change_tick();
    propagator.transforms(world);
  }
  state.counters["time_per_entity"] = per_entity(state);
}
BENCHMARK(BM_PropagateNothingMoved)->Unit(benchmark::kMicrosecond);

// A frame in which every transform moved (the moving itself is not timed).
void BM_PropagateEverythingMoved(benchmark::State& state) {
  engine::World world;
  hierarchy(world);
  engine::Propagator propagator;
  propagator.transforms(world);
  float step = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    world.increment_change_tick();
    step += 1.0f;
    engine::Query<engine::Transform&>(world).each(
        [&](engine::Transform& t) { t.rotation = engine::quat_xyzw(0, std::sin(step), 0, std::cos(step)); });
    state.ResumeTiming();
    propagator.transforms(world);
  }
  state.counters["time_per_entity"] = per_entity(state);
}
BENCHMARK(BM_PropagateEverythingMoved)->Unit(benchmark::kMicrosecond);

// 64 looping voices, 16 of them at 22050 Hz through the converter, in device-sized blocks.
void BM_Mixer64Voices(benchmark::State& state) {
  engine::Mixer mixer;
  auto samples = std::make_shared<const std::vector<std::int16_t>>(std::size_t{48000}, std::int16_t{200});
  for (int i = 0; i < 64; ++i) {
    engine::PcmSound sound{samples, i % 4 == 0 ? 22050u : 48000u, 1};
    mixer.play(sound.source(), engine::PlaybackSettings::loop().with_volume(0.01f));
  }
  constexpr std::size_t kFrames = 1024;
  std::vector<float> out(2 * kFrames);
  mixer.mix(out);
  for (auto _ : state) {
    mixer.mix(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["time_per_output_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mixer64Voices);

}  // namespace

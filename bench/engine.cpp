// Engine speed: walking a three-component query, spawning and despawning through commands,
// transform propagation over a three-level hierarchy, and the audio mixer.
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/transform.hpp"
#include "engine/platform/audio.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntities = 10'000;

struct Velocity {
  glm::vec3 v{1.0f, 0.0f, 0.0f};
};
struct Health {
  int hp = 100;
};

// This thread's processor time in seconds, as the benchmark's CPU column counts it.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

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

// A frame in which every transform moved. The moving itself is not timed: the clock is read
// around the propagation alone (manual time), as pausing the timer costs more than it measures.
void BM_PropagateEverythingMoved(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::World world;
  hierarchy(world);
  engine::Propagator propagator;
  propagator.transforms(world);
  float step = 0.0f;
  for (auto _ : state) {
    world.increment_change_tick();
    step += 1.0f;
    engine::Query<engine::Transform&>(world).each(
        [&](engine::Transform& t) { t.rotation = engine::quat_xyzw(0, std::sin(step), 0, std::cos(step)); });
    const auto t0 = Clock::now();
    propagator.transforms(world);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  state.counters["time_per_entity"] = per_entity(state);
}
BENCHMARK(BM_PropagateEverythingMoved)->Unit(benchmark::kMicrosecond)->UseManualTime();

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
  const double t0 = thread_seconds();
  for (auto _ : state) {
    mixer.mix(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["time_per_output_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The share of one core the mix takes: its time over the time the blocks play for at 48 kHz
  // (goal: under 1 %, printed beside it).
  const double played = static_cast<double>(state.iterations()) * kFrames / engine::kOutputRate;
  state.counters["core_share"] = (thread_seconds() - t0) / played;
  state.counters["goal"] = 0.01;
}
BENCHMARK(BM_Mixer64Voices);

}  // namespace

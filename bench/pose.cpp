// Sampling a 22-bone pose from a clip between two frames, per call: the client and every
// rollback re-simulation pay it several times per player per tick.
#include "kovo_sim/body/pose.hpp"

#include <cstdint>

#include "kovo_sim/tests/pose_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim::body::pose;

void per_call(benchmark::State& state, std::size_t calls_per_iteration) {
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(calls_per_iteration),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Frames that fall between two key frames of the ten-frame clip, stepping like a running gait.
constexpr std::size_t kCalls = 1000;

void BM_LocalPoseBetweenFrames(benchmark::State& state) {
  const Poses poses = pose_fixture::standard();
  for (auto _ : state) {
    float frame = 0.37f;
    for (std::size_t i = 0; i < kCalls; ++i) {
      auto local = poses.local(clip_arg(pose_fixture::kRamp, frame, true));
      benchmark::DoNotOptimize(local);
      frame += 0.4166667f;
    }
  }
  per_call(state, kCalls);
}
BENCHMARK(BM_LocalPoseBetweenFrames);

void BM_PlacedPoseBetweenFrames(benchmark::State& state) {
  const Poses poses = pose_fixture::standard();
  const Scales scales{1.2f, 1.2f, 1.0f};
  for (auto _ : state) {
    float frame = 0.37f;
    for (std::size_t i = 0; i < kCalls; ++i) {
      auto pose = poses.pose(clip_arg(pose_fixture::kRamp, frame, true), scales,
                             Placement{3.0f, 0.0f, -2.0f, static_cast<std::int32_t>(i & 1023)});
      benchmark::DoNotOptimize(pose);
      frame += 0.4166667f;
    }
  }
  per_call(state, kCalls);
}
BENCHMARK(BM_PlacedPoseBetweenFrames);

void BM_BlendedPose(benchmark::State& state) {
  const Poses poses = pose_fixture::standard();
  const Scales scales{1.2f, 1.2f, 1.0f};
  for (auto _ : state) {
    float frame = 0.37f;
    for (std::size_t i = 0; i < kCalls; ++i) {
      auto pose = poses.blend(clip_arg(pose_fixture::kRampMirrored, frame, true),
                              clip_arg(pose_fixture::kRamp, frame, true), scales, Placement{}, 0.5f);
      benchmark::DoNotOptimize(pose);
      frame += 0.4166667f;
    }
  }
  per_call(state, kCalls);
}
BENCHMARK(BM_BlendedPose);

}  // namespace

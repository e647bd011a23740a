// Aiming jumps and choosing gaits, per call: the world's flight, block and gait steps call these
// for every airborne or walking player every tick, and every rollback re-simulation again.
#include <cstdint>
#include <vector>

#include "kovo_sim/body/block.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/jump.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/core/rng.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim::body;

void BM_BlockAimOverASixtyTickPath(benchmark::State& state) {
  // The height starts at 12, peaks at 16 near t = 26.7 and is down to 9.75 at t = 60, so the path
  // holds both a climb and a fall.
  std::vector<rebound::PathPoint> path;
  for (int n = 1; n <= 60; ++n) {
    const float t = static_cast<float>(n);
    path.push_back({{10.0f + 0.2f * t, 12.0f + 0.3f * t - 0.005625f * t * t, 1.0f - 0.05f * t}, {}});
  }
  block::BlockAimInput in;
  in.start = {12.0f, 8.5f, 0.0f};
  in.max_speed = 0.35f;
  in.min_speed = 0.212132f;
  in.drift_limit = 0.2f;
  // Equal to the number of points pushed into the path above; change the two together.
  in.horizon = 60;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block::aim(in, path));
    // Flipping strict after each call makes the reported time an average over both modes, not the
    // cost of either one.
    in.strict = !in.strict;
  }
}
BENCHMARK(BM_BlockAimOverASixtyTickPath);

void BM_BlockKind(benchmark::State& state) {
  block::BlockSituation s;
  s.jumper = {30.0f, 2.0f};
  s.ball = {33.0f, 12.0f, 0.5f};
  s.ahead = {35.0f, 11.0f, 0.2f};
  s.radius = 0.4f;
  s.hoop = {36.75f, 0.0f};
  s.live_shot = true;
  float x = 25.0f;
  for (auto _ : state) {
    s.jumper[0] = x;
    benchmark::DoNotOptimize(block::kind(s));
    // The jumper walks from 25 in steps of 0.37 to about 35.36, the first value above 35, and then
    // starts again: 29 positions per sweep. This varies the input between calls.
    x = x > 35.0f ? 25.0f : x + 0.37f;
  }
}
BENCHMARK(BM_BlockKind);

// The take-off aim of a dunk whose body turns toward its hoop end: the hands are posed twice.
void BM_JumpAimWithPosedHands(benchmark::State& state) {
  const pose::Poses poses = pose_fixture::standard();
  player::Player p;
  p.position = {30.0f, 2.0f};
  // Built once outside the loop, so only the aim itself is timed. It is given the address of
  // poses, which is declared earlier and so outlives it.
  const jump::PosedHands hands(1, 3.0f, &poses, p);
  jump::AimRequest r;
  r.ticks = 20;
  r.frame = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(jump::aim(hands, r, pose_fixture::kRamp, 812, -36.75f, 36.75f, 0.4f, 0));
  }
}
BENCHMARK(BM_JumpAimWithPosedHands);

void BM_SelectDrawingOver108Records(benchmark::State& state) {
  std::vector<gait_select::GaitRecord> records(108);
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto& r = records[i];
    r.category = (i % 3 == 0) ? 1u : 3u;
    r.identity = (i % 17 == 0) ? 7 : 0;
    r.handles = static_cast<std::int32_t>(i % 4) - 1;
    // The 0x0401 passed below has both its bits in 0x0403 but shares only the low one with 0x0803,
    // so even and odd records differ against it.
    r.flags = (i % 2 == 0) ? 0x0403u : 0x0803u;
    r.clips = {static_cast<std::uint16_t>(100 + i), static_cast<std::uint16_t>(300 + i)};
  }
  const gait_select::GaitProfile profile{1, 7, 2};
  kovo_sim::rng::Rng rng(5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gait_select::select_drawing(records, false, 0, 0x0401, profile, rng));
  }
}
BENCHMARK(BM_SelectDrawingOver108Records);

}  // namespace

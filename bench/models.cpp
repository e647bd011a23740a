// Reading the console's model objects: one player-sized body model (16 parts of 8 skinned
// batches of 60 vertices, with bone tables and blend rows), the 22-bone player skeleton, and a
// head morph applied to the body; each figure is per object read.
#include <cstddef>
#include <vector>

#include "kovo_assets/qwml/model.hpp"
#include "kovo_assets/qwml/morph.hpp"
#include "testkit/model_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets;

const std::vector<std::uint8_t>& body() {
  static const std::vector<std::uint8_t> b = kovo_testkit::player_sized_model().bytes;
  return b;
}

void BM_ParsePlayerModel(benchmark::State& state) {
  std::size_t triangles = 0;
  for (auto _ : state) {
    auto model = qwml::parse(body());
    if (!model) {
      state.SkipWithError(model.error().to_string().c_str());
      return;
    }
    triangles = model->triangles;
    benchmark::DoNotOptimize(model);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["object_kB"] = static_cast<double>(body().size()) / 1e3;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}
BENCHMARK(BM_ParsePlayerModel)->Unit(benchmark::kMicrosecond);

void BM_ParsePlayerSkeleton(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = kovo_testkit::skeleton_object(kovo_testkit::player_skeleton()).bytes;
  for (auto _ : state) {
    auto skeleton = qwml::parse_skeleton(bytes);
    benchmark::DoNotOptimize(skeleton);
  }
}
BENCHMARK(BM_ParsePlayerSkeleton)->Unit(benchmark::kMicrosecond);

void BM_ParseAndApplyHeadMorph(benchmark::State& state) {
  const qwml::Model model = qwml::parse(body()).value();
  kovo_testkit::MorphBuilder b;
  b.attribute("Coordinates");
  for (std::uint32_t kick = 0; kick < 8; ++kick) {
    const std::vector<std::array<std::int16_t, 3>> offsets(model.kicks.at(kick), {100, -50, 25});
    b.coordinates(kick, offsets);
  }
  const std::vector<std::uint8_t> bytes = b.build().bytes;
  for (auto _ : state) {
    state.PauseTiming();
    qwml::Model target = model;
    state.ResumeTiming();
    auto morph = morph::parse(bytes);
    auto applied = morph->apply(target, 1.0f);
    benchmark::DoNotOptimize(applied);
  }
}
BENCHMARK(BM_ParseAndApplyHeadMorph)->Unit(benchmark::kMicrosecond);

}  // namespace

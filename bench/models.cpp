// Reading the console's model objects: one player-sized body model (16 parts of 8 skinned
// batches of 60 vertices, with bone tables and blend rows), the 22-bone player skeleton, and a
// head morph parsed, and applied to the body; each figure is per object read or morph applied.
#include <cstddef>
#include <vector>

#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/models/qwml/morph.hpp"
#include "testkit/models/model_writer.hpp"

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
  const std::vector<std::uint8_t> bytes =
      kovo_testkit::skeleton_object(kovo_testkit::player_skeleton()).bytes;
  for (auto _ : state) {
    auto skeleton = qwml::parse_skeleton(bytes);
    if (!skeleton) {
      state.SkipWithError(skeleton.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(skeleton);
  }
}
BENCHMARK(BM_ParsePlayerSkeleton)->Unit(benchmark::kMicrosecond);

// A head morph moving every vertex of the body's first eight batches.
std::vector<std::uint8_t> head_morph(const qwml::Model& model) {
  kovo_testkit::MorphBuilder b;
  b.attribute("Coordinates");
  for (std::uint32_t kick = 0; kick < 8; ++kick) {
    const std::vector<std::array<std::int16_t, 3>> offsets(model.kicks.at(kick), {100, -50, 25});
    b.coordinates(kick, offsets);
  }
  return b.build().bytes;
}

void BM_ParseHeadMorph(benchmark::State& state) {
  const auto model = qwml::parse(body());
  if (!model) {
    state.SkipWithError(model.error().to_string().c_str());
    return;
  }
  const std::vector<std::uint8_t> bytes = head_morph(*model);
  for (auto _ : state) {
    auto morph = morph::parse(bytes);
    if (!morph) {
      state.SkipWithError(morph.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(morph);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseHeadMorph)->Unit(benchmark::kMicrosecond);

// The morph goes on and comes off again in turn (weights 1 and -1), so the one model stays near
// its own shape and every iteration does the same work without a copy of the model.
void BM_ApplyHeadMorph(benchmark::State& state) {
  auto model = qwml::parse(body());
  if (!model) {
    state.SkipWithError(model.error().to_string().c_str());
    return;
  }
  const auto morph = morph::parse(head_morph(*model));
  if (!morph) {
    state.SkipWithError(morph.error().to_string().c_str());
    return;
  }
  float weight = 1.0f;
  for (auto _ : state) {
    if (auto applied = morph->apply(*model, weight); !applied) {
      state.SkipWithError(applied.error().to_string().c_str());
      return;
    }
    weight = -weight;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ApplyHeadMorph)->Unit(benchmark::kMicrosecond);

}  // namespace

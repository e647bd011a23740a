// Start-up and per-frame cost of the named clips: loading every clip of a six-bank disc of the
// console game's size (about 1,100 animations of 60 frames over 22 bones, every rotation
// encoding), and sampling one 22-bone pose with its root.
#include <cstddef>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets;

const kovo_testkit::SyntheticAnimDisc& disc() {
  static const kovo_testkit::SyntheticAnimDisc d = kovo_testkit::synthetic_anim_disc(180, 60);
  return d;
}

// The image is copied into its reader once, outside the timed loop: each iteration reads every
// bank from the same open disc and decodes its clips.
void BM_LoadAllClips(benchmark::State& state) {
  const auto& d = disc();
  auto image = iso::Iso::open(iso::ImageReader::from_bytes(d.image.bytes));
  if (!image) {
    state.SkipWithError(image.error().to_string().c_str());
    return;
  }
  std::size_t clips = 0;
  for (auto _ : state) {
    auto all = clip::Clips::load_all(*image);
    if (!all) {
      state.SkipWithError(all.error().to_string().c_str());
      return;
    }
    clips = all->size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["clips"] = static_cast<double>(clips);
  state.counters["disc_MB"] = static_cast<double>(d.image.bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadAllClips)->Unit(benchmark::kMillisecond);

void BM_SamplePose(benchmark::State& state) {
  auto image = iso::Iso::open(iso::ImageReader::from_bytes(disc().image.bytes));
  if (!image) {
    state.SkipWithError(image.error().to_string().c_str());
    return;
  }
  const auto loaded = clip::Clips::load_all(*image);
  if (!loaded) {
    state.SkipWithError(loaded.error().to_string().c_str());
    return;
  }
  const clip::Clips& all = *loaded;
  // One clip of each interpolation: fast deltas, raw poses, and fast + single-axis.
  const auto clip = all.get(state.range(0) == 0 ? "big_0" : state.range(0) == 1 ? "big_1" : "big_3");
  if (!clip) {
    state.SkipWithError("no such clip");
    return;
  }
  float time = 0;
  for (auto _ : state) {
    for (std::size_t bone = 0; bone < clip::kCanonicalBones; ++bone) {
      benchmark::DoNotOptimize(clip->rotation(bone, true, time));
    }
    benchmark::DoNotOptimize(clip->root(true, false, time));
    benchmark::DoNotOptimize(clip->state_at_mirrored(static_cast<std::size_t>(time), true));
    time += 0.37f;
  }
}
BENCHMARK(BM_SamplePose)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

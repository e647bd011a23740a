// Staged scene queries over a whole timeline, frame by frame: the match camera's shot with its
// keys and the four screen layers, as the presentation asks for them once per frame. A scene of
// the console's size: 300 frames, 3 cameras with 12 shots and 96 keys, 8 effects with 64 keys,
// 6 actors with 72 keys. Reports the time per query and frames per second.
#include "kovo_assets/motion/timeline.hpp"

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets::timeline;

Record key(std::uint32_t frame, float value, std::size_t reference, std::uint8_t channel, std::uint8_t mode) {
  return {Kind::Key, frame, 0, Key{value, 0.25F, static_cast<std::uint16_t>(reference), channel, mode}};
}

const Timeline& scene() {
  static const Timeline t = [] {
    Timeline s;
    s.frames = 300;
    auto& r = s.records;
    for (std::uint32_t shot = 0; shot < 12; ++shot) {
      Camera c;
      c.camera_id = static_cast<std::uint8_t>(shot % 3);
      c.keep = shot % 4 == 3 ? 1 : 0;
      for (std::size_t v = 0; v < 8; ++v) c.values[v] = static_cast<float>(shot * 10 + v);
      const std::size_t root = r.size();
      r.push_back({Kind::Camera, shot * 24, 0, c});
      std::size_t from = root;
      for (std::uint32_t k = 0; k < 8; ++k) {
        r.push_back(key(shot * 24 + 3 * (k + 1), static_cast<float>(k) * 1.5F, from,
                        static_cast<std::uint8_t>(k % 8), static_cast<std::uint8_t>(k % 3)));
        from = k % 2 == 0 ? r.size() - 1 : root;
      }
    }
    for (std::uint32_t e = 0; e < 8; ++e) {
      Effect fx;
      fx.layer = static_cast<std::uint8_t>(e % 4);
      fx.color = {255, 128, 64, 0};
      const std::size_t root = r.size();
      r.push_back({Kind::Effect, e * 36, 0, fx});
      for (std::uint32_t k = 0; k < 8; ++k) {
        r.push_back(key(e * 36 + 4 * (k + 1), static_cast<float>(k * 30), root,
                        static_cast<std::uint8_t>(6 + k % 4), 1));
      }
    }
    for (std::uint32_t a = 0; a < 6; ++a) {
      Actor actor;
      actor.slot = static_cast<std::uint16_t>(a);
      const std::size_t root = r.size();
      r.push_back({Kind::Actor, 0, 0, actor});
      std::size_t from = root;
      for (std::uint32_t k = 0; k < 12; ++k) {
        r.push_back(key(20 * (k + 1), static_cast<float>(k), from, static_cast<std::uint8_t>(k % 4), 2));
        from = r.size() - 1;
      }
    }
    return s;
  }();
  return t;
}

void BM_StagedCameraPerFrame(benchmark::State& state) {
  const Timeline& t = scene();
  std::uint32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        t.camera(static_cast<float>(frame), false, static_cast<std::uint8_t>(frame % 3)));
    frame = (frame + 1) % t.frames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StagedCameraPerFrame);

void BM_StagedEffectLayersPerFrame(benchmark::State& state) {
  const Timeline& t = scene();
  std::uint32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.effect_layers(static_cast<float>(frame) + 0.5F));
    frame = (frame + 1) % t.frames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StagedEffectLayersPerFrame);

void BM_StagedWholeTimeline(benchmark::State& state) {
  const Timeline& t = scene();
  for (auto _ : state) {
    for (std::uint32_t frame = 0; frame < t.frames; ++frame) {
      benchmark::DoNotOptimize(t.camera(static_cast<float>(frame), false, 0));
      benchmark::DoNotOptimize(t.effect_layers(static_cast<float>(frame)));
    }
  }
  // items: frames evaluated (camera and layers together)
  state.SetItemsProcessed(state.iterations() * t.frames);
}
BENCHMARK(BM_StagedWholeTimeline);

}  // namespace

// Reads a staged script bank from arbitrary bytes and evaluates every timeline it yields (keys,
// cameras, screen layers, actor curves, sounds) at times around its key frames; the same bytes
// are also read as the executable that addresses a bank.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kovo_assets/motion/timeline.hpp"

namespace {

using namespace kovo_assets;

void evaluate(const timeline::Timeline& t) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::size_t queries = 0;
  for (std::size_t i = 0; i < t.records.size() && queries < 64; ++i) {
    const timeline::Record& r = t.records[i];
    const float frame = static_cast<float>(r.frame);
    for (float time : {frame, frame - 0.5F, frame + 0.5F}) {
      (void)timeline::Timeline::key_value(t.records, i, time);
    }
    if (const auto* command = std::get_if<timeline::Command>(&r.payload)) (void)command->sound();
    if (const auto* camera = std::get_if<timeline::Camera>(&r.payload)) {
      (void)t.camera(frame, (i & 1) != 0, camera->camera_id);
      ++queries;
    }
    if (r.kind == timeline::Kind::Effect || r.kind == timeline::Kind::Key) {
      (void)t.effect_layers(frame);
      ++queries;
    }
  }
  (void)t.camera(nan, false, 0);
  (void)t.camera(-5, true, 0);
  (void)t.effect_layers(nan);
  (void)t.effect_layers(std::numeric_limits<float>::infinity());
  (void)t.actor_curves();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  if (auto timelines = timeline::parse_scripts(input)) {
    for (const auto& t : *timelines) evaluate(t);
  }
  (void)timeline::ScriptBank::parse(input, input);
  if (auto elf = timeline::Elf::parse(input)) {
    (void)timeline::staged_loop_distances(*elf);
    (void)elf->string(0x416858);
  }
  (void)timeline::animation_records(input);
  return 0;
}

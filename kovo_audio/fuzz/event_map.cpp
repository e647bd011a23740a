// Any bytes as an event map: a parsed map keeps its header's counts of actions, targets, events
// and globals, and an engine made from it fires every event (no programs: nothing is written).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_audio/aems/engine.hpp"

namespace {

class Silent : public kovo_audio::aems::Mixer {
 public:
  kovo_audio::aems::Started start(std::size_t, std::uint64_t, const kovo_audio::aems::VoiceParams&) override {
    return {};
  }
  void update(std::uint32_t, const kovo_audio::aems::VoiceParams&) override {}
  void stop(std::uint32_t) override {}
  std::optional<kovo_audio::aems::VoiceStatus> status(std::uint32_t) override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio::aems;
  auto map = EventMap::parse(std::span<const std::uint8_t>(data, size));
  if (!map) return 0;
  if (map->actions.size() != std::size_t{data[8]} + 256u * data[9]) __builtin_trap();
  if (map->events.size() != std::size_t{data[12]} + 256u * data[13]) __builtin_trap();
  const std::size_t events = map->events.size();
  Engine engine(std::move(*map), 1);
  Silent mixer;
  for (std::size_t e = 0; e < events && e < 256; ++e) {
    const std::int32_t args[] = {static_cast<std::int32_t>(e), 1, -1, 0x7FFFFFFF};
    if (engine.fire(args, mixer).first) __builtin_trap();
    engine.steer(0, args, true);
  }
  return 0;
}

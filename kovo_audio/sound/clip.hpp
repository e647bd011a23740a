// One decoded sound: what a bank sound or a whole SCHl stream becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kovo_audio {

struct Clip {
  // Channel-interleaved PCM, frame-major: frame 0 of every channel, then frame 1, ...
  std::vector<std::int16_t> samples;
  // Loop points in sample frames, as the patch header gives them.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  std::uint32_t rate = 22050;
  std::uint16_t channels = 1;
};

}  // namespace kovo_audio

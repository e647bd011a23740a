// Any bytes as a file of SCHl streams: every stream found lies inside the file, decodes whole,
// and a reader over the whole file gives exactly the samples of the decode.
#include "kovo_audio/sound/schl.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio;
  const schl::Bytes bytes(data, size);
  auto all = schl::streams(bytes);
  if (!all) return 0;
  const auto file = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  for (const schl::Stream& s : *all) {
    if (s.start > s.end || s.end > size) __builtin_trap();
    const Clip clip = s.decode(bytes);
    if (clip.samples.size() % clip.channels != 0) __builtin_trap();
    schl::Reader reader(s, file, false);
    std::size_t i = 0;
    while (const auto sample = reader.next()) {
      if (i >= clip.samples.size() || clip.samples[i] != *sample) __builtin_trap();
      ++i;
    }
    if (i != clip.samples.size()) __builtin_trap();
  }
  return 0;
}

// Any bytes as a PT patch header: a parsed header ends inside its input, its loop lies inside
// its order, and its channel count is at least 1.
#include "kovo_audio/sound/patch.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio;
  const auto p = patch::Patch::parse(std::span<const std::uint8_t>(data, size));
  if (!p) return 0;
  if (p->header_len > size || p->header_len < 5 || p->channels == 0) __builtin_trap();
  if (p->loop && p->loop->first >= p->loop->second) __builtin_trap();
  if (p->tag(0x85) != p->samples) __builtin_trap();
  return 0;
}

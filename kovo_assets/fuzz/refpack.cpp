// Any bytes through the RefPack unpacker: packed data must come out at exactly its declared
// size, anything else unchanged.
#include "kovo_assets/disc/refpack.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto out = kovo_assets::refpack::unpack({data, size});
  if (!out) return 0;
  const bool packed = size >= 5 && data[1] == 0xFB && (data[0] & 0x3E) == 0x10;
  if (!packed && out->size() != size) __builtin_trap();
  if (packed && size >= 5) {
    const std::size_t width = (data[0] & 0x80) != 0 ? 4 : 3;
    const std::size_t at = 2 + ((data[0] & 1) != 0 ? width : 0);
    std::size_t declared = 0;
    for (std::size_t i = 0; i < width; ++i) declared = (declared << 8) | data[at + i];
    if (out->size() != declared) __builtin_trap();
  }
  return 0;
}

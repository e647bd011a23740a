// Any bytes through the LZARI decoder: the first four bytes (little-endian) pick the declared
// length, bounded to 256 KiB so one input cannot stall the run; the rest is the stream.
#include "kovo_assets/disc/lzari.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t word =
      data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  const std::size_t length = word % ((std::size_t{256} << 10) + 1);
  auto out = kovo_assets::lzari::decode({data + 4, size - 4}, length);
  if (out && out->size() != length) __builtin_trap();
  return 0;
}

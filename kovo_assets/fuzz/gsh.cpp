// Reads arbitrary bytes as an SHPG texture sheet; every picture must hold exactly its pixels.
#include "kovo_assets/art/gsh.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  auto sheet = gsh::parse(bytes::Bytes(data, size));
  if (!sheet) return 0;
  if (sheet->positions.size() != sheet->textures.size()) __builtin_trap();
  for (const ssh::Texture& t : sheet->textures) {
    if (t.width < 1 || t.width > 4096 || t.height < 1 || t.height > 4096) __builtin_trap();
    if (t.rgba.size() != std::size_t{t.width} * t.height * 4 || t.indices) __builtin_trap();
  }
  return 0;
}

// Reads a console executable from arbitrary bytes: the header, then bytes, words and strings at
// the segments' edges and at addresses taken from the input itself, and the system font it holds.
#include "kovo_assets/anim_scripts/executable.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_assets/art/font.hpp"
#include "kovo_assets/io/bytes.hpp"

namespace {

using namespace kovo_assets;

void read_around(const scripts::Executable& exe, std::uint32_t address) {
  for (std::uint32_t a : {address, address - 1, address - 4, address + 1}) {
    (void)exe.byte(a);
    (void)exe.word(a);
    (void)exe.string(a);
    (void)exe.range(a, 0);
    (void)exe.range(a, 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  auto exe = scripts::Executable::make(input);
  if (!exe) return 0;
  (void)font::system(*exe);

  // The edges of the first few segments.
  std::size_t n = 0;
  for (const scripts::Segment& s : exe->segments()) {
    if (n++ == 4) break;
    read_around(*exe, s.virtual_address);
    read_around(*exe, static_cast<std::uint32_t>(s.virtual_address + s.size));
  }

  // Addresses taken from the last bytes of the input, read as little-endian words.
  for (std::size_t i = 0; i < 4 && (i + 1) * 4 <= size; ++i) {
    const std::uint32_t address = bytes::load_u32_le(data + size - (i + 1) * 4);
    read_around(*exe, address);
    const std::uint32_t count = data[size - 1 - i] % 8;
    (void)scripts::executable_words(input, address, count);
    (void)scripts::executable_bytes(input, address, count * 3);
  }
  return 0;
}

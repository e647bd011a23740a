#include "kovo_sim/ai/words.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai::words {

namespace detail {

tl::unexpected<Error> cut_short() { return refuse(kCutShort); }
tl::unexpected<Error> byte_out_of_range() { return refuse("AI byte out of range"); }
tl::unexpected<Error> bad_flag(std::uint32_t w) { return kovo_base::fail(Error::text("bad AI flag {}", w)); }
tl::unexpected<Error> not_finite() { return refuse("AI float not finite"); }

}  // namespace detail

void to_bytes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& out) {
  // Zig-zag on the unsigned bits: (w << 1) ^ (w >> 31, arithmetic).
  const auto zigzag = [](std::uint32_t w) { return (w << 1) ^ (0u - (w >> 31)); };
  // The bytes are counted first, so that they are written into room made once.
  std::size_t count = 0;
  for (const std::uint32_t w : words) {
    const std::uint32_t z = zigzag(w);
    count += z < (1u << 7) ? 1 : z < (1u << 14) ? 2 : z < (1u << 21) ? 3 : z < (1u << 28) ? 4 : 5;
  }
  const std::size_t start = out.size();
  out.resize(start + count);
  std::uint8_t* p = out.data() + start;
  for (const std::uint32_t w : words) {
    std::uint32_t z = zigzag(w);
    while (z >= 0x80) {
      *p++ = static_cast<std::uint8_t>(z | 0x80);
      z >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(z);
  }
}

Result<Words> from_bytes(std::span<const std::uint8_t> bytes) {
  Words words;
  // Every word takes at least one byte, so this is the most the input can hold.
  words.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t z = 0;
    for (std::size_t k = 0;; ++k) {
      if (at >= bytes.size()) return refuse(kCutShort);
      const std::uint8_t b = bytes[at++];
      z |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);  // k = 4 drops the top three bits
      if ((b & 0x80) == 0) break;
      if (k == 4) return refuse(at == bytes.size() ? kCutShort : kVarintTooLong);
    }
    words.push_back((z >> 1) ^ (0u - (z & 1)));
  }
  return words;
}

}  // namespace kovo_sim::ai::words

#include "kovo_sim/ai/words.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai::words {

Result<void> get(Reader& r, std::int32_t& v) {
  KOVO_TRY(const std::uint32_t w, r.word());
  v = static_cast<std::int32_t>(w);
  return {};
}

Result<void> get(Reader& r, std::uint32_t& v) {
  KOVO_TRY(v, r.word());
  return {};
}

Result<void> get(Reader& r, std::uint8_t& v) {
  KOVO_TRY(const std::uint32_t w, r.word());
  if (w > 255) return refuse("AI byte out of range");
  v = static_cast<std::uint8_t>(w);
  return {};
}

Result<void> get(Reader& r, bool& v) {
  KOVO_TRY(const std::uint32_t w, r.word());
  if (w > 1) return kovo_base::fail(Error::text("bad AI flag {}", w));
  v = w == 1;
  return {};
}

Result<void> get(Reader& r, float& v) {
  KOVO_TRY(const std::uint32_t w, r.word());
  if ((w & 0x7F800000u) == 0x7F800000u) return refuse("AI float not finite");
  v = std::bit_cast<float>(w);
  return {};
}

Result<void> get(Reader& r, std::int64_t& v) {
  KOVO_TRY(const std::uint32_t low, r.word());
  KOVO_TRY(const std::uint32_t high, r.word());
  v = static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
  return {};
}

void to_bytes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& out) {
  for (const std::uint32_t w : words) {
    // Zig-zag on the unsigned bits: (w << 1) ^ (w >> 31, arithmetic).
    std::uint32_t z = (w << 1) ^ (0u - (w >> 31));
    while (z >= 0x80) {
      out.push_back(static_cast<std::uint8_t>(z | 0x80));
      z >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(z));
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

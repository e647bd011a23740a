// The discs' padding generator: the filler a GameCube mastering tool writes between files, which
// packed images store as a 68-byte seed instead of the bytes. A lagged Fibonacci generator over
// 521 words (xor, lags 32 and 521):
//
//   state   words 0..16 the seed; w[i] = (w[i-17] << 23) ^ (w[i-16] >> 9) ^ w[i-1] for i = 17..520
//   advance for i = 0..31 w[i] ^= w[i+489]; then for i = 32..520 w[i] ^= w[i-32]
//           four times before the first output, then once after every 521 words written
//   output  each word as the bytes w >> 24, w >> 18, w >> 8, w (cut to a byte each)
//
// Output is aligned to 32 KiB of disc: padding that begins at an offset inside a 32 KiB block is
// the generator's output from that block's start, its first offset % 0x8000 bytes dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kovo_assets::gcn {

inline constexpr std::size_t kJunkSeedWords = 17;
inline constexpr std::uint64_t kJunkAlign = 0x8000;

class Junk {
 public:
  explicit Junk(const std::array<std::uint32_t, kJunkSeedWords>& seed);

  // The next bytes of the output.
  void fill(std::span<std::uint8_t> out);
  // Drops the next `n` bytes.
  void skip(std::uint64_t n);

 private:
  void advance();

  std::array<std::uint32_t, 521> words_{};
  // Byte position within the current 521 words.
  std::size_t position_ = 0;
};

// The padding that a run starting at disc offset `offset` holds: Junk(seed), the first
// offset % 0x8000 bytes skipped, then `out.size()` bytes.
void junk_at(const std::array<std::uint32_t, kJunkSeedWords>& seed, std::uint64_t offset,
             std::span<std::uint8_t> out);

}  // namespace kovo_assets::gcn

/*
 * Regenerates disc padding from a seed, holding one block of 521 words and a byte position in it.
 * Construction leaves the first block ready; filling and skipping share the position, so they can
 * be mixed freely, and a used-up block is replaced only when another byte is wanted.
 */
#include "kovo_assets/gamecube/gcn/junk.hpp"

#include <algorithm>

namespace kovo_assets::gcn {

namespace {
constexpr std::size_t kWords = 521;
constexpr std::size_t kBytes = kWords * 4;

std::uint8_t byte_of(std::uint32_t w, std::size_t k) {
  // The second byte comes from a shift of eighteen, not sixteen: the discs' own quirk.
  constexpr unsigned shifts[4] = {24, 18, 8, 0};
  return static_cast<std::uint8_t>(w >> shifts[k]);
}
}  // namespace

Junk::Junk(const std::array<std::uint32_t, kJunkSeedWords>& seed) {
  std::copy(seed.begin(), seed.end(), words_.begin());
  for (std::size_t i = kJunkSeedWords; i < kWords; ++i) {
    words_[i] = (words_[i - 17] << 23) ^ (words_[i - 16] >> 9) ^ words_[i - 1];
  }
  for (int i = 0; i < 4; ++i) advance();
}

void Junk::advance() {
  for (std::size_t i = 0; i < 32; ++i) words_[i] ^= words_[i + 489];
  // Works in place and must run upwards after the loop above: word 32 takes the already updated
  // word 0, word 64 the new word 32.
  for (std::size_t i = 32; i < kWords; ++i) words_[i] ^= words_[i - 32];
}

void Junk::fill(std::span<std::uint8_t> out) {
  for (std::uint8_t& b : out) {
    if (position_ == kBytes) {
      advance();
      position_ = 0;
    }
    b = byte_of(words_[position_ / 4], position_ % 4);
    ++position_;
  }
}

void Junk::skip(std::uint64_t n) {
  while (n > 0) {
    if (position_ == kBytes) {
      advance();
      position_ = 0;
    }
    // Stops at the block's end: skipping 5000 bytes from position 0 takes 2084, 2084 and 832.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kBytes - position_));
    position_ += step;
    n -= step;
  }
}

void junk_at(const std::array<std::uint32_t, kJunkSeedWords>& seed, std::uint64_t offset,
             std::span<std::uint8_t> out) {
  Junk junk(seed);
  junk.skip(offset % kJunkAlign);
  junk.fill(out);
}

}  // namespace kovo_assets::gcn

/*
 * Builds a generator from a seed or from saved words, and turns one draw into a yes or no with a
 * given probability.
 */
#include "kovo_sim/core/rng.hpp"

namespace kovo_sim::rng {

namespace {
constexpr Rng::Words kSeedConstants = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                       0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

}  // namespace

Rng::Rng(std::uint32_t seed) noexcept {
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] = seed + kSeedConstants[i];
}

Rng Rng::from_words(const Words& words) noexcept {
  // The private default constructor leaves the words zero until the next line replaces them all.
  Rng r;
  r.words_ = words;
  return r;
}

bool Rng::chance(float p) noexcept {
  const std::uint32_t v = next_u32();
  // 24 bits times 2^-24: exact in single precision.
  const float fraction = static_cast<float>(v >> 8) * 0x1p-24f;
  return p > fraction;
}

}  // namespace kovo_sim::rng

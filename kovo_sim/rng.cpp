#include "kovo_sim/rng.hpp"

namespace kovo_sim::rng {

namespace {
constexpr Rng::Words seed_constants = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                       0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

// a + b + carry_in, returning the sum and writing the carry out (0 or 1).
constexpr std::uint32_t add_with_carry(std::uint32_t a, std::uint32_t b, std::uint32_t carry_in,
                                       std::uint32_t& carry_out) noexcept {
  const std::uint64_t sum = std::uint64_t{a} + b + carry_in;
  carry_out = static_cast<std::uint32_t>(sum >> 32);
  return static_cast<std::uint32_t>(sum);
}
}  // namespace

Rng::Rng(std::uint32_t seed) noexcept {
  for (std::size_t i = 0; i < words_.size(); ++i) words_[i] = seed + seed_constants[i];
}

Rng Rng::from_words(const Words& words) noexcept {
  Rng r;
  r.words_ = words;
  return r;
}

std::uint32_t Rng::next_u32() noexcept {
  Words& w = words_;
  std::uint32_t carry = 0;
  // The chain adds each new word into the one before it; word 5 is read before its increment.
  w[4] = add_with_carry(w[4], w[5], 0, carry);
  w[3] = add_with_carry(w[3], w[4], carry, carry);
  w[2] = add_with_carry(w[2], w[3], carry, carry);
  w[1] = add_with_carry(w[1], w[2], carry, carry);
  w[0] = w[0] + w[1] + carry;
  // The six-word counter, word 5 lowest, counted on the words the chain just wrote.
  for (std::size_t i = w.size(); i-- > 0;) {
    if (++w[i] != 0) break;
  }
  return w[0];
}

bool Rng::chance(float p) noexcept {
  const std::uint32_t v = next_u32();
  // 24 bits times 2^-24: exact in single precision.
  const float fraction = static_cast<float>(v >> 8) * 0x1p-24f;
  return p > fraction;
}

}  // namespace kovo_sim::rng

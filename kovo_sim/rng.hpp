// The match's random generator: the only source of randomness inside a match.
//
// Six 32-bit words. Words 0 to 4 are an accumulator chain that each draw adds down with carries;
// word 5 is the low word of a six-word counter (words 4, 3, 2, 1, 0 above it) that rises by one per
// draw. No multiplication and no table, so a draw is a handful of additions. The world snapshot
// stores the six words in order, word 0 first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim::rng {

class Rng {
 public:
  using Words = std::array<std::uint32_t, 6>;

  // Seeds every word with the seed plus its own constant (wrapping).
  explicit Rng(std::uint32_t seed) noexcept;
  // A generator in exactly this state (a restored snapshot, or a test).
  [[nodiscard]] static Rng from_words(const Words& words) noexcept;

  // One step; returns the new word 0. Inline: the simulation draws in its inner loops.
  std::uint32_t next_u32() noexcept {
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
  // One step; true when p is greater than the draw's top 24 bits as a fraction of 2^24. A p of 0
  // or below (or NaN) never succeeds, 1 or above always does; every call takes exactly one step.
  bool chance(float p) noexcept;

  [[nodiscard]] const Words& words() const noexcept { return words_; }

  friend bool operator==(const Rng&, const Rng&) = default;

 private:
  Rng() = default;
  // a + b + carry_in, returning the sum and writing the carry out (0 or 1).
  static constexpr std::uint32_t add_with_carry(std::uint32_t a, std::uint32_t b, std::uint32_t carry_in,
                                                std::uint32_t& carry_out) noexcept {
    const std::uint64_t sum = std::uint64_t{a} + b + carry_in;
    carry_out = static_cast<std::uint32_t>(sum >> 32);
    return static_cast<std::uint32_t>(sum);
  }

  Words words_{};
};

}  // namespace kovo_sim::rng

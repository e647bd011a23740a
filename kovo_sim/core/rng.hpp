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
    // Worked on copies in registers: an indexed loop over the array keeps g++ in memory (4x slower).
    std::uint32_t w0 = words_[0], w1 = words_[1], w2 = words_[2], w3 = words_[3], w4 = words_[4],
                  w5 = words_[5];
    // The chain adds each new word into the one before it; word 5 is read before its increment.
    std::uint64_t sum = std::uint64_t{w4} + w5;
    w4 = static_cast<std::uint32_t>(sum);
    sum = std::uint64_t{w3} + w4 + (sum >> 32);
    w3 = static_cast<std::uint32_t>(sum);
    sum = std::uint64_t{w2} + w3 + (sum >> 32);
    w2 = static_cast<std::uint32_t>(sum);
    sum = std::uint64_t{w1} + w2 + (sum >> 32);
    w1 = static_cast<std::uint32_t>(sum);
    w0 = w0 + w1 + static_cast<std::uint32_t>(sum >> 32);  // the last carry is dropped
    // The six-word counter, word 5 lowest, counted on the words the chain just wrote.
    if (++w5 == 0 && ++w4 == 0 && ++w3 == 0 && ++w2 == 0 && ++w1 == 0) ++w0;
    words_ = {w0, w1, w2, w3, w4, w5};
    return w0;
  }
  // One step; true when p is greater than the draw's top 24 bits as a fraction of 2^24. A p of 0
  // or below (or NaN) never succeeds, 1 or above always does; every call takes exactly one step.
  bool chance(float p) noexcept;

  [[nodiscard]] const Words& words() const noexcept { return words_; }

  friend bool operator==(const Rng&, const Rng&) = default;

 private:
  Rng() = default;

  Words words_{};
};

}  // namespace kovo_sim::rng

// The match's random generator: the only source of randomness inside a match.
//
// Six 32-bit words. Words 0 to 4 are an accumulator chain that each draw adds down with carries;
// word 5 is the low word of a six-word counter (words 4, 3, 2, 1, 0 above it) that rises by one per
// draw. No multiplication and no table, so a draw is a handful of additions. The world snapshot
// stores the six words in order, word 0 first.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::rng {

class Rng {
 public:
  using Words = std::array<std::uint32_t, 6>;

  // Seeds every word with the seed plus its own constant (wrapping).
  explicit Rng(std::uint32_t seed) noexcept;
  // A generator in exactly this state (a restored snapshot, or a test).
  [[nodiscard]] static Rng from_words(const Words& words) noexcept;

  // One step; returns the new word 0.
  std::uint32_t next_u32() noexcept;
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

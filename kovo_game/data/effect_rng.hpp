// The effects' random generator: a 32-bit xorshift that the court ambience, the ball effects and
// the front end's music choice each run with a state of their own. The order of draws is part of
// what an effect looks like.
#pragma once

#include <cstdint>

namespace kovo_game::effect_rng {

// One step: a state of 0 becomes 1, then x ^= x << 13, x ^= x >> 17, x ^= x << 5.
[[nodiscard]] constexpr std::uint32_t step(std::uint32_t x) {
  if (x == 0) x = 1;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Steps `state` and returns the new state's top 24 bits as a value in [0, 1).
inline float draw(std::uint32_t& state) {
  state = step(state);
  return static_cast<float>(state >> 8) * 0x1p-24f;
}

}  // namespace kovo_game::effect_rng

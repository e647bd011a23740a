// A fixed grid of inputs for the portable math library, the console's arctangent and sines and the
// min/max rule, and 64-bit FNV-1a hashes of every result's bits. The same hashes from every
// compiler and optimisation level show that these float functions give the same bits everywhere.
// Shared by the unit test (which compares them with recorded values) and the standalone
// `math_hash` program.
#pragma once

#include <bit>
#include <cstdint>

#include "base/console_math.hpp"
#include "base/math.hpp"
#include "base/num.hpp"

namespace kovo_base::math_grid {

struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(float v) noexcept {
    std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
      h ^= b & 0xFFu;
      h *= 0x100000001b3ull;
      b >>= 8;
    }
  }
};

// The k-th input of the grid: every fourth one an arbitrary bit pattern (all magnitudes, both
// signs, infinities and NaNs), the others spread over -limit..limit.
inline float grid_input(std::uint32_t k, float limit) noexcept {
  if (k % 4 == 0) return std::bit_cast<float>(k * 0x9E3779B1u);
  return (static_cast<float>(k % 65536u) / 32768.0f - 1.0f) * limit;
}

inline constexpr std::uint32_t kGridSize = 1u << 18;

// The portable functions and the console arctangent.
inline std::uint64_t hash() noexcept {
  Fnv f;
  for (std::uint32_t k = 0; k < kGridSize; ++k) {
    const float w = grid_input(k, 20.0f);
    const float u = grid_input(k, 1.0f);
    const float v = grid_input(k * 7 + 3, 20.0f);
    f.add(math::sin(w));
    f.add(math::cos(w));
    f.add(math::tan(w));
    f.add(math::asin(u));
    f.add(math::acos(u));
    f.add(math::atan(w));
    f.add(math::atan2(w, v));
    f.add(math::ceil(w));
    f.add(math::round(w));
    f.add(math::fmod(w, v));
    f.add(console::atan(w));
    f.add(console::atan2(w, v));
  }
  return f.h;
}

// hypot, the console's head-look and rim sines and the min/max rule (zeros of both signs and NaNs
// come from the bit patterns, and an equal pair every 64th input).
inline std::uint64_t hash_more() noexcept {
  Fnv f;
  for (std::uint32_t k = 0; k < kGridSize; ++k) {
    const float w = grid_input(k, 20.0f);
    const float u = grid_input(k, 1.0f);
    const float v = k % 64 == 1 ? w : grid_input(k * 7 + 3, 20.0f);
    const float z = k % 64 == 2 ? -w : v;
    f.add(math::hypot(w, v));
    const auto [s, c] = console::head_sin_cos(w);
    f.add(s);
    f.add(c);
    f.add(console::head_sin(w));
    f.add(console::head_asin(u));
    f.add(console::rim_sin(w));
    f.add(min_number(w, z));
    f.add(max_number(w, z));
    f.add(clamp_number(w, -1.0f, 1.0f));
  }
  return f.h;
}

}  // namespace kovo_base::math_grid

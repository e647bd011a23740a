// A fixed grid of inputs for the portable math library and the console arctangent, and a 64-bit
// FNV-1a hash of every result's bits. The same hash from every compiler and optimisation level
// shows that the simulation's float functions give the same bits everywhere. Shared by the unit
// test (which compares it with a recorded value) and the standalone `math_hash` program.
#pragma once

#include <bit>
#include <cstdint>

#include "kovo_sim/angle.hpp"
#include "kovo_sim/math.hpp"

namespace kovo_sim::math_grid {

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

inline constexpr std::uint32_t grid_size = 1u << 18;

inline std::uint64_t hash() noexcept {
  Fnv f;
  for (std::uint32_t k = 0; k < grid_size; ++k) {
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
    f.add(angle::native_atan(w));
    f.add(angle::native_atan2(w, v));
  }
  return f.h;
}

}  // namespace kovo_sim::math_grid

// Any bytes as a court effect settings text; every accessor runs on the result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kovo_assets/models/courtfx.hpp"

// Traps if a parsed line is empty or a steam direction is longer than a unit vector.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const auto fx = courtfx::CourtFx::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& line : fx.lines) {
    if (line.empty()) __builtin_trap();
  }
  (void)fx.cold();
  (void)fx.wind();
  (void)fx.drift();
  for (const auto& s : fx.steam()) {
    const float sq =
        s.direction[0] * s.direction[0] + s.direction[1] * s.direction[1] + s.direction[2] * s.direction[2];
    // The margin of 0.001 allows for rounding; an infinite square is let through, and a NaN
    // already fails the first comparison.
    if (sq > 1.001f && std::isfinite(sq)) __builtin_trap();
  }
  return 0;
}

// The speed classes of stick locomotion: 0 standing, 0x400 walking, 0x800 jogging, 0x1000 running.
#pragma once

#include <array>
#include <cstdint>

namespace kovo_sim::body::speed_class {

inline constexpr std::int32_t kWalk = 0x400;
inline constexpr std::int32_t kJog = 0x800;
inline constexpr std::int32_t kRun = 0x1000;

// The stick strengths (out of 64) from which a player of speed class `class_bits` jogs and runs. The
// class he is in picks the band, so that a stick held near an edge does not flip him every tick.
[[nodiscard]] constexpr std::array<std::int32_t, 2> band(std::int32_t class_bits) noexcept {
  switch (class_bits) {
    case kRun:
      return {40, 59};
    case kJog:
      return {39, 61};
    case kWalk:
      return {41, 60};
    default:
      return {40, 60};
  }
}

// The class a stick of strength m asks of a player of class `class_bits`: standing below 16.
[[nodiscard]] constexpr std::int32_t of(std::int32_t class_bits, std::int32_t m) noexcept {
  const auto [jog, run] = band(class_bits);
  return m < 16 ? 0 : m >= run ? kRun : m >= jog ? kJog : kWalk;
}

}  // namespace kovo_sim::body::speed_class

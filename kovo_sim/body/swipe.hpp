// Steal swipes: the swipe record and the lengths of the five swipe scripts. Posing and judging a
// swipe are built on this record.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_sim/body/clip_ref.hpp"

namespace kovo_sim::body::swipe {

struct Swipe {
  std::uint8_t script = 0;          // swipe kind 0..4
  std::uint16_t record = 0;
  ClipRef from;
  std::uint16_t tick = 0;           // ticks since the swipe started
  bool tested = false;
  bool operator==(const Swipe&) const = default;
};

// Length in ticks of each swipe script, by swipe kind 0..4.
inline constexpr std::array<std::uint16_t, 5> kScriptLength{22, 27, 25, 27, 35};

// The length of a swipe's script; a kind above 4 is a broken invariant.
[[nodiscard]] std::uint16_t script_length(std::uint8_t script);

}  // namespace kovo_sim::body::swipe

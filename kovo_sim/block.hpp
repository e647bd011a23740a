// Block jumps: the jump record. Aiming, posing and the kind table are built on this record.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_sim/clip_ref.hpp"

namespace kovo_sim::block {

struct Jump {
  std::uint8_t script = 0;          // block-jump kind row 0..14
  bool branch = false;
  ClipRef from;
  std::uint16_t tick = 0;           // 0xFFFF: not started
  std::int32_t word = 0;
  float vy = 0.0f;                  // feet per tick
  std::array<float, 2> drift{};     // feet per tick
  bool up = false;                  // has taken off
  std::uint8_t meet = 0;
  std::uint16_t airtime = 0;
  std::uint16_t flown = 0;
  bool turbo = false;
  bool operator==(const Jump&) const = default;
};

// The length in ticks of a jump: its row's segments, stretched by `meet` and `airtime`. Comes with
// the fifteen block-jump rows.
[[nodiscard]] std::uint32_t length(const Jump& jump);

}  // namespace kovo_sim::block

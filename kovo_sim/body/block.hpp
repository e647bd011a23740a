// Block jumps: the jump record. Aiming, posing and the kind table are built on this record.
#pragma once

#include <array>
#include <cstdint>

#include "kovo_sim/body/clip_ref.hpp"

namespace kovo_sim::body::block {

struct Jump {
  std::uint8_t script = 0;  // block-jump kind row 0..14
  bool branch = false;
  ClipRef from;
  std::uint16_t tick = 0;  // 0xFFFF: not started
  std::int32_t word = 0;
  float vy = 0.0f;               // feet per tick
  std::array<float, 2> drift{};  // feet per tick
  bool up = false;               // has taken off
  std::uint8_t meet = 0;
  std::uint16_t airtime = 0;
  std::uint16_t flown = 0;
  bool turbo = false;
  bool operator==(const Jump&) const = default;
};

// One timing segment of a block-jump row: kind 0 a fixed stretch of `value` ticks, kind 1 the
// stretch to the meeting point (`value` + the jump's `meet` ticks; `value` signed), kind 2 the
// landing (the rest of the air time). The clip frame runs to `end_frame` over the segment.
struct JumpSegment {
  std::uint8_t kind = 0;
  std::int8_t value = 0;
  std::uint8_t end_frame = 0;
};

// One of the fifteen block-jump rows.
struct BlockScript {
  JumpSegment first;
  std::array<JumpSegment, 3> further{};
  std::uint8_t further_count = 0;
  std::uint32_t native_script = 0;       // the disc script the row stands for
  std::array<std::uint16_t, 2> clips{};  // by `branch`
  std::array<std::uint8_t, 2> start{};   // lead-in ticks by `branch`
  std::uint8_t initial_frame = 0;
  std::uint8_t resync_frame = 0;  // the frame whose pose is sampled at take-off
  std::uint8_t flag = 0;
};

// Row `script` (0..14); a row past the table is a broken invariant.
[[nodiscard]] const BlockScript& script(std::uint8_t script);

// The length in ticks of a jump: its lead-in plus its row's segments, the kind-1 stretch taking
// `meet` and the landing the rest of `airtime` (tick arithmetic in u16).
[[nodiscard]] std::uint32_t length(const Jump& jump);

}  // namespace kovo_sim::body::block

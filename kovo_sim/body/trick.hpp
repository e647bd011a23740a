// The step-list runner's state and the records of the moves that run on it (tricks and
// reactions). Stepping a run and the trick rules are built on these records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "kovo_sim/body/clip_ref.hpp"

namespace kovo_sim::body::trick {

// A fade from one clip slot into the next while a run changes clips.
struct Span {
  bool blend = false;
  std::uint16_t length = 0;
  std::uint16_t counter = 0;
  float rate = 0.0f;
  std::uint8_t to = 0;
  std::optional<std::uint16_t> to_record;
  std::uint8_t frames = 0;
  bool operator==(const Span&) const = default;
};

// A running step list: its program counter, clocks, shown clip and flags. The defaults are a
// fresh run.
struct Run {
  std::uint8_t pc = 0;
  std::int8_t count = 1;
  std::int16_t tick = -1;           // saturates at 32767
  std::optional<std::uint16_t> record;
  float frame = 0.0f;
  std::int16_t int_frame = -1;
  std::optional<Span> span;
  std::int16_t landing = -1;        // tick the body lands after the last jump step
  std::uint8_t flight = 0;
  bool left = false;
  bool handed = false;
  bool side = false;
  bool done = false;
  std::int16_t land_at = -1;       // a landing tick set by the world; -1: `landing` counts
  std::optional<std::pair<std::uint8_t, std::uint8_t>> join;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> outer;
  std::optional<bool> hang;
  bool asked = false;
  std::optional<std::uint16_t> before;
  bool operator==(const Run&) const = default;
};

// A trick in play.
struct Play {
  Run run;
  std::array<float, 2> drift{};
  std::int32_t word = 0;            // upper 16 bits: the trick id
  std::uint8_t row = 0;
  std::uint8_t window = 0;
  std::optional<std::uint8_t> faked;
  ClipRef from;
  bool operator==(const Play&) const = default;
};

// A reaction (stumble, knock-down, celebration) in play.
struct Reacting {
  std::uint8_t script = 0;          // reaction 0..86
  Run run;
  ClipRef from;
  std::array<float, 2> drift{};
  float vy = 0.0f;
  bool up = false;
  std::uint8_t window = 0;
  bool operator==(const Reacting&) const = default;
};

}  // namespace kovo_sim::body::trick

// The combo chain: the last six plays of the side that made them. Pattern matching and pay-outs
// are built on this record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim::body::combo {

// One play slot. The defaults are an empty slot.
struct Slot {
  std::int32_t kind = -1;  // play kind 0..21, -1 empty
  std::int32_t second = -1;
  std::uint32_t tick = 0;    // the world tick + 1 when entered
  std::int32_t points = -1;  // -1: the kind's default points
  std::int32_t fifth = 0;
  bool operator==(const Slot&) const = default;
};

struct Chain {
  std::size_t side = 0;         // whose chain it is
  std::array<Slot, 6> slots{};  // 0 oldest .. 5 newest
  std::int32_t pattern = -1;    // last matched pattern 0..54, -1 none
  std::int32_t evaluation = 0;
  std::int32_t paid = 0;
  std::int32_t newest_points = -1;  // -1: the default of slot 5's kind
  bool pending = false;             // a play was entered; the ball's take-over reads and clears it
  bool clear = false;               // set by basket scoring; the next tick start empties the slots
  bool operator==(const Chain&) const = default;
};

}  // namespace kovo_sim::body::combo

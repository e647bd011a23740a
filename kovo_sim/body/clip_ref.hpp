// A clip of the installed poses at a frame: what a body showed before a move took over, kept so
// that the move can fade in from it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace kovo_sim::body {

struct ClipAt {
  std::uint16_t clip = 0;
  float frame = 0.0f;
  bool operator==(const ClipAt&) const = default;
};

// Absent when nothing was showing.
using ClipRef = std::optional<ClipAt>;

}  // namespace kovo_sim::body

// The kind of a scored basket. Scoring, play points and the meter read it.
#pragma once

#include <cstdint>

namespace kovo_sim::kovo {

// Three bytes: kind 0..6, flags (bit 0 raises the trick points of kinds 2 and 3) and the
// special-move level. Kinds 0, 1 and 6 are the special-move kinds, whose points go by the level
// (levels below 1 count as 1, above 2 as 2).
struct Basket {
  std::uint8_t kind = 0;
  std::uint8_t flags = 0;
  std::uint8_t level = 0;
  bool operator==(const Basket&) const = default;
};

}  // namespace kovo_sim::kovo

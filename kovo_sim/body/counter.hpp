// Counter stances (a defender set against a move). Their rules are built on this record.
#pragma once

#include <cstdint>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::counter {

struct Stance {
  std::uint8_t script = 0;  // counter stance script 0..3
  body::trick::Run run;
  ClipRef from;
  std::int32_t word = 0;  // the stance's facing
  bool operator==(const Stance&) const = default;
};

}  // namespace kovo_sim::body::counter

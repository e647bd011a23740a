// Scooping up a loose ball: the record its rules are built on.
#pragma once

#include <cstdint>

#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::touch {

struct Scooping {
  body::trick::Run run;
  ClipRef from;
  std::int32_t facing = 0;  // target facing in 1024ths of a turn
  bool operator==(const Scooping&) const = default;
};

}  // namespace kovo_sim::body::touch

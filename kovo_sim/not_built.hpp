// The parts of the simulation that are not built yet: their tables and world operations stop with
// a broken invariant when asked for, rather than guess a value. Each goes when its part lands.
#pragma once

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_sim {

[[noreturn]] inline void not_built(const char* what) {
  throw kovo_base::Panic(fmt::format("{} is not built in this version of the simulation", what));
}

}  // namespace kovo_sim

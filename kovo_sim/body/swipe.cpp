#include "kovo_sim/body/swipe.hpp"

#include <fmt/format.h>

#include "base/panic.hpp"

namespace kovo_sim::body::swipe {

std::uint16_t script_length(std::uint8_t script) {
  if (script >= kScriptLength.size()) {
    throw kovo_base::Panic(fmt::format("swipe script {} out of range (5 rows)", script));
  }
  return kScriptLength[script];
}

}  // namespace kovo_sim::body::swipe

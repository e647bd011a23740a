#include "kovo_sim/body/leap.hpp"

#include "kovo_sim/not_built.hpp"

namespace kovo_sim::body::leap {

// Built with the step-list runner and the compiled move table.
std::optional<std::uint16_t> leap_end(std::uint8_t) { not_built("the leap-end table"); }

bool leaping(const body::player::Action& action) {
  const auto* dunk = action.get_if<body::player::Dunking>();
  if (dunk == nullptr || dunk->row > 100) return false;
  const auto end = leap_end(dunk->row);
  return end.has_value() && dunk->tick <= *end;
}

}  // namespace kovo_sim::body::leap

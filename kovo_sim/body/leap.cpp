#include "kovo_sim/body/leap.hpp"

namespace kovo_sim::leap {

bool leaping(const player::Action& action) {
  const auto* dunk = action.get_if<player::Dunking>();
  if (dunk == nullptr || dunk->row > 100) return false;
  const auto end = leap_end(dunk->row);
  return end.has_value() && dunk->tick <= *end;
}

}  // namespace kovo_sim::leap

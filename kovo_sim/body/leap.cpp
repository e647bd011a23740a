#include "kovo_sim/body/leap.hpp"

namespace kovo_sim::body::leap {

std::optional<std::uint16_t> leap_end(const steps::StepTables& tables, std::uint8_t move) {
  return tables.leap_end(move);
}

bool leaping(const steps::StepTables& tables, const body::player::Action& action) {
  const auto* dunk = action.get_if<body::player::Dunking>();
  if (dunk == nullptr || dunk->row > 100) return false;
  const auto end = leap_end(tables, dunk->row);
  return end.has_value() && dunk->tick <= *end;
}

}  // namespace kovo_sim::body::leap

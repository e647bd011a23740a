// Leaps: the dunk moves whose take-off is a leap, and how long the leap lasts.
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/steps.hpp"

namespace kovo_sim::body::leap {

// The last tick of the leap of move `move`, none when the move has no leap: the step tables' own
// table, derived for move ids 0..100 whose move row has the leap flag by running each move's
// program until it marks the leap's top. Ids above 100 have no entry.
[[nodiscard]] std::optional<std::uint16_t> leap_end(const steps::StepTables& tables, std::uint8_t move);

// A dunk whose move row leaps (it has a leap end) and whose tick is at most that end. Dunks
// without a move row (138 and above) and moves past 100 never leap.
[[nodiscard]] bool leaping(const steps::StepTables& tables, const body::player::Action& action);

}  // namespace kovo_sim::body::leap

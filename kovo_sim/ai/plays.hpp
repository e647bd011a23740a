// The set plays' court tests that the acts share. They read the court view and change nothing;
// none draws.
#pragma once

#include <cstddef>
#include <optional>

#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::plays {

// The opponent who guards p: the first opponent, in player order, whose entry in his team's
// marking table (one per defender slot, as the defence coach left it) names p; failing that the
// opponent in p's own slot (capped at 2) when the other team has one; else none.
[[nodiscard]] std::optional<std::size_t> defender(const Ctx& ctx, std::size_t p);

}  // namespace kovo_sim::ai::plays

// Screens: the screener's pick (`SetPick`) and roll (`Roll`), the holder's run off the screen
// (`RunPick`) and the off-ball screen (`PickOffBall`); their records are in kovo_sim/ai/acts.hpp.
// Two small readings of the court serve them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::picks {

// Whether s faces the attacked hoop, within 171/1024 of a turn.
[[nodiscard]] bool facing_rim(const Ctx& ctx, std::size_t s);
// The point 26.75 ft from the centre of p's own hoop (the one his team attacks) along
// `court::direction(a)`.
[[nodiscard]] Point round_rim(const Ctx& ctx, std::size_t p, std::int32_t a);

}  // namespace kovo_sim::ai::picks

// The set plays' court tests that the acts share. They read the court view and change nothing;
// none draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::plays {

// The opponent who guards p: the first opponent, in player order, whose entry in his team's
// marking table (one per defender slot, as the defence coach left it) names p; failing that the
// opponent in p's own slot (capped at 2) when the other team has one; else none.
[[nodiscard]] std::optional<std::size_t> defender(const Ctx& ctx, std::size_t p);
// Whether the ball holder p may pass this tick: he holds the ball, is neither juking nor passing
// nor leaping, a computer player's pad (`brain`, his own) presses no pass and his front act is no
// pass; then he passes from beyond 38.75 ft, and nearer when his shot is worse than `threshold`.
[[nodiscard]] bool can_pass_now(const Ctx& ctx, const Brain& brain, std::size_t p, std::int32_t threshold);
// `can_pass_now` with p's own Brain out of `brains`.
[[nodiscard]] bool can_pass(const Ctx& ctx, std::span<const Brain> brains, std::size_t p,
                            std::int32_t threshold);

}  // namespace kovo_sim::ai::plays

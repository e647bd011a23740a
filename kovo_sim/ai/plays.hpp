// The set plays' court tests, shared with the acts and the playbook. They read the court view and
// change nothing (but `put`, which gives an order); none draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/ai/brain.hpp"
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

// Whether p of `team` can post up: from behind the centre line only near a holder of his team;
// then unless his defender stands more than a quarter foot taller, or any taller and no stronger.
[[nodiscard]] bool can_post(const Ctx& ctx, std::size_t team, std::size_t p);
// Whether p makes a partner for the holder of `team`: skilled enough (rating 1 of 45 when
// `strict`, else rating 7 of 46) and not far behind the holder, or both near enough the hoop.
[[nodiscard]] bool partner_ok(const Ctx& ctx, std::size_t team, bool strict, std::size_t p);
// Whether p's two nearest opponents both stand within `margin` of him, one of them not well behind
// him (4 ft farther from the attacked hoop).
[[nodiscard]] bool double_teamed(const Ctx& ctx, std::size_t p, float margin);
// The ball holder when he plays for `team`.
[[nodiscard]] std::optional<std::size_t> holder(const Ctx& ctx, std::size_t team);
// The ball's owner (its holder, or the receiver of a pass in flight) when he plays for `team`.
[[nodiscard]] std::optional<std::size_t> owner(const Ctx& ctx, std::size_t team);
// Gives p (when there is one) the act: his queue is cleared unless his Brain runs, then it is queued.
void put(const Ctx& ctx, std::span<Brain> brains, std::optional<std::size_t> p, Act act);
// Whether p suits a play of `kind` for `team`.
[[nodiscard]] bool suits(const Ctx& ctx, std::size_t team, std::int32_t kind, std::size_t p);

}  // namespace kovo_sim::ai::plays

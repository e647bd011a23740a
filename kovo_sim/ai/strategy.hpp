// What each team strategy does: the start when a team's strategy changes, the step every tick while
// it is not 0, a person's strategy call, the turbo-saving marks, the placing of the players a
// loose-ball scramble does not send after the ball, and the open-runner test of the fast break.
// Strategy values are the coach's (kovo_sim/ai/team.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::strategy {

// The team's catch-up value 0..6 (0 without a catch-up cell), and the shot clock's whole seconds
// kept in 0..59 (none without a shot clock): what the strategies blend and count by.
[[nodiscard]] float catch_up(const Ctx& ctx, std::size_t team);
[[nodiscard]] std::optional<std::int64_t> clock_seconds(const Ctx& ctx);
// The front act of a Brain is an `A`.
template <class A>
[[nodiscard]] bool front_is(const Brain& b) {
  return !b.nodes.empty() && std::holds_alternative<A>(b.nodes.front().act);
}

// Once, when the team's strategy has become `coach.strategy`.
void start(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team);
// Every tick while the strategy is not 0.
void update(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team);
// A person's strategy call.
void call(Ctx& ctx, team::Coach& coach, std::span<Brain> brains, std::size_t team);
// The turbo-saving marks (low, high) of the team's first pool, fractions 0..1.
[[nodiscard]] std::pair<float, float> turbo_marks(const Ctx& ctx, const team::Coach& coach, std::size_t team);
// Sends the team's players who are not chasing a loose ball to their places; nothing unless
// `rethink` is 0.
void scramble_tail(Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t rethink);
// Some team-mate of the holder, not more than 10 ft behind him up the court, has been open long and
// is open now.
[[nodiscard]] bool ahead_open(const Ctx& ctx, std::size_t team, std::size_t holder);

}  // namespace kovo_sim::ai::strategy

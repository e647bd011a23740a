// The two transition coaches of a team: the fast break (the team holds the ball in its back court),
// which deals its three attackers to lanes and roles and pushes the ball ahead, and the rebound
// coach (a shot in the air), which sends players to rebound spots, boxes out or goal-tends,
// predicts where the ball comes down and hands out the rebound acts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::strategy {

// The lane 0..2 a player stands in: his lateral position as his team sees the court, at most
// -8.833333 ft lane 0, at least 8.833333 ft lane 2.
[[nodiscard]] std::uint8_t lane_of(const Ctx& ctx, std::size_t p);
// The lanes dealt to the holder and the other two attackers A and B (A the lower slot) from the
// lanes they stand in; `flip` orders A and B when they stand in one lane.
[[nodiscard]] std::array<std::uint8_t, 3> deal_lanes(std::uint8_t holder, std::uint8_t a, std::uint8_t b,
                                                     std::int32_t flip);

// The fast break's start: two draws (the first unused) for the pass timer, and a fast-break act for
// every computer player of the team.
void start_fast_break(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team);
// Its step every tick: lanes and roles, then for a team without a person the shot at the end of the
// clock and the passes ahead.
void run_fast_break(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team);
// A person's player standing in another lane than his lane byte trades lane bytes with the first
// computer team-mate dealt the lane he stands in (with `strict`, never the holder `holder`).
void swap_lanes(Ctx& ctx, std::span<Brain> brains, const Players& squad, std::int32_t holder, bool strict);
// p is in his front court: his lengthwise position, as `team` attacks, is above 0.
[[nodiscard]] bool front_court(const Ctx& ctx, std::size_t team, std::size_t p);
// The pass ahead from `holder` to `target`: a computer holder passes (one draw), and the next pass
// decision waits 60 ticks.
void passes(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t holder, std::size_t target);

// The shooting team's rebound start: rebound spots for its two players nearest the rim, the third
// drifts up court, and the box-out wish when a defender camps under the rim.
void start_rebound(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team);
// The shooting team every tick: `base`, and a box-out while the shot flies when it was wished.
void run_rebound(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                 std::int32_t rethink);
// The other team every tick: two ticks' wait, then rebound spots and a goal-tend try, then `base`.
void run_rebound_defence(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                         std::int32_t rethink);
// Sends the team's k-th player nearest the rim to his rebound spot (draws for the approach and the
// act's timing).
void prepare(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t k);
// Once the ball comes off the rim: the rebounders near where it comes down go for it, then the
// nearest player chases it and the others are placed.
void base(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t rethink);
// Where a ball at `position` moving at `velocity` (ft/s) falls to 6 ft: the ticks to its top, and
// from there down to 6 ft when it reaches that high.
[[nodiscard]] Point landing_point(std::array<float, 3> position, std::array<float, 3> velocity);

}  // namespace kovo_sim::ai::strategy

// Throw-ins after a dead ball: the restarting team's thrower walks to the throw-in spot, his two
// team-mates and the three defenders take their spots, and once everyone stands ready the thrower
// passes in. The plan both sides share is the game memory's `Restart` record; where the spots lie
// is the restart planner's (kovo_sim/rules/restart.hpp). Every step needs a team of exactly three
// players and does nothing otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::inbound {

// Per player of team 0 then team 1 in slot order: reach / 1.5694, at least 4; 6.5 for a missing one.
[[nodiscard]] std::array<float, 6> heights(const Ctx& ctx);

// Plans the restart of `team` (the throwing team) and gives its three players their acts: the thrower
// a loose-ball chase then the throw-in, the others their receiving spots. One draw for the throw-in's
// wait, and one more when a team-mate holds the ball and passes it to the thrower.
void start_offence(Ctx& ctx, std::span<Brain> brains, std::size_t team);
// The defending team: every player's queue is emptied; his spot comes with `update_defence`.
void start_defence(Ctx& ctx, std::span<Brain> brains, std::size_t team);
// The throwing team's check every 10 ticks: the thrower goes after a loose ball, takes up the
// throw-in again once he holds it, and the restart is planned again when someone else holds it.
void update_offence(Ctx& ctx, std::span<Brain> brains, std::size_t team);
// The defenders' spots, once per plan.
void update_defence(Ctx& ctx, std::span<Brain> brains, std::size_t team);

}  // namespace kovo_sim::ai::inbound

// A team's coach: once a tick it keeps the team's bookkeeping (players handed back to the AI, the
// last holder, how long each player has been open), turns the game phase into the team's strategy,
// starts and runs that strategy, takes a person's strategy call and keeps the turbo-saving mark. It
// gives orders only through the Brains' queues; the acts press the pads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::team {

// The strategy of a team in a game phase, with or without the ball: 1 tip-off, 2 scramble, 3 and 13
// a shot in the air (shooting team, other team), 4 fast break, 5 half-court offence, 6 and 16 a
// restart (throwing team, other team), 10 man defence, 8 and 9 as the phase; 0 otherwise.
[[nodiscard]] std::int32_t strategy_of(std::int32_t phase, bool possession);

// One side's tactics for one tick, before the computer players run (team 0 or 1). The view's copies
// of the team's open counts, last holder and no-turbo mark follow the coach as it changes them. One
// draw when the rethink countdown runs out, and the strategy's.
void update(Ctx& ctx, std::array<Coach, 2>& coaches, std::span<Brain> brains, std::size_t team);
// Gives player p, whose queue is empty, his default act by the game phase and his role byte; some
// phases only reset his pad.
void decide(Ctx& ctx, Brain& brain, std::size_t p);

}  // namespace kovo_sim::ai::team

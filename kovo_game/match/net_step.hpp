// The lockstep driver: online, the netplay client steps the match from the fixed 60 Hz step (it
// predicts, confirms and rolls back), and the rest of the client keeps reading the world, the
// tick's events and the box score as it does offline.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::online {

// A match has six seats; a server may list other numbers, which every online system passes over
// (so that the local seats and the control's seats stay paired by position).
[[nodiscard]] constexpr bool match_seat(std::uint8_t seat) noexcept { return seat < 6; }

// The control of an online match: one seat per local seat number (in order; others passed over),
// each on its seat's team steering that team's first player no earlier seat holds (player 0 when
// none is left); no remotes, not a demo.
[[nodiscard]] controls::Control control_for(std::span<const std::uint8_t> seats,
                                            const std::array<std::uint8_t, 6>& seat_teams,
                                            const kovo_sim::World& world);

// Fixed step while online: hands the local seats' records to the client, advances it the ticks
// due, and publishes the predicted world, the predicted ticks' events and the seats; statistics
// follow the confirmed ticks only.
void net_step(engine::World& world);

}  // namespace kovo_game::online

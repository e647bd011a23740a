// The AI's memory of the match as a whole (members in stored order, kovo_sim/ai/words.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/words.hpp"

namespace kovo_sim::ai {

struct Game {
  std::int32_t phase = 0;            // the game phase's state
  std::int32_t situation = 0;        // the ball's situation code 0..7
  std::int32_t situation_ticks = 0;  // ticks the situation has kept its value
  std::int32_t holder = -1;
  std::int32_t held_ticks = 0;
  std::int32_t caught_from_pass = 0;  // holder + 1 when he got the ball out of a pass
  std::int32_t phase_count = 0;
  std::int32_t phase_side = -1;
  std::int32_t holder_team = -1;
  std::array<std::int32_t, 6> lane_ticks{};  // ticks a person-played defender has camped in the paint
  std::array<bool, 2> meter_rose{};          // entry 0 follows team 1's meter level, entry 1 team 0's
  std::array<bool, 2> meter_was{};
  bool cancel_armed = false;
  std::array<std::array<float, 2>, 6> rebound_spots{};
  std::int64_t spots_tick = -1;
  bool long_shot = false;
  bool drive_flag = false;
  bool post_flag = false;
  // Requests the world carries out after the run that sets them: a special pass (passer + 1, the
  // head looked at + 1 or the look point) ...
  std::int32_t special_passer = 0;
  std::int32_t special_look = 0;
  std::array<float, 3> special_point{};
  inbound::Restart restart{};
  // ... and a stalled loose ball handed to its chaser (player + 1).
  std::int32_t stalled_chaser = 0;
  static constexpr auto words() {
    return std::tuple{
        &Game::phase,         &Game::situation,        &Game::situation_ticks, &Game::holder,
        &Game::held_ticks,    &Game::caught_from_pass, &Game::phase_count,     &Game::phase_side,
        &Game::holder_team,   &Game::lane_ticks,       &Game::meter_rose,      &Game::meter_was,
        &Game::cancel_armed,  &Game::rebound_spots,    &Game::spots_tick,      &Game::long_shot,
        &Game::drive_flag,    &Game::post_flag,        &Game::special_passer,  &Game::special_look,
        &Game::special_point, &Game::restart,          &Game::stalled_chaser};
  }
  bool operator==(const Game&) const = default;
};

}  // namespace kovo_sim::ai

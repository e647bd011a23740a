// The world's coarse phase of play. Its per-tick update and result bits are built on this record.
#pragma once

#include <cstdint>

namespace kovo_sim::game_phase {

// States: 0 start, 1 tip-off, 2 loose ball, 3 shot, 4 back court, 5 front court, 6 restart,
// 8 reserved, 9 match over.
struct GamePhase {
  std::uint32_t state = 6;
  std::int32_t side = 0;                 // team with the ball in states 4 and 5, -1 for none
  std::uint32_t in_state_ticks = 0;      // ticks spent in states 2 and 3
  std::int32_t post_basket = 0;          // post-basket timer, 0..240
  std::uint32_t post_basket_elapsed = 0;
  std::int32_t game_over = 0;            // game-over countdown, 0..150
  bool operator==(const GamePhase&) const = default;
};

}  // namespace kovo_sim::game_phase

// The ball situation code and the shot clock's world-side rules.
//
// The situation code says what the ball is doing this tick; the game phase and the shot clock's
// countdown both read it. The countdown itself runs at the end of the tick; this module gives
// the code, the match-over permission that depends on it, the wait for a shot and the violation.
#pragma once

#include <cstdint>

namespace kovo_sim {
class World;
}

namespace kovo_sim::shot_clock {

// Ball situation codes (2 is never given).
inline constexpr std::uint32_t kRebound = 0;     // loose, a rebound off a shot
inline constexpr std::uint32_t kLooseBall = 1;   // loose otherwise, and no basket this tick
inline constexpr std::uint32_t kHeld = 3;        // held, no pass winding up
inline constexpr std::uint32_t kPassing = 4;     // held with a pass winding up, or a pass in the air
inline constexpr std::uint32_t kShotInAir = 5;   // an untouched shot, or the loose ball after a basket
inline constexpr std::uint32_t kTouchedShot = 6; // a shot that touched rim, bracket or board
inline constexpr std::uint32_t kToss = 7;        // the opening toss in the air

// The code of the world's ball; `basket_this_tick` says a basket scored this tick.
[[nodiscard]] std::uint32_t situation(const World& world, bool basket_this_tick);

// Whether a decided match may enter its match-over state with the ball in situation `code`: a
// held ball unless its holder is shooting, dunking or laying up; a loose ball or the toss; never
// while a pass, a wind-up or a shot is in the air, nor on the tick of the basket.
[[nodiscard]] bool ready_for_over(const World& world, std::uint32_t code);

}  // namespace kovo_sim::shot_clock

// The ball situation codes the game phase and the shot clock read.
//
// The situation code says what the ball is doing this tick; the game phase and the shot clock's
// countdown both read it. The world gives the code of its ball (World::ball_situation), the
// match-over permission that depends on it (World::ready_for_over), the wait for a shot and the
// violation (world/phase.cpp); the countdown itself runs at the end of the tick.
#pragma once

#include <cstdint>

namespace kovo_sim::rules::shot_clock {

// Ball situation codes (2 is never given).
inline constexpr std::uint32_t kRebound = 0;      // loose, a rebound off a shot
inline constexpr std::uint32_t kLooseBall = 1;    // loose otherwise, and no basket this tick
inline constexpr std::uint32_t kHeld = 3;         // held, no pass winding up
inline constexpr std::uint32_t kPassing = 4;      // held with a pass winding up, or a pass in the air
inline constexpr std::uint32_t kShotInAir = 5;    // an untouched shot, or the loose ball after a basket
inline constexpr std::uint32_t kTouchedShot = 6;  // a shot that touched rim, bracket or board
inline constexpr std::uint32_t kToss = 7;         // the opening toss in the air

}  // namespace kovo_sim::rules::shot_clock

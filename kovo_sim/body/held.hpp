// Held moves: the moves whose body motion comes from a step program while the player keeps the
// ball or is about to let it go (jump shots, dunks and lay-ups, pump fakes, passes, dives).
//
// `scripted` names the program that drives an action, the native script the move tables give it
// and the tick at which the action stands in the program's time; `replay` runs such a program from
// a fresh run to that tick, as the world's channel, move-step, lob-end and pass-launch code read
// it; `yaw` is the rotation the world places a held ball with.
//
//   action                    program (step tables)             script
//   Shooting, script 0..35    jump shot `script`; the fade-away  the jump-shot row's
//                             fake for script 15 with `fade`
//   Dunking, Layup, row 0..137  move `row`                      the move row's
//   PumpFake, script 0, 3..7, 16, 18..21, 23, 31   pump fake `script`   the jump-shot row's
//   Passing, row 0..92        pass `row`                        the pass row's
//   Dive, script 0..1         dive `script`                     0x4576D1, 0x45776A
//   anything else, or an index past its table: none
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::body::held {

// The native scripts of the two dives.
inline constexpr std::array<std::uint32_t, 2> kDiveScripts{0x4576D1, 0x45776A};

// The pump-fake scripts that have a program; the others' lists are empty.
[[nodiscard]] bool fakes(std::uint8_t script) noexcept;

struct HeldScript {
  std::optional<std::uint32_t> fake;   // the fade-away's fake offset (the shot's `check`)
  std::span<const trick::Step> steps;  // into the step tables, which outlive it
  std::uint32_t script = 0;
  std::int32_t tick = 0;     // the action's tick in the program's time
  std::optional<bool> hang;  // a dunk's hang choice; none for every other action
};

// The program driving `action`, none for actions without one.
[[nodiscard]] std::optional<HeldScript> scripted(const steps::StepTables& tables,
                                                 const player::Action& action);

// What a replay sets up in its fresh run.
struct ReplayStart {
  bool left = false;
  bool handed = false;
  bool side = false;
  std::int16_t land_at = -1;  // the world's 0xFFFF is -1
  std::optional<bool> hang;
};

// The run after min(max(ticks, 0), 600) ticks of `steps` at height 0 (stopping early once it is
// done), and the result of its last tick (an empty result when no tick ran). Without a flight
// count the run's flight is 0 every tick; with one, c, each tick sets it to min(max(c, 1), 255)
// and then counts c down by one.
[[nodiscard]] std::pair<trick::Run, trick::RunStep> replay(std::span<const trick::Step> steps,
                                                           std::int32_t ticks, const ReplayStart& start);
[[nodiscard]] std::pair<trick::Run, trick::RunStep> replay(std::span<const trick::Step> steps,
                                                           std::int32_t ticks, const ReplayStart& start,
                                                           std::int32_t flight);

// The quaternion (0, sin h, 0, cos h) with h = ((angle x 2pi) x 1/1024) x 0.5, in single precision
// with the portable sine and cosine.
[[nodiscard]] std::array<float, 4> yaw(std::int32_t angle) noexcept;

// The tick at which pump-fake script `script` is done (the step tables' own derived table).
[[nodiscard]] std::optional<std::uint16_t> fake_end(const steps::StepTables& tables, std::uint8_t script);

}  // namespace kovo_sim::body::held

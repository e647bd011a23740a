// Scripted runs: timed key presses, the speed of the game clock, and the clocks that time the
// screenshots.
//
// Keys. `replay_keys` (PreUpdate, after the engine's input step) presses each scripted key once
// its time has come, in list order (a key listed after a later one waits for it), holds it for
// its `hold` seconds counted from its own time (0: until the next frame), and sends a keyboard
// message for letters, Enter, Space and Escape. Times run on the front end's idle clock (the
// transition's idle seconds, which stand still while a screen change plays), or on the real clock
// with --keys-real or when there is no transition resource. On the idle clock a key due while a
// screen change plays waits for its end, and keys go one to a frame.
//
// Picture clocks (with --screenshot), chosen by `picture_clock`:
//   no --keys and no --at-real     Match: the match's ticks / 60 while a match runs
//   --keys or --at-real with
//     --at-transition N            NthTransition: real seconds since the Nth transition began
//                                  (none before it has begun; N = 0 never)
//   --keys alone                   Transition: the idle clock
//   --at-real alone                Real: no clock resource, the screenshots' own real clock
// In a --keys run the picture's time is --at divided by max(--speed, 0.01).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/window.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/app/screenshot.hpp"

namespace kovo_game::game {
struct Sim;
}

namespace kovo_game {

struct ScriptedKeys {
  std::deque<ScriptedKey> keys;  // still to press, in command-line order
  bool real = false;
};

// Keys pressed by the replay and when each is to be released.
using HeldKeys = std::vector<std::pair<engine::KeyCode, float>>;

void replay_keys(engine::Res<engine::RealTime> real, engine::OptRes<transition::Transition> transition,
                 engine::ResMut<ScriptedKeys> script,
                 engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys, engine::Local<HeldKeys> held,
                 engine::MessageWriter<engine::KeyboardInput> messages,
                 engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows);

// The start-up system that runs the game clock `speed` times as fast (added only for a speed
// other than exactly 1): relative speed `speed`, largest step max(speed, 1) x 0.25 s.
void add_speed(engine::App& app, float speed);

enum class PictureClock : std::uint8_t { Match, NthTransition, Transition, Real };
[[nodiscard]] PictureClock picture_clock(const GameArgs& args);

void match_clock(engine::OptRes<game::Sim> sim, engine::ResMut<kovo_render::app::ScreenshotClock> clock);
// The idle clock; the real clock when there is no transition resource.
void transition_clock(engine::Res<engine::RealTime> real, engine::OptRes<transition::Transition> transition,
                      engine::ResMut<kovo_render::app::ScreenshotClock> clock);
// Real seconds `now` minus the start of the `n`th change (from 1); no time before it has begun.
void nth_transition_clock(std::uint64_t n, double now, const transition::Transition& transition,
                          kovo_render::app::ScreenshotClock& clock);

// The scripted-run resources and systems of the command line: ScriptedKeys and the replay with
// --keys; with --screenshot, the picture clock, the series and the screenshot plugin (last).
void add_scripted_run(engine::App& app, const GameArgs& args);

}  // namespace kovo_game

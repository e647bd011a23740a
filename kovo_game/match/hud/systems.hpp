// match/hud/: what the match draws over the court: the HUD (its state, art, pictures, frame and
// systems), the banner, and a lessons match's menu and instruction prompt.
//
// The HUD's engine systems: thin readers of the match's resources around the plain functions of
// state.hpp and draw.hpp.
//
// - `step` (FixedUpdate, after the referee's step) is the only writer of `HudState`. It reads the
//   live world (the one the replay tape keeps aside while a replay shows), the tape's replay
//   signals, its special-move task and the intro's current part.
// - `draw` (Update, after the view's sync and the plain HUD's texts) shows the frame's pieces on
//   the HUD's layer, or an empty list while the HUD is hidden (the no-HUD cheat, the pause
//   menu), which leaves the other layers' nodes alone.
#pragma once

#include <cstdint>

#include "engine/ecs/ecs.hpp"

namespace kovo_game::hud {

// Inserted by the start-up when the command line asks for play-by-play: the HUD then shows the
// last tick's events.
struct PlayByPlay {};

// The no-HUD cheat's word in the match's cheat words.
inline constexpr std::size_t kNoHudCheat = 10;
// The options' on-screen help switch, and the switch that announces a new song.
inline constexpr std::size_t kHelpOption = 16;
inline constexpr std::size_t kSongOption = 25;

void step(engine::World& world);
void draw(engine::World& world);

}  // namespace kovo_game::hud

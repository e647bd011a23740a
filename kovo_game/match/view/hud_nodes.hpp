// The match HUD's engine-UI nodes that are not drawn through piece lists: the six player badges
// (placed over the players by the indicator sync) and, only when the disc's HUD art is missing,
// a plain text HUD of a score line, a two-line meter read-out and a turbo line, rewritten every
// frame from the match.
#pragma once

#include "engine/ecs/ecs.hpp"

namespace kovo_game::view {

struct ScoreText {};
struct MeterText {};
struct TurboText {};

// On entering Playing, after the scene: nothing under the no-HUD cheat; else the badges, and the
// plain HUD when the look or the art's HUD picture is missing.
void spawn_hud(engine::World& world);
// Every frame in the match: the plain HUD's texts (nothing to write while its nodes do not exist).
void update_hud(engine::World& world);

}  // namespace kovo_game::view

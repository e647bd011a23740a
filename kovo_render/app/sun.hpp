// The court sun: the scene's one directional light, spawned when the program starts and turned
// to the current match's light direction whenever a shadow style exists. The engine draws no
// shadow maps, so the sun only lights the lit props and figures; the shadows are geometry.
#pragma once

#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_render/figures/shadow.hpp"

#include <glm/vec3.hpp>

namespace kovo_render::app {

// Marks the court sun.
struct CourtSun {};

inline constexpr float kSunIlluminance = 6000.0f;
// Where the sun stands until a match gives it a direction, looking at the origin.
inline constexpr glm::vec3 kSunStart{30.0f, 60.0f, 40.0f};
// How far from the origin the sun stands against the light once a style exists.
inline constexpr float kSunDistance = 100.0f;

// Startup: one white 6000-lux directional light at kSunStart, looking at the origin.
void spawn_sun(engine::Commands commands);

// Update: with a style, every court sun at -100 x the light, looking along it (up +y); without
// one the sun keeps its place.
void sync_court_sun(engine::OptRes<shadow::ShadowStyle> style,
                    engine::Query<engine::Transform&, engine::With<CourtSun>> suns);

}  // namespace kovo_render::app

// The match scene: what entering Playing spawns from the loaded scene assets (court, players,
// referee, ball, crowd, nets, indicator, camera, the hidden results panel), and the two fixed-step
// systems that tie the scene to the simulation: the crowd's reactions to the tick's events and
// the hoops and nets following the rims.
//
// Everything spawned here carries DespawnOnExit<Screen>{Playing}, so leaving Playing removes it.
#pragma once

#include <span>
#include <string_view>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/court/net.hpp"

namespace kovo_game::game {

// Marks the results panel, the text node game::results writes and shows.
struct ResultsText {};

// The clip every player figure starts on (one of the clips the start-up checked).
inline constexpr std::string_view kPlayerStartClip = "STANDRELAX_ANTICIPATION_01_2";
// The referee's first clip; not among the checked ones, so a disc may lack it.
inline constexpr std::string_view kRefereeStartClip = "stndrlx_cradle";
// The radius the ball model is built at; the figure is scaled to the world's ball.
inline constexpr float kBallModelRadius = 0.375f;
// The court texture every hoop's net wears.
inline constexpr std::string_view kNetTexture = "net1";

// ---- Entering Playing ---------------------------------------------------------------------------
// Resets the match-side records (no pause, no result, no replay, a new tape with its director and
// no special-move replay task, the referee at rest, no lesson
// outcome, a fresh lesson run), then spawns: the court; each scene player i with view::SimPlayer{i} on the
// start clip; the referee (when the scene has one), hidden, on his first clip, or without a clip and with one
// warning when the disc lacks it; the ball at the court origin scaled to the world's ball, with its rigid
// shadow, its net collider and view::BallView; the crowd (when there is one); a net at each hoop's centre
// with the court's "net1" picture (grey without); the indicator and the camera.
void spawn_scene(engine::Commands commands, engine::Res<setup::Scene> scene, engine::Res<setup::Disc> disc,
                 engine::Res<setup::GameClips> clips, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 engine::ResMut<engine::Assets<engine::Image>> images,
                 engine::ResMut<engine::Assets<engine::SkinnedMeshInverseBindposes>> inverse_bindposes,
                 engine::Res<Sim> sim);

// The hidden results panel: an empty text of size 20 on black at 0.75 alpha, 20 px inside,
// placed 4 % from the left and 14 % from the top and 92 % of the window wide.
void spawn_overlays(engine::Commands commands);

// ---- The fixed step -----------------------------------------------------------------------------
// How loudly the crowd reacts: by how near the leading side is to the target (0.5 at nothing,
// 1.0 at or past the target; points in a points game, trick points in a score-target game, a
// target of 0 counting as 21), 0.5 for any other scoring kind.
[[nodiscard]] float crowd_intensity(const kovo_sim::World& world);

// The reactions the tick's events ask for, appended to `out` in event order: three cheers for a
// special-move basket, two for a dunk or an alley-oop, one for any other basket, a block, a
// rebound, a counter or a goaltend; one for a pass while the opening toss's ball is up (the tip);
// one for a steal that did not intercept a pass; one quiet reaction for a trick.
void reactions(std::span<const kovo_sim::Event> events, const kovo_sim::World& world,
               std::vector<kovo_render::crowd::Reaction>& out);

// The system: nothing while the replay tape plays back.
void crowd_reactions(engine::Res<TickEvents> events, engine::Res<Sim> sim,
                     engine::ResMut<kovo_render::crowd::CrowdReactions> crowd);

// Every tick of Playing, paused or not: each hoop skin is posed with its rim's five moves (a skin
// naming a hoop other than 0 or 1 is left alone), and each net hangs from the fifth move of the
// hoop on its side (x at least 0: hoop 1).
void show_rims(engine::Res<Sim> sim, engine::Query<kovo_render::court::HoopSkin&> skins,
               engine::Query<kovo_render::net::Net&> nets,
               engine::ResMut<engine::Assets<engine::Mesh>> meshes);

}  // namespace kovo_game::game

// match/: the match flow: loading in and out, the scene, the step, the results, and what drives them.
//
// The match's engine plugin: it inserts the match-side resources with their defaults and places
// every match system in its schedule, with its run conditions and ordering, so that one fixed
// tick of the match runs in a known order and the loading, playing and returning screens run
// only in their Screen.
//
// Rows of the registration, in the order `build` makes them:
//    1  Startup           hud::start
//    2  OnEnter(Loading)  game::spawn_loading
//    3  Update            chain load_after_a_frame, loading_keys, draw_loading     in Loading
//    4  OnEnter(Returning) game::spawn_return
//    5  Update            chain return_after_the_load (transition idle), leave_return,
//                         draw_loading (transition draws); before the transitions  in Returning
//    6  OnEnter(Playing)  chain spawn_scene, view::hide_near_side, view::spawn_hud,
//                         spawn_overlays, open_school_menu, intro::start, reset_hud,
//                         reset_screen_fx, after_game_from_options
//    7  OnExit(Playing)   game::leave
//    8  PostUpdate        tape::pose_bones after the skeletons' pose, before propagation
//    9  PostUpdate        head_turn::turn_heads after the tape's pose, before propagation;
//                         in Playing
//   10  insert smooth::SmoothClock
//   11  PreUpdate         chain smooth::restore, smooth::track                      in Playing
//   12  PostUpdate        chain smooth::clock, smooth::blend after the heads, before
//                         propagation                                              in Playing
//   13  FixedUpdate       chain controls::fill_inputs (not online), the set SimStep
//                         {step_sim (not online), online::net_step (online)}, crowd_reactions,
//                         tape::step, referee::step     in Playing, not paused, intro finished
//   14  FixedUpdate       view::step_camera after referee::step   in Playing, not paused
//   15  FixedUpdate       game::show_rims after SimStep, before the nets' step     in Playing
//   16  FixedUpdate       hud::step, school_prompt_step after referee::step
//                                                                  in Playing, not paused
//   17  insert screen_fx::ScreenFx
//   18  FixedUpdate       screen_fx::step after tape::step         in Playing, not paused
//   19  Update            screen_fx::show                                         every state
//   20  FixedUpdate       kovo_render::crowd::step after crowd_reactions
//                                                                  in Playing, not paused
//   21  Update            controls::read, intro::step, the view chain (sync_players,
//                         sync_hands, referee::sync, sync_ball, sync_indicator,
//                         follow_camera, cull_scenery), view::update_hud, hud::draw,
//                         school_menu_keys and school_page_keys before game::pause,
//                         draw_pause and draw_school_menu after it, game::results  in Playing
//
// Every system is registered under its qualified name ("game::step_sim"), which the schedules'
// listings show. While paused (Paused::frozen) rows 13, 14, 16, 18 and 20 stop and the rims (15)
// keep showing; while the intro plays only row 13 stops.
#pragma once

#include "engine/app/app.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/system.hpp"

namespace kovo_game::options {
struct Options;
}
namespace kovo_game::hud {
struct HudState;
}
namespace kovo_game::screen_fx {
struct ScreenFx;
}

namespace kovo_game::game {

struct AfterGame;

struct GamePlugin {
  void build(engine::App& app);
};

// Run condition: the match is not paused (game::Paused is absent or not frozen).
[[nodiscard]] bool not_paused(const engine::World& world);
// A camera system's configuration with the not-paused condition added.
[[nodiscard]] engine::Systems camera_step(engine::Systems systems);

// The three resets of entering Playing, in this order after the intro's start: a fresh HUD state,
// fresh screen effects, and the options' rule block snapshot for the way back, with nothing yet
// asking for a save.
void reset_hud(engine::ResMut<hud::HudState> hud);
void reset_screen_fx(engine::ResMut<screen_fx::ScreenFx> fx);
void after_game_from_options(engine::OptRes<options::Options> options, engine::ResMut<AfterGame> after);

}  // namespace kovo_game::game

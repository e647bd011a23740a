#include "kovo_game/game/plugin.hpp"

#include "engine/transform.hpp"
#include "kovo_game/controls.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/game/loading.hpp"
#include "kovo_game/game/results.hpp"
#include "kovo_game/game/school.hpp"
#include "kovo_game/head_turn.hpp"
#include "kovo_game/hud/art.hpp"
#include "kovo_game/hud/state.hpp"
#include "kovo_game/hud/systems.hpp"
#include "kovo_game/intro.hpp"
#include "kovo_game/loading.hpp"
#include "kovo_game/loading_view.hpp"
#include "kovo_game/online.hpp"
#include "kovo_game/options.hpp"
#include "kovo_game/referee.hpp"
#include "kovo_game/rematch_rules.hpp"
#include "kovo_game/run.hpp"
#include "kovo_game/school.hpp"
#include "kovo_game/school_menu.hpp"
#include "kovo_game/school_prompt.hpp"
#include "kovo_game/screen_fx.hpp"
#include "kovo_game/transition.hpp"
#include "kovo_game/view/camera.hpp"
#include "kovo_game/view/hud_nodes.hpp"
#include "kovo_game/view/indicators.hpp"
#include "kovo_game/view/sync_ball.hpp"
#include "kovo_game/view/sync_players.hpp"
#include "kovo_render/animation.hpp"
#include "kovo_render/crowd.hpp"

namespace kovo_game::game {

namespace {

// A system under its qualified name, as the schedules' listings show it.
template <class F>
engine::Systems named(F f, const char* name) {
  return engine::system(f).named(name);
}

engine::Condition playing() { return engine::in_state(Screen::Playing); }
// Each row that stops with the match takes its own copy.
engine::Condition match_steps() { return engine::Condition(not_paused).named("game::not_paused"); }
engine::Condition online() { return engine::Condition(online::is_online).named("online::is_online"); }
engine::Condition intro_finished() { return engine::Condition(intro::finished).named("intro::finished"); }
engine::Condition transition_idle() { return engine::Condition(transition::idle).named("transition::idle"); }
engine::Condition transition_draws() {
  return engine::Condition(transition::draws).named("transition::draws");
}

}  // namespace

bool not_paused(const engine::World& world) {
  const auto* paused = world.find_resource<Paused>();
  return paused == nullptr || !paused->frozen;
}

engine::Systems camera_step(engine::Systems systems) { return std::move(systems).run_if(match_steps()); }

void reset_hud(engine::ResMut<hud::HudState> hud) { *hud = hud::HudState{}; }

void reset_screen_fx(engine::ResMut<screen_fx::ScreenFx> fx) { *fx = screen_fx::ScreenFx{}; }

void after_game_from_options(engine::OptRes<options::Options> options, engine::ResMut<AfterGame> after) {
  after->options = options ? options->bytes : options::kDefaults;
  after->save_needed = false;
}

void GamePlugin::build(engine::App& app) {
  // The post-match boards' plugin comes first once it exists.

  // Resources 1 to 23, each kept when the start-up inserted it first. Not yet here, in their
  // places: tape::Tape, tape::BrevantoTask and tape::Director after Replay; referee::Referee
  // before ActiveCamera; intro::Variety after TickEvents.
  app.insert_resource_if_absent(Paused{});
  app.insert_resource_if_absent(Finished{});
  app.insert_resource_if_absent(Replay{});
  app.insert_resource_if_absent(view::ActiveCamera{});
  app.insert_resource_if_absent(LessonPassed{});
  app.insert_resource_if_absent(school::LessonRun{});
  app.insert_resource_if_absent(school_menu::LessonMenu{});
  app.insert_resource_if_absent(school_prompt::Prompt{});
  app.insert_resource_if_absent(school_prompt::Page{});
  app.insert_resource_if_absent(TickEvents{});
  app.insert_resource_if_absent(loading::LoadingCards{});
  app.insert_resource_if_absent(loading::Mode{});
  app.insert_resource_if_absent(loading_view::LoadingScreen{});
  app.insert_resource_if_absent(loading_view::Waits{});
  app.insert_resource_if_absent(hud::HudState{});
  app.insert_resource_if_absent(AfterGame{});
  app.insert_resource_if_absent(Rematch{});
  app.insert_resource_if_absent(rematch_rules::RematchRules{});

  // 1: the HUD art, once.
  app.add_systems(engine::Startup, named(hud::start, "hud::start"));

  // 2, 3: the loading screen, and the match load behind it.
  app.add_systems(engine::OnEnter(Screen::Loading), named(spawn_loading, "game::spawn_loading"));
  app.add_systems(engine::Update, engine::chain(named(load_after_a_frame, "game::load_after_a_frame"),
                                                named(loading_keys, "game::loading_keys"),
                                                named(draw_loading, "game::draw_loading"))
                                      .run_if(engine::in_state(Screen::Loading)));
  // 4, 5: the returning screen; it hands over to the menus before the transitions step.
  app.add_systems(engine::OnEnter(Screen::Returning), named(spawn_return, "game::spawn_return"));
  app.add_systems(
      engine::Update,
      engine::chain(named(return_after_the_load, "game::return_after_the_load").run_if(transition_idle()),
                    named(leave_return, "game::leave_return"),
                    named(draw_loading, "game::draw_loading").run_if(transition_draws()))
          .before(transition::TransitionSystems)
          .run_if(engine::in_state(Screen::Returning)));

  // 6: entering a match, in this order; the scene (game::spawn_scene) first, then its overlays
  // (game::spawn_overlays), the lesson menu (game::open_school_menu) and the intro (intro::start)
  // between the HUD's spawn and the resets.
  app.add_systems(
      engine::OnEnter(Screen::Playing),
      engine::chain(named(view::hide_near_side, "view::hide_near_side"),
                    named(view::spawn_hud, "view::spawn_hud"),
                    named(open_school_menu, "game::open_school_menu"), named(reset_hud, "game::reset_hud"),
                    named(reset_screen_fx, "game::reset_screen_fx"),
                    named(after_game_from_options, "game::after_game_from_options")));
  // A new match turns no head from the last one's turns.
  app.add_systems(engine::OnEnter(Screen::Playing), named(head_turn::reset_turns, "head_turn::reset_turns"));

  // 7: game::leave on leaving Playing. 8: tape::pose_bones in PostUpdate, after the skeletons'
  // pose and before the transform propagation, in every state.

  // 9: the heads, after the tape's pose.
  app.add_systems(engine::PostUpdate, named(head_turn::turn_heads, "head_turn::turn_heads")
                                          .after(kovo_render::animation::pose_skeletons)
                                          .before(engine::TransformPropagate)
                                          .run_if(playing()));

  // 10 to 12: smooth::SmoothClock inserted; smooth::restore and smooth::track chained in
  // PreUpdate; smooth::clock and smooth::blend chained in PostUpdate after the heads and before
  // the transform propagation; all in Playing.

  // 13: one tick of the match: the inputs, the step (the set SimStep: game::step_sim while not
  // online, online::net_step while online), then game::crowd_reactions, tape::step and
  // referee::step.
  app.add_systems(engine::FixedUpdate,
                  engine::chain(named(controls::fill_inputs, "controls::fill_inputs").run_if(!online()),
                                engine::group().in_set(SimStep))
                      .run_if(playing())
                      .run_if(match_steps())
                      .run_if(intro_finished()));

  // 14: the match camera's tick, after the referee's; it also directs the intro's and the
  // replays' staged cameras, so the intro does not stop it.
  app.add_systems(
      engine::FixedUpdate,
      camera_step(named(view::step_camera, "view::step_camera").after(referee::step).run_if(playing())));

  // 15: game::show_rims after SimStep and before kovo_render::net::step, in Playing (also while
  // paused).

  // 16: the HUD's tick and the lesson prompt's beside it, after referee::step.
  app.add_systems(engine::FixedUpdate,
                  engine::group(named(static_cast<void (*)(engine::World&)>(hud::step), "hud::step"),
                                named(school_prompt_step, "game::school_prompt_step"))
                      .run_if(playing())
                      .run_if(match_steps()));

  // 17 to 19: the screen effects; their step after tape::step.
  app.insert_resource_if_absent(screen_fx::ScreenFx{});
  app.add_systems(engine::FixedUpdate,
                  named(screen_fx::step, "screen_fx::step").run_if(playing()).run_if(match_steps()));
  // The show only while a match plays: elsewhere its plain frame copy would dim the menus' own
  // pictures, which no match effect is meant to touch.
  app.add_systems(engine::Update, named(screen_fx::show, "screen_fx::show").run_if(playing()));

  // 20: the crowd's animation, after game::crowd_reactions.
  app.add_systems(
      engine::FixedUpdate,
      named(kovo_render::crowd::step, "kovo_render::crowd::step").run_if(playing()).run_if(match_steps()));

  // 21: every frame of the match. Only the view chain is ordered inside the group; intro::step
  // after the controls, referee::sync third in the view chain, and after the HUD's draw
  // game::school_menu_keys and game::school_page_keys before game::pause, game::draw_pause and
  // game::draw_school_menu after it, and game::results.
  app.add_systems(
      engine::Update,
      engine::group(named(controls::read, "controls::read"),
                    engine::chain(named(view::sync_players, "view::sync_players"),
                                  named(view::sync_hands, "view::sync_hands"),
                                  named(view::sync_ball, "view::sync_ball"),
                                  named(view::sync_indicator, "view::sync_indicator"),
                                  named(view::follow_camera, "view::follow_camera"),
                                  named(view::cull_scenery, "view::cull_scenery")),
                    named(view::update_hud, "view::update_hud"),
                    engine::chain(named(static_cast<void (*)(engine::World&)>(hud::draw), "hud::draw"),
                                  named(school_menu_keys, "game::school_menu_keys"),
                                  named(school_page_keys, "game::school_page_keys")))
          .run_if(playing()));
}

}  // namespace kovo_game::game

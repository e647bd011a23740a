#include "kovo_game/match/plugin.hpp"

#include "engine/draw/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/effects/screen_fx.hpp"
#include "kovo_game/match/head_turn.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/hud/systems.hpp"
#include "kovo_game/match/loading.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "kovo_game/match/net_step.hpp"
#include "kovo_game/match/pause/pause.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/match/school.hpp"
#include "kovo_game/match/smooth.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/hud_nodes.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/court/net.hpp"
#include "kovo_render/figures/animation.hpp"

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

namespace {

// The match's resources, each kept when the start-up inserted it first.
void insert_resources(engine::App& app) {
  // The boards' resource is the boards plugin's; the settling's outside calls stay empty until the
  // rewards fill them.
  app.insert_resource_if_absent(SettleCalls{});

  // Resources 1 to 23, each kept when the start-up inserted it first.
  app.insert_resource_if_absent(Paused{});
  app.insert_resource_if_absent(Finished{});
  app.insert_resource_if_absent(Replay{});
  app.insert_resource_if_absent(tape::Tape{});
  app.insert_resource_if_absent(tape::BrevantoTask{});
  app.insert_resource_if_absent(tape::Director{});
  app.insert_resource_if_absent(referee::Referee{});
  app.insert_resource_if_absent(view::ActiveCamera{});
  app.insert_resource_if_absent(LessonPassed{});
  app.insert_resource_if_absent(school::LessonRun{});
  app.insert_resource_if_absent(school_menu::LessonMenu{});
  app.insert_resource_if_absent(school_prompt::Prompt{});
  app.insert_resource_if_absent(school_prompt::Page{});
  app.insert_resource_if_absent(TickEvents{});
  // The intro's variety lives for the run, seeded from the clock so that runs draw different intros.
  if (app.world().find_resource<intro::Variety>() == nullptr) app.insert_resource(intro::Variety::seeded());
  app.insert_resource_if_absent(loading::LoadingCards{});
  app.insert_resource_if_absent(loading::Mode{});
  app.insert_resource_if_absent(loading_view::LoadingScreen{});
  app.insert_resource_if_absent(loading_view::Waits{});
  app.insert_resource_if_absent(hud::HudState{});
  app.insert_resource_if_absent(AfterGame{});
  app.insert_resource_if_absent(Rematch{});
  app.insert_resource_if_absent(rematch_rules::RematchRules{});
}

// The HUD art at start-up, the loading and returning screens and the match load behind them.
void add_loading(engine::App& app) {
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
}

// Entering and leaving a match.
void add_entry(engine::App& app) {
  // 6: entering a match, in this order.
  app.add_systems(
      engine::OnEnter(Screen::Playing),
      engine::chain(named(spawn_scene, "game::spawn_scene"),
                    named(view::hide_near_side, "view::hide_near_side"),
                    named(view::spawn_hud, "view::spawn_hud"), named(spawn_overlays, "game::spawn_overlays"),
                    named(open_school_menu, "game::open_school_menu"), named(intro::start, "intro::start"),
                    named(reset_hud, "game::reset_hud"), named(reset_screen_fx, "game::reset_screen_fx"),
                    named(after_game_from_options, "game::after_game_from_options")));
  // A new match turns no head from the last one's turns.
  app.add_systems(engine::OnEnter(Screen::Playing), named(head_turn::reset_turns, "head_turn::reset_turns"));

  // 7: leaving a match.
  app.add_systems(engine::OnExit(Screen::Playing), named(leave, "game::leave"));
}

// After each frame's poses: a replay's bones, the heads' turns and the smoothing between ticks.
void add_posing(engine::App& app) {
  // 8: a replay's recorded bones over the posed ones, in every state (nothing without a tape).
  app.add_systems(engine::PostUpdate, named(tape::pose_bones, "tape::pose_bones")
                                          .after(kovo_render::animation::pose_skeletons)
                                          .before(engine::TransformPropagate));

  // 9: the heads, after the tape's pose.
  app.add_systems(engine::PostUpdate, named(head_turn::turn_heads, "head_turn::turn_heads")
                                          .after(tape::pose_bones)
                                          .before(engine::TransformPropagate)
                                          .run_if(playing()));

  // 10 to 12: the smoothing between fixed ticks: the last tick's transforms put back and tracked
  // before the frame, then blended toward them after the heads.
  app.insert_resource_if_absent(smooth::SmoothClock{});
  app.add_systems(engine::PreUpdate, engine::chain(named(smooth::restore, "smooth::restore"),
                                                   named(smooth::track, "smooth::track"))
                                         .run_if(playing()));
  app.add_systems(engine::PostUpdate,
                  engine::chain(named(smooth::clock, "smooth::clock"), named(smooth::blend, "smooth::blend"))
                      .after(head_turn::turn_heads)
                      .before(engine::TransformPropagate)
                      .run_if(playing()));
}

// The fixed tick: the match's step with the crowd, the tape and the referee, then the camera, the
// rims, the HUD, the screen effects and the crowd's animation.
void add_tick(engine::App& app) {
  // 13: one tick of the match: the inputs, the step (the set SimStep: game::step_sim while not
  // online; online::net_step takes its place online), then the crowd's reactions, tape::step
  // (between them) and the referee.
  app.add_systems(engine::FixedUpdate,
                  engine::chain(named(controls::fill_inputs, "controls::fill_inputs").run_if(!online()),
                                engine::group(named(step_sim, "game::step_sim").run_if(!online()),
                                              named(online::net_step, "online::net_step").run_if(online()))
                                    .in_set(SimStep),
                                named(crowd_reactions, "game::crowd_reactions"),
                                named(tape::step, "tape::step"), named(referee::step, "referee::step"))
                      .run_if(playing())
                      .run_if(match_steps())
                      .run_if(intro_finished()));

  // 14: the match camera's tick, after the referee's; it also directs the intro's and the
  // replays' staged cameras, so the intro does not stop it.
  app.add_systems(
      engine::FixedUpdate,
      camera_step(named(view::step_camera, "view::step_camera").after(referee::step).run_if(playing())));

  // 15: the rims and nets, also while paused.
  app.add_systems(
      engine::FixedUpdate,
      named(show_rims, "game::show_rims").after(SimStep).before(kovo_render::net::step).run_if(playing()));

  // 16: the HUD's tick and the lesson prompt's beside it, after referee::step.
  app.add_systems(engine::FixedUpdate,
                  engine::group(named(static_cast<void (*)(engine::World&)>(hud::step), "hud::step"),
                                named(school_prompt_step, "game::school_prompt_step"))
                      .after(referee::step)
                      .run_if(playing())
                      .run_if(match_steps()));

  // 17 to 19: the screen effects; their step after tape::step.
  app.insert_resource_if_absent(screen_fx::ScreenFx{});
  app.add_systems(
      engine::FixedUpdate,
      named(screen_fx::step, "screen_fx::step").after(tape::step).run_if(playing()).run_if(match_steps()));
  // The show in every screen: outside a match the chosen camera takes the plain copy, so the
  // menus pass through the same 127/128 copy and 16-bit dither as the console's display buffer.
  app.add_systems(engine::Update, named(screen_fx::show, "screen_fx::show"));

  // 20: the crowd's animation.
  app.add_systems(engine::FixedUpdate, named(kovo_render::crowd::step, "kovo_render::crowd::step")
                                           .after(crowd_reactions)
                                           .run_if(playing())
                                           .run_if(match_steps()));
}

// Every frame of the match: the inputs, the intro, the view, the HUD and the pages over it.
void add_frame(engine::App& app) {
  // 21: every frame of the match. Only the view chain is ordered inside the group; after the
  // HUD's draw game::school_menu_keys and game::school_page_keys before game::pause,
  // game::draw_pause and game::draw_school_menu after it, and game::results.
  app.add_systems(
      engine::Update,
      engine::group(
          named(controls::read, "controls::read"), named(intro::step, "intro::step"),
          engine::chain(named(view::sync_players, "view::sync_players"),
                        named(view::sync_hands, "view::sync_hands"), named(referee::sync, "referee::sync"),
                        named(view::sync_ball, "view::sync_ball"),
                        named(view::sync_indicator, "view::sync_indicator"),
                        named(view::follow_camera, "view::follow_camera"),
                        named(view::cull_scenery, "view::cull_scenery")),
          named(view::update_hud, "view::update_hud"),
          engine::chain(named(static_cast<void (*)(engine::World&)>(hud::draw), "hud::draw"),
                        named(school_menu_keys, "game::school_menu_keys"),
                        named(school_page_keys, "game::school_page_keys"), named(game::pause, "game::pause"),
                        named(game::draw_pause, "game::draw_pause"),
                        named(draw_school_menu, "game::draw_school_menu"), named(results, "game::results")))
          .run_if(playing()));
}

}  // namespace

void GamePlugin::build(engine::App& app) {
  insert_resources(app);
  add_loading(app);
  add_entry(app);
  add_posing(app);
  add_tick(app);
  add_frame(app);
}

}  // namespace kovo_game::game

#include "kovo_game/shell/script.hpp"

#include <algorithm>
#include <string>

#include "kovo_game/data/match.hpp"

namespace kovo_game {

namespace app = kovo_render::app;
using engine::KeyCode;

namespace {

// The logical key of a key the replay announces: a letter's text, or Enter, Space and Escape.
std::optional<engine::Key> announced(KeyCode code) {
  if (code >= KeyCode::KeyA && code <= KeyCode::KeyZ) {
    return engine::Key::character(
        std::string(1, static_cast<char>('a' + (static_cast<int>(code) - static_cast<int>(KeyCode::KeyA)))));
  }
  if (code == KeyCode::Enter) return engine::Key::of(engine::NamedKey::Enter);
  if (code == KeyCode::Space) return engine::Key::of(engine::NamedKey::Space);
  if (code == KeyCode::Escape) return engine::Key::of(engine::NamedKey::Escape);
  return std::nullopt;
}

}  // namespace

void replay_keys(engine::Res<engine::RealTime> real, engine::OptRes<transition::Transition> transition,
                 engine::ResMut<ScriptedKeys> script, engine::ResMut<engine::ButtonInput<KeyCode>> keys,
                 engine::Local<HeldKeys> held, engine::MessageWriter<engine::KeyboardInput> messages,
                 engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows) {
  // The idle clock stands still while a screen transition plays.
  const double seconds = script->real || !transition ? real->elapsed_secs_f64() : transition->idle_seconds;
  const auto now = static_cast<float>(seconds);
  std::erase_if(*held, [&](const std::pair<KeyCode, float>& h) {
    if (h.second > now) return false;
    keys->release(h.first);
    return true;
  });
  auto& pending = script.bypass_change_detection().keys;
  const auto down = [&](KeyCode key) {
    return std::any_of(held->begin(), held->end(),
                       [&](const std::pair<KeyCode, float>& h) { return h.first == key; });
  };
  // On the idle clock the walk goes at the front end's pace, whatever the machine's: a key due
  // while a screen change plays waits for its end (the change would take it as a skip, or hold
  // it for the page after), and keys go one to a frame, so that a slow frame never hands two
  // keys of a walk to one page at once.
  const bool paced = !script->real && transition;
  if (paced && !std::holds_alternative<transition::phase::Idle>(transition->phase)) return;
  while (!pending.empty() && pending.front().time <= now) {
    // A key still down from an earlier entry (this frame's, on a slow frame) waits for the frame
    // after its release, and the entries after it with it: pressed again at once, the two presses
    // would be one and the walk would lose a key.
    if (down(pending.front().key)) break;
    const ScriptedKey k = pending.front();
    pending.pop_front();
    script.set_changed();
    keys->press(k.key);
    held->emplace_back(k.key, k.time + k.hold);  // counted from the key's own time
    if (const auto logical = announced(k.key)) {
      for (engine::Entity window : windows) {
        messages.write(engine::KeyboardInput{k.key, *logical, engine::ButtonState::Pressed, false, window});
        break;
      }
    }
    if (paced) break;
  }
}

void add_speed(engine::App& app, float speed) {
  if (speed == 1.0f) return;
  app.add_systems(engine::Startup, [speed](engine::ResMut<engine::VirtualTime> clock) {
    clock->set_relative_speed(speed);
    clock->set_max_delta(engine::seconds(std::max(static_cast<double>(speed), 1.0) * 0.25));
  });
}

PictureClock picture_clock(const GameArgs& args) {
  const bool keys_run = !args.keys.empty();
  if (!keys_run && !args.at_real) return PictureClock::Match;
  if (args.at_transition) return PictureClock::NthTransition;
  if (keys_run && !args.at_real) return PictureClock::Transition;
  return PictureClock::Real;
}

void match_clock(engine::OptRes<game::Sim> sim, engine::ResMut<app::ScreenshotClock> clock) {
  clock->running = static_cast<bool>(sim);
  clock->seconds = sim ? static_cast<float>(static_cast<double>(sim->world.tick) / 60.0) : 0.0f;
}

void transition_clock(engine::Res<engine::RealTime> real, engine::OptRes<transition::Transition> transition,
                      engine::ResMut<app::ScreenshotClock> clock) {
  clock->running = true;
  clock->seconds = static_cast<float>(transition ? transition->idle_seconds : real->elapsed_secs_f64());
}

void nth_transition_clock(std::uint64_t n, double now, const transition::Transition& transition,
                          app::ScreenshotClock& clock) {
  clock.running = n != 0 && n <= transition.starts.size();
  if (clock.running) clock.seconds = static_cast<float>(now - transition.starts[n - 1]);
}

void add_scripted_run(engine::App& application, const GameArgs& args) {
  if (!args.keys.empty()) {
    application.insert_resource(ScriptedKeys{{args.keys.begin(), args.keys.end()}, args.keys_real});
    application.add_systems(
        engine::PreUpdate,
        engine::system(replay_keys).after(engine::InputSystems).before(transition::queue_presses));
  }
  if (!args.screenshot) return;
  const PictureClock clock = picture_clock(args);
  if (clock != PictureClock::Real) application.insert_resource_if_absent(app::ScreenshotClock{});
  auto before_shots = [](auto system) { return engine::system(system).before(app::ScreenshotSystems); };
  // The transition's clocks read this update's change.
  auto after_change = [](auto system) {
    return engine::system(system).after(transition::TransitionSystems).before(app::ScreenshotSystems);
  };
  switch (clock) {
    case PictureClock::Match:
      application.add_systems(engine::Update, before_shots(match_clock));
      break;
    case PictureClock::NthTransition:
      application.add_systems(
          engine::Update,
          after_change([n = *args.at_transition](engine::Res<engine::RealTime> real,
                                                 engine::OptRes<transition::Transition> transition,
                                                 engine::ResMut<app::ScreenshotClock> clock) {
            if (!transition) {
              clock->running = false;
              return;
            }
            nth_transition_clock(n, real->elapsed_secs_f64(), *transition, *clock);
          }));
      break;
    case PictureClock::Transition:
      application.add_systems(engine::Update, after_change(transition_clock));
      break;
    case PictureClock::Real:
      break;
  }
  if (args.every || args.count > 1) {
    application.insert_resource(
        app::ScreenshotSeries{args.every.value_or(0.0f), std::max<std::uint64_t>(args.count, 1)});
  }
  const float at = args.keys.empty() ? args.at : args.at / std::max(args.speed, 0.01f);
  const float clock_speed = clock == PictureClock::Match ? args.speed : 1.0f;
  application.add_plugin(app::ScreenshotPlugin{*args.screenshot, at, clock_speed});
}

}  // namespace kovo_game

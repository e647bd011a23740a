// The application: one world, its schedules, and the frame loop.
//
// Frame order (`update`, one frame):
//   1. clocks advance (RealTime, VirtualTime; see time.hpp)
//   2. message buffers turn over, assets whose last handle went are destroyed, asset events
//      of the previous frame are published
//   3. Startup, in the first frame only
//   4. PreUpdate
//   5. the state transition step, one per state type in registration order (state.hpp)
//   6. FixedUpdate, as many times as whole timesteps of virtual time have accumulated
//   7. Update
//   8. PostUpdate
//   9. Last (the device renderer draws and shows the frame)
// Commands are applied at the end of every schedule run (and inside it, see schedule.hpp).
//
// Building. Plugins are values with `void build(App&)` (or plain `void(App&)` functions); a
// plugin adds its resources, messages, states and systems, and may add other plugins. Nothing
// runs while building: the first `update` starts the app.
//
// Resources: `insert_resource` replaces, `insert_resource_if_absent` and `init_resource` keep
// a value that someone (for example the start-up code) inserted first.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/state.hpp"

namespace engine {

class App;

template <class P>
concept Plugin = requires(P p, App& app) {
  p.build(app);
};

class App {
 public:
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return world_; }

  // -- Building -------------------------------------------------------------------------------
  template <Plugin P>
  App& add_plugin(P plugin) {
    plugin.build(*this);
    return *this;
  }
  App& add_plugin(void (*plugin)(App&)) {
    plugin(*this);
    return *this;
  }
  // Several plugins, built in the order given.
  template <class... P>
  App& add_plugins(P... plugins) {
    (add_plugin(std::move(plugins)), ...);
    return *this;
  }
  App& add_systems(ScheduleLabel schedule, Systems systems);
  App& configure_sets(ScheduleLabel schedule, SetConfig set);

  template <class T>
  App& insert_resource(T value) {
    world_.insert_resource(std::move(value));
    return *this;
  }
  template <class T>
  App& insert_resource_if_absent(T value) {
    world_.insert_resource_if_absent(std::move(value));
    return *this;
  }
  template <class T>
  App& init_resource() {
    world_.init_resource<T>();
    return *this;
  }

  // Registers message type M (once; later calls do nothing).
  template <class M>
  App& add_message() {
    if (world_.has_resource<Messages<M>>()) return *this;
    world_.insert_resource(Messages<M>{});
    frame_start_.push_back([](World& w) {
      if (auto* m = w.find_resource<Messages<M>>()) m->update();
    });
    return *this;
  }

  // Registers the asset type A: its store, its AssetEvent<A> messages and the frame-start
  // collection of unreferenced assets.
  template <class A>
  App& init_asset() {
    if (world_.has_resource<Assets<A>>()) return *this;
    add_message<AssetEvent<A>>();
    world_.insert_resource(Assets<A>{});
    frame_start_.push_back([](World& w) {
      auto* assets = w.find_resource<Assets<A>>();
      auto* messages = w.find_resource<Messages<AssetEvent<A>>>();
      if (assets == nullptr) return;
      assets->collect();
      for (auto& e : assets->take_events()) {
        if (messages) messages->write(e);
      }
    });
    return *this;
  }

  // Registers the playable asset type A (audio.hpp): its store and the audio step that plays
  // entities with an AudioPlayer<A>. Defined in audio.hpp.
  template <class A>
  App& add_audio_source();

  // Registers state S with its first value (a later call only replaces the value).
  template <class S>
  App& init_state(S initial) {
    world_.insert_resource(State<S>(initial));
    world_.insert_resource(NextState<S>{});
    if (!state_types_.insert(detail::type_index<S>()).second) return *this;
    state_steps_.push_back([entered = false](App& app) mutable {
      World& w = app.world_;
      if (!entered) {
        entered = true;
        app.run_schedule(OnEnter(w.resource<State<S>>().get()));
        return;
      }
      auto next = w.resource<NextState<S>>().take();
      if (!next || *next == w.resource<State<S>>().get()) return;
      S old = w.resource<State<S>>().get();
      app.run_schedule(OnExit(old));
      std::vector<Entity> leaving;
      Query<Entity, const DespawnOnExit<S>&>(w).each([&](Entity e, const DespawnOnExit<S>& d) {
        if (d.value == old) leaving.push_back(e);
      });
      for (Entity e : leaving) w.despawn(e);
      w.flush();
      w.resource_mut<State<S>>().value_ = *next;  // marked: readers see the state change
      app.run_schedule(OnEnter(*next));
    });
    return *this;
  }

  // -- Running --------------------------------------------------------------------------------
  // One frame.
  void update();
  // Frames until an AppExit message; returns its code (the first non-zero code of that frame,
  // else 0). A runner set with `set_runner` (a window's event loop) replaces the plain loop.
  int run();
  void set_runner(std::function<int(App&)> runner) { runner_ = std::move(runner); }
  // The exit code if an AppExit message arrived since the last call.
  std::optional<int> exit_requested();

  // Runs one schedule now (does nothing for a schedule without systems).
  void run_schedule(ScheduleLabel label);
  Schedule& schedule(ScheduleLabel label) { return schedules_[label]; }
  std::uint64_t frame_count() const { return frames_; }

 private:
  void advance_clocks();

  World world_;
  std::map<ScheduleLabel, Schedule> schedules_;
  std::vector<std::function<void(World&)>> frame_start_;
  std::vector<std::function<void(App&)>> state_steps_;
  std::set<std::size_t> state_types_;
  std::function<int(App&)> runner_;
  MessageCursor<AppExit> exit_cursor_;
  std::chrono::steady_clock::time_point last_instant_;
  std::uint64_t frames_ = 0;
};

}  // namespace engine

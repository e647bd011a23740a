// States: an enumeration whose current value gates systems and whose changes run schedules.
//
// Register with `App::init_state(initial)`. `State<S>` holds the current value; systems ask for
// a change through `NextState<S>::set`, and may withdraw the request with `reset` until it
// applies. Once per frame, in the state transition step (after PreUpdate, before FixedUpdate),
// a pending value different from the current one is applied:
//   1. OnExit(old) runs (State<S> still holds old),
//   2. entities carrying DespawnOnExit<S>{old} are despawned (with their descendants),
//   3. State<S> becomes the new value,
//   4. OnEnter(new) runs.
// A request for the current value is dropped without running anything. A value requested
// during OnExit/OnEnter (or later in the frame) waits for the next frame's step: at most one
// transition per state type per frame. The initial value is entered (OnEnter) in the first
// frame's transition step, after Startup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

class App;

template <class S>
class State {
 public:
  explicit State(S value) : value_(value) {}
  const S& get() const { return value_; }
  bool operator==(S v) const { return value_ == v; }

 private:
  friend class App;
  S value_;
};

template <class S>
class NextState {
 public:
  void set(S value) { pending_ = value; }
  // Withdraws a request that has not applied yet.
  void reset() { pending_.reset(); }
  const std::optional<S>& pending() const { return pending_; }
  std::optional<S> take() {
    auto p = pending_;
    pending_.reset();
    return p;
  }

 private:
  std::optional<S> pending_;
};

// Marks an entity to be despawned when state S leaves `value`.
template <class S>
struct DespawnOnExit {
  S value;
};

namespace detail {
// A state value as a listing shows it: the `debug_name(value)` found beside the state's type when
// it has one, else its number.
template <class S>
std::string state_value_name(S value) {
  if constexpr (requires { debug_name(value); }) {
    return std::string(debug_name(value));
  } else {
    return std::to_string(static_cast<std::int64_t>(value));
  }
}
}  // namespace detail

// True while State<S> exists and holds `value`; named "in_state(<value>)".
template <class S>
Condition in_state(S value) {
  return Condition([value](const World& w) {
           auto* s = w.find_resource<State<S>>();
           return s != nullptr && s->get() == value;
         })
      .named("in_state(" + detail::state_value_name(value) + ")");
}

}  // namespace engine

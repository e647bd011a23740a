// Schedules: the ordered lists of systems the app runs each frame.
//
// Adding systems. `add_systems` takes one system or a group, with ordering and conditions:
//
//   app.add_systems(engine::Update,
//                   engine::chain(load_after_a_frame, loading_keys, draw_loading)
//                       .run_if(engine::in_state(Screen::Loading)));
//   app.add_systems(engine::FixedUpdate, engine::system(step_camera).after(referee_step));
//   app.add_systems(engine::Update, engine::system(advance).in_set(TransitionSystems));
//
// Ordering rules.
// - A chain runs its items one after another in the order given; the commands of each item are
//   applied before the next one starts. An item of a chain may itself be a group: every system
//   of the group runs before every system of the next item. An item without systems (an empty
//   group) leaves the chain unbroken: the items on both sides of it still run in order.
// - `before(x)` / `after(x)` order against a system set or a system function. A set or function
//   that has no systems in this schedule (its plugin is absent) is ignored.
// - Everything else keeps registration order: among systems free to run, the one added first
//   runs first. The order is worked out once, after the last change, and a cycle panics naming
//   the systems on it.
//
// Run conditions.
// - `run_if` on a single system gates that system. On a group it is collective: evaluated once
//   per schedule run, when the first system of the group is reached, and the answer holds for
//   the whole group in that run. Conditions of a named set (`configure_sets`) work the same way.
// - A system runs only when every enclosing condition (outermost first) and all of its own are
//   true. A skipped system still counts as finished for the chain.
//
// Commands are applied after every chained system, before every exclusive system and at the end
// of the schedule. Unchained siblings do not see each other's commands within the schedule.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/system.hpp"

namespace engine {

// -- Schedule names ---------------------------------------------------------------------------
struct ScheduleLabel {
  enum class Kind : std::uint8_t {
    Startup,
    PreUpdate,
    FixedUpdate,
    Update,
    PostUpdate,
    OnEnter,
    OnExit,
    Last
  };
  Kind kind = Kind::Update;
  std::size_t state_type = 0;  // OnEnter / OnExit only: the state type
  std::int64_t value = 0;      // and the state value
  friend auto operator<=>(const ScheduleLabel&, const ScheduleLabel&) = default;
};
inline constexpr ScheduleLabel Startup{ScheduleLabel::Kind::Startup};
inline constexpr ScheduleLabel PreUpdate{ScheduleLabel::Kind::PreUpdate};
inline constexpr ScheduleLabel FixedUpdate{ScheduleLabel::Kind::FixedUpdate};
inline constexpr ScheduleLabel Update{ScheduleLabel::Kind::Update};
inline constexpr ScheduleLabel PostUpdate{ScheduleLabel::Kind::PostUpdate};
// After everything the game does in a frame: the renderer draws and shows it there.
inline constexpr ScheduleLabel Last{ScheduleLabel::Kind::Last};

template <class S>
ScheduleLabel OnEnter(S value) {
  return ScheduleLabel{ScheduleLabel::Kind::OnEnter, detail::type_index<S>(),
                       static_cast<std::int64_t>(value)};
}
template <class S>
ScheduleLabel OnExit(S value) {
  return ScheduleLabel{ScheduleLabel::Kind::OnExit, detail::type_index<S>(),
                       static_cast<std::int64_t>(value)};
}

// -- Sets and ordering labels ------------------------------------------------------------------
// A named system set. Declare one per set as a constant so that a misspelt name cannot compile:
//   inline constexpr engine::SystemSet TransitionSystems{"transition::TransitionSystems"};
struct SystemSet {
  std::string_view name;
};

// What `before` / `after` refer to: a set, or every system made from a function.
class Label {
 public:
  Label(SystemSet set) : set_(set.name) {}  // NOLINT
  template <class R, class... A>
  Label(R (*f)(A...)) : fn_(reinterpret_cast<const void*>(f)) {}  // NOLINT
  const std::string& set() const { return set_; }
  const void* function() const { return fn_; }

 private:
  std::string set_;
  const void* fn_ = nullptr;
};

// -- System configuration ----------------------------------------------------------------------
class Systems {
 public:
  // One system from a function or a non-generic lambda.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Systems>)
      Systems(F f) {  // NOLINT: implicit, so plain functions can be passed
    using D = std::decay_t<F>;
    if constexpr (std::is_pointer_v<D> && std::is_function_v<std::remove_pointer_t<D>>) {
      fn_ = reinterpret_cast<const void*>(static_cast<D>(f));
    }
    system_ = make_runnable<void>(static_cast<D>(f), detail::type_name<D>());
  }
  static Systems make_group(std::vector<Systems> items, bool chained) {
    Systems s;
    s.items_ = std::move(items);
    s.chained_ = chained;
    return s;
  }

  Systems& after(Label l) & {
    after_.push_back(std::move(l));
    return *this;
  }
  Systems&& after(Label l) && { return std::move(after(std::move(l))); }
  Systems& before(Label l) & {
    before_.push_back(std::move(l));
    return *this;
  }
  Systems&& before(Label l) && { return std::move(before(std::move(l))); }
  Systems& in_set(SystemSet s) & {
    sets_.emplace_back(s.name);
    return *this;
  }
  Systems&& in_set(SystemSet s) && { return std::move(in_set(s)); }
  Systems& run_if(Condition c) & {
    conditions_.push_back(std::move(c));
    return *this;
  }
  Systems&& run_if(Condition c) && { return std::move(run_if(std::move(c))); }
  // A readable name for messages (a single system only).
  Systems& named(std::string name) & {
    if (system_) system_->name = std::move(name);
    return *this;
  }
  Systems&& named(std::string name) && { return std::move(named(std::move(name))); }

 private:
  Systems() = default;
  friend class Schedule;
  RunnablePtr<void> system_;
  const void* fn_ = nullptr;
  std::vector<Systems> items_;
  bool chained_ = false;
  std::vector<Condition> conditions_;
  std::vector<std::string> sets_;
  std::vector<Label> before_;
  std::vector<Label> after_;
};

template <class F>
Systems system(F f) {
  return Systems(std::move(f));
}
template <class... S>
Systems chain(S... s) {
  std::vector<Systems> items;
  (items.push_back(Systems(std::move(s))), ...);
  return Systems::make_group(std::move(items), true);
}
template <class... S>
Systems group(S... s) {
  std::vector<Systems> items;
  (items.push_back(Systems(std::move(s))), ...);
  return Systems::make_group(std::move(items), false);
}

// Ordering and conditions of a named set, for `App::configure_sets`.
class SetConfig {
 public:
  SetConfig(SystemSet s) : name_(s.name) {}  // NOLINT
  SetConfig& after(Label l) & {
    after_.push_back(std::move(l));
    return *this;
  }
  SetConfig&& after(Label l) && { return std::move(after(std::move(l))); }
  SetConfig& before(Label l) & {
    before_.push_back(std::move(l));
    return *this;
  }
  SetConfig&& before(Label l) && { return std::move(before(std::move(l))); }
  SetConfig& run_if(Condition c) & {
    conditions_.push_back(std::move(c));
    return *this;
  }
  SetConfig&& run_if(Condition c) && { return std::move(run_if(std::move(c))); }

 private:
  friend class Schedule;
  std::string name_;
  std::vector<Condition> conditions_;
  std::vector<Label> before_;
  std::vector<Label> after_;
};

// -- The schedule ------------------------------------------------------------------------------
// One system as its schedule holds it, for checking a registration against its plan.
struct ListedSystem {
  std::string name;
  std::vector<std::string> collective;  // conditions of the enclosing groups and sets, outermost first
  std::vector<std::string> own;         // the system's own conditions, in the order given
  std::vector<std::string> sets;        // the named sets it is in, outermost first
  friend bool operator==(const ListedSystem&, const ListedSystem&) = default;
};

class Schedule {
 public:
  void add(Systems systems);
  void configure_set(SetConfig config);
  void run(World& world);
  std::size_t size() const { return nodes_.size(); }
  // System names in run order (works out the order if needed).
  std::vector<std::string> order();
  // Every system in run order with its conditions (by name) and named sets.
  std::vector<ListedSystem> listing();

 private:
  struct Node {
    RunnablePtr<void> system;
    const void* fn = nullptr;
    std::vector<Condition> conditions;
    std::vector<std::size_t> sets;  // outermost first
    std::vector<Label> before;
    std::vector<Label> after;
    bool flush_after = false;
  };
  struct Set {
    std::string name;  // empty for the set of a group
    std::vector<Condition> conditions;
    std::vector<Label> before;
    std::vector<Label> after;
  };
  std::size_t named_set(std::string_view name);
  std::vector<std::size_t> add_config(Systems& s, const std::vector<std::size_t>& enclosing);
  std::vector<std::size_t> resolve(const Label& l) const;
  void build();

  std::vector<Node> nodes_;
  std::vector<Set> sets_;
  std::vector<std::pair<std::size_t, std::size_t>> chain_edges_;
  std::vector<std::size_t> order_;
  std::vector<signed char> set_results_;
  bool dirty_ = true;
};

}  // namespace engine

// Systems, their typed parameters, and run conditions.
//
// A system is a plain function or a non-generic lambda. Its parameters say what it needs; the
// schedule fetches them before every run:
//
//   World& / const World&  whole-world access (an exclusive system: pending commands are
//                          applied before it runs)
//   Commands               deferred structural changes
//   Res<T> / ResMut<T>     a resource that must exist (a missing one panics naming T); both
//                          tell whether it was added or changed since the system's previous
//                          run, and ResMut marks it changed (see below)
//   OptRes<T> / OptResMut<T>  a resource that may be missing (test it like a pointer)
//   Query<...>             see query.hpp; `Added`/`Changed` are relative to this system's
//                          previous run
//   Local<T>               state private to this system, default-constructed before its first
//                          run and kept between runs
//   MessageReader<T> / MessageWriter<T>  see message.hpp (the reader's cursor is local state)
//
// Parameters may be taken by value or by reference.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/query.hpp"

namespace engine {

struct SystemContext {
  World& world;
  Tick last_run;
  Tick this_run;
  const std::string& name;
};

// ---------------------------------------------------------------------------------------------
// Resource parameters and their change detection.
//
// `is_added()` and `is_changed()` are relative to the system's previous run, as for components:
// a resource inserted (by the world or by `Commands::insert_resource`) since then counts as
// added and changed; one replaced, or reached mutably since then, counts as changed. Every run
// of a system before its first counts as "since then".
//
// `ResMut<T>` marks the resource changed when it is reached through `*`, `->` or `get()`,
// whether or not the code then writes. `set_if_neq(value)` assigns and marks only when the
// value differs (T needs `!=`), so readers see a change only when there is one;
// `bypass_change_detection()` reaches the value without marking. Readers of the same frame that
// run later see the mark in this run, readers that ran earlier see it in their next run.
namespace detail {
struct ResourceTicks {
  const ResourceBox* box = nullptr;
  Tick last_run = 0;
  bool added() const { return box != nullptr && box->added > last_run; }
  bool changed() const { return box != nullptr && box->changed > last_run; }
};
}  // namespace detail

template <class T>
class Res {
 public:
  Res(const T& v, detail::ResourceTicks ticks) : v_(&v), ticks_(ticks) {}
  const T& operator*() const { return *v_; }
  const T* operator->() const { return v_; }
  const T& get() const { return *v_; }
  bool is_added() const { return ticks_.added(); }
  bool is_changed() const { return ticks_.changed(); }

 private:
  const T* v_;
  detail::ResourceTicks ticks_;
};
template <class T>
class ResMut {
 public:
  ResMut(T& v, detail::ResourceBox* box, Tick last_run, Tick this_run)
      : v_(&v), box_(box), last_run_(last_run), this_run_(this_run) {}
  T& operator*() const { return mark(); }
  T* operator->() const { return &mark(); }
  T& get() const { return mark(); }
  T& bypass_change_detection() const { return *v_; }
  // Assigns and marks only when the value differs; true when it did.
  template <class U>
  bool set_if_neq(U&& value) const {
    if (!(*v_ != value)) return false;
    mark() = std::forward<U>(value);
    return true;
  }
  void set_changed() const { mark(); }
  bool is_added() const { return detail::ResourceTicks{box_, last_run_}.added(); }
  bool is_changed() const { return detail::ResourceTicks{box_, last_run_}.changed(); }

 private:
  T& mark() const {
    if (box_ != nullptr) box_->changed = this_run_;
    return *v_;
  }
  T* v_;
  detail::ResourceBox* box_;
  Tick last_run_;
  Tick this_run_;
};
template <class T>
class OptRes {
 public:
  OptRes(const T* v, detail::ResourceTicks ticks) : v_(v), ticks_(ticks) {}
  explicit operator bool() const { return v_ != nullptr; }
  const T& operator*() const { return *v_; }
  const T* operator->() const { return v_; }
  const T* get() const { return v_; }
  // False when the resource is missing.
  bool is_added() const { return ticks_.added(); }
  bool is_changed() const { return ticks_.changed(); }

 private:
  const T* v_;
  detail::ResourceTicks ticks_;
};
template <class T>
class OptResMut {
 public:
  OptResMut(T* v, detail::ResourceBox* box, Tick last_run, Tick this_run)
      : v_(v), box_(box), last_run_(last_run), this_run_(this_run) {}
  explicit operator bool() const { return v_ != nullptr; }
  T& operator*() const { return *mark(); }
  T* operator->() const { return mark(); }
  T* get() const { return mark(); }
  T* bypass_change_detection() const { return v_; }
  template <class U>
  bool set_if_neq(U&& value) const {
    if (v_ == nullptr || !(*v_ != value)) return false;
    *mark() = std::forward<U>(value);
    return true;
  }
  bool is_added() const { return detail::ResourceTicks{box_, last_run_}.added(); }
  bool is_changed() const { return detail::ResourceTicks{box_, last_run_}.changed(); }

 private:
  T* mark() const {
    if (v_ != nullptr && box_ != nullptr) box_->changed = this_run_;
    return v_;
  }
  T* v_;
  detail::ResourceBox* box_;
  Tick last_run_;
  Tick this_run_;
};
template <class T>
class Local {
 public:
  explicit Local(T& v) : v_(&v) {}
  T& operator*() const { return *v_; }
  T* operator->() const { return v_; }
  T& get() const { return *v_; }

 private:
  T* v_;
};

// ---------------------------------------------------------------------------------------------
// How each parameter type is fetched. `State` lives in the system between runs.
template <class P>
struct SystemParam;

struct NoState {};

template <>
struct SystemParam<World&> {
  using State = NoState;
  static constexpr bool exclusive = true;
  static World& fetch(State&, SystemContext& c) { return c.world; }
};
template <>
struct SystemParam<Commands> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static Commands fetch(State&, SystemContext& c) { return Commands(c.world); }
};
namespace detail {
template <class T>
T& required_resource(SystemContext& c) {
  if (auto* r = c.world.find_resource<T>()) return *r;
  throw kovo_base::Panic("resource missing: " + std::string(detail::type_name<T>()) + " (system " + c.name +
                         ")");
}
}  // namespace detail
template <class T>
struct SystemParam<Res<T>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static Res<T> fetch(State&, SystemContext& c) {
    T& r = detail::required_resource<T>(c);
    return Res<T>(r, {c.world.resource_box<T>(), c.last_run});
  }
};
template <class T>
struct SystemParam<ResMut<T>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static ResMut<T> fetch(State&, SystemContext& c) {
    T& r = detail::required_resource<T>(c);
    return ResMut<T>(r, c.world.resource_box<T>(), c.last_run, c.this_run);
  }
};
template <class T>
struct SystemParam<OptRes<T>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static OptRes<T> fetch(State&, SystemContext& c) {
    return OptRes<T>(c.world.find_resource<T>(), {c.world.resource_box<T>(), c.last_run});
  }
};
template <class T>
struct SystemParam<OptResMut<T>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static OptResMut<T> fetch(State&, SystemContext& c) {
    return OptResMut<T>(c.world.find_resource<T>(), c.world.resource_box<T>(), c.last_run, c.this_run);
  }
};
template <class T>
struct SystemParam<Local<T>> {
  using State = T;
  static constexpr bool exclusive = false;
  static Local<T> fetch(State& s, SystemContext&) { return Local<T>(s); }
};
template <class... Terms>
struct SystemParam<Query<Terms...>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static Query<Terms...> fetch(State&, SystemContext& c) {
    return Query<Terms...>(c.world, c.last_run, c.this_run);
  }
};
template <class T>
struct SystemParam<MessageReader<T>> {
  using State = MessageCursor<T>;
  static constexpr bool exclusive = false;
  static MessageReader<T> fetch(State& s, SystemContext& c) {
    return MessageReader<T>(detail::required_resource<Messages<T>>(c), s);
  }
};
template <class T>
struct SystemParam<MessageWriter<T>> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static MessageWriter<T> fetch(State&, SystemContext& c) {
    return MessageWriter<T>(detail::required_resource<Messages<T>>(c));
  }
};

namespace detail {
// `World&` and `const World&` both give whole-world access; every other parameter is fetched as
// a value and handed over as the function asks for it.
template <class A>
using param_t =
    std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, World> && std::is_lvalue_reference_v<A>, World&,
                       std::remove_cvref_t<A>>;

template <class F>
struct callable_traits : callable_traits<decltype(&F::operator())> {};
template <class R, class... A>
struct callable_traits<R (*)(A...)> {
  using result = R;
  using params = std::tuple<param_t<A>...>;
};
template <class R, class C, class... A>
struct callable_traits<R (C::*)(A...) const> {
  using result = R;
  using params = std::tuple<param_t<A>...>;
};
template <class R, class C, class... A>
struct callable_traits<R (C::*)(A...)> {
  using result = R;
  using params = std::tuple<param_t<A>...>;
};
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// A runnable system (or condition) with its parameter states and change ticks.
template <class R>
class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual R run(World& world) = 0;
  virtual bool exclusive() const = 0;
  std::string name;
};

template <class R, class F, class Params>
class FunctionSystem;

template <class R, class F, class... P>
class FunctionSystem<R, F, std::tuple<P...>> final : public Runnable<R> {
 public:
  explicit FunctionSystem(F f) : f_(std::move(f)) {}
  R run(World& world) override {
    Tick this_run = world.increment_change_tick();
    SystemContext context{world, last_run_, this_run, this->name};
    struct Finish {  // the tick of this run counts even when the system throws
      FunctionSystem* self;
      Tick tick;
      ~Finish() { self->last_run_ = tick; }
    } finish{this, this_run};
    return call(context, std::index_sequence_for<P...>{});
  }
  bool exclusive() const override { return (SystemParam<P>::exclusive || ...); }

 private:
  template <std::size_t... I>
  R call(SystemContext& context, std::index_sequence<I...>) {
    std::tuple<P...> params{SystemParam<P>::fetch(std::get<I>(states_), context)...};
    return std::apply(f_, params);
  }
  F f_;
  std::tuple<typename SystemParam<P>::State...> states_;
  Tick last_run_ = 0;
};

template <class R>
using RunnablePtr = std::shared_ptr<Runnable<R>>;

template <class R, class F>
RunnablePtr<R> make_runnable(F f, std::string name) {
  using D = std::decay_t<F>;
  using Traits = detail::callable_traits<D>;
  static_assert(std::is_convertible_v<typename Traits::result, R>, "a system returns void, a condition bool");
  auto p = std::make_shared<FunctionSystem<R, D, typename Traits::params>>(std::move(f));
  p->name = std::move(name);
  return p;
}

// ---------------------------------------------------------------------------------------------
// Run conditions. A condition is a callable returning bool, taking `const World&`, `World&` or
// typed parameters like a system. Combine them with !, && and || (both sides of && and || are
// evaluated only as far as needed, left to right).
class Condition {
 public:
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Condition>)
      Condition(F f) {  // NOLINT: implicit on purpose, so plain functions can be passed
    if constexpr (std::is_invocable_r_v<bool, F&, const World&>) {
      eval_ = [f = std::move(f)](World& w) mutable { return f(static_cast<const World&>(w)); };
    } else {
      auto r = make_runnable<bool>(std::move(f), "condition");
      eval_ = [r](World& w) { return r->run(w); };
    }
  }
  bool operator()(World& w) const { return eval_(w); }

  // The name a schedule's listing shows ("condition" unless named; combinations name their parts).
  const std::string& name() const { return name_; }
  Condition& named(std::string name) & {
    name_ = std::move(name);
    return *this;
  }
  Condition&& named(std::string name) && { return std::move(named(std::move(name))); }

  friend Condition operator!(Condition c) {
    std::string name = "!" + c.name_;
    return Condition(Raw{}, std::move(name), [c = std::move(c)](World& w) { return !c(w); });
  }
  friend Condition operator&&(Condition a, Condition b) {
    std::string name = a.name_ + " && " + b.name_;
    return Condition(Raw{}, std::move(name),
                     [a = std::move(a), b = std::move(b)](World& w) { return a(w) && b(w); });
  }
  friend Condition operator||(Condition a, Condition b) {
    std::string name = a.name_ + " || " + b.name_;
    return Condition(Raw{}, std::move(name),
                     [a = std::move(a), b = std::move(b)](World& w) { return a(w) || b(w); });
  }

 private:
  struct Raw {};
  Condition(Raw, std::string name, std::function<bool(World&)> f)
      : eval_(std::move(f)), name_(std::move(name)) {}
  std::function<bool(World&)> eval_;
  std::string name_ = "condition";
};

inline Condition not_(Condition c) { return !std::move(c); }

// True while the resource T exists.
template <class T>
Condition resource_exists() {
  return [](const World& w) { return w.has_resource<T>(); };
}
// True when T exists and `pred(const T&)` holds.
template <class T, class P>
Condition resource_matches(P pred) {
  return [pred = std::move(pred)](const World& w) {
    auto* r = w.find_resource<T>();
    return r != nullptr && pred(*r);
  };
}
// True when T exists and equals `value`.
template <class T>
Condition resource_equals(T value) {
  return resource_matches<T>([value = std::move(value)](const T& r) { return r == value; });
}
// True when T was added or changed since this condition was last evaluated (false while T is
// missing). Each condition made by this call keeps its own last evaluation.
template <class T>
Condition resource_changed() {
  return [](OptRes<T> r) { return r.is_changed(); };
}

}  // namespace engine

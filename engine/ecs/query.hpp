// Queries: typed views over the entities that have a set of components.
//
//   engine::Query<engine::Entity, Transform&, const Velocity&, engine::Without<Frozen>> q
//
// Data terms, yielded in the order written:
//   Entity             the entity id
//   const C&           a required component, read only
//   C&                 a required component; every yielded value counts as changed
//   const C* / C*      an optional component (nullptr when absent; C* marks a present one)
// Filter terms, not yielded:
//   With<C>, Without<C>  the entity has / lacks C
//   Added<C>             C was added since the system's previous run
//   Changed<C>           C was added or changed (`get_mut`, a `C&` query, `insert`) since then
//
// Iteration is in creation order (see ecs.hpp). Do not spawn, despawn, insert or remove
// directly on the world while iterating: use `Commands`. A query with no required term walks
// every live entity.
#pragma once

#include <array>
#include <optional>
#include <tuple>
#include <type_traits>

#include "engine/ecs/ecs.hpp"

namespace engine {

template <class C>
struct With {};
template <class C>
struct Without {};
template <class C>
struct Added {};
template <class C>
struct Changed {};

namespace detail {

template <class T>
struct is_filter : std::false_type {};
template <class C>
struct is_filter<With<C>> : std::true_type {};
template <class C>
struct is_filter<Without<C>> : std::true_type {};
template <class C>
struct is_filter<Added<C>> : std::true_type {};
template <class C>
struct is_filter<Changed<C>> : std::true_type {};

// The component type a term touches (void for Entity), and whether the entity must have it.
template <class T>
struct term_traits {
  using component = void;
  static constexpr bool required = false;
};
template <class C>
struct term_traits<C&> {
  using component = std::remove_const_t<C>;
  static constexpr bool required = true;
  static constexpr bool mutating = !std::is_const_v<C>;
};
template <class C>
struct term_traits<C*> {
  using component = std::remove_const_t<C>;
  static constexpr bool required = false;
  static constexpr bool mutating = !std::is_const_v<C>;
};
template <class C>
struct term_traits<With<C>> {
  using component = C;
  static constexpr bool required = true;
};
template <class C>
struct term_traits<Without<C>> {
  using component = C;
  static constexpr bool required = false;
};
template <class C>
struct term_traits<Added<C>> {
  using component = C;
  static constexpr bool required = true;
};
template <class C>
struct term_traits<Changed<C>> {
  using component = C;
  static constexpr bool required = true;
};

template <class T>
using storage_ptr = std::conditional_t<std::is_void_v<typename term_traits<T>::component>, std::nullptr_t,
                                       Storage<typename term_traits<T>::component>*>;

template <class... Ts>
struct type_list {};

template <class List, class... Ts>
struct filter_data;
template <class... Out>
struct filter_data<type_list<Out...>> {
  using type = type_list<Out...>;
};
template <class... Out, class T, class... Rest>
struct filter_data<type_list<Out...>, T, Rest...> {
  using type = std::conditional_t<is_filter<T>::value, typename filter_data<type_list<Out...>, Rest...>::type,
                                  typename filter_data<type_list<Out..., T>, Rest...>::type>;
};

}  // namespace detail

template <class... Terms>
class Query;

namespace detail {
template <class Q, class DataList>
struct query_item;
template <class Q, class... Data>
struct query_item<Q, type_list<Data...>> {
  using type = std::conditional_t<sizeof...(Data) == 1, std::tuple_element_t<0, std::tuple<Data..., void>>,
                                  std::tuple<Data...>>;
  using tuple = std::tuple<Data...>;
};
}  // namespace detail

template <class... Terms>
class Query {
  using DataList = typename detail::filter_data<detail::type_list<>, Terms...>::type;
  using ItemInfo = detail::query_item<Query, DataList>;
  // Dense position of each term's component for the entity at hand (kAbsent where none).
  using Positions = std::array<std::uint32_t, sizeof...(Terms)>;

 public:
  // What iteration yields: the single data term itself, or a tuple of the data terms.
  using Item = typename ItemInfo::type;
  using Tuple = typename ItemInfo::tuple;

  // `last_run` is the tick of the owning system's previous run (0 before its first run);
  // `this_run` the tick written into components changed through the query.
  Query(World& world, Tick last_run, Tick this_run)
      : world_(&world), last_run_(last_run), this_run_(this_run) {
    bind(std::index_sequence_for<Terms...>{});
  }
  explicit Query(World& world) : Query(world, 0, world.change_tick()) {}

  // Calls `f` with the data terms of every matching entity, in creation order.
  template <class F>
  void each(F&& f) {
    walk([&](Entity e, const Positions& pos) { std::apply(f, fetch(e, pos)); });
  }

  // Range-for support: `for (auto [t, v] : query)`.
  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Item;
    iterator() = default;
    iterator(Query* q, std::size_t pos) : q_(q), pos_(pos) { settle(); }
    Item operator*() const { return q_->item(q_->candidate(pos_), positions_); }
    iterator& operator++() {
      ++pos_;
      settle();
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.pos_ == b.pos_; }

   private:
    void settle() {
      while (pos_ < q_->candidate_count() && !q_->match(q_->candidate(pos_), positions_)) ++pos_;
    }
    Query* q_ = nullptr;
    std::size_t pos_ = 0;
    Positions positions_{};
  };
  iterator begin() {
    prepare();
    return iterator(this, 0);
  }
  iterator end() {
    prepare();
    return iterator(this, candidate_count());
  }

  // The data terms of `e`, or nothing when `e` does not match.
  std::optional<Tuple> get(Entity e) {
    Positions pos{};
    if (!world_->alive(e) || !match(e, pos)) return std::nullopt;
    return fetch(e, pos);
  }
  bool contains(Entity e) {
    Positions pos{};
    return world_->alive(e) && match(e, pos);
  }
  std::size_t count() {
    std::size_t n = 0;
    walk([&](Entity, const Positions&) { ++n; });
    return n;
  }
  bool empty() { return count() == 0; }
  // The one matching entity's item; panics unless exactly one entity matches.
  Item single() {
    std::optional<Entity> found;
    std::size_t n = 0;
    walk([&](Entity e, const Positions&) {
      if (n++ == 0) found = e;
    });
    if (n != 1) throw kovo_base::Panic("Query::single found " + std::to_string(n) + " entities");
    Positions pos{};
    match(*found, pos);
    return item(*found, pos);
  }

 private:
  template <std::size_t... I>
  void bind(std::index_sequence<I...>) {
    ((std::get<I>(storages_) = bind_one<Terms>()), ...);
  }
  template <class T>
  detail::storage_ptr<T> bind_one() {
    using C = typename detail::term_traits<T>::component;
    if constexpr (std::is_void_v<C>) {
      return nullptr;
    } else {
      auto* s = world_->template find_storage<C>();
      if (s != nullptr && s->tidy_needed()) s->tidy();
      if (detail::term_traits<T>::required && s == nullptr) impossible_ = true;
      return s;
    }
  }

  // Candidates come from the smallest required storage, or from every live entity.
  void prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (impossible_) return;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    pick_driver(best, std::index_sequence_for<Terms...>{});
    if (!driven_) {
      all_ = world_->entities();
      driver_entities_ = all_.data();
      driver_count_ = all_.size();
    }
  }
  template <std::size_t... I>
  void pick_driver(std::size_t& best, std::index_sequence<I...>) {
    (pick_one<I>(best), ...);
  }
  template <std::size_t I>
  void pick_one(std::size_t& best) {
    using T = std::tuple_element_t<I, std::tuple<Terms...>>;
    if constexpr (detail::term_traits<T>::required) {
      auto* s = std::get<I>(storages_);
      if (s != nullptr && s->size() < best) {
        best = s->size();
        driven_ = true;
        driver_entities_ = s->entity_data();
        driver_count_ = s->size();
      }
    }
  }
  std::size_t candidate_count() const { return driver_count_; }
  Entity candidate(std::size_t i) const { return driver_entities_[i]; }

  template <class F>
  void walk(F&& f) {
    prepare();
    Positions pos{};
    const Entity* entities = driver_entities_;
    std::size_t n = driver_count_;
    for (std::size_t i = 0; i < n; ++i) {
      Entity e = entities[i];
      if (match(e, pos)) f(e, pos);
    }
  }

  bool match(Entity e, Positions& pos) {
    if (e.is_null()) return false;
    return match_all(e, pos, std::index_sequence_for<Terms...>{});
  }
  template <std::size_t... I>
  bool match_all(Entity e, Positions& pos, std::index_sequence<I...>) {
    return (match_one<I>(e, pos) && ...);
  }
  template <std::size_t I>
  bool match_one(Entity e, Positions& pos) {
    using T = std::tuple_element_t<I, std::tuple<Terms...>>;
    using C = typename detail::term_traits<T>::component;
    pos[I] = detail::kAbsent;
    if constexpr (std::is_void_v<C>) {
      return true;
    } else {
      auto* s = std::get<I>(storages_);
      if constexpr (std::is_same_v<T, Without<C>>) {
        return s == nullptr || !s->contains(e);
      } else if constexpr (!detail::term_traits<T>::required) {
        if (s != nullptr) pos[I] = s->position(e);  // optional data term
        return true;
      } else {
        auto p = s->position(e);
        if (p == detail::kAbsent) return false;
        pos[I] = p;
        if constexpr (std::is_same_v<T, Added<C>>) return s->added_at(p) > last_run_;
        if constexpr (std::is_same_v<T, Changed<C>>) return s->changed_at(p) > last_run_;
        return true;
      }
    }
  }

  Tuple fetch(Entity e, const Positions& pos) {
    return fetch_all(e, pos, std::index_sequence_for<Terms...>{});
  }
  template <std::size_t... I>
  Tuple fetch_all(Entity e, const Positions& pos, std::index_sequence<I...>) {
    return std::tuple_cat(fetch_term<I>(e, pos)...);
  }
  template <std::size_t I>
  auto fetch_term(Entity e, const Positions& pos) {
    using T = std::tuple_element_t<I, std::tuple<Terms...>>;
    if constexpr (detail::is_filter<T>::value) {
      return std::tuple<>();
    } else if constexpr (std::is_same_v<T, Entity>) {
      return std::tuple<Entity>(e);
    } else {
      auto* s = std::get<I>(storages_);
      auto p = pos[I];
      if constexpr (std::is_pointer_v<T>) {
        if (p == detail::kAbsent) return std::tuple<T>(nullptr);
        if constexpr (detail::term_traits<T>::mutating) s->mark_changed(p, this_run_);
        return std::tuple<T>(&s->value_at(p));
      } else {
        if constexpr (detail::term_traits<T>::mutating) s->mark_changed(p, this_run_);
        return std::tuple<T>(s->value_at(p));
      }
    }
  }
  Item item(Entity e, const Positions& pos) {
    if constexpr (std::tuple_size_v<Tuple> == 1) {
      return std::get<0>(fetch(e, pos));
    } else {
      return fetch(e, pos);
    }
  }

  World* world_;
  Tick last_run_;
  Tick this_run_;
  std::tuple<detail::storage_ptr<Terms>...> storages_{};
  bool impossible_ = false;
  bool prepared_ = false;
  bool driven_ = false;
  const Entity* driver_entities_ = nullptr;
  std::size_t driver_count_ = 0;
  std::vector<Entity> all_;
};

}  // namespace engine

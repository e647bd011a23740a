// Entities, components, resources and deferred commands.
//
// The order contract. Everything that walks entities walks them in creation order: the order in
// which `World::spawn` (or `Commands::spawn`) handed out their ids, whatever happened to them
// since. Adding a component to an old entity, removing one, or despawning other entities never
// changes the relative order of the rest. Gameplay draws random numbers per entity, so two runs
// that spawn the same things see the same draws.
//
// Storage. One sparse set per component type: a sparse array from entity index to a dense
// position, and dense arrays of entities and values kept sorted by creation serial. Appending
// to a young entity is an append; a component given to an older entity, or a removal, leaves
// the dense arrays out of order or holed until the next `World::flush` (or the next query over
// that type), which compacts them in one stable pass. A removed component's value is destroyed
// then, not at the call.
//
// Structural changes from systems go through `Commands`, applied in the order they were issued
// when the schedule flushes (between chained systems and at the end of every schedule).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "engine/ecs/slot_table.hpp"

namespace engine {

class World;

// ---------------------------------------------------------------------------------------------
// Type identity (no RTTI): a small dense number per type, handed out on first use, and a
// readable name from the compiler's signature text for messages.
namespace detail {
inline std::size_t next_type_index() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
template <class T>
std::size_t type_index() {
  static const std::size_t index = next_type_index();
  return index;
}
template <class T>
constexpr std::string_view spelled_type_name() {
  std::string_view s = __PRETTY_FUNCTION__;
  auto start = s.find("T = ");
  if (start == std::string_view::npos) return s;
  start += 4;
  auto end = s.find_first_of(";]", start);
  return s.substr(start, end - start);
}
// A name as g++ spells it: clang++ writes a space before each `&` and `*` of a reference or
// pointer ("const Rig &", "const char *"), g++ none ("const Rig&").
inline std::string gcc_spacing(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ' && i + 1 < name.size() && (name[i + 1] == '&' || name[i + 1] == '*')) continue;
    out += name[i];
  }
  return out;
}
// The type's name, spelled alike by both compilers: systems are named by their signatures, and
// looked up and ordered by those names.
template <class T>
std::string type_name() {
  return gcc_spacing(spelled_type_name<T>());
}
}  // namespace detail

// A change tick: the world counts one up for every system run. Components remember the tick at
// which they were added and last changed; a system compares them with the tick of its last run.
using Tick = std::uint64_t;

// ---------------------------------------------------------------------------------------------
// Entity ids. An id is an index and a generation; a despawned index is reused with the next
// generation, so a stale id never names a newer entity.
struct Entity {
  std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t generation = 0;

  static constexpr Entity null() { return Entity{}; }
  constexpr bool is_null() const { return index == std::numeric_limits<std::uint32_t>::max(); }
  friend constexpr bool operator==(Entity, Entity) = default;
};

// ---------------------------------------------------------------------------------------------
// Hierarchy components, kept consistent by `World::set_parent`, `World::remove_parent` and
// `World::despawn`; never insert or edit them by hand.
struct Parent {
  Entity entity;
};
struct Children {
  std::vector<Entity> entities;  // in the order they were attached
};

namespace detail {

constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

class StorageBase {
 public:
  virtual ~StorageBase() = default;
  // The tick of the last `World::remove` that took a component of this type away (despawning
  // does not count): a change that leaves no tick on any remaining component.
  Tick removed = 0;
  virtual bool contains(Entity e) const = 0;
  virtual void remove(Entity e) = 0;
  // Compacts holes and restores creation order; cheap when nothing changed.
  virtual void tidy() = 0;
};

template <class T>
class Storage final : public StorageBase {
 public:
  std::size_t size() const { return entities_.size(); }
  bool tidy_needed() const { return holes_ != 0 || !sorted_; }

  // Dense position of `e`, or kAbsent.
  std::uint32_t position(Entity e) const {
    if (e.index >= sparse_.size()) return kAbsent;
    std::uint32_t p = sparse_[e.index];
    if (p == kAbsent || entities_[p] != e) return kAbsent;
    return p;
  }
  bool contains(Entity e) const override { return position(e) != kAbsent; }

  // Inserts or replaces. `serial` is the entity's creation serial.
  T& insert(Entity e, std::uint64_t serial, T value, Tick tick) {
    std::uint32_t p = position(e);
    if (p != kAbsent) {
      values_[p] = std::move(value);
      changed_[p] = tick;
      return values_[p];
    }
    if (e.index >= sparse_.size()) sparse_.resize(std::size_t(e.index) + 1, kAbsent);
    if (!serials_.empty() && serial < serials_.back()) sorted_ = false;
    sparse_[e.index] = static_cast<std::uint32_t>(entities_.size());
    entities_.push_back(e);
    serials_.push_back(serial);
    values_.push_back(std::move(value));
    added_.push_back(tick);
    changed_.push_back(tick);
    return values_.back();
  }

  void remove(Entity e) override {
    std::uint32_t p = position(e);
    if (p == kAbsent) return;
    sparse_[e.index] = kAbsent;
    entities_[p] = Entity::null();
    ++holes_;
  }

  void tidy() override {
    if (holes_ != 0) compact();
    if (!sorted_) sort();
  }

  // Dense access for queries (positions below size(); a hole has a null entity).
  Entity entity_at(std::uint32_t p) const { return entities_[p]; }
  const Entity* entity_data() const { return entities_.data(); }
  T& value_at(std::uint32_t p) { return values_[p]; }
  Tick added_at(std::uint32_t p) const { return added_[p]; }
  Tick changed_at(std::uint32_t p) const { return changed_[p]; }
  void mark_changed(std::uint32_t p, Tick tick) { changed_[p] = tick; }

 private:
  void compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < entities_.size(); ++r) {
      if (entities_[r].is_null()) continue;
      if (w != r) {
        entities_[w] = entities_[r];
        serials_[w] = serials_[r];
        values_[w] = std::move(values_[r]);
        added_[w] = added_[r];
        changed_[w] = changed_[r];
      }
      sparse_[entities_[w].index] = static_cast<std::uint32_t>(w);
      ++w;
    }
    entities_.resize(w);
    serials_.resize(w);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(w), values_.end());
    added_.resize(w);
    changed_.resize(w);
    holes_ = 0;
  }

  void sort() {
    std::vector<std::uint32_t> order(entities_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return serials_[a] < serials_[b]; });
    std::vector<Entity> entities;
    std::vector<std::uint64_t> serials;
    std::vector<T> values;
    std::vector<Tick> added, changed;
    entities.reserve(order.size());
    serials.reserve(order.size());
    values.reserve(order.size());
    added.reserve(order.size());
    changed.reserve(order.size());
    for (std::uint32_t p : order) {
      sparse_[entities_[p].index] = static_cast<std::uint32_t>(entities.size());
      entities.push_back(entities_[p]);
      serials.push_back(serials_[p]);
      values.push_back(std::move(values_[p]));
      added.push_back(added_[p]);
      changed.push_back(changed_[p]);
    }
    entities_ = std::move(entities);
    serials_ = std::move(serials);
    values_ = std::move(values);
    added_ = std::move(added);
    changed_ = std::move(changed);
    sorted_ = true;
  }

  std::vector<std::uint32_t> sparse_;
  std::vector<Entity> entities_;
  std::vector<std::uint64_t> serials_;
  std::vector<T> values_;
  std::vector<Tick> added_;
  std::vector<Tick> changed_;
  std::size_t holes_ = 0;
  bool sorted_ = true;
};

// The world's queue of deferred commands: callables placed one after another in reusable
// blocks, so queueing a command allocates nothing in the steady state.
class CommandQueue {
 public:
  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;
  ~CommandQueue() { discard(0); }

  template <class F>
  void push(F&& f) {
    using D = std::decay_t<F>;
    void* p = allocate(sizeof(D), alignof(D));
    new (p) D(std::forward<F>(f));
    items_.push_back(Item{p, [](void* o, World& w) { (*static_cast<D*>(o))(w); },
                          [](void* o) { static_cast<D*>(o)->~D(); }});
  }
  bool empty() const { return items_.empty(); }
  // Drops every queued command unrun.
  void clear() { discard(0); }
  // Runs every command in order, including those queued while running.
  void apply(World& world);

 private:
  struct Item {
    void* object;
    void (*run)(void*, World&);
    void (*destroy)(void*);
  };
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };
  static constexpr std::size_t kBlockSize = 64 * 1024;
  void* allocate(std::size_t size, std::size_t align);
  void discard(std::size_t from);

  std::vector<Item> items_;
  std::vector<Block> blocks_;
  std::size_t block_ = 0;
  std::size_t used_ = 0;
};

struct ResourceBox {
  virtual ~ResourceBox() = default;
  Tick added = 0;
  Tick changed = 0;
};
template <class T>
struct ResourceHolder final : ResourceBox {
  explicit ResourceHolder(T v) : value(std::move(v)) {}
  T value;
};

}  // namespace detail

class World;

// ---------------------------------------------------------------------------------------------
// Deferred commands. A `Commands` value is cheap: it points into the world's one queue, so the
// commands of all systems are applied in the order the systems issued them.
//
// - `spawn` hands out the new id at once (so it can be stored or parented in the same system);
//   the entity exists, empty, until its components arrive at the flush.
// - Commands addressed to an entity that is gone by the time they apply do nothing.
// - `despawn` takes the entity's descendants with it.
class Commands {
 public:
  explicit Commands(World& world) : world_(&world) {}

  template <class... C>
  Entity spawn(C... components);
  template <class C>
  void insert(Entity e, C component);
  template <class C>
  void remove(Entity e);
  void despawn(Entity e);
  void set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);
  template <class T>
  void insert_resource(T value);
  template <class T>
  void remove_resource();
  // Any other change to the world, applied in order with the rest.
  void add(std::function<void(World&)> command);

 private:
  World* world_;
};

// ---------------------------------------------------------------------------------------------
class World {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // -- Entities ---------------------------------------------------------------------------
  // `spawn` applies at once; from inside a system prefer `Commands`. `despawn` also despawns
  // all descendants (children first in their attachment order, depth first) and detaches the
  // entity from its parent; a dead or null id is ignored.
  Entity spawn();
  template <class... C>
  Entity spawn(C... components) {
    Entity e = spawn();
    (insert(e, std::move(components)), ...);
    return e;
  }
  void despawn(Entity e);
  bool alive(Entity e) const { return slots_.find(e.index, e.generation) != nullptr; }
  // Creation serial of a live entity: smaller means spawned earlier.
  std::uint64_t serial(Entity e) const { return slots_.at(e.index).data.serial; }
  std::size_t entity_count() const { return live_; }
  // Every live entity in creation order.
  std::vector<Entity> entities() const;

  // -- Components -------------------------------------------------------------------------
  // `insert` replaces an existing value (counts as a change, not as an addition). `get` reads
  // without marking; `get_mut` marks the component changed. Both give nullptr when the entity
  // is dead or lacks the component. `insert` on a dead entity panics.
  template <class C>
  C& insert(Entity e, C component) {
    if (!alive(e))
      throw kovo_base::Panic(std::string("insert on a dead entity: ") + std::string(detail::type_name<C>()));
    return storage<C>().insert(e, slots_[e.index].data.serial, std::move(component), tick_);
  }
  template <class C>
  void remove(Entity e) {
    auto* s = find_storage<C>();
    if (s == nullptr || !s->contains(e)) return;
    s->removed = tick_;
    s->remove(e);
  }
  template <class C>
  bool has(Entity e) const {
    auto* s = find_storage<C>();
    return s != nullptr && s->contains(e);
  }
  template <class C>
  const C* get(Entity e) const {
    auto* s = find_storage<C>();
    if (s == nullptr) return nullptr;
    auto p = s->position(e);
    return p == detail::kAbsent ? nullptr : &s->value_at(p);
  }
  template <class C>
  C* get_mut(Entity e) {
    auto* s = find_storage<C>();
    if (s == nullptr) return nullptr;
    auto p = s->position(e);
    if (p == detail::kAbsent) return nullptr;
    s->mark_changed(p, tick_);
    return &s->value_at(p);
  }

  // -- Hierarchy --------------------------------------------------------------------------
  // `set_parent` moves `child` to the end of `parent`'s children (detaching it from any former
  // parent); making an entity its own ancestor panics.
  void set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);
  Entity parent(Entity e) const {
    auto* p = get<Parent>(e);
    return p ? p->entity : Entity::null();
  }
  std::vector<Entity> children(Entity e) const {
    auto* c = get<Children>(e);
    return c ? c->entities : std::vector<Entity>{};
  }

  // -- Resources --------------------------------------------------------------------------
  // One value per type. `resource` panics naming the type when it is missing; `find_resource`
  // gives nullptr. `insert_resource` replaces; `insert_resource_if_absent` keeps an existing one.
  //
  // Change ticks. Like components, a resource remembers the tick it was added at and the tick
  // it last changed at: a new resource counts as added and changed, a replaced one as changed.
  // `resource`, `find_resource` and the others here read and write without marking;
  // `resource_mut` and `set_resource_changed` mark it changed at the current tick (systems
  // mark through `ResMut`, see system.hpp).
  template <class T>
  T& insert_resource(T value) {
    auto& slot = resource_slot<T>();
    Tick added = slot ? slot->added : tick_;
    slot = std::make_unique<detail::ResourceHolder<T>>(std::move(value));
    slot->added = added;
    slot->changed = tick_;
    return static_cast<detail::ResourceHolder<T>*>(slot.get())->value;
  }
  template <class T>
  T& insert_resource_if_absent(T value) {
    if (auto* r = find_resource<T>()) return *r;
    return insert_resource(std::move(value));
  }
  template <class T>
  T& init_resource() {
    if (auto* r = find_resource<T>()) return *r;
    return insert_resource(T{});
  }
  template <class T>
  void remove_resource() {
    auto i = detail::type_index<T>();
    if (i < resources_.size()) resources_[i].reset();
  }
  template <class T>
  T* find_resource() const {
    auto i = detail::type_index<T>();
    if (i >= resources_.size() || !resources_[i]) return nullptr;
    return &static_cast<detail::ResourceHolder<T>*>(resources_[i].get())->value;
  }
  template <class T>
  bool has_resource() const {
    return find_resource<T>() != nullptr;
  }
  template <class T>
  T& resource() const {
    if (auto* r = find_resource<T>()) return *r;
    throw kovo_base::Panic(std::string("resource missing: ") + std::string(detail::type_name<T>()));
  }
  // Like `resource`, and marks it changed.
  template <class T>
  T& resource_mut() {
    T& r = resource<T>();
    set_resource_changed<T>();
    return r;
  }
  template <class T>
  void set_resource_changed() {
    if (auto* box = resource_box<T>()) box->changed = tick_;
  }
  // The resource's change ticks, or nullptr when it is missing.
  template <class T>
  detail::ResourceBox* resource_box() const {
    auto i = detail::type_index<T>();
    return i < resources_.size() ? resources_[i].get() : nullptr;
  }

  // -- Commands and ticks -----------------------------------------------------------------
  // `flush` applies queued commands in order (commands queued while applying go last) and then
  // tidies every storage, so queries see creation order without holes. Applying commands takes
  // a tick of its own, so what they add and change is newer than every system run so far: each
  // system sees it as added or changed at its next run, the issuing system included.
  template <class F>
  void queue(F&& command) {
    commands_.push(std::forward<F>(command));
  }
  void flush();
  bool has_pending_commands() const { return !commands_.empty(); }
  Tick change_tick() const { return tick_; }
  Tick increment_change_tick() { return ++tick_; }

  // -- Storage access for queries ---------------------------------------------------------
  template <class C>
  detail::Storage<C>* find_storage() const {
    auto i = detail::type_index<C>();
    if (i >= storages_.size()) return nullptr;
    return static_cast<detail::Storage<C>*>(storages_[i].get());
  }
  template <class C>
  detail::Storage<C>& storage() {
    auto i = detail::type_index<C>();
    if (i >= storages_.size()) storages_.resize(i + 1);
    if (!storages_[i]) storages_[i] = std::make_unique<detail::Storage<C>>();
    return *static_cast<detail::Storage<C>*>(storages_[i].get());
  }

 private:
  struct EntitySlot {
    std::uint64_t serial = 0;
  };
  template <class T>
  std::unique_ptr<detail::ResourceBox>& resource_slot() {
    auto i = detail::type_index<T>();
    if (i >= resources_.size()) resources_.resize(i + 1);
    return resources_[i];
  }
  void despawn_one(Entity e);
  void detach(Entity child);

  SlotTable<EntitySlot> slots_;
  std::uint64_t next_serial_ = 0;
  std::size_t live_ = 0;
  std::vector<std::unique_ptr<detail::StorageBase>> storages_;
  std::vector<std::unique_ptr<detail::ResourceBox>> resources_;
  detail::CommandQueue commands_;
  Tick tick_ = 1;
};

// ---------------------------------------------------------------------------------------------
template <class... C>
Entity Commands::spawn(C... components) {
  Entity e = world_->spawn();
  if constexpr (sizeof...(C) > 0) {
    world_->queue([e, ... cs = std::move(components)](World& w) mutable {
      if (w.alive(e)) (w.insert(e, std::move(cs)), ...);
    });
  }
  return e;
}
template <class C>
void Commands::insert(Entity e, C component) {
  world_->queue([e, c = std::move(component)](World& w) mutable {
    if (w.alive(e)) w.insert(e, std::move(c));
  });
}
template <class C>
void Commands::remove(Entity e) {
  world_->queue([e](World& w) { w.remove<C>(e); });
}
template <class T>
void Commands::insert_resource(T value) {
  world_->queue([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
}
template <class T>
void Commands::remove_resource() {
  world_->queue([](World& w) { w.remove_resource<T>(); });
}

}  // namespace engine

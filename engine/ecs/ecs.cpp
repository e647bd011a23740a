/*
 * Implements the command queue and the parts of World that change its structure: spawning,
 * despawning, hierarchy and flush. Commands build closures that wait in the queue until flush runs
 * them against the world, then every storage is tidied. Since entities may die in between, ids are
 * checked when a command runs, not when it is queued.
 */
#include "engine/ecs/ecs.hpp"

namespace engine {

namespace detail {

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
  for (;;) {
    if (block_ < blocks_.size()) {
      // Rounds the offset up to the alignment: with 13 bytes used and an alignment of 8, the
      // object starts at 16.
      std::size_t start = (used_ + align - 1) / align * align;
      if (start + size <= blocks_[block_].size) {
        used_ = start + size;
        return blocks_[block_].bytes.get() + start;
      }
      ++block_;
      used_ = 0;
      continue;
    }
    // An object larger than a block gets a block of its own size. Growing blocks_ moves only the
    // owning pointers, so objects already placed stay where they are.
    std::size_t bytes = std::max(kBlockSize, size + align);
    blocks_.push_back(Block{std::make_unique<std::byte[]>(bytes), bytes});
  }
}

// Destroys the items from `from` on; earlier ones must already be destroyed. The blocks are kept
// and filled again from the start.
void CommandQueue::discard(std::size_t from) {
  for (std::size_t i = from; i < items_.size(); ++i) items_[i].destroy(items_[i].object);
  items_.clear();
  block_ = 0;
  used_ = 0;
}

void CommandQueue::apply(World& world) {
  std::size_t i = 0;
  try {
    for (; i < items_.size(); ++i) {
      // Copied, because the command may queue others and so reallocate items_ while it runs.
      Item item = items_[i];
      item.run(item.object, world);
      item.destroy(item.object);
    }
  } catch (...) {
    // The command that threw has not been destroyed yet. It goes first, then those still waiting
    // are dropped unrun, and the queue is empty when the exception leaves.
    items_[i].destroy(items_[i].object);
    discard(i + 1);
    throw;
  }
  discard(items_.size());
}

}  // namespace detail

World::~World() {
  // Commands first (they may hold components), then components, then resources.
  commands_.clear();
  while (!storages_.empty()) storages_.pop_back();
  while (!resources_.empty()) resources_.pop_back();
}

Entity World::spawn() {
  std::uint32_t index = slots_.take();
  auto& slot = slots_[index];
  slot.data.serial = next_serial_++;
  ++live_;
  return Entity{index, slot.generation};
}

std::vector<Entity> World::entities() const {
  std::vector<Entity> out;
  out.reserve(live_);
  auto slots = slots_.slots();
  for (std::uint32_t i = 0; i < slots.size(); ++i) {
    if (slots[i].live) out.push_back(Entity{i, slots[i].generation});
  }
  // Slot order is not creation order once a despawned index has been reused, but serials only
  // grow.
  std::sort(out.begin(), out.end(),
            [&](Entity a, Entity b) { return slots[a.index].data.serial < slots[b.index].data.serial; });
  return out;
}

void World::despawn(Entity e) {
  if (!alive(e)) return;
  // Only the top entity is detached; its descendants' child lists disappear together with their
  // owners.
  detach(e);
  despawn_one(e);
}

void World::despawn_one(Entity e) {
  if (auto* children = get<Children>(e)) {
    std::vector<Entity> list = children->entities;
    for (Entity c : list) {
      if (alive(c)) despawn_one(c);
    }
  }
  for (auto& s : storages_) {
    if (s) s->remove(e);
  }
  slots_.release(e.index);
  --live_;
}

void World::set_parent(Entity child, Entity parent) {
  if (!alive(child) || !alive(parent)) {
    throw kovo_base::Panic("set_parent with a dead entity");
  }
  // The climb starts at the parent itself, so making an entity its own parent panics too.
  for (Entity up = parent; !up.is_null(); up = this->parent(up)) {
    if (up == child) throw kovo_base::Panic("set_parent would make an entity its own ancestor");
  }
  // For a child that had a parent this also records a Parent removal, on top of the newly added
  // Parent.
  remove_parent(child);
  insert(child, Parent{parent});
  if (auto* c = get_mut<Children>(parent)) {
    c->entities.push_back(child);
  } else {
    insert(parent, Children{{child}});
  }
}

void World::remove_parent(Entity child) {
  if (!has<Parent>(child)) return;
  detach(child);
  // detach bypasses World::remove, so the removal tick is set by hand here.
  storage<Parent>().removed = tick_;
}

// Takes `child` out of its parent's children without counting as a removal of Parent: a
// despawned entity leaves nothing behind whose placement could change.
void World::detach(Entity child) {
  auto* p = get<Parent>(child);
  if (p == nullptr) return;
  Entity parent = p->entity;
  storage<Parent>().remove(child);
  if (auto* c = get_mut<Children>(parent)) {
    std::erase(c->entities, child);
    // An empty list is never kept, so having Children means having at least one child.
    if (c->entities.empty()) remove<Children>(parent);
  }
}

void World::flush() {
  // Commands may queue more commands; those run after the ones already waiting.
  if (!commands_.empty()) {
    ++tick_;
    commands_.apply(*this);
  }
  for (auto& s : storages_) {
    if (s) s->tidy();
  }
}

void Commands::despawn(Entity e) {
  world_->queue([e](World& w) { w.despawn(e); });
}
void Commands::set_parent(Entity child, Entity parent) {
  world_->queue([child, parent](World& w) {
    // Checked here because World::set_parent panics on a dead entity, and either one may have been
    // despawned since the command was queued.
    if (w.alive(child) && w.alive(parent)) w.set_parent(child, parent);
  });
}
void Commands::remove_parent(Entity child) {
  world_->queue([child](World& w) { w.remove_parent(child); });
}
void Commands::add(std::function<void(World&)> command) { world_->queue(std::move(command)); }

}  // namespace engine

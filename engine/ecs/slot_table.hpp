// Free-slot allocation: a table of slots, each named by an index and a generation, under the
// world's entities and the asset stores' assets.
//
// - `take` makes a slot live and gives its index: the slot freed last, else a new one at the end.
//   The reuse order is part of the order contract (ecs.hpp): the same takes and frees give the
//   same indices on every run.
// - `release` ends a live slot: its generation goes one up, so an id handed out before never
//   names the slot again, and its index waits for the next `take`. Only the owner's live slots
//   are released, once each.
// - A slot's data stays as it was through `release` and `take`: the owner resets what it must.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

template <class T>
class SlotTable {
 public:
  struct Slot {
    T data{};
    std::uint32_t generation = 0;
    bool live = false;
  };

  std::uint32_t take() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[index].live = true;
    return index;
  }
  void release(std::uint32_t index) {
    Slot& s = slots_[index];
    s.live = false;
    ++s.generation;
    free_.push_back(index);
  }

  // The data of the live slot `index` under `generation`; nullptr for an index past the end, a
  // released slot or another generation.
  T* find(std::uint32_t index, std::uint32_t generation) {
    if (index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.live && s.generation == generation ? &s.data : nullptr;
  }
  const T* find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<SlotTable*>(this)->find(index, generation);
  }

  // Every slot ever taken, live or released, by index; `at` throws std::out_of_range past the end.
  Slot& operator[](std::uint32_t index) { return slots_[index]; }
  const Slot& operator[](std::uint32_t index) const { return slots_[index]; }
  const Slot& at(std::uint32_t index) const { return slots_.at(index); }
  std::span<const Slot> slots() const { return slots_; }

 private:
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace engine

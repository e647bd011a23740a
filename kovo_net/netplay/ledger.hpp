// A table the server keeps of its senders (their proofs, their rations, what they were answered)
// whose every operation costs the same however full it is: a fixed number of entries kept in
// order of their latest use, so that a full table pushes out its least recently used one at once,
// found by their key through an open-addressed index of twice as many places.
//
// Rules:
// - At most `capacity` entries; enter on a full table drops the oldest (least recently used).
// - find looks an entry up and leaves the order alone; enter and renew make it the newest.
// - A slot names one entry until it is erased or pushed out; `holds` tells whether it still
//   names the entry of a key (a slot kept elsewhere is checked before it is used).
// - The index is keyed with a seed the sender cannot see, so that no choice of keys crowds one
//   stretch of it.
// - Nothing is allocated after the table is made.
//
// A Directory is the same index without an order and without a bound: the entries a sender
// cannot make by itself (the seated peers), found by their key at the cost of one keyed hash and
// a probe or two of a flat index, whose values stay where they are until erased.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_net::netplay {

// A 64-bit finaliser (every output bit hangs on every input bit) for the keyed hashes below.
[[nodiscard]] constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// Takes slot s out of an open-addressing index of mask + 1 places over entries that keep their
// hash, moving back each later entry of its run that may take the place, so that no look-up stops
// early at the hole. None marks an empty place.
template <class Slot, class Entries>
void unindex_slot(std::vector<Slot>& index, std::size_t mask, const Entries& entries, Slot s,
                  Slot none) noexcept {
  std::size_t hole = entries[s].hash & mask;
  while (index[hole] != s) hole = (hole + 1) & mask;
  for (std::size_t i = (hole + 1) & mask; index[i] != none; i = (i + 1) & mask) {
    const std::size_t home = entries[index[i]].hash & mask;
    // The entry at i may move to the hole when its home is not in (hole, i], cyclically.
    const bool stays = hole <= i ? hole < home && home <= i : hole < home || home <= i;
    if (stays) continue;
    index[hole] = index[i];
    hole = i;
  }
  index[hole] = none;
}

// An address's every field through the finaliser in turn, from the seed: unlike std::hash's sum,
// no two addresses share a place of the index for a reason a sender can work out.
struct KeyedAddressHash {
  std::uint64_t seed = 0;
  [[nodiscard]] std::uint64_t operator()(const Address& a) const noexcept {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, a.bytes().data(), sizeof head);
    std::memcpy(&tail, a.bytes().data() + sizeof head, sizeof tail);
    const std::uint64_t rest = std::uint64_t{a.port()} | std::uint64_t{a.flow()} << 16 |
                               std::uint64_t{static_cast<std::uint8_t>(a.family())} << 48;
    std::uint64_t h = mix64(seed ^ head);
    h = mix64(h ^ tail);
    h = mix64(h ^ rest);
    return mix64(h ^ a.scope());
  }
};

struct KeyedTokenHash {
  std::uint64_t seed = 0;
  [[nodiscard]] std::uint64_t operator()(const protocol::Token& t) const noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, t.data(), sizeof word);
    return mix64(seed ^ mix64(word));
  }
};

template <class Key, class Value, class Hash>
class Ledger {
 public:
  using Slot = std::uint32_t;
  static constexpr Slot kNone = std::numeric_limits<Slot>::max();

  Ledger(std::size_t capacity, Hash hash) : hash_(hash) {
    std::size_t places = 2;
    while (places < 2 * capacity) places *= 2;
    entries_.resize(capacity);
    index_.assign(places, kNone);
    mask_ = places - 1;
    clear();
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // The entry of `key`, or kNone.
  [[nodiscard]] Slot find(const Key& key) const noexcept {
    const std::uint64_t h = hash_(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot s = index_[i];
      if (s == kNone) return kNone;
      if (entries_[s].hash == h && entries_[s].key == key) return s;
    }
  }
  // The entry of `key`, made with a default value when there is none (pushing out the oldest of a
  // full table); `made` tells which. It is the newest.
  Slot enter(const Key& key, bool* made = nullptr) {
    if (const Slot s = find(key); s != kNone) {
      renew(s);
      if (made != nullptr) *made = false;
      return s;
    }
    if (made != nullptr) *made = true;
    if (free_ == kNone) erase(oldest_);
    const Slot s = free_;
    Entry& e = entries_[s];
    free_ = e.newer;
    e.key = key;
    e.value = Value{};
    e.hash = hash_(key);
    e.used = true;
    std::size_t i = e.hash & mask_;
    while (index_[i] != kNone) i = (i + 1) & mask_;
    index_[i] = s;
    link_newest(s);
    ++size_;
    return s;
  }
  // The entry becomes the newest.
  void renew(Slot s) noexcept {
    if (s == newest_) return;
    unlink(s);
    link_newest(s);
  }
  void erase(Slot s) noexcept {
    Entry& e = entries_[s];
    unindex(s);
    unlink(s);
    e.used = false;
    e.newer = free_;
    free_ = s;
    --size_;
  }
  // The least recently used entry, or kNone.
  [[nodiscard]] Slot oldest() const noexcept { return oldest_; }
  // Whether `s` names the entry of `key` now.
  [[nodiscard]] bool holds(Slot s, const Key& key) const noexcept {
    return s < entries_.size() && entries_[s].used && entries_[s].key == key;
  }
  [[nodiscard]] const Key& key(Slot s) const noexcept { return entries_[s].key; }
  [[nodiscard]] Value& operator[](Slot s) noexcept { return entries_[s].value; }
  [[nodiscard]] const Value& operator[](Slot s) const noexcept { return entries_[s].value; }

  void clear() noexcept {
    std::fill(index_.begin(), index_.end(), kNone);
    for (std::size_t s = 0; s < entries_.size(); ++s) {
      entries_[s].used = false;
      entries_[s].newer = s + 1 < entries_.size() ? static_cast<Slot>(s + 1) : kNone;
    }
    free_ = entries_.empty() ? kNone : 0;
    oldest_ = newest_ = kNone;
    size_ = 0;
  }

 private:
  struct Entry {
    Key key{};
    Value value{};
    std::uint64_t hash = 0;
    Slot older = kNone;
    Slot newer = kNone;  // the next free entry while unused
    bool used = false;
  };

  void link_newest(Slot s) noexcept {
    entries_[s].older = newest_;
    entries_[s].newer = kNone;
    if (newest_ != kNone) entries_[newest_].newer = s;
    newest_ = s;
    if (oldest_ == kNone) oldest_ = s;
  }
  void unlink(Slot s) noexcept {
    Entry& e = entries_[s];
    if (e.older != kNone) {
      entries_[e.older].newer = e.newer;
    } else {
      oldest_ = e.newer;
    }
    if (e.newer != kNone) {
      entries_[e.newer].older = e.older;
    } else {
      newest_ = e.older;
    }
  }
  // Takes the entry out of the index, moving back each later entry of its run that may take the
  // place, so that no look-up stops early at the hole.
  void unindex(Slot s) noexcept { unindex_slot(index_, mask_, entries_, s, kNone); }

  Hash hash_;
  std::vector<Entry> entries_;
  std::vector<Slot> index_;
  std::size_t mask_ = 0;
  Slot oldest_ = kNone;
  Slot newest_ = kNone;
  Slot free_ = kNone;
  std::size_t size_ = 0;
};

// Rules: a value's place is kept from its emplace to its erase (other entries coming and going
// leave it there); the index doubles when it is half full; for_each visits the entries in no
// order a caller may rely on.
template <class Key, class Value, class Hash>
class Directory {
 public:
  explicit Directory(Hash hash) : hash_(hash) { index_.assign(kFirstPlaces, kNone); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // The value of `key`, or none.
  [[nodiscard]] Value* find(const Key& key) noexcept {
    const Slot s = slot_of(key, hash_(key));
    return s == kNone ? nullptr : &entries_[s].value;
  }
  [[nodiscard]] const Value* find(const Key& key) const noexcept {
    const Slot s = slot_of(key, hash_(key));
    return s == kNone ? nullptr : &entries_[s].value;
  }
  // The value of `key`, made with a default value when there is none; `true` when it was made.
  std::pair<Value*, bool> emplace(const Key& key) {
    const std::uint64_t h = hash_(key);
    if (const Slot s = slot_of(key, h); s != kNone) return {&entries_[s].value, false};
    if (2 * (size_ + 1) > index_.size()) grow();
    Slot s = free_;
    if (s == kNone) {
      s = static_cast<Slot>(entries_.size());
      entries_.emplace_back();
    } else {
      free_ = entries_[s].next_free;
    }
    Entry& e = entries_[s];
    e.key = key;
    e.value = Value{};
    e.hash = h;
    e.used = true;
    place(s);
    ++size_;
    return {&e.value, true};
  }
  void erase(const Key& key) noexcept {
    const Slot s = slot_of(key, hash_(key));
    if (s == kNone) return;
    unindex(s);
    Entry& e = entries_[s];
    e.used = false;
    e.value = Value{};
    e.next_free = free_;
    free_ = s;
    --size_;
  }
  void clear() noexcept {
    entries_.clear();
    index_.assign(kFirstPlaces, kNone);
    free_ = kNone;
    size_ = 0;
  }
  template <class F>
  void for_each(F&& f) {
    for (Entry& e : entries_) {
      if (e.used) f(std::as_const(e.key), e.value);
    }
  }

 private:
  using Slot = std::uint32_t;
  static constexpr Slot kNone = std::numeric_limits<Slot>::max();
  static constexpr std::size_t kFirstPlaces = 64;

  struct Entry {
    Key key{};
    Value value{};
    std::uint64_t hash = 0;
    Slot next_free = kNone;
    bool used = false;
  };

  [[nodiscard]] Slot slot_of(const Key& key, std::uint64_t h) const noexcept {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot s = index_[i];
      if (s == kNone) return kNone;
      if (entries_[s].hash == h && entries_[s].key == key) return s;
    }
  }
  void place(Slot s) noexcept {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = entries_[s].hash & mask;
    while (index_[i] != kNone) i = (i + 1) & mask;
    index_[i] = s;
  }
  void grow() {
    index_.assign(index_.size() * 2, kNone);
    for (std::size_t s = 0; s < entries_.size(); ++s) {
      if (entries_[s].used) place(static_cast<Slot>(s));
    }
  }
  // As the ledger's: the later entries of the run move back into the hole they may take.
  void unindex(Slot s) noexcept { unindex_slot(index_, index_.size() - 1, entries_, s, kNone); }

  Hash hash_;
  std::deque<Entry> entries_;  // a place kept: a deque that only grows at its end moves none
  std::vector<Slot> index_;
  Slot free_ = kNone;
  std::size_t size_ = 0;
};

}  // namespace kovo_net::netplay

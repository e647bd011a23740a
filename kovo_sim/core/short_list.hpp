// A list with room for a fixed number of values inside itself: the candidate lists a tick draws
// from are filtered out of tables of known size, and a tick that makes one allocates nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

#include "base/panic.hpp"

namespace kovo_sim {

template <class T, std::size_t N>
class ShortList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  ShortList() = default;
  ShortList(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }

  // A value past the room is a broken invariant: the room is the size of the table filtered.
  void push_back(const T& v) {
    if (size_ == N) throw kovo_base::Panic("a short list is full");
    items_[size_++] = v;
  }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] const T& operator[](std::size_t k) const noexcept { return items_[k]; }
  [[nodiscard]] const T& back() const noexcept { return items_[size_ - 1]; }
  [[nodiscard]] const T* begin() const noexcept { return items_.data(); }
  [[nodiscard]] const T* end() const noexcept { return items_.data() + size_; }

  friend bool operator==(const ShortList& a, const ShortList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<T, N> items_{};
  std::size_t size_ = 0;
};

}  // namespace kovo_sim

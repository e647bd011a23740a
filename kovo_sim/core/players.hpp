// A short list of player indexes with room for every player a world holds: the tick's steps and
// the AI keep their lists in it and never allocate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kovo_sim {

// A World holds at most this many players.
inline constexpr std::size_t kMaxPlayers = 64;

// A short list of player indexes that never allocates.
class Players {
 public:
  void push_back(std::size_t p) { items_[size_++] = static_cast<std::uint8_t>(p); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t operator[](std::size_t k) const { return items_[k]; }
  [[nodiscard]] std::size_t front() const { return items_[0]; }
  std::uint8_t* begin() { return items_.data(); }
  std::uint8_t* end() { return items_.data() + size_; }
  [[nodiscard]] const std::uint8_t* begin() const { return items_.data(); }
  [[nodiscard]] const std::uint8_t* end() const { return items_.data() + size_; }
  // Keeps the entries for which `keep` holds, in order.
  template <class F>
  void keep_if(F keep) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < size_; ++k) {
      if (keep(static_cast<std::size_t>(items_[k]))) items_[n++] = items_[k];
    }
    size_ = n;
  }

 private:
  std::array<std::uint8_t, kMaxPlayers> items_{};
  std::size_t size_ = 0;
};

}  // namespace kovo_sim

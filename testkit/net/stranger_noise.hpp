// What strangers throw at a public server, the same bytes every run from one xorshift stream:
// garbage (datagrams of 0 to 79 random bytes) and a flood's datagrams (12 random bytes each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovo_testkit {

class StrangerNoise {
 public:
  [[nodiscard]] std::vector<std::uint8_t> garbage() { return bytes(static_cast<std::size_t>(next() % 80)); }
  [[nodiscard]] std::vector<std::uint8_t> flood() { return bytes(12); }

 private:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(next());
    return out;
  }

  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace kovo_testkit

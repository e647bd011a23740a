// The six seats' inputs for one tick, each a record or absent: the unit in which the server
// confirms inputs and both ends step a match.
#pragma once

#include <array>
#include <optional>

#include "kovo_net/netplay/world.hpp"

namespace kovo_net::netplay::game {

inline constexpr std::size_t kSeats = 6;

struct Frame {
  std::array<std::optional<Input>, kSeats> seats{};
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace kovo_net::netplay::game

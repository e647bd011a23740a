// The kinds of special pass: the glass pass, played off the backboard, and the head pass-out,
// thrown off the head of the passer's guard.
#pragma once

#include <cstddef>
#include <variant>

namespace kovo_sim::ball::passout {

struct Board {
  bool operator==(const Board&) const = default;
};
struct Head {
  std::size_t defender = 0;
  bool operator==(const Head&) const = default;
};
using PassoutKind = std::variant<Board, Head>;

}  // namespace kovo_sim::ball::passout

// The move names the match pops up on screen, read from the console game's main executable.
//
// Five tables of little-endian string addresses (console virtual addresses), each entry leading
// to a NUL-terminated UTF-8 string of at most 511 bytes:
//
//   list  table     entries
//   0     0x3FB500  75
//   1     0x3FB630  60
//   2     0x3FB720  28
//   3     0x3FB790  4
//   4     0x3FB7A0  4
//
// There is no empty-entry convention: every address must lead to a readable string, and the first
// that does not ends the read with the executable reader's message (see
// kovo_assets/anim_scripts/executable.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::overlays {

inline constexpr std::array<std::uint32_t, 5> kMoveNameTables = {0x3FB500, 0x3FB630, 0x3FB720, 0x3FB790,
                                                                 0x3FB7A0};
inline constexpr std::array<std::uint32_t, 5> kMoveNameCounts = {75, 60, 28, 4, 4};

struct MoveNames {
  // Lists 0 to 4, each with exactly its table's number of entries, in table order.
  std::array<std::vector<std::string>, 5> lists;

  [[nodiscard]] static Result<MoveNames> from_executable(bytes::Bytes bytes);

  friend bool operator==(const MoveNames&, const MoveNames&) = default;
};

}  // namespace kovo_assets::overlays

// The player picker of the choose-players page: one side's tiles, picks and cursor. Held by the
// menus (two of them, the away picker first); the page's keys and drawing fill it in.
#pragma once

#include <cstdint>
#include <vector>

#include "kovo_game/controls.hpp"

namespace kovo_game::choose {

struct Tile {
  enum class State : std::uint8_t { Available, Locked, Empty };
  std::uint64_t player = 0;
  State state = State::Available;
  friend bool operator==(const Tile&, const Tile&) = default;
};

struct Picker {
  std::vector<Tile> tiles;                // two to a row
  std::vector<std::uint64_t> picks;       // tile positions in pick order, at most three
  std::vector<controls::Device> devices;  // who drives it; empty for a computer side
  std::uint64_t cursor = 0;               // the highlighted tile
  std::uint64_t scroll = 0;               // first visible row (three rows show)
  std::uint8_t turn = 0;                  // which of two devices picks next
  bool confirmed = false;                 // a story pick's third pick was made
  bool done = false;
  friend bool operator==(const Picker&, const Picker&) = default;
};

}  // namespace kovo_game::choose

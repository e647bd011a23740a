// The seat columns of the choose-sides and name-entry pages: what each of the four columns shows.
// The menus build them (menu::user_columns); the pages' drawing shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovo_game::users {

struct Column {
  enum class Kind : std::uint8_t {
    Empty,      // no controller or no seat in this slot
    Joined,     // choose sides: joined, with its side when seated
    NotJoined,  // choose sides: a controller that has not joined
    Choosing,   // names: choosing between a name and none (`row`)
    Browsing,   // names: the saved names (`names`, `cursor`, `scroll`)
    Typing,     // names: typing `text`
    Named,      // names: the saved user record `user`
    NoName,     // names: playing without a name
    Ready,      // names: ready on `side`; `all_ready` when every seat is
  };
  Kind kind = Kind::Empty;
  std::optional<std::uint64_t> side;
  std::uint8_t row = 0;
  std::vector<std::string> names;
  std::uint64_t cursor = 0;
  std::uint64_t scroll = 0;
  std::string text;
  std::size_t user = 0;
  bool all_ready = false;
  friend bool operator==(const Column&, const Column&) = default;
};

}  // namespace kovo_game::users

// The seat columns of the choose-sides and name-entry pages: what each of the four columns shows.
// The menus build them (menu::user_columns); the pages' drawing shows them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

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

// --- Shared texts and the name keyboard ---------------------------------------------------------

// n in decimal with a comma before every group of three digits from the right: 1,234,567.
[[nodiscard]] std::string count(std::uint32_t n);
// A disc text line (or the fallback) with its percent escapes undone: "%%%%" and then "%%" read "%".
[[nodiscard]] std::string line(const look::Look& look, std::string_view file, std::uint64_t line,
                               std::string_view fallback);

// The name keyboard's key rows.
inline constexpr std::array<std::array<std::string_view, 6>, 6> KEYS{{
    {"A", "B", "C", "D", "E", "F"},
    {"G", "H", "I", "J", "K", "L"},
    {"M", "N", "O", "P", "Q", "R"},
    {"S", "T", "U", "V", "W", "X"},
    {"Y", "Z", "SPC", "DEL", "", ""},
    {"DONE", "", "", "", "", ""},
}};

// The name keyboard at (x, y): the title line (the name typed so far) above the keys, the key
// under the cursor (row, column) highlighted and enlarged. Empty names in KEYS are no keys.
const decltype(KEYS)& keyboard(std::vector<look::Piece>& pieces, look::Labels& labels,
                               engine::Assets<engine::Image>& images, const look::Look& look,
                               std::string_view title, float x, float y, std::uint32_t row,
                               std::uint32_t column);

// Scales every piece from `first` on about `p` by `s` (centres and half sizes alike).
void enlarge(std::vector<look::Piece>& pieces, std::size_t first, float px, float py, float s);

}  // namespace kovo_game::users

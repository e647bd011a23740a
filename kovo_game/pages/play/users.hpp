// The user setup page: one column per seat, side by side, where each seat joins, chooses its side,
// picks or types the name its results are kept under and sees that user's records. The menus
// build the columns (menu::user_columns); `pieces_in` draws them. Also the building blocks other
// pages share: thousands commas, disc lines with their percent escapes, texts of several lines,
// the default user name, the seat heading and the name keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_sim/career/records.hpp"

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
  std::pair<std::uint32_t, std::uint32_t> keys{};  // typing: the keyboard cursor (row, column)
  std::size_t user = 0;                            // named: the user's index in the records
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

// A text of one or more lines (split at the two characters backslash and n, each trimmed), line i
// drawn at y + i times the font's line height (18 without the font). `align`: 0 left, 1 centred,
// 2 right.
void text(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
          engine::Assets<engine::Image>& images, std::uint64_t font, std::string_view text, float x, float y,
          std::uint32_t colour, std::uint8_t align);
// The name a seat gets when none is typed: "PLAYER1" for seat 0 without the disc's line.
[[nodiscard]] std::string default_name(const look::Look* look, std::uint64_t seat);
// A seat column's heading ("Player" and the seat number); x is 65.5 left of the column's centre.
void header(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, std::uint64_t seat, std::uint64_t font, float x, float y);

// Scales every piece from `first` on about `p` by `s` (centres and half sizes alike).
void enlarge(std::vector<look::Piece>& pieces, std::size_t first, float px, float py, float s);

// --- The seat columns ------------------------------------------------------------------------------

// Where one column is drawn: its top-left corner, the seat whose colour and tag it wears, its width.
struct Place {
  float x = 0.0f;
  float y = 0.0f;
  std::uint64_t seat = 0;
  float width = 0.0f;
  friend bool operator==(const Place&, const Place&) = default;
};

// Seat colours (red, green, blue), by the seat number clamped to 5.
inline constexpr std::array<std::array<std::uint8_t, 3>, 6> SEAT_COLOURS{{
    {189, 41, 8},
    {239, 206, 25},
    {8, 58, 230},
    {99, 156, 41},
    {148, 51, 224},
    {240, 128, 25},
}};

// One place per seat: up to four columns 131 wide at x 57, 189, 321, 453; more share 527 units,
// one unit apart.
[[nodiscard]] std::vector<Place> places(std::span<const std::uint64_t> seats);

// The pictures the columns draw, each optional.
struct Art {
  look::ImageHandle plain;                                    // white, for solid boxes
  std::optional<std::array<look::ImageHandle, 4>> seat_tags;  // seats 0 to 3, with the pre-match art
  std::optional<look::Picture> side_marker;
  std::optional<look::Mirrored> arrows;  // up, and its mirror the down arrow, one size
  std::optional<look::ImageHandle> tag;  // the generic tag, tinted in the seat colour
  std::optional<look::ImageHandle> confirm;
};

// The column pictures the look holds: the four seat tags and the up and down arrows of the
// pre-match art, the generic tag (the tag's shape in white, for tinting) and the pad button sheet
// whose confirm button the prompt shows; `plain` is the white picture of the solid boxes. The look
// cuts no side marker, so none is drawn.
[[nodiscard]] Art art_of(const look::Look& look, look::ImageHandle plain);

// Draws min(columns, places) columns, column i in place i, then the pulsing rows' markers. A
// column is focused when `active` and its index is `focus`. A named column shows `users[user]`
// (nothing of the user when the index is past the list). An empty column reads as a seat without
// a controller in port seat + 1.
void pieces_in(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
               engine::Assets<engine::Image>& images, const Art& art, std::span<const Column> columns,
               std::span<const Place> places, std::span<const kovo_sim::career::records::User> users,
               bool active, std::uint64_t focus, std::uint64_t tick);

// A user's winning percentage: ".000" without games, "1.00" without losses, else ".667" style.
[[nodiscard]] std::string win_percent(std::uint32_t wins, std::uint32_t losses);

}  // namespace kovo_game::users

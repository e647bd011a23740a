// The house rules ("My Rules") of the next match as the players edit them: the game mode, the
// target that wins, a head start for one side and the shot clock; read from the set-up's match
// rules, stepped row by row within each row's limits and written back.
//
//   mode  name                    kind          rule flags (dunks only, B, C, Brevantos)  scoring
//   0     Normal                  points        0 1 1 1                                  0
//   1     Trick Point Challenge   trick points  0 1 1 1                                  0
//   2     Dunks Only              points        1 1 1 1                                  0
//   3     No Brevantos            points        0 1 1 0                                  0
//   4     League Scoring          points        0 1 1 1                                  1
//   5     Old School Scoring      points        0 1 1 1                                  2
//   6     Brevanto Wins           meter level   0 1 1 1                                  0
//   7     Back To Basics          points        0 0 0 1                                  0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_game::myrules {

// Which target and head start a mode plays for.
enum class Kind : std::uint8_t { Points = 0, TrickPoints = 1, Meter = 2 };

struct Edit {
  std::uint32_t mode = 0;               // 0..7
  std::uint32_t clock = 2;              // shot clock: 0 off, 1 12 s, 2 24 s, 3 48 s
  std::uint32_t play_to = 21;           // points that win (point modes)
  std::uint32_t trick_target = 100000;  // trick points that win (Trick Point Challenge)
  std::uint32_t spot = 0;               // head start in points
  std::uint32_t trick_spot = 0;         // head start in trick points
  std::uint32_t meter_spot = 0;         // head start in percent of the special-move meter
  std::int8_t flash_left = -1;          // 10 after a left press, counted down by the page
  std::int8_t flash_right = -1;
  bool level_two = false;   // Brevanto Wins is won by a level-2 special move
  bool spot_home = false;   // the head start is the home side's (right column), else the away side's
  bool fine_steps = false;  // trick-point head starts step by 25,000 below 100,000

  friend bool operator==(const Edit&, const Edit&) = default;

  // The edit of a rule set; no limit is applied.
  [[nodiscard]] static Edit from_rules(const kovo_sim::rules::Rules& rules);
  // Writes the mode's flags, goal, shot clock, margin 2 and the one head start into `rules`;
  // the other fields stay.
  void apply(kovo_sim::rules::Rules& rules) const;
  // One step on row 0 (game mode), 1 (target), 2 (head start) or 3 (shot clock); any other row
  // does nothing.
  void left(std::uint32_t row);
  void right(std::uint32_t row);

  // The help line of a row, a text id of "setchallenge.txt".
  [[nodiscard]] std::uint16_t help_id(std::uint32_t row) const;

  [[nodiscard]] Kind kind() const;
  // The target and head start of the current kind (the meter's target is 100 or 200).
  [[nodiscard]] std::uint32_t target() const;
  [[nodiscard]] std::uint32_t head_start() const;
};

// The game mode of a rule set (data/modes.hpp).
using kovo_game::mode_of;

// -- The My Rules page --------------------------------------------------------------------------
//
// Its texts are lines of "setchallenge.txt", the front end's text file 14; each has an English
// fallback for a disc without the line.

inline constexpr std::uint16_t kTextFile = 14;
[[nodiscard]] constexpr std::uint16_t text_id(std::uint16_t line) { return kTextFile * 256 + line; }

// The mode's name: "Normal" .. "Back To Basics"; a mode above 7 reads as 7.
[[nodiscard]] std::string mode_name(const look::Look* look, std::uint32_t mode);

// One person of a match as the side texts see him: his seat number and the name typed for it.
struct SeatName {
  std::size_t seat = 0;
  std::optional<std::string> name;
};

// The people of a match's first `seats` seats with the names typed for them (none past `names`).
[[nodiscard]] std::vector<SeatName> seated(std::span<const std::optional<std::string>> names,
                                           std::size_t seats);

// The text over a column's head start: column 0 lists the people seated on the away side (a
// seat side other than 0), column 1 those on the home side; a seat number past `seats` is left
// out. Each gives his name when it is not blank, else "Player%1N" (setchallenge.txt, 51) with
// the seat number + 1; the names are joined by newlines. Nobody in the column: "CPU"
// (setchallenge.txt, 52).
[[nodiscard]] std::string side_names(const look::Look& look, std::span<const SeatName> people,
                                     std::size_t column, std::span<const controls::Person> seats);

// The value pieces of the page (mode, target, the two columns of the head start, shot clock) and
// the arrows of the cursor's row; the row texts themselves are the page's items. `away` and
// `home` are the columns' side texts. Nothing without a look.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look* look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images, const Edit& edit,
                                              std::string_view away, std::string_view home,
                                              std::uint32_t cursor);

}  // namespace kovo_game::myrules

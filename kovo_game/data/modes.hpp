// The rule record of a match (kovo_sim::rules::Rules) as the command line and the set-up fill
// it, and the eight game modes of My Rules.
//
// The set-up's rule values and the record's fields:
//   shot clock, optional seconds      shot_clock_on (0 or 1), shot_clock_seconds (0 when off)
//   win kind: 0 points, 1 trick
//     points, 2 special-move level    goal
//   level (win kind 2)                goal_detail
//   target (win kinds 0 and 1)        target
//   the further value, always 2       margin
//   four spot values                  start_a[0], start_a[1], start_b[0], start_b[1]
//   dunks-only, two further rule
//     flags, special moves            game_flags[0..3] (the game type's flags 1..4)
//   scoring kind: 0 normal, 1 league,
//     2 old school                    game_mode
//   unlimited turbo                   setup_word's first (lowest) byte
//   difficulty                        difficulty
//
//   mode                   goal  target / level  game_flags  game_mode
//   Normal                 0     21              0 1 1 1     0
//   Trick Point Challenge  1     100000          0 1 1 1     0
//   Dunks Only             0     21              1 1 1 1     0
//   No Brevantos           0     21              0 1 1 0     0
//   League Scoring         0     21              0 1 1 1     1
//   Old School Scoring     0     21              0 1 1 1     2
//   Brevanto Wins          2     level 1         0 1 1 1     0
//   Back To Basics         0     21              0 0 0 1     0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kovo_sim/rules/rules.hpp"

namespace kovo_game {

inline constexpr std::array<std::string_view, 8> kModeNames = {
    "Normal",         "Trick Point Challenge", "Dunks Only",    "No Brevantos",
    "League Scoring", "Old School Scoring",    "Brevanto Wins", "Back To Basics"};

// `rules` with mode `mode`'s win condition and flags; the shot clock, the spot values and the
// difficulty are kept, unlimited turbo is cleared.
[[nodiscard]] kovo_sim::rules::Rules with_mode(kovo_sim::rules::Rules rules, std::size_t mode);
// Normal with a 24 s shot clock, difficulty medium: the set-up's default rules.
[[nodiscard]] kovo_sim::rules::Rules default_rules();
// The My Rules game mode of a rule set: the first of modes 7, 6, 5, 4, 3, 2, 1 whose goal and
// flags it has, else 0.
[[nodiscard]] std::uint32_t mode_of(const kovo_sim::rules::Rules& rules);

}  // namespace kovo_game

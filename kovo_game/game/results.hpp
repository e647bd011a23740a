// The end of a match: the lesson names of its result line, the disc tables its boss-move rewards
// read, and the rows of the pause menu's quit question.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_game/boards/gm.hpp"

namespace kovo_game::game {

// The 26 lessons by number, as "LESSON COMPLETE: " names them.
inline constexpr std::array<std::string_view, 26> kLessonNames{"Pass",
                                                               "Short Range Shot",
                                                               "Long Range Shot",
                                                               "Dunks",
                                                               "Dunk to Lay-up",
                                                               "Alley-Oop",
                                                               "Trick Move",
                                                               "Switch Players",
                                                               "Steal",
                                                               "Block",
                                                               "Trick Counter",
                                                               "Turbo Block",
                                                               "Pump Fake",
                                                               "Fadeaway",
                                                               "Brevanto",
                                                               "Pick",
                                                               "Dive",
                                                               "Kick Pass",
                                                               "Off the Zarozo",
                                                               "Back 2 Papa",
                                                               "Advanced Trick Move",
                                                               "Advanced Dunks",
                                                               "Give 'n Go",
                                                               "Pocket Brevanto",
                                                               "Cancel Brevanto",
                                                               "Level 2 Brevanto"};
// The name of lesson 0..25; a higher number is a broken invariant.
[[nodiscard]] std::string_view lesson_name(std::uint64_t lesson);

// The player of a player reward card (card kind 3) by its index within the kind, 0..24.
inline constexpr std::array<std::uint16_t, 25> kPlayerCards{165, 164, 162, 163, 177, 179, 161, 183, 176,
                                                            160, 182, 180, 159, 174, 173, 171, 175, 170,
                                                            168, 181, 169, 178, 172, 166, 158};
// The boss move a player's card grants: 41 for player 159, 40 for 173, 47 for 175; none else.
[[nodiscard]] std::optional<std::uint8_t> boss_move(std::uint16_t player);

// The rows of the pause menu's quit question for a match kind (1 lesson, 2 quick match, 4 league
// game, 5 career event): game texts 2 and 3, and for a quick match (kind & 6 == 2) the third row
// of pause.txt line 14. A missing text is an empty row.
[[nodiscard]] std::vector<std::string> quit_rows(const boards::Gm& gm, std::uint8_t kind);

}  // namespace kovo_game::game

// The pages on the road from the title to a match: the play menus, the sides, names with cheat
// entry, the team grids, the players, the court, the house rules, the league pages, the online
// pages' simple rows and the high scores. Navigation decides when each runs; these say what the
// presses do and what they leave in the set-up, `Menus` and the message line.
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_game/menu/keys/nav.hpp"

namespace kovo_game::menu {

// The random team of the grids' random cell: (cursor xor (word x 2654435761, cut to 32 bits))
// mod 29, in 64 bits.
[[nodiscard]] std::uint64_t random_team(std::uint64_t cursor, std::uint32_t word);
// The seed of the court picker's random row: (counter x 2654435761, cut to 32 bits) xor word.
[[nodiscard]] std::uint32_t random_court_seed(std::uint64_t counter, std::uint32_t word);
// The difficulty a Difficulty row stands for (rows 2, 1, 0; past row 2 counts as row 2) and back.
[[nodiscard]] std::uint8_t difficulty_of_row(std::uint64_t row);
[[nodiscard]] std::uint64_t row_of_difficulty(std::uint8_t difficulty);

// The games of league region `region` (0..4): its regular games and the boss game.
[[nodiscard]] std::uint64_t league_games(std::uint64_t region);
// ChooseSides: joins, side steps, then confirm (names) or back. Always ends the frame.
void sides_frame(Nav& nav);
// EnterNames' cheat entry for every device; true when any device's press was taken by it.
[[nodiscard]] bool cheat_entry(Nav& nav);
// The team grids' cursor moves (ChooseTeam, LeagueTeam); true when the page is one of them.
bool team_grid_move(Nav& nav, int h, int v);
// Left or right alone on ChooseCourt and MyRules; the court's random row each frame.
void play_left_right(Nav& nav, int direction);
void play_every_frame(Nav& nav);
// The online form's entries typed on the keyboard or a pad: the join code or server address, and
// the name shown online.
inline constexpr std::uint8_t kTypeJoinText = 4;
inline constexpr std::uint8_t kTypeOnlineName = 5;
// OnlineMenu: left and right step the form's value rows; confirm acts by the kind of the row
// (host, join a match found on the network, type the code or join with it, type the name, flip
// watching, browse the typed server's matches).
void online_left_right(Nav& nav, int direction);
void online_confirm(Nav& nav, std::uint64_t cursor);
// Leaves Matches, dropping the match browser.
void leave_matches(Nav& nav);
// HighScores: shoulder and left/right step the tables, confirm or back pops it; true when on it.
bool high_scores(Nav& nav);
// The confirm of a play page; true when the top page is one of them.
bool play_confirm(Nav& nav, const controls::Device& device);

}  // namespace kovo_game::menu

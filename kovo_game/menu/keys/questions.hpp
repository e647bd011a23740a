// Small pieces of page handling that navigation and the team builders share: the reader of yes/no
// questions, the JoinTeam and credits keys, and the deletions of the game-data pages.
//
// Keys: up, down, left and right as MenuInput reads them; confirm Enter, Space or J, or a pad's
// bottom face button or Start; back Escape or Backspace, or a pad's right or top face button. The
// credits pages take a pad's right face button as their second action, so there only the top
// face button goes back (and Start does not confirm).
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"

namespace kovo_game::menu {

// A yes/no row: 0 "Yes", 1 "No".
inline constexpr std::uint64_t kYes = 0, kNo = 1;

// One frame of a yes/no question over its `row`. Up or down alone moves the row (down to "No",
// up to "Yes", held at the ends) and answers nothing; otherwise confirm answers the row and back
// answers "No".
[[nodiscard]] std::optional<std::uint64_t> question_keys(const MenuInput& input, std::uint64_t& row);

// The join grid's cells: four to a row, cells 0..28 hold the crew teams' slots.
inline constexpr std::uint64_t kJoinCells = 32, kJoinFilled = 29;

// JoinTeam, once a frame: the notice, then the open join question, then the grid's moves, then
// confirm on a team's cell opening the question on "No". A "Yes" on a filled cell joins the
// player being answered to that team (stored); when the last player has been answered the stack
// is cut to its first two entries and the save to the card asked for.
void join_keys(const MenuInput& input, Menus& menus, story::Save& save);

// Credits and CreditsRoll, once a frame. On Credits confirm starts roll 0, O or the pad's right
// face button roll 1, back pops. On CreditsRoll confirm or back ends the roll once it has run more
// than 18 of its steps: the credits pages on top are popped (the stack keeps one entry).
void credits_keys(const MenuInput& input, Menus& menus);

// What the game-data pages delete: a user name, a created team or a created baller.
inline constexpr std::uint64_t kDeleteUser = 0, kDeleteTeam = 1, kDeleteBaller = 2;

// Deletes entry `index` of list `kind`; an index past the list deletes nothing. A created baller
// on a created team's roster is not deleted. Gives the roster record of a deleted created baller
// (234 + his slot), to be restored from the disc; none for everything else.
//   - A deleted user who was the league or lessons user leaves that mode to the first remaining
//     user, or to nobody when none is left.
//   - A deleted created team has the created teams put into the team table again.
//   - A deleted created baller also leaves any disc team he had joined.
[[nodiscard]] std::optional<std::uint64_t> delete_entry(std::uint64_t kind, std::uint64_t index,
                                                        story::Save& save, teams::TeamEditing& editing);

}  // namespace kovo_game::menu

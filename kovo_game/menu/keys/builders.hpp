// The two team builders: the crew page of a career (the career player and two mates from a
// shuffled pool of local players) and the create-a-team wizard (five players from the player
// categories, stored among the created teams). Both go the same steps:
//   0 intro (crew page only; the wizard takes it as 1), 1 picking players, 2 hometown typed,
//   3 team name typed, 4 choosing the logo, 5 cancel question, 6 save question (the wizard only;
//   the crew page takes it as 3).
// The grids show five players to a row, two rows at a time; a player's place is
// (scroll + row) * 5 + column. Typing opens for the hometown (entry 7) and the team name (entry 8);
// navigation does not call the builders while typing is open, so each text is finished before the
// next step. The logo kept is 29 + min(choice, 9).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"

namespace kovo_game::menu {

inline constexpr std::uint8_t kFirstLogo = 29;

// Opens the crew page for `crew` (the story's, the career player first): the local pool is drawn
// once, from a copy of the run's dice seed (0 without dice), leaving out the crew; the page's crew
// is the career player alone; no pick, step 0, logo 0 and the grid at its start.
void begin_crew(Menus& menus, const setup::Disc& disc, std::span<const std::uint16_t> crew,
                const session::Session* session);

// CareerTeam, once a frame. A crew of three is stored with its typed names and logo, the trophy
// rewards settled, the page popped and the save to the card asked for; "Yes" to the cancel
// question pops the page and the map under it.
void crew_navigate(const MenuInput& input, Menus& menus, story::Save& save, typing::Typing& typing,
                   const look::Look* look);

// TeamWizard, once a frame. The shoulders page through the categories (passing over empty ones);
// storing a team replaces the created team of the same full name when the player agrees, else
// appends it, records what it changed for a failed save to undo, has the created teams put into
// the team table again, pops the wizard and asks for the save to the card.
void team_navigate(const MenuInput& input, Menus& menus, teams::TeamEditing& editing, story::Save& save,
                   const setup::Disc& disc, typing::Typing& typing, const look::Look* look);

// The wizard's player categories for this disc and story.
[[nodiscard]] std::vector<create_team::Category> team_categories(const setup::Disc& disc,
                                                                 const story::Story& story);

// The create-a-team wizard's state back to its start (no picks, the first category, step 0).
void reset_team_wizard(Menus& menus);

// One grid move over a list of `count` players (exposed for the page drawing's tests).
void builder_grid_move(BuilderGrid& grid, std::size_t count, int horizontal, int vertical);

}  // namespace kovo_game::menu

// The player pickers of ChoosePlayers and the name seats of EnterNames.
//
// The two pickers sit in `Menus::pickers` in screen order: the away picker in slot 0, the home
// picker in slot 1 (side s is slot 1 - s). A human picker is driven by the devices of its side's
// seats (two of them take turns); a computer picker starts picked, confirmed and done. A story
// pick (league match, city event) is the user's alone and waits for one more confirm after its
// third pick.
//
// EnterNames keeps one NameEntry per seat; every seat gets a name (typed, one of the save's, or
// none) and declares itself ready, and once all are the page moves on: to School, the league's
// team grid, or the home side's team grid of a pick-up game.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"

namespace kovo_game::menu {

// What one frame of ChoosePlayers came to.
enum class PickResult : std::uint8_t { Nothing = 0, Done = 1, Back = 2 };

// The pick-up lock test: players 158 to 183 unless the story unlocked them.
[[nodiscard]] bool pickup_locked(const story::Story& story, std::uint64_t player);

// Prepares both pickers of a pick-up game (home, then away); a computer side keeps its three when
// each is valid for its team, else the computer chooses three with the set-up's seed.
void begin_players(Menus& menus, const setup::Disc& disc, setup::MatchSetup& setup,
                   const story::Story& story);
// Prepares the pickers of a story match: the user's away side from the league team's roster (or
// the crew, `kind` 2, with the career player picked at once) driven by the keyboard and the seated
// pad, and the opponent's three as a finished computer picker.
void begin_story_players(Menus& menus, std::span<const kovo_assets::db::Team> teams,
                         const setup::MatchSetup& setup, std::span<const std::uint16_t> crew,
                         std::uint8_t kind);
// One frame of ChoosePlayers over `devices` (keyboard first). Done writes both threes into the
// set-up in that frame.
[[nodiscard]] PickResult players_navigate(const MenuInput& input, Menus& menus, setup::MatchSetup& setup,
                                          std::span<const controls::Device> devices);

// Sizes the seat names to the seats, gives every seat a new name state and pushes EnterNames.
void begin_names(Menus& menus, setup::MatchSetup& setup);
// One frame of EnterNames.
void users_navigate(const MenuInput& input, Menus& menus, setup::MatchSetup& setup, story::Save& save,
                    const setup::Disc& disc, typing::Typing& typing, cheats::Settings& cheats);

}  // namespace kovo_game::menu

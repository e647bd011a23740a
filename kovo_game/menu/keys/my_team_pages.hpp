// The My Team, created-team, rewards recipient, game-data, extras and settings pages: what their
// confirm, left/right and own moves do.
//
// Navigation calls my_team_pages on a frame in which back was not pressed and the top page is one
// of these (their back rules are navigation's own), except DeleteAsk, whose back this handles
// too. CreateABaller moves its own cursor (rows 0..9, no wrap); the other pages take navigation's
// list step and leave left/right to this. Confirm empties the message first. Refusals are
// messages and change nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::menu {

// The film-room movies, in the order the movie queue counts them.
inline constexpr std::array<std::string_view, 8> kFilmRoom{"xmt0018.nfx", "xmt0023.nfx", "xmt0024.nfx",
                                                           "xmt0025.nfx", "xmt0026.nfx", "xmt0027.nfx",
                                                           "xmt0022.nfx", "xmt0021.nfx"};

// Whether my_team_pages handles `kind`.
[[nodiscard]] bool is_my_team_page(PageKind kind);

// One frame of the page on top; false (and nothing done) when the top is none of these pages.
bool my_team_pages(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                   setup::MatchSetup& setup, options::Options& options, pads::PadSettings& pads,
                   ballers::Editing& editing, teams::TeamEditing& team_editing, typing::Typing& typing,
                   Message& message, const audio::AudioSettings& volumes);

// The names of the created teams whose rosters hold `player`, in story order.
[[nodiscard]] std::vector<std::string> holders(const story::Story& story, std::uint16_t player);
// The index of the created team of full name `name` ("city name").
[[nodiscard]] std::optional<std::size_t> team_by_name(const story::Story& story, const std::string& name);

}  // namespace kovo_game::menu

// The item labels of the top page: the rows its cursor moves over, in row order. Navigation
// wraps and clamps the cursor by their count; the plain drawing shows them. An empty list means
// the page manages its own rows.
//
// The pages whose rows come from an editor or a form read it when they are handed it, and list
// nothing without it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::menu {

// What the labels are read from.
struct ItemSources {
  const Menus& menus;
  const setup::Disc& disc;
  const setup::MatchSetup& setup;
  const story::Save& save;
  const options::Options& options;
  const audio::AudioSettings& volumes;
  bool vibration = true;
  const ballers::Editing* editing = nullptr;         // BallerEditor
  const teams::TeamEditing* team_editing = nullptr;  // TeamEditor
  const online::OnlineForm* online_form = nullptr;   // OnlineMenu
};

[[nodiscard]] std::vector<std::string> items(const Page& page, const ItemSources& from);

// The saved user names seat `seat` may choose: every saved name but the other seats' names.
[[nodiscard]] std::vector<std::string> saved_names(const story::Save& save, const setup::MatchSetup& setup,
                                                   std::size_t seat);

// The four seat columns of ChooseSides (by controller) and of the other pages (by seat).
[[nodiscard]] std::array<users::Column, 4> user_columns(const Menus& menus, const setup::MatchSetup& setup,
                                                        const story::Save& save);

// A court row: the court's name padded to 20 characters, a space and its second line.
[[nodiscard]] std::string court_row(const kovo_assets::db::Court& court);
// A listed online match: both texts (read lossily, cut to 32 characters), the people and state.
[[nodiscard]] std::string match_row(const kovo_net::netplay::protocol::MatchInfo& match);

}  // namespace kovo_game::menu

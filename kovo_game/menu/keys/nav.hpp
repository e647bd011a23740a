// The record a frame of navigation hands the page actions it calls (play_pages): every resource
// of the frame as a plain reference, those that may be absent as pointers; and the pieces of
// navigation the page actions share.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/ecs/message.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/menu_music.hpp"

namespace kovo_game::menu {

// Everything a frame of navigation works on, as plain references for the page actions.
struct Nav {
  const MenuInput& input;
  Menus& menus;
  setup::MatchSetup& setup;
  const setup::Disc& disc;
  story::Save& save;
  story::Running& running;
  Message& message;
  engine::NextState<Screen>& next;
  engine::MessageWriter<engine::AppExit>* exit = nullptr;
  audio::AudioSettings& volumes;
  pads::PadSettings& pads;
  options::Options& options;
  ballers::Editing& editing;
  teams::TeamEditing& team_editing;
  audio::Preview& preview;
  CheatEntries& cheat_entries;
  cheats::Settings& cheats;
  typing::Typing& typing;
  engine::Commands* commands = nullptr;
  session::Session* session = nullptr;
  const look::Look* look = nullptr;
  const pads::PadNav* pad_nav = nullptr;
  const audio::Sounds* sounds = nullptr;
  online::OnlineForm* online_form = nullptr;
  const online::Outside* outside = nullptr;  // none: the product's
};

// -- Pieces shared with the page actions -----------------------------------------------------------

// The item labels' count of the top page.
[[nodiscard]] std::size_t item_count(const Nav& nav);
// The item the layout of `screen` steps to from `cursor` (look::kStep* directions), admitting the
// items below `count`; none without a look or such a layout.
[[nodiscard]] std::optional<std::uint64_t> layout_step(const look::Look* look, std::uint16_t screen,
                                                       std::uint64_t cursor, std::uint64_t count,
                                                       int direction);

}  // namespace kovo_game::menu

// Menu navigation: the one system that turns menu input into changes of the front end.
//
// Each frame while the Screen is Menu (no page transition playing, the attract demo letting
// presses through) it does at most one action and returns: it moves the top page's cursor, pushes
// and pops pages, opens and answers the select button's exit question, holds the help page, hands
// the pages with key handlers of their own to them, and carries out what confirming an item means.
// Pages never call each other: what must happen later (a save dialog, a movie, a match) is left in
// `Menus`, the set-up or the next Screen for the systems after it.
//
// Nothing happens while on-screen typing is open or finishing, or while the save dialog runs.
// Every frame first copies the stack into `frame_start_stack`, rebuilds the device list (the
// keyboard, then the pads in entity order) and drops the seats of vanished pads. On LeagueChallenge
// and LeagueRegion the first seat's device alone drives the page (the pad lock).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/ecs/message.hpp"
#include "engine/ecs/state.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/keys/nav.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/play/online_form.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/menu_music.hpp"

namespace kovo_game::menu {

// -- The system's resource groups ----------------------------------------------------------------

// The live settings the option pages edit.
struct SettingsGroup {
  engine::ResMut<audio::AudioSettings> volumes;
  engine::ResMut<pads::PadSettings> pads;
  engine::ResMut<options::Options> options;
  engine::OptRes<audio::Sounds> sounds;
  engine::ResMut<audio::Preview> preview;
};
// The random names of the baller pages and the cheats.
struct CheatGroup {
  engine::OptRes<ballers::Names> names;
  engine::ResMut<CheatEntries> entries;
  engine::ResMut<cheats::Settings> cheats;
};
// The created players and teams being edited.
struct EditingGroup {
  engine::ResMut<ballers::Editing> ballers;
  engine::ResMut<teams::TeamEditing> teams;
};
// On-screen typing, the command queue, the run's dice and the online form.
struct TypingGroup {
  engine::ResMut<typing::Typing> typing;
  engine::Commands commands;
  engine::OptResMut<session::Session> session;
  engine::OptResMut<online::OnlineForm> online_form;
  engine::OptRes<online::Outside> outside;
};

// The system. The pad lock lives in its MenuInput.
void navigate(MenuInput input, engine::ResMut<Menus> menus, engine::ResMut<setup::MatchSetup> setup,
              engine::Res<setup::Disc> disc, engine::ResMut<story::Save> save,
              engine::ResMut<story::Running> running, engine::ResMut<Message> message,
              engine::ResMut<engine::NextState<Screen>> next, engine::MessageWriter<engine::AppExit> exit,
              SettingsGroup settings, EditingGroup editing, CheatGroup cheats, TypingGroup typing,
              engine::OptRes<look::Look> look, engine::Res<card::Card> card,
              engine::OptRes<pads::PadNav> pad_nav);

// One frame from step 2 on (the guards passed); open for the tests that drive pages directly.
void navigate_frame(Nav& nav, const card::Card& card);

// -- The exit question of the select button ----------------------------------------------------------

// How the way back to the main menu cleans up.
struct ExitAsk {
  std::uint8_t kind =
      0;  // 0 plain, 1 extras, 2 options (undo), 3 sides and names (cheats off), 4 baller commit
  std::uint16_t screen = 0;
  friend bool operator==(const ExitAsk&, const ExitAsk&) = default;
};
// Whether the select button may offer the way back on `top` (`offer`: it is being opened by
// `device`; false: its "Yes" is being carried out, where the seat rules no longer apply).
[[nodiscard]] std::optional<ExitAsk> select_asks(const Page& top, const Menus& menus,
                                                 const story::Story& story,
                                                 std::span<const controls::Person> seats, bool offer,
                                                 const controls::Device& device);
// The way back: the kind's own step, the working state of the pages cleared, the page
// transition's delay and link chosen by the screen, and the stack cut after its first MainMenu
// (Title and MainMenu when it has none).
void exit_to_main(const ExitAsk& ask, Menus& menus, story::Save& save, options::Options& options,
                  audio::AudioSettings& volumes, kovo_sim::rules::Difficulty& difficulty,
                  ballers::Editing& editing, story::Running& running, cheats::Settings& cheats,
                  Message& message);

}  // namespace kovo_game::menu

template <>
struct engine::SystemParam<kovo_game::menu::SettingsGroup> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static kovo_game::menu::SettingsGroup fetch(State& s, SystemContext& c) {
    return {SystemParam<ResMut<kovo_game::audio::AudioSettings>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::pads::PadSettings>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::options::Options>>::fetch(s, c),
            SystemParam<OptRes<kovo_game::audio::Sounds>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::audio::Preview>>::fetch(s, c)};
  }
};
template <>
struct engine::SystemParam<kovo_game::menu::CheatGroup> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static kovo_game::menu::CheatGroup fetch(State& s, SystemContext& c) {
    return {SystemParam<OptRes<kovo_game::ballers::Names>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::menu::CheatEntries>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::cheats::Settings>>::fetch(s, c)};
  }
};
template <>
struct engine::SystemParam<kovo_game::menu::EditingGroup> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static kovo_game::menu::EditingGroup fetch(State& s, SystemContext& c) {
    return {SystemParam<ResMut<kovo_game::ballers::Editing>>::fetch(s, c),
            SystemParam<ResMut<kovo_game::teams::TeamEditing>>::fetch(s, c)};
  }
};
template <>
struct engine::SystemParam<kovo_game::menu::TypingGroup> {
  using State = NoState;
  static constexpr bool exclusive = false;
  static kovo_game::menu::TypingGroup fetch(State& s, SystemContext& c) {
    return {SystemParam<ResMut<kovo_game::typing::Typing>>::fetch(s, c), SystemParam<Commands>::fetch(s, c),
            SystemParam<OptResMut<kovo_game::session::Session>>::fetch(s, c),
            SystemParam<OptResMut<kovo_game::online::OnlineForm>>::fetch(s, c),
            SystemParam<OptRes<kovo_game::online::Outside>>::fetch(s, c)};
  }
};

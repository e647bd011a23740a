// The match starts of the play pages and the set-up work they need: a city event, a league match
// and a lesson prepared into the set-up and the story context, the one seat of a story match, the
// computer's three of a pick-up side, and leaving a decided tournament. Plain functions that
// navigation calls in the frame of the press; a refusal is the message line and leaves the stack
// and the story context as they were. (The team grid opened on a team, push_choose_team, is the
// stack's own: stack/menus.hpp.)
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"

namespace kovo_game::menu {

// City event `event` (0..16) for the device that confirmed: a crew of three first ("Pick a crew of
// three first"), then the event open ("Locked. Earn more progress points first"), then the one
// seat and the story's preparation with the run's dice (a fixed one from the set-up's seed
// without them). Success sets the story context to the event.
void start_event(std::uint64_t event, const controls::Device& device, story::Save& save,
                 const setup::Disc& disc, session::Session* session, setup::MatchSetup& setup,
                 story::Running& running, Message& message);
// League game `game` of region `region` (0..4): the computer-only flag follows the demo setting,
// the region starts whatever comes of it, then the story's preparation.
void start_league_match(std::uint64_t region, std::uint64_t game, story::Save& save, const setup::Disc& disc,
                        setup::MatchSetup& setup, story::Running& running, Message& message);
// A lesson: the computer-only flag follows the demo setting, then the lesson's preparation.
void start_school(const setup::Disc& disc, setup::MatchSetup& setup, story::Running& running,
                  Message& message);
// The one seat of a story match: the device on the away side, keeping the name its seat had; not
// online, computer-only as the demo setting says.
void seat_league_user(setup::MatchSetup& setup, const controls::Device& device);
// The three the computer plays for `side` (0 home, 1 away; above is our bug) of a pick-up game:
// nothing online or for a side people play (with no seats the keyboard plays home). The dice are
// seeded again for the side first; the choice works on a copy of their seed.
void computer_three(session::Session* session, setup::MatchSetup& setup, std::uint64_t side,
                    const setup::Disc& disc, const story::Story& story);
// Whether the story holds a bracket of `event` that the user won or is out of.
[[nodiscard]] bool tournament_over(std::span<const kovo_sim::career::story::EventBracket> brackets,
                                   std::uint64_t event);
// Back on a decided tournament: the pending Update Team offer first, else pop and save.
void leave_bracket(Menus& menus);
// The create-a-baller wizard for a career or created-baller slot: a new baller from premade record
// 234 + min(slot, 5) on a fixed budget of 1500, the wizard's list scrolls at 0, BallerWizard at
// step 0 pushed; nothing when the record is missing.
void start_wizard(std::uint64_t slot, bool female, ballers::Editing& editing,
                  std::span<const kovo_assets::db::Player> players, Menus& menus);
// Premade baller 0..5 as the edited baller (record 234 + premade in its own outfit), none without
// the record.
void show_premade(ballers::Editing& editing, std::span<const kovo_assets::db::Player> players,
                  std::uint64_t premade);

}  // namespace kovo_game::menu

// The key handlers of the pages that drive themselves: the options list and its question, the
// soundtrack list and its question, the reward cards and their question, the created-baller editor,
// wizard and question, and the move editor. Navigation calls one of them, once per
// frame, while its page is on top of the stack, and returns right after; each is a plain function
// over the resources it is handed and does at most one thing per call.
//
// Every handler reads the top entry of the stack (an empty stack throws kovo_base::Panic("never
// empty")). A pop never removes the last entry. Refusals go to the notice line and change nothing
// else.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/ask.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_game::menu {

// --- Options and OptionsCancelAsk -------------------------------------------------------------
// The options list edits the live resources directly (the options, the three volumes, the
// difficulty of the set-up and the vibration switch) against a snapshot taken on the first call;
// leaving commits the edits into the story's settings (asking for a save when a compared value
// changed) or, after "Yes" on the question, puts the snapshot back.
void options_keys(const MenuInput& input, Menus& menus, story::Save& save, options::Options& options,
                  audio::AudioSettings& volumes, pads::PadSettings& pads, setup::MatchSetup& setup);
// The live settings into the story's settings record, the top trophy settled; asks for no save.
// Navigation calls it when the player backs out of PcSettings.
void keep_options(story::Save& save, const options::Options& options, const audio::AudioSettings& volumes,
                  const pads::PadSettings& pads, kovo_sim::rules::Difficulty difficulty);

// --- Trax and TraxAsk -------------------------------------------------------------------------
// The soundtrack list switches songs, the rotation and the experience in the options' record;
// confirming a front-end song asks the audio front end to preview it from its own list of paths.
void trax_keys(const MenuInput& input, Menus& menus, options::Options& options, const audio::Sounds& sounds,
               audio::Preview& preview);

// --- Rewards and RewardAsk --------------------------------------------------------------------
// Browsing the cards by tab, viewing one full size, and buying; `look` is optional (without it
// no question can be asked).
void rewards_keys(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                  const look::Look* look, Message& message);

// --- The created-baller pages -----------------------------------------------------------------
// BallerEditor: tabs, the tab's choice, moves, leave and buy.
void editor_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                 Message& message, const look::Look* look);
// BallerAsk: the pending question over a wizard, editor or premade page.
void cab_ask_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                  std::span<const kovo_assets::db::Player> players, Message& message);
// Replaces the pending baller question and pushes BallerAsk carrying `word`, its cursor on
// "Continue" for the two notices and on "No" for the questions.
void ask(Menus& menus, std::uint64_t word, cab_view::CabAsk question);
// Opens the baller of `identity` in the editor (the stored one, else one made from record
// 234 + identity) and pushes BallerEditor; false, and nothing changes, when there is neither.
bool open_baller(std::uint64_t identity, ballers::Editing& editing, const story::Story& story,
                 std::span<const kovo_assets::db::Player> players, Menus& menus);
// Opens the running career's star in the editor, or says "Pick your crew first".
void edit_star(ballers::Editing& editing, const story::Story& story,
               std::span<const kovo_assets::db::Player> players, Menus& menus, Message& message);
// The identity for a new career's baller: the first free one of 6, 7, 8, 9, 0, 1, ..., 5.
[[nodiscard]] std::optional<std::uint8_t> career_star_slot(const story::Story& story);
// BallerWizard at `step` (0..8) for `slot`.
void wizard_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, const story::Story& story,
                 typing::Typing& typing, Message& message, const look::Look* look, std::uint64_t slot,
                 std::uint8_t step);

// --- The move editor --------------------------------------------------------------------------
// Resets the move editor's state, keeps whether leaving the slots commits the baller, and pushes
// EditMoves for category 0.
void open_moves(Menus& menus, bool commit_on_leave);
// EditMoves, MoveList, MoveAsk (each popped while no baller is edited) and MoveGallery.
void moves_keys(const MenuInput& input, Menus& menus, ballers::Editing& editing, story::Save& save,
                const setup::Disc& disc, Message& message);

namespace detail {

// Pops the top entry unless it is the last.
inline void pop(Stack& stack) {
  if (stack.size() > 1) stack.pop_back();
}
inline void push(Stack& stack, Page page, std::uint64_t cursor = 0) { stack.push_back(Entry{page, cursor}); }

// The first visible row of a list of `rows` shown `window` at a time once the cursor is at
// `cursor`: 0 when the list fits; else the old scroll (at most rows - window) while the cursor is
// inside the window it opens, the cursor when above it, and the cursor's row at the bottom when
// below it.
[[nodiscard]] inline std::uint64_t window_scroll(std::uint64_t old, std::uint64_t cursor, std::uint64_t rows,
                                                 std::uint64_t window) {
  if (window == 0 || rows <= window) return 0;
  const std::uint64_t s = std::min(old, rows - window);
  if (cursor < s) return cursor;
  if (cursor < s + window) return s;
  return cursor - window + 1;
}

// The cursor of a two-row question after up or down: 1 when cursor + down - up is above 0.
[[nodiscard]] inline std::uint64_t yes_no_step(std::uint64_t cursor, bool up, bool down) {
  const std::int64_t moved =
      static_cast<std::int64_t>(std::min<std::uint64_t>(cursor, 2)) + (down ? 1 : 0) - (up ? 1 : 0);
  return moved > 0 ? 1 : 0;
}

// Only one of two opposite keys pressed: -1, +1, or 0 for neither or both.
[[nodiscard]] inline int only_one(bool minus, bool plus) { return plus == minus ? 0 : (plus ? 1 : -1); }

}  // namespace detail

}  // namespace kovo_game::menu

// menu/: the front end's controller, in folders by role from the ground up: stack/ (the page stack
// and the pages' working state, the input reader, the screen tables, the item labels), flows/ (boot,
// the attract loop, the credits roll, typing, the save data, the key sounds), keys/ (the pages' key
// handlers), draw/ (the pages' drawing) and frame/ (the menu plugin's chain and navigation).
//
// The front end's state: the page stack and the working state of the pages, one engine resource.
//
// The stack holds (page, cursor) entries, the top last, and is never empty: at start it is
// (Title, 0) alone, Back never pops the last entry, and a reader that finds it empty throws
// kovo_base::Panic("never empty"). Pages never call each other; they leave requests here (the
// page to open after a match, a save dialog to run, a movie queue, a name being typed, record
// repairs) for a later system of the menu chain to carry out.
//
// Code outside the front end changes the menus only through the operations below: the results
// screen sets `return_page` and calls `offer_update`, the online lobby calls `begin_online_pick`
// and `mirror_side`, a page that changed saved data calls `save_to_card` or `card_work`, the
// attract demo reads `busy` and calls `reset_to_title`, and the audio front end takes
// `pending_sound`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/cheats.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/baller/ask.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/options/credits_view.hpp"
#include "kovo_game/pages/page.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/pages/rewards/ask.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_game::menu {

struct Entry {
  Page page;
  std::uint64_t cursor = 0;  // the item under the cursor
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Stack = std::vector<Entry>;

// The top entry; throws kovo_base::Panic("never empty") on an empty stack.
[[nodiscard]] const Entry& top(const Stack& stack);
[[nodiscard]] Entry& top(Stack& stack);
// The entry beneath a dialog on top; none when the top is no dialog or stands alone.
[[nodiscard]] std::optional<Entry> under_dialog(const Stack& stack);

// Card job kinds: the save a page asks for after changing the game data, Save and Load on the
// game data page, and the save after a deletion.
namespace job {
inline constexpr std::uint8_t kSaveChanges = 1, kSave = 2, kLoad = 3, kSaveAfterDelete = 4;
}

// A save, load or delete dialog to run, with the stack to show again after it.
struct CardJob {
  std::uint8_t kind = job::kSaveChanges;
  Stack stack;
  friend bool operator==(const CardJob&, const CardJob&) = default;
};

// The Update Team offer of a finished city-event match.
struct UpdateTeam {
  std::vector<std::uint16_t> players;  // the candidates
  std::uint64_t event = 0;             // the city event 0..16 whose match made the offer
  std::uint64_t position = 0;          // the chosen crew position
  std::optional<std::uint16_t> player;
  std::uint32_t word = 0;
  friend bool operator==(const UpdateTeam&, const UpdateTeam&) = default;
};

// The cheat entry of each device (a resource of its own); callers walk it in the order of
// Menus::devices.
struct CheatEntries {
  std::vector<std::pair<controls::Device, cheats::EntryState>> entries;

  [[nodiscard]] cheats::EntryState& of(const controls::Device& device);
  void clear() { entries.clear(); }
  friend bool operator==(const CheatEntries&, const CheatEntries&) = default;
};

// The move editor's working state; reset the same way whenever the editor opens.
struct MovesState {
  static constexpr std::uint8_t kNoAnswer = 255;
  std::uint64_t slot_scroll = 0;
  std::uint64_t list_scroll = 0;
  // The answer of the last selection: 0 may buy, 1 not enough points, 2 not available, 255 none.
  std::uint8_t answer = kNoAnswer;
  std::uint16_t answer_move = 0;
  std::uint32_t answer_price = 0;
  bool preview = false;
  std::uint16_t preview_move = 0;
  bool commit_on_leave = false;
  friend bool operator==(const MovesState&, const MovesState&) = default;
};

// One seat's state on the name-entry page.
struct NameEntry {
  static constexpr std::uint8_t kChoosing = 0, kBrowsing = 1, kTyping = 2, kNamed = 3, kNoName = 4,
                                kReady = 5;
  std::uint8_t state = kChoosing;
  std::uint8_t row = 1;  // choosing: 1 the name row, 0 the no-name row
  std::uint64_t list_cursor = 0;
  std::uint64_t list_scroll = 0;
  friend bool operator==(const NameEntry&, const NameEntry&) = default;
};

// The sides an online team pick plays from this client, and whether it also chooses the court.
struct OnlineSides {
  std::vector<std::uint64_t> sides;
  std::uint8_t court = 0;
  friend bool operator==(const OnlineSides&, const OnlineSides&) = default;
};

// A run of consecutive entries of the film-room movie table.
struct MovieRun {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  friend bool operator==(const MovieRun&, const MovieRun&) = default;
};

// The players asking to join the crew, and the grid of crew teams they are placed in: 32 cells,
// four to a row, cells 0..28 the teams' slots and 29..31 empty; two rows are shown at a time.
struct JoinState {
  std::vector<std::uint32_t> players;
  std::uint64_t position = 0;             // the player being answered
  std::optional<std::uint64_t> question;  // the open join question's row: 0 Yes, 1 No
  std::uint64_t cursor = 0;               // the grid cell 0..31
  std::uint64_t first_row = 0;            // the grid's first visible row
  bool notice = false;                    // a notice is shown; confirm clears it
  std::uint8_t flags = 0;
  bool joined = false;  // a player joined: the created teams are applied again
  friend bool operator==(const JoinState&, const JoinState&) = default;
};

// The reward-card page's view (pages/rewards/ask.hpp).
using RewardsView = rewards_view::RewardsView;

// What storing a created team changed in the story: the team it replaced at `index`, or none
// when it was appended there. A failed save after the store puts it back.
struct CommittedTeam {
  std::size_t index = 0;
  std::optional<kovo_sim::career::story::CreatedTeam> replaced;
  friend bool operator==(const CommittedTeam&, const CommittedTeam&) = default;
};

// A team builder's grid window: five players to a row, two rows shown from `scroll`; `row` is
// 0 or 1 within the window.
struct BuilderGrid {
  std::uint64_t scroll = 0;
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  friend bool operator==(const BuilderGrid&, const BuilderGrid&) = default;
};

// A side's team pick as the online front end keeps it: the grid the pick is made on, the cell
// chosen so far and whether the choice is final. ChooseTeam shows it on the other side's panel.
struct TeamPick {
  std::vector<chooseteam::Cell> cells;
  std::uint64_t cell = 0;
  bool finished = false;
  friend bool operator==(const TeamPick&, const TeamPick&) = default;
};

// The other game's picker of a side: the key of the side's seat it picks from (the lowest) and
// whether that game's pick of the side was found.
struct RemotePicker {
  std::uint8_t seat = 0;
  bool found = false;
  friend bool operator==(const RemotePicker&, const RemotePicker&) = default;
};

// A remote side's choice in an online team pick.
struct RemoteChoice {
  std::uint64_t side = 0;
  std::uint64_t team = 0;
  std::vector<std::uint64_t> picks;  // player ids
};

struct Menus {
  // Page stack and dialogs.
  Stack stack{Entry{Page(PageKind::Title), 0}};
  Stack frame_start_stack;  // the stack as navigation found it this frame
  std::optional<CardJob> card_job;
  std::optional<Stack> card_return;         // the live stack, put aside while a card dialog runs
  std::optional<Page> return_page;          // opened when the front end is entered after a match
  std::optional<std::uint64_t> ask_dialog;  // the select question's row: 0 Yes, 1 No
  std::array<std::uint64_t, 2> ask_dialog_kind{};
  bool help_held = false;
  // A menu sound for the audio front end to play and clear.
  std::optional<std::uint16_t> pending_sound;

  // Devices.
  std::vector<controls::Device> devices{controls::Device::keyboard()};  // keyboard, then every pad
  std::vector<controls::Device> joined_devices;
  std::uint8_t button_style = 0;  // of the device used last; 0 the keyboard

  // Match set-up pages.
  std::array<choose::Picker, 2> pickers{};  // the away picker first: side s is slot 1 - s
  std::uint8_t career_pick = 0;             // 0 pick-up game, 1 league match, 2 city event
  std::array<std::uint64_t, 2> team_scroll{};
  std::uint64_t random_court_counter = 0;
  std::optional<std::uint64_t> random_court;
  std::optional<OnlineSides> online_sides;
  std::array<std::optional<TeamPick>, 2> stored_picks{};  // per side, emptied for each online pick
  // Per side the other game's picker as the lobby last saw it; none while no seat holds the side.
  std::array<std::optional<RemotePicker>, 2> remote_pickers{};
  // The house rules being edited on MyRules and the rules they started from.
  myrules::Edit rules_edit = myrules::Edit::from_rules(kovo_sim::rules::Rules{});
  std::optional<kovo_sim::rules::Rules> rules_backup;

  // Career, created players and teams.
  std::optional<UpdateTeam> update;
  std::optional<game_data::Ask> delete_ask;  // the question of DeleteAsk
  MovesState moves_state;
  std::uint64_t layout_player = 0;  // 0..3
  std::uint8_t layout_focus = 0;    // 0 Offense, 1 Defense, 2 Advanced
  std::uint8_t wizard_step = 0;
  std::vector<NameEntry> name_entries;
  std::optional<std::uint64_t> typing_seat;
  std::string typed_name;
  bool league_after_names = false;
  bool school_after_names = false;
  bool game_data_stored = false;
  // The hometown and team name typed on the two team builders (the crew page and the
  // create-a-team wizard).
  std::string crew_hometown;
  std::string crew_name;
  // The crew page: the shuffled local players (built once, kept for later visits), the two
  // mates picked, the grid and the crew as the page shows it.
  std::vector<std::uint64_t> local_pool;
  std::vector<std::uint64_t> crew_picks;
  BuilderGrid crew_grid;
  std::vector<std::uint16_t> page_crew;
  // The create-a-team wizard: the five players picked, the category shown and its grid.
  std::vector<std::uint64_t> team_picks;
  std::uint64_t category = 0;
  BuilderGrid team_grid;
  // Both builders: the logo choice 0..9, the row of the cancel or save question, and the save
  // question in progress.
  std::uint64_t logo_choice = 0;
  std::uint64_t question_row = 0;
  create_team::CardAsk card_ask;

  // Online pages.
  std::vector<kovo_net::netplay::protocol::MatchInfo> matches;
  bool online_setup = false;
  std::uint8_t online_players = 6;
  bool no_matches = false;
  std::optional<online::OnlineArgs> online_start;
  bool pick_finished = false;

  // Working state of single pages.
  bool premade_for_my_team = false;
  std::optional<std::uint64_t> pending_career_slot;
  JoinState join;
  std::optional<MovieRun> movie_queue;
  RewardsView rewards;
  bool rewards_bought = false;
  std::optional<rewards_view::Ask> reward_ask;  // the question of RewardAsk
  std::optional<cab_view::CabAsk> baller_ask;   // the question of BallerAsk
  std::uint64_t editor_tab = 0;                 // 0..4
  std::uint64_t editor_scroll = 0;
  std::uint64_t step8_scroll = 0;
  std::optional<options::Options> options_snapshot;
  std::uint64_t options_scroll = 0;
  std::optional<options::Options> trax_snapshot;
  std::uint64_t trax_scroll = 0;
  std::optional<std::uint64_t> restore_player;
  bool refresh_teams = false;
  bool post_commit = false;                     // a created team was stored and its save queued
  std::optional<CommittedTeam> committed_team;  // what that store changed
  bool roster_return = false;                   // the team wizard was stepped back to its roster
  float transition_delay = 0.0f;
  std::optional<credits::Roll> credits;  // while the credits page is on top
  std::optional<bool> linked_override;

  // -- The stack -------------------------------------------------------------------------------
  [[nodiscard]] const Entry& top() const { return menu::top(stack); }
  [[nodiscard]] Entry& top() { return menu::top(stack); }

  // -- Requests from pages and from outside ------------------------------------------------------
  // Queues the save of changed game data with the stack as this frame began, so the dialog
  // returns to the pages seen when the save was asked for; a queued job is replaced.
  void save_to_card();
  // Queues card job `kind` with the current stack.
  void card_work(std::uint8_t kind);
  // The results screen's Update Team offer for city event `event`: replaces any offer and opens
  // UpdateTeam (stage 0) when the front end is next entered.
  void offer_update(std::uint64_t event, std::vector<std::uint16_t> players);
  // Resets the stack for an online team pick to Title, MainMenu, OnlineMenu and the first page of
  // the pick: ChooseTeam for the first side played here, its cursor on the side's team of the
  // set-up, or ChooseCourt (row 6) for none; the stored and remote pickers are emptied. The sides
  // are this client's own; a side other than 0 or 1 throws kovo_base::Panic.
  void begin_online_pick(OnlineSides sides, const setup::MatchSetup& setup, const setup::Disc& disc,
                         const story::Save& save);
  // Writes the other client's choice into the set-up: its team and its picks (a place it leaves
  // out holds player 0). While ChoosePlayers is on top the side's picker is rebuilt to show the
  // choice: the team's tiles (ids 158..183 locked unless the story unlocked them), the picks'
  // tiles, the cursor on the last of them, the rows scrolled to it, done. The lobby asks only for
  // sides 0 and 1; another throws kovo_base::Panic.
  void mirror_side(const RemoteChoice& choice, setup::MatchSetup& setup, const setup::Disc& disc,
                   const story::Story& story);

  // -- The attract demo --------------------------------------------------------------------------
  // The exit question is open or help is held.
  [[nodiscard]] bool busy() const { return ask_dialog.has_value() || help_held; }
  // Back to the title page alone with no question or help open, the move editor's answer cleared
  // and the random court's counter at 0.
  void reset_to_title();
};

// Pushes ChooseTeam for `side` with the cursor on the first cell of `team` (else of team 0, else
// cell 0) and the side's scroll row showing it as the second visible row; a side other than 0 or 1
// throws kovo_base::Panic.
void push_choose_team(Menus& menus, const setup::Disc& disc, const story::Story& story, std::uint64_t team,
                      std::uint64_t side);

// The locked-player test of a mirrored pick: ids 158..183 unless the story unlocked them.
[[nodiscard]] bool mirror_locked(const story::Story& story, std::uint64_t player);

// The front end's one notice line, shown on the help line; confirming on any page empties it.
struct Message {
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};

}  // namespace kovo_game::menu

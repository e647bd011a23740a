// Created teams: the player's own teams (at most ten in the story), the editor that builds them
// on the CreatedTeams, TeamEditor and ChooseAPlayer pages, and their place in the team table
// after the disc's own teams, with created ballers who joined a disc team as its sixth man.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::teams {

using kovo_sim::career::story::CreatedTeam;
using kovo_sim::career::story::Story;
using Roster = std::array<std::uint16_t, 5>;

// The created team being edited on the created-team pages (an engine resource).
struct TeamEditing {
  std::vector<std::string> cities;  // the choices the city field steps through
  std::vector<std::string> names;   // the choices the name field steps through
  std::optional<CreatedTeam> team;  // none while nothing is edited
  // Where the edited team goes when stored: an existing team's index, or the count for a new one.
  std::size_t slot = 0;
  std::size_t pick_slot = 0;   // the roster slot 0..4 that ChooseAPlayer fills
  bool apply_pending = false;  // the created teams are to be put into the team table again
  friend bool operator==(const TeamEditing&, const TeamEditing&) = default;
};

// --- The players a roster slot offers ---
// A player's number is his place in the player table. Four categories, always in this order and
// always all four (a category may be empty):
//   "League Players"   records 0..144 in table order
//   "Legends"          records 158..183 the story has unlocked, in table order
//   "Kovo Legends"     records 145..157 the story has unlocked, in table order
//   "Created Ballers"  234 + slot of each created baller, ascending
// The create-a-player record (team field 37) is never offered from the first three, records 184
// to 233 never, and a created baller only while his record is in the table.
struct Category {
  std::string label;
  std::vector<std::uint16_t> players;
  friend bool operator==(const Category&, const Category&) = default;
};
[[nodiscard]] std::vector<Category> pool(std::span<const kovo_assets::db::Player> players,
                                         const Story& story);
// The four categories one after the other.
[[nodiscard]] std::vector<std::uint16_t> everyone(std::span<const kovo_assets::db::Player> players,
                                                  const Story& story);

// --- Page labels ---
// ChooseAPlayer, one per player of `everyone`: "Name  6' 2\"  tag". The tag of a legend or a
// created baller is his category without its plural s; of a league player, the nickname of the
// first of the 29 league teams whose roster holds him, else "League Players".
[[nodiscard]] std::vector<std::string> pick_items(std::span<const kovo_assets::db::Player> players,
                                                  std::span<const kovo_assets::db::Team> teams,
                                                  const Story& story);
// CreatedTeams: "1. City Name" per created team, "New Team" while fewer than ten, "Back".
[[nodiscard]] std::vector<std::string> slot_items(const Story& story);
// TeamEditor: City, Name, Logo ("Logo  < 42 of 50 >"), Player 1 to 5 ("?" for a number past the
// player table), "Save Team", and "Delete Team" when the team is already in the story.
[[nodiscard]] std::vector<std::string> rows(const CreatedTeam& team,
                                            std::span<const kovo_assets::db::Player> players, bool exists);

// --- Editing ---
// A new team: the texts given, logo 41, the first five of `everyone` (0 in slots nobody fills).
[[nodiscard]] CreatedTeam new_team(std::span<const kovo_assets::db::Player> players, const Story& story,
                                   std::string city, std::string name);

// The city and name choices: each city and each nickname of the disc's own teams, once, in the
// order they first appear.
struct Presets {
  std::vector<std::string> cities;
  std::vector<std::string> names;
  friend bool operator==(const Presets&, const Presets&) = default;
};
[[nodiscard]] Presets presets(const setup::Disc& disc);

// The entry `step` places after `current` in `list`, wrapping; a text not in the list stands just
// before the first entry (so +1 gives the first, -1 the second-to-last). None for an empty list.
[[nodiscard]] std::optional<std::string> cycle(std::span<const std::string> list, std::string_view current,
                                               int step);

// Left (-1) or right (+1) on TeamEditor row `row`: 0 the city and 1 the name through their
// choices, 2 the logo through 0..49, 3..7 the roster slot to the next player of `everyone` who
// holds no slot yet (unchanged when everyone does). Nothing without an edited team or on another
// row.
void adjust(TeamEditing& editing, std::uint64_t row, int step,
            std::span<const kovo_assets::db::Player> players, const Story& story);

// Puts `player` into `slot` (0..4); a player who already holds another slot changes places with
// the slot's player. A slot above 4 is our own fault: kovo_base::Panic.
void pick(Roster& roster, std::size_t slot, std::uint16_t player);

// Stores the edited team into the story at the editing slot (replacing the team there, or
// appending) and leaves nothing edited; success when nothing was edited. An eleventh team is
// refused with "There are already 10 existing Created Teams." and stays under edit, the story
// unchanged. The caller stores the save and sets `apply_pending`.
[[nodiscard]] std::optional<std::string> commit(TeamEditing& editing, Story& story);

// --- The team table ---
// Rewrites the team table from the story; calling it again gives the same table.
//   1. The table is cut back to the disc's own `own_teams` teams.
//   2. Every created baller (234 + slot) leaves the rosters of the first 29 teams; a team that
//      then holds at most 5 players takes back its sixth man when he is a created baller.
//   3. Each created team is appended: its display name ("city name") as its tag, city and name,
//      its five players, its place in the table as its number and its logo in column 10.
void apply_all(std::vector<kovo_assets::db::Team>& teams, std::size_t own_teams, const Story& story);
// The same over the disc, whose count of its own teams it keeps in `Disc::own_teams`.
void apply_all(setup::Disc& disc, const Story& story);
// The number of the disc's own teams at the front of its team table.
[[nodiscard]] std::size_t own_teams(const setup::Disc& disc);

// The menu system that puts a stored or deleted team into the table: while `apply_pending` is
// set it clears it, applies the created teams again and moves a side of the match set-up whose
// team is now past the table to team 0.
void apply_commit(engine::ResMut<TeamEditing> editing, engine::ResMut<setup::Disc> disc,
                  engine::Res<story::Save> save, engine::ResMut<setup::MatchSetup> setup);

}  // namespace kovo_game::teams

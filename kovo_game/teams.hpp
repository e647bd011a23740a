// Created teams in the team table: the story's created teams after the disc's own, and created
// ballers who joined a disc team as its sixth man.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::teams {

// The created team being edited on the created-team pages (an engine resource).
struct TeamEditing {
  std::vector<std::string> cities;                           // the choices the city field steps through
  std::vector<std::string> names;                            // the choices the name field steps through
  std::optional<kovo_sim::career::story::CreatedTeam> team;  // none while nothing is edited
  // Where the edited team goes when stored: an existing team's index, or the count for a new one.
  std::size_t slot = 0;
  std::size_t pick_slot = 0;   // the roster slot 0..4 that ChooseAPlayer fills
  bool apply_pending = false;  // the created teams are to be put into the team table again
  friend bool operator==(const TeamEditing&, const TeamEditing&) = default;
};

// Rewrites the team table from the story; calling it again gives the same table.
//   1. The table is cut back to the disc's own `own_teams` teams.
//   2. Every created baller (234 + slot) leaves the rosters of the first 29 teams; a team that
//      then holds at most 5 players takes back its sixth man when he is a created baller.
//   3. Each created team is appended: its display name ("city name") as its tag, city and name,
//      its five players, its place in the table as its number and its logo in column 10.
void apply_all(std::vector<kovo_assets::db::Team>& teams, std::size_t own_teams,
               const kovo_sim::career::story::Story& story);

}  // namespace kovo_game::teams

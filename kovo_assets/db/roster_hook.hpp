// The roster's hold on the disc's player and team tables. db::players and db::teams hand the
// records they parsed to the roster edits (kovo_assets/roster/) on their way out; the edits stand
// above the tables they change, so they install their four steps here, the first time the
// program gives them something to apply. Until then a read is the disc's table, or the roster
// mod's in its place, and nothing else.
#pragma once

#include <optional>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::db {

struct RosterHook {
  // An online match's shared roster rebuilt over the disc's list, or none without one.
  Result<std::optional<std::vector<Player>>> (*shared_players)(const std::vector<Player>& disc) = nullptr;
  Result<std::optional<std::vector<Team>>> (*shared_teams)(const std::vector<Team>& disc) = nullptr;
  // The active roster file over the list, which is left alone without a file.
  Result<void> (*apply_players)(std::vector<Player>& players) = nullptr;
  Result<void> (*apply_teams)(std::vector<Team>& teams) = nullptr;
};

// Makes `hook` (which lives as long as the program) the one every later read of the player and
// team tables goes through. Any thread may install it while others read.
void install_roster_hook(const RosterHook& hook);

}  // namespace kovo_assets::db

// The roster hooks the disc's player and team readers call after reading their tables: a shared
// online roster that replaces the whole list, and the active roster file's edits.
//
// The roster code fills these in; until a roster is active they change nothing: the shared
// lists are none and the edits leave the list as it is.
#pragma once

#include <optional>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/error.hpp"

namespace kovo_assets::roster_edits {

// The player list rebuilt from the active shared roster over `disc` (the players just parsed
// from the disc's table); none when no shared roster is active.
[[nodiscard]] Result<std::optional<std::vector<db::Player>>> shared_players(
    const std::vector<db::Player>& disc);
// The same for teams.
[[nodiscard]] Result<std::optional<std::vector<db::Team>>> shared_teams(const std::vector<db::Team>& disc);

// The active roster file's player edits, applied in place; nothing when none is active.
[[nodiscard]] Result<void> apply_players(std::vector<db::Player>& players);
// The active roster file's team edits, applied in place; nothing when none is active.
[[nodiscard]] Result<void> apply_teams_active(std::vector<db::Team>& teams);

// The record whose looks the active roster file gives this player's record number (a whole
// player carrying the edited look fields), or none: the player is dressed from the disc's record.
[[nodiscard]] std::optional<db::Player> look_for(const db::Player& player);

}  // namespace kovo_assets::roster_edits

#include "kovo_assets/roster_edits.hpp"

namespace kovo_assets::roster_edits {

// No roster is ever active yet: no shared lists and no edits.

Result<std::optional<std::vector<db::Player>>> shared_players(const std::vector<db::Player>&) {
  return std::optional<std::vector<db::Player>>();
}

Result<std::optional<std::vector<db::Team>>> shared_teams(const std::vector<db::Team>&) {
  return std::optional<std::vector<db::Team>>();
}

Result<void> apply_players(std::vector<db::Player>&) { return {}; }

Result<void> apply_teams_active(std::vector<db::Team>&) { return {}; }
std::optional<db::Player> look_for(const db::Player&) { return std::nullopt; }

}  // namespace kovo_assets::roster_edits

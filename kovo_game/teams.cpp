/*
 * Rebuilds the created part of the team table in place: cut back, clear out, refill, append.
 * Cutting and clearing come first, so a second call finds no leftovers to duplicate.
 */
#include "kovo_game/teams.hpp"

#include <algorithm>

namespace kovo_game::teams {

namespace {
constexpr std::size_t kDiscTeamsWithSixthMen = 29;
}  // namespace

void apply_all(std::vector<kovo_assets::db::Team>& teams, std::size_t own_teams,
               const kovo_sim::career::story::Story& story) {
  if (teams.size() > own_teams) teams.resize(own_teams);
  std::vector<std::size_t> created;
  for (const auto& b : story.ballers)
    created.push_back(kovo_sim::career::story::kFirstCreatedPlayer + b.slot);
  auto is_created = [&](std::size_t p) {
    return std::find(created.begin(), created.end(), p) != created.end();
  };

  // The smaller bound keeps a short table from being read past its end.
  for (std::size_t t = 0; t < std::min(teams.size(), kDiscTeamsWithSixthMen); ++t) {
    auto& roster = teams[t].players;
    std::erase_if(roster, is_created);
    const auto sixth = story.sixth_man(static_cast<std::uint16_t>(t));
    // Tested after the erase, so a created sixth man already on the roster was removed above and
    // is added back once.
    if (roster.size() <= 5 && sixth && is_created(*sixth)) roster.push_back(*sixth);
  }
  for (const auto& c : story.created_teams) {
    kovo_assets::db::Team team;
    team.tag = c.city + " " + c.name;
    team.city = c.city;
    team.nickname = c.name;
    team.players.assign(c.roster.begin(), c.roster.end());
    // Taken before the push, so it equals the team's position in the table.
    team.index = teams.size();
    team.column10 = c.logo;
    teams.push_back(std::move(team));
  }
}

}  // namespace kovo_game::teams

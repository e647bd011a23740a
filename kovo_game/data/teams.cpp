/*
 * Turns the story's created teams and ballers into menu choices, edits one team at a time and
 * writes the result into the team table. `pool` decides which players may be chosen, and
 * `everyone` flattens it for the labels, a new team's first roster and the stepping in `adjust`.
 * An edit lives in `TeamEditing` until `commit` moves it into the story. The table changes only
 * later, when `apply_commit` finds `apply_pending` set and rebuilds it through `apply_all`. That
 * rebuild depends on the remembered count of the disc's own teams, because created teams are
 * appended behind them.
 */
#include "kovo_game/data/teams.hpp"

#include <algorithm>

#include "base/num.hpp"
#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_game::teams {

namespace {

namespace db = kovo_assets::db;
using kovo_sim::career::story::kFirstCreatedPlayer;
using kovo_sim::career::story::kMostCreatedTeams;

constexpr std::size_t kLeagueTeams = 29;  // teams 0..28; only they take sixth men and tag players
// Each number ends one half-open range and starts the next: 0..144, 145..157 and 158..183.
// `pick_items` also relies on 145 as the first number that is not a league player.
constexpr std::size_t kFirstKovoLegend = 145, kFirstLegend = 158, kFirstUnoffered = 184;
constexpr std::uint8_t kNewTeamLogo = 41;
constexpr int kLogos = 50;
constexpr std::size_t kRosterSlots = 5;
constexpr std::string_view kLeagueLabel = "League Players";

// The binary search needs `unlocked_players` sorted ascending; in an unsorted list an unlocked
// player could be missed and so not offered.
bool unlocked(const Story& story, std::size_t player) {
  return std::binary_search(story.unlocked_players.begin(), story.unlocked_players.end(),
                            static_cast<std::uint16_t>(player));
}

// The records numbered from `first` to before `end` that `offered` lets through, in table order;
// the create-a-player record never.
template <typename Offered>
std::vector<std::uint16_t> records(std::span<const db::Player> players, std::size_t first, std::size_t end,
                                   Offered offered) {
  std::vector<std::uint16_t> out;
  // The end is cut to the table, so a short player table gives a shorter or empty category instead
  // of a read past its end.
  for (std::size_t p = first; p < std::min(end, players.size()); ++p)
    if (players[p].team != db::kCreatedPlayerTeam && offered(p)) out.push_back(static_cast<std::uint16_t>(p));
  return out;
}

// Strips every trailing s, not just one. "Kovo Legends" becomes "Kovo Legend" and "Created
// Ballers" becomes "Created Baller".
std::string without_plural(std::string_view label) {
  while (!label.empty() && label.back() == 's') label.remove_suffix(1);
  return std::string(label);
}

// The nickname of the first league team whose roster holds `player`, else "League Players".
std::string league_tag(std::span<const db::Team> teams, std::uint16_t player) {
  for (std::size_t t = 0; t < std::min(teams.size(), kLeagueTeams); ++t) {
    const auto& roster = teams[t].players;
    if (std::find(roster.begin(), roster.end(), player) != roster.end()) return teams[t].nickname;
  }
  return std::string(kLeagueLabel);
}

// `n` must not be zero; the callers make sure of that. The Euclidean remainder keeps the result in
// 0..n-1 for negative sums too: position 0, step -1 and n 5 give 4, where a plain % would give -1.
std::size_t wrapped(std::int64_t position, int step, std::size_t n) {
  return static_cast<std::size_t>(
      kovo_base::rem_euclid<std::int64_t>(position + step, static_cast<std::int64_t>(n)));
}

std::string player_name(std::span<const db::Player> players, std::uint16_t p) {
  return p < players.size() ? players[p].name() : "?";
}

}  // namespace

// --- The players a roster slot offers ---

std::vector<Category> pool(std::span<const db::Player> players, const Story& story) {
  auto any = [](std::size_t) { return true; };
  auto owned = [&](std::size_t p) { return unlocked(story, p); };
  std::vector<std::uint16_t> created;
  for (const auto& b : story.ballers) {
    const std::size_t p = kFirstCreatedPlayer + b.slot;
    if (p < players.size()) created.push_back(static_cast<std::uint16_t>(p));
  }
  // Ballers come in story order, so they are sorted here to give the ascending ids this category
  // promises.
  std::sort(created.begin(), created.end());
  return {
      Category{std::string(kLeagueLabel), records(players, 0, kFirstKovoLegend, any)},
      Category{"Legends", records(players, kFirstLegend, kFirstUnoffered, owned)},
      Category{"Kovo Legends", records(players, kFirstKovoLegend, kFirstLegend, owned)},
      Category{"Created Ballers", std::move(created)},
  };
}

std::vector<std::uint16_t> everyone(std::span<const db::Player> players, const Story& story) {
  std::vector<std::uint16_t> out;
  for (const Category& c : pool(players, story)) out.insert(out.end(), c.players.begin(), c.players.end());
  return out;
}

// --- Page labels ---

std::vector<std::string> pick_items(std::span<const db::Player> players, std::span<const db::Team> teams,
                                    const Story& story) {
  std::vector<std::string> out;
  for (const Category& c : pool(players, story)) {
    const std::string own_tag = without_plural(c.label);
    for (const std::uint16_t p : c.players) {
      // Indexing without a check holds because `pool` only lets through numbers below
      // `players.size()`.
      const db::Player& record = players[p];
      // League records never carry the created-player team, since `records` drops those, so they
      // alone go to the roster search in `league_tag`.
      const bool own = p >= kFirstKovoLegend || record.team == db::kCreatedPlayerTeam;
      // The height is in inches: 74 gives 74 / 12 = 6 and 74 % 12 = 2, shown as 6' 2".
      const int height = record.heightIn;
      out.push_back(fmt::format("{}  {}' {}\"  {}", record.name(), height / 12, height % 12,
                                own ? own_tag : league_tag(teams, p)));
    }
  }
  return out;
}

std::vector<std::string> slot_items(const Story& story) {
  std::vector<std::string> out;
  const auto& created = story.created_teams;
  for (std::size_t i = 0; i < created.size(); ++i)
    out.push_back(fmt::format("{}. {} {}", i + 1, created[i].city, created[i].name));
  if (created.size() < kMostCreatedTeams) out.emplace_back("New Team");
  out.emplace_back("Back");
  return out;
}

// The order of the first eight rows is tied to `adjust`, which takes the row number as 0 city, 1
// name, 2 logo and 3..7 roster. A row inserted among them needs the same shift there. Logo and
// player numbers are shown from 1 but stored from 0.
std::vector<std::string> rows(const CreatedTeam& team, std::span<const db::Player> players, bool exists) {
  std::vector<std::string> out{
      fmt::format("City  < {} >", team.city),
      fmt::format("Name  < {} >", team.name),
      fmt::format("Logo  < {} of {} >", team.logo + 1, kLogos),
  };
  for (std::size_t k = 0; k < team.roster.size(); ++k)
    out.push_back(fmt::format("Player {}  < {} >", k + 1, player_name(players, team.roster[k])));
  out.emplace_back("Save Team");
  if (exists) out.emplace_back("Delete Team");
  return out;
}

// --- Editing ---

CreatedTeam new_team(std::span<const db::Player> players, const Story& story, std::string city,
                     std::string name) {
  CreatedTeam team;
  team.city = std::move(city);
  team.name = std::move(name);
  team.logo = kNewTeamLogo;
  const std::vector<std::uint16_t> all = everyone(players, story);
  std::copy_n(all.begin(), std::min(all.size(), team.roster.size()), team.roster.begin());
  return team;
}

Presets presets(const setup::Disc& disc) {
  Presets out;
  auto collect = [](std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
  };
  // Only the disc's own teams are read, so the names of created teams appended to the table do not
  // come back as choices.
  const std::size_t n = std::min(own_teams(disc), disc.teams.size());
  for (std::size_t t = 0; t < n; ++t) {
    collect(out.cities, disc.teams[t].city);
    collect(out.names, disc.teams[t].nickname);
  }
  return out;
}

std::optional<std::string> cycle(std::span<const std::string> list, std::string_view current, int step) {
  if (list.empty()) return std::nullopt;
  const auto at = std::find(list.begin(), list.end(), current);
  // Standing at -1 lets an unlisted text step into the list. With three entries, +1 gives index 0,
  // and -1 gives -2 wrapped to index 1.
  const std::int64_t i = at == list.end() ? -1 : at - list.begin();
  return list[wrapped(i, step, list.size())];
}

void adjust(TeamEditing& editing, std::uint64_t row, int step, std::span<const db::Player> players,
            const Story& story) {
  if (!editing.team) return;
  CreatedTeam& team = *editing.team;
  if (row == 0 || row == 1) {
    std::string& text = row == 0 ? team.city : team.name;
    // `cycle` gives nothing for an empty list, and the present text then stays as it is.
    if (auto next = cycle(row == 0 ? editing.cities : editing.names, text, step)) text = std::move(*next);
    return;
  }
  if (row == 2) {
    // The sum is an int, so stepping left from logo 0 gives -1, which wraps to 49 before it is
    // narrowed to a byte.
    team.logo = static_cast<std::uint8_t>(kovo_base::rem_euclid(team.logo + step, kLogos));
    return;
  }
  if (row < 3 || row >= 3 + kRosterSlots) return;
  std::uint16_t& slot = team.roster[row - 3];
  const std::vector<std::uint16_t> all = everyone(players, story);
  const auto at = std::find(all.begin(), all.end(), slot);
  std::int64_t position = at == all.end() ? -1 : at - all.begin();
  // At most one full round, so the search ends even when every player is already on the roster,
  // and an empty list never reaches `wrapped`. With roster 0..4, stepping right from player 0
  // passes over 1, 2, 3 and 4 and takes 5.
  for (std::size_t tries = 0; tries < all.size(); ++tries) {
    position = static_cast<std::int64_t>(wrapped(position, step, all.size()));
    const std::uint16_t candidate = all[static_cast<std::size_t>(position)];
    if (std::find(team.roster.begin(), team.roster.end(), candidate) == team.roster.end()) {
      slot = candidate;
      return;
    }
  }
}

void pick(Roster& roster, std::size_t slot, std::uint16_t player) {
  if (slot >= roster.size()) throw kovo_base::Panic(fmt::format("created-team roster slot {} past 4", slot));
  const auto at = std::find(roster.begin(), roster.end(), player);
  // Swapping keeps a player from holding two slots. Putting 9 into slot 0 of 7, 8, 9, 10, 11 gives
  // 9, 8, 7, 10, 11; picking the player already in the slot changes nothing.
  if (at != roster.end()) {
    std::swap(*at, roster[slot]);
  } else {
    roster[slot] = player;
  }
}

std::optional<std::string> commit(TeamEditing& editing, Story& story) {
  if (!editing.team) return std::nullopt;
  CreatedTeam team = std::move(*editing.team);
  // Moving the team out leaves the optional engaged with a moved-from value, so it has to be reset
  // before it counts as nothing edited.
  editing.team.reset();
  auto& created = story.created_teams;
  // Replacing is tried before the limit is checked, so an existing team can still be stored when
  // the story already holds ten.
  if (editing.slot < created.size()) {
    created[editing.slot] = std::move(team);
    return std::nullopt;
  }
  if (created.size() >= kMostCreatedTeams) {
    editing.team = std::move(team);  // kept under edit: nothing typed is lost
    return "There are already 10 existing Created Teams.";
  }
  created.push_back(std::move(team));
  return std::nullopt;
}

// --- The team table ---

void apply_all(std::vector<db::Team>& teams, std::size_t own_teams, const Story& story) {
  // Drops the created teams appended by an earlier call; without this cut each call would add them
  // again.
  if (teams.size() > own_teams) teams.resize(own_teams);
  std::vector<std::size_t> created;
  for (const auto& b : story.ballers) created.push_back(kFirstCreatedPlayer + b.slot);
  auto is_created = [&](std::size_t p) {
    return std::find(created.begin(), created.end(), p) != created.end();
  };

  for (std::size_t t = 0; t < std::min(teams.size(), kLeagueTeams); ++t) {
    auto& roster = teams[t].players;
    // Created ballers are removed before the size test below, so a sixth man added by an earlier
    // call neither counts against the limit nor appears twice.
    std::erase_if(roster, is_created);
    const auto sixth = story.sixth_man(static_cast<std::uint16_t>(t));
    // A roster of five takes the sixth man and ends at six; one that still has six without created
    // ballers gets nobody.
    if (roster.size() <= 5 && sixth && is_created(*sixth)) roster.push_back(*sixth);
  }
  for (const auto& c : story.created_teams) {
    db::Team team;
    team.tag = c.city + " " + c.name;
    team.city = c.city;
    team.nickname = c.name;
    team.players.assign(c.roster.begin(), c.roster.end());
    // Taken before the push, so it equals the place the team is about to get: with 30 teams in the
    // table the next one is number 30.
    team.index = teams.size();
    team.column10 = c.logo;
    teams.push_back(std::move(team));
  }
}

std::size_t own_teams(const setup::Disc& disc) {
  // Until a count has been stored, the whole table counts as the disc's own. The outer minimum
  // keeps a stored count from exceeding the table.
  return std::min(disc.own_teams.value_or(disc.teams.size()), disc.teams.size());
}

void apply_all(setup::Disc& disc, const Story& story) {
  // The count must be read before the table grows. Storing it afterwards lets the next call tell
  // the disc's teams from the appended ones.
  const std::size_t own = own_teams(disc);
  apply_all(disc.teams, own, story);
  disc.own_teams = own;
}

void apply_commit(engine::ResMut<TeamEditing> editing, engine::ResMut<setup::Disc> disc,
                  engine::Res<story::Save> save, engine::ResMut<setup::MatchSetup> setup) {
  if (!editing.bypass_change_detection().apply_pending) return;
  // Cleared before the work, so one request leads to one rebuild.
  editing->apply_pending = false;
  apply_all(*disc, save->story);
  // A side whose created team is gone plays as the first team instead.
  for (std::size_t& team : setup.bypass_change_detection().teams)
    if (team >= disc.bypass_change_detection().teams.size()) {
      // The test uses the rebuilt table's size. If deleting a team shrinks the table from 32 to
      // 31, a side on team 31 moves to 0. The set-up is marked changed only when a side really
      // moves.
      team = 0;
      setup.set_changed();
    }
}

}  // namespace kovo_game::teams

/*
 * Keeps a Disc's player and team tables in step with process-wide roster state: the online calls
 * here change that state and then reread both tables from the ISO, since the reads are what apply
 * it. At start-up the mod folder goes in before the roster file, which is checked against it, and
 * the save's created players follow the file. Original keeps the tables without the file's edits,
 * as the base for differences and rule checks online. A match's shared roster stands in for the
 * local one until it is dropped.
 */
#include "kovo_game/data/roster.hpp"

#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/teams.hpp"
#include "kovo_game/data/whole_file.hpp"

#include <fmt/format.h>

namespace kovo_game::roster {

namespace {

namespace fs = std::filesystem;
namespace db = kovo_assets::db;
namespace roster_edits = kovo_assets::roster_edits;
namespace roster_share = kovo_assets::roster_share;
namespace roster_rules = kovo_assets::roster_rules;
using kovo_base::error::Error;

tl::unexpected<Error> failure(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }
// Rewraps an error as plain text, so a caller receives the message alone.
tl::unexpected<Error> shown(const Error& e) { return failure(e.to_string()); }

// The static empty tables give a reference that stays valid when the disc's tables are absent.
// Otherwise the result points into `known` and lasts only as long as it does.
const DiscTables& disc_tables(const Known& known) {
  static const DiscTables none;
  return known.disc ? *known.disc : none;
}

}  // namespace

// --- The roster this run started from ---

kovo_base::Result<Original> Original::read(setup::Disc& disc) {
  // Read by path and parsed below, not fetched through db::players, because that read applies the
  // running roster state and this result has to stay free of it.
  auto players_table = db::Table::read(disc.iso, db::kPlayersPath);
  if (!players_table) return shown(players_table.error());
  auto teams_table = db::Table::read(disc.iso, db::kTeamsPath);
  if (!teams_table) return shown(teams_table.error());
  auto known = std::make_shared<Known>();
  // The raw tables are not moved here, since they are parsed again further down as the disc's own.
  // At most one mod is added, which is why later code looks only at the front of the list.
  if (const auto folder = db::roster_override()) {
    auto lists = db::roster_mod_tables(*folder, db::DiscTables{*players_table, *teams_table});
    if (!lists) return shown(lists.error());
    auto id = db::roster_mod_id(*folder);
    if (!id) return shown(id.error());
    known->mods.push_back(ModTables{std::move(lists->players), std::move(lists->teams), *id});
  }
  auto players = db::parse_players(*players_table);
  if (!players) return shown(players.error());
  auto teams = db::parse_teams(*teams_table);
  if (!teams) return shown(teams.error());
  known->disc = DiscTables{std::move(*players), std::move(*teams)};
  known->trust = true;
  return Original{std::move(known)};
}

std::shared_ptr<const Known> Original::for_server() const {
  // A copy, because `known` is shared: clearing the flag in place would also change what the
  // client itself accepts.
  auto copy = std::make_shared<Known>(*known);
  copy->trust = false;
  return copy;
}

// --- Start-up ---

kovo_base::Result<fs::path> use_roster_db(const fs::path& folder) {
  const auto found = db::find_roster_dir(folder);
  if (!found) {
    return failure(fmt::format("--roster-db: no {} in {} or its database folders", db::kRosterPlayersFile,
                               folder.string()));
  }
  // The override is process-wide state. It has to be in place before use_roster, which asks
  // whether a mod is installed.
  if (auto installed = db::set_roster_override(*found); !installed) {
    return failure("--roster-db: " + installed.error().to_string());
  }
  return *found;
}

kovo_base::Result<void> use_roster(const fs::path& path) {
  // Far past any roster: a file this large is not one, and reading it would only cost memory.
  KOVO_TRY(const std::string text,
           whole_file::read_text(path, kMaxRosterFile, "larger than 4 MiB, more than any roster file holds"));
  auto file = roster_edits::RosterFile::parse(text);
  if (!file) return shown(file.error());
  const bool mod_installed = db::roster_override().has_value();
  // The answer has three states: true for a file made on a mod, false for one made on the original
  // roster, and empty when the file names no base, which passes both checks.
  if (const auto wants_mod = file->wants_mod()) {
    if (!*wants_mod && mod_installed) {
      return failure(path.string() + "; was made on the original roster: start without --roster-db");
    }
    if (*wants_mod && !mod_installed) {
      return failure(path.string() + " was made on the " + *file->base +
                     " roster: start with --roster-db <its folder>");
    }
  }
  // Installed only after both checks, so a refused file leaves the earlier state as it was. No
  // tables are reread here; the edits show at the next db::players or db::teams read.
  roster_edits::set(std::move(*file));
  return {};
}

kovo_base::Result<std::vector<std::string>> with_created(
    setup::Disc& disc, std::map<std::size_t, roster_edits::Created> created) {
  const auto file = roster_edits::active();
  if (!file) return std::vector<std::string>();
  // A file that uses no created players skips the reload, so the Disc's tables must already have
  // been read with the file installed.
  if (file->uses_created()) {
    if (disc.players.size() <= roster_edits::kCreateAPlayerRecord)
      return failure("no create-a-player record");
    // Set before the reload, because the file's created players are resolved while the tables are
    // being read.
    roster_edits::set_created(std::move(created));
    KOVO_TRY_VOID(reload(disc));
  }
  std::vector<std::string> notes = roster_edits::notes();
  std::string suffix;
  // The team is recognised by its tag, and the first match ends the search. Without one the suffix
  // stays empty and the note gives the player count alone.
  for (const db::Team& t : disc.teams) {
    if (t.tag == "Custom Roster") {
      suffix = "; team select: " + t.full_name();
      break;
    }
  }
  notes.push_back(fmt::format("{} players from roster.json{}", file->players.size(), suffix));
  return notes;
}

kovo_base::Result<std::vector<std::string>> with_save(setup::Disc& disc,
                                                      const kovo_sim::career::story::Story& story) {
  std::map<std::size_t, roster_edits::Created> created;
  const bool wanted = roster_edits::active() && roster_edits::active()->uses_created();
  // With 234 records or fewer there is no record to copy, so the map stays empty and with_created
  // returns the error.
  if (wanted && disc.players.size() > roster_edits::kCreateAPlayerRecord) {
    for (const ballers::CreatedBaller& baller : story.ballers) {
      // Starting from a copy of the create-a-player record gives a value to whatever
      // ballers::apply does not write. Slot 3, for example, becomes record 237.
      roster_edits::Created made{disc.players[roster_edits::kCreateAPlayerRecord],
                                 {baller.layups, baller.dunks, baller.tricks}};
      made.player.index = roster_edits::kCreateAPlayerRecord + baller.slot;
      ballers::apply(made.player, baller);
      created.insert_or_assign(baller.slot, std::move(made));  // a later duplicate slot wins
    }
  }
  return with_created(disc, std::move(created));
}

// --- Reading the tables again ---

kovo_base::Result<void> reload(setup::Disc& disc) {
  // Both tables are replaced whole, so anything written into them in memory, such as the story's
  // ballers, is gone until it is applied again.
  auto players = db::players(disc.iso);
  if (!players) return shown(players.error());
  disc.players = std::move(*players);
  auto teams = db::teams(disc.iso);
  if (!teams) return shown(teams.error());
  disc.teams = std::move(*teams);
  disc.own_teams.reset();  // the disc's (or the mod's) own teams only
  return {};
}

// --- Online ---

kovo_base::Result<void> play_shared(setup::Disc& disc, const Original& original,
                                    const kovo_net::netplay::protocol::MatchSetup& setup) {
  if (!original.known) return install_match_roster(disc, original, std::nullopt);
  // Nothing is installed until the check passes, so a refused match leaves the running roster
  // alone.
  auto checked = kovo_net::netplay::roster::check_setup(setup, *original.known);
  if (!checked) {
    const auto reasons = checked.error().reasons();
    std::string joined;
    for (const auto& r : reasons) joined += (joined.empty() ? "" : "; ") + r;
    return failure("The match's roster breaks the online rules: " + joined);
  }
  return install_match_roster(disc, original, *checked);
}

std::map<std::size_t, std::size_t> roster_sources(const roster_edits::RosterFile& file) {
  std::map<std::size_t, std::size_t> out;
  // Parallel to the file's player list: entry i is the record that player i fills.
  const auto records = file.records();
  for (std::size_t i = 0; i < file.players.size(); ++i) {
    const auto id = roster_edits::CharId::parse(file.players[i].character);
    if (!id || id->is_gamecube()) continue;
    // Created numbers are capped before the addition, so a huge one cannot wrap round to a small
    // record. created:2 gives 236, while created:6 gives 240 and is skipped below.
    const std::uint64_t source =
        id->game == roster_edits::CharId::Game::Created
            ? (id->number >= 240 ? 240 : roster_edits::kCreateAPlayerRecord + id->number)
            : id->number;
    if (source >= 240) continue;
    out[static_cast<std::size_t>(records[i])] = static_cast<std::size_t>(source);
  }
  return out;
}

kovo_base::Result<roster_share::SharedRoster> shared_roster(setup::Disc& disc, const Known& known) {
  // Read afresh instead of taken from `disc`, whose tables may also hold the story's ballers and
  // teams.
  auto players = db::players(disc.iso);
  if (!players) return shown(players.error());
  auto teams = db::teams(disc.iso);
  if (!teams) return shown(teams.error());
  std::map<std::size_t, std::size_t> sources;
  if (const auto file = roster_edits::active()) sources = roster_sources(*file);
  std::optional<std::array<std::uint8_t, 32>> digest;
  if (!known.mods.empty()) digest = known.mods.front().id;
  // Measured against the disc's own tables, also under a mod: the digest names the mod.
  const DiscTables& base = disc_tables(known);
  return roster_share::SharedRoster::diff(digest, base.players, base.teams, *players, *teams,
                                          roster_edits::applied(), roster_edits::created_moves(), sources);
}

// Needs `original.known` to be set, as it is after Original::read. The players are copied because
// the span does not own them.
kovo_base::Result<std::vector<std::uint8_t>> match_roster(setup::Disc& disc, const Original& original,
                                                          std::span<const db::Player> players) {
  KOVO_TRY(roster_share::SharedRoster shared, shared_roster(disc, *original.known));
  roster_share::MatchRoster match{std::move(shared), std::vector<db::Player>(players.begin(), players.end())};
  auto packed = match.pack();
  if (!packed) return shown(packed.error());
  return std::move(*packed);
}

std::optional<std::string> host_check(setup::Disc& disc, const Original& original) {
  const Known& known = *original.known;
  auto shared = shared_roster(disc, known);
  if (!shared) return "This roster cannot be played online: " + shared.error().to_string();
  const DiscTables& own = disc_tables(known);
  // The limits come from the roster being played on: the mod's players when one is installed,
  // otherwise the disc's. The disc's own tables are passed as well, since the difference is
  // measured against them.
  const std::vector<db::Player>& base = known.mods.empty() ? own.players : known.mods.front().players;
  const roster_rules::Tables tables{std::span<const db::Player>(own.players), own.teams,
                                    std::span<const db::Player>(base),
                                    roster_rules::Limits::from_players(base)};
  const auto problems = roster_rules::check_shared(*shared, tables);
  if (problems.empty()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(problems.size());
  for (const auto& p : problems) texts.push_back(p.to_string());
  return refusal(texts);
}

std::string refusal(std::span<const std::string> problems) {
  std::string out = "This roster breaks the online rules (docs/roster-editor.md, Rules): ";
  // Five problems, for example, show the first three and then " (and 2 more)"; exactly three show
  // no tail.
  for (std::size_t k = 0; k < problems.size() && k < 3; ++k) {
    if (k != 0) out += "; ";
    out += problems[k];
  }
  if (problems.size() > 3) out += fmt::format(" (and {} more)", problems.size() - 3);
  return out;
}

kovo_base::Result<void> install_match_roster(setup::Disc& disc, const Original& original,
                                             const std::optional<roster_share::MatchRoster>& accepted) {
  roster_share::SharedRoster roster;
  if (accepted) {
    roster = accepted->shared;
  } else {
    // The disc's own tables, shared as they are.
    const DiscTables& own = disc_tables(*original.known);
    // Only the counts are filled in, leaving a difference that lists no changes to the disc's
    // tables.
    roster.player_count = static_cast<std::uint16_t>(own.players.size());
    roster.team_count = static_cast<std::uint16_t>(own.teams.size());
  }
  // Saves rereading both tables from the ISO when the same roster arrives again.
  if (const auto installed = roster_edits::shared(); installed && *installed == roster) return {};
  roster_edits::set_shared(std::move(roster));
  return reload(disc);
}

kovo_base::Result<void> drop_match_roster(setup::Disc& disc) {
  // Returning before the reload matters: without a match roster, a reload would wipe the story's
  // ballers and teams from the tables.
  if (!roster_edits::shared()) return {};
  roster_edits::set_shared(std::nullopt);
  return reload(disc);
}

kovo_base::Result<void> leave_shared(setup::Disc& disc, const kovo_sim::career::story::Story& story) {
  // Tested here too, because drop_match_roster succeeds either way and the story is meant to be
  // written onto freshly read tables.
  if (!roster_edits::shared()) return {};
  KOVO_TRY_VOID(drop_match_roster(disc));
  ballers::apply_all(disc.players, story);
  // The reload gave the disc's (or the mod's) own teams, with the roster file's edits.
  teams::apply_all(disc, story);
  return {};
}

}  // namespace kovo_game::roster

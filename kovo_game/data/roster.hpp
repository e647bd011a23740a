// Where the client's player and team tables come from, and the roster it started from.
//
// Sources, each laid over the one before: the disc's own tables; an installed roster-mod folder
// in their place; the user's roster file (`--roster`); the save's created players and teams;
// and, during online play, the roster the match carries, which takes the roster file's place
// until the player goes offline again. The tables themselves are never edited in place: every
// read (db::players, db::teams) applies the process-wide roster state, and every change of that
// state is followed by a `reload` of `setup::Disc`'s tables.
//
// Errors are texts for the user, shown as they are; the start-up treats those of
// `use_roster_db`, `use_roster`, `with_save` and `Original::read` as fatal and the host check's
// refusal as a warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_net/netplay/roster.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::roster {

using Known = kovo_net::netplay::roster::Known;
using ModTables = kovo_net::netplay::roster::ModTables;
using DiscTables = kovo_net::netplay::roster::DiscTables;

// A roster file is read whole; no roster file comes near this.
inline constexpr std::uintmax_t kMaxRosterFile = std::uintmax_t{4} << 20;

// The roster this run started from (an engine resource, fixed after start-up): the disc's own
// tables, the installed roster mod's when there is one, and trust in mods it does not know (the
// client's own checks accept rosters built on them).
struct Original {
  std::shared_ptr<const Known> known;

  // The disc's "/DATABASE/XDBPLYR.ADF" and "/DATABASE/XDBTEAM.ADF" as stored, and the installed
  // mod's tables and id.
  [[nodiscard]] static kovo_base::Result<Original> read(setup::Disc& disc);
  // The same roster for the server this client runs when it hosts: mods it does not run are
  // refused there.
  [[nodiscard]] std::shared_ptr<const Known> for_server() const;
};

// When the running roster may not host online: the refusal to show instead (an engine resource).
struct HostCheck {
  std::optional<std::string> refusal;
};

// --- Start-up ---

// Installs the roster mod in `folder` (itself, its "database" folder or "ISO Files/database");
// gives the folder found.
[[nodiscard]] kovo_base::Result<std::filesystem::path> use_roster_db(const std::filesystem::path& folder);
// Reads and installs the roster file, refusing one made on the other kind of roster than the
// one installed (a file that names no base is taken either way).
[[nodiscard]] kovo_base::Result<void> use_roster(const std::filesystem::path& path);
// The save's created players (records 234 + slot with their move lists, as the story's created
// players give them) into the roster state when the roster file uses them, and the tables
// reloaded; gives the notes of the file's application, then "{n} players from roster.json" with
// the "Custom Roster" team's name when there is one. Nothing happens without a roster file.
[[nodiscard]] kovo_base::Result<std::vector<std::string>> with_created(
    setup::Disc& disc, std::map<std::size_t, kovo_assets::roster_edits::Created> created);
// The same with the story's created ballers: each a copy of the running table's record 234,
// numbered 234 + slot, with the baller written into it (ballers::apply) and his three move lists.
[[nodiscard]] kovo_base::Result<std::vector<std::string>> with_save(
    setup::Disc& disc, const kovo_sim::career::story::Story& story);

// --- Reading the tables again ---

// The player table, then the team table; a failed team read leaves the new player table.
[[nodiscard]] kovo_base::Result<void> reload(setup::Disc& disc);

// --- Online ---

// The running roster's difference from the disc's own tables, the installed mod named by its id.
[[nodiscard]] kovo_base::Result<kovo_assets::roster_share::SharedRoster> shared_roster(setup::Disc& disc,
                                                                                       const Known& known);
// The packed match roster of the running roster and the match's players' records.
[[nodiscard]] kovo_base::Result<std::vector<std::uint8_t>> match_roster(
    setup::Disc& disc, const Original& original, std::span<const kovo_assets::db::Player> players);
// The refusal when the running roster breaks the online rules (or cannot be shared), else none.
[[nodiscard]] std::optional<std::string> host_check(setup::Disc& disc, const Original& original);
// "This roster breaks the online rules (docs/roster-editor.md, Rules): " and the first three
// problems joined with "; ", then " (and {n} more)" for the rest.
[[nodiscard]] std::string refusal(std::span<const std::string> problems);
// A match's roster as the netplay check accepted it (none: the match plays the disc's own
// tables) installed in place of the local roster file, and the tables reloaded; the same roster
// again changes nothing.
[[nodiscard]] kovo_base::Result<void> install_match_roster(
    setup::Disc& disc, const Original& original,
    const std::optional<kovo_assets::roster_share::MatchRoster>& accepted);
// A received match's roster checked against the trusted rosters and installed as the shared
// roster (play_shared); "The match's roster breaks the online rules: " and the reasons otherwise.
[[nodiscard]] kovo_base::Result<void> play_shared(setup::Disc& disc, const Original& original,
                                                  const kovo_net::netplay::protocol::MatchSetup& setup);
// Back to the local roster: the match's roster removed and the tables reloaded. Nothing happens
// without one.
[[nodiscard]] kovo_base::Result<void> drop_match_roster(setup::Disc& disc);
// Going offline: the match's roster dropped as drop_match_roster does, then the story's created
// ballers (a table of 235 records or more grows to the highest slot's record with copies of
// record 234) and created teams written back into the tables. Nothing happens without one.
[[nodiscard]] kovo_base::Result<void> leave_shared(setup::Disc& disc,
                                                   const kovo_sim::career::story::Story& story);

// The roster sources: for each player of the active roster file, the base record his character
// comes from (vexo2:n is n, created:n is 234 + n; none for GameCube characters and for sources
// of 240 and above), later players of a record replacing earlier ones.
[[nodiscard]] std::map<std::size_t, std::size_t> roster_sources(
    const kovo_assets::roster_edits::RosterFile& file);

}  // namespace kovo_game::roster

// A roster mod: a folder of replacement player and team tables for the console game, loose
// files named like the disc's ("xdbplyr.adf", "xdbteam.adf", in any letter case). Once installed
// as the process-wide override, db::players and db::teams read the mod's tables in place of the
// disc's. Nothing is cached: every call goes back to the files.
//
// The mod id is a SHA-256 digest over the contents of the two tables, independent of their byte
// order. Hashed, for "xdbplyr.adf" (tag 'P') and then "xdbteam.adf" (tag 'T'):
//   tag byte; then for a missing file one byte 0x00, else
//   R (u32 LE), N (u32 LE), then every record r and within it every field f:
//     String field:  the text's UTF-8 byte length (u32 LE) and its bytes (no text: length 0)
//     other fields:  the cell (i16 LE; for pool fields the cell, not the word)
//
// Messages: Format "roster folder {} not found", "{} has neither {} nor {}", "{path}: {shown
// parse error}", "roster players are {} x {}, the disc's {} x {}"; NotFound "{name} in {folder}";
// Io for files that cannot be read.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::db {

inline constexpr std::string_view kRosterPlayersFile = "xdbplyr.adf";
inline constexpr std::string_view kRosterTeamsFile = "xdbteam.adf";

// Finding the folder and its files. Only file names are matched ignoring ASCII case; the
// subfolder names "database" and "ISO Files" are joined as written.
//
// The first of `dir`, `dir`/database and `dir`/ISO Files/database that holds a player table.
[[nodiscard]] std::optional<std::filesystem::path> find_roster_dir(const std::filesystem::path& dir);
// The regular file in `dir` whose UTF-8 name equals `name` ignoring ASCII case; of several such
// names the byte-wise smallest wins ("XDBPLYR.ADF" before "XdbPlyr.adf" before "xdbplyr.adf"),
// whatever order the folder lists them in, so every host reads the same table. A folder that
// cannot be listed gives none; entries that cannot be read are skipped.
[[nodiscard]] std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir,
                                                             std::string_view name);

// The process-wide override. Any thread may call these; readers see the old folder or the new,
// never a mix. Installing checks that the folder holds at least one of the two tables and that
// each present one parses; a failed install leaves the earlier override in place. Passing none
// clears it.
[[nodiscard]] Result<void> set_roster_override(const std::optional<std::filesystem::path>& dir);
[[nodiscard]] std::optional<std::filesystem::path> roster_override();
// The installed mod's table of that file name; none without an override or without the file.
[[nodiscard]] Result<std::optional<Table>> roster_override_table(std::string_view name);

// Merging a mod table with the disc's. A mod record whose numbers all equal the disc record's
// but whose texts differ is stale: it takes the disc's texts (first name, last name and code; a
// team's tag, city and nickname). A record the mod changed keeps its own texts.
[[nodiscard]] Result<bool> stale_strings(const Table& mod, const Table& disc, std::size_t record);
// Fails unless both tables have the same records and fields.
[[nodiscard]] Result<std::vector<Player>> parse_players_over(const Table& mod, const Table& disc);
[[nodiscard]] Result<std::vector<Team>> parse_teams_over(const Table& mod, const Table& disc);

// The disc's own player and team tables, to merge a mod's with.
struct DiscTables {
  const Table& players;
  const Table& teams;
};

struct RosterModLists {
  std::vector<Player> players;
  std::vector<Team> teams;
};

// The mod's full lists: its player table must be there; without its team table the disc's teams
// are used when disc tables are given, and it is NotFound otherwise.
[[nodiscard]] Result<RosterModLists> roster_mod_tables(const std::filesystem::path& dir,
                                                       const std::optional<DiscTables>& disc);

// The mod id of a folder (a folder without either table still has one).
[[nodiscard]] Result<std::array<std::uint8_t, 32>> roster_mod_id(const std::filesystem::path& dir);

}  // namespace kovo_assets::db

// The readers that take their tables from the disc image, and the rosters applied to players
// and teams on the way out.
#include <atomic>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_hook.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::db {

namespace {

std::atomic<const RosterHook*> installed_hook{nullptr};

// Every record of the disc's table at `path`, nothing applied.
template <typename Record>
Result<std::vector<Record>> read_table(iso::Iso& iso, std::string_view path,
                                       Result<std::vector<Record>> (*parse)(const Table&)) {
  KOVO_TRY(Table table, Table::read(iso, path));
  return parse(table);
}

// What the player and the team tables differ in on their way through the rosters.
template <typename Record>
struct Rostered {
  std::string_view path;      // the disc's table
  std::string_view mod_file;  // the roster mod's table in its place
  Result<std::vector<Record>> (*parse)(const Table&);
  Result<std::vector<Record>> (*parse_over)(const Table& mod, const Table& disc);
  Result<std::optional<std::vector<Record>>> (*RosterHook::*shared)(const std::vector<Record>&);
  Result<void> (*RosterHook::*apply)(std::vector<Record>&);
};

constexpr Rostered<Player> kPlayers{
    .path = kPlayersPath,
    .mod_file = kRosterPlayersFile,
    .parse = parse_players,
    .parse_over = parse_players_over,
    .shared = &RosterHook::shared_players,
    .apply = &RosterHook::apply_players,
};
constexpr Rostered<Team> kTeams{
    .path = kTeamsPath,
    .mod_file = kRosterTeamsFile,
    .parse = parse_teams,
    .parse_over = parse_teams_over,
    .shared = &RosterHook::shared_teams,
    .apply = &RosterHook::apply_teams,
};

// The disc's table; an online match's shared roster over it when one is active; else the roster
// mod's table in place of the disc's, when there is one, and then the active roster edits.
template <typename Record>
Result<std::vector<Record>> read_rostered(iso::Iso& iso, const Rostered<Record>& kind) {
  KOVO_TRY(Table disc, Table::read(iso, kind.path));
  KOVO_TRY(std::vector<Record> parsed, kind.parse(disc));
  if (const RosterHook* hook = installed_hook.load(std::memory_order_acquire)) {
    KOVO_TRY(std::optional<std::vector<Record>> shared, (hook->*kind.shared)(parsed));
    if (shared) return std::move(*shared);
  }

  KOVO_TRY(std::optional<Table> mod, roster_override_table(kind.mod_file));
  std::vector<Record> list;
  if (mod) {
    KOVO_TRY(list, kind.parse_over(*mod, disc));
  } else {
    list = std::move(parsed);
  }
  if (const RosterHook* hook = installed_hook.load(std::memory_order_acquire)) {
    KOVO_TRY_VOID((hook->*kind.apply)(list));
  }
  return list;
}

}  // namespace

void install_roster_hook(const RosterHook& hook) { installed_hook.store(&hook, std::memory_order_release); }

Result<Table> Table::read(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(std::vector<std::uint8_t> bytes, iso.read(path));
  auto table = Table::parse(std::move(bytes));
  if (!table) return fail(error::Error::format("{}: {}", path, table.error().to_string()));
  return std::move(*table);
}

Result<std::vector<Player>> players(iso::Iso& iso) { return read_rostered(iso, kPlayers); }

Result<std::vector<Team>> teams(iso::Iso& iso) { return read_rostered(iso, kTeams); }

Result<std::vector<Player>> original_players(iso::Iso& iso) {
  return read_table(iso, kPlayersPath, parse_players);
}

Result<std::vector<Team>> original_teams(iso::Iso& iso) { return read_table(iso, kTeamsPath, parse_teams); }

Result<std::vector<Move>> moves(iso::Iso& iso) { return read_table(iso, kMovesPath, parse_moves); }

Result<std::vector<Card>> cards(iso::Iso& iso) { return read_table(iso, kCardsPath, parse_cards); }

Result<std::vector<Court>> courts(iso::Iso& iso) { return read_table(iso, kCourtsPath, parse_courts); }

Result<std::vector<Nickname>> nicknames(iso::Iso& iso) {
  return read_table(iso, kNicknamesPath, parse_nicknames);
}

}  // namespace kovo_assets::db

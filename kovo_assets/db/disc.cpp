// The readers that take their tables from the disc image, and the rosters applied to players
// and teams on the way out.
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/roster/roster_edits.hpp"

namespace kovo_assets::db {

Result<Table> Table::read(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(std::vector<std::uint8_t> bytes, iso.read(path));
  auto table = Table::parse(std::move(bytes));
  if (!table) return fail(error::Error::format("{}: {}", path, table.error().to_string()));
  return std::move(*table);
}

Result<std::vector<Player>> players(iso::Iso& iso) {
  KOVO_TRY(Table disc, Table::read(iso, kPlayersPath));
  KOVO_TRY(std::vector<Player> parsed, parse_players(disc));
  KOVO_TRY(std::optional<std::vector<Player>> shared, roster_edits::shared_players(parsed));
  if (shared) return std::move(*shared);

  KOVO_TRY(std::optional<Table> mod, roster_override_table(kRosterPlayersFile));
  std::vector<Player> list;
  if (mod) {
    KOVO_TRY(list, parse_players_over(*mod, disc));
  } else {
    list = std::move(parsed);
  }
  KOVO_TRY_VOID(roster_edits::apply_players(list));
  return list;
}

Result<std::vector<Team>> teams(iso::Iso& iso) {
  KOVO_TRY(Table disc, Table::read(iso, kTeamsPath));
  KOVO_TRY(std::vector<Team> parsed, parse_teams(disc));
  KOVO_TRY(std::optional<std::vector<Team>> shared, roster_edits::shared_teams(parsed));
  if (shared) return std::move(*shared);

  KOVO_TRY(std::optional<Table> mod, roster_override_table(kRosterTeamsFile));
  std::vector<Team> list;
  if (mod) {
    KOVO_TRY(list, parse_teams_over(*mod, disc));
  } else {
    list = std::move(parsed);
  }
  KOVO_TRY_VOID(roster_edits::apply_teams_active(list));
  return list;
}

Result<std::vector<Player>> original_players(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kPlayersPath));
  return parse_players(table);
}

Result<std::vector<Team>> original_teams(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kTeamsPath));
  return parse_teams(table);
}

Result<std::vector<Move>> moves(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kMovesPath));
  return parse_moves(table);
}

Result<std::vector<Card>> cards(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kCardsPath));
  return parse_cards(table);
}

Result<std::vector<Court>> courts(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kCourtsPath));
  return parse_courts(table);
}

Result<std::vector<Nickname>> nicknames(iso::Iso& iso) {
  KOVO_TRY(Table table, Table::read(iso, kNicknamesPath));
  return parse_nicknames(table);
}

}  // namespace kovo_assets::db

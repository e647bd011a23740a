#include "kovo_assets/db/roster_mod.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/io/sha256.hpp"

namespace kovo_assets::db {

namespace {

// The installed roster folder. Only the path is kept, and it is copied out under the read lock,
// so no file is ever read while the lock is held.
struct RosterOverride {
  std::shared_mutex lock;
  std::optional<std::filesystem::path> dir;
};

RosterOverride& ROSTER_OVERRIDE() {
  static RosterOverride instance;
  return instance;
}

error::Error os_error(int code) { return error::Error(std::error_code(code, std::generic_category())); }

// A regular file, whole: its type and size are checked on the opened file before anything is
// read, and no more than that size is read. Opening does not wait on a pipe put in a table's place.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(os_error(errno));
  const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(os_error(errno));
  if (!S_ISREG(st.st_mode))
    return fail(error::Error::io(fmt::format("{}: not a regular file", path.string())));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(os_error(errno));
    if (got == 0) break;  // the file shrank since it was measured
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// Reads and parses a mod's file; a parse failure names the file.
Result<Table> read_table(const std::filesystem::path& path) {
  KOVO_TRY(std::vector<std::uint8_t> bytes, read_file(path));
  auto table = Table::parse(std::move(bytes));
  if (!table) return fail(error::Error::format("{}: {}", path.string(), table.error().to_string()));
  return std::move(*table);
}

// The table of that name in `dir`, or none when the folder has no such file.
Result<std::optional<Table>> find_table(const std::filesystem::path& dir, std::string_view name) {
  const auto path = find_file(dir, name);
  if (!path) return std::optional<Table>();
  KOVO_TRY(Table table, read_table(*path));
  return std::optional<Table>(std::move(table));
}

Result<Table> require_table(const std::filesystem::path& dir, std::string_view name) {
  KOVO_TRY(std::optional<Table> table, find_table(dir, name));
  if (!table) return fail(error::Error::not_found(fmt::format("{} in {}", name, dir.string())));
  return std::move(*table);
}

using sha256::Sha256;

void hash_u32_le(Sha256& sha, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  sha.update(b, 4);
}

void hash_i16_le(Sha256& sha, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
  sha.update(b, 2);
}

void hash_byte(Sha256& sha, std::uint8_t b) { sha.update(&b, 1); }

Result<void> hash_table(Sha256& sha, const Table& table) {
  hash_u32_le(sha, static_cast<std::uint32_t>(table.records()));
  hash_u32_le(sha, static_cast<std::uint32_t>(table.fields()));
  // Records that share one long text would hash it once each: the texts go through one budget.
  TextBudget budget(table);
  for (std::size_t r = 0; r < table.records(); ++r) {
    for (std::size_t f = 0; f < table.fields(); ++f) {
      if (table.kinds()[f] == FieldKind::String) {
        KOVO_TRY(std::optional<std::string> text, table.string(r, f, budget));
        const std::string s = text.value_or(std::string());
        hash_u32_le(sha, static_cast<std::uint32_t>(s.size()));
        sha.update(s.data(), s.size());
      } else {
        KOVO_TRY(std::int16_t cell, table.raw(r, f));
        hash_i16_le(sha, cell);
      }
    }
  }
  return {};
}

}  // namespace

std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir, std::string_view name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  // Every match is looked at, not the first one listed: a folder holding both "XDBPLYR.ADF" and
  // "xdbplyr.adf" would otherwise give other tables, and another mod id, on another host.
  std::optional<std::filesystem::path> best;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || entry_ec) continue;
    const std::string file_name = it->path().filename().string();
    if (!kovo_base::utf8_valid(file_name) || !kovo_base::equal_ignoring_ascii_case(file_name, name)) continue;
    if (!best || file_name < best->filename().string()) best = it->path();
  }
  return best;
}

std::optional<std::filesystem::path> find_roster_dir(const std::filesystem::path& dir) {
  for (const auto& candidate : {dir, dir / "database", dir / "ISO Files" / "database"}) {
    if (find_file(candidate, kRosterPlayersFile)) return candidate;
  }
  return std::nullopt;
}

Result<void> set_roster_override(const std::optional<std::filesystem::path>& dir) {
  if (!dir) {
    std::unique_lock lock(ROSTER_OVERRIDE().lock);
    ROSTER_OVERRIDE().dir.reset();
    return {};
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(*dir, ec)) {
    return fail(error::Error::format("roster folder {} not found", dir->string()));
  }
  bool found = false;
  for (std::string_view name : {kRosterPlayersFile, kRosterTeamsFile}) {
    KOVO_TRY(std::optional<Table> table, find_table(*dir, name));
    found = found || table.has_value();
  }
  if (!found) {
    return fail(error::Error::format("{} has neither {} nor {}", dir->string(), kRosterPlayersFile,
                                     kRosterTeamsFile));
  }
  std::unique_lock lock(ROSTER_OVERRIDE().lock);
  ROSTER_OVERRIDE().dir = *dir;
  return {};
}

std::optional<std::filesystem::path> roster_override() {
  std::shared_lock lock(ROSTER_OVERRIDE().lock);
  return ROSTER_OVERRIDE().dir;
}

Result<std::optional<Table>> roster_override_table(std::string_view name) {
  const auto dir = roster_override();
  if (!dir) return std::optional<Table>();
  return find_table(*dir, name);
}

Result<bool> stale_strings(const Table& mod, const Table& disc, std::size_t record) {
  if (record >= disc.records() || mod.fields() == 0) return false;
  const auto& kinds = mod.kinds();
  for (std::size_t f = 0; f < kinds.size(); ++f) {
    if (kinds[f] == FieldKind::String) continue;
    KOVO_TRY(std::int16_t mine, mod.raw(record, f));
    KOVO_TRY(std::int16_t theirs, disc.raw(record, f));
    if (mine != theirs) return false;
  }
  for (std::size_t f = 0; f < kinds.size(); ++f) {
    if (kinds[f] != FieldKind::String) continue;
    // The texts are compared where they lie: equal bytes are equal texts.
    KOVO_TRY(auto mine, mod.string_bytes(record, f));
    KOVO_TRY(auto theirs, disc.string_bytes(record, f));
    if (mine.has_value() != theirs.has_value()) return true;
    if (mine && !std::ranges::equal(*mine, *theirs)) return true;
  }
  return false;
}

Result<std::vector<Player>> parse_players_over(const Table& mod, const Table& disc) {
  if (mod.records() != disc.records() || mod.fields() != disc.fields()) {
    return fail(error::Error::format("roster players are {} x {}, the disc's {} x {}", mod.records(),
                                     mod.fields(), disc.records(), disc.fields()));
  }
  KOVO_TRY(std::vector<Player> players, parse_players(mod));
  // The disc's texts taken over by stale records share one budget, as parse_players' own do.
  TextBudget budget(disc);
  auto text = [&](std::size_t record, std::size_t field) -> Result<std::string> {
    KOVO_TRY(std::optional<std::string> s, disc.string(record, field, budget));
    return std::move(s).value_or(std::string());
  };
  for (Player& p : players) {
    KOVO_TRY(bool stale, stale_strings(mod, disc, p.index));
    if (!stale) continue;
    // The disc record's texts, as Player::parse reads them (the tables have the same shape, and
    // the mod's records parsed, so the disc record has its cells).
    KOVO_TRY(p.firstName, text(p.index, 2));
    KOVO_TRY(p.lastName, text(p.index, 1));
    KOVO_TRY(p.code, text(p.index, 29));
  }
  return players;
}

Result<std::vector<Team>> parse_teams_over(const Table& mod, const Table& disc) {
  KOVO_TRY(std::vector<Team> teams, parse_teams(mod));
  KOVO_TRY(std::vector<Team> originals, parse_teams(disc));
  for (std::size_t i = 0; i < teams.size() && i < originals.size(); ++i) {
    KOVO_TRY(bool stale, stale_strings(mod, disc, teams[i].index));
    if (!stale) continue;
    teams[i].tag = originals[i].tag;
    teams[i].city = originals[i].city;
    teams[i].nickname = originals[i].nickname;
  }
  return teams;
}

Result<RosterModLists> roster_mod_tables(const std::filesystem::path& dir,
                                         const std::optional<DiscTables>& disc) {
  RosterModLists lists;
  KOVO_TRY(Table players, require_table(dir, kRosterPlayersFile));
  if (disc) {
    KOVO_TRY(lists.players, parse_players_over(players, disc->players));
  } else {
    KOVO_TRY(lists.players, parse_players(players));
  }
  KOVO_TRY(std::optional<Table> teams, find_table(dir, kRosterTeamsFile));
  if (!teams) {
    if (!disc) return fail(error::Error::not_found(fmt::format("{} in {}", kRosterTeamsFile, dir.string())));
    KOVO_TRY(lists.teams, parse_teams(disc->teams));
  } else if (disc) {
    KOVO_TRY(lists.teams, parse_teams_over(*teams, disc->teams));
  } else {
    KOVO_TRY(lists.teams, parse_teams(*teams));
  }
  return lists;
}

Result<std::array<std::uint8_t, 32>> roster_mod_id(const std::filesystem::path& dir) {
  Sha256 sha;
  const std::pair<std::string_view, std::uint8_t> files[] = {{kRosterPlayersFile, 'P'},
                                                             {kRosterTeamsFile, 'T'}};
  for (auto [name, tag] : files) {
    hash_byte(sha, tag);
    KOVO_TRY(std::optional<Table> table, find_table(dir, name));
    if (!table) {
      hash_byte(sha, 0);
      continue;
    }
    KOVO_TRY_VOID(hash_table(sha, *table));
  }
  return sha.finish();
}

}  // namespace kovo_assets::db

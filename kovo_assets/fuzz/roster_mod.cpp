// Any bytes as a roster mod and the disc tables it is merged with. Layout of an input:
//   u32 LE  length, then the mod's player table
//   u32 LE  length, then the mod's team table (length 0: the mod has none)
//   u32 LE  length, then the disc's player table; the rest is the disc's team table
// (each length cut to what is left). The tables are merged in memory, then written as a mod
// folder of this process ("database/XDBPLYR.ADF", "database/xdbteam.adf") and read back through
// the folder functions, the mod id and the process-wide override.
#include "kovo_assets/db/roster_mod.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kovo_assets;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::size_t left() const { return size - at; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && at < size; ++i) v |= std::uint32_t{data[at++]} << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> take(std::size_t n) {
    n = n < left() ? n : left();
    const std::span<const std::uint8_t> out(data + at, n);
    at += n;
    return out;
  }
};

struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovo-roster-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::optional<db::Table> table(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  auto t = db::Table::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!t) return std::nullopt;
  return std::move(*t);
}

void write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  Reader in{data, size};
  const auto mod_players_bytes = in.take(in.u32());
  const auto mod_teams_bytes = in.take(in.u32());
  const auto disc_players_bytes = in.take(in.u32());
  const auto disc_teams_bytes = in.take(in.left());

  const auto mod_players = table(mod_players_bytes);
  const auto mod_teams = table(mod_teams_bytes);
  const auto disc_players = table(disc_players_bytes);
  const auto disc_teams = table(disc_teams_bytes);
  if (mod_players && disc_players) {
    for (std::size_t r = 0; r < 4; ++r) (void)db::stale_strings(*mod_players, *disc_players, r);
    if (auto players = db::parse_players_over(*mod_players, *disc_players)) {
      if (players->size() > mod_players->records()) __builtin_trap();
    }
  }
  if (mod_teams && disc_teams) (void)db::parse_teams_over(*mod_teams, *disc_teams);

  // The same tables as a mod folder.
  const auto dir = folder.path / "database";
  std::error_code ec;
  std::filesystem::remove_all(folder.path / "database", ec);
  std::filesystem::create_directories(dir);
  write(dir / "XDBPLYR.ADF", mod_players_bytes);
  if (!mod_teams_bytes.empty()) write(dir / "xdbteam.adf", mod_teams_bytes);
  const auto found = db::find_roster_dir(folder.path);
  if (!found || *found != dir) __builtin_trap();

  std::optional<db::DiscTables> disc;
  if (disc_players && disc_teams) disc.emplace(db::DiscTables{*disc_players, *disc_teams});
  (void)db::roster_mod_tables(dir, disc);
  (void)db::roster_mod_id(dir);
  if (db::set_roster_override(dir)) {
    (void)db::roster_override_table(db::kRosterPlayersFile);
    (void)db::roster_override_table(db::kRosterTeamsFile);
    (void)db::set_roster_override(std::nullopt);
  }
  return 0;
}

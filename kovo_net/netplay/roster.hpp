// The roster data one side of an online match trusts: the roster mods it accepts, the disc's own
// tables, and whether a roster built on a mod it does not have is accepted all the same. The
// client keeps the one it started from; servers build theirs from their folders.
//
// Plain records, shared read-only (by reference counting) during a check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_net/disc.hpp"

namespace kovo_net::netplay::roster {

using DiscTables = kovo_net::disc::DiscTables;

// One accepted roster mod: its player and team records and its 32-byte id (db::roster_mod_id).
struct ModTables {
  std::vector<kovo_assets::db::Player> players;
  std::vector<kovo_assets::db::Team> teams;
  std::array<std::uint8_t, 32> id{};
  bool operator==(const ModTables&) const = default;
};

struct Known {
  std::vector<ModTables> mods;
  std::optional<DiscTables> disc;  // none: this side has not read the disc's tables
  bool trust = false;              // accept rosters built on a mod not in `mods`
  bool operator==(const Known&) const = default;
};

}  // namespace kovo_net::netplay::roster

// The roster data one side of an online match trusts: the roster mods it accepts, the disc's own
// tables, and whether a roster built on a mod it does not have is accepted all the same. The
// client keeps the one it started from; servers build theirs from their folders.
//
// Plain records, shared read-only (by reference counting) during a check.
//
// The checks of a proposed match against them (roster.cpp): the set-up names only players and
// teams that exist, the roster it carries obeys the online rules (kovo_assets/roster/roster_rules.hpp),
// and its world was built from those records and not altered: each player's ratings, reach, gait
// profile, dribble-move slots and staged body values against his record, or a player without a
// record within what any legal record gives. Nothing stops: every finding is a problem text
// (lower-case, no final full stop). A non-finite world value is always a problem, with the text of
// the value it stands for. Numbers print in decimal, single-precision values in their shortest
// fixed form that reads back to the same value, a rating (x 99) with one decimal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_sim/world/world.hpp"

#include <tl/expected.hpp>

namespace kovo_net::netplay::protocol {
struct MatchSetup;
}

namespace kovo_net::netplay::roster {

using DiscTables = kovo_matchdata::disc::DiscTables;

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

// A refusal of a match's roster: built on a roster mod this side does not have (its digest), or
// the problems found, in order.
struct RosterError {
  std::optional<std::array<std::uint8_t, 32>> missing_mod;
  std::vector<std::string> problems;
  bool operator==(const RosterError&) const = default;

  // The problems as they are, or "this server doesn't have the {64 hex digits} roster mod".
  [[nodiscard]] std::vector<std::string> reasons() const;
};

// Accepted: none when the match plays the disc's own tables, else the roster it carries, unpacked.
using Checked = tl::expected<std::optional<kovo_assets::roster_share::MatchRoster>, RosterError>;

// The set-up's record numbers, roster bytes, team numbers and world against `known`. A set-up
// whose world is not the simulation's shows a world of no players.
[[nodiscard]] Checked check_setup(const protocol::MatchSetup& setup, const Known& known);

// The world's players against `records` (per match player his record, or null) by the record
// numbers `numbers`; `cap` bounds the rating total of a player without a record (861 for a
// created-player slot whatever the cap).
[[nodiscard]] std::vector<std::string> check_world(const kovo_sim::World& world,
                                                   std::span<const kovo_assets::db::Player* const> records,
                                                   std::span<const std::uint16_t> numbers, std::int32_t cap);

}  // namespace kovo_net::netplay::roster

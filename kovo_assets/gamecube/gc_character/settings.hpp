// Title data that the discs' tables leave to us, held as settings so that a user (or a test) can
// give what a particular disc needs. The defaults keep every value open:
//
//   KOVO_V3_TEAM_NAMES      "KEY=Name;KEY=Name": more fixed team display names for the third
//                           title's roster, by the team's whole key (compared exactly), after the
//                           two built in. Empty pieces are skipped; a piece without "=", or with
//                           an empty key, is an error naming the variable and the piece.
//   KOVO_V3_GUEST_KEY       the guest character's key,
//   KOVO_V3_GUEST_TEAM      its team's display name,
//   KOVO_V3_GUEST_SKELETON  its skeleton's archive entry ("<name>.o"); each, when set (and not
//                           empty), replaces the value `find_guest` reads from the disc.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::gc_character {

struct TeamName {
  std::string key;
  std::string name;
  friend bool operator==(const TeamName&, const TeamName&) = default;
};

struct Settings {
  std::vector<TeamName> team_names;
  std::optional<std::string> guest_key;
  std::optional<std::string> guest_team;
  std::optional<std::string> guest_skeleton;

  // The settings of the environment variables above; unset variables keep the defaults.
  [[nodiscard]] static Result<Settings> from_env();
  // The rows of a KOVO_V3_TEAM_NAMES value. Text error "KOVO_V3_TEAM_NAMES: {piece:?} is not
  // KEY=Name".
  [[nodiscard]] static Result<std::vector<TeamName>> parse_team_names(std::string_view value);

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace kovo_assets::gc_character

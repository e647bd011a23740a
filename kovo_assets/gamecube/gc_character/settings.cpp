/*
 * Reads the exporter's environment variables into a settings value and splits the team name list
 * into rows. A malformed list fails the whole load, while the guest values are taken as they
 * stand.
 */
#include "kovo_assets/gamecube/gc_character/settings.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace kovo_assets::gc_character {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

Result<std::vector<TeamName>> Settings::parse_team_names(std::string_view value) {
  std::vector<TeamName> rows;
  while (!value.empty()) {
    const std::size_t end = value.find(';');
    const std::string_view piece = value.substr(0, end);
    // The test for the last piece matters: npos + 1 wraps to 0, which would keep the whole text
    // and loop forever.
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      return fail(
          error::Error::text("KOVO_V3_TEAM_NAMES: {} is not KEY=Name", kovo_base::debug_quote(piece)));
    }
    // Splits at the first "=", so "A=B=C" gives the name "B=C" and "A=" an empty name.
    rows.push_back({std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
  }
  return rows;
}

Result<Settings> Settings::from_env() {
  Settings s;
  if (const auto names = variable("KOVO_V3_TEAM_NAMES")) {
    KOVO_TRY(s.team_names, parse_team_names(*names));
  }
  s.guest_key = variable("KOVO_V3_GUEST_KEY");
  s.guest_team = variable("KOVO_V3_GUEST_TEAM");
  s.guest_skeleton = variable("KOVO_V3_GUEST_SKELETON");
  return s;
}

}  // namespace kovo_assets::gc_character

// Match values and disc data: what a world takes over from the match set-up, the join with the
// disc-wide data, and the world's consistency checks on what it installed.
//
// Each check has a fixed name and the walk stops at the first that fails; the message is "invalid
// world field: " and the name, except for the staged configuration, whose own refusal is reported
// as the bare "staged plans".
//
// The checks so far cover the data a world installs from the disc (its gait table and staged
// configuration) and the one player index the world's operations look up from the ball (its
// holder). A world read back from a snapshot holds only the match's part of the disc data
// (profiles, per-player values, no records or plans), and every check of that data passes for it;
// `from_snapshot` runs the whole walk, so a peer's snapshot naming a player it does not hold is
// refused here instead of failing a lookup later.
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

void World::set_match_values(std::vector<body::gait_select::GaitProfile> profiles, std::vector<float> scales,
                             std::vector<float> width_ratios) {
  auto match_gait = std::make_shared<body::gait_select::GaitConfig>();
  match_gait->profiles = std::move(profiles);
  gait = std::move(match_gait);

  auto match_staged = std::make_shared<brevanto::Config>();
  match_staged->scales = std::move(scales);
  match_staged->width_ratios = std::move(width_ratios);
  staged_config = std::move(match_staged);

  poses.reset();
  steps.reset();
}

Result<void> World::install(const disc::Data& data) {
  if (!gait) return fail(Error::text("the match has no gait profiles"));
  if (gait->profiles.size() != players.size()) {
    return fail(
        Error::text("the match has {} gait profiles for {} players", gait->profiles.size(), players.size()));
  }
  if (!staged_config) return fail(Error::text("the match has no staged brevantos' players"));
  if (!data.steps) return fail(Error::text("the disc's data has no step tables"));

  // The disc's plans with this match's body values; checked before anything is stored, so a
  // refusal leaves the world untouched.
  auto joined_staged = std::make_shared<brevanto::Config>(data.staged);
  joined_staged->scales = staged_config->scales;
  joined_staged->width_ratios = staged_config->width_ratios;
  if (auto checked = joined_staged->validate(); !checked) return fail(checked.error());

  auto joined_gait = std::make_shared<body::gait_select::GaitConfig>(data.gait);
  joined_gait->profiles = gait->profiles;

  gait = std::move(joined_gait);
  staged_config = std::move(joined_staged);
  poses = data.poses;
  steps = data.steps;

  if (auto checked = validate(); !checked) {
    return fail(Error::text("the disc's data doesn't fit the match: " + checked.error().to_string()));
  }
  return {};
}

}  // namespace kovo_sim

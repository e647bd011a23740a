// The disc-wide data a match world installs before it can step: the staged special-move plans,
// the gait table, the poses and the step tables, all read from the user's disc once per process by
// the disc-data builder (kovo_matchdata/disc/disc.hpp) and shared read-only by every world that
// installs them.
//
// A world is readied in this order: `World::set_match_values` with the match's own part (one gait
// profile per player, the per-player staged scales and width ratios), then `World::install` with
// this data, then any number of `World::step`. Both calls are declared with `World`.
#pragma once

#include <memory>

#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_sim::disc {

// Never changed after the build; shared by the builder's `Disc` and every world that installed it.
struct Data {
  // Plans, variants, regions and hand tracks filled; `scales` and `width_ratios` empty.
  brevanto::Config staged;
  // Records and hand tables filled; no gait profiles.
  body::gait_select::GaitConfig gait;
  std::shared_ptr<const body::pose::Poses> poses;
  // Every step program a match runs.
  std::shared_ptr<const body::steps::StepTables> steps;
};

}  // namespace kovo_sim::disc

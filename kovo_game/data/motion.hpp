// The disc's motion data, read once at start and kept for the whole run: the staged scripts, the
// executable's move scripts, gait records and idle programs, every animation clip by name, the
// match's disc data with its fingerprint and the compiled channel programs.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/ordinary.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/channel_programs.hpp"
#include "kovo_matchdata/disc/disc.hpp"

namespace kovo_game::setup {

// The disc clip a simulation clip id shows, and whether it plays mirrored.
struct ClipName {
  std::string name;
  bool mirror = false;
};

// Engine resource, built once by the start-up and read-only afterwards. Matches share its clips
// and its disc data by handle; nothing is copied out of it.
struct GameClips {
  kovo_assets::timeline::ScriptBank bank;            // the staged scripts; clip indexes name its animations
  kovo_assets::scripts::MoveScripts move_scripts;    // the executable's move-script tables
  kovo_assets::gait::GaitData gait;                  // the executable's gait records
  kovo_assets::ordinary::OrdinaryPrograms ordinary;  // the executable's idle programs
  kovo_assets::clip::Clips clips;                    // every decoded clip, by disc animation name
  std::shared_ptr<const kovo_matchdata::disc::Disc> disc;  // what every match world installs
  channel::Programs programs;                              // the compiled channel playback programs
  std::vector<std::optional<ClipName>> names;              // per simulation clip id, the disc clip it shows

  // The clip of one of the required names (kovo_assets::clip::required), which the load checked.
  // Any other name is a bug in the caller: it throws kovo_base::Panic("loaded at start").
  [[nodiscard]] std::shared_ptr<const kovo_assets::clip::Clip> get(std::string_view name) const;
  // Any clip of the disc by name (a staged pose's, a move's); null when the disc has none.
  [[nodiscard]] std::shared_ptr<const kovo_assets::clip::Clip> find(std::string_view name) const {
    return clips.get(name);
  }
  // The name entry of simulation clip `id`; null when it has none.
  [[nodiscard]] const ClipName* name_of(std::size_t id) const {
    return id < names.size() && names[id] ? &*names[id] : nullptr;
  }
};

// Reads all of it from the open disc image, in this order, and stops at the first failure with
// its error: the executable (read once, its bytes given to every reader of it), the move
// scripts, the gait records, the staged scripts, every clip, the poses with the player skeleton,
// the disc's own player and team tables, the disc data, the channel programs, the idle programs;
// then every required clip, the first one missing failing with
// "required gameplay clip \"<name>\" is missing". Readers' errors pass unchanged; the disc
// data's fingerprint is the one kovo_matchdata::disc::Disc::read gives for the same image.
[[nodiscard]] kovo_base::Result<GameClips> load_clips(kovo_assets::iso::Iso& iso);

}  // namespace kovo_game::setup

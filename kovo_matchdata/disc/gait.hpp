// The gait table from the disc: the executable's gait records turned into the simulation's, and
// the hand tables that tell which hand holds the ball on each frame of the clips the locomotion
// and the tricks show (a hand byte: bit 0 the left hand, bit 1 the right, from state bits 2 and 3).
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_sim/body/gait_select.hpp"

namespace kovo_matchdata::disc::gait {

// The selection form of one disc gait record: rows, category (word a), identity (word b), handling
// level (word c), stride (the distance), speed band (floats b and c), flags (word d). Where the
// record lives, the call and its program stay behind.
[[nodiscard]] kovo_sim::body::gait_select::GaitRecord selection_record(
    const kovo_assets::gait::GaitRecord& r);

// Records in disc order; hand lists of the staged animations the records with flag bit 1 name,
// of "dribble_stand_flair_5_r" and of every trick row's playback clip. No profiles.
[[nodiscard]] kovo_sim::body::gait_select::GaitConfig tables(
    const kovo_assets::clip::Clips& clips, const kovo_assets::timeline::ScriptBank& bank,
    const kovo_assets::scripts::MoveScripts& move_scripts, const kovo_assets::gait::GaitData& data);

// The clip a trick row plays: the first clip reference of its playback script whose clip exists;
// with `follow`, that entry's 0xF8 alternative when it names an existing clip. Lives as long as
// the move scripts.
[[nodiscard]] const kovo_assets::scripts::ClipTarget* trick_target(
    const kovo_assets::scripts::MoveScripts& move_scripts, const kovo_assets::clip::Clips& clips,
    std::uint16_t row, bool follow);

// The hand byte of every state word of a clip, mirrored when asked.
[[nodiscard]] std::vector<std::uint8_t> hand_bytes(const kovo_assets::clip::Clip& clip, bool mirrored);

}  // namespace kovo_matchdata::disc::gait

// The staged special moves from the disc: the script bank's variant table, court regions and the
// staged scripts the variants name, turned into the simulation's plans, then given the native
// playback of every actor track and the hand tracks of every animation a player role shows.
//
// Of a staged script the builder reads:
//   actor records    start frame, tick count (the record's parameter word); the actor's role
//                    (slot), position, facing in whole degrees, staged animation, speed in
//                    256ths of a frame per tick, end fraction (the signed word at payload 32)
//                    and its 16 trailing bytes (byte 0 keeps the position, byte 4 the facing,
//                    byte 6 cycles, byte 7 holds, byte 10 the start fraction)
//   command records  group (payload byte 33), number (payload u16 at 0), start frame, length
//                    (the parameter word) and the 36 argument bytes:
//                      group 0           a ball cue (the argument bytes are its payload)
//                      group 1 number 0  the replay window; 1, 2 the hold at a frame
//                      group 3 number 0  the end frame
//   actor curves     the keys on an actor's position and facing
// The console's finisher scripts give each finishing animation its spans, its total length (the
// delay before the shot) and the operand of its last 0x9B, which carries the finish's flags; a
// finisher whose script reaches its end marker is of kind 1, the only kind that finishes a move.
//
// Every failure is a one-line text; the disc-data build stops at the first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "kovo_assets/anim_scripts/finishers.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"

namespace kovo_matchdata::disc::staged {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

// --- Plans ---
// The configuration of every staged script the variant table names: variants, regions and one
// plan per named script in ascending id order, with finish tracks and shot cues; checked with
// the configuration's own check. "missing staged script" when a variant names no script.
[[nodiscard]] Result<kovo_sim::brevanto::Config> config(const kovo_assets::timeline::ScriptBank& bank);
// One staged script as a plan without finishers or native playback (cannot fail).
[[nodiscard]] kovo_sim::brevanto::SequencePlan plan(const kovo_assets::timeline::Timeline& script,
                                                    std::uint32_t number);
// The plan's end frame, hold and replay window from the script's command records.
struct Controls {
  std::optional<std::uint32_t> end_frame;
  std::optional<kovo_sim::brevanto::Hold> hold;
  std::optional<kovo_sim::brevanto::Rerun> rerun;
  bool operator==(const Controls&) const = default;
};
[[nodiscard]] Controls controls(const kovo_assets::timeline::Timeline& script, std::uint32_t frames);
// For each held ball cue whose source role shows a finishing animation with a finisher of kind 1:
// a finish track, and a shot cue after the finisher's delay when that still lies in the plan.
void add_finishers(kovo_sim::brevanto::SequencePlan& plan,
                   std::span<const kovo_assets::scripts::Finisher> finishers);

// --- Clip data ---
// The native playback of every actor track of the plan.
[[nodiscard]] Result<void> attach_playback(kovo_sim::brevanto::SequencePlan& plan,
                                           const kovo_assets::timeline::ScriptBank& bank,
                                           const kovo_assets::clip::Clips& clips);
// Playback for every plan, then one hand track per staged animation shown by roles 0..5, then the
// configuration's check.
[[nodiscard]] Result<void> attach_hands(kovo_sim::brevanto::Config& config,
                                        const kovo_assets::timeline::ScriptBank& bank,
                                        const kovo_assets::clip::Clips& clips,
                                        std::span<const kovo_assets::qwml::Bone> skeleton);

}  // namespace kovo_matchdata::disc::staged

// The default step tables: every row's program authored in "step_programs.txt" (embedded into
// this package at build time and read at every start), and the rows that have a native script
// compiled from the disc's own move scripts, with the authored program's events merged in.
//
// --- The text -----------------------------------------------------------------------------------
// Line by line; `#` at the start of a line or after white space begins a comment.
//
//   <table> <row> ["<disc animation name>"]     a row's header; its steps follow
//   <table> <row> ["<name>"] = <table> <row>    the row plays the other row's program
//   <kind> <field>=<value> ...                  one step
//   @<label>                                    names the pc of the next step
//   use <template> <param>=<value> ...          the template's steps, parameters substituted
//   template <name> <param>[=<default>] ...     starts a template; its lines up to
//   endtemplate                                 this one are stored, `$param` substituted on use
//   columns offsets=<f>,<f>,<f>,<f> flags=<n> mask=<n>   trick rows: the trick table's columns
//   toss forward=<f> up=<f> side=<f>                      trick rows 21..69: the toss offsets
//
// Values are integers (decimal or 0x hex, signed where the field is), floats, clips (a disc
// animation name, resolved to the lowest-numbered of the executable's animation records with that
// name, `#565` for a record number, `keep` for 0xFFFF) or labels (`@name`). Every row of every
// table needs a header; a row without steps has an empty program.
//
// Step kinds by name (kind number; named fields beside the generic a, b, c, first (c as f32),
// d, second (d), dw (d's bits), d8, d9, d10 (d's bytes), e0..e7):
//
//   mark 0 bits           release 1 bits        blend 2 clip left frame ticks
//   blend_pick 3 clip other frame ticks by=side|handed
//   cue4 4 (also `toss`, `follow`)             cue5 5, cue6 6, cue7 7
//   sweep 8 to ticks      play 9 to ticks speed  land 10 to    fly 11 to
//   jump 12 angle speed rise                     flag 13 (also face_opponent a=0, face_ball 5,
//                                                stop 7, follow_root 16, drift 27, side_fade 18)
//   nop 14                end 15                flight_flags 16 bits    vertical 17 first
//   launch 18 angle speed rise                  hop 19 first second     drag 20 first
//   takeoff 21 countdown (d's byte 8) and the aim request in e: aim_clip aim_clip2 (default:
//              0xFFFF) lead (-1..1) turn meet (ticks) frame forearm both
//   reach 22 first ahead (d's byte 8) frame (byte 9) cap (byte 10)
//   carry 23 first        face 24 angle
//   plant 25 sub keep rule bone_a bone_b        unplant 26
//   if_clip 27 clip to skip   if_hang 28 to skip   loop 29 frames speed   goto 30 to
//   every 31 n to         if_right 32 to        if_shown 33 to clips    if_asked 34 to
//
// Branches name labels: kinds 27 and 28 store `to` relative to the next step and `skip` as the
// steps from `to` to the skip label; the others store the label's pc.
//
// Messages name the line, and inside a row the table and row: "step programs line 812: move 14:
// unknown kind \"swep\"". A row without a header: "step programs: move 14 has no program".
//
// --- The disc's scripts -------------------------------------------------------------------------
// Trick rows 0..74 (their playback scripts in the move scripts), moves, jump shots, passes,
// catches and dives (their tables' native scripts) are compiled from the executable with
// playback::compile (variant 0). The mapping, frames tracked along the straight-line program with
// frame counts from the disc's poses:
//
//   playback op                     steps
//   Blend (fade n, frame f,         2: a n, b f, c_lo k, c_hi k' (k when none); index -1000 is
//   clip k, 0xF8 alternative k')       0xFFFF (keep)
//   Step t                          2 with a 0 to frame + 1 (record kept), then 8 to that frame
//                                   over t ticks
//   Move, timing 0 / 1 / 2 / 3      8 over `count` / 11 / 10 / 8 over 1 tick, to the target
//   PlayToEnd s                     9: a the clip's last frame, b ceil((last - frame) x s), c s's
//                                   bits; of length 0: 2 with a 0 to the last frame
//   Loop s                          29: a the clip's frame count, c s's bits
//   Marker 1, End                   15
//   other markers                   nothing
//
// Playback carries motion only: the authored program's steps of kinds 0, 1, 4..7, 12..14 and
// 16..26 go into the compiled motion, in their order, before the first motion step that reaches
// the frame at which the authored program runs them (the end when none does). The authored program
// is used whole when it branches (kinds 27, 28, 30..34), when the script does not compile or shows
// no clip, has a value its step field cannot hold (a frame past 255, a length past 65535, a clip
// past 65534), shows a clip without a frame count (or a left-hand alternative of another length),
// or comes to more than 255 steps. `build` names every such row with its reason (the rows without a
// native script are only authored and are not named).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/motion/playback.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/body/steps.hpp"

namespace kovo_matchdata::disc::steps {

using kovo_base::Result;
using kovo_sim::body::steps::Table;
using kovo_sim::body::trick::Program;

struct Row {
  Table table = Table::Trick;
  std::uint16_t row = 0;
  bool operator==(const Row&) const = default;
};

// The text embedded into the package.
[[nodiscard]] std::string_view shipped_text();
// A row as the messages name it: "move 14".
[[nodiscard]] std::string row_text(const Row& row);

// --- The text ---
struct Authored {
  kovo_sim::body::steps::Contents contents;
  // Per table and row, the line of the row's header.
  std::array<std::vector<std::uint32_t>, kovo_sim::body::steps::kTableCount> lines;
};
// Reads the text, resolving clip names through the executable's animation records.
[[nodiscard]] Result<Authored> load(std::string_view text,
                                    std::span<const kovo_assets::timeline::Animation> records);

// --- The compiler ---
// The frame count of an animation record, none without one.
using FrameCount = std::function<std::optional<std::uint32_t>(std::uint16_t record)>;
// The compiled program of a script with the authored program's events merged in; fails, saying
// why, when the authored program is to be used whole.
[[nodiscard]] Result<Program> compile(const kovo_assets::playback::Program& script, const Program& authored,
                                      const FrameCount& frames);
// The native script a row is compiled from, none for the rows only authored.
[[nodiscard]] std::optional<std::uint32_t> native_script(
    Table table, std::size_t row, const kovo_assets::scripts::MoveScripts& move_scripts);

// --- The tables ---
// A row with a native script that plays its authored program, and why its script did not compile.
struct Fallback {
  Row row;
  std::string reason;
  bool operator==(const Fallback&) const = default;
};
struct Built {
  std::shared_ptr<const kovo_sim::body::steps::StepTables> tables;
  std::vector<Row> from_disc;       // the rows compiled from the disc's scripts, in table order
  std::vector<Fallback> fallbacks;  // the rows whose script did not compile, in table order
};
// The authored text with the disc's scripts compiled in; fails with the loader's message.
[[nodiscard]] Result<Built> build(std::string_view text, kovo_assets::bytes::Bytes executable,
                                  std::span<const kovo_assets::timeline::Animation> records,
                                  const kovo_assets::scripts::MoveScripts& move_scripts,
                                  const kovo_sim::body::pose::Poses& poses);

}  // namespace kovo_matchdata::disc::steps

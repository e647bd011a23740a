// The disc data every match world needs, built once per process from the user's disc, with the
// fingerprint that netplay peers and the server compare: two programs that built their `Disc`
// from the same disc hold byte-identical digests.
//
// The fingerprint is SHA-256 over, in this order:
//   "Zentho Marlo disc data 1" and one zero byte;
//   five sections, each its label (ASCII, no terminator), its byte count (u64 little-endian) and
//   its bytes:
//     "poses"    the poses' canonical bytes (kovo_sim::body::pose::Poses::canonical)
//     "gait"     the gait table's canonical bytes (its snapshot encoding, no profiles)
//     "staged"   the staged configuration's "BVC" payload (no per-player values)
//     "players"  table_bytes of "/DATABASE/XDBPLYR.ADF"
//     "teams"    table_bytes of "/DATABASE/XDBTEAM.ADF"
//     "steps"    the step tables' canonical bytes (kovo_sim::body::steps::StepTables::canonical)
// Nothing of a match enters it. The preamble's text stays "... data 1" with the sixth section.
//
// table_bytes, little-endian: record count u32, field count u32, then record by record and field
// by field a String cell as its text's byte count u32 and the bytes (no text: count 0), any other
// cell as its 16-bit value u16.
//
// Building and installing return one-line texts; nothing here stops the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_matchdata/disc/steps.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_matchdata::disc {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

using Digest = std::array<std::uint8_t, 32>;

// The disc's own player and team records: no roster mod, no edits.
struct DiscTables {
  std::vector<kovo_assets::db::Player> players;
  std::vector<kovo_assets::db::Team> teams;
  bool operator==(const DiscTables&) const = default;
};

// What the build reads; everything but the poses is only borrowed for the call.
struct Sources {
  std::shared_ptr<const kovo_sim::body::pose::Poses> poses;  // taken over (see poses())
  std::span<const kovo_assets::qwml::Bone> skeleton;         // the player skeleton, for hand positions
  const kovo_assets::clip::Clips& clips;
  const kovo_assets::timeline::ScriptBank& bank;
  const kovo_assets::scripts::MoveScripts& move_scripts;
  const kovo_assets::gait::GaitData& gait;
  const kovo_assets::db::Table& players;  // "/DATABASE/XDBPLYR.ADF" as stored
  const kovo_assets::db::Table& teams;    // "/DATABASE/XDBTEAM.ADF" as stored
  kovo_assets::bytes::Bytes executable;   // "/SKPX_408.73": the move scripts compiled into steps
  std::string_view step_programs;         // the authored step programs: steps::shipped_text()
};

class Disc {
 public:
  DiscTables tables;
  std::shared_ptr<const kovo_sim::disc::Data> data;
  Digest digest{};
  // The step-table rows compiled from the disc's move scripts (the others play as authored), and
  // the rows with a native script that did not compile, each with its reason. What a match
  // install reports: steps_summary() and steps_fallback_lines().
  std::vector<steps::Row> steps_from_disc;
  std::vector<steps::Fallback> steps_fallbacks;

  // "step programs: 212 from the disc's move scripts, 360 authored (572 rows)" (kovo_matchdata
  // never prints: the program that installs the match logs it, and a line of steps_fallback_lines
  // per row whose script did not compile).
  [[nodiscard]] std::string steps_summary() const;
  // "step programs: move 17 plays its authored program: the authored program branches, ..."
  [[nodiscard]] std::vector<std::string> steps_fallback_lines() const;

  // Gait tables, step tables, staged plans, playback and hand tracks, the player and team records
  // and the fingerprint, stopping at the first failure: the step programs' loader messages, the
  // staged configuration's own messages as they are, those of the playback and hand tracks after
  // "staged brevantos: ", the tables' errors as their shown text.
  [[nodiscard]] static Result<Disc> build(const Sources& sources);

  // Everything `build` takes, read from the user's disc image, then `build`. Reads in this order
  // and stops at the first failure: the player skeleton and the executable (their errors after
  // "the disc's animations: "), the clip set, the poses over those (poses() below and its texts), the
  // staged script bank, the move scripts, the gait data (checked against KOVO_EXE_SHA256 when it
  // is set), the player and team tables. The executable is read once and the banks decoded once.
  // Every other failure is the reader's error unchanged. The image is only read from; nothing
  // read survives a failure.
  [[nodiscard]] static Result<Disc> read(kovo_assets::iso::Iso& image);

  // World::install with the shared data; call it after World::set_match_values and before the
  // first World::step.
  [[nodiscard]] Result<void> install(kovo_sim::World& world) const;
};

// The canonical bytes of one database table.
[[nodiscard]] Result<std::vector<std::uint8_t>> table_bytes(const kovo_assets::db::Table& table);

// --- The fingerprint ---
// Hands every byte of the fingerprint's input to `sink`, in order, in pieces. A table_bytes
// failure ends it with the error (the sink has then seen only part of the input).
using Sink = std::function<void(std::span<const std::uint8_t>)>;
[[nodiscard]] Result<void> fingerprint_input(const kovo_sim::disc::Data& data,
                                             const kovo_assets::db::Table& players,
                                             const kovo_assets::db::Table& teams, const Sink& sink);
// SHA-256 of fingerprint_input.
[[nodiscard]] Result<Digest> fingerprint(const kovo_sim::disc::Data& data,
                                         const kovo_assets::db::Table& players,
                                         const kovo_assets::db::Table& teams);

// --- Poses from the disc ---
// The player skeleton, the executable's animation records and the six banks into the one pose set
// every world shares. Fails with "the disc's animations: " and the error's text, or "the disc's
// player skeleton lacks its 22 bones".
[[nodiscard]] Result<kovo_sim::body::pose::Poses> poses(kovo_assets::iso::Iso& disc);
// The same with the skeleton already read.
[[nodiscard]] Result<kovo_sim::body::pose::Poses> poses(kovo_assets::iso::Iso& disc,
                                                        std::span<const kovo_assets::qwml::Bone> skeleton);
// The player skeleton as the poses read it: its error after "the disc's animations: ".
[[nodiscard]] Result<kovo_assets::qwml::Skeleton> pose_skeleton(kovo_assets::iso::Iso& disc);
// The same from what a reader of the whole disc holds anyway: the executable's bytes (for its
// animation records), the decoded clip set (its clips in load order, which is the banks' order)
// and the skeleton. Equal to the poses read from the banks whenever the clip set loads. Fails
// with "the disc's animations: " and the records' error, or the skeleton's text above.
[[nodiscard]] Result<kovo_sim::body::pose::Poses> poses(kovo_assets::bytes::Bytes executable,
                                                        const kovo_assets::clip::Clips& clips,
                                                        std::span<const kovo_assets::qwml::Bone> skeleton);

}  // namespace kovo_matchdata::disc

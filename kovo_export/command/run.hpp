// The characters command after its options are read: from the primary disc it writes, into the
// output folder, every chosen character's skinned model and portrait (on a pool of workers), the
// base, moves and (with all_anims) per-bank animation libraries, the GameCube discs' exports and
// the front-end art when asked, and last "catalog.json", which describes everything written.
//
//   models/vexo2/{record}.glb     portraits/vexo2/{record}.png
//   anims/vexo2/base.glb          anims/vexo2/moves.glb          anims/vexo2/{bank}.glb
//   catalog.json
//
// Warnings (optional data missing, a character or clip that failed) are collected in order, kept
// in the report and the catalogue. Those of a job that failed (a character not exported, of the
// primary disc or a GameCube one, or a GameCube disc that could not be exported) are also the
// report's failures: the run goes on and writes its catalogue, and `main` prints them as errors
// and exits 1. The run fails, with the text `main` prints, when the roster mod, the output
// folder, the disc, its player, team and move tables, skeleton or animation banks, a library
// file, the front-end art or the catalogue cannot be had; files written before stay.
//
// With an HD pack, a warning says how much of the GameCube edition's mapping table the pack maps
// by ("hires: the mapping table holds 7 of its 1015 rows: ..."); the catalogue's "hiresTable"
// says it with or without a pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_export/characters/hires.hpp"
#include "kovo_export/command/progress.hpp"
#include "kovo_export/files/out.hpp"

namespace kovo_export {

struct Options {
  std::string out;
  std::string iso;
  std::vector<std::string> only;  // empty: every character of every disc given
  std::optional<std::string> roster_db;
  std::optional<std::string> hires;
  std::optional<std::string> v3;
  std::optional<std::string> v1;
  std::size_t threads = 4;
  bool all_anims = false;
  bool no_ui = false;
};

struct Report {
  std::vector<std::string> warnings;
  // Positions in `warnings` of the jobs that failed, ascending.
  std::vector<std::size_t> failed;
  std::size_t characters = 0;
  std::size_t clips = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  float seconds = 0;
};

// The library files' armature scale: metres per skeleton unit, 0.30480003 (one step above the
// single nearest 0.3048).
[[nodiscard]] float library_scale();
inline constexpr float kLibraryRootLift = 4.05f;

[[nodiscard]] kovo_assets::Result<Report> characters(const Options& options, const hires::Hires& hires,
                                                     Progress& progress);

// The record positions to export: every one without `only`, else each id "vexo2:{n}" of `only`
// (digits with at most one leading '+', below `records`), in order, repeats kept.
[[nodiscard]] std::vector<std::size_t> work_list(std::span<const std::string> only, std::size_t records);

// One character: its model, then its portrait when the record's portrait number names a picture
// of `portraits`. Gives whether the portrait was written; the first failing step's error.
[[nodiscard]] kovo_assets::Result<bool> one_character(
    kovo_assets::iso::Iso& iso, const kovo_assets::player::Archives& archives, out::Out& out,
    const kovo_assets::db::Player& player, std::span<const kovo_assets::qwml::Bone> skeleton,
    const hires::Hires& hires, std::span<const std::optional<kovo_assets::ssh::Texture>> portraits);

}  // namespace kovo_export

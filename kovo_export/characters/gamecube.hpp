// The export of a sibling title's GameCube disc (--v3, --v1): every chosen character as a skinned
// model on the primary skeleton with a head-shot portrait, the title's animations baked onto the
// primary skeleton as animation libraries, and the disc's catalogue entries, handed back for
// catalog.json.
//
// Order of work: open the disc and its library; choose the characters (every roster entry, or
// those of --only, ASCII case ignored); the model workers; the libraries (measured on the first
// league player) and their files; the character, animation-set and team entries.
//
// Ends the disc (the run makes it one warning): the disc or library cannot be opened, no league
// player ("Kovo V1: no league player to measure the rig by", "V3: no league player to measure the
// rig by"), the measured characters do not assemble or rebind, the third title's rigs cannot be
// read, a library file cannot be written. Everything else is a warning and the work goes on:
//   "<id>: <error>"                  a character the workers could not export (or that threw)
//   "<id>: not exported: no worker could open the disc"
//   "<disc>: <error>"                a worker that could not open the disc
//   "Kovo V1 <bank>: <error>", "V3 <bank>: <error>"   a bank that cannot be read
//   "Kovo V1 <bank>: <n> animations left out"          per first-title bank
//   "V3: <n> animations left out (face, cloth and prop rigs, or undecoded)"   once, all banks
//   "Kovo V1 <bank>: <names> left out: no frames", "V3 <bank>: <names> left out: no frames"
//                                    animations of no frames (glTF has no animation without
//                                    keys), at most 8 names and the count of the others
// The character lines (the first two) are failures of the run: their positions in `warnings` are
// added to `failed`.
// A first-title bank decodes at most its file's length / 4 frames x bones in all, a frame of no
// bones counting as one (its entries may share one data block), a third-title bank at most
// kV3DecodeFactor per byte of its data (its names may share one record); the animations past
// that are left out and counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_export/files/json.hpp"
#include "kovo_export/files/model.hpp"
#include "kovo_export/files/out.hpp"

namespace kovo_export::gamecube {

struct GameExport {
  json::Value characters = json::Value::array();
  json::Value teams = json::Value::array();
  json::Value animation_sets = json::Value::array();
  json::Value clips = json::Value::object();
  json::Value game;
  std::size_t characters_written = 0;
  std::size_t clips_written = 0;
};

// `export` is the language's own word, hence the trailing underscore. The first form reads the
// GameCube settings from the environment (KOVO_V3_*; a malformed one is the disc's error).
[[nodiscard]] kovo_assets::Result<GameExport> export_(const std::string& disc,
                                                      std::span<const kovo_assets::qwml::Bone> skeleton,
                                                      out::Out& out, std::span<const std::string> only,
                                                      bool all_anims, std::size_t threads,
                                                      std::vector<std::string>& warnings,
                                                      std::vector<std::size_t>* failed = nullptr);
[[nodiscard]] kovo_assets::Result<GameExport> export_(const std::string& disc,
                                                      std::span<const kovo_assets::qwml::Bone> skeleton,
                                                      out::Out& out, std::span<const std::string> only,
                                                      bool all_anims, std::size_t threads,
                                                      std::vector<std::string>& warnings,
                                                      const kovo_assets::gc_character::Settings& settings,
                                                      std::vector<std::size_t>* failed = nullptr);

// "tovani": the exporter's word for the third title's guest characters, their library and their
// source skeleton.
inline constexpr std::string_view kGuestWord = "tovani";
// The third title's root paths are in the primary banks' units times this (bits 0x3EA6C677).
inline constexpr float kRootScale = 0.32573292f;
inline constexpr float kLibraryScale = 0.30480003f;
// A third-title bank decodes at most this many frames x bones per byte of its unpacked data.
inline constexpr std::uint64_t kV3DecodeFactor = 4;
inline constexpr std::uint32_t kPortraitSize = 128;

// ---- Models ----

// One character whose model was written.
struct ModelResult {
  std::string id;
  float height_in = 0;
  std::string source_skeleton;
  bool portrait = false;
};

// The rebound character as the neutral model: joints of the primary skeleton (the root raised by
// the root height), one material per texture and the fallback "-" after them, one primitive per
// mesh with triangles, and metres per model unit so that it stands at `height_in`.
[[nodiscard]] model::Character to_model(const kovo_assets::canonical::Rebound& rebound,
                                        const kovo_assets::gc_character::CharacterInfo& entry,
                                        std::string_view source_skeleton, float height_in);
// The 128 x 128 head shot as PNG; none without bones named exactly "Neck" and "Head" or when it
// covers no pixel.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> portrait(
    const kovo_assets::canonical::Rebound& rebound);
// "v1gc" for the first title; else "v3gc" for a skeleton of at least 22 bones, "tovani" below.
[[nodiscard]] std::string source_skeleton(const kovo_assets::gc_character::Library& library,
                                          std::size_t bones);

struct Models {
  std::mutex mutex;
  std::vector<std::string> warnings;
  std::vector<std::size_t> failed;  // positions in `warnings` of the characters' lines
  std::mutex results_mutex;
  std::vector<ModelResult> results;
};
// min(max(threads, 1), max(entries, 1)) workers, each with its own disc handle, taking entries by
// one shared counter; writes "models/<title>/<key>.glb" and "portraits/<title>/<key>.png". An
// entry no worker took (none could open the disc) gets its own line. The lines of workers that
// could not open the disc come first, then the entries' lines in entry order.
void models(std::span<const kovo_assets::gc_character::CharacterInfo* const> chosen, std::size_t threads,
            std::atomic<std::size_t>& counter, const kovo_assets::gc_character::Library& library,
            const std::string& disc, std::span<const kovo_assets::qwml::Bone> skeleton, float stock_units,
            out::Out& out, std::string_view title, Models& into);

// ---- Animation libraries ----

struct Lib {
  std::string file;
  std::string key;
  std::vector<model::Clip> clips;
  std::string name;
  // Clip names lowered in ASCII.
  std::set<std::string> seen;

  // "anims/<title>/<name>.glb", keyed by the title.
  [[nodiscard]] static Lib make(std::string_view title, std::string_view name);
  // The first clip of a name (ASCII case ignored) stays; a later one is dropped.
  void add(model::Clip clip);
  // Which of its clips plays each role: the pose roles (with the fallback candidates), "jog",
  // then "celebrate" and "outro" (always present).
  [[nodiscard]] json::Value roles() const;
};

// A baked animation as a clip at 30 frames a second: its rotation tracks (tracks without keys
// are left out), and the root path on joint 0 when it has a key.
[[nodiscard]] model::Clip clip_of(std::string name, const kovo_assets::canonical::Baked& baked,
                                  std::uint32_t frames);

// The title's libraries in their order: "base" and "front" for the first title (each only when
// its bank reads); "base", the guest's "tovani" and, with all_anims, "intro" and "judges" for the
// third.
[[nodiscard]] kovo_assets::Result<std::vector<Lib>> libraries(
    kovo_assets::gcdisc::GcDisc& disc, const kovo_assets::gc_character::Library& library,
    std::span<const kovo_assets::qwml::Bone> skeleton, bool all_anims,
    const std::optional<kovo_assets::gc_character::Guest>& guest, std::vector<std::string>& warnings);
// Writes every library (one without clips too) and sets each clip's entry "<key>:<name>" in
// `clips` (a later one replacing an earlier in its place); gives the clips written.
[[nodiscard]] kovo_assets::Result<std::size_t> write_libraries(
    const std::vector<Lib>& libraries, std::span<const kovo_assets::qwml::Bone> skeleton, out::Out& out,
    json::Value& clips);

// ---- Catalogue entries ----

[[nodiscard]] json::Value character_entry(const kovo_assets::gc_character::CharacterInfo& entry,
                                          const ModelResult& result,
                                          std::span<const kovo_assets::gc_character::TeamInfo> teams,
                                          std::string_view title,
                                          const std::optional<std::string>& guest_team);
[[nodiscard]] json::Value animation_set(const kovo_assets::gc_character::CharacterInfo& entry,
                                        const ModelResult& result, const Lib& library,
                                        std::string_view title);
[[nodiscard]] json::Value team_entries(std::span<const kovo_assets::gc_character::TeamInfo> teams,
                                       std::string_view title);
// Keys in ascending number order, written in decimal.
[[nodiscard]] json::Value numbered_texts(const std::map<std::size_t, std::string>& texts);
// The model height in inches to one decimal, half away from zero, in single precision.
[[nodiscard]] float tenths(float inches);

}  // namespace kovo_export::gamecube

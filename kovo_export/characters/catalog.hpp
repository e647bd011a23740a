// The pieces of "catalog.json", the index of one characters run for outside tools: the record of
// each character, team, move, move script, animation clip and animation set, the options an
// outside editor needs to read the character fields, and the clip sets of the two shared
// animation libraries. The run (run.hpp) builds the object from them and writes it last.
//
// Top-level keys, in order: "version", "generated", "roster", "hires", "hiresTable", "games",
// "skeletons", "teams", "moves", "scripts", "animationSets", "clips", "characters", "options",
// "rules", "ui", "warnings". Ids are "vexo2:{position}" with a record's place in its table. Every function
// here is a pure function of its inputs and cannot fail; missing inputs only empty or null their parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/art/hires.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_export/characters/anims.hpp"
#include "kovo_export/files/json.hpp"
#include "kovo_export/files/model.hpp"
#include "kovo_sim/body/gait_select.hpp"

namespace kovo_export {

// The fixed role table of the base set and the animation sets: role -> clip, 17 rows.
struct Role {
  std::string_view role;
  std::string_view clip;
};
extern const std::array<Role, 17> kPoseRoles;
// The celebrations and the outros a set lists (the client's required clips of those groups).
using kovo_assets::clip::kCelebrations;
using kovo_assets::clip::kOutros;
// The gait roles and the request each asks for (speed bit, with 1 without and 2 with the ball).
struct GaitRole {
  std::string_view role;
  std::uint32_t request;
};
extern const std::array<GaitRole, 6> kGaitRoles;

inline constexpr std::string_view kBaseLibrary = "anims/vexo2/base.glb";
inline constexpr std::string_view kMovesLibrary = "anims/vexo2/moves.glb";

using ClipIndex = std::map<std::string, std::size_t, std::less<>>;
using RowClips = std::span<const kovo_assets::timeline::Animation>;

// ---- characters ----
// The 25 look and rating fields of a player record, as it stores them.
void fields(json::Stream& out, const kovo_assets::db::Player& player);
// "created" for team 37, else by record: below 145 "league", to 157 "zentho", to 183 "legend",
// then "generic".
[[nodiscard]] std::string_view kind(const kovo_assets::db::Player& player);
// The vocabulary of the fields; `art` is the front-end art summary (null without it), whose
// "accessories" entry gives each accessory slot's number of choices.
[[nodiscard]] json::Value options(const json::Value& art);

// Which clips a character plays in each role, with every gait record his profile can get; a
// clip counts as present when its base (without "@mirror") is in `clip_index`. The row of a gait
// record is its first animation row.
[[nodiscard]] json::Value animation_set(const kovo_assets::db::Player& player, std::string_view id,
                                        std::span<const kovo_sim::body::gait_select::GaitRecord> gaits,
                                        std::optional<RowClips> row_clips, const ClipIndex& clip_index);

// The clip names of a row's playback script whose base is a clip of the banks, in the script's
// order, each once ("@mirror" when its record is linked); each is added to `moves_set`.
[[nodiscard]] json::Value script_clips(const kovo_assets::scripts::MoveScripts* scripts,
                                       std::uint8_t category, std::size_t row, const anims::Banks& banks,
                                       std::set<std::string>& moves_set);

// The "moves" and "moveScripts" objects of a character, by slot group (layups, dunks, tricks):
// per move slot a move row or -1, and a script number or none (null).
struct MoveSlots {
  std::array<std::vector<std::int64_t>, 3> rows;
  std::array<std::vector<std::optional<std::uint16_t>>, 3> scripts;
};
[[nodiscard]] MoveSlots move_slots(const kovo_assets::db::Player& player,
                                   std::span<const kovo_assets::db::Move> moves,
                                   const kovo_assets::scripts::MoveScripts* scripts);

struct CharacterFacts {
  std::size_t teams = 0;                   // the number of team records
  bool written = false;                    // the model was written by this run
  bool portrait = false;                   // the portrait was written by this run
  std::optional<std::int32_t> base_total;  // the roster rules' rating total, when known
};
// Written straight into `out` (every character has one; a Value of it would be built only to be
// written).
void character_record(json::Stream& out, const kovo_assets::db::Player& player, const CharacterFacts& facts,
                      std::span<const kovo_assets::db::Move> moves,
                      const kovo_assets::scripts::MoveScripts* scripts);

// ---- the rest ----
[[nodiscard]] json::Value game_record();
// How much of the GameCube edition's HD mapping table the run maps by: "rows", "fullRows" and
// "files", one {"file", "rows", "fullRows"} per disc file the whole table maps pictures of.
// "hires" says a pack was in force; this says which of its pictures could be used at all.
[[nodiscard]] json::Value hires_table(const kovo_assets::hires::Coverage& coverage);
[[nodiscard]] json::Value skeleton_record(std::span<const kovo_assets::qwml::Bone> bones);
[[nodiscard]] json::Value team_record(const kovo_assets::db::Team& team);
[[nodiscard]] json::Value move_record(const kovo_assets::db::Move& move,
                                      const kovo_assets::scripts::MoveScripts* scripts,
                                      const anims::Banks& banks, std::set<std::string>& moves_set);
// "layups", "dunks", "tricks": one record per row of each category's script table.
[[nodiscard]] json::Value script_records(const kovo_assets::scripts::MoveScripts* scripts,
                                         const anims::Banks& banks, std::set<std::string>& moves_set);
// The clip's entry: the library file that first held it, its bank, frames and seconds.
[[nodiscard]] json::Value clip_record(const model::Clip& clip, std::string_view file,
                                      const anims::Banks& banks);
// (frames - 1, or 0 for no frame) / fps in single precision; null when that is not finite.
[[nodiscard]] json::Value seconds(std::uint32_t frames, float fps);

// The base library's clips: the pose, celebration and outro clips, then both rows of every gait
// record that name a clip (with "@mirror" for a linked row); names whose base no bank holds are
// dropped.
[[nodiscard]] std::set<std::string> base_set(std::span<const kovo_sim::body::gait_select::GaitRecord> gaits,
                                             std::optional<RowClips> row_clips, const anims::Banks& banks);

}  // namespace kovo_export

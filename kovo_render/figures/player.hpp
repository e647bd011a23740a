// Player figures: everything one figure needs, gathered from the disc (`PlayerAssets`), and the
// spawn that turns it into a live skinned figure: a root, one entity per skeleton bone, one per
// drawn mesh, the Rig the animators pose and the figure's shadow source.
//
// Loading reads the disc and may fail (on the loading path, never per frame); spawning never
// fails: a texture slot without a picture draws grey (one warning per slot and spawn), a mesh
// whose joints do not cover its vertices is drawn rigid.
//
// Hands are separate meshes, one per hand shape; show_hands shows exactly the shapes asked for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/gamecube/gc_discs.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_render::player {

using kovo_assets::db::Player;
using kovo_assets::qwml::Bone;
using kovo_assets::ssh::Texture;

inline constexpr std::string_view kRefereeArchive = "/XF/XF000002";
inline constexpr std::size_t kRefereeModel = 929;
inline constexpr std::size_t kRefereeSheet = 930;

// What to dress: the record and the further arguments of the look dresser. The look selector
// (0 or 1) is the second-kit flag; it also picks a GameCube character's look.
struct Choice {
  Player record;
  std::uint8_t look = 0;
  std::optional<std::size_t> kit_team;
  std::uint32_t shorts_pick = 0;
};

// Where GameCube characters come from: the roster's assignment of a record, whether a disc of an
// id's title is registered, and the assembled character. The defaults ask the active roster and
// the process-wide GameCube disc registry.
struct CharacterSource {
  std::function<std::optional<std::string>(const Player&)> model;
  std::function<bool(std::string_view id)> has;
  std::function<kovo_assets::Result<std::shared_ptr<const kovo_assets::gc_discs::Loaded>>(
      std::string_view id, std::uint8_t look, std::span<const Bone> skeleton)>
      load;

  [[nodiscard]] static CharacterSource registry();
};

struct PlayerAssets {
  std::string name;
  std::vector<kovo_assets::qwml::Model> models;  // at least one
  std::vector<Bone> skeleton;
  std::vector<std::string> groups;  // mesh groups shown besides the default ones
  std::optional<std::array<float, 3>> body_scale;
  std::optional<std::array<float, 3>> head;
  std::map<std::string, Texture> textures;
  float scale = 1.0f;

  // The primary skeleton, then the GameCube character the roster assigns (when its disc is
  // registered and it loads), else the dressed look. The readers' errors end the load.
  [[nodiscard]] static kovo_assets::Result<PlayerAssets> load(
      kovo_assets::iso::Iso& iso, const Choice& choice,
      const CharacterSource& source = CharacterSource::registry());
  // Entries 929 (model) and 930 (sheet) of /XF/XF000002 with the primary skeleton.
  [[nodiscard]] static kovo_assets::Result<PlayerAssets> referee(kovo_assets::iso::Iso& iso);
  // The figure of a GameCube character, when the record is drawn as one; a character that fails
  // to load is a warning and none.
  [[nodiscard]] static std::optional<PlayerAssets> gamecube(
      const Player& record, std::uint8_t look, std::span<const Bone> skeleton,
      const CharacterSource& source = CharacterSource::registry());
  // The assets of a loaded character (step 4 of gamecube).
  [[nodiscard]] static PlayerAssets from_character(const Player& record,
                                                   const kovo_assets::gc_discs::Loaded& character);

  // The height of the figure's origin above the ground: the first model's lowest y times the
  // scale, negated; 0 without a bounding box.
  [[nodiscard]] float hip_height() const;
  // y / x of the body scale (x, y, z) when 0 < x < y, else 1: widens hips and shoulders.
  [[nodiscard]] float width_factor() const;
};

[[nodiscard]] float width_factor(const std::optional<std::array<float, 3>>& body_scale);

// --- Hands ---------------------------------------------------------------------------------------
// The twelve hand shapes, named after the mesh groups that carry them.
enum class HandPose : std::uint8_t {
  RightFist = 0,
  RightThrough = 1,
  RightPoint = 2,
  RightRelax = 3,
  RightHang = 4,
  RightStress = 5,
  LeftFist = 6,
  LeftThrough = 7,
  LeftPoint = 8,
  LeftRelax = 9,
  LeftHang = 10,
  LeftStress = 11,
};

// The shape of a mesh group name, matched exactly ("ARfist" .. "ALstress").
[[nodiscard]] std::optional<HandPose> hand_pose(std::string_view group);

// Of `children`, shows the hand meshes whose shape is `a` or `b` and hides the others, writing a
// visibility only where it changes.
void show_hands(engine::World& world, std::span<const engine::Entity> children, HandPose a, HandPose b);

// --- Spawning ------------------------------------------------------------------------------------
inline constexpr float kRoughness = 0.85f;
// The colour of a mesh without a picture (sRGB).
inline constexpr std::array<float, 3> kUntextured = {0.35f, 0.35f, 0.38f};

struct Stores {
  engine::Assets<engine::Mesh>& meshes;
  engine::Assets<engine::StandardMaterial>& materials;
  engine::Assets<engine::Image>& images;
  engine::Assets<engine::SkinnedMeshInverseBindposes>& inverse_bindposes;
};

// Whether a mesh of group `group` is drawn for these assets.
[[nodiscard]] bool drawn(const PlayerAssets& assets, const std::optional<std::string>& group);

// Spawns the figure (through `commands`) at `placement`, its scale times the assets' scale;
// returns the root.
engine::Entity spawn(engine::Commands commands, const PlayerAssets& assets,
                     const engine::Transform& placement, Stores stores);

}  // namespace kovo_render::player

// Rebinding an imported GameCube character onto the primary disc's 22-bone player skeleton, so
// that the primary disc's animations drive it: the primary bones keep their rotations and move to
// where the imported character has the matching joints, every vertex and skin weight is expressed
// against the primary bones, the model is scaled so that its root stands 4.05 units above its
// soles, and triangles are wound by their normals.
//
// Rotations: R[i] is a primary bone's rest world rotation, the Hamilton product of its parent's
// and its own local rotation (parent on the left), never normalised. "R applied to a vector" is
// the quaternion's rotation matrix as character::pose_from_locals builds a bone's local matrix
// (the unnormalised form of kovo_assets/gamecube/gc_character/character.cpp's rotation columns, times the
// vector, column by column); "R^-1 applied" is that matrix's transpose. For an unnormalised quaternion the
// transpose is not the true inverse; the rebound bones are built with the same matrix, so the
// two agree with each other.
//
// Failures (format kind, the character's id first), checked in this order:
//   "{}: only {} of Vexo. 2's body bones"   fewer than 8 primary bones matched by name
//   "{}: no root or thighs"                  the root unmatched and "LThigh" or "RThigh" missing
//   "{}: no vertices"                        no mesh position with a y that is a number
//   "{}: root at the soles"                  the root 0.001 units or less above the lowest vertex
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/retarget.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/anim.hpp"

namespace kovo_assets::canonical {

// The body bones that imported skeletons are matched by (ASCII case ignored, equal lengths).
inline constexpr std::array<std::string_view, 22> kBodyBones = {
    "Root",        "LThigh",     "LLowLeg",  "LFoot",      "LToe",        "RThigh",    "RLowLeg", "RFoot",
    "RToe",        "LowerTorso", "MidTorso", "UpperTorso", "LCollarBone", "LUpperArm", "LLowArm", "LHand",
    "RCollarBone", "RUpperArm",  "RLowArm",  "RHand",      "Neck",        "Head"};
// How far above the soles the rebound root stands, in the primary skeleton's units.
inline constexpr float kRootHeight = 4.05f;

struct Rebound {
  // Copies of the input's id, name, textures, notes and height; new bones and meshes.
  character::Character character;
  // The primary bones matched by name.
  std::size_t matched = 0;
  // From the imported character's units to the primary skeleton's.
  float scale = 0;
  // The primary root's y minus the lowest y of the rebound positions.
  float root_height = 0;
  // The highest minus the lowest y of the rebound positions.
  float model_height = 0;
};

// The character rebound onto `primary` (the primary disc's player skeleton, root first). The
// input is not changed; the second form takes it to reuse its textures.
[[nodiscard]] Result<Rebound> rebind(const character::Character& imported,
                                     std::span<const qwml::Bone> primary);
[[nodiscard]] Result<Rebound> rebind(character::Character&& imported, std::span<const qwml::Bone> primary);

// One vertex's skin: its four (index, weight) pairs with weight > 0, a repeated index adding its
// weight to the first, sorted by weight (largest first, equal weights in slot order); empty slots
// are (0, 0), and a vertex with no weight at all is bound wholly (1.0) to bone 0. Not normalised.
struct Skin {
  std::array<std::uint16_t, 4> joints{};
  std::array<float, 4> weights{};
  friend bool operator==(const Skin&, const Skin&) = default;
};
[[nodiscard]] Skin merge(const std::array<std::uint16_t, 4>& joints, const std::array<float, 4>& weights);

// The triangle list with every whole triangle whose face normal points against the sum of its
// vertex normals turned (second and third index swapped). Unchanged unless there are as many
// normals as positions and at least three indices; triangles with an index past the vertices and
// a last partial triangle are left as they are.
[[nodiscard]] std::vector<std::uint32_t> wound_by_normals(std::span<const std::array<float, 3>> positions,
                                                          std::span<const std::array<float, 3>> normals,
                                                          std::span<const std::uint32_t> indices);

// The nearest matched descendant of an unmatched primary bone: among its children in list order,
// a matched child at its rest distance, or an unmatched body-bone child searched the same way
// (its distance added); the search stops at matched children, and only children listed after
// their parent count. Ties keep the earlier. None when nothing is found.
struct Descendant {
  std::size_t bone = 0;
  float distance = 0;
};
[[nodiscard]] std::optional<Descendant> descendant(std::span<const qwml::Bone> primary,
                                                   std::span<const std::array<float, 3>> rest,
                                                   std::span<const std::optional<std::size_t>> matches,
                                                   std::size_t bone);

// ---- Baking a sibling rig's animations onto the primary skeleton ----
// A baker is set up once per source rig and target skeleton, then bakes any number of decoded
// animations (read only, from any thread). Every source frame becomes exactly one key; nothing is
// resampled and no sign continuity is enforced between frames.

// One bake: a rotation track for each baked target bone (its index, one quaternion per frame),
// in ascending bone order, and the root positions scaled into the target's units.
struct Baked {
  std::vector<std::pair<std::size_t, std::vector<kovo_base::vec::Quat>>> tracks;
  std::vector<std::array<float, 3>> root;
};

class Baker {
 public:
  // `measure` is the source figure's height in its own units: root positions are scaled by
  // 4.05 / measure, or by 1 when the measure is 0.001 or less or not a number. The baked bones
  // are the target's bones named (ASCII case ignored) as one of the 22 body bones.
  Baker(std::span<const qwml::Bone> source, std::span<const qwml::Bone> target, float measure);

  // Each frame starts from the source's rest rotations; channel k sets the local rotation of
  // source bone `bones[k]` (a later channel for a bone wins, a bone past the rig is skipped),
  // over the first min(channels, the frame's quaternions) channels.
  [[nodiscard]] Baked bake(const anim::Rotations& rotations,
                           std::optional<std::span<const std::array<float, 3>>> root = std::nullopt) const;

  [[nodiscard]] const retarget::Retarget& retargeting() const { return retarget_; }
  [[nodiscard]] const std::vector<std::size_t>& keep() const { return keep_; }
  [[nodiscard]] float scale() const { return scale_; }

 private:
  retarget::Retarget retarget_;
  std::vector<kovo_base::vec::Quat> rest_;
  std::vector<std::size_t> keep_;
  std::size_t source_count_ = 0;
  float scale_ = 1;
};

}  // namespace kovo_assets::canonical

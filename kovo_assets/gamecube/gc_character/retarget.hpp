// Carrying a pose of a sibling title's rig over to the primary skeleton: every target bone turns
// in world space the way its counterpart turns away from the source's rest pose. Only rotations
// move; each target bone keeps its own rest scale and translation, so the target's proportions
// never change.
//
// Counterparts: the first source bone whose name equals the target's ignoring ASCII letter case;
// failing that, a target lip bone ("LLowerLip", "RLowerLip", "LUpperLip", "RUpperLip") follows the
// source's "lowerlipL", "lowerlipR", "upperlipL", "upperlipR" (one way only).
//
// Quaternions are (x, y, z, w) with Hamilton products (kovo_base::vec::multiply), unnormalised
// except for each result rotation. A parent index that does not come before its child is taken
// as no parent, in both skeletons, so nothing is read before it is computed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/vec.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::retarget {

using kovo_base::vec::Quat;

class Retarget {
 public:
  // Never fails; keeps copies of what it needs, so the skeletons need not outlive it.
  Retarget(std::span<const qwml::Bone> source, std::span<const qwml::Bone> target);

  // One local transform per target bone, in target order, from the local rotation of each
  // source bone (`rotations[i]` for source bone i; a counterpart at or past the end counts as
  // none). Every rotation has unit length; one of length 1e-12 or less becomes (0, 0, 0, 1).
  [[nodiscard]] std::vector<character::Local> pose(std::span<const Quat> rotations) const;
  // The same into `into.bones`, reusing the vectors' room: a run of frames allocates nothing
  // after the first.
  struct Scratch {
    std::vector<character::Local> bones;
    std::vector<Quat> source_world;
    std::vector<Quat> world;
  };
  void pose(std::span<const Quat> rotations, Scratch& into) const;

  // ---- the set-up (read only) ----
  [[nodiscard]] const std::vector<std::optional<std::size_t>>& source_of() const { return source_of_; }
  [[nodiscard]] const std::vector<std::optional<std::size_t>>& source_parents() const {
    return source_parents_;
  }
  [[nodiscard]] const std::vector<std::optional<std::size_t>>& target_parents() const {
    return target_parents_;
  }
  [[nodiscard]] const std::vector<Quat>& source_rest_world() const { return source_rest_world_; }
  [[nodiscard]] const std::vector<Quat>& target_rest_world() const { return target_rest_world_; }
  [[nodiscard]] const std::vector<character::Local>& target_rest() const { return target_rest_; }

 private:
  std::vector<std::optional<std::size_t>> source_of_;
  std::vector<std::optional<std::size_t>> source_parents_;
  std::vector<std::optional<std::size_t>> target_parents_;
  std::vector<Quat> source_rest_world_;
  std::vector<Quat> target_rest_world_;
  std::vector<character::Local> target_rest_;
};

// q / |q|, or (0, 0, 0, 1) when |q| is 1e-12 or less; the length is sqrt(((x² + y²) + z²) + w²).
[[nodiscard]] Quat normalised_or_identity(const Quat& q);

}  // namespace kovo_assets::retarget

/*
 * Carries a pose from one skeleton to another whose rest rotations may differ. The constructor
 * pairs target bones with source bones by name and works out both rigs' rest rotations in world
 * space. pose then accumulates the source rotations into world space, applies each bone's turn
 * away from rest to its target bone, and converts back to local rotations. Parents are handled
 * before their children throughout, so one forward pass over each rig is enough.
 */
#include "kovo_assets/gamecube/gc_character/retarget.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/text.hpp"

namespace kovo_assets::retarget {

namespace {

using kovo_base::vec::conjugate;
using kovo_base::vec::multiply;

// The primary skeleton's lip bones and the sibling rigs' names for them.
constexpr std::array<std::array<std::string_view, 2>, 4> kLipAliases = {{
    {"LLowerLip", "lowerlipL"},
    {"RLowerLip", "lowerlipR"},
    {"LUpperLip", "upperlipL"},
    {"RUpperLip", "upperlipR"},
}};

std::optional<std::size_t> first_named(std::span<const qwml::Bone> bones, std::string_view name) {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (kovo_base::equal_ignoring_ascii_case(bones[i].name, name)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> counterpart(std::span<const qwml::Bone> source, std::string_view name) {
  // The bone's own name wins over the alias, and aliases are tried only from the target's spelling
  // to the source's.
  if (auto same = first_named(source, name)) return same;
  for (const auto& [target_name, source_name] : kLipAliases) {
    if (kovo_base::equal_ignoring_ascii_case(name, target_name)) return first_named(source, source_name);
  }
  return std::nullopt;
}

// A bone's parent when it comes before the bone.
std::optional<std::size_t> earlier_parent(const qwml::Bone& bone, std::size_t index) {
  // A parent index at or after the bone makes it a root, which rules out cycles and reads of world
  // rotations not yet computed.
  if (bone.parent && *bone.parent < index) return bone.parent;
  return std::nullopt;
}

std::vector<std::optional<std::size_t>> parents_of(std::span<const qwml::Bone> bones) {
  std::vector<std::optional<std::size_t>> parents(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) parents[i] = earlier_parent(bones[i], i);
  return parents;
}

std::vector<Quat> rest_world(std::span<const qwml::Bone> bones,
                             const std::vector<std::optional<std::size_t>>& parents) {
  std::vector<Quat> world(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    world[i] = parents[i] ? multiply(world[*parents[i]], bones[i].rotation) : bones[i].rotation;
  }
  return world;
}

}  // namespace

Quat normalised_or_identity(const Quat& q) {
  const float length = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
  // Written as a negated comparison so that a NaN length also gives the identity.
  if (!(length > 1e-12f)) return kovo_base::vec::kIdentity;
  return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

Retarget::Retarget(std::span<const qwml::Bone> source, std::span<const qwml::Bone> target)
    : source_parents_(parents_of(source)), target_parents_(parents_of(target)) {
  source_of_.reserve(target.size());
  target_rest_.reserve(target.size());
  for (const qwml::Bone& bone : target) {
    // Both lists grow in step, one entry per target bone; an empty source_of_ entry marks a bone
    // without a counterpart.
    source_of_.push_back(counterpart(source, bone.name));
    target_rest_.push_back({bone.rotation, bone.scale, bone.translation});
  }
  source_rest_world_ = rest_world(source, source_parents_);
  target_rest_world_ = rest_world(target, target_parents_);
}

std::vector<character::Local> Retarget::pose(std::span<const Quat> rotations) const {
  Scratch scratch;
  pose(rotations, scratch);
  return std::move(scratch.bones);
}

void Retarget::pose(std::span<const Quat> rotations, Scratch& into) const {
  const std::size_t n = rotations.size();
  std::vector<Quat>& source_world = into.source_world;
  source_world.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Rotations beyond the source skeleton's bones count as roots.
    const std::optional<std::size_t> p = i < source_parents_.size() ? source_parents_[i] : std::nullopt;
    source_world[i] = p ? multiply(source_world[*p], rotations[i]) : rotations[i];
  }
  std::vector<character::Local>& result = into.bones;
  // Translations and scales stay at the target's rest values; only rotations are replaced below.
  result.assign(target_rest_.begin(), target_rest_.end());
  std::vector<Quat>& world = into.world;
  world.resize(target_rest_.size());
  for (std::size_t c = 0; c < target_rest_.size(); ++c) {
    const std::optional<std::size_t> parent = target_parents_[c];
    const Quat& rest = target_rest_[c].rotation;
    Quat turned;
    if (const auto g = source_of_[c]; g && *g < n) {
      // The inner product is the source bone's world turn away from rest. If it rests at 90
      // degrees about x and is posed at 120, the turn is 30, so a target bone resting at 10 about
      // x ends at 40.
      turned = multiply(multiply(source_world[*g], conjugate(source_rest_world_[*g])), target_rest_world_[c]);
    } else {
      // An unmatched bone, or one whose counterpart has no rotation in this pose, keeps its rest
      // rotation relative to its parent and so moves with it.
      turned = parent ? multiply(world[*parent], rest) : rest;
    }
    const Quat local = parent ? multiply(conjugate(world[*parent]), turned) : turned;
    // Children read this world rotation, so it must be stored before the loop reaches them.
    world[c] = turned;
    result[c].rotation = normalised_or_identity(local);
  }
}

}  // namespace kovo_assets::retarget

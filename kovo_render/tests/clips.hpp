// Clips and skeletons made in the tests: a clip of given key rotations per bone and an optional
// root track, and the standard 22-bone player skeleton.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/clip.hpp"

namespace kovo_render_test {

using Quat = kovo_assets::clip::Quat;
using Vec3 = kovo_assets::clip::Vec3;

// A clip whose bone b holds the rotations `keys.at(b)`, one per frame (every bone listed has
// as many frames as the first); `root` is the root track in bank units (the clip scales them).
inline std::shared_ptr<const kovo_assets::clip::Clip> make_clip(
    const std::map<std::size_t, std::vector<Quat>>& keys,
    std::optional<std::vector<Vec3>> root = std::nullopt,
    kovo_assets::clip::RotationSource source = kovo_assets::clip::RotationSource::Normalized) {
  auto clip = std::make_shared<kovo_assets::clip::Clip>();
  clip->name = "test";
  const std::size_t frames = keys.empty() ? 1 : keys.begin()->second.size();
  clip->rotations.frames.assign(frames, {});
  for (const auto& [bone, track] : keys) {
    clip->rotations.bones.push_back(static_cast<std::uint8_t>(bone));
    for (std::size_t f = 0; f < frames; ++f) clip->rotations.frames[f].push_back(track.at(f));
  }
  clip->root_track = std::move(root);
  clip->source = source;
  clip->index_bones();
  return clip;
}

inline constexpr std::array<const char*, 22> kStandardBones = {
    "Root",        "LThigh",     "LLowLeg",  "LFoot",      "LToe",        "RThigh",    "RLowLeg", "RFoot",
    "RToe",        "LowerTorso", "MidTorso", "UpperTorso", "LCollarBone", "LUpperArm", "LLowArm", "LHand",
    "RCollarBone", "RUpperArm",  "RLowArm",  "RHand",      "Neck",        "Head"};

// The standard skeleton: a chain up the body from the root, each bone one unit above its parent
// (legs and arms hang from their obvious parents), identity rotations, inverse binds that undo
// the bind pose's translation.
inline std::vector<kovo_assets::qwml::Bone> standard_skeleton(std::size_t extra = 0) {
  // Parents of the 22 standard bones.
  constexpr std::array<int, 22> parent = {-1, 0,  1,  2,  3,  0,  5,  6,  7,  0,  9,
                                          10, 11, 12, 13, 14, 11, 16, 17, 18, 11, 20};
  std::vector<kovo_assets::qwml::Bone> bones;
  std::vector<std::array<float, 3>> world;
  for (std::size_t i = 0; i < 22 + extra; ++i) {
    kovo_assets::qwml::Bone b;
    b.name = i < 22 ? kStandardBones[i] : "Extra" + std::to_string(i);
    const int p = i < 22 ? parent[i] : 21;
    if (p >= 0) b.parent = static_cast<std::size_t>(p);
    b.translation = i == 0 ? std::array<float, 3>{0, 4, 0} : std::array<float, 3>{0, 0.25f, 0};
    std::array<float, 3> w = b.translation;
    if (p >= 0) {
      for (int k = 0; k < 3; ++k) w[k] += world[static_cast<std::size_t>(p)][k];
    }
    world.push_back(w);
    b.inverse_bind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -w[0], -w[1], -w[2], 1};
    bones.push_back(b);
  }
  return bones;
}

}  // namespace kovo_render_test

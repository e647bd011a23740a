// A synthetic skeleton and a few small clips for the simulation's tests.
//
// The skeleton has the disc's 22-bone layout with lengths that are exact in binary, so placed rest
// positions are exact sums: the root stands 3 ft up; the spine (9, 10, 11), neck (20) and head (21)
// rise 0.5 ft each, so the neck base is at 4.5 ft and bone 20 at 5 ft; the hips (1, 5) sit at
// z = +-0.375 and 0.125 ft below the root with legs of two 1.375 ft segments (knee, ankle) and a
// toe; the collars (12, 16) sit at z = +-0.75 on the neck base, the shoulders (13, 17) 0.5 ft out
// along x from them, then upper arm and forearm of 1 ft and 0.875 ft hang straight down.
//
// Clips (clip numbers; the standard index plays each under the id of the same number, and the
// mirrored ones and the unusable entries after them):
//  - kStand: one frame, no channels: the rest pose, no root track.
//  - kRamp: ten frames; every bone driven by the channel of its own number with a turn about x of
//    0.01 x bone + 0.1 x frame radians; root track (frame, 3, 0.25 x frame), so the root x shows
//    which frames were mixed; state words 1 << frame.
//  - kDribble: twelve frames, all bones at rest; root track (0, 3, 0.125 x frame); the ball leaves
//    hand 1 on frame 10 and is caught back on frame 2 (state words below).
//  - kEmpty: no frames (its index entry is dropped).
// `turned_root_clip` makes a clip whose root's y axis lies level, pointing the body's way.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/math.hpp"
#include "kovo_sim/body/pose.hpp"

namespace pose_fixture {

using kovo_sim::body::pose::ClipData;
using kovo_sim::body::pose::Index;
using kovo_sim::body::pose::IndexEntry;
using kovo_sim::body::pose::Poses;
using kovo_sim::body::pose::Quat;
using kovo_sim::body::pose::SkeletonBone;
using kovo_sim::body::pose::Vec3;

inline Quat about_x(float a) {
  return {kovo_base::math::sin(a * 0.5f), 0.0f, 0.0f, kovo_base::math::cos(a * 0.5f)};
}
inline Quat about_y(float a) {
  return {0.0f, kovo_base::math::sin(a * 0.5f), 0.0f, kovo_base::math::cos(a * 0.5f)};
}
inline Quat about_z(float a) {
  return {0.0f, 0.0f, kovo_base::math::sin(a * 0.5f), kovo_base::math::cos(a * 0.5f)};
}

inline std::vector<SkeletonBone> skeleton() {
  const auto bone = [](Vec3 t, std::optional<std::uint8_t> parent) {
    return SkeletonBone{t, kovo_sim::body::pose::kIdentity, parent};
  };
  return {
      bone({0.0f, 3.0f, 0.0f}, std::nullopt),  // 0 root
      bone({0.0f, -0.125f, 0.375f}, 0),        // 1 hip
      bone({0.0f, -1.375f, 0.0f}, 1),          // 2 knee
      bone({0.0f, -1.375f, 0.0f}, 2),          // 3 ankle
      bone({0.25f, -0.125f, 0.0f}, 3),         // 4 toe
      bone({0.0f, -0.125f, -0.375f}, 0),       // 5 hip
      bone({0.0f, -1.375f, 0.0f}, 5),          // 6 knee
      bone({0.0f, -1.375f, 0.0f}, 6),          // 7 ankle
      bone({0.25f, -0.125f, 0.0f}, 7),         // 8 toe
      bone({0.0f, 0.5f, 0.0f}, 0),             // 9 spine
      bone({0.0f, 0.5f, 0.0f}, 9),             // 10 chest
      bone({0.0f, 0.5f, 0.0f}, 10),            // 11 neck base
      bone({0.0f, 0.0f, 0.75f}, 11),           // 12 collar
      bone({0.5f, 0.0f, 0.0f}, 12),            // 13 shoulder
      bone({0.0f, -1.0f, 0.0f}, 13),           // 14 elbow
      bone({0.0f, -0.875f, 0.0f}, 14),         // 15 hand
      bone({0.0f, 0.0f, -0.75f}, 11),          // 16 collar
      bone({0.5f, 0.0f, 0.0f}, 16),            // 17 shoulder
      bone({0.0f, -1.0f, 0.0f}, 17),           // 18 elbow
      bone({0.0f, -0.875f, 0.0f}, 18),         // 19 hand
      bone({0.0f, 0.5f, 0.0f}, 11),            // 20 neck
      bone({0.0f, 0.5f, 0.0f}, 20),            // 21 head
  };
}

// A clip driving every bone with its own channel, frame by frame.
template <class Rotation>
ClipData driven_clip(std::size_t frames, Rotation rotation) {
  ClipData c;
  for (std::uint8_t b = 0; b < kovo_sim::body::pose::kBones; ++b) c.bones.push_back(b);
  for (std::size_t i = 0; i < frames; ++i) {
    std::vector<Quat> f;
    for (std::size_t b = 0; b < kovo_sim::body::pose::kBones; ++b) f.push_back(rotation(b, i));
    c.frames.push_back(std::move(f));
  }
  return c;
}

inline ClipData stand_clip() {
  ClipData c;
  c.frames.push_back({});
  return c;
}

inline ClipData ramp_clip() {
  ClipData c = driven_clip(10, [](std::size_t b, std::size_t i) {
    return about_x(0.01f * static_cast<float>(b) + 0.1f * static_cast<float>(i));
  });
  for (std::size_t i = 0; i < 10; ++i) {
    c.root.push_back({static_cast<float>(i), 3.0f, 0.25f * static_cast<float>(i)});
    c.states.push_back(1u << i);
  }
  return c;
}

// Ten frames of a root whose y axis lies along -z (a quarter turn back about x), the whole turned
// by `turn` about y: the root's y axis points the body `turn` away from the facing it is placed
// with, while its z axis stands upright. Every other bone at rest; no root track.
inline ClipData turned_root_clip(float turn) {
  const Quat root = kovo_base::vec::multiply(about_y(turn), about_x(-1.5707964f));
  return driven_clip(
      10, [root](std::size_t b, std::size_t) { return b == 0 ? root : kovo_sim::body::pose::kIdentity; });
}

// State bits of a dribble: 0x8 hand 1 holds, 0x4 hand 2 holds, 0x10 release, 0x20 catch.
inline constexpr std::uint32_t kHand1 = 0x8, kHand2 = 0x4, kRelease = 0x10, kCatch = 0x20;

// Twelve frames: held in hand 1 on 3..9, released on 10, in the air on 11, 0 and 1, caught on 2.
inline ClipData dribble_clip() {
  ClipData c = driven_clip(12, [](std::size_t, std::size_t) { return kovo_sim::body::pose::kIdentity; });
  for (std::size_t i = 0; i < 12; ++i) c.root.push_back({0.0f, 3.0f, 0.125f * static_cast<float>(i)});
  c.states = {0,      0,      kHand1 | kCatch,   kHand1, kHand1, kHand1, kHand1, kHand1,
              kHand1, kHand1, kHand1 | kRelease, 0};
  return c;
}

inline constexpr std::uint16_t kStand = 0, kRamp = 1, kDribble = 2, kEmpty = 3;
// Ids of the standard index past the four clips: the ramp and the dribble mirrored, then an id
// whose clip has no frames, an empty id and an id past the clips.
inline constexpr std::uint16_t kRampMirrored = 4, kDribbleMirrored = 5, kEmptyId = 3, kNoEntry = 6,
                               kPastClips = 7;

// Builds poses on the synthetic skeleton.
struct Builder {
  std::vector<SkeletonBone> bones = skeleton();
  std::vector<ClipData> clips;
  Index index;

  // Adds a clip and returns its clip number.
  std::uint16_t add(ClipData clip) {
    clips.push_back(std::move(clip));
    return static_cast<std::uint16_t>(clips.size() - 1);
  }
  // Lets clip id `id` play clip number `clip`.
  Builder& play(std::uint16_t id, std::uint16_t clip, bool mirrored = false) {
    if (index.size() <= id) index.resize(std::size_t{id} + 1);
    index[id] = IndexEntry{clip, mirrored};
    return *this;
  }
  [[nodiscard]] std::optional<Poses> make() const { return Poses::make(bones, clips, index); }
  [[nodiscard]] Poses build() const { return *make(); }
};

// The four clips under their own ids, plus the mirrored and unusable ids above.
inline Builder standard_builder() {
  Builder b;
  b.add(stand_clip());
  b.add(ramp_clip());
  b.add(dribble_clip());
  b.add(ClipData{});
  b.play(kStand, kStand).play(kRamp, kRamp).play(kDribble, kDribble).play(kEmptyId, kEmpty);
  b.play(kRampMirrored, kRamp, true).play(kDribbleMirrored, kDribble, true);
  b.index.resize(kPastClips + 1);
  b.play(kPastClips, 40);
  return b;
}

inline Poses standard() { return standard_builder().build(); }

}  // namespace pose_fixture

// The disc's 22-bone skeleton and its clips as the simulation samples them.
//
// Built once from the disc by the disc-data builder and shared read-only by every world. The
// samplers turn a clip id and a frame into a local pose, place it on the court for a player (body
// scales, position, height, facing) and answer what the simulation asks of bodies: where a bone or
// a hand is, how far a body reaches, which state bits a clip shows at a frame, whether the ball's
// path this tick touched a limb.
//
// Quaternions are (x, y, z, w) with Hamilton products; vectors are (x, y, z) with y up; rotating v
// by q is q (x) (v, 0) (x) conj(q). Facing 0 looks along +z. All arithmetic is single precision in
// the order written (base/vec.hpp): every peer must place the same bodies to the last bit.
//
// Skeleton bones: 0 the root (pelvis); 1..4 and 5..8 the two legs (hip, knee, ankle, toe);
// 9..11 the spine; 12..15 and 16..19 the two arms (collar, shoulder, elbow, hand); 20 the neck and
// 21 the head. A mirrored clip plays each limb's motion on its counterpart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/vec.hpp"

namespace kovo_sim::body::pose {

using kovo_base::vec::kIdentity;
using kovo_base::vec::Quat;
using kovo_base::vec::Vec3;

inline constexpr std::size_t kBones = 22;

// Each bone's counterpart on the other side of the body.
inline constexpr std::array<std::uint8_t, kBones> kMirrorBone{0,  5,  6,  7,  8,  1,  2,  3,  4,  9,  10,
                                                              11, 16, 17, 18, 19, 12, 13, 14, 15, 20, 21};

// --- Data -------------------------------------------------------------------------------------

// One skeleton bone: its rest offset from its parent (feet), its rest rotation, its parent.
struct SkeletonBone {
  Vec3 translation{};
  Quat rotation = kIdentity;
  std::optional<std::uint8_t> parent;
  bool operator==(const SkeletonBone&) const = default;
};

// One clip as the disc-data builder hands it over.
struct ClipData {
  std::vector<std::uint8_t> bones;        // per channel, the skeleton bone it drives
  std::vector<std::vector<Quat>> frames;  // per frame, one rotation per channel
  std::vector<Vec3> root;                 // per frame, the root translation
  std::vector<std::uint32_t> states;      // per frame, a state word
  std::uint8_t shortest = 0;              // non-zero: interpolate along the shorter arc
  bool operator==(const ClipData&) const = default;
};

// Which channel drives a skeleton bone, when one does.
struct Drive {
  bool present = false;
  std::uint8_t channel = 0;
  bool operator==(const Drive&) const = default;
};

struct Clip {
  std::vector<std::vector<Quat>> frames;
  std::vector<Vec3> root;
  std::vector<std::uint32_t> states;
  std::array<Drive, kBones> map{};
  std::uint8_t shortest = 0;
  bool operator==(const Clip&) const = default;
};

// What a clip id plays: a clip number and whether it plays mirrored.
struct IndexEntry {
  std::uint16_t clip = 0;
  bool mirrored = false;
  bool operator==(const IndexEntry&) const = default;
};
using Index = std::vector<std::optional<IndexEntry>>;

// A sampled pose before placement: one rotation per bone and the root translation.
struct LocalPose {
  std::array<Quat, kBones> rotations{};
  Vec3 root{};
  bool operator==(const LocalPose&) const = default;
};

// A placed bone: its rotation and its position on the court.
struct PlacedBone {
  Quat rotation = kIdentity;
  Vec3 position{};
  bool operator==(const PlacedBone&) const = default;
};
struct WorldPose {
  std::array<PlacedBone, kBones> bones{};
  bool operator==(const WorldPose&) const = default;
};

// The axis a placed root's yaw is read from: the root's own y axis turned by its rotation. The
// direction of its x and z components is the yaw of the pose (the facing the stand, trick and
// reaction ticks take from a pose, and the plant rules' forward).
[[nodiscard]] inline Vec3 root_axis(const WorldPose& pose) noexcept {
  return kovo_base::vec::rotate(pose.bones[0].rotation, {0.0f, 1.0f, 0.0f});
}

// Where a body stands: court x and z, the root's height offset, facing in 1024ths of a turn.
struct Placement {
  float x = 0.0f;
  float height = 0.0f;
  float z = 0.0f;
  std::int32_t facing = 0;
  bool operator==(const Placement&) const = default;
};

// Body scales: s0 the general scale, s1 the hip and shoulder width, s2 the head scale.
using Scales = std::array<float, 3>;

// Where the ball's path met a limb capsule.
struct Contact {
  std::array<std::uint8_t, 2> bones{};  // the segment's two bones
  float radius = 0.0f;                  // the capsule's radius
  Vec3 point{};                         // the path point that met it
  Vec3 closest{};                       // the nearest point of the segment
  Vec3 offset{};                        // point - closest
  bool operator==(const Contact&) const = default;
};

// --- Clip arguments ---------------------------------------------------------------------------
// A clip at a frame is one 64-bit word: bits 0..31 the frame (its f32 bits), bits 32..47 the clip
// id, bit 48 set for looping playback.
using ClipArg = std::uint64_t;
[[nodiscard]] ClipArg clip_arg(std::uint16_t clip, float frame, bool looping) noexcept;
[[nodiscard]] float arg_frame(ClipArg arg) noexcept;
[[nodiscard]] std::uint16_t arg_clip(ClipArg arg) noexcept;
[[nodiscard]] bool arg_looping(ClipArg arg) noexcept;

// How a body's local pose is sampled: one clip (`first`), a blend from `first` toward `second` by
// `weight`, or an overlay of `first` and `second` below and from bone `split` with `mix` (see
// Poses::local, blend_local and overlay_local). A recipe is values only: it samples the same pose
// whenever it is sampled.
struct Recipe {
  enum class Kind : std::uint8_t { Clip, Blend, Overlay };
  Kind kind = Kind::Clip;
  ClipArg first = 0;
  ClipArg second = 0;
  float weight = 0.0f;
  std::optional<std::pair<ClipArg, float>> mix;
  std::size_t split = 0;

  [[nodiscard]] static Recipe clip(ClipArg arg) { return {Kind::Clip, arg, 0, 0.0f, std::nullopt, 0}; }
  [[nodiscard]] static Recipe blend(ClipArg from, ClipArg to, float weight) {
    return {Kind::Blend, from, to, weight, std::nullopt, 0};
  }
  [[nodiscard]] static Recipe overlay(ClipArg first, ClipArg second,
                                      std::optional<std::pair<ClipArg, float>> mix, std::size_t split) {
    return {Kind::Overlay, first, second, 0.0f, mix, split};
  }
};

// A body's recipe with the scales and placement its pose is placed with.
struct Sampled {
  Recipe recipe;
  Scales scales{};
  Placement at;
};

// --- Bone sets --------------------------------------------------------------------------------
// A set of bones, bit k for bone k: the bones a caller reads of a placed pose. Placing a set
// places its bones, the bones they hang from and the root, each to the same bits as placing the
// whole pose; the other bones keep a default pose's values and are not to be read.
using Bones = std::uint32_t;
inline constexpr Bones kAllBones = (Bones{1} << kBones) - 1;
// The set of the bones listed (bones past the skeleton are left out).
[[nodiscard]] constexpr Bones bones_of(std::initializer_list<std::size_t> list) noexcept {
  Bones out = 0;
  for (const std::size_t k : list) out |= k < kBones ? Bones{1} << k : 0;
  return out;
}

// --- The poses --------------------------------------------------------------------------------

class Poses {
 public:
  // Builds the poses, or none when the skeleton is unusable: fewer than 22 bones, a parent on
  // bone 0, or a bone 1..21 whose parent is missing or not below it (bones past the 22nd are
  // ignored). Each clip's channels are mapped onto the bones they drive (bones 22 and above are
  // ignored; a later channel for the same bone wins). An index entry stays only when its clip
  // exists, has a frame and every frame carries a rotation for each mapped channel; otherwise it
  // becomes none, so sampling never reads past a frame.
  [[nodiscard]] static std::optional<Poses> make(std::span<const SkeletonBone> bones,
                                                 std::vector<ClipData> clips, Index index);

  // --- Sampling ---
  // The samplers of local poses sample the bones of `bones` (see Bones), the whole pose by
  // default.
  // None when the clip id is past the index or its entry is none.
  [[nodiscard]] std::optional<LocalPose> local(ClipArg arg, Bones bones = kAllBones) const;
  // The pose of a recipe; none exactly when `samples` is false.
  [[nodiscard]] std::optional<LocalPose> local(const Recipe& recipe, Bones bones = kAllBones) const;
  [[nodiscard]] bool samples(const Recipe& recipe) const;
  // The bones of `bones` (see Bones), the whole pose by default.
  [[nodiscard]] WorldPose place(const LocalPose& local, const Scales& scales, const Placement& at,
                                Bones bones = kAllBones) const;
  // `local` then `place`, of the same bones.
  [[nodiscard]] std::optional<WorldPose> pose(const Recipe& recipe, const Scales& scales, const Placement& at,
                                              Bones bones = kAllBones) const;
  [[nodiscard]] std::optional<WorldPose> pose(ClipArg arg, const Scales& scales, const Placement& at,
                                              Bones bones = kAllBones) const;
  // `pose` of a recipe made in `out`, whose old values are all written over (the bones not placed
  // get a default pose's); false, and `out` as it was, when the recipe does not sample.
  [[nodiscard]] bool pose_into(WorldPose& out, const Recipe& recipe, const Scales& scales,
                               const Placement& at, Bones bones = kAllBones) const;
  // From `from` toward `to` by weight (clamped to 0..1); none when `to` does not sample, `to`
  // alone when `from` does not.
  [[nodiscard]] std::optional<LocalPose> blend_local(ClipArg from, ClipArg to, float weight,
                                                     Bones bones = kAllBones) const;
  // blend_local then place.
  [[nodiscard]] std::optional<WorldPose> blend(ClipArg from, ClipArg to, const Scales& scales,
                                               const Placement& at, float weight,
                                               Bones bones = kAllBones) const;
  // Bones below `split` from `first`, the rest from `second` (first faded from `mix`'s clip by its
  // weight, when that samples); the root translation from `first`. None when either does not sample.
  [[nodiscard]] std::optional<LocalPose> overlay_local(ClipArg first, ClipArg second,
                                                       const std::optional<std::pair<ClipArg, float>>& mix,
                                                       std::size_t split, Bones bones = kAllBones) const;
  // overlay_local then place.
  [[nodiscard]] std::optional<WorldPose> overlay(ClipArg first, ClipArg second,
                                                 const std::optional<std::pair<ClipArg, float>>& mix,
                                                 std::size_t split, const Scales& scales,
                                                 const Placement& at) const;
  // `bones` with every bone they hang from and the root.
  [[nodiscard]] Bones with_parents(Bones bones) const noexcept;

  // --- Questions ---
  // The longest of the head, arm and leg chains at these scales, plus one foot.
  [[nodiscard]] float reach(const Scales& scales) const;
  // A bound on how far from the root any bone of `bones` is placed at these scales, whatever the
  // clip: the longest chain of scaled rest offsets from the root to one of them, lengthened by what
  // the rotations can stretch it (rest rotations longer than one, rounding). Infinite or NaN for
  // skeletons that give no bound.
  [[nodiscard]] float farthest(const Scales& scales, Bones bones) const;
  // The state word a clip shows at a frame (frames wrap); 0 without an entry or without state
  // words. A mirrored clip swaps its left and right bits.
  [[nodiscard]] std::uint32_t state(std::uint16_t clip, std::int32_t frame) const;
  // The entry of a clip id, none when it has none.
  [[nodiscard]] std::optional<IndexEntry> entry(std::uint16_t clip) const;
  // The number of frames a clip id plays, 0 without an entry.
  [[nodiscard]] std::size_t frame_count(std::uint16_t clip) const;

  // The skeleton, the clips and the index in their fixed order, little-endian, in pieces to
  // `sink` (the disc-data digest): per bone the parent (255 none), translation and rotation; the
  // clip count and per clip its shortest byte, its 22 channel bytes (255 none), its frames with
  // their channel counts and rotations, its root track and its state words; the index length and
  // per entry 0, or 1 with the clip number (u16) and the mirror byte.
  void canonical(const std::function<void(std::span<const std::uint8_t>)>& sink) const;
  // The same bytes in one buffer.
  [[nodiscard]] std::vector<std::uint8_t> canonical_bytes() const;

  [[nodiscard]] const std::array<SkeletonBone, kBones>& skeleton() const { return skeleton_; }
  [[nodiscard]] const std::vector<Clip>& clips() const { return clips_; }
  [[nodiscard]] const Index& index() const { return index_; }

  bool operator==(const Poses&) const = default;

 private:
  Poses() = default;
  // The entry of a clip id in its place, null when it has none (entry's copy, without the copy).
  [[nodiscard]] const IndexEntry* find(std::uint16_t clip) const noexcept;
  // `place` into a pose holding a default pose's values.
  void place_into(WorldPose& out, const LocalPose& local, const Scales& scales, const Placement& at,
                  Bones bones) const;

  std::vector<Clip> clips_;
  Index index_;
  std::array<SkeletonBone, kBones> skeleton_{};
  // For `farthest`: per bone the lengths of the rest offsets from the root to it, its own too but
  // the head's (which scales apart), and how much the rest rotations can stretch an offset.
  std::array<float, kBones> chain_{};
  float head_ = 0.0f;  // the head's own offset
  float stretch_ = 1.0f;
};

// --- Free operations --------------------------------------------------------------------------

// Where a hand touches the ball: one of nine contact rows chosen from the script id and frame,
// the row's offset scaled (x by s0, y and z by s1), moved out along the row's axis by `extra` when
// `add_extra`, mirrored in z for hand 2 where the row says so, turned with the bone where the row
// says so, and added to the bone's position. Hand 1 uses the row's first bone, any other hand its
// second.
[[nodiscard]] Vec3 hand_point(const WorldPose& pose, std::uint32_t script, std::int32_t frame,
                              std::uint8_t hand, const Scales& scales, float extra, bool add_extra);
// The bone hand_point reads for that script, frame and hand.
[[nodiscard]] Bones hand_bone(std::uint32_t script, std::int32_t frame, std::uint8_t hand);

// The hand a clip's state word says holds the ball: bone 15 (the left hand) for 0x4 in its bits
// 0xC, bone 19 (the right) for 0x8, midway between both for any other word.
[[nodiscard]] Vec3 state_hand(const WorldPose& pose, std::uint32_t state);

// Mix of two rotations by t along the nearer of the two arcs (a flipped when b lies nearer -a),
// normalised; the identity when the mix is zero.
[[nodiscard]] Quat nearer_mix(const Quat& a, const Quat& b, float t);

// The ball's path this tick (`from` to `to`, ball radius `radius`) against the body's limb
// capsules, in four steps; none when the body's root is farther than `limit` from `to`, or when no
// step above the floor meets a capsule. Capsules have no end caps.
[[nodiscard]] std::optional<Contact> sweep(const WorldPose& pose, const Vec3& from, const Vec3& to,
                                           float radius, float limit);

}  // namespace kovo_sim::body::pose

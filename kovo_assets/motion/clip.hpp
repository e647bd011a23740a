// Every animation of the disc's six banks, decoded once at start-up into named clips.
//
// A clip is immutable and shared by reference count between its users (renderer, HUD, match
// flow). Sampling is a pure function of the clip, a time in frames (fractions lie between two
// frames) and a few flags; it never fails and never changes the clip.
//
// Units: every root translation handed out is the bank's value times 0.32573292 (bits
// 0x3EA6C677); bone offsets are used as stored.
//
// The player skeleton is canonical when its first 22 bones are named, in order: Root, LThigh,
// LLowLeg, LFoot, LToe, RThigh, RLowLeg, RFoot, RToe, LowerTorso, MidTorso, UpperTorso,
// LCollarBone, LUpperArm, LLowArm, LHand, RCollarBone, RUpperArm, RLowArm, RHand, Neck, Head.
// The banks' bone indices refer to these.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/anim.hpp"

namespace kovo_assets::clip {

using anim::Quat;
using anim::Vec3;

// Bank units to model units.
inline constexpr float kRootUnit = std::bit_cast<float>(std::uint32_t{0x3EA6C677});

inline constexpr std::size_t kCanonicalBones = 22;

// Where a clip's rotations came from; chooses the interpolation.
enum class RotationSource {
  Native,      // native track, first channel not a raw pose: linear blend, renormalised
  NativeRaw,   // native track, first channel a raw pose: blend along the shorter side
  Normalized,  // the animation has no native form: spherical interpolation
};

struct Clip {
  std::string name;
  // One state word per frame.
  std::vector<std::uint32_t> states;
  // Its frame count is the clip's.
  anim::Rotations rotations;
  // Bank units; empty when the animation has no decodable translation channel.
  std::optional<std::vector<Vec3>> root_track;
  // Bone -> slot of `rotations.bones` (-1: not animated); a bone listed twice maps to its last slot.
  std::array<std::int16_t, 256> slot_of_bone{};
  RotationSource source = RotationSource::Native;

  // Fills `slot_of_bone` from `rotations.bones`.
  void index_bones();

  [[nodiscard]] std::size_t frame_count() const { return rotations.frames.size(); }

  // ---- sampling: any time is accepted, looped (wrapping) or clamped to the clip ----
  // Empty when the clip does not animate the bone (or has no frames).
  [[nodiscard]] std::optional<Quat> rotation(std::size_t bone, bool looped, float time) const;
  [[nodiscard]] std::optional<Quat> root_rotation(bool looped, float time) const {
    return rotation(0, looped, time);
  }
  // Scaled to model units; empty without a root track. `in_place` pins x and z to the first frame's.
  [[nodiscard]] std::optional<Vec3> root(bool looped, bool in_place, float time) const;
  // The state word of `frame` (wrapping; 0 without states), with left and right bits exchanged
  // when mirrored.
  [[nodiscard]] std::uint32_t state_at_mirrored(std::size_t frame, bool mirrored) const;

  // ---- joint positions in the clip's model space (clamped time) ----
  // Empty for a joint outside the skeleton or a parent that does not precede its child.
  [[nodiscard]] std::optional<Vec3> joint_position(std::span<const qwml::Bone> skeleton, std::size_t joint,
                                                   bool mirrored, bool in_place, float time) const;
  // `body_scale` (a, b, c) with 0 < a < b stretches the hips (z of bones 1 and 5) and the
  // shoulders (x of bones 13 and 17) by b / a.
  [[nodiscard]] std::optional<Vec3> joint_position_with_body_scale(std::span<const qwml::Bone> skeleton,
                                                                   std::size_t joint, bool mirrored,
                                                                   bool in_place, float time,
                                                                   std::optional<Vec3> body_scale) const;
  [[nodiscard]] std::optional<Vec3> sample_joint_position(std::span<const qwml::Bone> skeleton,
                                                          std::size_t joint, bool mirrored, bool in_place,
                                                          float time, const Vec3& local_offset,
                                                          std::optional<Vec3> body_scale) const;
};

// The state word with its left/right bit pairs (0, 1), (2, 3), (6, 9), (7, 10), (8, 11) exchanged.
[[nodiscard]] std::uint32_t mirror_state(std::uint32_t state);

struct MirrorLayout {
  // The left/right partner of every bone (itself when it has none).
  std::vector<std::size_t> partners;
  bool canonical = false;
};

// Canonical skeletons use the fixed table of the 22 player bones; others pair "L..." with
// "R..." by name.
[[nodiscard]] MirrorLayout mirror_layout(std::span<const qwml::Bone> skeleton);
[[nodiscard]] bool is_canonical(std::span<const qwml::Bone> skeleton);

class Clips {
 public:
  // Decodes every animation of the six banks. When two banks hold the same name the earlier
  // bank (in kBankPaths order) provides the clip. Any failure ends the load: no partial table.
  // Names may share records and records channels, but the clips may hold at most 32 bytes per
  // byte of the bank files plus 32 MiB: past that, "clips decode to more than {} bytes".
  [[nodiscard]] static Result<Clips> load_all(iso::Iso& disc);
  // One clip from a bank: native rotations when the animation has them, else normalised ones.
  [[nodiscard]] static Result<Clip> load(const anim::Bank& bank, std::string_view name);

  // The clip of exactly that name (another reference to the shared record), null when none.
  [[nodiscard]] std::shared_ptr<const Clip> get(std::string_view name) const;
  [[nodiscard]] const std::map<std::string, std::shared_ptr<const Clip>, std::less<>>& clips() const {
    return clips_;
  }
  [[nodiscard]] std::size_t size() const { return clips_.size(); }
  // Every name once, in the order the clips were decoded: bank by bank in kBankPaths order, each
  // bank in its own order (then names inserted later). The poses number their clips in it.
  [[nodiscard]] const std::vector<std::string>& load_order() const { return order_; }

  // Adds the clip, or replaces the one of that name in its place.
  void insert(std::shared_ptr<const Clip> clip);

 private:
  std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips_;
  std::vector<std::string> order_;
};

// ---- The clips the client plays by name ---------------------------------------------------------
// Every disc holds these: the client's start-up checks that the disc has each one
// (kovo_game::setup::load_clips), so a lookup by one of these names never fails afterwards, and the
// shipped step programs name no other clip beside those of the move, jump-shot and catch tables.
//
// The names in their fixed order, repeats kept: 34 single names, the dribble moves in five groups,
// 21 celebrations and reactions, 5 outros and 4 knock-down reactions.
//
// The dribble groups hold four moves each, except groups 3 and 5, which also name one standing
// crossover that this list leaves out (the third move of group 3, the second of group 5): its
// disc name is not known to us, so it is not required and nothing plays it by name. It is still
// reached through the staged animation list and the move scripts by index.
inline constexpr std::size_t kRequired = 82;
[[nodiscard]] std::span<const std::string_view> required();

// Two groups of the required clips that are also listed on their own (the exporter's catalogue):
// the fifteen celebrations after a basket, and the five outros that end a match.
inline constexpr std::array<std::string_view, 15> kCelebrations = {
    "celeb01_FINAL",
    "celeb03_FINAL",
    "celeb05_FINAL",
    "CELEBRATE_FREESTYLE_08_1",
    "CELEBRATE_FREESTYLE_14_2",
    "CELEBRATE_FREESTYLE_16_2",
    "CELEBRATE_FREESTYLE_16_3",
    "CELEBRATE_FREESTYLE07_1",
    "CELEBRATE_FREESTYLE11_1",
    "CELEBRATE_FREESTYLE02_4",
    "CELEBRATE_FREESTYLE03_1",
    "CELEBRATE_FREESTYLE03_3",
    "CELEBRATE_FREESTYLE05_1",
    "jogceleb_bringdownhouse_FINAL",
    "jogceleb_sidehistep_FINAL",
};
inline constexpr std::array<std::string_view, 5> kOutros = {
    "OUTRO_GENERIC_1_1_L", "OUTRO_GENERIC_2_1_L", "OUTRO_GENERIC_3_1_L",
    "OUTRO_GENERIC_4_2_L", "OUTRO_GENERIC_5_1_L",
};

}  // namespace kovo_assets::clip

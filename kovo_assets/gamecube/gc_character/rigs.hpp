// The third title's animation rigs and banks, for the exporter: two 22-bone rigs cut out of the
// stock skeleton "skeleton.o" and the guest's own skeleton, all in "/xf/player.viv", and the
// animation banks of "/xf/anims.viv". Every archive member is RefPack-packed; names are matched
// with ASCII letter case ignored, the first in index order winning.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/motion/anim.hpp"

namespace kovo_assets::gc_character {

inline constexpr std::string_view kV3Anims = "/xf/anims.viv";
inline constexpr std::string_view kStockSkeleton = "skeleton.o";

// The order of the title's first rig.
inline constexpr std::array<std::string_view, 22> kFirstRig = {
    "Root",    "LowerTorso", "MidTorso",    "UpperTorso", "Neck",    "Head",  "RCollarBone", "RUpperArm",
    "RLowArm", "RHand",      "LCollarBone", "LUpperArm",  "LLowArm", "LHand", "RThigh",      "RLowLeg",
    "RFoot",   "RToe",       "LThigh",      "LLowLeg",    "LFoot",   "LToe"};

struct V3Rigs {
  // "skeleton.o" in the first rig's order, unchanged.
  std::vector<qwml::Bone> first;
  // "skeleton.o" in the 22 body bones' order, with the thigh fix.
  std::vector<qwml::Bone> second;
  // The guest's whole skeleton; empty when there is no guest.
  std::vector<qwml::Bone> guest;

  // Not found: the skeleton entry's name, "bone {name}"; the archive's, the unpacker's and the
  // skeleton reader's errors as they come. The guest is read last, only when an entry is given.
  [[nodiscard]] static Result<V3Rigs> load(gcdisc::GcDisc& disc,
                                           std::optional<std::string_view> guest_skeleton);
};

// The bones named by `names`, in that order: copies of the first bone of each name (ASCII case
// ignored), each parented to the listed position of its own parent's name (a root when the parent
// is not listed). With the thigh fix, a bone listed as "...Thigh" rests half a turn about its own z
// (q (x) (0, 0, 1, 0)), and a bone whose parent is stored as "...Thigh" has the x and y of its rest
// translation negated. Not found "bone {name}" for a listed name no bone has.
[[nodiscard]] Result<std::vector<qwml::Bone>> subset(std::span<const qwml::Bone> bones,
                                                     std::span<const std::string_view> names, bool thigh_fix);

// The animation bank of that name in "/xf/anims.viv". Not found "/xf/anims.viv {name}"; format
// "{name}: {the parse error}".
[[nodiscard]] Result<anim::Bank> v3_animation_bank(gcdisc::GcDisc& disc, std::string_view name);

}  // namespace kovo_assets::gc_character

/*
 * Reads skeletons and animation banks out of the disc's archives and cuts the stock skeleton down
 * to named rigs. Both loaders take the same path: archive index, first matching entry, ranged
 * read, RefPack unpacking, then the parser, with the first failure returned to the caller. The rig
 * cutting works on parsed bones alone and does not touch the disc.
 */
#include "kovo_assets/gamecube/gc_character/rigs.hpp"

#include <string>

#include "base/text.hpp"
#include "kovo_assets/disc/refpack.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

#include <fmt/format.h>

namespace kovo_assets::gc_character {

namespace {

std::optional<big::BigEntry> first_entry(const std::vector<big::BigEntry>& index, std::string_view name) {
  for (const big::BigEntry& e : index) {
    if (kovo_base::equal_ignoring_ascii_case(e.name, name)) return e;
  }
  return std::nullopt;
}

Result<std::vector<std::uint8_t>> unpacked(gcdisc::GcDisc& disc, std::string_view archive,
                                           const big::BigEntry& e) {
  KOVO_TRY(const std::vector<std::uint8_t> packed, disc.read_range(archive, e.offset, e.size));
  return refpack::unpack(packed);
}

Result<std::vector<qwml::Bone>> skeleton(gcdisc::GcDisc& disc, const std::vector<big::BigEntry>& index,
                                         std::string_view name) {
  const std::optional<big::BigEntry> entry = first_entry(index, name);
  if (!entry) return fail(error::Error::not_found(std::string(name)));
  KOVO_TRY(const std::vector<std::uint8_t> bytes, unpacked(disc, kV3Archive, *entry));
  return qwml_gc::parse_skeleton(bytes);
}

// Unlike the name lookups, this test minds letter case.
bool ends_with_thigh(std::string_view name) { return name.size() >= 5 && name.ends_with("Thigh"); }

}  // namespace

Result<std::vector<qwml::Bone>> subset(std::span<const qwml::Bone> bones,
                                       std::span<const std::string_view> names, bool thigh_fix) {
  const auto first_named = [](auto list, std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (kovo_base::equal_ignoring_ascii_case(std::string_view(list[i]), name)) return i;
    }
    return std::nullopt;
  };
  // Views into the caller's bone names, so `bones` has to stay put while they are searched.
  std::vector<std::string_view> stored;
  stored.reserve(bones.size());
  for (const qwml::Bone& b : bones) stored.emplace_back(b.name);

  std::vector<qwml::Bone> out;
  out.reserve(names.size());
  for (const std::string_view listed : names) {
    const std::optional<std::size_t> found = first_named(stored, listed);
    if (!found) return fail(error::Error::not_found("bone " + std::string(listed)));
    const qwml::Bone& source = bones[*found];
    qwml::Bone bone = source;
    // The copied index counts in the full skeleton and would point at the wrong bone in the cut
    // one. It is cleared first, so a parent that is not listed leaves a root.
    bone.parent = std::nullopt;
    const qwml::Bone* parent =
        source.parent && *source.parent < bones.size() ? &bones[*source.parent] : nullptr;
    // The new index is a position in `names`: with kFirstRig, a bone whose parent is called
    // "RLowArm" gets parent 8. The parent may come after its child if the list is ordered so.
    if (parent) bone.parent = first_named(names, parent->name);
    if (thigh_fix) {
      if (ends_with_thigh(listed)) {
        // q (x) (0, 0, 1, 0), written out so that signed zeros and infinities come through as such.
        const auto [x, y, z, w] = source.rotation;
        // The identity (0, 0, 0, 1) becomes (0, -0, 1, 0), a half turn about z.
        bone.rotation = {y, -x, w, -z};
      }
      // The thigh's axes have turned half way about z, so a child offset of (1, 2, 3) must become
      // (-1, -2, 3) to stay at the same place.
      if (parent && ends_with_thigh(parent->name)) {
        bone.translation[0] = -bone.translation[0];
        bone.translation[1] = -bone.translation[1];
      }
    }
    out.push_back(std::move(bone));
  }
  return out;
}

Result<V3Rigs> V3Rigs::load(gcdisc::GcDisc& disc, std::optional<std::string_view> guest_skeleton) {
  KOVO_TRY(const std::vector<big::BigEntry> index, disc.big_index(kV3Archive));
  KOVO_TRY(const std::vector<qwml::Bone> bones, skeleton(disc, index, kStockSkeleton));
  V3Rigs rigs;
  // Both rigs are cut from the same parsed bones; only the second gets the thigh fix.
  KOVO_TRY(rigs.first, subset(bones, kFirstRig, false));
  KOVO_TRY(rigs.second, subset(bones, canonical::kBodyBones, true));
  if (guest_skeleton) {
    KOVO_TRY(rigs.guest, skeleton(disc, index, *guest_skeleton));
  }
  return rigs;
}

Result<anim::Bank> v3_animation_bank(gcdisc::GcDisc& disc, std::string_view name) {
  KOVO_TRY(const std::vector<big::BigEntry> index, disc.big_index(kV3Anims));
  const std::optional<big::BigEntry> entry = first_entry(index, name);
  if (!entry) return fail(error::Error::not_found(fmt::format("{} {}", kV3Anims, name)));
  KOVO_TRY(const std::vector<std::uint8_t> bytes, unpacked(disc, kV3Anims, *entry));
  auto bank = anim::Bank::parse(bytes);
  // Only parse errors gain the bank's name; errors from the index, the read and the unpacker pass
  // through as they are.
  if (!bank) return fail(error::Error::format("{}: {}", name, bank.error().to_string()));
  return bank;
}

}  // namespace kovo_assets::gc_character

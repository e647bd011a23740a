// The primary disc's characters as the exporter writes them: one player record dressed as the
// disc (and the roster edits in force) dress him, on the disc's 22-joint player skeleton, with his
// body and head proportions and his pictures (or the HD pack's), as a model::Character.
//
//   id        "vexo2:{record}"        skeleton  "vexo2"
//   name      the player's display name
//   scale     the look's body scale x 0.254 metres per model unit; half turn set
//   extras    "heightIn", "modelHeightIn", "record", "name", "groups" (the extra groups the look
//             shows)
//
// Meshes become primitives in look order, leaving out meshes whose group the look does not show
// and meshes without triangles. A texture name missing from the look's pictures falls back once:
// "jers", "shir", "tank" to "jers", "arms" to "rarm", "legs" to "rleg"; with no picture the
// material is grey-blue (0.35, 0.35, 0.38, 1). Each texture name makes one material and each
// distinct picture (name, size, FNV-1a of its pixels) one image.
//
// Failures: the look's, unchanged; a vertex joint at or past the skeleton's joint count ("mesh
// {}: joint {} past the skeleton's {} joints") or a triangle index past its mesh's vertices ("mesh
// {}: index {} past its {} vertices"), which the writers could not write soundly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_export/characters/hires.hpp"
#include "kovo_export/files/model.hpp"

namespace kovo_export::vexo2 {

inline constexpr float kMetresPerUnit = 0.254f;
inline constexpr std::size_t kHeadBone = 21;

// A player's model, dressed from the disc's archive tables `archives` (read once for the run).
[[nodiscard]] kovo_assets::Result<model::Character> character(
    kovo_assets::iso::Iso& iso, const kovo_assets::player::Archives& archives,
    const kovo_assets::db::Player& player, std::span<const kovo_assets::qwml::Bone> skeleton,
    const hires::Hires& hires);

// One joint per bone, same order and parents. Bone 21 takes the head scale per axis and its
// translation times the head's x; with a body scale whose y exceeds a positive x, bones 1 and 5
// stretch their z and bones 13 and 17 their x translation by y / x; the root turns half a turn
// about +Y ((x, y, z, w) becomes (z, w, -x, -y)) and rises by `root_lift`.
[[nodiscard]] std::vector<model::Joint> joints(std::span<const kovo_assets::qwml::Bone> bones,
                                               const std::optional<std::array<float, 3>>& head,
                                               const std::optional<std::array<float, 3>>& body,
                                               float root_lift);

// FNV-1a, 64 bits, one byte at a time.
[[nodiscard]] std::uint64_t fnv1a(std::span<const std::uint8_t> bytes);

// The picture a texture name asks for, after the one fallback (see above); null when none.
template <class Pictures>
[[nodiscard]] const typename Pictures::mapped_type* find_picture(const Pictures& pictures,
                                                                 std::string_view name);

}  // namespace kovo_export::vexo2

namespace kovo_export::vexo2 {

template <class Pictures>
const typename Pictures::mapped_type* find_picture(const Pictures& pictures, std::string_view name) {
  if (auto it = pictures.find(std::string(name)); it != pictures.end()) return &it->second;
  std::string_view fallback;
  if (name == "jers" || name == "shir" || name == "tank") fallback = "jers";
  if (name == "arms") fallback = "rarm";
  if (name == "legs") fallback = "rleg";
  if (fallback.empty()) return nullptr;
  if (auto it = pictures.find(std::string(fallback)); it != pictures.end()) return &it->second;
  return nullptr;
}

}  // namespace kovo_export::vexo2

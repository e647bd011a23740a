// Models and skeletons of the console's model containers (see object.hpp).
//
// Model object, inside `.data` (little-endian; "pointer" is a relocated word):
//
//   "__Model:::<name>" (first such .data symbol), the model header at m:
//     m + 92   3 x f32  vertex scale x, y, z (skinned batches and morphs are quantised by it)
//     m + 156  u32      part count n (at most 1024)
//     m + 160  pointer  part-name table: n pointers to NUL-terminated names
//     m + 204  pointer  part command list: 0xA0000000, then at +12 one group per part: a head
//                       (0xA0000001, -, k) and k / 2 entries (0xA000FFFF, pointer); an entry's
//                       pointer leads through two more pointers to 16 bytes past the part's call tag
//   "__BBOX:::..."            six f32, the bounding box in stored order
//   "__QWML::TAR:::<name>"    a texture; a pointer to it whose preceding word is 14 selects it
//   "<name>0__QWMLMicroCode"  (any section) a microprogram
//   call tags                 16-byte slots whose tag word (bit 31 ignored) has bits 16-30 equal to
//                             0x5000 and whose address word is relocated: each calls the upload
//                             chain of one drawable piece. Within 512 bytes after a call tag a
//                             bone-table marker may follow: 0x0E000000 then a word with top byte
//                             9 (count at +16, pointer at +20) or 11 (count at +12, pointer at +16),
//                             at most 64 bone indices in the low halves of 32-bit words.
//
// Skeleton object:
//
//   "__Skeleton:::..." (first such symbol of any section) at s: u32 bone count B at s + 8 (at most
//   256); bone records of 112 bytes from s + 16:
//     +0 3 x f32 scale, +12 u32 parent, +16 4 x f32 rotation, +32 3 x f32 translation,
//     +44 u32 extra, +48 16 x f32 inverse bind matrix
//   "__Bone:::<name>" (any section): the u32 at the symbol's value is the bone's index; a leading
//   "Root." of the name is dropped.
//
// `parse` fails when the container or an upload chain cannot be read, and when the chains start
// the microprogram more than 262144 times ("model upload chains start the microprogram more than
// 262144 times"), decode more vertices than the model's ceiling, vertex_ceiling(.data size) of
// mesh.hpp ("model upload chains decode more than {ceiling} vertices"), or interpret more tags
// and VIF code than vif::default_budget(.data size) (vif.hpp's budget message). The meshes copy
// their part and texture names; more than four times the object plus 64 KiB of such copies fail
// with "model part and texture names hold more than {limit} bytes" (a part table reading more
// name bytes than that counts as malformed). Every optional structure that is missing or
// malformed leaves its field empty. `parse_skeleton` fails with
// "no __Skeleton symbol", "skeleton with {B} bones" or a byte reader's message.
// Both are pure functions over the caller's bytes and may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"
#include "kovo_assets/models/qwml/mesh.hpp"

namespace kovo_assets::qwml {

struct Model {
  // After "__Model:::"; empty when the object has no model header.
  std::string name;
  // In order of first use; only meshes with at least one triangle.
  std::vector<Mesh> meshes;
  // Microprogram names, sorted byte-wise, without duplicates.
  std::vector<std::string> microcode;
  // Per microprogram start of the whole model, in walk order: its batch's input vertex count, or
  // 0 when none was decoded. Morphs check their chunk sizes against it.
  std::vector<std::uint16_t> kicks;
  std::optional<std::array<float, 3>> scale;
  std::uint32_t chains = 0;
  std::uint32_t kick_count = 0;
  std::uint32_t skipped = 0;
  std::uint32_t triangles = 0;
  std::optional<std::array<float, 6>> bbox;
};

struct Skeleton {
  // In bone-index order; a parent always comes before its children.
  std::vector<Bone> bones;
};

[[nodiscard]] Result<Model> parse(bytes::Bytes bytes);
[[nodiscard]] Result<Skeleton> parse_skeleton(bytes::Bytes bytes);

// The bone table of a piece: the low 16 bits of each of `count` 32-bit words at `at`.
[[nodiscard]] Result<std::vector<std::uint16_t>> bone_list(bytes::Bytes data, std::size_t at,
                                                           std::uint32_t count);

}  // namespace kovo_assets::qwml

// The skeleton of a GameCube model object: a table of big-endian bone records behind a
// "__Skeleton::" symbol (any section, name of 12 bytes or more), at its value g in `.data`:
//
//   g + 8     4        bone count n (at most 256)
//   g + 16    112 x n  bone records, bone 0 first:
//     +0  12  local scale x, y, z (f32)
//     +12  4  parent index (i32; kept only when 0 <= parent < the bone's own index)
//     +16 16  local rotation x, y, z, w (f32)
//     +32 12  local translation x, y, z (f32)
//     +44  4  a word carried as stored
//     +48 64  inverse bind matrix, 16 f32 in stored order
//
// Names: every symbol "__Bone:::<name>" or "__Bone::<name>" (any section) holds at its value the
// u32 index of the bone it names; an index not below n is passed over, a leading "Root." is
// dropped, a later symbol for one index wins. A bone no symbol names has the empty name.
//
// Failures (format kind): "no __Skeleton symbol", "skeleton with {n} bones", the byte readers'
// message for the count, a bone symbol's index or a record past the data, and qwml::Object::read's
// errors. Nothing is returned on failure.
#pragma once

#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::qwml_gc {

inline constexpr std::uint32_t kMaxBones = 256;

[[nodiscard]] Result<std::vector<qwml::Bone>> parse_skeleton(bytes::Bytes bytes);

}  // namespace kovo_assets::qwml_gc

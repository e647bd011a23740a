// Morph targets: objects beside the player models (in the container of object.hpp) holding, per
// microprogram start (batch) of a model, 16-bit offsets for the batch's vertex positions and UVs.
//
// Inside `.data` (little-endian; "pointer" is a relocated word):
//
//   "__Morph:::..." (first such .data symbol) at h:
//     h + 0   u32  target count, must be 1
//     h + 16  u32  attribute count A
//     h + 20       A attribute records, each followed directly by its chunks
//   attribute record (16 bytes): +0 pointer to the NUL-terminated name, +12 u32 chunk count C
//   chunk: +0 u32 type (bits 24-31) and data size S (bits 0-23), +4 u32 vertex count L,
//          +12 u32 batch (the model's kick index), +16 S bytes of i16 offsets; the next chunk or
//          record starts at 16 + S past the chunk, rounded up to a multiple of 4
//
//   attribute       type  size    offsets per vertex
//   "Coordinates"   0xE0  6 L     x, y, z in 1/32768 of the model's vertex scale
//   "UV"            0xA0  4 L     u, v in 1/4096
//
// `parse` fails with "no __Morph symbol", "morph with more than one target", "morph attribute
// without a name", "morph chunk 0xe000001e with 5 vertices in attribute Normals" (the head word,
// L and the name) or a byte reader's message. `apply` fails with "<model> is not quantised" or
// "morph offsets 12 vertices of batch 7, <model> has Some(10)" (None past the model's kicks) and
// then leaves the model as it was. Both are pure functions and may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_assets::morph {

struct Morph {
  // Batch -> per input vertex of that batch its offsets; a later chunk replaces an earlier one.
  std::map<std::uint32_t, std::vector<std::array<std::int16_t, 3>>> positions;
  std::map<std::uint32_t, std::vector<std::array<std::int16_t, 2>>> uvs;

  // Adds the offsets times `weight` to the model's mesh positions and UVs, vertex by vertex
  // through each mesh's sources.
  [[nodiscard]] Result<void> apply(qwml::Model& model, float weight) const;
};

[[nodiscard]] Result<Morph> parse(bytes::Bytes bytes);

}  // namespace kovo_assets::morph

// Mesh batches: the console draws a model part by uploading, batch by batch, a few vertex streams
// into vector-unit memory and starting the microprogram that draws them as triangle strips. These
// functions turn the events of a replayed upload chain back into indexed triangle meshes.
//
// Streams are told apart by their UNPACK shape (V3-32: three 32-bit components, and so on):
//
//   static batch    positions V3-32; UVs V2-32 of the same count; colours V4-8 unsigned, above
//                   the positions, of the same count; the offset row (when present) zero in x, y, z
//   skinned batch   header V4-32 at address 0 (first word: output vertex count L, at most 256);
//                   positions V4-16 unsigned with an offset row (x, y, z quantised around 32768,
//                   w the blend row times 7, 0xFFFF repeating the previous vertex's row); indices
//                   V4-16 signed above the positions (u, v in 1/4096, then two output slots times
//                   3); optional colours V4-8 and normals V4-32 above the positions
//   strip restarts  exactly three one-element V4-8 unpacks below the positions; each byte v (a
//                   multiple of 3) says no triangle ends at vertices v / 3 and v / 3 + 1
//   blend rows      a V4-32 unpack to address 4 without the double-buffer flag, model-wide
//
// Where several unpacks of a batch fit a description, the one at the lowest address is taken.
// Nothing here fails: a batch that fits no layout is skipped and counted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/models/qwml/vif.hpp"

namespace kovo_assets::qwml {

// Where a mesh vertex came from: its source array (here the microprogram start whose batch
// produced it; the GameCube readers' vertex array) and its index in that array's positions.
struct Source {
  std::uint32_t array = 0;
  std::uint16_t index = 0;
  friend bool operator==(const Source&, const Source&) = default;
};

// One drawable part with one texture. Lists run in vertex order; `normals`, `joints` and
// `weights` are empty when no batch of the mesh had them, else one entry per vertex.
struct Mesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> uvs;
  // Red, green, blue, alpha as stored; 128 in every channel when a batch has no colours.
  std::vector<std::array<std::uint8_t, 4>> colours;
  std::vector<std::array<float, 3>> normals;
  // Skeleton bone indices.
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  std::vector<Source> sources;
  // Three per triangle.
  std::vector<std::uint32_t> indices;
  std::optional<std::string> part;
  std::optional<std::string> texture;
};

// One decoded batch, one entry per output vertex.
struct Batch {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::array<std::uint8_t, 4>> colours;
  // 1: no triangle ends at this vertex.
  std::vector<std::uint8_t> restart;
  // The input vertex each output vertex came from.
  std::vector<std::uint16_t> ids;
  std::optional<std::vector<std::array<float, 3>>> normals;
  // Blend-row index per output vertex (skinned batches only).
  std::optional<std::vector<std::uint8_t>> blend;
  // Input vertices: the length of the position stream.
  std::size_t count = 0;
};

struct BlendPair {
  std::uint8_t slot = 0;  // index into the bone table
  float weight = 0;
};
using BlendRow = std::array<BlendPair, 3>;

// The unpacks of the current batch by vector-unit address, lowest first.
using UnpackSet = std::map<std::uint16_t, vif::Unpack>;

[[nodiscard]] std::optional<Batch> static_batch(const UnpackSet& set);
[[nodiscard]] std::optional<Batch> skinned_batch(const UnpackSet& set, const std::array<float, 3>& scale);
// Restart flags for `count` output vertices of a batch whose positions go to `position_addr`.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> restart_bits(const UnpackSet& set,
                                                                    std::uint16_t position_addr,
                                                                    std::size_t count);
// Appends the batch to the mesh as triangles; gives the number of triangles added.
std::uint32_t append(Mesh& mesh, const Batch& batch, std::uint32_t kick, std::span<const BlendRow> rows,
                     std::span<const std::uint16_t> bones);
// The blend rows of a table's whole 16-byte rows.
[[nodiscard]] std::vector<BlendRow> blend_rows(bytes::Bytes table);

// Ceilings of one model. A chain may be walked by many call tags and may loop over the same
// batches up to its tag limit, so a small crafted object could otherwise decode without end; real
// models stay far below both. Every decoded vertex takes at least 8 bytes of unpacked data, so
// the vertex ceiling grows with the model's data: 65536 vertices plus one per 4 bytes, at most
// kMaxVertices.
inline constexpr std::uint32_t kMaxKicks = 1u << 18;
inline constexpr std::size_t kMaxVertices = std::size_t{1} << 20;
[[nodiscard]] constexpr std::size_t vertex_ceiling(std::size_t data_bytes) {
  return data_bytes / 4 >= kMaxVertices - 65536 ? kMaxVertices : 65536 + data_bytes / 4;
}

// What a walked chain decodes into: one per chain, except the blend rows, the kick list and the
// counters, which run across the whole model.
struct ChainDecoder {
  UnpackSet unpacks;
  std::vector<BlendRow>* rows = nullptr;
  std::span<const std::uint16_t> bones;
  std::optional<std::array<float, 3>> scale;
  // Per microprogram start: its batch's input vertex count, 0 when no batch was decoded.
  std::vector<std::uint16_t>* kicks = nullptr;
  std::uint32_t* kick_count = nullptr;
  std::uint32_t* skipped = nullptr;
  std::uint32_t* triangles = nullptr;
  Mesh* mesh = nullptr;
  // Vertices of the whole model so far, and the model's ceiling (vertex_ceiling).
  std::size_t* vertices = nullptr;
  std::size_t vertex_limit = kMaxVertices;
  // Set when the model passed a ceiling; every later event of the chain is ignored.
  bool over = false;
};

// The handler of one chain's events: gathers double-buffered unpacks, replaces the blend rows,
// and at each microprogram start decodes the batch into the mesh and empties the set.
void decode_chain(ChainDecoder& decoder, const vif::Event& event);

}  // namespace kovo_assets::qwml

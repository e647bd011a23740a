// GX display lists of the GameCube titles' model objects, and the meshes and skin weights made
// from them. Everything reads the object's `.data` bytes; all values big-endian.
//
// A display list is a run of draw commands, ended by any other byte (0x00 does):
//
//   +0   1   command: with its low three bits cleared 0x90 triangles, 0x98 triangle strip,
//            0xA0 triangle fan
//   +1   2   vertex count n
//   +3   ..  n vertex records of 1 + t + wp + wn + wu bytes:
//              +0        position/normal matrix slot byte: the skinning matrix's slot x 3
//              +1        texture matrix slot byte, only when t = 1: the byte at +0 plus 30 (mod 256)
//              +1+t      position index, wp bytes (1: u8, 2: u16)
//              ..        normal index, wn bytes; UV index, wu bytes
//
// A blend row is 16 bytes: four words, each the bone index in its low 8 bits and, with those bits
// cleared, the bit pattern of the weight. A vertex takes row (matrix byte / 3) of its batch.
//
// Errors (format kind): "empty GX display list", "GX vertex index outside its array", "GX matrix
// slots out of step", "GX matrix slot past the blend rows", "normal past the end", and the byte
// readers' messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/mesh.hpp"

namespace kovo_assets::qwml_gc {

inline constexpr std::uint8_t kGxTriangles = 0x90;
inline constexpr std::uint8_t kGxStrip = 0x98;
inline constexpr std::uint8_t kGxFan = 0xA0;

// Whether a byte starts a draw command (its low three bits pick a vertex format, ignored here).
[[nodiscard]] constexpr bool is_draw(std::uint8_t b) {
  const std::uint8_t c = b & 0xF8;
  return c == kGxTriangles || c == kGxStrip || c == kGxFan;
}

struct VertexKey {
  std::uint16_t matrix = 0;
  std::uint16_t position = 0;
  std::uint16_t normal = 0;
  std::uint16_t uv = 0;
  friend bool operator==(const VertexKey&, const VertexKey&) = default;
};

struct Primitive {
  std::uint8_t command = 0;  // as stored
  std::vector<VertexKey> keys;
  friend bool operator==(const Primitive&, const Primitive&) = default;
};
using DisplayList = std::vector<Primitive>;

// Index widths in bytes (1 or 2) of position, normal and UV.
struct Widths {
  std::uint8_t position = 1;
  std::uint8_t normal = 1;
  std::uint8_t uv = 1;
  friend bool operator==(const Widths&, const Widths&) = default;
};

// Elements of the position, normal and UV arrays.
struct ArraySizes {
  std::uint32_t positions = 0;
  std::uint32_t normals = 0;
  std::uint32_t uvs = 0;
};

// Decodes the draw commands from `start` with the given index widths and texture-matrix flag.
[[nodiscard]] Result<DisplayList> display_list_with(bytes::Bytes data, std::size_t start, Widths widths,
                                                    ArraySizes sizes, bool texture_matrix);

// --- Skinning ---------------------------------------------------------------------------------
struct Influence {
  std::uint8_t bone = 0;
  float weight = 0;
};
using BlendRow = std::array<Influence, 4>;

// `count` rows of 16 bytes from `offset`; none when any row does not lie wholly within data.
[[nodiscard]] std::optional<std::vector<BlendRow>> blend_rows(bytes::Bytes data, std::size_t offset,
                                                              std::uint32_t count);
// The same function under the first title's name.
inline constexpr auto& read_rows = blend_rows;

struct Skin {
  std::array<std::uint16_t, 4> joints = {0, 0, 0, 0};
  std::array<float, 4> weights = {0, 0, 0, 0};
};
// The row's influences of positive weight in stored order, normalised to sum 1; a row without
// any gives weight 1 to joint 0.
[[nodiscard]] Skin skin(const BlendRow& row);

// --- Meshes -----------------------------------------------------------------------------------
// A named vertex array of the third title.
struct Stream {
  std::uint32_t count = 0;
  std::uint32_t stride = 0;  // 4, 6, 8 or 12
  std::uint32_t offset = 0;  // of element 0 in data
  friend bool operator==(const Stream&, const Stream&) = default;
};

// Third title: the Coordinates, Normals and UV streams of one array id.
//   position  three f32 at offset + p x stride
//   normal    stride 6: three i16 at offset + q x 6; else three f32 at offset + q x stride
//   UV        stride 4: two i16 x 1/1024 at offset + u x 4; else two f32 at offset + u x stride
struct StreamSource {
  Stream coordinates;
  Stream normals;
  Stream uvs;
};
// First title: a render record's three arrays and the model's position scale.
//   position  three i16 x scale at positions + 6p
//   normal    three i8 at normals + 3q ("normal past the end" beyond data)
//   UV        two i16 x 1/256 at uvs + 4u
struct RecordSource {
  std::uint32_t positions = 0;
  std::uint32_t normals = 0;
  std::uint32_t uvs = 0;
  float scale = 1.0f / 256;
};
using VertexSource = std::variant<StreamSource, RecordSource>;

// One mesh of a decoded display list: each distinct vertex key converted once (normals made unit
// length, (0, 1, 0) for a zero or NaN one; colour 128 in every channel; source (array id,
// position index); joints and weights from the key's row when there are rows), then triangles in
// winding order: triangles (a, c, b), strips (b, a, c) at even and (a, b, c) at odd positions
// without degenerate ones, fans (i0, ij, ij-1).
[[nodiscard]] Result<qwml::Mesh> batch_mesh(bytes::Bytes data, const DisplayList& list,
                                            const VertexSource& source,
                                            const std::optional<std::vector<BlendRow>>& rows,
                                            std::uint32_t array_id, std::optional<std::string> texture);

namespace detail {
// What one model parse may walk and build: display-list bytes and vertex keys. A decode that
// would pass either sets `exhausted` and fails.
struct Budget {
  std::uint64_t walk = UINT64_MAX;
  std::uint64_t keys = UINT64_MAX;
  bool exhausted = false;
};
[[nodiscard]] Result<DisplayList> display_list_with(bytes::Bytes data, std::size_t start, Widths widths,
                                                    ArraySizes sizes, bool texture_matrix, Budget& budget);
// The vertex keys of a list.
[[nodiscard]] std::size_t key_count(const DisplayList& list);
}  // namespace detail

}  // namespace kovo_assets::qwml_gc

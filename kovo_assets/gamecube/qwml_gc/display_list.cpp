/*
 * Turns big-endian GX display lists into triangle meshes in two stages. The first walks the draw
 * commands and checks every vertex's indices against the array sizes, keeping only index keys. The
 * second looks those keys up in the vertex arrays, merges equal ones into a single mesh vertex and
 * rewrites each primitive as separate triangles. Blend rows are decoded apart and, when handed to
 * the second stage, give each vertex its joints and weights through its matrix slot.
 */
#include "kovo_assets/gamecube/qwml_gc/display_list.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace kovo_assets::qwml_gc {

namespace {

// Any width other than 2 reads a single byte. There is no bounds check here, so the caller must
// already have the whole record in range.
std::uint16_t index_at(const std::uint8_t* p, std::uint8_t width) {
  return width == 2 ? bytes::load_u16_be(p) : p[0];
}

std::array<float, 3> unit(float x, float y, float z) {
  const float s = (x * x + y * y) + z * z;
  // The negated test catches NaN as well as zero length; both give the +Y axis instead of a
  // division by zero.
  if (!(s > 0)) return {0, 1, 0};
  const float len = std::sqrt(s);
  return {x / len, y / len, z / len};
}

Result<std::array<float, 3>> f32x3(bytes::Bytes data, std::size_t at) {
  KOVO_TRY(float x, bytes::f32_be(data, at));
  KOVO_TRY(float y, bytes::f32_be(data, at + 4));
  KOVO_TRY(float z, bytes::f32_be(data, at + 8));
  return std::array<float, 3>{x, y, z};
}

Result<std::array<float, 3>> i16x3(bytes::Bytes data, std::size_t at) {
  KOVO_TRY(std::int16_t x, bytes::i16_be(data, at));
  KOVO_TRY(std::int16_t y, bytes::i16_be(data, at + 2));
  KOVO_TRY(std::int16_t z, bytes::i16_be(data, at + 4));
  return std::array<float, 3>{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

Result<std::array<float, 2>> i16x2(bytes::Bytes data, std::size_t at, float scale) {
  KOVO_TRY(std::int16_t u, bytes::i16_be(data, at));
  KOVO_TRY(std::int16_t v, bytes::i16_be(data, at + 2));
  return std::array<float, 2>{static_cast<float>(u) * scale, static_cast<float>(v) * scale};
}

struct Attributes {
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 2> uv;
};

// The stride selects the number format as well as the spacing, so it has to be tested before
// anything is decoded. Each read goes through the bounds-checked helpers and passes on their
// error.
Result<Attributes> read_vertex(bytes::Bytes data, const StreamSource& s, const VertexKey& key) {
  Attributes a{};
  KOVO_TRY(a.position, f32x3(data, s.coordinates.offset + std::size_t{key.position} * s.coordinates.stride));
  std::array<float, 3> n{};
  // A 6-byte stride means three 16-bit integers, otherwise three floats. The integers need no
  // scale because the result is normalised afterwards.
  if (s.normals.stride == 6) {
    KOVO_TRY(n, i16x3(data, s.normals.offset + std::size_t{key.normal} * 6));
  } else {
    KOVO_TRY(n, f32x3(data, s.normals.offset + std::size_t{key.normal} * s.normals.stride));
  }
  a.normal = unit(n[0], n[1], n[2]);
  // A 4-byte stride means two signed 16-bit values in 1/1024 steps, so 512 becomes 0.5.
  if (s.uvs.stride == 4) {
    KOVO_TRY(a.uv, i16x2(data, s.uvs.offset + std::size_t{key.uv} * 4, 1.0f / 1024));
  } else {
    const std::size_t at = s.uvs.offset + std::size_t{key.uv} * s.uvs.stride;
    KOVO_TRY(float u, bytes::f32_be(data, at));
    KOVO_TRY(float v, bytes::f32_be(data, at + 4));
    a.uv = {u, v};
  }
  return a;
}

// Here the layout is fixed: 6-byte positions with a scale from the source, 3-byte signed normals
// and 4-byte texture coordinates in 1/256 steps, so a stored 128 becomes 0.5.
Result<Attributes> read_vertex(bytes::Bytes data, const RecordSource& s, const VertexKey& key) {
  Attributes a{};
  KOVO_TRY(auto p, i16x3(data, s.positions + std::size_t{key.position} * 6));
  a.position = {p[0] * s.scale, p[1] * s.scale, p[2] * s.scale};
  const std::size_t at = s.normals + std::size_t{key.normal} * 3;
  // The start is compared first so that the subtraction cannot wrap around.
  if (at > data.size() || data.size() - at < 3) return fail(error::Error::format("normal past the end"));
  const auto signed_byte = [&](std::size_t i) {
    return static_cast<float>(static_cast<std::int8_t>(data[at + i]));
  };
  a.normal = unit(signed_byte(0), signed_byte(1), signed_byte(2));
  KOVO_TRY(a.uv, i16x2(data, s.uvs + std::size_t{key.uv} * 4, 1.0f / 256));
  return a;
}

// Appends triangles with the winding reversed from the GX order. `v` holds mesh vertex indices,
// and the low three bits of the command are ignored when choosing the shape. Vertices left over
// after the last whole triangle are dropped.
void triangulate(std::uint8_t command, const std::vector<std::uint32_t>& v, std::vector<std::uint32_t>& out) {
  const std::size_t n = v.size();
  switch (command & 0xF8) {
    case kGxTriangles:
      for (std::size_t j = 0; j + 3 <= n; j += 3) out.insert(out.end(), {v[j], v[j + 2], v[j + 1]});
      break;
    case kGxStrip:
      for (std::size_t j = 0; j + 3 <= n; ++j) {
        const std::uint32_t a = v[j], b = v[j + 1], c = v[j + 2];
        // Equal keys share one mesh index, so comparing indices finds the degenerate triangles.
        // Skipping one still advances j, which keeps the parity right for the rest of the strip.
        if (a == b || b == c || a == c) continue;
        // Every other strip triangle is wound the other way, so the swap alternates: vertices 0 1
        // 2 3 give (1,0,2) and then (1,2,3).
        if (j % 2 == 0) {
          out.insert(out.end(), {b, a, c});
        } else {
          out.insert(out.end(), {a, b, c});
        }
      }
      break;
    case kGxFan:
      // Vertices 0 1 2 3 give (0,2,1) and (0,3,2); fewer than three give nothing.
      for (std::size_t j = 2; j < n; ++j) out.insert(out.end(), {v[0], v[j], v[j - 1]});
      break;
    default:
      break;
  }
}

}  // namespace

Result<DisplayList> display_list_with(bytes::Bytes data, std::size_t start, Widths widths, ArraySizes sizes,
                                      bool texture_matrix) {
  detail::Budget unlimited;
  return detail::display_list_with(data, start, widths, sizes, texture_matrix, unlimited);
}

Result<DisplayList> detail::display_list_with(bytes::Bytes data, std::size_t start, Widths widths,
                                              ArraySizes sizes, bool texture_matrix, Budget& budget) {
  const std::size_t t = texture_matrix ? 1 : 0;
  // One record is a matrix byte, an optional texture matrix byte and three indices. With widths 2,
  // 1, 2 and no texture matrix it takes 6 bytes, so a draw of 10 vertices spans 3 + 60 = 63.
  const std::size_t size = 1 + t + widths.position + widths.normal + widths.uv;
  DisplayList list;
  std::size_t at = start;
  // The list ends at the first byte that is not a draw command, or at the end of the data.
  while (at < data.size() && is_draw(data[at])) {
    KOVO_TRY(std::uint16_t n, bytes::u16_be(data, at + 1));
    KOVO_TRY(bytes::Bytes records, bytes::range(data, at + 3, std::size_t{n} * size));
    const std::uint64_t walked = 3 + records.size();
    // Charged before the keys are allocated. The budget belongs to the caller and keeps shrinking
    // across calls that share it; the flag tells this failure from a malformed list.
    if (walked > budget.walk) {
      budget.exhausted = true;
      return fail(error::Error::format("GX display lists walked past their budget"));
    }
    budget.walk -= walked;
    Primitive primitive{data[at], {}};
    primitive.keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* r = records.data() + i * size;
      const std::uint8_t matrix = r[0];
      const std::uint8_t* p = r + 1 + t;
      const std::uint16_t position = index_at(p, widths.position);
      const std::uint16_t normal = index_at(p + widths.position, widths.normal);
      const std::uint16_t uv = index_at(p + widths.position + widths.normal, widths.uv);
      if (position >= sizes.positions || normal >= sizes.normals || uv >= sizes.uvs) {
        return fail(error::Error::format("GX vertex index outside its array"));
      }
      // Matrix values go in steps of three, and the texture matrix byte must be the same value
      // plus 30, cut to a byte: 6 pairs with 36.
      if ((t == 1 && r[1] != static_cast<std::uint8_t>(matrix + 30)) || matrix % 3 != 0) {
        return fail(error::Error::format("GX matrix slots out of step"));
      }
      primitive.keys.push_back(VertexKey{matrix, position, normal, uv});
    }
    list.push_back(std::move(primitive));
    at += walked;
  }
  if (list.empty()) return fail(error::Error::format("empty GX display list"));
  return list;
}

// Counts keys before equal ones are merged, so it is an upper bound on the vertices batch_mesh
// makes from the list.
std::size_t detail::key_count(const DisplayList& list) {
  std::size_t n = 0;
  for (const Primitive& p : list) n += p.keys.size();
  return n;
}

std::optional<std::vector<BlendRow>> blend_rows(bytes::Bytes data, std::size_t offset, std::uint32_t count) {
  // Dividing the remaining bytes avoids overflow in count * 16, and the test comes before the
  // allocation that count sizes.
  if (offset > data.size() || (data.size() - offset) / 16 < count) return std::nullopt;
  std::vector<BlendRow> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t word = bytes::load_u32_be(data.data() + offset + 16 * i + 4 * k);
      // The low byte is the bone and the upper 24 bits are a float with its lowest mantissa bits
      // cleared: 0x3F000005 is bone 5 with weight 0.5.
      rows[i][k] = Influence{static_cast<std::uint8_t>(word & 0xFF), std::bit_cast<float>(word & ~0xFFu)};
    }
  }
  return rows;
}

// Packs the positive weights to the front and scales them to sum to 1: 0.5, 0, 0.25, 0 becomes
// 2/3, 1/3, 0, 0. Zero, negative and NaN weights are dropped; if none remain, the first slot gets
// the full weight.
Skin skin(const BlendRow& row) {
  Skin s;
  std::size_t used = 0;
  for (const Influence& in : row) {
    if (!(in.weight > 0)) continue;
    s.joints[used] = in.bone;
    s.weights[used] = in.weight;
    ++used;
  }
  const float sum = ((s.weights[0] + s.weights[1]) + s.weights[2]) + s.weights[3];
  if (sum > 0) {
    for (float& w : s.weights) w /= sum;
  } else {
    s.weights[0] = 1;
  }
  return s;
}

Result<qwml::Mesh> batch_mesh(bytes::Bytes data, const DisplayList& list, const VertexSource& source,
                              const std::optional<std::vector<BlendRow>>& rows, std::uint32_t array_id,
                              std::optional<std::string> texture) {
  qwml::Mesh mesh;
  mesh.texture = std::move(texture);
  std::unordered_map<std::uint64_t, std::uint32_t> seen;
  std::vector<std::uint32_t> vertices;
  for (const Primitive& primitive : list) {
    vertices.clear();
    for (const VertexKey& key : primitive.keys) {
      // The 8-bit matrix and three 16-bit indices occupy separate bits, so different keys never
      // collide. The matrix is included because the same position under another matrix needs its
      // own joints and weights.
      const std::uint64_t packed = (std::uint64_t{key.matrix} << 48) | (std::uint64_t{key.position} << 32) |
                                   (std::uint64_t{key.normal} << 16) | key.uv;
      // The current vertex count is the index the new vertex will get, so exactly one position
      // must be pushed for each fresh key.
      const auto [it, fresh] = seen.try_emplace(packed, static_cast<std::uint32_t>(mesh.positions.size()));
      vertices.push_back(it->second);
      if (!fresh) continue;
      KOVO_TRY(Attributes a, std::visit([&](const auto& s) { return read_vertex(data, s, key); }, source));
      mesh.positions.push_back(a.position);
      mesh.normals.push_back(a.normal);
      mesh.uvs.push_back(a.uv);
      mesh.colours.push_back({128, 128, 128, 128});
      mesh.sources.push_back(qwml::Source{array_id, key.position});
      if (rows) {
        // Matrix value 6 selects row 2. Without rows, the joints and weights stay empty; with
        // them, they stay parallel to the positions.
        const std::size_t slot = key.matrix / 3;
        if (slot >= rows->size()) return fail(error::Error::format("GX matrix slot past the blend rows"));
        const Skin s = skin((*rows)[slot]);
        mesh.joints.push_back(s.joints);
        mesh.weights.push_back(s.weights);
      }
    }
    // Run once per primitive so strips and fans never join up, while `seen` still shares vertices
    // across the whole list.
    triangulate(primitive.command, vertices, mesh.indices);
  }
  return mesh;
}

}  // namespace kovo_assets::qwml_gc

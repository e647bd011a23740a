/*
 * Checks the path from GameCube GX display-list bytes to a finished mesh. display_list_with()
 * splits the bytes into draw commands with one key per vertex and refuses bad records;
 * batch_mesh() then looks the keys up in the vertex arrays, merges equal ones, triangulates, and
 * adds joints and weights if blend rows are given. Most mesh tests get their arrays from arrays()
 * and go through decoded() and mesh_of(), which report a failure and hand back an empty value.
 * Index limits are checked while decoding, but the matrix slot is checked against the blend rows
 * only when the mesh is built.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/qwml_gc/display_list.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"

#include <gtest/gtest.h>

namespace qwml_gc_display_list_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::qwml_gc;
using kovo_testkit::GxPrimitive;
using kovo_testkit::GxVertex;
using Bytes = std::vector<std::uint8_t>;

// Large enough that no index used here reaches a limit; tests of the limits pass their own sizes.
constexpr ArraySizes kBig{1000, 1000, 1000};

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

DisplayList decoded(const Bytes& data, Widths w = {}, bool t = true) {
  auto list = display_list_with(data, 0, w, kBig, t);
  // The message is evaluated only when the check fails, so error() is not asked of a good result.
  // The test then goes on with an empty list.
  EXPECT_TRUE(list) << list.error().to_string();
  return list ? *list : DisplayList{};
}

// A vertex whose three indices are all `i`.
GxVertex v(std::uint16_t i, std::uint8_t matrix = 0) { return GxVertex{matrix, i, i, i}; }

TEST(GxDisplayList, DecodesRecordsOfTheGivenWidths) {
  // A strip of three 5-byte records at the end of the data, then the 0x00 that ends the list.
  const Bytes data = {0x98, 0x00, 0x03, 0, 30, 1, 2, 3, 3, 33, 4, 5, 6, 6, 36, 7, 8, 9, 0x00};
  // The second byte of each record, 30, 33 and 36, is the matrix byte plus 30. It has to agree
  // with the matrix byte but is not kept: a key holds matrix, position, normal and UV index.
  const DisplayList list = decoded(data);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].command, 0x98);
  EXPECT_EQ(list[0].keys, (std::vector<VertexKey>{{0, 1, 2, 3}, {3, 4, 5, 6}, {6, 7, 8, 9}}));
  // With 2-byte indices a record is 8 bytes (the texture-matrix byte included): 0x18 for three.
  EXPECT_EQ(error_of(display_list_with(data, 0, {2, 2, 2}, kBig, true)),
            "unexpected data: range 0x3+0x18 past end (0x13)");

  // The widths are those of position, normal and UV. A one-byte normal index cuts 300 down to 44,
  // while the other two keep 300. The last argument leaves out the texture-matrix byte, and the
  // decoder has to be told the same.
  const Bytes wide = kovo_testkit::gx_list({{0x93, {v(300), v(2, 3)}}}, {2, 1, 2}, false);
  const DisplayList w = decoded(wide, {2, 1, 2}, false);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].command, 0x93);  // the format bits stay in the stored command
  EXPECT_EQ(w[0].keys, (std::vector<VertexKey>{{0, 300, 300 & 0xFF, 300}, {3, 2, 2, 2}}));
}

TEST(GxDisplayList, RefusesBadRecords) {
  struct Case {
    const char* what;
    Bytes data;
    std::size_t start;
    ArraySizes sizes;
    std::string error;
  };
  // Sizes are exclusive limits: index 4 is refused for an array of 4 and accepted for one of 5. In
  // the first case the 0x00 ends the list, so the 0x90 behind it is not reached. Matrix byte 7
  // fails because slots go in steps of three.
  const Case cases[] = {
      {"no draw command", {0x00, 0x90}, 0, kBig, "empty GX display list"},
      {"start at the end", {0x90, 0, 0}, 3, kBig, "empty GX display list"},
      {"count cut short", {0x90, 0}, 0, kBig, "read of 2 bytes at 0x1 past end (0x2)"},
      {"position past its array",
       kovo_testkit::gx_list({{0x90, {v(4)}}}),
       0,
       {4, 5, 5},
       "GX vertex index outside its array"},
      {"uv past its array",
       kovo_testkit::gx_list({{0x90, {v(4)}}}),
       0,
       {5, 5, 4},
       "GX vertex index outside its array"},
      {"matrix byte 7", kovo_testkit::gx_list({{0x90, {v(0, 7)}}}), 0, kBig, "GX matrix slots out of step"},
      {"texture matrix 37 for 6", kovo_testkit::gx_list({{0x90, {GxVertex{6, 0, 0, 0, 37}}}}), 0, kBig,
       "GX matrix slots out of step"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(display_list_with(c.data, c.start, {}, c.sizes, true)), "unexpected data: " + c.error)
        << c.what;
  }
  // Matrix byte 6 wants 36; 250 wraps to 24.
  EXPECT_TRUE(
      display_list_with(kovo_testkit::gx_list({{0x90, {GxVertex{6, 0, 0, 0, 36}}}}), 0, {}, kBig, true));
  // 249 + 30 = 279, which wraps to 23 in a byte.
  EXPECT_TRUE(
      display_list_with(kovo_testkit::gx_list({{0x90, {GxVertex{249, 0, 0, 0, 23}}}}), 0, {}, kBig, true));
  // An empty primitive stays in the list.
  EXPECT_EQ(decoded(kovo_testkit::gx_list({{0x98, {}}, {0x90, {v(1)}}})).size(), 2u);
}

// Third-title streams over `data`: positions (i, 2i, 3i) as f32, normals as i16 triples, UVs as
// i16 pairs, `n` of each, laid out one after another from offset 0.
struct Arrays {
  // The source holds offsets into these bytes, so the two have to be kept together.
  Bytes data;
  StreamSource source;
};
Arrays arrays(std::uint32_t n, const std::vector<std::array<std::int16_t, 3>>& normals = {},
              const std::vector<std::array<std::int16_t, 2>>& uvs = {}) {
  kovo_testkit::Writer w;
  for (std::uint32_t i = 0; i < n; ++i) w.f32_be(static_cast<float>(i)).f32_be(2.0f * i).f32_be(3.0f * i);
  // With n = 8 the positions fill 96 bytes, so the normals start at 96 and, at 6 bytes each, the
  // UVs at 144.
  const std::uint32_t normal_at = static_cast<std::uint32_t>(w.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    // Vertices beyond the given list get a normal along z, whose length of 64 still has to be
    // scaled to 1.
    const auto nn = i < normals.size() ? normals[i] : std::array<std::int16_t, 3>{0, 0, 64};
    for (std::int16_t c : nn) w.u16_be(static_cast<std::uint16_t>(c));
  }
  const std::uint32_t uv_at = static_cast<std::uint32_t>(w.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto uv = i < uvs.size() ? uvs[i] : std::array<std::int16_t, 2>{0, 0};
    for (std::int16_t c : uv) w.u16_be(static_cast<std::uint16_t>(c));
  }
  // Each stream is given as count, stride in bytes and offset.
  return {w.bytes(), StreamSource{{n, 12, 0}, {n, 6, normal_at}, {n, 4, uv_at}}};
}

qwml::Mesh mesh_of(const Arrays& a, const std::vector<GxPrimitive>& primitives,
                   const std::optional<std::vector<BlendRow>>& rows = std::nullopt) {
  const DisplayList list = decoded(kovo_testkit::gx_list(primitives));
  // The 7 comes back as the first number of each vertex's source.
  auto mesh = batch_mesh(a.data, list, a.source, rows, 7, std::string("skin"));
  EXPECT_TRUE(mesh) << mesh.error().to_string();
  return mesh ? *mesh : qwml::Mesh{};
}

TEST(GxBatchMesh, TriangulatesEachPrimitiveInWindingOrder) {
  const Arrays a = arrays(8);
  struct Case {
    const char* what;
    GxPrimitive primitive;
    std::vector<std::uint32_t> indices;
  };
  // Triangles come out with the order of the list reversed: 0, 1, 2 of a fan becomes 0, 2, 1. A
  // strip swaps on every second triangle, and a dropped one still counts: in a a b c the first
  // triangle vanishes and the second keeps its own order, 0, 1, 2. Of seven triangle vertices the
  // last has no partners and gets no index.
  const Case cases[] = {
      {"strip of four", {0x98, {v(0), v(1), v(2), v(3)}}, {1, 0, 2, 1, 2, 3}},
      {"strip a a b c", {0x98, {v(0), v(0), v(1), v(2)}}, {0, 1, 2}},
      {"fan of five", {0xA0, {v(0), v(1), v(2), v(3), v(4)}}, {0, 2, 1, 0, 3, 2, 0, 4, 3}},
      {"seven triangle vertices", {0x90, {v(0), v(1), v(2), v(3), v(4), v(5), v(6)}}, {0, 2, 1, 3, 5, 4}},
  };
  for (const Case& c : cases) {
    const qwml::Mesh m = mesh_of(a, {c.primitive});
    EXPECT_EQ(m.indices, c.indices) << c.what;
  }
  EXPECT_EQ(mesh_of(a, {cases[3].primitive}).positions.size(), 7u);  // the seventh is stored all the same
}

TEST(GxBatchMesh, ConvertsEachDistinctVertexOnce) {
  const Arrays a = arrays(4, {{0, 0, 0}, {0, 300, 400}, {-5, 0, 0}}, {{512, -1024}, {1, 2}});
  // Shared across primitives: key (0, 1, 1, 1) is met three times; (0, 1, 2, 1) differs in its
  // normal and is a vertex of its own.
  const qwml::Mesh m =
      mesh_of(a, {{0x90, {v(0), v(1), v(2)}}, {0x98, {v(1), v(2), GxVertex{0, 1, 2, 1}, v(1)}}});
  EXPECT_EQ(m.positions, (std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {1, 2, 3}}));
  // Normals are scaled to length 1, so (0, 300, 400) is divided by 500. A zero normal can't be
  // scaled and becomes (0, 1, 0). The fourth vertex has position 1 but normal 2.
  EXPECT_EQ(m.normals,
            (std::vector<std::array<float, 3>>{{0, 1, 0}, {0, 0.6f, 0.8f}, {-1, 0, 0}, {-1, 0, 0}}));
  // 16-bit UVs are divided by 1024 here: 512 gives 0.5 and -1024 gives -1.
  EXPECT_EQ(m.uvs[0], (std::array<float, 2>{0.5f, -1.0f}));
  // The arrays carry no colours, so every vertex gets 128 in all four channels.
  EXPECT_EQ(m.colours, (std::vector<std::array<std::uint8_t, 4>>(4, {128, 128, 128, 128})));
  ASSERT_EQ(m.sources.size(), 4u);
  EXPECT_EQ(m.sources[2], (qwml::Source{7, 2}));
  // The strip's vertices are 1, 2, 3, 1 in the mesh: its first triangle is written 2, 1, 3 and its
  // second 2, 3, 1.
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 2, 1, 2, 1, 3, 2, 3, 1}));
  EXPECT_TRUE(m.joints.empty());
  EXPECT_TRUE(m.weights.empty());
  EXPECT_EQ(m.texture, std::optional<std::string>("skin"));
  EXPECT_FALSE(m.part);
}

TEST(GxBatchMesh, ReadsFloatStreamsAndFailsPastTheirData) {
  kovo_testkit::Writer w;
  w.f32_be(1).f32_be(2).f32_be(3).f32_be(0).f32_be(0).f32_be(0);  // position, then 8-byte stride pad
  w.f32_be(0).f32_be(0).f32_be(-2).f32_be(0);                     // normal, stride 16
  w.f32_be(0.25f).f32_be(0.75f);                                  // UV, stride 8
  const Bytes data = w.bytes();
  // Strides of 16 for normals and 8 for UVs are read as floats, where arrays() has 6 and 4 for
  // 16-bit integers.
  StreamSource s{{1, 24, 0}, {1, 16, 24}, {1, 8, 40}};
  const DisplayList list = decoded(kovo_testkit::gx_list({{0x90, {v(0), v(0), v(0)}}}));
  auto mesh = batch_mesh(data, list, s, std::nullopt, 0, std::nullopt);
  ASSERT_TRUE(mesh) << mesh.error().to_string();
  EXPECT_EQ(mesh->positions[0], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(mesh->normals[0], (std::array<float, 3>{0, 0, -1}));
  EXPECT_EQ(mesh->uvs[0], (std::array<float, 2>{0.25f, 0.75f}));
  EXPECT_EQ(mesh->indices, (std::vector<std::uint32_t>{0, 0, 0}));  // only strips drop degenerate triangles
  // The data is 48 bytes long. From offset 44 the first UV component still fits, and the second
  // starts at 48, 0x30, the very end.
  s.uvs.offset = 44;
  EXPECT_EQ(error_of(batch_mesh(data, list, s, std::nullopt, 0, std::nullopt)),
            "unexpected data: read of 4 bytes at 0x30 past end (0x30)");
}

TEST(GxBatchMesh, FirstTitleArraysAreScaledIntegers) {
  kovo_testkit::Writer w;
  w.u16_be(256).u16_be(static_cast<std::uint16_t>(-512)).u16_be(1024);  // position
  w.u8(0x80).u8(0).u8(0).u8(0);                                         // normal (-128, 0, 0)
  w.u16_be(512).u16_be(static_cast<std::uint16_t>(-1024));              // UV
  const Bytes data = w.bytes();
  const DisplayList list = decoded(kovo_testkit::gx_list({{0x90, {v(0)}}}, {}, false), {}, false);
  // Offsets of positions, normals and UVs, then the position scale: -512 / 256 = -2. A single
  // vertex makes no triangle but is converted all the same.
  auto mesh = batch_mesh(data, list, RecordSource{0, 6, 10, 1.0f / 256}, std::nullopt, 3, std::nullopt);
  ASSERT_TRUE(mesh) << mesh.error().to_string();
  EXPECT_EQ(mesh->positions[0], (std::array<float, 3>{1, -2, 4}));
  EXPECT_EQ(mesh->normals[0], (std::array<float, 3>{-1, 0, 0}));
  EXPECT_EQ(mesh->uvs[0], (std::array<float, 2>{2, -4}));
  EXPECT_EQ(mesh->sources[0], (qwml::Source{3, 0}));
  // The data is 14 bytes long, so a normal at 12 has room for two of its three components.
  EXPECT_EQ(error_of(batch_mesh(data, list, RecordSource{0, 12, 10, 1}, std::nullopt, 0, std::nullopt)),
            "unexpected data: normal past the end");
}

TEST(GxSkin, RowsKeepPositiveWeightsInOrderAndNormalise) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    BlendRow row;
    std::array<std::uint16_t, 4> joints;
    std::array<float, 4> weights;
  };
  // Kept weights are divided by their sum: 0.5 and 0.25 add up to 0.75 and become 2/3 and 1/3.
  // They move to the front, and unused places hold joint 0 with weight 0. A row with nothing to
  // keep is bound fully to joint 0, so the weights still add up to 1.
  const Case cases[] = {
      {"two of four", {{{3, 0.5f}, {9, 0}, {4, 0.25f}, {7, 0}}}, {3, 4, 0, 0}, {2.0f / 3, 1.0f / 3, 0, 0}},
      {"all zero", {{{3, 0}, {9, 0}, {4, 0}, {7, 0}}}, {0, 0, 0, 0}, {1, 0, 0, 0}},
      {"negative and NaN dropped", {{{1, -1}, {2, nan}, {5, 2}, {6, 2}}}, {5, 6, 0, 0}, {0.5f, 0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    const Skin s = skin(c.row);
    EXPECT_EQ(s.joints, c.joints) << c.what;
    EXPECT_EQ(s.weights, c.weights) << c.what;
  }
}

TEST(GxSkin, BlendRowWordsSplitIntoBoneAndWeight) {
  kovo_testkit::Writer w;
  // The lowest byte of a word is the bone and the rest is the weight's float. The low byte of 1.0f
  // and 0.5f is zero, so the bone can be put in without changing the weight.
  w.u32_be(std::bit_cast<std::uint32_t>(1.0f) | 5)
      .u32_be(std::bit_cast<std::uint32_t>(0.5f) | 0xFF)
      .u32_be(0)
      .u32_be(0);
  const auto rows = blend_rows(w.bytes(), 0, 1);
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0][0].bone, 5);
  EXPECT_EQ((*rows)[0][0].weight, 1.0f);  // the bone byte never leaks into the weight
  EXPECT_EQ((*rows)[0][1].bone, 255);
  EXPECT_EQ((*rows)[0][1].weight, 0.5f);
  // A row is four words, 16 bytes, which is all the data there is. Two rows need 32 bytes, and one
  // row from offset 1 needs 17.
  EXPECT_FALSE(blend_rows(w.bytes(), 0, 2));
  EXPECT_FALSE(blend_rows(w.bytes(), 1, 1));
  // The offset is checked even when no rows are asked for: the end itself, 16, is allowed, and one
  // byte further is not.
  EXPECT_FALSE(read_rows(w.bytes(), 17, 0));
  EXPECT_TRUE(read_rows(w.bytes(), 16, 0));
}

TEST(GxBatchMesh, SkinsByTheMatrixSlot) {
  const Arrays a = arrays(4);
  std::vector<BlendRow> rows(10, BlendRow{{{0, 1}, {0, 0}, {0, 0}, {0, 0}}});
  rows[1] = BlendRow{{{4, 3}, {2, 1}, {0, 0}, {0, 0}}};
  // The matrix byte divided by 3 is the row: 3 picks row 1, whose weights 3 and 1 become 0.75 and
  // 0.25, and 27 picks row 9, the last of the ten.
  const qwml::Mesh m = mesh_of(a, {{0x90, {v(0), v(1, 3), v(2, 27)}}}, rows);
  ASSERT_EQ(m.joints.size(), 3u);
  EXPECT_EQ(m.joints[1], (std::array<std::uint16_t, 4>{4, 2, 0, 0}));
  EXPECT_EQ(m.weights[1], (std::array<float, 4>{0.75f, 0.25f, 0, 0}));
  // 30 is a valid slot for the decoder, which doesn't know the rows. batch_mesh() finds that row
  // 10 of 10 doesn't exist.
  const DisplayList past = decoded(kovo_testkit::gx_list({{0x90, {v(0, 30)}}}));
  EXPECT_EQ(error_of(batch_mesh(a.data, past, a.source, rows, 0, std::nullopt)),
            "unexpected data: GX matrix slot past the blend rows");
}

}  // namespace
}  // namespace qwml_gc_display_list_test

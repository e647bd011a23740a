/*
 * Builds small GameCube models in memory with GcModelWriter, runs them through qwml_gc::parse and
 * compares the result with values worked out from the input. Two layouts are covered: named stream
 * tables with batches, used for a __Model::: symbol or none, and fixed render records, used for a
 * __Model:: symbol. Arrays and display lists are written first, because tables, batches and
 * records hold the offsets the writer returned. The last tests let thousands of references share
 * the same bytes and check that memory and work stay within a budget.
 */
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/qwml_gc/model.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace qwml_gc_model_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::GcModelWriter;
using kovo_testkit::GxPrimitive;
using kovo_testkit::GxVertex;
using Bytes = std::vector<std::uint8_t>;
using Entry = GcModelWriter::StreamEntry;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

// gtest evaluates the streamed message only when the check fails, so error() is not called on a
// good model. A failed parse hands back an empty Model and the test goes on, so callers assert the
// mesh count before indexing meshes.
qwml_gc::Model parsed(const Bytes& bytes) {
  auto model = qwml_gc::parse(bytes);
  EXPECT_TRUE(model) << model.error().to_string();
  return model ? std::move(*model) : qwml_gc::Model{};
}

GxVertex v(std::uint16_t i, std::uint8_t matrix = 0) { return GxVertex{matrix, i, i, i}; }

// ---- the third title ----

// `n` vertices: positions (i, 2i, 3i) as f32, normals (0, 0, 64) as i16, UVs (i, 0) as i16.
struct Arrays {
  std::uint32_t positions = 0, normals = 0, uvs = 0, n = 0;
};
// Values depend on the index, so a mesh shows which element it read: vertex 3 is (3, 6, 9) with
// the UV 3/1024. The normal's stored 64 comes back as 1.
Arrays put_arrays(GcModelWriter& m, std::uint32_t n) {
  std::vector<float> xyz;
  std::vector<std::int16_t> normals, uvs;
  for (std::uint32_t i = 0; i < n; ++i) {
    xyz.insert(xyz.end(), {static_cast<float>(i), 2.0f * i, 3.0f * i});
    normals.insert(normals.end(), {0, 0, 64});
    uvs.insert(uvs.end(), {static_cast<std::int16_t>(i), 0});
  }
  return Arrays{m.floats(xyz), m.shorts(normals), m.shorts(uvs), n};
}

// The three stream tables over arrays by id; without `with_normals` the Normals table is empty.
void put_tables(GcModelWriter& m, const std::vector<std::pair<std::uint32_t, Arrays>>& arrays,
                bool with_normals = true) {
  std::vector<Entry> c, n, u;
  for (const auto& [id, a] : arrays) {
    // The entry carries a byte size, not a stride; the reader divides it by the count, so 12, 6
    // and 4 here become the strides of three floats, three shorts and two shorts.
    c.push_back({id, static_cast<std::uint16_t>(a.n), a.n * 12, a.positions});
    if (with_normals) n.push_back({id, static_cast<std::uint16_t>(a.n), a.n * 6, a.normals});
    u.push_back({id, static_cast<std::uint16_t>(a.n), a.n * 4, a.uvs});
  }
  m.stream_table("Coordinates", c);
  m.stream_table("Normals", n);
  m.stream_table("UV", u);
}

std::uint32_t put_list(GcModelWriter& m, const std::vector<GxPrimitive>& primitives,
                       kovo_testkit::GxWidths w = {}) {
  return m.put(kovo_testkit::gx_list(primitives, w));
}

const std::vector<GxPrimitive> QUAD = {{0x98, {v(0), v(1), v(2), v(3)}}};

TEST(GcModelParse, ReadsNamedStreamsIntoMeshes) {
  GcModelWriter m;
  m.symbol("__Model:::body", m.text("model"));
  const Arrays a = put_arrays(m, 4);
  // Id 2 with nothing at 0 and 1 shows that array_sizes is indexed by id and filled up with zeros:
  // {0, 0, 4}.
  put_tables(m, {{2, a}});
  const std::uint32_t list = put_list(m, QUAD);
  m.bounds("__BBOX:::body", {-1, -2, -3, 1, 2, 3});
  const auto rows = m.put(kovo_testkit::gx_rows({{{{4, 1}}}}));
  m.v3_batch({.display_list = list,
              .coordinates = a.positions,
              .texture = "__QWML::TAR:::x;SHAPENAME=Skin_A,foo",
              .rows = rows,
              .row_count = 1});
  const qwml_gc::Model model = parsed(m.build().bytes);
  EXPECT_EQ(model.name, "body");
  EXPECT_EQ(model.bounds, (std::array<float, 6>{-1, -2, -3, 1, 2, 3}));
  EXPECT_EQ(model.array_sizes, (std::vector<std::uint16_t>{0, 0, 4}));
  EXPECT_EQ(model.batch_count, 1u);
  EXPECT_EQ(model.decoded_count, 1u);
  EXPECT_EQ(model.undecoded_count, 0u);
  EXPECT_EQ(model.triangle_count, 2u);
  ASSERT_EQ(model.meshes.size(), 1u);
  const qwml::Mesh& mesh = model.meshes[0];
  EXPECT_EQ(mesh.texture, std::optional<std::string>("skin_a"));
  EXPECT_EQ(mesh.positions[3], (std::array<float, 3>{3, 6, 9}));
  EXPECT_EQ(mesh.normals[0], (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(mesh.uvs[3], (std::array<float, 2>{3.0f / 1024, 0}));
  EXPECT_EQ(mesh.sources[1], (qwml::Source{2, 1}));
  EXPECT_EQ(mesh.joints, (std::vector<std::array<std::uint16_t, 4>>(4, {4, 0, 0, 0})));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{1, 0, 2, 1, 2, 3}));
}

// A three-colon model symbol in the data section wins even beside a two-colon one; in .text it
// names nothing, and the tables decode with an empty name. The two-colon symbol alone selects
// render records, and then the tables and the batch do not help. With neither, the batch layout is
// tried and needs a Coordinates table.
TEST(GcModelParse, ChoosesTheLayoutBySymbolNames) {
  const auto object = [](std::vector<std::pair<std::string, std::uint16_t>> symbols, bool tables) {
    GcModelWriter m;
    for (const auto& [name, section] : symbols) m.symbol(name, m.text("x"), section);
    if (tables) {
      const Arrays a = put_arrays(m, 4);
      put_tables(m, {{0, a}});
      m.v3_batch({.display_list = put_list(m, QUAD), .coordinates = a.positions});
    }
    return m.build().bytes;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::string result;  // the model's name, or the error
  };
  const Case cases[] = {
      {"no model symbol, no tables", object({}, false),
       "unexpected data: GameCube model has no Coordinates streams"},
      {"third-title symbol in .text", object({{"__Model:::text", kovo_testkit::kQwmlText}}, true), ""},
      {"first-title symbol", object({{"__Model::one", kovo_testkit::kQwmlData}}, true),
       "unexpected data: Kovo V1 model has no render records"},
      {"both: the third title wins",
       object({{"__Model::one", kovo_testkit::kQwmlData}, {"__Model:::three", kovo_testkit::kQwmlData}},
              true),
       "three"},
      {"no model symbol, tables", object({}, true), ""},
  };
  for (const Case& c : cases) {
    auto model = qwml_gc::parse(c.bytes);
    EXPECT_EQ(model ? model->name : model.error().to_string(), c.result) << c.what;
  }
}

// The stride is the size divided by the count. Coordinates accept 1210 / 100 = 12 with 10 bytes
// left over, but refuse 1000 / 100 = 10, and 1232 / 100, which leaves 32. A refused entry is
// skipped and reading goes on, while an entry without a slot ends its table, so id 5 is not
// reached.
TEST(GcModelStreams, TablesKeepWellFormedEntries) {
  GcModelWriter m;
  const std::uint32_t at = m.zeros(64);
  m.stream_table("Coordinates", {{1, 100, 1210, at},         // stride 12, remainder 10
                                 {2, 100, 1000, at},         // stride 10: passed over
                                 {3, 10, 40, at + 4},        // stride 4
                                 {6, 100, 1232, at},         // remainder 32: passed over
                                 {7, 0, 0, at},              // no elements: passed over
                                 {70000, 10, 40, at},        // no array id above 65535
                                 {4, 10, 40, std::nullopt},  // no slot: the table ends here
                                 {5, 10, 40, at}});
  m.stream_table("Normals", {{70000, 10, 60, at}, {1, 1, 6, at}});
  // Tables of the same name merge entry by entry: id 1 now has 2 elements at at + 8, and id 70000
  // from the earlier table stays.
  m.stream_table("Normals", {{1, 2, 12, at + 8}});  // a later table replaces id 1
  m.stream_table("UV", {}, 4097);
  m.stream_table("UV", {}, 0);
  const Bytes bytes = m.build().bytes;
  auto object = qwml::Object::read(bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  const qwml_gc::Streams streams = qwml_gc::stream_tables(*object);
  EXPECT_EQ(streams.at("Coordinates"),
            (std::map<std::uint32_t, qwml_gc::Stream>{{1, {100, 12, at}}, {3, {10, 4, at + 4}}}));
  EXPECT_EQ(streams.at("Normals"),
            (std::map<std::uint32_t, qwml_gc::Stream>{{70000, {10, 6, at}}, {1, {2, 6, at + 8}}}));
  EXPECT_FALSE(streams.count("UV"));  // tables of 4097 and 0 entries are no tables
}

// 4096 is the largest table count accepted. At 4097 the table is refused whole rather than cut
// short, so the model has no Coordinates and fails with the same error as a count of 0. The
// entries share a single 12-byte position, since only their number matters.
TEST(GcModelStreams, ReadsTablesOfUpTo4096Entries) {
  for (std::uint32_t count : {4096u, 4097u, 0u}) {
    GcModelWriter m;
    const std::uint32_t at = m.zeros(12);
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < std::min(count, 4097u); ++i) entries.push_back({i, 1, 12, at});
    m.stream_table("Coordinates", entries, count);
    auto model = qwml_gc::parse(m.build().bytes);
    if (count == 4096) {
      ASSERT_TRUE(model) << model.error().to_string();
      EXPECT_EQ(model->array_sizes.size(), 4096u);
    } else {
      EXPECT_EQ(error_of(model), "unexpected data: GameCube model has no Coordinates streams") << count;
    }
  }
  // A Coordinates table whose entries were all passed over is still a table: no meshes, no error.
  GcModelWriter m;
  m.stream_table("Coordinates", {{0, 3, 10, m.zeros(12)}});
  const qwml_gc::Model empty = parsed(m.build().bytes);
  EXPECT_TRUE(empty.meshes.empty());
  EXPECT_TRUE(empty.array_sizes.empty());
}

TEST(GcModelBatches, FindTheirArraysWithin319Bytes) {
  struct Case {
    std::uint32_t gap;
    std::size_t meshes;
  };
  for (const Case& c : {Case{319, 1}, Case{320, 0}}) {
    GcModelWriter m;
    const Arrays a = put_arrays(m, 4);
    put_tables(m, {{0, a}});
    m.v3_batch({.display_list = put_list(m, QUAD), .coordinates = a.positions, .coordinates_gap = c.gap});
    const qwml_gc::Model model = parsed(m.build().bytes);
    EXPECT_EQ(model.meshes.size(), c.meshes) << c.gap;
    EXPECT_EQ(model.undecoded_count, 0u) << c.gap;  // a list without arrays is not counted
  }
}

// A display list belongs to the first slot that has arrays in reach. The second batch claims it
// with array 1, so the third cannot decode it again with array 0, and the duplicate is not counted
// as undecoded.
TEST(GcModelBatches, EachDisplayListMakesOneMesh) {
  GcModelWriter m;
  const Arrays a = put_arrays(m, 4);
  const Arrays b = put_arrays(m, 4);
  put_tables(m, {{0, a}, {1, b}});
  const std::uint32_t list = put_list(m, QUAD);
  m.v3_batch({.display_list = list});  // no arrays in reach: does not take the list
  // More than the 319-byte reach, so the first slot cannot find the Coordinates reference of the
  // next batch. Without this gap it would take the list itself.
  m.zeros(400);
  m.v3_batch({.display_list = list, .coordinates = b.positions});
  m.v3_batch({.display_list = list, .coordinates = a.positions});  // taken already
  const qwml_gc::Model model = parsed(m.build().bytes);
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].sources[0].array, 1u);
  EXPECT_EQ(model.undecoded_count, 0u);
}

// The list on array 2 has no normals and the one with matrix 7 does not decode, which makes two
// undecoded. array_sizes still lists all three arrays, since it follows the Coordinates table and
// not the meshes.
TEST(GcModelBatches, CountsListsThatDoNotDecode) {
  struct Case {
    const char* what;
    std::uint32_t meshes, undecoded;
  };
  // A list missing its normals, one that no width choice decodes, one needing the fourth choice.
  GcModelWriter m;
  const Arrays a = put_arrays(m, 4);
  const Arrays wide = put_arrays(m, 300);
  const Arrays lonely = put_arrays(m, 4);
  m.stream_table("Coordinates",
                 {{0, 4, 48, a.positions}, {1, 300, 3600, wide.positions}, {2, 4, 48, lonely.positions}});
  m.stream_table("Normals", {{0, 4, 24, a.normals}, {1, 4, 24, wide.normals}});
  m.stream_table("UV", {{0, 4, 16, a.uvs}, {1, 4, 16, wide.uvs}, {2, 4, 16, lonely.uvs}});
  m.v3_batch({.display_list = put_list(m, QUAD), .coordinates = lonely.positions});
  m.v3_batch({.display_list = put_list(m, {{0x90, {v(0, 7)}}}), .coordinates = a.positions});
  const std::vector<GxPrimitive> far = {{0x90, {GxVertex{0, 299, 1, 2}, GxVertex{0, 298, 3, 1}, v(2)}}};
  m.v3_batch({.display_list = put_list(m, far, {2, 2, 1}), .coordinates = wide.positions});
  const qwml_gc::Model model = parsed(m.build().bytes);
  EXPECT_EQ(model.undecoded_count, 2u);
  ASSERT_EQ(model.meshes.size(), 1u);
  // Mesh vertices follow the display list, not the array: the first vertex drawn is element 299,
  // at (299, 598, 897).
  EXPECT_EQ(model.meshes[0].positions[0], (std::array<float, 3>{299, 598, 897}));
  EXPECT_EQ(model.array_sizes, (std::vector<std::uint16_t>{4, 300, 4}));
}

// The name is lower-cased and ends at a comma, a semicolon or the end of the symbol. An empty name
// still sets the texture, whereas a symbol without SHAPENAME, or with only two colons after TAR,
// leaves it unset.
TEST(GcModelBatches, TexturesAndRowsComeFromTheFirstFittingReference) {
  struct Case {
    const char* what;
    std::optional<std::string> symbol;
    std::optional<std::string> texture;
  };
  const Case cases[] = {
      {"name ended by a comma", "__QWML::TAR:::x;SHAPENAME=Skin_A,foo", "skin_a"},
      {"name running to the end", "__QWML::TAR:::SHAPENAME=Hair", "hair"},
      {"empty name", "__QWML::TAR:::SHAPENAME=;x", ""},
      {"no SHAPENAME", "__QWML::TAR:::Hair", std::nullopt},
      {"too short a prefix", "__QWML::TAR::SHAPENAME=Hair", std::nullopt},
  };
  for (const Case& c : cases) {
    GcModelWriter m;
    const Arrays a = put_arrays(m, 4);
    put_tables(m, {{0, a}});
    m.v3_batch({.display_list = put_list(m, QUAD), .coordinates = a.positions, .texture = c.symbol});
    const qwml_gc::Model model = parsed(m.build().bytes);
    ASSERT_EQ(model.meshes.size(), 1u) << c.what;
    EXPECT_EQ(model.meshes[0].texture, c.texture) << c.what;
  }
  // Rows: the first animation-buffer reference alone decides, even when it gives none.
  for (std::uint32_t count : {1u, 0u, 65u}) {
    GcModelWriter m;
    const Arrays a = put_arrays(m, 4);
    put_tables(m, {{0, a}});
    const std::uint32_t rows = m.put(kovo_testkit::gx_rows({{{{3, 1}}}}));
    const std::uint32_t list = put_list(m, QUAD);
    const std::uint32_t p =
        m.v3_batch({.display_list = list, .coordinates = a.positions, .rows = rows, .row_count = count});
    // A second reference with a count of 1 and the same rows follows at p + 40. If the reader went
    // on after a refused first reference, counts 0 and 65 would find these rows and the meshes
    // would have joints.
    m.external(p + 40, "other QWMLAnimationBuffer");
    m.set_u32(p + 44, 1);
    m.pointer(p + 48, rows);
    const qwml_gc::Model model = parsed(m.build().bytes);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].joints.empty(), count != 1) << count;
  }
  // Rows that run past the data are none: the mesh is rigid.
  GcModelWriter m;
  const Arrays a = put_arrays(m, 4);
  put_tables(m, {{0, a}});
  const std::uint32_t p = m.v3_batch({.display_list = put_list(m, QUAD), .coordinates = a.positions});
  m.external(p + 12, "QWMLAnimationBuffer");
  m.set_u32(p + 16, 2);
  // size() is taken after the batch is written, so the rows would begin 20 bytes before the end of
  // the data, too little for two of them.
  m.pointer(p + 20, m.size() - 20);
  const qwml_gc::Model model = parsed(m.build().bytes);
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_TRUE(model.meshes[0].joints.empty());
}

TEST(GcModelParse, BoundsPastTheDataAreAbsent) {
  GcModelWriter m;
  const Arrays a = put_arrays(m, 4);
  put_tables(m, {{0, a}});
  // Has to be the last block written: four more bytes of data after it would complete the six
  // floats.
  m.symbol("__BBOX:::late", m.zeros(20));  // 20 of the 24 bytes
  const qwml_gc::Model model = parsed(m.build().bytes);
  EXPECT_FALSE(model.bounds);
}

// ---- the first title ----

struct V1Arrays {
  std::uint32_t positions = 0, normals = 0, uvs = 0, n = 0;
};
// Takes the raw stored positions, since their scale depends on the model's bounds. The normal byte
// 0x7F reads back as 1 and the UV pair (256, -256) as (1, -1).
V1Arrays put_v1_arrays(GcModelWriter& m, const std::vector<std::array<std::int16_t, 3>>& positions) {
  std::vector<std::int16_t> xyz, uvs;
  std::vector<std::uint8_t> normals;
  for (const auto& p : positions) {
    xyz.insert(xyz.end(), p.begin(), p.end());
    normals.insert(normals.end(), {0, 0x7F, 0});
    uvs.insert(uvs.end(), {256, -256});
  }
  V1Arrays a;
  a.positions = m.shorts(xyz);
  a.normals = m.put(normals);
  a.uvs = m.shorts(uvs);
  a.n = static_cast<std::uint32_t>(positions.size());
  return a;
}

// With the default divisor of 256 these become (0, 0, 0), (1, 0, 0), (0, 2, 0) and (4, -128,
// 3/256). The last one takes in the lowest 16-bit value.
const std::vector<std::array<std::int16_t, 3>> V1_QUAD = {
    {0, 0, 0}, {256, 0, 0}, {0, 512, 0}, {1024, -32768, 3}};

std::uint32_t v1_list(GcModelWriter& m, const std::vector<GxPrimitive>& primitives = QUAD,
                      kovo_testkit::GxWidths w = {2, 2, 2}) {
  return m.put(kovo_testkit::gx_list(primitives, w, false));
}

GcModelWriter::V1Record record(const V1Arrays& a, std::uint32_t list) {
  GcModelWriter::V1Record r;
  r.counts = {a.n, a.n, a.n};
  r.positions = a.positions;
  r.normals = a.normals;
  r.uvs = a.uvs;
  r.display_list = list;
  return r;
}

TEST(GcModelV1, ReadsRenderRecords) {
  GcModelWriter m;
  m.symbol("__Model::guard", m.text("m"));
  const V1Arrays a = put_v1_arrays(m, V1_QUAD);
  // Four bytes give the texture an offset of its own. The record holds no name; the texture is
  // named by the symbol at the same offset.
  const std::uint32_t tex = m.zeros(4);
  m.symbol("__TAR::tar_Body_01", tex);
  GcModelWriter::V1Record r = record(a, v1_list(m));
  r.texture = tex;
  r.rows = m.put(kovo_testkit::gx_rows({{{{2, 1}}}}));
  r.row_count = 1;
  m.v1_record(r);
  const qwml_gc::Model model = parsed(m.build().bytes);
  EXPECT_EQ(model.name, "guard");
  EXPECT_FALSE(model.bounds);
  EXPECT_EQ(model.array_sizes, (std::vector<std::uint16_t>{4}));
  ASSERT_EQ(model.meshes.size(), 1u);
  const qwml::Mesh& mesh = model.meshes[0];
  EXPECT_EQ(mesh.texture, std::optional<std::string>("body"));
  // No bounds: positions in 1/256.
  EXPECT_EQ(mesh.positions[1], (std::array<float, 3>{1, 0, 0}));
  EXPECT_EQ(mesh.positions[3], (std::array<float, 3>{4, -128, 3.0f / 256}));
  EXPECT_EQ(mesh.normals[0], (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ(mesh.uvs[0], (std::array<float, 2>{1, -1}));
  EXPECT_EQ(mesh.joints[0], (std::array<std::uint16_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(model.triangle_count, 2u);
}

// The three counts must agree and be above 0, and 70000 is too large for the 16-bit entries of
// array_sizes. Each model has a single record, so refusing it leaves none and the parse fails.
TEST(GcModelV1, RecordsNeedThreeEqualCounts) {
  struct Case {
    std::array<std::uint32_t, 3> counts;
    bool accepted;
  };
  const Case cases[] = {
      {{4, 4, 4}, true}, {{300, 300, 299}, false}, {{0, 0, 0}, false}, {{70000, 70000, 70000}, false}};
  for (const Case& c : cases) {
    GcModelWriter m;
    m.symbol("__Model::x", m.text("m"));
    GcModelWriter::V1Record r = record(put_v1_arrays(m, V1_QUAD), v1_list(m));
    r.counts = c.counts;
    m.v1_record(r);
    auto model = qwml_gc::parse(m.build().bytes);
    EXPECT_EQ(model.has_value(), c.accepted) << c.counts[0] << " " << c.counts[2];
    if (!c.accepted) {
      EXPECT_EQ(error_of(model), "unexpected data: Kovo V1 model has no render records");
    }
  }
  // A display-list slot in the first 28 bytes has no record before it.
  GcModelWriter m;
  m.symbol("__Model::x", m.text("m"));
  m.zeros(64);
  // The slot at offset 8 points to a well-formed list, so only its place is at issue: a record
  // beginning 28 bytes earlier would start at -20.
  m.pointer(8, m.put(kovo_testkit::gx_list(QUAD, {2, 2, 2}, false)));
  EXPECT_EQ(error_of(qwml_gc::parse(m.build().bytes)),
            "unexpected data: Kovo V1 model has no render records");
}

// The divisor is 256 without bounds; with them it brings the largest stored magnitude, 1024 here,
// near the largest bound. A bound of 2 gives 1024 / 512 = 2, and a bound of 3 gives 4 rather than
// 3, so the fit is stepped, not exact. Bounds of 0 and 40000 give 1024 / 32768 and 1024 / 1.
TEST(GcModelV1, ScaleMatchesTheLargestPositionToTheBounds) {
  struct Case {
    std::optional<float> c;
    float x;  // position 3's x, 1024 stored
  };
  const Case cases[] = {{std::nullopt, 4},       {4.0f, 4},    {3.0f, 4}, {2.0f, 2},
                        {0.0f, 1024.0f / 32768}, {40000, 1024}};
  for (const Case& c : cases) {
    GcModelWriter m;
    m.symbol("__Model::x", m.text("m"));
    // -32768 counts as 32768, larger than 1024: only x's share of it matters here.
    std::vector<std::array<std::int16_t, 3>> positions = V1_QUAD;
    positions[3] = {1024, 0, 3};
    m.v1_record(record(put_v1_arrays(m, positions), v1_list(m)));
    // A negative y bound works although the largest position lies on x, so magnitudes are compared
    // across axes.
    if (c.c) m.bounds("__BBOX::x", {0, -*c.c, 0, 0, 0, 0});
    const qwml_gc::Model model = parsed(m.build().bytes);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].positions[3][0], c.x) << (c.c ? *c.c : -1);
  }
}

// The leading tar_ goes, and so does a final underscore with the digits after it, even if there
// are none: Hand_ becomes hand. Names whose last part holds a letter, such as Face_A and Arm_7x,
// are only lower-cased. A bare tar has no underscore and stays.
TEST(GcModelV1, TextureNamesDropPrefixAndNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"__TAR::tar_Body_01", "body"}, {"__TAR::Face_A", "face_a"}, {"__TAR::Hand_", "hand"},
      {"__TAR::tar", "tar"},          {"__TAR::tar_", ""},         {"__TAR::Arm_7x", "arm_7x"}};
  for (const auto& [symbol, name] : cases) {
    GcModelWriter m;
    m.symbol("__Model::x", m.text("m"));
    const std::uint32_t tex = m.zeros(4);
    m.symbol(symbol, tex);
    GcModelWriter::V1Record r = record(put_v1_arrays(m, V1_QUAD), v1_list(m));
    r.texture = tex;
    m.v1_record(r);
    const qwml_gc::Model model = parsed(m.build().bytes);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].texture, std::optional<std::string>(name)) << symbol;
  }
}

TEST(GcModelV1, SkinningReferenceWithin96BytesBefore) {
  for (std::uint32_t back : {96u, 100u}) {
    GcModelWriter m;
    m.symbol("__Model::x", m.text("m"));
    GcModelWriter::V1Record r = record(put_v1_arrays(m, V1_QUAD), v1_list(m));
    r.rows = m.put(kovo_testkit::gx_rows({{{{1, 1}}}}));
    r.row_count = 1;
    r.rows_back = back;
    m.v1_record(r);
    const qwml_gc::Model model = parsed(m.build().bytes);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].joints.size(), back == 96 ? 4u : 0u) << back;
  }
}

// The record that fails to decode still takes number 0, so the good one keeps array 1 in its
// sources and array_sizes holds both counts. Closing the gap would make sources point at the wrong
// record.
TEST(GcModelV1, UndecodedRecordsKeepTheirNumber) {
  GcModelWriter m;
  m.symbol("__Model::x", m.text("m"));
  const V1Arrays a = put_v1_arrays(m, V1_QUAD);
  m.v1_record(record(a, v1_list(m, {{0x90, {v(0, 7)}}})));  // decodes with no width choice
  GcModelWriter::V1Record three = record(a, v1_list(m, {{0x90, {v(0), v(1), v(2)}}}));
  three.counts = {3, 3, 3};
  m.v1_record(three);
  const qwml_gc::Model model = parsed(m.build().bytes);
  EXPECT_EQ(model.undecoded_count, 1u);
  EXPECT_EQ(model.array_sizes, (std::vector<std::uint16_t>{4, 3}));
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].sources[0].array, 1u);
}

// A list that does not decode is merely counted, but positions reaching past the data fail the
// whole model, even though the first record is good.
TEST(GcModelV1, PositionsPastTheDataFailTheModel) {
  GcModelWriter m;
  m.symbol("__Model::x", m.text("m"));
  const V1Arrays a = put_v1_arrays(m, V1_QUAD);
  m.v1_record(record(a, v1_list(m)));
  GcModelWriter::V1Record late = record(a, v1_list(m));
  late.counts = {5000, 5000, 5000};
  m.v1_record(late);
  const Bytes bytes = m.build().bytes;
  auto object = qwml::Object::read(bytes);
  ASSERT_TRUE(object);
  const std::size_t size = object->data.size();
  // Positions are read two bytes at a time, so this is the first offset on that grid where two
  // bytes no longer fit. With positions at 4 and a size of 21, (21 - 4 - 2) / 2 + 1 = 8, and the
  // read at 4 + 16 = 20 fails.
  const std::size_t first_missing = a.positions + 2 * ((size - a.positions - 2) / 2 + 1);
  EXPECT_EQ(error_of(qwml_gc::parse(bytes)),
            fmt::format("unexpected data: read of 2 bytes at {:#x} past end ({:#x})", first_missing, size));
}

// ---- hostile shapes ----

// Tables 16 bytes apart, each table's count word being the slot of an entry of the tables before
// it: every table reads the entries of all tables after it.
Bytes overlapping_tables(std::uint32_t tables) {
  GcModelWriter m;
  const std::uint32_t name = m.text("Coordinates");
  const std::uint32_t base = m.zeros(16 * tables + 16);
  for (std::uint32_t i = 0; i < tables; ++i) {
    m.pointer(base + 16 * i, name);
    m.pointer(base + 16 * i + 4, 0x100000);  // read as the count 4096
  }
  return m.build().bytes;
}

// One long display list of one-vertex primitives, and a batch slot at each of them: decoding each
// from its own start would walk the rest of the list again.
Bytes suffix_lists(std::uint32_t primitives) {
  // With 3000 slots, walking from each start to the end would pass 3000 * 3001 / 2 = 4501500
  // primitives for a single width choice.
  GcModelWriter m;
  const Arrays a = put_arrays(m, 4);
  put_tables(m, {{0, a}});
  const std::uint32_t list =
      put_list(m, std::vector<GxPrimitive>(primitives, GxPrimitive{0x90, {v(0), v(1), v(2)}}));
  // Each primitive takes 18 bytes: a command byte, a two-byte count and three vertices of 5 bytes.
  // The step must match the default widths of put_list, or the slots would point into the middle
  // of a primitive.
  for (std::uint32_t i = 0; i < primitives; ++i)
    m.v3_batch({.display_list = list + 18 * i, .coordinates = a.positions});
  return m.build().bytes;
}

// First-title records that all share one large position array.
Bytes shared_positions(std::uint32_t records) {
  GcModelWriter m;
  m.symbol("__Model::x", m.text("m"));
  // 60000 fits a 16-bit count, and 10000 records on it would come to 600 million positions if each
  // record converted the array afresh.
  const V1Arrays a = put_v1_arrays(m, std::vector<std::array<std::int16_t, 3>>(60000, {1, 2, 3}));
  for (std::uint32_t i = 0; i < records; ++i) m.v1_record(record(a, v1_list(m)));
  return m.build().bytes;
}

TEST(GcModelBoundedWork, SharedTablesListsAndArraysStayWithinBudget) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The inputs are built here, before measuring, so only the parse counts towards the budget.
  const Case cases[] = {
      {"200000 overlapping stream tables", overlapping_tables(200000)},
      {"3000 slots into one list", suffix_lists(3000)},
      {"10000 records on one position array", shared_positions(10000)},
  };
  for (const Case& c : cases) {
    const auto run = kovo_testkit::measure(c.bytes.size(), [&] { return qwml_gc::parse(c.bytes); });
    kovo_testkit::expect_bounded_work(run, c.what);
    EXPECT_LE(run.peak, kovo_testkit::budget(c.bytes.size(), 64, 1 << 20)) << c.what;
    if (run.result) {
      EXPECT_TRUE(*run.result) << c.what << ": " << run.result->error().to_string();
    }
  }
}

// The sum shows that each slot ends up either decoded or undecoded, so running out of budget loses
// none and does not fail the parse. Both counts must be above 0: some lists decode before the
// budget ends and some are left.
TEST(GcModelBoundedWork, WalkBudgetCountsTheRestAsUndecoded) {
  const qwml_gc::Model model = parsed(suffix_lists(3000));
  // Well-formed data walks each list once per width choice; here the budget ran out.
  EXPECT_EQ(model.batch_count + model.undecoded_count, 3000u);
  EXPECT_GT(model.undecoded_count, 0u);
  EXPECT_GT(model.batch_count, 0u);
}

}  // namespace
}  // namespace qwml_gc_model_test

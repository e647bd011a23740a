/*
 * Feeds synthetic VIF streams through the chain decoder and checks the mesh that builds up:
 * vertices, triangle indices, joints, weights and the source of each vertex. decode() runs several
 * streams through one decoder and one VIF state, so a blend table sent first serves later batches
 * and batch numbers run on. unpacks_of() stops earlier and returns the unpacks of one stream,
 * which the layout tests alter to see static_batch or skinned_batch refuse them.
 */
#include <cmath>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "kovo_assets/models/qwml/mesh.hpp"
#include "kovo_assets/models/qwml/vif.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace qwml_mesh_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::BlendPairLayout;
using kovo_testkit::SkinnedBatch;
using kovo_testkit::SkinnedVertex;
using kovo_testkit::StaticBatch;
using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<std::uint32_t>;

// A zigzag strip: no three neighbours in a line.
StaticBatch strip(std::size_t n) {
  StaticBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    b.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    b.uvs.push_back({0.5f * static_cast<float>(i), 1});
    b.colours.push_back({static_cast<std::uint8_t>(i), 2, 3, 4});
  }
  return b;
}

// The double-buffered unpacks of one stream, as the chain handler gathers them; they view the
// stream, which must outlive them.
qwml::UnpackSet unpacks_of(Bytes&&) = delete;
qwml::UnpackSet unpacks_of(const Bytes& stream) {
  qwml::UnpackSet set;
  vif::State state;
  // A later unpack to the same address replaces the earlier one, and unpacks without tops are left
  // out.
  const auto r = vif::run(state, stream, 0, stream.size(), [&](const vif::Event& e) {
    if (const auto* u = std::get_if<vif::Unpack>(&e); u != nullptr && u->tops)
      set.insert_or_assign(u->addr, *u);
  });
  EXPECT_TRUE(r);
  return set;
}

// Runs streams through one chain handler, as one walked chain would.
struct Decoded {
  std::vector<qwml::BlendRow> rows;
  std::vector<std::uint16_t> kicks;
  std::uint32_t kick_count = 0, skipped = 0, triangles = 0;
  qwml::Mesh mesh;
};

Decoded decode(const std::vector<Bytes>& streams, std::optional<std::array<float, 3>> scale = std::nullopt,
               std::vector<std::uint16_t> bones = {}) {
  Decoded out;
  qwml::ChainDecoder d;
  d.rows = &out.rows;
  d.bones = bones;
  d.scale = scale;
  d.kicks = &out.kicks;
  d.kick_count = &out.kick_count;
  d.skipped = &out.skipped;
  d.triangles = &out.triangles;
  d.mesh = &out.mesh;
  vif::State state;
  for (const Bytes& s : streams) {
    EXPECT_TRUE(vif::run(state, s, 0, s.size(), [&](const vif::Event& e) { qwml::decode_chain(d, e); }));
  }
  return out;
}

// Every second triangle swaps its first two corners, 0 1 2 and then 2 1 3, so that both face the
// same way.
TEST(MeshBatches, StaticStripBecomesTrianglesWithAlternatingWinding) {
  const StaticBatch b = strip(6);
  const Decoded d = decode({kovo_testkit::static_batch_stream(b)});
  EXPECT_EQ(d.mesh.indices, (Indices{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
  EXPECT_EQ(d.triangles, 4u);
  EXPECT_EQ(d.kicks, (std::vector<std::uint16_t>{6}));
  EXPECT_EQ(d.mesh.positions, b.positions);
  EXPECT_EQ(d.mesh.uvs, b.uvs);
  EXPECT_EQ(d.mesh.colours, b.colours);
  EXPECT_TRUE(d.mesh.normals.empty());
  EXPECT_TRUE(d.mesh.joints.empty());
  ASSERT_EQ(d.mesh.sources.size(), 6u);
  EXPECT_EQ(d.mesh.sources[5], (qwml::Source{0, 5}));

  // A second batch of the same chain counts as kick 1 and indexes past the first six vertices.
  const Decoded two =
      decode({kovo_testkit::static_batch_stream(b), kovo_testkit::static_batch_stream(strip(3))});
  EXPECT_EQ(two.mesh.indices, (Indices{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 6, 7, 8}));
  EXPECT_EQ(two.mesh.sources.back(), (qwml::Source{1, 2}));
}

// Restart values are three times a vertex number: 12 starts a strip at vertex 4. The first two
// vertices of each strip carry a bit because no triangle ends on them, and the winding begins
// afresh with 4 5 6.
TEST(MeshBatches, RestartMarkersStartNewStrips) {
  StaticBatch b = strip(8);
  b.restarts = {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Decoded d = decode({kovo_testkit::static_batch_stream(b)});
  EXPECT_EQ(d.mesh.indices, (Indices{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  const Bytes stream = kovo_testkit::static_batch_stream(b);
  EXPECT_EQ(qwml::restart_bits(unpacks_of(stream), 10, 8),
            (std::vector<std::uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));
}

// Triangle 0 1 2 is flat and goes, but the next one is still 2 1 3: winding follows the place in
// the strip, not the number of triangles kept.
TEST(MeshBatches, FlatTrianglesAreDroppedWithoutChangingTheWinding) {
  StaticBatch b = strip(6);
  b.positions[2] = b.positions[0];
  const Decoded d = decode({kovo_testkit::static_batch_stream(b)});
  EXPECT_EQ(d.mesh.indices, (Indices{2, 1, 3, 2, 3, 4, 4, 3, 5}));
}

TEST(MeshBatches, StaticBatchesThatFitNoLayoutAreSkipped) {
  StaticBatch bad_restart = strip(4);
  // 13 is no multiple of 3, so the batch is skipped; it still records a kick, with 0 vertices.
  bad_restart.restarts[5] = 13;
  const Decoded d = decode({kovo_testkit::static_batch_stream(bad_restart)});
  EXPECT_EQ(d.skipped, 1u);
  EXPECT_EQ(d.kicks, (std::vector<std::uint16_t>{0}));
  EXPECT_TRUE(d.mesh.positions.empty());

  const Bytes stream = kovo_testkit::static_batch_stream(strip(4));
  const qwml::UnpackSet good = unpacks_of(stream);
  ASSERT_TRUE(qwml::static_batch(good));
  auto two_markers = good;
  two_markers.erase(2);
  EXPECT_FALSE(qwml::static_batch(two_markers));
  auto no_uvs = good;
  no_uvs.erase(11);
  EXPECT_FALSE(qwml::static_batch(no_uvs));
  auto signed_colours = good;
  signed_colours.at(12).usn = false;
  EXPECT_FALSE(qwml::static_batch(signed_colours));
  auto row_w = good;
  // An offset on w leaves x, y and z alone and is accepted; the one on y below is refused.
  row_w.at(10).offset = std::array<std::uint32_t, 4>{0, 0, 0, 9};
  EXPECT_TRUE(qwml::static_batch(row_w));
  auto row_y = good;
  row_y.at(10).offset = std::array<std::uint32_t, 4>{0, 1, 0, 0};
  EXPECT_FALSE(qwml::static_batch(row_y));
  // Colours below the positions are not the batch's colours.
  auto low_colours = good;
  // Both the key and addr move from 12 to 9, below the positions at 10. The copy is inserted
  // before 12 is erased, since it is taken from there.
  low_colours.at(12).addr = 9;
  low_colours.insert({9, low_colours.at(12)});
  low_colours.erase(12);
  EXPECT_FALSE(qwml::static_batch(low_colours));
}

// `n` inputs shown once each, in order, with blend rows 0, 1, 2, ...
SkinnedBatch skinned(std::size_t n) {
  // Keep n at 4 or less: for i = 4, 32768 + 8192 * i is 65536 and wraps to 0 in 16 bits. The blend
  // value is 7 times the row number.
  SkinnedBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    SkinnedVertex v;
    v.position = {static_cast<std::uint16_t>(32768 + 8192 * i),
                  static_cast<std::uint16_t>(32768 + 16384 * (i % 2)), 49152};
    v.blend = static_cast<std::uint16_t>(7 * i);
    v.uv = {static_cast<std::int16_t>(4096 * i), -2048};
    b.inputs.push_back(v);
    b.outputs.push_back(static_cast<std::uint16_t>(i));
  }
  return b;
}

// Row 0 has weights 0.5, 0 and 0.25, which are scaled to sum to 1: 2/3, 0 and 1/3. Slots go
// through the bone list, so slot 3 becomes joint 13, but a weight of 0 leaves joint 0. Vertex 3
// asks for row 5 of a two-row table and falls back to joint 0 with full weight.
TEST(MeshBatches, SkinnedBatchGivesDequantisedVerticesJointsAndWeights) {
  const std::vector<kovo_testkit::BlendRowLayout> rows = {
      {BlendPairLayout{3, 0.5f}, BlendPairLayout{1, 0.0f}, BlendPairLayout{2, 0.25f}},
      {BlendPairLayout{0, 1.0f}, BlendPairLayout{0, 0.0f}, BlendPairLayout{0, 0.0f}},
  };
  SkinnedBatch b = skinned(4);
  b.inputs[2].blend = 0xFFFF;  // repeats vertex 1's row
  b.inputs[3].blend = 7 * 5;   // past the table
  const Decoded d = decode({kovo_testkit::blend_table_stream(rows), kovo_testkit::skinned_batch_stream(b)},
                           std::array<float, 3>{2, 4, 8}, {10, 11, 12, 13});
  ASSERT_EQ(d.kicks, (std::vector<std::uint16_t>{4}));
  ASSERT_EQ(d.mesh.positions.size(), 4u);
  // x is stored as 40960: (40960 - 32768) / 32768 * 2 = 0.5. y and z store 49152, which gives 0.5
  // * 4 and 0.5 * 8.
  EXPECT_EQ(d.mesh.positions[1], (std::array<float, 3>{0.5f, 2, 4}));
  EXPECT_EQ(d.mesh.uvs[1], (std::array<float, 2>{1, -0.5f}));
  EXPECT_EQ(d.mesh.colours[0], (std::array<std::uint8_t, 4>{128, 128, 128, 128}));
  using Joints = std::array<std::uint16_t, 4>;
  EXPECT_EQ(d.mesh.joints, (std::vector<Joints>{{13, 0, 12, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_NEAR(d.mesh.weights[0][0], 2.0f / 3.0f, 1e-6f);
  EXPECT_EQ(d.mesh.weights[0][1], 0.0f);
  EXPECT_NEAR(d.mesh.weights[0][2], 1.0f / 3.0f, 1e-6f);
  EXPECT_EQ(d.mesh.weights[1], (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(d.mesh.weights[3], (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(d.mesh.indices, (Indices{0, 1, 2, 2, 1, 3}));
}

// The batch's count is the number of inputs, while ids, colours and blend have one entry per
// output slot. Slot 3 shows input 0 again and takes its colour and blend row.
TEST(MeshBatches, SkinnedOutputsFollowTheIndexStream) {
  // Three inputs shown as the strip 0 1 2 0: input 0 fills two output slots.
  SkinnedBatch b = skinned(3);
  b.outputs = {0, 1, 2, 0};
  b.colours = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
  const Bytes stream = kovo_testkit::skinned_batch_stream(b);
  const auto set = unpacks_of(stream);
  const auto batch = qwml::skinned_batch(set, {1, 1, 1});
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->count, 3u);
  EXPECT_EQ(batch->ids, (std::vector<std::uint16_t>{0, 1, 2, 0}));
  EXPECT_EQ(batch->colours[3], (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(batch->blend, (std::vector<std::uint8_t>{0, 1, 2, 0}));
  EXPECT_FALSE(batch->normals);

  // Without a scale a skinned batch is never tried.
  EXPECT_EQ(decode({kovo_testkit::skinned_batch_stream(b)}).skipped, 1u);
}

TEST(MeshBatches, SkinnedBatchesThatFitNoLayoutAreSkipped) {
  const Bytes four = kovo_testkit::skinned_batch_stream(skinned(4));
  const auto set = unpacks_of(four);
  ASSERT_TRUE(qwml::skinned_batch(set, {1, 1, 1}));
  std::list<Bytes> headers;
  // The output count is in the header's first two bytes, low byte first: 300 is 0x2C, 0x01. The
  // headers list keeps the bytes alive after the lambda returns, because the unpack only views
  // them.
  const auto with_header = [&](std::uint32_t outputs) {
    auto s = set;
    headers.push_back(Bytes(16, 0));
    headers.back()[0] = static_cast<std::uint8_t>(outputs);
    headers.back()[1] = static_cast<std::uint8_t>(outputs >> 8);
    s.at(0).data = headers.back();
    return s;
  };
  EXPECT_FALSE(qwml::skinned_batch(with_header(300), {1, 1, 1}));
  // 256 outputs: the four inputs cannot fill them all.
  EXPECT_FALSE(qwml::skinned_batch(with_header(256), {1, 1, 1}));
  auto no_header = set;
  no_header.erase(0);
  EXPECT_FALSE(qwml::skinned_batch(no_header, {1, 1, 1}));
  auto unsigned_index = set;
  unsigned_index.at(11).usn = true;
  EXPECT_FALSE(qwml::skinned_batch(unsigned_index, {1, 1, 1}));
  auto no_row = set;
  no_row.at(10).offset.reset();
  EXPECT_FALSE(qwml::skinned_batch(no_row, {1, 1, 1}));

  // An index of 0xFFFF is a multiple of 3 but never a slot.
  auto bad = set;
  Bytes indices(bad.at(11).data.begin(), bad.at(11).data.end());
  // Overwrites the third 16-bit index with 0xFFFF = 3 * 21845, so divisibility alone would let it
  // through.
  indices[4] = 0xFF;
  indices[5] = 0xFF;
  bad.at(11).data = indices;
  EXPECT_FALSE(qwml::skinned_batch(bad, {1, 1, 1}));
}

// A single strip of 256 vertices gives 256 - 2 = 254 triangles; the alternating y keeps them from
// being flat.
TEST(MeshBatches, AcceptsTheLargestSkinnedBatch) {
  SkinnedBatch b;
  for (std::size_t i = 0; i < 256; ++i) {
    SkinnedVertex v;
    v.position = {static_cast<std::uint16_t>(100 * i), static_cast<std::uint16_t>(i % 2 * 1000), 0};
    b.inputs.push_back(v);
    b.outputs.push_back(static_cast<std::uint16_t>(i));
  }
  const Decoded d = decode({kovo_testkit::skinned_batch_stream(b)}, std::array<float, 3>{1, 1, 1});
  EXPECT_EQ(d.kicks, (std::vector<std::uint16_t>{256}));
  EXPECT_EQ(d.triangles, 254u);
}

// Joints and normals need one entry per vertex once a batch brings them. The skinned vertices are
// 5 to 7, and the static ones on both sides of them are filled in. Those get joint 0, not the 7
// from the bone list.
TEST(MeshBatches, StaticVerticesBeforeASkinnedBatchGetTheRootJointAndUpNormals) {
  SkinnedBatch b = skinned(3);
  b.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const Decoded d =
      decode({kovo_testkit::static_batch_stream(strip(5)), kovo_testkit::skinned_batch_stream(b),
              kovo_testkit::static_batch_stream(strip(3))},
             std::array<float, 3>{1, 1, 1}, {7});
  ASSERT_EQ(d.mesh.positions.size(), 11u);
  ASSERT_EQ(d.mesh.joints.size(), 11u);
  ASSERT_EQ(d.mesh.normals.size(), 11u);
  for (std::size_t i : {0, 4, 8, 10}) {
    EXPECT_EQ(d.mesh.joints[i], (std::array<std::uint16_t, 4>{0, 0, 0, 0})) << i;
    EXPECT_EQ(d.mesh.weights[i], (std::array<float, 4>{1, 0, 0, 0})) << i;
    EXPECT_EQ(d.mesh.normals[i], (std::array<float, 3>{0, 1, 0})) << i;
  }
  // No blend rows were loaded: the skinned vertices keep joint 0 with all the weight.
  EXPECT_EQ(d.mesh.weights[5], (std::array<float, 4>{1, 0, 0, 0}));
  EXPECT_EQ(d.mesh.normals[6], (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(d.mesh.sources[5], (qwml::Source{1, 0}));
}

// The corners run counterclockwise seen from +z, so the normal (0, 0, 1) keeps the order and (0,
// 0, -1) swaps the first two: 2 3 4 becomes 3 2 4.
TEST(MeshBatches, NormalsDecideTheWinding) {
  for (float z : {1.0f, -1.0f}) {
    qwml::Batch b;
    b.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    b.uvs.resize(3);
    b.colours.resize(3);
    b.ids = {0, 1, 2};
    b.restart = {1, 0, 0};  // j = 2 is odd past the reference 0: A = 0, B = 1
    b.normals = std::vector<std::array<float, 3>>(3, {0, 0, z});
    b.count = 3;
    qwml::Mesh mesh;
    mesh.positions.resize(2);
    EXPECT_EQ(qwml::append(mesh, b, 0, {}, {}), 1u);
    // Two vertices were already there: indices start at 2.
    EXPECT_EQ(mesh.indices, z > 0 ? (Indices{2, 3, 4}) : (Indices{3, 2, 4}));
  }
}

// The low byte divided by four, rounded down, is the slot: 0x0C gives 3, 0x07 gives 1 and 0xFF
// gives 63. That byte is cleared from the float, or the weight would not equal 0.5 exactly. A row
// takes three pairs of 4 bytes, so the last 6 of these 18 bytes are dropped.
TEST(MeshBatches, BlendRowsCarrySlotsInTheLowByteAndWeightsAbove) {
  Bytes table = {0x0C, 0x00, 0x00, 0x3F, 0x07, 0x00, 0x80, 0x3E, 0xFF, 0xFF, 0xFF, 0xFF, 9, 9, 9, 9, 1, 2};
  const auto rows = qwml::blend_rows(table);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].slot, 3);
  EXPECT_EQ(rows[0][0].weight, 0.5f);
  EXPECT_EQ(rows[0][1].slot, 1);
  EXPECT_EQ(rows[0][1].weight, 0.25f);
  EXPECT_EQ(rows[0][2].slot, 63);
  EXPECT_TRUE(std::isnan(rows[0][2].weight));
}

}  // namespace
}  // namespace qwml_mesh_test

/*
 * Checks that morph::parse sorts an object's position and UV offsets by batch number, and that
 * Morph::apply adds them to a model. MorphBuilder makes the usual inputs as attributes that hold
 * chunks; damaged ones come from patching a built object, and the largest is written by hand. The
 * link between the two halves is the source stored for each mesh vertex, a batch and a vertex
 * within it, through which apply finds the offset. Failure tests compare exact messages where the
 * text is fixed and also check that a refused morph leaves the model as it was.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/models/qwml/morph.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace qwml_morph_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::MorphBuilder;
using Bytes = std::vector<std::uint8_t>;
using Triple = std::array<std::int16_t, 3>;
using Pair = std::array<std::int16_t, 2>;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// Consecutive values from start, so that a misplaced read shows up as a wrong number.
std::vector<std::int16_t> values(std::size_t n, std::int16_t start = 0) {
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(start + static_cast<std::int16_t>(i));
  return v;
}

TEST(Morph, ReadsCoordinatesAndUvChunksByBatch) {
  const std::vector<Triple> five = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {-1, -2, -3}};
  const std::vector<Triple> replaced = {{0, 0, 1}};
  const std::vector<Pair> uv = {{5, -5}, {6, -6}};
  MorphBuilder b;
  // Batch 4 is given twice. The later chunk replaces the earlier one entirely, leaving five
  // offsets and not six.
  b.attribute("Coordinates").coordinates(2, five).coordinates(4, replaced).coordinates(4, five);
  b.attribute("Empty");  // no chunks: the next record follows at once
  b.attribute("UV").uv(3, uv);
  const auto morph = morph::parse(b.build().bytes);
  ASSERT_TRUE(morph) << error_of(morph);
  ASSERT_EQ(morph->positions.size(), 2u);
  EXPECT_EQ(morph->positions.at(2), five);
  EXPECT_EQ(morph->positions.at(4), five);
  ASSERT_EQ(morph->uvs.size(), 1u);
  EXPECT_EQ(morph->uvs.at(3), uv);

  // A morph without attributes is valid and gives two empty maps.
  const auto empty = morph::parse(MorphBuilder().build().bytes);
  ASSERT_TRUE(empty) << error_of(empty);
  EXPECT_TRUE(empty->positions.empty());
  EXPECT_TRUE(empty->uvs.empty());
}

TEST(Morph, RefusesChunksThatDoNotFitTheirAttribute) {
  struct Case {
    const char* attribute;
    std::uint32_t type;
    std::uint32_t vertices;
    std::size_t values;
    // Overrides the size stored in the chunk; without it the size follows from the number of
    // values.
    std::optional<std::uint32_t> size;
    const char* message;
  };
  // The low 24 bits of the chunk word are the size in bytes. Five position offsets need 5 x 3 x 2
  // = 30, so 32 (0x20) is refused. The UV case has the right size, 2 x 2 x 2 = 8, but the chunk
  // type of coordinates. The count 0x40000000 times 6 no longer fits 32 bits and must not be taken
  // for a match.
  const Case cases[] = {
      {"Coordinates", 0xE0, 5, 16, std::nullopt,
       "morph chunk 0xe0000020 with 5 vertices in attribute Coordinates"},
      {"UV", 0xE0, 2, 4, std::nullopt, "morph chunk 0xe0000008 with 2 vertices in attribute UV"},
      {"Normals", 0xE0, 1, 3, std::nullopt, "morph chunk 0xe0000006 with 1 vertices in attribute Normals"},
      {"Coordinates", 0xE0, 0x40000000, 3, std::nullopt,
       "morph chunk 0xe0000006 with 1073741824 vertices in attribute Coordinates"},
      // A size larger than the data left is a range error, before anything is kept.
      {"Coordinates", 0xE0, 5, 15, 0xFFFFFF, "range 0x34+0xffffff past end (0x60)"},
  };
  for (const Case& c : cases) {
    MorphBuilder b;
    b.attribute(c.attribute).chunk(c.type, c.vertices, 0, values(c.values), c.size);
    EXPECT_EQ(error_of(morph::parse(b.build().bytes)), c.message) << c.message;
  }
  // S = 30 with L = 5 is right, and the next chunk starts 48 bytes on.
  MorphBuilder padded;
  // The 16-byte chunk head and 30 bytes of values make 46, padded to 48. Reading the second
  // chunk's values correctly proves that the padding is skipped.
  padded.attribute("Coordinates").chunk(0xE0, 5, 0, values(15)).chunk(0xE0, 1, 1, values(3, 100));
  const auto morph = morph::parse(padded.build().bytes);
  ASSERT_TRUE(morph) << error_of(morph);
  EXPECT_EQ(morph->positions.at(1), (std::vector<Triple>{{100, 101, 102}}));
}

TEST(Morph, RefusesObjectsThatAreNotOneTargetMorphs) {
  EXPECT_EQ(error_of(morph::parse(kovo_testkit::ModelBuilder("body").build().bytes)), "no __Morph symbol");
  EXPECT_EQ(error_of(morph::parse(MorphBuilder().targets(2).build().bytes)),
            "morph with more than one target");

  MorphBuilder named;
  named.attribute("UV");
  kovo_testkit::BuiltObject built = named.build();
  // Without the relocation of its name pointer the attribute has no name: drop .rel.data's entry.
  built.patch_u32(built.section_header(kovo_testkit::kQwmlRelData) + 20, 0);
  EXPECT_EQ(error_of(morph::parse(built.bytes)), "morph attribute without a name");

  // An attribute count beyond what the data holds runs into the end of the data.
  kovo_testkit::BuiltObject many = MorphBuilder().build();
  // The attribute count is the word at 16. The first record read past the real ones has no name
  // pointer, so a huge count stops at once and does not loop four billion times.
  many.patch_u32(many.data + 16, 0xFFFFFFFFu);
  EXPECT_EQ(error_of(morph::parse(many.bytes)), "morph attribute without a name");
  MorphBuilder chunks;
  chunks.attribute("UV");
  kovo_testkit::BuiltObject endless = chunks.build();
  // The attribute records start at 20 and hold their chunk count at +12. Reading chunk heads then
  // runs on to the end of the data.
  endless.patch_u32(endless.data + 20 + 12, 0xFFFFFFFFu);
  EXPECT_TRUE(error_of(morph::parse(endless.bytes)).starts_with("read of 4 bytes at "))
      << error_of(morph::parse(endless.bytes));
}

// A quantised model: one mesh over kick 0 (four vertices) and kick 1 (three vertices).
qwml::Model model() {
  qwml::Model m;
  m.name = "head";
  m.scale = std::array<float, 3>{0.5f, 1, 2};
  m.kicks = {4, 3};
  qwml::Mesh mesh;
  // Mesh vertices 0 to 3 are batch 0 and vertices 4 to 6 are batch 1, so mesh vertex 5 is vertex 1
  // of batch 1.
  for (std::uint16_t i = 0; i < 4; ++i) mesh.sources.push_back({0, i});
  for (std::uint16_t i = 0; i < 3; ++i) mesh.sources.push_back({1, i});
  mesh.positions.assign(7, {1, 1, 1});
  mesh.uvs.assign(7, {0.5f, 0.5f});
  m.meshes.push_back(mesh);
  return m;
}

TEST(Morph, ApplyAddsScaledOffsetsThroughTheSources) {
  morph::Morph m;
  // Position offsets count in 1/32768 of the scale {0.5, 1, 2}. For mesh vertex 5, x gains 32767 /
  // 32768 x 0.5, just under 0.5, hence the tolerance, and z gains -1 x 2, giving exactly -1.
  m.positions[1] = {{0, 0, 0}, {32767, 0, -32768}, {0, 16384, 0}};
  // UV offsets count in 1/4096 and ignore the model's scale: 4096 adds 1 to u, giving 1.5, and
  // -2048 takes 0.5 from v, giving 0.
  m.uvs[0] = {{4096, 0}, {0, -2048}, {0, 0}, {0, 0}};
  qwml::Model target = model();
  ASSERT_TRUE(m.apply(target, 1.0f));
  const auto& mesh = target.meshes[0];
  EXPECT_EQ(mesh.positions[0], (std::array<float, 3>{1, 1, 1}));
  EXPECT_NEAR(mesh.positions[5][0], 1.5f, 1e-4f);
  EXPECT_EQ(mesh.positions[5][1], 1.0f);
  EXPECT_EQ(mesh.positions[5][2], -1.0f);
  EXPECT_EQ(mesh.positions[6], (std::array<float, 3>{1, 1.5f, 1}));
  EXPECT_EQ(mesh.uvs[0], (std::array<float, 2>{1.5f, 0.5f}));
  EXPECT_EQ(mesh.uvs[1], (std::array<float, 2>{0.5f, 0}));
  EXPECT_EQ(mesh.uvs[4], (std::array<float, 2>{0.5f, 0.5f}));

  qwml::Model half = model();
  ASSERT_TRUE(m.apply(half, 0.5f));
  // The weight multiplies the offset: half of 0.5 moves y from 1 to 1.25.
  EXPECT_EQ(half.meshes[0].positions[6], (std::array<float, 3>{1, 1.25f, 1}));
}

TEST(Morph, ApplyRefusesMismatchedBatchesAndLeavesTheModelAlone) {
  const qwml::Model original = model();
  morph::Morph m;
  // These UV offsets fit batch 0. They are here to show that apply checks all batches before it
  // writes, since the model must keep its UVs when the positions are refused.
  m.uvs[0] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  m.positions[1] = std::vector<Triple>(12);
  qwml::Model target = model();
  EXPECT_EQ(error_of(m.apply(target, 1)), "morph offsets 12 vertices of batch 1, head has Some(3)");
  m.positions.clear();
  // The model has batches 0 and 1 only, so batch 7 has no vertex count to compare with and is
  // reported as None.
  m.positions[7] = std::vector<Triple>(12);
  EXPECT_EQ(error_of(m.apply(target, 1)), "morph offsets 12 vertices of batch 7, head has None");
  EXPECT_EQ(target.meshes[0].uvs, original.meshes[0].uvs);

  qwml::Model unscaled = model();
  unscaled.scale.reset();
  // The scale is required even by a morph with no offsets at all.
  EXPECT_EQ(error_of(morph::Morph{}.apply(unscaled, 1)), "head is not quantised");

  // A batch whose vertices belong to no mesh any more passes and changes nothing.
  qwml::Model dropped = model();
  // Adds a batch 2 of five vertices that no mesh vertex names as its source. The count matches, so
  // the morph passes, but there is nothing to move.
  dropped.kicks.push_back(5);
  morph::Morph lone;
  lone.positions[2] = std::vector<Triple>(5, {100, 100, 100});
  ASSERT_TRUE(lone.apply(dropped, 1));
  EXPECT_EQ(dropped.meshes[0].positions, original.meshes[0].positions);
}

TEST(Morph, AppliesToAParsedModelByKick) {
  kovo_testkit::ModelBuilder b("head");
  b.scale = {1, 1, 1};
  kovo_testkit::StaticBatch strip;
  for (int i = 0; i < 3; ++i) {
    strip.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    strip.uvs.push_back({0, 0});
    strip.colours.push_back({1, 1, 1, 1});
  }
  // Two batches in one piece merge into one mesh of six vertices. The morph addresses batch 1, so
  // vertex 4, its second, rises by 16384 / 32768 = 0.5 while vertex 1 of batch 0 stays.
  b.piece("face").payloads = {kovo_testkit::static_batch_stream(strip),
                              kovo_testkit::static_batch_stream(strip)};
  qwml::Model head = qwml::parse(b.build().bytes).value();
  const std::vector<Triple> lift = {{0, 16384, 0}, {0, 16384, 0}, {0, 16384, 0}};
  MorphBuilder mb;
  mb.attribute("Coordinates").coordinates(1, lift);
  const auto m = morph::parse(mb.build().bytes).value();
  ASSERT_TRUE(m.apply(head, 1));
  const auto& positions = head.meshes.at(0).positions;
  EXPECT_EQ(positions[1], (std::array<float, 3>{1, 1, 0}));
  EXPECT_EQ(positions[4], (std::array<float, 3>{1, 1.5f, 0}));
}

TEST(Morph, AttributesNamingTailsOfOneLongStringReadEachByteOnce) {
  // 16384 chunkless attributes whose names are tails of one 256 KiB string: copied or scanned per
  // attribute, 4 GiB of work.
  kovo_testkit::ObjectBuilder b;
  kovo_testkit::Writer& d = b.data();
  b.symbol("__Morph:::m", 0);
  // A header of 20 bytes and 16 bytes per attribute put the text right behind the last record.
  // Names start 8 bytes apart, the last at 8 x 16383 = 131064, still inside the string.
  const std::uint32_t attributes = 16384, text = 20 + 16 * attributes;
  d.u32_le(1).fill(12).u32_le(attributes);
  for (std::uint32_t a = 0; a < attributes; ++a) {
    b.pointer(static_cast<std::uint32_t>(d.size()), text + 8 * a);
    d.fill(12);
  }
  d.text(std::string(256 << 10, 'n')).u8(0);
  const Bytes in = b.build().bytes;
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto morph = morph::parse(in);
  // The total is bounded here, not the peak: a name copied and freed again for each attribute
  // would leave the peak low.
  EXPECT_LE(meter.total(), kovo_testkit::budget(in.size(), 16, std::size_t{4} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  ASSERT_TRUE(morph) << error_of(morph);
  EXPECT_TRUE(morph->positions.empty());
}

}  // namespace
}  // namespace qwml_morph_test

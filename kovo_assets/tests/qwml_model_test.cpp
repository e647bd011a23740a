/*
 * Feeds qwml::parse and qwml::parse_skeleton with objects assembled in memory and checks the
 * decoded meshes, names, bones and error texts. The usual path runs from a ModelBuilder filled
 * with pieces, through build(), to the parser, in some tests after single words of .data have been
 * patched. Tests of limits lay out tags, pointers and tables by hand with an ObjectBuilder, so
 * their fixed offsets depend on the order in which words are appended. A last group of crafted
 * models is parsed under an allocation meter, and the skeleton tests follow the same
 * build-then-parse pattern. The tests share constant inputs but no changing state.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/models/qwml/object.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/models/qwml_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace qwml_model_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::BlendPairLayout;
using kovo_testkit::BuiltObject;
using kovo_testkit::ModelBuilder;
using kovo_testkit::ObjectBuilder;
using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<std::uint32_t>;
using Joints = std::array<std::uint16_t, 4>;

template <typename T>
std::string error_of(const Result<T>& r) {
  // The placeholder text lets a comparison with an expected message fail readably when parsing
  // succeeds, since error() is called for a failed result alone.
  return r ? std::string("(no error)") : r.error().message();
}

// A strip of n vertices zigzags between y = 0 and y = 1 and yields n - 2 triangles, so strip(6)
// gives 4. The triangle totals and vertex counts expected below rest on this.
kovo_testkit::StaticBatch strip(std::size_t n) {
  kovo_testkit::StaticBatch b;
  for (std::size_t i = 0; i < n; ++i) {
    b.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    b.uvs.push_back({0, 0});
    b.colours.push_back({9, 9, 9, 9});
  }
  return b;
}

// Four inputs in one strip, all on blend row 0.
kovo_testkit::SkinnedBatch skinned() {
  kovo_testkit::SkinnedBatch b;
  for (std::uint16_t i = 0; i < 4; ++i) {
    kovo_testkit::SkinnedVertex v;
    // Quantised coordinates are centred on 32768, which decodes to 0. For i = 1 the offset is 4096
    // / 32768 = 0.125, so a model scale of {2, 4, 8} gives x = 0.25 and y = 0.5, the position the
    // first test expects.
    v.position = {static_cast<std::uint16_t>(32768 + 4096 * i),
                  static_cast<std::uint16_t>(32768 + 4096 * (i % 2)), 32768};
    b.inputs.push_back(v);
    b.outputs.push_back(i);
  }
  return b;
}

// One blend row with slots 3, 1 and 2 of a bone table. The middle pair has weight 0, so it comes
// out as joint 0 whatever the table holds in slot 1. The other weights sum to 0.75 and are
// normalised: 0.5 / 0.75 = 0.6667 and 0.25 / 0.75 = 0.3333.
const std::vector<kovo_testkit::BlendRowLayout> kRows = {
    {BlendPairLayout{3, 0.5f}, BlendPairLayout{1, 0.0f}, BlendPairLayout{2, 0.25f}},
};

// Offsets of the call tags in .data, lowest first.
std::vector<std::uint32_t> call_tags(const BuiltObject& built) {
  const auto object = qwml::Object::read(built.bytes).value();
  std::vector<std::uint32_t> calls;
  // Tags sit on 16-byte boundaries, and writing the bound as o + 16 <= size keeps a shorter tail
  // from being read.
  for (std::uint32_t o = 0; o + 16 <= object.data.size(); o += 16) {
    // The tag word alone could also occur in other data, so a relocated pointer in the next word
    // is required as well.
    if (bytes::load_u32_le(object.data.data() + o) == 0x50000000u && object.pointers.contains(o + 4)) {
      calls.push_back(o);
    }
  }
  return calls;
}

TEST(QwmlModel, ReadsAModelWithPartsTexturesAndSkinnedBatches) {
  ModelBuilder m("body");
  m.scale = {2, 4, 8};
  m.bbox = std::array<float, 6>{-1, -2, -3, 1, 2, 3};
  // Listed out of order and with a repeat on purpose: the parsed list is expected sorted and
  // without duplicates.
  m.microcode = {"skin", "basic", "skin"};
  auto& a = m.piece("torso", "tar_skin_02");
  // The blend table is uploaded by this piece's chain but used by the skinned batch of the next
  // piece, so uploaded rows have to outlive the chain that brought them.
  a.payloads = {kovo_testkit::blend_table_stream(kRows), kovo_testkit::static_batch_stream(strip(6))};
  auto& b = m.piece("torso", "tar_skin_01");  // the same texture, "skin"
  b.bones = std::vector<std::uint16_t>{10, 11, 12, 13};
  b.payloads = {kovo_testkit::skinned_batch_stream(skinned())};
  m.piece("torso", "shirt").payloads = {kovo_testkit::static_batch_stream(strip(3))};
  m.piece("head").payloads = {kovo_testkit::static_batch_stream(strip(4))};  // keeps "shirt"
  kovo_testkit::StaticBatch broken = strip(4);
  // A restart inside the strip makes this batch one that is skipped. It still occupies a place in
  // kicks, as a 0, so that batch numbers stay in step with the microprogram starts.
  broken.restarts[0] = 1;
  m.piece("empty", "tar_void").payloads = {kovo_testkit::static_batch_stream(broken)};

  const auto model = qwml::parse(m.build().bytes);
  ASSERT_TRUE(model) << error_of(model);
  EXPECT_EQ(model->name, "body");
  EXPECT_EQ(model->scale, (std::array<float, 3>{2, 4, 8}));
  EXPECT_EQ(model->bbox, (std::array<float, 6>{-1, -2, -3, 1, 2, 3}));
  EXPECT_EQ(model->microcode, (std::vector<std::string>{"basic", "skin"}));
  EXPECT_EQ(model->chains, 5u);
  EXPECT_EQ(model->kick_count, 5u);
  EXPECT_EQ(model->skipped, 1u);
  EXPECT_EQ(model->kicks, (std::vector<std::uint16_t>{6, 4, 3, 4, 0}));
  // Six, four, three and four vertices give 4, 2, 1 and 2 triangles. The skipped batch adds none.
  EXPECT_EQ(model->triangles, 4u + 2 + 1 + 2);

  // The mesh without triangles ("empty") is gone.
  ASSERT_EQ(model->meshes.size(), 3u);
  const qwml::Mesh& skin = model->meshes[0];
  EXPECT_EQ(skin.part, "torso");
  EXPECT_EQ(skin.texture, "skin");
  // The first two pieces share a part and a texture name and so merge into one mesh. Triangles
  // flip their first two corners alternately to keep the winding, and the second batch starts
  // afresh at vertex 6: no triangle joins vertices 5 and 6.
  EXPECT_EQ(skin.indices, (Indices{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 6, 7, 8, 8, 7, 9}));
  ASSERT_EQ(skin.joints.size(), 10u);
  EXPECT_EQ(skin.joints[0], (Joints{0, 0, 0, 0}));
  EXPECT_EQ(skin.weights[5], (std::array<float, 4>{1, 0, 0, 0}));
  // Slots 3 and 2 of the bone table {10, 11, 12, 13} give joints 13 and 12. Vertices 0 to 5 come
  // from the static batch and are bound wholly to joint 0.
  EXPECT_EQ(skin.joints[6], (Joints{13, 0, 12, 0}));
  EXPECT_NEAR(skin.weights[6][0], 0.6667f, 1e-4f);
  EXPECT_NEAR(skin.weights[6][2], 0.3333f, 1e-4f);
  EXPECT_EQ(skin.positions[7], (std::array<float, 3>{0.25f, 0.5f, 0}));
  // A source is the pair of batch number and vertex within that batch. Vertex 6 of the merged mesh
  // is therefore vertex 0 of batch 1, while the head's first vertex below belongs to batch 3.
  EXPECT_EQ(skin.sources[6], (qwml::Source{1, 0}));
  EXPECT_EQ(model->meshes[1].texture, "shirt");
  EXPECT_EQ(model->meshes[1].part, "torso");
  EXPECT_EQ(model->meshes[2].part, "head");
  EXPECT_EQ(model->meshes[2].texture, "shirt");
  EXPECT_EQ(model->meshes[2].sources[0], (qwml::Source{3, 0}));
}

TEST(QwmlModel, WithoutAHeaderEveryCallIsWalkedAndSkinnedBatchesAreSkipped) {
  // An empty name makes the builder leave out the model header, and with it the scale, the
  // bounding box and the part table.
  ModelBuilder m("");
  m.piece("arm", "hair_a").payloads = {kovo_testkit::static_batch_stream(strip(3))};
  m.piece("leg").payloads = {kovo_testkit::skinned_batch_stream(skinned())};
  const auto model = qwml::parse(m.build().bytes);
  ASSERT_TRUE(model) << error_of(model);
  EXPECT_EQ(model->name, "");
  EXPECT_FALSE(model->scale);
  EXPECT_FALSE(model->bbox);
  EXPECT_EQ(model->chains, 2u);
  EXPECT_EQ(model->skipped, 1u);
  ASSERT_EQ(model->meshes.size(), 1u);
  EXPECT_FALSE(model->meshes[0].part);
  EXPECT_EQ(model->meshes[0].texture, "hair_a");
}

// A named piece and an unnamed one: with the part names only the named piece is drawn.
struct PartFault {
  const char* name;
  // Patches one word of the built object. The parsed Object supplies the relocated pointers needed
  // to find words whose offsets depend on the layout.
  void (*spoil)(BuiltObject&, const qwml::Object&);
};

class QwmlPartNames : public ::testing::TestWithParam<PartFault> {};

TEST_P(QwmlPartNames, AFaultInTheTableLeavesEveryCallUnnamed) {
  ModelBuilder m("body");
  m.piece("torso").payloads = {kovo_testkit::static_batch_stream(strip(3))};
  m.piece().payloads = {kovo_testkit::static_batch_stream(strip(4))};
  BuiltObject built = m.build();
  const auto sound = qwml::parse(built.bytes).value();
  EXPECT_EQ(sound.chains, 1u);
  // The sound model is parsed first to show that the unnamed piece is normally left out. Without
  // this check a table that was never honoured would pass the second half of the test.
  ASSERT_EQ(sound.meshes.size(), 1u);
  EXPECT_EQ(sound.meshes[0].part, "torso");

  // Pointers are looked up in a copy of the unspoiled bytes, so patching built.bytes does not
  // change the bytes they were read from.
  const Bytes before = built.bytes;
  GetParam().spoil(built, qwml::Object::read(before).value());
  const auto model = qwml::parse(built.bytes);
  ASSERT_TRUE(model) << error_of(model);
  EXPECT_EQ(model->chains, 2u);
  ASSERT_EQ(model->meshes.size(), 1u);
  EXPECT_FALSE(model->meshes[0].part);
  // Both pieces are now walked, and with neither a part nor a texture to tell them apart they
  // merge into one mesh of 3 + 4 vertices.
  EXPECT_EQ(model->meshes[0].positions.size(), 7u);
}

// Offset 156 of the header holds the part count and the cell at 204 points to the command list.
// That list opens with three words; the first part's own list follows at +12, with its word count
// at +20 and its first entry at +24. Each patch breaks one of these words, in the layout
// part_table writes further down.
INSTANTIATE_TEST_SUITE_P(
    Faults, QwmlPartNames,
    ::testing::Values(
        PartFault{"count_1025", [](BuiltObject& b, const qwml::Object&) { b.patch_u32(b.data + 156, 1025); }},
        PartFault{"head_word",
                  [](BuiltObject& b, const qwml::Object& o) {
                    b.patch_u32(b.data + o.pointers.at(204) + 12, 0xA0000002u);
                  }},
        PartFault{"list_word",
                  [](BuiltObject& b, const qwml::Object& o) { b.patch_u32(b.data + o.pointers.at(204), 0); }},
        PartFault{"entries_past_the_data",
                  [](BuiltObject& b, const qwml::Object& o) {
                    b.patch_u32(b.data + o.pointers.at(204) + 20, 0xFFFFFFFFu);
                  }},
        PartFault{
            "entry_word",
            [](BuiltObject& b, const qwml::Object& o) { b.patch_u32(b.data + o.pointers.at(204) + 24, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextureCase {
  // The texture name as stored in the object, paired with the name the parser should report.
  const char* rest;
  const char* name;
};

class QwmlTextureNames : public ::testing::TestWithParam<TextureCase> {};

TEST_P(QwmlTextureNames, NamesDropTarAndTrailingNumbers) {
  ModelBuilder m("body");
  m.piece("p", GetParam().rest).payloads = {kovo_testkit::static_batch_stream(strip(3))};
  const auto model = qwml::parse(m.build().bytes).value();
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.meshes[0].texture, GetParam().name);
}

// The rules shown by example: a leading "tar_" goes, but a bare "tar" stays. One trailing
// underscore with digits goes, so "kit_7_1" loses "_1" and keeps "_7". "logo_" is unchanged
// because no digits follow its underscore.
INSTANTIATE_TEST_SUITE_P(Rests, QwmlTextureNames,
                         ::testing::Values(TextureCase{"tar_skin_02", "skin"},
                                           TextureCase{"hair_a", "hair_a"}, TextureCase{"tar", "tar"},
                                           TextureCase{"tar_", ""}, TextureCase{"logo_", "logo_"},
                                           TextureCase{"kit_7_1", "kit_7"}));

TEST(QwmlModel, OnlyReferencesAfterTheWord14SelectATexture) {
  ModelBuilder m("body");
  m.piece("a", "first").payloads = {kovo_testkit::static_batch_stream(strip(3))};
  m.piece("b", "second").payloads = {kovo_testkit::static_batch_stream(strip(3))};
  BuiltObject built = m.build();
  const auto calls = call_tags(built);
  ASSERT_EQ(calls.size(), 2u);
  // Replaces the word 14 that introduces the second call's texture reference, 40 bytes past its
  // call tag. The reference is then ignored and the texture chosen by the first piece carries
  // over. The part name comes from the table and is unaffected, so two meshes remain.
  built.patch_u32(built.data + calls[1] + 40, 13);
  const auto model = qwml::parse(built.bytes).value();
  ASSERT_EQ(model.meshes.size(), 2u);
  EXPECT_EQ(model.meshes[1].part, "b");
  EXPECT_EQ(model.meshes[1].texture, "first");
}

TEST(QwmlModel, BoneTablesComeFromTheMarkerNearTheirCall) {
  // Returns the joints of the first vertex of each mesh. The at(0) throws for a mesh without
  // joints, which is why the last case below parses its model directly.
  const auto joints_of = [](const ModelBuilder& m) {
    const auto model = qwml::parse(m.build().bytes).value();
    std::vector<Joints> out;
    for (const auto& mesh : model.meshes) out.push_back(mesh.joints.at(0));
    return out;
  };
  const auto body = [](std::size_t pieces) {
    ModelBuilder m("body");
    for (std::size_t i = 0; i < pieces; ++i) {
      auto& p = m.piece("p" + std::to_string(i));
      p.payloads = {kovo_testkit::skinned_batch_stream(skinned())};
      // The first piece alone uploads the blend rows, and later pieces reuse them. A change in
      // joints between pieces can then come from their bone tables only.
      if (i == 0) p.payloads.insert(p.payloads.begin(), kovo_testkit::blend_table_stream(kRows));
    }
    return m;
  };

  ModelBuilder forms = body(2);
  forms.pieces_for_test(0).bones = std::vector<std::uint16_t>{0, 1, 2, 3};
  forms.pieces_for_test(1).bones = std::vector<std::uint16_t>{4, 5, 6, 7};
  forms.pieces_for_test(1).marker_form = 9;
  // Row slots 3 and 2 select 3 and 2 from the first table, 7 and 6 from the second. The second
  // table is found although its marker has another form.
  EXPECT_EQ(joints_of(forms), (std::vector<Joints>{{3, 0, 2, 0}, {7, 0, 6, 0}}));

  // 65 bone indices are too many: the previous table stays.
  ModelBuilder many = body(2);
  many.pieces_for_test(0).bones = std::vector<std::uint16_t>{0, 1, 2, 3};
  many.pieces_for_test(1).bones = std::vector<std::uint16_t>(65, 9);
  EXPECT_EQ(joints_of(many), (std::vector<Joints>{{3, 0, 2, 0}, {3, 0, 2, 0}}));
  // Sixty-four indices are the most a table may hold. With all of them 9, both weighted slots give
  // joint 9, while the slot of weight 0 still gives 0.
  many.pieces_for_test(1).bones = std::vector<std::uint16_t>(64, 9);
  EXPECT_EQ(joints_of(many), (std::vector<Joints>{{3, 0, 2, 0}, {9, 0, 9, 0}}));

  // A marker 508 bytes past its call is seen; one 512 bytes past is not.
  ModelBuilder far = body(1);
  far.pieces_for_test(0).bones = std::vector<std::uint16_t>{0, 1, 2, 3};
  // The gap is counted from the end of the 16-byte call tag: 492 + 16 = 508, and 496 + 16 = 512
  // below.
  far.pieces_for_test(0).marker_gap = 492;
  EXPECT_EQ(joints_of(far), (std::vector<Joints>{{3, 0, 2, 0}}));
  far.pieces_for_test(0).marker_gap = 496;
  // Without a bone table the skinned vertices take no joints at all.
  const auto model = qwml::parse(far.build().bytes).value();
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_TRUE(model.meshes[0].joints.empty());
}

TEST(QwmlModel, FailsOnlyWhenTheObjectOrAChainCannotBeRead) {
  EXPECT_EQ(error_of(qwml::parse(Bytes(64, 0))), "not a 32-bit little-endian ELF object");

  kovo_testkit::VifStream bad;
  bad.nop().code(kovo_testkit::vif_code(0x12));
  ModelBuilder m("body");
  // The sound batch ahead of the unknown command does not save the model. Unlike a batch that is
  // skipped, a chain that cannot be interpreted fails the whole parse.
  m.piece("p").payloads = {kovo_testkit::static_batch_stream(strip(3)), bad.quadwords()};
  const auto model = qwml::parse(m.build().bytes);
  EXPECT_TRUE(error_of(model).starts_with("unknown VIF command 0x12 at 0x")) << error_of(model);
}

// Two call tags walking one chain of 4095 ref tags that all upload the same payload.
Bytes amplified(const Bytes& payload) {
  ObjectBuilder b;
  kovo_testkit::Writer& d = b.data();
  const std::uint32_t chain = 32, tags = 4095;
  // Room for the 4095 ref tags and the end tag, so the shared payload starts at 32 + 16 * 4096 =
  // 65568.
  const std::uint32_t shared = chain + 16 * (tags + 1);
  for (std::uint32_t call : {0u, 16u}) {
    // Padding comes before patching because a patch writes into bytes that must already exist.
    d.pad_to(call + 16);
    d.patch_u32_le(call, kovo_testkit::dma_tag_word(kovo_testkit::kDmaCall, 0));
    b.pointer(call + 4, chain);
  }
  for (std::uint32_t t = 0; t < tags; ++t) {
    const std::uint32_t at = chain + 16 * t;
    d.pad_to(at + 16);
    // The count is in quadwords and is cast to 16 bits, so the payload must be a multiple of 16
    // bytes and stay below 65536 quadwords.
    d.patch_u32_le(at, kovo_testkit::dma_tag_word(kovo_testkit::kDmaRef,
                                                  static_cast<std::uint16_t>(payload.size() / 16)));
    b.pointer(at + 4, shared);
  }
  d.pad_to(shared);
  // The end tag fills the last 16 bytes before the payload. Padding up to the payload's start has
  // just made room for it.
  d.patch_u32_le(shared - 16, kovo_testkit::dma_tag_word(kovo_testkit::kDmaEnd, 0));
  d.raw(payload);
  return b.build().bytes;
}

std::size_t data_size(const Bytes& object) { return qwml::Object::read(object).value().data.size(); }

TEST(QwmlModel, RefusesChainsThatDecodeWithoutEnd) {
  // 2 x 4095 x 256 vertices from 72 KiB of data: past the model's ceiling.
  const Bytes big = amplified(kovo_testkit::static_batch_stream(strip(256)));
  // The ceiling is checked against its formula first, so that the message below can use the
  // function without depending on the exact size of the payload.
  EXPECT_EQ(qwml::vertex_ceiling(data_size(big)), 65536 + data_size(big) / 4);
  EXPECT_EQ(error_of(qwml::parse(big)), fmt::format("model upload chains decode more than {} vertices",
                                                    qwml::vertex_ceiling(data_size(big))));
  kovo_testkit::VifStream kicks;
  // 64 starts per payload make 64 x 4095 = 262080 in the first walk, just under the limit of
  // 262144. The second call goes past it, so the count has to run on across calls.
  for (int i = 0; i < 64; ++i) kicks.mscal();
  EXPECT_EQ(error_of(qwml::parse(amplified(kicks.quadwords()))),
            "model upload chains start the microprogram more than 262144 times");
  // One walk of the same chain stays within both.
  kovo_testkit::VifStream few;
  for (int i = 0; i < 32; ++i) few.mscal();
  const auto model = qwml::parse(amplified(few.quadwords()));
  ASSERT_TRUE(model) << error_of(model);
  // 2 x 4095 x 32 = 262080 starts, 64 below the limit. No batch was uploaded before them, so each
  // counts as skipped and the model is still read, without a mesh.
  EXPECT_EQ(model->kick_count, 2u * 4095 * 32);
  EXPECT_EQ(model->skipped, model->kick_count);
}

TEST(QwmlModel, VertexCeilingGrowsWithTheDataUpToItsTop) {
  EXPECT_EQ(qwml::vertex_ceiling(0), 65536u);
  // One more vertex is allowed for four bytes of data: 65536 + 4000 / 4 = 66536.
  EXPECT_EQ(qwml::vertex_ceiling(4000), 66536u);
  EXPECT_EQ(qwml::vertex_ceiling(4 * (qwml::kMaxVertices - 65536) - 4), qwml::kMaxVertices - 1);
  EXPECT_EQ(qwml::vertex_ceiling(4 * (qwml::kMaxVertices - 65536)), qwml::kMaxVertices);
  // The largest possible size must be clamped to the top, not wrap round to a small ceiling.
  EXPECT_EQ(qwml::vertex_ceiling(SIZE_MAX), qwml::kMaxVertices);
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted models
// ---------------------------------------------------------------------------------------------

// A model header at 0 ("__Model:::m", 208 bytes, scale 1) with no part table.
ObjectBuilder headed() {
  ObjectBuilder b;
  b.symbol("__Model:::m", 0);
  b.data().fill(208);
  // Sets the three scale floats at 92, 96 and 100 to the bits of 1.0f. Skinned positions are
  // quantised and need a scale to be decoded.
  for (std::size_t k = 0; k < 3; ++k) b.data().patch_u32_le(92 + 4 * k, 0x3F800000u);
  return b;
}

// One call of a chain whose `next` tag loops back to itself over one skinned batch of 256
// outputs: 4096 tags would decode a million vertices from 2 KiB.
Bytes next_tag_looping_over_one_batch() {
  kovo_testkit::SkinnedBatch batch;
  for (std::uint16_t i = 0; i < 128; ++i) {
    batch.inputs.push_back({});
    // Naming each input twice gives 256 outputs from 128 stored vertices, which keeps the data,
    // and so the ceiling derived from its size, small.
    batch.outputs.push_back(i);
    batch.outputs.push_back(i);
  }
  const Bytes payload = kovo_testkit::skinned_batch_stream(batch);
  ObjectBuilder b = headed();
  kovo_testkit::Writer& d = b.data();
  // The header ends at 208, so the call tag lies at 208 with its pointer cell at 212. The next tag
  // lies at 224 with its cell at 228, and its payload follows directly at 240. Pointing 228 back
  // to 224 closes the loop.
  d.u32_le(kovo_testkit::dma_tag_word(kovo_testkit::kDmaCall, 0)).fill(12);
  b.pointer(212, 224);
  d.u32_le(
       kovo_testkit::dma_tag_word(kovo_testkit::kDmaNext, static_cast<std::uint16_t>(payload.size() / 16)))
      .fill(12);
  b.pointer(228, 224);
  d.raw(payload);
  return b.build().bytes;
}

// 256 calls of one chain of 4095 ref tags over 64 KiB of NOPs: 4 G codes to interpret.
Bytes calls_and_refs_over_nops() {
  ObjectBuilder b;
  kovo_testkit::Writer& d = b.data();
  // The calls take 256 x 16 = 4096 bytes, which puts the chain at 0x1000, the address the expected
  // refusal names.
  const std::uint32_t calls = 256, chain = 16 * calls, tags = 4095, nops = chain + 16 * (tags + 1);
  for (std::uint32_t c = 0; c < calls; ++c) {
    d.u32_le(kovo_testkit::dma_tag_word(kovo_testkit::kDmaCall, 0)).fill(12);
    b.pointer(16 * c + 4, chain);
  }
  for (std::uint32_t t = 0; t < tags; ++t) {
    // 4096 quadwords are 65536 bytes, the whole zero-filled block. A single walk of the chain
    // already covers 4095 x 64 KiB, about 256 MiB.
    d.u32_le(kovo_testkit::dma_tag_word(kovo_testkit::kDmaRef, 4096)).fill(12);
    b.pointer(chain + 16 * t + 4, nops);
  }
  d.u32_le(kovo_testkit::dma_tag_word(kovo_testkit::kDmaEnd, 0)).fill(12);
  d.fill(65536);
  return b.build().bytes;
}

// A part table with one name of `length` bytes per part (each part's name starting `step` bytes
// after the one before: 0 shares one name, 1 makes them tails of one string) and `entries` command
// entries per part. An entry's pointer cell points at itself, so every entry names its own call.
Bytes part_table(std::uint32_t parts, std::uint32_t length, std::uint32_t step, std::uint32_t entries) {
  ObjectBuilder b = headed();
  kovo_testkit::Writer& d = b.data();
  d.patch_u32_le(156, parts);
  const std::uint32_t name = 208;
  d.text(std::string(length, 'p')).u8(0).align(4);
  b.pointer(160, static_cast<std::uint32_t>(d.size()));
  // A pointer placed at the current end extends the data by its four bytes, which is what moves
  // d.size() on to the next cell. The name pointers thus form a packed array starting where the
  // cell at 160 points.
  for (std::uint32_t i = 0; i < parts; ++i) b.pointer(static_cast<std::uint32_t>(d.size()), name + step * i);
  b.pointer(204, static_cast<std::uint32_t>(d.size()));
  d.u32_le(0xA0000000u).u32_le(0).u32_le(0);
  for (std::uint32_t i = 0; i < parts; ++i) {
    // The third word counts words, not entries: an entry is a command word and a pointer cell,
    // hence 2 * entries.
    d.u32_le(0xA0000001u).u32_le(0).u32_le(2 * entries);
    for (std::uint32_t e = 0; e < entries; ++e) {
      d.u32_le(0xA000FFFFu);
      b.pointer(static_cast<std::uint32_t>(d.size()), static_cast<std::uint32_t>(d.size()));
    }
  }
  return b.build().bytes;
}

// 1000 pieces of one part with a 64 KiB name, each with a texture of its own: a mesh per piece,
// each copying the part's name.
Bytes one_long_part_many_textures() {
  ModelBuilder m("m");
  const std::string part(64 << 10, 'p');
  // A thousand meshes with a copy of a 64 KiB name each would hold about 62 MiB, while the name
  // itself is a small part of that. The differing textures keep the pieces from merging into one
  // mesh.
  for (int i = 0; i < 1000; ++i) m.piece(part, "t" + std::to_string(i));
  return m.build().bytes;
}

struct CraftedModel {
  const char* name;
  // A plain function pointer, so the builders above and lambdas without captures both fit.
  Bytes (*make)();
  std::string message;  // the refusal's start; empty when the model is read
};

class QwmlModelCrafted : public testing::TestWithParam<CraftedModel> {};

TEST_P(QwmlModelCrafted, StaysWithinTheBudget) {
  const Bytes in = GetParam().make();
  // The meter starts after the input has been made, so that building it does not count against the
  // parser.
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto model = qwml::parse(in);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(in.size(), 16, std::size_t{8} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  if (GetParam().message.empty()) {
    EXPECT_TRUE(model) << error_of(model);
  } else {
    // rfind with position 0 tests for a prefix. The rest of the message holds a figure that this
    // table leaves open.
    EXPECT_EQ(error_of(model).rfind(GetParam().message, 0), 0u) << error_of(model);
  }
}

// The two models with an empty message are valid and must be read. Copying the name for each entry
// would take 4096 x 96 KiB = 384 MiB in the first, and copying the tails about 128 MiB in the
// second.
INSTANTIATE_TEST_SUITE_P(
    Shapes, QwmlModelCrafted,
    testing::Values(CraftedModel{"NextTagLoopingOverOneSkinnedBatch", next_tag_looping_over_one_batch,
                                 "model upload chains decode more than "},
                    CraftedModel{"CallsAndRefsOverNops", calls_and_refs_over_nops,
                                 "DMA chain at 0x1000 passes the budget of "},
                    CraftedModel{"CommandEntriesNamedByOneLongName",
                                 [] { return part_table(1, 96 << 10, 0, 4096); }, ""},
                    CraftedModel{"PartNamesThatAreTailsOfOneString",
                                 [] { return part_table(1024, 128 << 10, 1, 1); }, ""},
                    CraftedModel{"OneLongPartWithManyTextures", one_long_part_many_textures,
                                 "model part and texture names hold more than "}),
    [](const auto& info) { return std::string(info.param.name); });

// A skeleton object written by hand: header, `records` zeroed bone records, then one index word
// per "__Bone:::" symbol.
BuiltObject raw_skeleton(std::uint32_t count, std::uint32_t records,
                         const std::vector<std::pair<std::string, std::uint32_t>>& names,
                         const std::vector<std::uint32_t>& parents = {}) {
  // The count in the header and the number of records are separate parameters, so a test can
  // announce more bones than it stores.
  ObjectBuilder b;
  b.symbol("__Skeleton:::s", 0);
  b.data().u32_le(0).u32_le(0).u32_le(count).u32_le(0);
  for (std::uint32_t i = 0; i < records; ++i) {
    const std::size_t at = b.data().size();
    b.data().fill(112);
    // The parent index lies 12 bytes into a 112-byte record. 0xFFFFFFFF means no parent and is the
    // default for records beyond the given list.
    b.data().patch_u32_le(at + 12, i < parents.size() ? parents[i] : 0xFFFFFFFFu);
  }
  for (const auto& [name, index] : names) {
    b.symbol("__Bone:::" + name, static_cast<std::uint32_t>(b.data().size()));
    b.data().u32_le(index);
  }
  return b.build();
}

TEST(QwmlSkeleton, ReadsThePlayerSkeleton) {
  const auto bones = kovo_testkit::player_skeleton();
  const auto skeleton = qwml::parse_skeleton(kovo_testkit::skeleton_object(bones).bytes);
  ASSERT_TRUE(skeleton) << error_of(skeleton);
  ASSERT_EQ(skeleton->bones.size(), 22u);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const qwml::Bone& got = skeleton->bones[i];
    EXPECT_EQ(got.name, bones[i].name);
    EXPECT_EQ(got.parent, bones[i].parent);
    EXPECT_EQ(got.rotation, bones[i].rotation);
    EXPECT_EQ(got.translation, bones[i].translation);
    EXPECT_EQ(got.scale, bones[i].scale);
    EXPECT_EQ(got.inverse_bind, bones[i].inverse_bind);
    EXPECT_EQ(got.extra, bones[i].extra);
  }
  // The loop compares the parser with the builder's own input; these fixed values also pin down
  // that input and the order of the bones.
  EXPECT_EQ(skeleton->bones[19].name, "RHand");
  EXPECT_EQ(skeleton->bones[19].parent, 18u);
}

TEST(QwmlSkeleton, ParentsMustComeFirstAndNamesLoseTheirRoot) {
  const auto chain = qwml::parse_skeleton(raw_skeleton(3, 3, {}, {0xFFFFFFFFu, 0, 1}).bytes).value();
  EXPECT_EQ(chain.bones[0].parent, std::nullopt);
  EXPECT_EQ(chain.bones[1].parent, 0u);
  EXPECT_EQ(chain.bones[2].parent, 1u);
  // Bones 0 and 1 name a later bone and bone 2 names itself. All three lose their parent and the
  // skeleton is still read, so a parent that is kept has a lower index than its child.
  const auto later = qwml::parse_skeleton(raw_skeleton(3, 3, {}, {2, 2, 2}).bytes).value();
  for (const auto& bone : later.bones) EXPECT_EQ(bone.parent, std::nullopt);

  // A name is what follows the dot, so "Root.Spine" gives "Spine" and "Root." gives an empty name,
  // while "Root" has no dot and stays whole. Index 4 lies outside the four bones, and "Far" is
  // ignored without an error.
  const auto named = qwml::parse_skeleton(
      raw_skeleton(4, 4,
                   {{"Root.Spine", 0}, {"Root", 1}, {"", 2}, {"Root.", 3}, {"Far", 4}, {"Root.Neck", 0}})
          .bytes);
  ASSERT_TRUE(named) << error_of(named);
  EXPECT_EQ(named->bones[0].name, "Neck");  // a later symbol names the bone again
  EXPECT_EQ(named->bones[1].name, "Root");
  EXPECT_EQ(named->bones[2].name, "");
  EXPECT_EQ(named->bones[3].name, "");
}

TEST(QwmlSkeleton, RefusesMissingOversizedAndCutSkeletons) {
  EXPECT_EQ(error_of(qwml::parse_skeleton(ModelBuilder("body").build().bytes)), "no __Skeleton symbol");
  // No records are stored here, so the refusal shows that the count is checked before the first
  // record is read.
  EXPECT_EQ(error_of(qwml::parse_skeleton(raw_skeleton(257, 0, {}).bytes)), "skeleton with 257 bones");
  EXPECT_EQ(error_of(qwml::parse_skeleton(raw_skeleton(0xFFFFFFFFu, 0, {}).bytes)),
            "skeleton with 4294967295 bones");
  const auto full = qwml::parse_skeleton(raw_skeleton(256, 256, {}).bytes);
  ASSERT_TRUE(full) << error_of(full);
  EXPECT_EQ(full->bones.size(), 256u);
  // Two bones but room for one: the second record's first word is past the end.
  EXPECT_EQ(error_of(qwml::parse_skeleton(raw_skeleton(2, 1, {}).bytes)),
            "read of 4 bytes at 0x80 past end (0x80)");
  // A bone symbol whose index word is outside .data.
  ObjectBuilder b;
  b.symbol("__Skeleton:::s", 0);
  b.data().u32_le(0).u32_le(0).u32_le(0).u32_le(0);
  b.symbol("__Bone:::Root", 0x40);
  EXPECT_EQ(error_of(qwml::parse_skeleton(b.build().bytes)), "read of 4 bytes at 0x40 past end (0x10)");
}

}  // namespace
}  // namespace qwml_model_test

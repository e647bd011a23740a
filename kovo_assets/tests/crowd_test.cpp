/*
 * Exercises the crowd decoder from single strips up to a whole court's crowd on a disc. Most cases
 * describe a model in a layout struct, let the testkit write it as bytes and decode those, so the
 * expectations can be stated as vertices, triangles and messages. The program and data flow tests
 * work one level lower, on the microcode that tells which input slot ends up in which output slot.
 * The bounded work tests point many records at one region and measure the cost against the file's
 * size. The seat and load tests cover the text tables and the way archives are joined into one
 * crowd.
 */
#include "kovo_assets/models/crowd.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/crowd_writer.hpp"

#include <gtest/gtest.h>

// The cases name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace crowd_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::CrowdChunk;
using kovo_testkit::CrowdModelLayout;
using kovo_testkit::CrowdStrip;
using kovo_testkit::kCrowdNoInput;
using Bytes = std::vector<std::uint8_t>;

// Gives a fixed text on success, so a test that expects a failure reports a plain mismatch instead
// of asking a good result for its error.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// Builds a chunk with one strip of n vertices, where vertex i sits at (i, 2i, -1) and feeds from
// input i. Every position differs, so a wrong index shows up in the coordinates. Texture
// coordinates are written in sixteenths: vertex 3 has 48 and -8, which decode to 3.0 and -0.5.
CrowdChunk fan(std::size_t n, std::uint32_t first_slot = 0, std::uint32_t base = 0) {
  CrowdChunk c;
  c.first_slot = first_slot;
  c.vertex_base = base;
  CrowdStrip s;
  for (std::size_t i = 0; i < n; ++i) {
    c.positions.push_back({static_cast<float>(i), static_cast<float>(i) * 2, -1.0f});
    s.inputs.push_back(static_cast<std::uint16_t>(i));
    s.uvs.push_back({static_cast<std::int32_t>(16 * i), -8});
  }
  c.strips = {s};
  return c;
}

// Keeps the corner order within each triangle, since that order carries the winding the tests
// compare.
std::vector<std::array<std::uint16_t, 3>> corners(const crowd::Model& m) {
  std::vector<std::array<std::uint16_t, 3>> out;
  for (const auto& t : m.triangles) out.push_back({t[0].index, t[1].index, t[2].index});
  return out;
}

TEST(CrowdModel, TriangulatesAStripWithAlternatingWinding) {
  // Five vertices in a strip make three triangles, one for each vertex from the third on. The
  // middle one swaps its first two corners, {2, 1, 3} instead of {1, 2, 3}, so that all three face
  // the same way. The first slot of 4 does not shift the vertex indices.
  CrowdModelLayout layout{.name = "fan", .vertex_count = 5, .triangles = 3, .chunks = {fan(5, 4)}};
  const auto m = crowd::decode(kovo_testkit::crowd_model(layout));
  ASSERT_TRUE(m) << error_of(m);
  EXPECT_EQ(m->name, "fan");
  EXPECT_EQ(m->vertex_count, 5u);
  ASSERT_EQ(m->vertices.size(), 5u);
  EXPECT_EQ(m->vertices[3], (std::array<float, 3>{3, 6, -1}));
  EXPECT_EQ(corners(*m), (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}));
  EXPECT_FLOAT_EQ(m->triangles[1][2].u, 3.0f);  // 48 sixteenths
  EXPECT_FLOAT_EQ(m->triangles[1][2].v, -0.5f);
}

TEST(CrowdModel, DrawingFlagAndUnfedVerticesSuppressOnlyTheirTriangles) {
  CrowdChunk c = fan(6);
  c.strips[0].no_draw = {false, false, false, true};  // vertex 3 closes no triangle
  c.strips[0].inputs[5] = kCrowdNoInput;              // nothing stores vertex 5
  // Six vertices could close four triangles; two are suppressed, and the header has to give the 2
  // that remain. Vertex 3 closes none of its own but still serves as a corner of {2, 3, 4}.
  CrowdModelLayout layout{.name = "gaps", .vertex_count = 6, .triangles = 2, .chunks = {c}};
  const auto m = crowd::decode(kovo_testkit::crowd_model(layout));
  ASSERT_TRUE(m) << error_of(m);
  // Windows closing at 2 and 4 remain (winding by position); 3 is flagged and 5 is unresolved.
  EXPECT_EQ(corners(*m), (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 2}, {2, 3, 4}}));
}

TEST(CrowdModel, VertexBaseOffsetsIndicesAndSkipsInputsPastTheList) {
  // Base 2 with four inputs and a list of five: inputs 3 lands past the end and is skipped.
  CrowdModelLayout layout{.name = "base", .vertex_count = 5, .triangles = 1, .chunks = {fan(3, 0, 2)}};
  // This is the fourth input, and with base 2 it would be vertex 5 of a list that ends at 4.
  layout.chunks[0].positions.push_back({9, 9, 9});
  const auto m = crowd::decode(kovo_testkit::crowd_model(layout));
  ASSERT_TRUE(m) << error_of(m);
  EXPECT_EQ(corners(*m), (std::vector<std::array<std::uint16_t, 3>>{{2, 3, 4}}));
  // No input reaches the vertices below the base, so they stay at the origin. Vertex 4 is input 2
  // of the fan, hence (2, 4, -1).
  EXPECT_EQ(m->vertices[0], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m->vertices[4], (std::array<float, 3>{2, 4, -1}));
}

TEST(CrowdModel, CornersPastTheVertexListAreLeftUnresolved) {
  // The vertex base puts the strip's inputs past a list of two: no triangle may point there.
  CrowdModelLayout layout{.name = "far", .vertex_count = 2, .triangles = 0, .chunks = {fan(3, 0, 1)}};
  const auto m = crowd::decode(kovo_testkit::crowd_model(layout));
  ASSERT_TRUE(m) << error_of(m);
  // Input 0 lands on vertex 1, but inputs 1 and 2 land on 2 and 3, past the list of two. The only
  // possible triangle lacks two corners, which agrees with the header's count of 0.
  EXPECT_TRUE(m->triangles.empty());
}

TEST(CrowdModel, RefusesBadFiles) {
  EXPECT_EQ(error_of(crowd::decode(Bytes{1, 2, 3})), "not a crowd model (.e3b)");
  // These four bytes are enough to be taken for a crowd model, so the failure comes from the next
  // read, at offset 4, and not from the check of the file type.
  EXPECT_EQ(error_of(crowd::decode(Bytes{1, 4, 4, 0x20})), "read of 4 bytes at 0x4 past end (0x4)");

  CrowdModelLayout counted{.name = "fan", .vertex_count = 3, .triangles = 2, .chunks = {fan(3)}};
  EXPECT_EQ(error_of(crowd::decode(kovo_testkit::crowd_model(counted))),
            "crowd model fan: 1 triangles decoded, header says 2");

  // With no chunks and no animations the file is just the 68-byte (0x44) header. The count is
  // weighed against that size, so 268,435,456 vertices are refused with an error rather than
  // allocated.
  CrowdModelLayout huge{.name = "big", .vertex_count = 0x10000000};
  EXPECT_EQ(error_of(crowd::decode(kovo_testkit::crowd_model(huge))),
            "crowd model big: vertex count 268435456 too large for 68 bytes");

  CrowdModelLayout anim{.name = "wave", .vertex_count = 3, .triangles = 1, .chunks = {fan(3)}};
  // Deltas take three bytes for each vertex in each frame: 2 frames of 3 vertices need 18 bytes,
  // and 17 is one short.
  anim.animations = {{.tag = 1, .frames = 2, .base = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, .deltas = Bytes(17)}};
  EXPECT_EQ(error_of(crowd::decode(kovo_testkit::crowd_model(anim))),
            "crowd model wave: animation 0's deltas run past the file");
}

// ---- bounded work -------------------------------------------------------------------------------

// Every chunk record's program packet offset set to a packet appended at the end of the file.
Bytes with_program(Bytes file, std::size_t chunks, const Bytes& packet) {
  // Rounds up to the next multiple of 16, so a file of 100 bytes gets its packet at 112. The
  // resize below fills the gap with zeros.
  const auto at = static_cast<std::uint32_t>((file.size() + 15) / 16 * 16);
  file.resize(at);
  file.insert(file.end(), packet.begin(), packet.end());
  // The records are 32 bytes each and start at 0x44; the offset goes into the first four bytes,
  // lowest byte first. The file must already hold `chunks` records, since the writes are not
  // checked against its size.
  for (std::size_t k = 0; k < chunks; ++k) {
    for (std::size_t b = 0; b < 4; ++b) file[0x44 + 32 * k + b] = static_cast<std::uint8_t>(at >> (8 * b));
  }
  return file;
}

// Records that share one region (a packet, a program, animation positions and deltas, or the rest
// pose of still animations) may not make the decode copy or walk it once per record.
TEST(CrowdBoundedWork, RecordsSharingOneRegionDecodeWithinTheBudgetOfTheFile) {
  // Only the start of the message is compared, because the record at which the decoder gives up
  // depends on its budget.
  struct Shape {
    const char* what;
    Bytes file;
    const char* error;  // the outcome's start
  };
  std::vector<Shape> shapes;
  {
    CrowdModelLayout still{.name = "still", .vertex_count = 10600};
    // An animation without frames takes the model's vertices as its base. Copied for each record,
    // that would be 2000 x 10600, or 21.2 million positions, out of records of 64 bytes each.
    still.animations.assign(2000, {.tag = 1, .frames = 0});
    shapes.push_back({"2000 still animations of 10600 vertices", kovo_testkit::crowd_model(still),
                      "crowd model still: animation "});
  }
  {
    CrowdModelLayout shared{.name = "shared", .vertex_count = 5300};
    // One set of deltas is 4 x 5300 x 3 = 63,600 bytes, and the thousand 64-byte records alone
    // fill 64,000. A region starting at 0 therefore fits inside the file, and the bounds check on
    // the deltas is not what stops this model.
    shared.animations.assign(1000, {.tag = 1, .frames = 4, .base_at = 0, .delta_at = 0});
    shapes.push_back({"1000 animations whose positions and deltas start at 0",
                      kovo_testkit::crowd_model(shared), "crowd model shared: animation "});
  }
  {
    CrowdModelLayout packets{
        .name = "packets", .vertex_count = 100, .triangles = 16000 * 98, .chunks = {fan(100)}};
    // The repeats come on top of the first chunk, giving 16000. Each has 100 - 2 = 98 triangles,
    // so the header's total is right and a count mismatch cannot be the reason for the error.
    packets.chunk_repeats = 15999;
    shapes.push_back({"16000 chunks sharing one packet of 98 triangles", kovo_testkit::crowd_model(packets),
                      "crowd model packets: "});
  }
  {
    // One MPG of a single instruction at the top address: 65,536 instructions from 16 bytes.
    CrowdModelLayout programs{.name = "programs", .vertex_count = 3, .triangles = 0, .chunks = {fan(3)}};
    programs.chunk_repeats = 3999;
    const Bytes packet = kovo_testkit::crowd_program({{0xFFFF, {kovo_testkit::CrowdInstruction{}}}});
    // Expanding the program anew for each chunk would cost 4000 x 65,536, about 262 million
    // instructions.
    shapes.push_back({"4000 chunks sharing one program of 65536 instructions",
                      with_program(kovo_testkit::crowd_model(programs), 4000, packet),
                      "crowd model programs: chunk "});
  }
  for (const Shape& shape : shapes) {
    const auto run =
        kovo_testkit::measure(shape.file.size(), [&] { return error_of(crowd::decode(shape.file)); });
    kovo_testkit::expect_bounded_work(run, shape.what);
    // A run may come back without a result, and then there is no message to compare. Searching
    // backwards from position 0 can match only at the start, which makes this a prefix test.
    if (run.result) {
      EXPECT_EQ(run.result->rfind(shape.error, 0), 0u) << shape.what << ": " << *run.result;
    }
  }
}

// A few records sharing a region, as a sound model might share its rest pose, still decode.
TEST(CrowdBoundedWork, AFewSharedRegionsStillDecode) {
  CrowdModelLayout layout{.name = "few", .vertex_count = 3, .triangles = 1, .chunks = {fan(3)}};
  layout.animations = {{.tag = 1,
                        .frames = 1,
                        .base = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                        .deltas = {1, 1, 1, 2, 2, 2, 3, 3, 3}}};
  // Adds records 1 to 7 with offsets of 0, which are overwritten in the finished bytes below.
  layout.animations.resize(8, {.tag = 2, .frames = 1, .base_at = 0, .delta_at = 0});
  layout.animations.push_back({.tag = 3, .frames = 0});
  Bytes file = kovo_testkit::crowd_model(layout);
  // Records 1 to 7 take the offsets of record 0's positions and deltas.
  const std::size_t records = 0x44 + 32;
  // The animation records follow the header and the single 32-byte chunk record, 64 bytes apart.
  // Copying the 12 bytes from offset 8 makes each record point at the data of record 0 without
  // storing it again.
  for (std::size_t k = 1; k < 8; ++k) {
    std::copy_n(file.begin() + records + 8, 12, file.begin() + records + 64 * k + 8);
  }
  const auto m = crowd::decode(file);
  ASSERT_TRUE(m) << error_of(m);
  ASSERT_EQ(m->animations.size(), 9u);
  std::vector<std::array<float, 3>> out;
  m->animations[7].pose(0, out);
  EXPECT_EQ(out, (std::vector<std::array<float, 3>>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  // The ninth animation has no frames and so takes the model's own vertices as its base.
  EXPECT_EQ(m->animations[8].base, m->vertices);
}

TEST(CrowdModel, EmptyModelHasItsVerticesAtTheOrigin) {
  const auto m = crowd::decode(kovo_testkit::crowd_model({.name = "none", .vertex_count = 3}));
  ASSERT_TRUE(m) << error_of(m);
  EXPECT_EQ(m->vertices, (std::vector<std::array<float, 3>>(3, {0, 0, 0})));
  EXPECT_TRUE(m->triangles.empty());
  EXPECT_TRUE(m->animations.empty());
}

TEST(CrowdModel, AnimationsPoseFromBaseAndScaledDeltas) {
  CrowdModelLayout layout{.name = "wave", .vertex_count = 2, .triangles = 0};
  layout.animations = {
      {.tag = 7, .frames = 0},
      {.tag = 9,
       .frames = 2,
       .scale = {1, 0.5f, 2},
       .base = {{1, 1, 1}, {2, 2, 2}},
       .deltas = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}},
  };
  const auto m = crowd::decode(kovo_testkit::crowd_model(layout));
  ASSERT_TRUE(m) << error_of(m);
  ASSERT_EQ(m->animations.size(), 2u);
  // The vector starts with one unrelated vertex, to show that pose replaces the contents and sets
  // the length itself.
  std::vector<std::array<float, 3>> out = {{5, 5, 5}};
  // Frame 12 of an animation with no frames must still work: the frame number wraps by the frame
  // count, and a count of 0 has to be handled apart from that.
  m->animations[0].pose(12, out);
  EXPECT_EQ(out, m->vertices);
  EXPECT_EQ(m->animations[0].tag, 7u);
  // Each delta is scaled by axis and added to the base. For the second vertex that is 2 + 4 x 1, 2
  // + 5 x 0.5 and 2 + 6 x 2, giving 6, 4.5 and 14.
  m->animations[1].pose(3, out);  // frame 3 of 2 is frame 1
  EXPECT_EQ(out, (std::vector<std::array<float, 3>>{{2, 2, 7}, {6, 4.5f, 14}}));
  m->animations[1].pose(2, out);
  EXPECT_EQ(out, (std::vector<std::array<float, 3>>{{1, 1, 1}, {2, 2, 2}}));
}

// --- microprogram and data flow ---

TEST(CrowdProgram, MpgLoadsAtItsAddressAndFillsGaps) {
  using kovo_testkit::CrowdInstruction;
  // The second block of 256 instructions loads at 300 and so ends at 555, which makes the program
  // 556 long. The addresses that neither block covers, 0 to 2 and 4 to 299, get the filler pair
  // {0, 0x2FF}.
  std::vector<CrowdInstruction> full(256, CrowdInstruction{5, 6});
  const auto bytes = kovo_testkit::crowd_program({{3, {{1, 2}}}, {300, full}});
  const auto p = crowd::program(bytes, 0);
  ASSERT_TRUE(p) << error_of(p);
  ASSERT_EQ(p->size(), 556u);
  EXPECT_EQ((*p)[0], (crowd::Instruction{0, 0x2FF}));
  EXPECT_EQ((*p)[3], (crowd::Instruction{1, 2}));
  EXPECT_EQ((*p)[299], (crowd::Instruction{0, 0x2FF}));
  EXPECT_EQ((*p)[555], (crowd::Instruction{5, 6}));

  Bytes cut = bytes;
  cut.resize(16);  // the first MPG's word pair runs past the file
  EXPECT_EQ(error_of(crowd::program(cut, 0)), "range 0xc+0x8 past end (0x10)");
  EXPECT_EQ(error_of(crowd::program(Bytes{1}, 0)), "read of 2 bytes at 0x0 past end (0x1)");
}

TEST(CrowdDataFlow, TracksLoadsThroughArithmeticToStores) {
  using kovo_testkit::crowd_lq;
  using kovo_testkit::crowd_sq;
  auto upper = [](std::uint32_t op, std::uint32_t fd, std::uint32_t fs, std::uint32_t ft) {
    return (ft << 16) | (fs << 11) | (fd << 6) | op;
  };
  const std::vector<crowd::Instruction> program = {
      {crowd_lq(1, 10), 0x2FF},   // VF01 <- slot 10
      {crowd_lq(2, 99), 0x2FF},   // VF02 <- slot 99, outside the inputs
      {0, upper(0x28, 3, 2, 1)},  // ADD VF03 = VF02 + VF01: the valid operand counts
      {crowd_sq(3, 40), 0x2FF},
      {crowd_sq(3, 40), upper(0x28, 3, 2, 2)},  // VF03 from two invalid operands: unset
      {crowd_sq(4, 41), 0x2FF},                 // VF04 was never loaded
      {crowd_sq(1, 42), 0x800002FFu},           // bit 31: the lower word is an immediate, not SQ
      {crowd_lq(5, -1), 0x2FF},
      {crowd_sq(5, 43), 0x2FF},
  };
  // A flow pairs the slot stored to with the slot its value came from, or -1 when no input is
  // known. The first store gets 10 through the ADD. The second sees VF03 already overwritten,
  // because the upper half of its own pair acts first. Slot 42 is absent since that word is not a
  // store, and 43 comes from slot -1, which is no input.
  const auto flows = crowd::data_flow(program, 10, 12);
  EXPECT_EQ(flows, (std::vector<crowd::Flow>{{40, 10}, {40, -1}, {41, -1}, {43, -1}}));
}

TEST(CrowdDataFlow, AccumulatorCarriesItsSourceIntoMultiplyAdds) {
  using kovo_testkit::crowd_lq;
  using kovo_testkit::crowd_sq;
  // MULAx ACC = VF01 (g 6), then MADD VF03 = ACC + VF02 * VF02: the accumulator's source wins.
  const std::uint32_t mula = (0u << 16) | (1u << 11) | (6u << 6) | 0x3C;
  const std::uint32_t madd = (2u << 16) | (2u << 11) | (3u << 6) | 0x29;
  // The two registers are loaded from different slots, so the result tells which of them the MADD
  // passed on.
  const std::vector<crowd::Instruction> program = {
      {crowd_lq(1, 11), 0x2FF},
      {crowd_lq(2, 12), 0x2FF},
      {0, mula},
      {crowd_sq(3, 50), madd},
  };
  // Upper first, then lower: the store sees the MADD's result.
  EXPECT_EQ(crowd::data_flow(program, 10, 12), (std::vector<crowd::Flow>{{50, 11}}));
}

// --- seats ---

TEST(CrowdSeats, ReadsSeatLinesAndTextureTable) {
  // The first line is the number of seat lines and the second is a heading that is skipped. A
  // blank line does not use up the count, but "short line" does, although its ten words are one
  // too few for a seat. That leaves two seats from a count of 3.
  const std::string seats_text =
      "  3 \r\n"
      "name rx ry rz x y z group variant - colour\n"
      "\n"
      "AASTx 1.5f 2 3 4 5 6 7 1 x 0x0xFF804020 extra\n"
      "short line 1 2 3 4 5 6 7 8\n"
      "ABW 0 0 0 1 2 3 +2 9 x nonsense\n"
      "ABC 0 0 0 0 0 0 0 0 x 0x1\n";  // the count is used up: not read
  const auto s = crowd::seats(seats_text, "7 9\n\n12\n");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "AASTx");
  // The third letters S, W and C come out as kinds 0, 4 and 2, and the two-letter name XY below
  // gets 1.
  EXPECT_EQ(s[0].kind, 0u);
  EXPECT_EQ(s[0].rotation, (std::array<float, 3>{1.5f, 2, 3}));
  EXPECT_EQ(s[0].position, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(s[0].group, 7u);
  EXPECT_EQ(s[0].variant, 1u);
  // The doubled 0x prefix is accepted, and the bytes are taken from the highest down. A colour
  // that is no number, as in the ABW line, falls back to 0x80, 0x80, 0x80, 0xFF.
  EXPECT_EQ(s[0].colour, (std::array<std::uint8_t, 4>{0xFF, 0x80, 0x40, 0x20}));
  EXPECT_EQ(s[0].texture, 7u);
  EXPECT_EQ(s[0].variant_texture, 9u);
  EXPECT_EQ(s[1].kind, 4u);
  EXPECT_EQ(s[1].group, 2u);
  EXPECT_EQ(s[1].colour, (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0xFF}));
  EXPECT_EQ(s[1].texture, 12u);
  // The table row "12" has a single number, so the variant texture stays 0.
  EXPECT_EQ(s[1].variant_texture, 0u);

  const auto more = crowd::seats("+2\nh\nXXC 0 0 0 0 0 0 0 0 x 0\nXY 0 0 0 0 0 0 0 0 x 0\n", "5\n");
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0].kind, 2u);
  EXPECT_EQ(more[1].kind, 1u);
  EXPECT_EQ(more[1].texture, 0u);  // the texture table ran out
  // A negative count reads no seats, even with a full seat line present.
  EXPECT_TRUE(crowd::seats("-1\nh\nXXC 0 0 0 0 0 0 0 0 x 0\n", "").empty());
}

// --- a court's crowd on a disc ---

TEST(CrowdLoad, ReadsSeatsModelsAndSheetsFromTheArchives) {
  CrowdModelLayout main{.name = "main", .vertex_count = 3, .triangles = 1, .chunks = {fan(3)}};
  CrowdModelLayout fem{.name = "f", .vertex_count = 1};
  const auto sheet =
      kovo_testkit::ssh_sheet({{"face", {kovo_testkit::ssh_picture(5, 1, 1, {1, 2, 3, 128})}}});
  // The entry names differ in case from one another and from the "Ct0001" asked for, so the
  // lookups have to ignore case. The seats themselves come from the shared archive, while their
  // texture table "4 2" is in the court's own.
  const auto court = kovo_testkit::BigWriter()
                         .add("ct0001T.BIN", Bytes{'4', ' ', '2', '\n'})
                         .add("CT0001B.E3B", kovo_testkit::crowd_model(main))
                         .add("ct0001b.ssh", sheet)
                         .add("ct0001F.e3b", kovo_testkit::crowd_model(fem))
                         .add("ct0001f.ssh", Bytes{1, 2, 3})  // a bad sheet: no pictures
                         .build();
  const std::string seat_text = "1\nheading\nABS 0 0 0 1 2 3 0 2 x 0x10203040\n";
  const auto shared =
      kovo_testkit::BigWriter().add("ct0001w.bin", Bytes(seat_text.begin(), seat_text.end())).build();
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/CT0001C.VIV", court).add_file("/XF/XF000003", shared);
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();

  const auto crowd = crowd::load(iso, "Ct0001");
  ASSERT_TRUE(crowd) << error_of(crowd);
  ASSERT_EQ(crowd->seats.size(), 1u);
  EXPECT_EQ(crowd->seats[0].texture, 4u);
  EXPECT_EQ(crowd->seats[0].variant_texture, 2u);
  EXPECT_EQ(crowd->model.name, "main");
  ASSERT_EQ(crowd->textures.size(), 1u);
  EXPECT_EQ(crowd->textures[0].first, "face");
  EXPECT_FALSE(crowd->variants[0]);
  ASSERT_TRUE(crowd->variants[2]);
  EXPECT_EQ(crowd->variants[2]->name, "f");
  // A sheet that cannot be read leaves its model without pictures; it does not make the whole load
  // fail.
  EXPECT_TRUE(crowd->variant_textures[2].empty());

  const auto missing = crowd::load(iso, "ct0002");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::NotFound);
}

TEST(CrowdLoad, MissingSeatTableOrMainModelIsNotFound) {
  const auto court = kovo_testkit::BigWriter().add("x", Bytes{1}).build();
  // A seat table holding just "0" is enough to get past the seats and on to the missing model.
  const auto shared = kovo_testkit::BigWriter().add("ct0001w.bin", Bytes{'0'}).build();
  const auto empty_shared = kovo_testkit::BigWriter().add("other", Bytes{1}).build();
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/CT0001C.VIV", court).add_file("/XF/XF000003", shared);
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();
  const auto no_model = crowd::load(iso, "ct0001");
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error(), error::Error::not_found("/XF/CT0001C.VIV: ct0001B.e3b"));

  kovo_testkit::IsoBuilder c;
  // This court still has no main model, yet the error names the seat table, so the seats are
  // looked up first.
  c.add_file("/XF/CT0001C.VIV", court).add_file("/XF/XF000003", empty_shared);
  auto iso2 = iso::Iso::open(iso::ImageReader::from_bytes(c.build().bytes)).value();
  EXPECT_EQ(crowd::load(iso2, "CT0001").error(), error::Error::not_found("ct0001w.bin"));
}

}  // namespace
}  // namespace crowd_test

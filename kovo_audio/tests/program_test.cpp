/*
 * Writes ABK banks in memory, parses them with Program::parse and compares modules, nodes, tables
 * and streams, or the error text. Well-formed banks come from abk_file; damaged ones are patched
 * or cut afterwards at offsets worked out from the record sizes. The last test writes its largest
 * banks by hand, since they need many entries to point at one range, and checks that the parser's
 * work stays in proportion to the file.
 */
#include "kovo_audio/aems/program.hpp"

#include "testkit/bytes/writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace program_test {
namespace {

using kovo_audio::aems::Link;
using kovo_audio::aems::Program;
using kovo_testkit::AbkFile;
using kovo_testkit::AbkModule;
using kovo_testkit::AbkNode;

// Uses EXPECT because ASSERT cannot leave a function that returns a value. After a failure the
// caller gets an empty Program, so check the sizes before indexing into it.
Program parse(const AbkFile& f) {
  const auto p = Program::parse(kovo_testkit::abk_file(f));
  EXPECT_TRUE(p) << p.error();
  return p ? *p : Program{};
}

// Success becomes the text "no error", so a bank that parses by mistake shows up as a plain string
// mismatch.
std::string failure(const std::vector<std::uint8_t>& bytes) {
  const auto p = Program::parse(bytes);
  return p ? "no error" : p.error().message();
}

TEST(Program, HeaderOnly) {
  std::vector<std::uint8_t> bytes(56, 0);
  bytes[0] = 'A';
  bytes[1] = 'B';
  bytes[2] = 8;
  // The id is little-endian: 0x34 then 0x12 reads as 0x1234.
  bytes[20] = 0x34;
  bytes[21] = 0x12;
  bytes[26] = 5;  // a stream count that is not read: the table offset is 0
  const auto p = Program::parse(bytes);
  ASSERT_TRUE(p) << p.error();
  EXPECT_TRUE(p->modules.empty());
  EXPECT_TRUE(p->streams.empty());
  EXPECT_EQ(p->id, 0x1234);
  EXPECT_EQ(p->version, 8);
  // Without the stream table's offset field the header is cut short.
  bytes.resize(20);
  EXPECT_EQ(failure(bytes), "read past the end");
}

// A module entry takes 20 bytes in version 7 and 28 in version 8. The second module is the real
// check: a wrong entry size would misplace its fields. Its instance limit of -4 becomes 0, while
// its event stays -1.
TEST(Program, ModuleEntriesFollowTheVersion) {
  for (const std::uint8_t version : {7, 8}) {
    AbkFile f;
    f.version = version;
    f.program = 9;
    f.modules = {AbkModule{11, 3, 40, {AbkNode{100, 2, 1}}}, AbkModule{12, -4, -1, {AbkNode{200, 22, 1}}}};
    const Program p = parse(f);
    ASSERT_EQ(p.modules.size(), 2u) << int(version);
    EXPECT_EQ(p.id, 9);
    EXPECT_EQ(p.modules[0].id, 11);
    EXPECT_EQ(p.modules[0].max_instances, 3u);
    EXPECT_EQ(p.modules[0].event, 40);
    EXPECT_EQ(p.modules[1].id, 12);
    EXPECT_EQ(p.modules[1].max_instances, 0u);
    EXPECT_EQ(p.modules[1].event, -1);
    ASSERT_EQ(p.modules[1].nodes.size(), 1u);
    EXPECT_EQ(p.modules[1].nodes[0].id, 200u);
    EXPECT_EQ(p.modules[1].nodes[0].kind, 22);
  }
}

TEST(Program, NodesLieBackToBackByTheirKindsSize) {
  AbkNode voice{1, 4, 11};
  voice.sounds = {0x4005, 0x1C001};
  voice.ports = {{{7, 2}, {1, 0}}, {}, {{0, 5}}};
  voice.params = {0, -9};
  AbkNode ranged{2, 30, 1};
  ranged.params = {0, 3, -1, 7, 2};
  // The leading 0 names the parameter that receives the table's offset in the file. The bytes are
  // three little-endian signed halves: FE FF is -2, 02 00 is 2 and 00 80 is -32768.
  ranged.table = {{0, {0xFE, 0xFF, 0x02, 0x00, 0x00, 0x80}}};
  AbkFile f;
  f.modules = {AbkModule{1, 1, 5, {voice, ranged}}};
  f.streams = {{0x1000, true}, {0x2000, false}};
  const auto bytes = kovo_testkit::abk_file(f);
  const auto p = Program::parse(bytes);
  ASSERT_TRUE(p) << p.error();
  const auto& nodes = p->modules[0].nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].kind, 4);
  EXPECT_EQ(nodes[0].inputs, 11);
  EXPECT_EQ(nodes[0].params.size(), 2u);
  EXPECT_EQ(nodes[0].params[1], -9);
  // The low half of each 4-byte item, zero-extended.
  EXPECT_EQ(nodes[0].table, (std::vector<std::int32_t>{0x4005, 0xC001}));
  ASSERT_EQ(nodes[0].ports.size(), 3u);
  EXPECT_EQ(nodes[0].ports[0], (std::vector<Link>{{7, 2}, {1, 0}}));
  EXPECT_TRUE(nodes[0].ports[1].empty());
  EXPECT_EQ(nodes[0].ports[2], (std::vector<Link>{{0, 5}}));
  // The second record starts 20 bytes after the first, the voice record's size.
  EXPECT_EQ(nodes[1].id, 2u);
  EXPECT_EQ(nodes[1].kind, 30);
  // Parameter 0 holds the table offset chosen by the writer, so it is compared with itself and
  // only the other four are really checked.
  EXPECT_EQ(nodes[1].params, (std::vector<std::int32_t>{nodes[1].params[0], 3, -1, 7, 2}));
  EXPECT_EQ(nodes[1].table, (std::vector<std::int32_t>{-2, 2, -32768}));
  ASSERT_EQ(p->streams.size(), 2u);
  EXPECT_EQ(p->streams[0].offset, 0x1000u);
  EXPECT_TRUE(p->streams[0].looped);
  EXPECT_FALSE(p->streams[1].looped);
}

// The table's length and item width come from the node's parameters, in a way that differs by
// kind. Kind 8 takes bytes for the range 2 to 5, which is four. Kind 6 keeps its pair count in the
// high half of parameter 1: 0x00020001 means two pairs, so four words, and 0xFFFF0001 means none.
// Kind 17 uses the low half, so 0x7FFF0003 gives three items. Kind 30 has the count in parameter 1
// and the width in parameter 4, where 2 reads halves, 4 reads words and 3 falls back to bytes.
TEST(Program, NodeTablesByKind) {
  struct Case {
    const char* shape;
    AbkNode node;
    std::vector<std::int32_t> table;
  };
  const std::vector<std::uint8_t> four = {10, 20, 30, 40};
  const std::vector<std::uint8_t> words = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0};
  const std::vector<std::uint8_t> halves = {1, 0, 0xFF, 0xFF, 3, 0};
  std::vector<Case> cases = {
      {"random choice", AbkNode{1, 8, 1, {}, {2, 5, 0, 0}, {{2, four}}}, {10, 20, 30, 40}},
      {"random choice without a table", AbkNode{1, 8, 1, {}, {2, 5, 0, 0}}, {}},
      {"envelope of two pairs", AbkNode{1, 6, 1, {}, {0, 0x00020001}, {{0, words}}}, {1, -1, 3, 4}},
      {"envelope of no pairs",
       AbkNode{1, 6, 1, {}, {0, static_cast<std::int32_t>(0xFFFF0001u)}, {{0, words}}},
       {}},
      {"lookup by range", AbkNode{1, 17, 1, {}, {0, 0x7FFF0003}, {{0, halves}}}, {1, -1, 3}},
      {"edge table", AbkNode{1, 25, 1, {}, {2, 0}, {{1, halves}}}, {1, -1}},
      {"ranged lookup of halves", AbkNode{1, 30, 1, {}, {0, 3, 0, 0, 2}, {{0, halves}}}, {1, -1, 3}},
      {"ranged lookup of words", AbkNode{1, 30, 1, {}, {0, 2, 0, 0, 4}, {{0, words}}}, {1, -1}},
      {"ranged lookup of width 3 reads bytes",
       AbkNode{1, 30, 1, {}, {0, 4, 0, 0, 3}, {{0, four}}},
       {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    AbkFile f;
    f.modules = {AbkModule{1, 1, 0, {c.node}}};
    const Program p = parse(f);
    ASSERT_EQ(p.modules.size(), 1u) << c.shape;
    EXPECT_EQ(p.modules[0].nodes[0].table, c.table) << c.shape;
  }
}

TEST(Program, Failures) {
  AbkFile kind;
  kind.modules = {AbkModule{1, 1, 0, {AbkNode{1, 2}, AbkNode{2, 2}}}};
  auto bad_kind = kovo_testkit::abk_file(kind);
  const std::size_t second = 64 + 28 + 12;  // header, module entry, first record
  // The kind byte follows the record's 4-byte id. Only the second record is changed, so the parser
  // must step over the first by its correct size of 12 to meet it.
  bad_kind[second + 4] = 26;

  AbkFile table;
  // Parameter 0 is the table offset here, far beyond the end of the bank.
  table.modules = {AbkModule{1, 1, 0, {AbkNode{1, 17, 1, {}, {0x7FFFFF00, 2}}}}};
  AbkFile state;
  state.modules = {AbkModule{1, 1, 0, {AbkNode{77, 29, 1, {}, {0x7FFFFFFF}}}}};
  AbkFile delay;
  // The message for this node speaks of 4097 entries, not 40960: the limit applies to the entry
  // count worked out from the parameter, not to the parameter itself.
  delay.modules = {AbkModule{1, 1, 0, {AbkNode{5, 19, 1, {}, {40960}}}}};
  AbkFile links;
  links.modules = {AbkModule{1, 1, 0, {AbkNode{1, 22, 1, {{{0, 0}}}}}}};
  auto cut_links = kovo_testkit::abk_file(links);
  // A link takes 4 bytes and the links end the file, so this leaves half of the last one.
  cut_links.resize(cut_links.size() - 2);
  AbkFile record;
  record.modules = {AbkModule{1, 1, 0, {AbkNode{1, 30}}}};
  auto cut_record = kovo_testkit::abk_file(record);
  // A kind 30 record is 32 bytes long, the 12 shared by all kinds here plus five 4-byte
  // parameters; losing one byte must fail the whole record.
  cut_record.resize(cut_record.size() - 1);
  AbkFile streams;
  streams.streams = {{1, false}, {2, false}};
  auto cut_streams = kovo_testkit::abk_file(streams);
  cut_streams.resize(cut_streams.size() - 5);

  struct Case {
    const char* shape;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "not an ABK bank"},
      {"no magic", {'B', 'A', 0, 0}, "not an ABK bank"},
      {"two bytes", {'A', 'B'}, "read past the end"},
      {"kind 26", bad_kind, "node kind 0x1a"},
      {"table past the end", kovo_testkit::abk_file(table), "read past the end"},
      {"links cut short", cut_links, "read past the end"},
      {"record cut short", cut_record, "read past the end"},
      {"stream entry cut short", cut_streams, "read past the end"},
      {"state of a send", kovo_testkit::abk_file(state), "node 77 state of 2147483647 entries too large"},
      {"state of a delay line", kovo_testkit::abk_file(delay), "node 5 state of 4097 entries too large"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.bytes), c.message) << c.shape;
  // Values on both sides of the accepted kinds, and the largest a byte can hold, get the same
  // message with the kind in hex.
  for (const std::uint8_t k : {0, 27, 33, 255}) {
    auto bytes = kovo_testkit::abk_file(kind);
    bytes[second + 4] = k;
    EXPECT_EQ(failure(bytes), fmt::format("node kind {:#x}", k));
  }
}

// Offsets may overlap, so a small bank can declare far more data than it contains. Copying each
// declared range would let memory and time grow with the product of the counts instead of the file
// size.
TEST(Program, SharedRangesStayWithinTheirFile) {
  struct Shape {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Shape> shapes;
  {
    // 20000 modules over one range of 32767 nodes of the largest record.
    const std::size_t modules = 20000;
    kovo_testkit::Writer w;
    w.text("AB").u8(7).fill(61);
    w.patch_u32_le(12, modules);
    w.patch_u32_le(16, 64);
    const std::size_t nodes_at = 64 + 20 * modules;
    // Each 20-byte entry names the same 0x7FFF nodes at the same offset. That declares 20000 x
    // 32767, about 655 million nodes, in a file of about 1.4 MB.
    for (std::size_t m = 0; m < modules; ++m)
      w.u16_le(1).u16_le(1).u16_le(0x7FFF).u16_le(0).u32_le(0).u32_le(nodes_at).u32_le(0);
    for (int n = 0; n < 0x7FFF; ++n) w.u32_le(n).u8(30).u8(1).u8(0).u8(0).u32_le(0).fill(20);
    shapes.push_back({"modules sharing one node range", w.bytes()});
  }
  {
    // One node whose 255 ports all point at one range of 32767 links.
    kovo_testkit::Writer w;
    w.text("AB").u8(8).fill(61);
    w.patch_u32_le(12, 1);
    w.patch_u32_le(16, 64);
    w.u16_le(1).u16_le(1).u16_le(1).u16_le(0).u32_le(0).u32_le(64 + 28).fill(12);
    const std::size_t ports = 64 + 28 + 12;
    const std::size_t links = ports + 8 * 255;
    w.u32_le(1).u8(22).u8(1).u8(255).u8(0).u32_le(ports);
    // Each 8-byte port entry holds the offset of its links and their count, and all 255 entries
    // repeat the same pair.
    for (int p = 0; p < 255; ++p) w.u32_le(links).u16_le(0x7FFF).u16_le(0);
    w.fill(4 * 0x7FFF);
    shapes.push_back({"ports sharing one link range", w.bytes()});
  }
  {
    // A send node asking for the largest state.
    AbkFile f;
    f.modules = {AbkModule{1, 1, 0, {AbkNode{1, 29, 1, {}, {0x7FFFFFFF}}}}};
    shapes.push_back({"state of p0 = 0x7FFFFFFF", kovo_testkit::abk_file(f)});
  }
  for (const Shape& s : shapes) {
    // Parsing runs inside the measured call and only the message leaves it, so the result of the
    // parse is also released there.
    const auto run = kovo_testkit::measure(s.bytes.size(), [&] {
      auto p = Program::parse(s.bytes);
      return p ? std::string() : p.error().message();
    });
    kovo_testkit::expect_bounded_work(run, s.name);
  }
  // The indexes rely on the order in which the shapes were added above. The third shape is left
  // out because its refusal has a different message, checked in the Failures test.
  EXPECT_EQ(failure(shapes[0].bytes), "sound program larger than its file");
  // 255 x 32767 links of 4 bytes: 33 MB out of 133 KB.
  EXPECT_EQ(failure(shapes[1].bytes), "sound program larger than its file");
}

}  // namespace
}  // namespace program_test

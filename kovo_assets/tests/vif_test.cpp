#include "kovo_assets/models/qwml/vif.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/bytes/writer.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace vif_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::dma_tag_word;
using kovo_testkit::vif_code;
using kovo_testkit::VifStream;
using kovo_testkit::Writer;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// Every event as a short text: "U<addr>" for an unpack, "K" for a kick.
struct Recorder {
  std::vector<vif::Unpack> unpacks;
  std::string trace;
  vif::Handler handler() {
    return [this](const vif::Event& e) {
      if (const auto* u = std::get_if<vif::Unpack>(&e)) {
        unpacks.push_back(*u);
        trace += "U" + std::to_string(u->addr) + " ";
      } else {
        trace += "K ";
      }
    };
  }
};

Result<void> run_all(vif::State& state, const Bytes& stream, Recorder& rec) {
  return vif::run(state, stream, 0, stream.size(), rec.handler());
}

struct UnpackCase {
  const char* name;
  std::uint8_t format;
  std::uint8_t num;
  std::uint8_t cl, wl;
  std::size_t bytes;
  std::uint32_t count;
  std::uint8_t components, bits;
};

class VifUnpackShape : public ::testing::TestWithParam<UnpackCase> {};

// The UNPACK consumes exactly its element bytes: a kick placed right after them is seen.
TEST_P(VifUnpackShape, ConsumesItsElementsAndReportsTheirShape) {
  const UnpackCase& c = GetParam();
  VifStream s;
  s.stcycl(c.cl, c.wl);
  s.unpack(c.format, c.num, 7, false, false, Bytes(c.bytes, 0xAB));
  s.mscal();
  const Bytes stream = s.bytes();
  vif::State state;
  Recorder rec;
  ASSERT_TRUE(run_all(state, stream, rec));
  EXPECT_EQ(rec.trace, "U7 K ");
  ASSERT_EQ(rec.unpacks.size(), 1u);
  const vif::Unpack& u = rec.unpacks[0];
  EXPECT_EQ(u.size, c.bytes);
  EXPECT_EQ(u.data.size(), c.bytes);
  EXPECT_EQ(u.data.data(), stream.data() + 8);
  EXPECT_EQ(u.count, c.count);
  EXPECT_EQ(u.components, c.components);
  EXPECT_EQ(u.bits, c.bits);
  EXPECT_FALSE(u.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VifUnpackShape,
    ::testing::Values(UnpackCase{"V4_32_of_3", kovo_testkit::kV4_32, 3, 1, 1, 48, 3, 4, 32},
                      UnpackCase{"V3_16_of_5", kovo_testkit::kV3_16, 5, 1, 1, 32, 5, 3, 16},
                      UnpackCase{"V4_5_of_3", kovo_testkit::kV4_5, 3, 1, 1, 8, 3, 4, 5},
                      UnpackCase{"V4_8_of_256", kovo_testkit::kV4_8, 0, 1, 1, 1024, 256, 4, 8},
                      UnpackCase{"filling_write_CL2_WL4", kovo_testkit::kV4_32, 7, 2, 4, 64, 4, 4, 32},
                      UnpackCase{"skipping_write_CL4_WL2", kovo_testkit::kV4_32, 7, 4, 2, 112, 7, 4, 32},
                      UnpackCase{"CL0_reads_all", kovo_testkit::kV2_32, 3, 0, 4, 24, 3, 2, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VifRun, ReportsAddressFlagsAndTheRowWhileTheModeIsSet) {
  VifStream s;
  s.strow({1, 2, 3, 4});
  s.stmod(1).unpack(kovo_testkit::kV4_8, 1, 0x3FF, true, true, Bytes(4));
  s.stmod(0).unpack(kovo_testkit::kV4_8, 1, 5, false, false, Bytes(4));
  s.stmod(7).unpack(kovo_testkit::kV4_8, 1, 6, false, true, Bytes(4));
  // Immediate bits 10-13 are not part of the address.
  s.code(vif_code(kovo_testkit::kV4_8, 1, 0x3C02)).code(0);
  vif::State state;
  Recorder rec;
  ASSERT_TRUE(run_all(state, s.bytes(), rec));
  ASSERT_EQ(rec.unpacks.size(), 4u);
  const std::array<std::uint32_t, 4> row = {1, 2, 3, 4};
  EXPECT_EQ(rec.unpacks[0].addr, 0x3FF);
  EXPECT_TRUE(rec.unpacks[0].usn);
  EXPECT_TRUE(rec.unpacks[0].tops);
  EXPECT_EQ(rec.unpacks[0].offset, row);
  EXPECT_FALSE(rec.unpacks[1].offset);
  EXPECT_FALSE(rec.unpacks[1].usn);
  EXPECT_FALSE(rec.unpacks[1].tops);
  EXPECT_EQ(rec.unpacks[2].offset, row);
  EXPECT_EQ(state.mode, 3);
  EXPECT_EQ(rec.unpacks[3].addr, 2);
  EXPECT_FALSE(rec.unpacks[3].usn);
}

TEST(VifRun, SkipsTheExtraBytesOfEveryCommand) {
  VifStream s;
  s.code(0x80000000u);                       // NOP with the interrupt bit
  s.code(vif_code(0x20)).code(0x14000000u);  // STMASK: its mask word looks like a kick
  s.code(vif_code(0x31));                    // STCOL
  for (int i = 0; i < 4; ++i) s.code(0x14000000u);
  s.code(vif_code(kovo_testkit::kVifMpg, 0));  // MPG of 256 doublewords
  for (int i = 0; i < 512; ++i) s.code(0x14000000u);
  s.code(vif_code(kovo_testkit::kVifMpg, 1)).code(0x14000000u).code(0x14000000u);
  s.code(vif_code(kovo_testkit::kVifDirect, 0, 1));  // DIRECT of one quadword
  for (int i = 0; i < 4; ++i) s.code(0x14000000u);
  for (std::uint8_t cmd : {0x02, 0x03, 0x04, 0x06, 0x07, 0x10, 0x11, 0x13}) s.code(vif_code(cmd));
  s.code(vif_code(0x15)).code(vif_code(0x17, 9, 9));  // MSCALF, MSCNT
  vif::State state;
  Recorder rec;
  ASSERT_TRUE(run_all(state, s.bytes(), rec)) << error_of(run_all(state, s.bytes(), rec));
  EXPECT_EQ(rec.trace, "K K ");
}

TEST(VifRun, ACommandReachingPastTheEndEndsTheRun) {
  // DIRECT with immediate 0 skips a whole mebibyte: the kick after it is never seen.
  VifStream s;
  s.code(vif_code(kovo_testkit::kVifDirect, 0, 0)).mscal();
  vif::State state;
  Recorder rec;
  EXPECT_TRUE(run_all(state, s.bytes(), rec));
  EXPECT_EQ(rec.trace, "");
  // An empty range does nothing.
  EXPECT_TRUE(vif::run(state, s.bytes(), 4, 4, rec.handler()));
  EXPECT_EQ(rec.trace, "");
}

TEST(VifRun, RefusesBadCodesRangesAndUnpacksPastThePacket) {
  vif::State state;
  Recorder rec;
  VifStream unknown;
  unknown.nop().code(vif_code(0x12)).mscal();
  EXPECT_EQ(error_of(run_all(state, unknown.bytes(), rec)), "unknown VIF command 0x12 at 0x4");

  VifStream past;
  past.nop().unpack(kovo_testkit::kV4_32, 3, 0, false, false, Bytes(44));
  EXPECT_EQ(error_of(run_all(state, past.bytes(), rec)), "UNPACK at 0x4 runs past its packet");

  const Bytes eight(8, 0);
  EXPECT_EQ(error_of(vif::run(state, eight, 4, 12, rec.handler())), "range 0x4+0x8 past end (0x8)");
  EXPECT_EQ(error_of(vif::run(state, eight, 6, 8, rec.handler())), "read of 4 bytes at 0x6 past end (0x8)");

  // STROW's row must lie inside the data, though the run may end before it.
  VifStream row;
  row.code(vif_code(kovo_testkit::kVifStrow)).code(1);
  EXPECT_EQ(error_of(run_all(state, row.bytes(), rec)), "read of 4 bytes at 0x8 past end (0x8)");
  EXPECT_EQ(rec.trace, "");
}

// A chain laid out by hand: tags and payloads in `data`, relocations in `pointers`.
struct Chain {
  Writer data;
  vif::Pointers pointers;

  // A tag at `at` whose payload (QWC quadwords) is one UNPACK to `marker`, padded.
  void tag(std::uint32_t at, std::uint32_t id, std::optional<std::uint32_t> address, std::uint16_t marker,
           std::uint32_t own_code = 0) {
    data.pad_to(at + 32);
    data.patch_u32_le(at, dma_tag_word(id, 1));
    data.patch_u32_le(at + 8, own_code);
    if (address) pointers[at + 4] = *address;
    if (id != 0 && id != 3 && id != 4) payload(at + 16, marker);
  }
  void payload(std::uint32_t at, std::uint16_t marker) {
    data.pad_to(at + 16);
    data.patch_u32_le(at, vif_code(kovo_testkit::kV4_8, 1, marker));
  }
  std::string walk(std::uint32_t start, Result<void>* result = nullptr) {
    Recorder rec;
    auto r = vif::walk_chain(data.bytes(), start, pointers, rec.handler());
    if (result != nullptr) *result = r;
    return r ? rec.trace : rec.trace + "! " + r.error().message();
  }
};

TEST(VifWalk, FollowsEveryTagKind) {
  Chain c;
  c.tag(0x000, kovo_testkit::kDmaNext, 0x100, 1, 0x14000000u);  // its own codes start a microprogram
  c.tag(0x100, kovo_testkit::kDmaRef, 0x300, 0);
  c.payload(0x300, 2);
  c.tag(0x110, kovo_testkit::kDmaRefs, 0x310, 0);
  c.payload(0x310, 3);
  c.tag(0x120, kovo_testkit::kDmaCall, 0x200, 4);  // returns to 0x140
  c.tag(0x200, kovo_testkit::kDmaRet, std::nullopt, 5);
  c.tag(0x140, kovo_testkit::kDmaCnt, std::nullopt, 6);
  c.tag(0x160, kovo_testkit::kDmaRefe, 0x320, 0);
  c.payload(0x320, 7);
  EXPECT_EQ(c.walk(0), "K U1 U2 U3 U4 U5 U6 U7 ");

  Chain ends;
  ends.tag(0, kovo_testkit::kDmaRet, std::nullopt, 1);  // nothing stacked: the walk ends
  ends.tag(0x20, kovo_testkit::kDmaEnd, std::nullopt, 2);
  EXPECT_EQ(ends.walk(0), "U1 ");
  EXPECT_EQ(ends.walk(0x20), "U2 ");
}

TEST(VifWalk, CntAndEndTagsTakeAReturnAddressOffTheStack) {
  // call A (returns to 0x20) -> call B (returns to 0x220) -> cnt: takes 0x220 off, goes on after
  // itself -> ret: returns to 0x20, not to 0x220.
  Chain c;
  c.tag(0x000, kovo_testkit::kDmaCall, 0x200, 1);
  c.tag(0x020, kovo_testkit::kDmaEnd, std::nullopt, 9);
  c.tag(0x200, kovo_testkit::kDmaCall, 0x400, 2);
  c.tag(0x220, kovo_testkit::kDmaEnd, std::nullopt, 8);
  c.tag(0x400, kovo_testkit::kDmaCnt, std::nullopt, 3);
  c.tag(0x420, kovo_testkit::kDmaRet, std::nullopt, 4);
  EXPECT_EQ(c.walk(0), "U1 U2 U3 U4 U9 ");

  // call -> cnt (takes the only return address) -> ret: nothing left, the walk ends.
  Chain lone;
  lone.tag(0x000, kovo_testkit::kDmaCall, 0x200, 1);
  lone.tag(0x020, kovo_testkit::kDmaEnd, std::nullopt, 9);
  lone.tag(0x200, kovo_testkit::kDmaCnt, std::nullopt, 2);
  lone.tag(0x220, kovo_testkit::kDmaRet, std::nullopt, 3);
  EXPECT_EQ(lone.walk(0), "U1 U2 U3 ");
}

TEST(VifWalk, VifStateCarriesAcrossPayloadsOfOneWalkOnly) {
  Chain c;
  c.data.pad_to(0x40);
  VifStream first;
  first.stcycl(2, 4).stmod(1).strow({5, 6, 7, 8});
  const Bytes q = first.quadwords();
  c.data.patch_u32_le(0, dma_tag_word(kovo_testkit::kDmaCnt, static_cast<std::uint16_t>(q.size() / 16)));
  for (std::size_t i = 0; i < q.size(); i += 4) c.data.patch_u32_le(16 + i, bytes::load_u32_le(q.data() + i));
  const std::uint32_t end = static_cast<std::uint32_t>(16 + q.size());
  c.data.patch_u32_le(end, dma_tag_word(kovo_testkit::kDmaEnd, 8));
  c.data.pad_to(end + 16 + 128);
  c.data.patch_u32_le(end + 16, vif_code(kovo_testkit::kV4_32, 7, 1));
  Recorder rec;
  ASSERT_TRUE(vif::walk_chain(c.data.bytes(), 0, c.pointers, rec.handler()));
  ASSERT_EQ(rec.unpacks.size(), 1u);
  EXPECT_EQ(rec.unpacks[0].count, 4u);
  EXPECT_EQ(rec.unpacks[0].offset, (std::array<std::uint32_t, 4>{5, 6, 7, 8}));
  // A second walk starts over: the same end tag alone reads all seven elements, without a row.
  Recorder again;
  ASSERT_TRUE(vif::walk_chain(c.data.bytes(), end, c.pointers, again.handler()));
  ASSERT_EQ(again.unpacks.size(), 1u);
  EXPECT_EQ(again.unpacks[0].count, 7u);
  EXPECT_FALSE(again.unpacks[0].offset);
}

TEST(VifWalk, RefusesUnrelocatedTagsDeepCallsAndCutTags) {
  Chain next;
  next.tag(0x10, kovo_testkit::kDmaNext, std::nullopt, 1);
  EXPECT_EQ(next.walk(0x10), "U1 ! DMA tag at 0x10 has no relocated address");
  Chain ref;
  ref.tag(0x20, kovo_testkit::kDmaRef, std::nullopt, 1);
  EXPECT_EQ(ref.walk(0x20), "! DMA tag at 0x20 has no relocated address");

  // call -> next -> call -> call: the third call has two return addresses above it.
  Chain deep;
  deep.tag(0x000, kovo_testkit::kDmaCall, 0x100, 1);
  deep.tag(0x100, kovo_testkit::kDmaNext, 0x200, 2);
  deep.tag(0x200, kovo_testkit::kDmaCall, 0x300, 3);
  deep.tag(0x300, kovo_testkit::kDmaCall, 0x400, 4);
  EXPECT_EQ(deep.walk(0), "U1 U2 U3 U4 ! DMA CALL at 0x300 nests deeper than two");

  Chain cut;
  cut.data.fill(8);
  EXPECT_EQ(cut.walk(6), "! read of 4 bytes at 0x6 past end (0x8)");
  EXPECT_EQ(cut.walk(4), "! range 0xc+0x8 past end (0x8)");
  EXPECT_EQ(cut.walk(0), "! range 0x8+0x8 past end (0x8)");
}

TEST(VifWalk, StopsAChainOfMoreThan4096Tags) {
  const auto chain = [](std::size_t cnts) {
    Writer w;
    for (std::size_t i = 0; i < cnts; ++i) w.u32_le(dma_tag_word(kovo_testkit::kDmaCnt, 0)).fill(12);
    w.u32_le(dma_tag_word(kovo_testkit::kDmaEnd, 0)).fill(12);
    return w.bytes();
  };
  const vif::Pointers none;
  Recorder rec;
  EXPECT_TRUE(vif::walk_chain(chain(4095), 0, none, rec.handler()));
  EXPECT_EQ(error_of(vif::walk_chain(chain(4096), 0, none, rec.handler())),
            "DMA chain at 0x0 longer than 4096 tags");
  // A next tag that points back at itself stops the same way, naming where the walk began.
  Writer loop;
  loop.fill(16).u32_le(dma_tag_word(kovo_testkit::kDmaNext, 0)).fill(12);
  const vif::Pointers self = {{0x14, 0x10}};
  EXPECT_EQ(error_of(vif::walk_chain(loop.bytes(), 0x10, self, rec.handler())),
            "DMA chain at 0x10 longer than 4096 tags");
}

}  // namespace
}  // namespace vif_test

// The first title's animation banks: the table, main.dol's delta, mirror and name tables, raw and
// delta-packed rotations, mirroring and the root path.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace gc_v1_animations_test {
namespace {

using namespace kovo_assets;
using gc_fixture::error_of;
using gc_v1::V1Animations;
using kovo_testkit::V1Animation;
using kovo_testkit::V1DiscBuilder;
using Q = std::array<float, 4>;

// Delta i is (i - 128) / 64: index 128 adds nothing, 129 adds 1/64, 192 adds 1.
std::vector<float> deltas() {
  std::vector<float> d(256);
  for (int i = 0; i < 256; ++i) d[i] = static_cast<float>(i - 128) / 64.0f;
  return d;
}

V1DiscBuilder with_tables() {
  V1DiscBuilder d;
  d.deltas(deltas());
  d.mirror({});
  return d;
}

Result<V1Animations> load(const V1DiscBuilder& d, std::string_view bank) {
  auto disc = gc_fixture::disc_of(d.image());
  if (!disc) return fail(disc.error());
  return V1Animations::load(*disc, bank);
}

std::vector<std::uint8_t> bytes_with_word_at_8(std::uint32_t t, std::size_t size) {
  kovo_testkit::Writer w;
  w.fill(size);
  if (size >= 12) w.patch_u32_be(8, t);
  return w.bytes();
}

TEST(GcV1Animations, CountsTheTableByTheFirstDataOffset) {
  struct Case {
    std::uint32_t t;
    std::size_t size;
    std::string result;  // the names' count, or the error
  };
  for (const Case& c : std::vector<Case>{
           {16, 16, "1"},
           {0x1000F, 0x10000, "4096"},
           {0x10010, 0x10010, "unexpected data: a.ani: 4097 animations"},
           {15, 16, "unexpected data: a.ani: 0 animations"},
           {32, 12, "unexpected data: read of 4 bytes at 0xc past end (0xc)"},
           {0, 11, "unexpected data: read of 4 bytes at 0x8 past end (0xb)"},
       }) {
    V1DiscBuilder d = with_tables();
    d.bank("a.ani", bytes_with_word_at_8(c.t, c.size));
    const auto a = load(d, "a.ani");
    EXPECT_EQ(a ? std::to_string(a->names.size()) : error_of(a), c.result) << c.t;
  }
}

TEST(GcV1Animations, NamesTheBottomBankFromMainDolAndOthersByPosition) {
  const auto bank = kovo_testkit::v1_bank({{.root = {{0, 0, 0}}}, {.root = {{0, 0, 0}}}});
  V1DiscBuilder d = with_tables();
  d.bank("ANIBOT.ANI", bank).bank("anifront.ani", bank).bot_names({"stand", "dunk\xe9"});
  EXPECT_EQ(load(d, "ANIBOT.ANI").value().names, (std::vector<std::string>{"stand", "dunk\u00e9"}));
  EXPECT_EQ(load(d, "anifront.ani").value().names, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(error_of(load(d, "missing.ani")), "not found: /anim/missing.ani");

  struct Case {
    V1DiscBuilder disc;
    std::string error;
  };
  V1DiscBuilder no_deltas;
  no_deltas.mirror({}).bank("ANIBOT.ANI", bank);
  V1DiscBuilder no_mirror;
  no_mirror.deltas(deltas()).bank("ANIBOT.ANI", bank);
  V1DiscBuilder no_names = with_tables();
  no_names.bank("ANIBOT.ANI", bank);
  V1DiscBuilder lost_name = with_tables();
  lost_name.bank("ANIBOT.ANI", bank).bot_names({"a", "b"}, {{1, 0x90000000}});
  for (const Case& c : std::vector<Case>{{no_deltas, "unexpected data: main.dol table"},
                                         {no_mirror, "unexpected data: main.dol table"},
                                         {no_names, "unexpected data: main.dol table"},
                                         {lost_name, "unexpected data: name pointer"}}) {
    EXPECT_EQ(error_of(load(c.disc, "ANIBOT.ANI")), c.error);
  }
}

TEST(GcV1Animations, DecodesRawAndDeltaPackedFramesToUnitLength) {
  const Q still = {0, 0, 0, 1};
  V1DiscBuilder d = with_tables();
  d.bank(
      "a.ani",
      kovo_testkit::v1_bank({
          // Raw, two bones and two frames.
          {.root = {{1, 2, 3}, {4, 5, 6}}, .poses = {{still, {0, 0, 0, 2}}, {{0, 3, 0, 0}, still}}},
          // Packed: frame 1 adds (1, 0, 0, -1) to bone 0, frame 2 adds it again.
          {.flags = 2,
           .root = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
           .poses = {{still}},
           .deltas = {192, 128, 128, 64, 192, 128, 128, 64}},
          // Packed with one frame reads no deltas; no bones gives empty frames.
          {.flags = 2, .root = {{0, 0, 0}}, .poses = {{{0, 0, 0, 0}}}},
          {.flags = 2, .root = {{0, 0, 0}, {0, 0, 0}}},
          {.flags = 4, .root = {{0, 0, 0}}, .poses = {{still}}},
          // Packed, cut short (by the end of the file) in its second delta frame.
          {.flags = 2, .root = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, .poses = {{still}}, .deltas = {1, 2, 3, 4}},
      }));
  const V1Animations a = load(d, "a.ani").value();
  const anim::Rotations raw = a.rotations(0).value();
  EXPECT_EQ(raw.bones, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(raw.frames, (std::vector<std::vector<Q>>{{still, still}, {{0, 1, 0, 0}, still}}));
  EXPECT_EQ(a.root(0).value(), (std::vector<std::array<float, 3>>{{1, 2, 3}, {4, 5, 6}}));

  const anim::Rotations packed = a.rotations(1).value();
  ASSERT_EQ(packed.frames.size(), 3u);
  EXPECT_EQ(packed.frames[0][0], still);
  EXPECT_EQ(packed.frames[1][0], (Q{1, 0, 0, 0}));  // the running (1, 0, 0, 0) is never normalised
  EXPECT_EQ(packed.frames[2][0], (Q{2 / std::sqrt(5.0f), 0, 0, -1 / std::sqrt(5.0f)}));

  // A zero quaternion is divided by the floor and stays zero.
  EXPECT_EQ(a.rotations(2).value().frames, (std::vector<std::vector<Q>>{{{0, 0, 0, 0}}}));
  const anim::Rotations empty = a.rotations(3).value();
  EXPECT_TRUE(empty.bones.empty());
  EXPECT_EQ(empty.frames, (std::vector<std::vector<Q>>(2)));

  const std::size_t size = a.bytes.size();
  EXPECT_EQ(error_of(a.rotations(4)), "unexpected data: animation flags 0x4 not decoded");
  EXPECT_EQ(error_of(a.rotations(5)),
            fmt::format("unexpected data: range {:#x}+0x4 past end ({:#x})", size, size));
  EXPECT_EQ(error_of(a.rotations(6)), "not found: animation 6");
  EXPECT_EQ(error_of(a.root(6)), "not found: animation 6");
}

TEST(GcV1Animations, RefusesImplausibleEntries) {
  // Packed, so that 10000 frames of one bone take 40 KB.
  const V1Animation long_one{.flags = 2,
                             .root = std::vector<std::array<float, 3>>(10000),
                             .poses = {{{0, 0, 0, 1}}},
                             .deltas = std::vector<std::uint8_t>(4 * 9999, 128)};
  const V1Animation wide{.flags = 2, .root = {{0, 0, 0}}, .poses = {std::vector<Q>(64, {0, 0, 0, 1})}};
  V1Animation longer = long_one;
  longer.frames = 10001;
  V1Animation wider = wide;
  wider.bones = 65;
  V1DiscBuilder d = with_tables();
  d.bank("a.ani", kovo_testkit::v1_bank({long_one, wide, longer, wider}));
  const V1Animations a = load(d, "a.ani").value();
  EXPECT_EQ(a.rotations(0).value().frames.size(), 10000u);
  EXPECT_EQ(a.rotations(1).value().bones.size(), 64u);
  EXPECT_EQ(error_of(a.rotations(2)), "unexpected data: implausible animation entry");
  EXPECT_EQ(error_of(a.rotations(3)), "unexpected data: implausible animation entry");
}

TEST(GcV1Animations, MirrorsTheRootAndRunsTheMirrorRecordsInTableOrder) {
  const Q a = {0.1f, 0.2f, 0.3f, 0.4f};
  const Q b = {0.5f, 0.6f, 0.7f, 0.8f};
  const Q c = {0.9f, 1.0f, 1.1f, 1.2f};
  V1DiscBuilder d;
  d.deltas(deltas());
  // Record 0 swaps bones 0 and 1 by mode 0; record 1 swaps them back by mode 3; record 2 (bone
  // 2) is its own partner under mode 2; records of bones past B and modes past 4 are skipped.
  d.mirror({{1, 0}, {0, 3}, {2, 2}, {0, 4}, {0, 9}});
  d.bank("a.ani", kovo_testkit::v1_bank({{.flags = 1, .root = {{1, 2, 3}}, .poses = {{a, b, c}}},
                                         {.root = {{1, 2, 3}}, .poses = {{a, b, c}}}}));
  const V1Animations bank = load(d, "a.ani").value();
  EXPECT_EQ(bank.root(0).value(), (std::vector<std::array<float, 3>>{{-1, 2, 3}}));
  EXPECT_EQ(bank.root(1).value(), (std::vector<std::array<float, 3>>{{1, 2, 3}}));
  // Exchange 1 (mode 0): bone 1 = (ax, -ay, -az, aw), bone 0 = (bx, -by, -bz, bw). Exchange 2
  // (mode 3) on those: bone 0 = -x, y, -z of the new bone 1, and bone 1 likewise of the new bone 0.
  // Bone 2 under mode 2 becomes (w, z, y, x) of itself. Then each is normalised.
  const auto unit = [](Q q) {
    const float n = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
    return Q{q[0] / n, q[1] / n, q[2] / n, q[3] / n};
  };
  const std::vector<Q> want = {unit({-a[0], -a[1], a[2], a[3]}), unit({-b[0], -b[1], b[2], b[3]}),
                               unit({c[3], c[2], c[1], c[0]})};
  EXPECT_EQ(bank.rotations(0).value().frames.at(0), want);
  EXPECT_EQ(gc_v1::mirrored(1, a, b),
            (std::pair<Q, Q>{{-a[2], -a[3], -a[0], -a[1]}, {-b[2], -b[3], -b[0], -b[1]}}));
  EXPECT_EQ(gc_v1::mirrored(4, a, b),
            (std::pair<Q, Q>{{-a[0], -a[1], a[2], a[3]}, {-b[0], -b[1], b[2], b[3]}}));
  EXPECT_FALSE(gc_v1::mirrored(5, a, b));
}

TEST(GcV1Animations, RootFailsAtTheFirstNumberPastTheFile) {
  V1Animation cut{.root = {{1, 2, 3}}};
  cut.frames = 3;
  V1DiscBuilder d = with_tables();
  d.bank("a.ani", kovo_testkit::v1_bank({cut}));
  const V1Animations a = load(d, "a.ani").value();
  // Frame 1's x lies at the end of the file.
  EXPECT_EQ(error_of(a.root(0)), "unexpected data: read of 4 bytes at 0x20 past end (0x20)");
}

// Crafted banks, decoded the way the exporter walks a bank: every animation whose frames x bones
// still fit the bank's budget. Sharing one data block or declaring more than the file holds
// takes work and memory in proportion to the bank's bytes.
TEST(GcV1Animations, DecodingABankStaysWithinItsBytes) {
  struct Shape {
    std::string name;
    std::vector<V1Animation> animations;
  };
  const auto sharing = [](V1Animation first) {
    std::vector<V1Animation> all(4096, V1Animation{.flags = first.flags, .data_of = 0});
    for (V1Animation& a : all) {
      a.frames = static_cast<std::uint32_t>(first.root.size());
      a.bones = first.poses.empty() ? 0u : static_cast<std::uint32_t>(first.poses.front().size());
    }
    all.front() = std::move(first);
    return all;
  };
  const std::vector<Shape> shapes = {
      {"4096 entries sharing a packed animation of 10000 frames",
       sharing({.flags = 2,
                .root = std::vector<std::array<float, 3>>(10000),
                .poses = {{{0, 0, 0, 1}}},
                .deltas = std::vector<std::uint8_t>(4 * 9999, 129)})},
      {"4096 entries sharing 10000 frames of no bones",
       sharing({.flags = 2, .root = std::vector<std::array<float, 3>>(10000)})},
      {"10000 raw frames of 64 bones declared in a small file",
       {{.root = {{0, 0, 0}}, .poses = {{{0, 0, 0, 1}}}, .frames = 10000, .bones = 64}}},
      {"four billion root frames declared", {{.root = {{0, 0, 0}}, .frames = 0xFFFFFFFF}}},
  };
  for (const Shape& shape : shapes) {
    V1DiscBuilder d = with_tables();
    const std::vector<std::uint8_t> bank = kovo_testkit::v1_bank(shape.animations);
    d.bank("a.ani", bank);
    const V1Animations a = load(d, "a.ani").value();
    const auto run = kovo_testkit::measure(bank.size(), [&] {
      std::uint64_t budget = a.decode_budget();
      std::size_t decoded = 0;
      for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const std::uint64_t cost = a.decode_cost(i);
        if (cost > budget) continue;
        budget -= cost;
        if (a.rotations(i)) ++decoded;
        (void)a.root(i);
      }
      return decoded;
    });
    kovo_testkit::expect_bounded_work(run, shape.name);
  }
}

}  // namespace
}  // namespace gc_v1_animations_test

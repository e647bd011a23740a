#include "kovo_video/tables.hpp"

#include <bit>
#include <cmath>

#include "kovo_video/mpeg2.hpp"

#include <gtest/gtest.h>

namespace tables_test {
namespace {

using namespace kovo_video;
using mpeg2::Bits;

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// Every code of a list decodes back to its value, and the table has no other entries.
template <typename CodeList, typename ValueOf>
void expect_table_holds(const tables::Lookup& t, const CodeList& codes, ValueOf value_of) {
  std::size_t covered = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto& c = codes[i];
    ASSERT_LE(c.length, t.code_bits);
    const std::size_t shift = t.code_bits - c.length;
    const std::size_t first = std::size_t{c.code} << shift;
    for (std::size_t e = first; e < first + (std::size_t{1} << shift); ++e) {
      ASSERT_EQ(t.entries[e].length, c.length) << i;
      ASSERT_EQ(t.entries[e].value, value_of(i)) << i;
    }
    covered += std::size_t{1} << shift;
  }
  std::size_t filled = 0;
  for (const auto& e : t.entries) filled += e.length != 0 ? 1 : 0;
  EXPECT_EQ(filled, covered);  // no code overlapped another
}

TEST(Tables, EveryCodeListBuildsAPrefixFreeTable) {
  struct Small {
    std::span<const tables::Code> codes;
    unsigned bits;
  };
  const std::vector<Small> smalls = {
      {tables::kIncrementCodes, 11}, {tables::kIntraTypeCodes, 2}, {tables::kPTypeCodes, 6},
      {tables::kBTypeCodes, 6},      {tables::kPatternCodes, 9},   {tables::kMotionCodes, 10},
      {tables::kLumaDcCodes, 9},     {tables::kChromaDcCodes, 10},
  };
  for (const Small& s : smalls) {
    const auto t = tables::Lookup::small(s.codes);
    EXPECT_EQ(t.code_bits, s.bits);
    ASSERT_EQ(t.entries.size(), std::size_t{1} << s.bits);
    expect_table_holds(t, s.codes, [&](std::size_t i) { return s.codes[i].value; });
  }
  for (const auto* codes : {&tables::kDctZeroCodes, &tables::kDctOneCodes}) {
    const auto t = tables::Lookup::dct(*codes);
    EXPECT_EQ(t.code_bits, 16);
    expect_table_holds(t, *codes, [](std::size_t i) { return i; });
  }
  EXPECT_EQ(tables::Lookup::small({}).code_bits, 1);
}

TEST(Tables, MacroblockTypesCarryTheirFlags) {
  // B-3 code 1 is forward motion with a pattern; B-2 code 01 is intra with quant.
  const auto p = tables::Lookup::small(tables::kPTypeCodes);
  EXPECT_EQ(p.entries[0b100000].value, tables::kForward | tables::kPattern);
  const auto i = tables::Lookup::small(tables::kIntraTypeCodes);
  EXPECT_EQ(i.entries[0b01].value, tables::kIntra | tables::kQuant);
  const auto b = tables::Lookup::small(tables::kBTypeCodes);
  EXPECT_EQ(b.entries[0b100000].value, tables::kForward | tables::kBackward);
}

TEST(Tables, EndOfBlockAndFirstPairDifferBetweenTheTwoDctTables) {
  const auto zero = tables::Lookup::dct(tables::kDctZeroCodes);
  const auto one = tables::Lookup::dct(tables::kDctOneCodes);
  const auto decode = [](const tables::Lookup& t, std::initializer_list<int> b) {
    const auto data = bytes_of(b);
    Bits bits(data);
    const auto v = bits.decode(t);
    return std::pair{v.value(), bits.pos};
  };
  EXPECT_EQ(decode(zero, {0b10000000}), std::pair(tables::kEndOfBlock, std::uint64_t{2}));
  EXPECT_EQ(decode(zero, {0b11000000}), std::pair(std::uint16_t{0}, std::uint64_t{2}));
  EXPECT_EQ(decode(one, {0b10000000}), std::pair(std::uint16_t{0}, std::uint64_t{2}));
  EXPECT_EQ(decode(one, {0b01100000}), std::pair(tables::kEndOfBlock, std::uint64_t{4}));
  EXPECT_EQ(tables::kRun[0], 0);
  EXPECT_EQ(tables::kLevel[0], 1);
  EXPECT_EQ(tables::kRun[110], 31);
  EXPECT_EQ(tables::kLevel[39], 40);
}

TEST(Cos, TableConstants) {
  for (std::size_t n = 0; n < 8; ++n)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(mpeg2::COS()[n][0]), 0x3EB504F3u) << n;
  const float a = 1.0f * 4.0f * 3.1415927f * 0.0625f;
  EXPECT_EQ(mpeg2::COS()[0][4], 0.5f * std::cos(a));
  EXPECT_EQ(mpeg2::COS()[3][1], 0.5f * std::cos(7.0f * 3.1415927f * 0.0625f));
}

TEST(Bits, StartCodeSearch) {
  struct Case {
    std::vector<std::uint8_t> data;
    std::uint64_t from;
    std::optional<std::uint8_t> code;
    std::uint64_t pos;
  };
  const std::vector<Case> cases = {
      // Garbage before the first start code is skipped.
      {bytes_of({0x12, 0x00, 0x34, 0x00, 0x00, 0x01, 0xB3, 0x77}), 0, 0xB3, 7 * 8},
      // From mid-byte the search starts at the next boundary: the prefix at byte 0 is not found.
      {bytes_of({0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x01, 0x00, 0x55}), 3, 0x00, 8 * 8},
      // A position on a boundary stays.
      {bytes_of({0x00, 0x00, 0x01, 0xB8}), 0, 0xB8, 4 * 8},
      // 00 00 01 as the last three bytes is no start code.
      {bytes_of({0x11, 0x00, 0x00, 0x01}), 0, std::nullopt, 4 * 8},
      {bytes_of({0x00, 0x00, 0x00, 0x01, 0x01}), 0, 0x01, 5 * 8},
      {{}, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    Bits bits(c.data);
    bits.pos = c.from;
    EXPECT_EQ(bits.next_start_code(), c.code);
    EXPECT_EQ(bits.pos, c.pos);
  }
}

TEST(Bits, ReadsPastTheEndAreZeros) {
  const auto data = bytes_of({0xAB, 0xCD, 0xEF});
  Bits bits(data);
  EXPECT_EQ(bits.read(4), 0xAu);
  EXPECT_EQ(bits.read(32), 0xBCDEF000u);
  EXPECT_EQ(bits.pos, 36u);
  bits.skip(1000);
  EXPECT_EQ(bits.read(32), 0u);
  // A code that fits in the last bits decodes though fewer than code_bits remain.
  const auto motion = tables::Lookup::small(tables::kMotionCodes);
  const auto tail = bytes_of({0x00, 0x01});  // ... 0000 0001: the last bit is code "1" (magnitude 0)
  Bits near_end(tail);
  near_end.pos = 15;
  EXPECT_EQ(near_end.decode(motion).value(), 0u);
  EXPECT_EQ(near_end.pos, 16u);
  // A pattern that starts no code fails where the code began.
  const auto zeros = bytes_of({0x00, 0x00, 0x00});
  Bits bad(zeros);
  bad.pos = 5;
  const auto r = bad.decode(motion);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "bad variable-length code at bit 5");
  EXPECT_EQ(r.error().to_string(), "MPEG-2: bad variable-length code at bit 5");
  EXPECT_EQ(bad.pos, 5u);
}

}  // namespace
}  // namespace tables_test

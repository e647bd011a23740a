#include "kovo_assets/lzari.hpp"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testkit/lzari_writer.hpp"

#include <gtest/gtest.h>

namespace {

using kovo_assets::lzari::decode;
using kovo_testkit::lzari_pack;
using kovo_testkit::LzariWriter;
using Bytes = std::vector<std::uint8_t>;

std::string error_of(const Bytes& in, std::size_t length) {
  auto r = decode(in, length);
  return r ? std::string("<ok>") : r.error().message();
}

Bytes make_data(std::size_t length, int kind, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  static const char* words[] = {"rebound ", "steal ", "block ", "and-one ", "buzzer ", "\r\n"};
  while (out.size() < length) {
    if (kind == 0) {
      out.push_back(static_cast<std::uint8_t>(rng()));
    } else if (kind == 1) {
      for (const char* p = words[rng() % 6]; *p && out.size() < length; ++p)
        out.push_back(static_cast<std::uint8_t>(*p));
    } else {
      out.push_back(static_cast<std::uint8_t>("xyzzy"[out.size() % 5]));
    }
  }
  return out;
}

TEST(Lzari, ZeroLengthReadsNothing) {
  auto r = decode({}, 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
}

TEST(Lzari, OneLiteralHasTheReferenceBits) {
  // 'A' worked through the reference coder by hand: bits 1100101, then the end bits 01.
  LzariWriter w;
  w.literal('A');
  EXPECT_EQ(w.finish(), (Bytes{0xCA, 0x80}));
  auto r = decode(Bytes{0xCA, 0x80}, 1);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, Bytes{'A'});
}

TEST(Lzari, EmptyInputDecodesLongestMatchAndRefusesIt) {
  // Seventeen zero bits select the last symbol, a match of 60 bytes.
  EXPECT_EQ(error_of({}, 1), "MAX LZARI match exceeds declared length");
  EXPECT_EQ(error_of({}, 59), "MAX LZARI match exceeds declared length");
}

TEST(Lzari, MatchesBeforeFirstWriteReadTheRingsStartingContents) {
  LzariWriter w;
  w.match(10, 1);    // from ring index 4035: spaces, then its own output
  w.match(5, 4082);  // ring index 4050..4054, still zero
  w.literal('!');
  w.match(3, 3995);  // ring index 4052 - 3995 = 57: spaces
  Bytes expected(10, 0x20);
  expected.insert(expected.end(), 5, 0x00);
  expected.push_back('!');
  expected.insert(expected.end(), 3, 0x20);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
}

// The greedy packer (like the classic encoder) never reaches more than 4036 bytes back, so these
// streams are written token by token. The ring starts as 4036 spaces, then the 60 zero bytes the
// first write goes over.
TEST(Lzari, FarthestMatchesReadTheZeroFilledEndOfTheStartingRing) {
  LzariWriter w;
  w.match(60, 4096);  // ring 4036..4095: the 60 zeros, just before they are written over
  w.match(3, 4096);   // ring 0..2: the first spaces
  w.match(4, 4037);   // ring 3 - 4037 = 62 (mod 4096) up: spaces again
  w.literal('Z');
  w.match(8, 4091);  // ring 8 - 4091 = 13 up: spaces
  Bytes expected(60, 0x00);
  expected.insert(expected.end(), 7, 0x20);
  expected.push_back('Z');
  expected.insert(expected.end(), 8, 0x20);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
}

TEST(Lzari, MatchesReachEveryDistanceUpToTheWholeRing) {
  // 4096 literals fill the ring once round; then matches at the far distances, each checked
  // against the output itself: byte i of a match at distance d is output byte (here - d + i).
  LzariWriter w;
  Bytes expected;
  for (std::size_t i = 0; i < 4096; ++i) {
    const auto b = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    w.literal(b);
    expected.push_back(b);
  }
  const std::pair<std::size_t, std::size_t> matches[] = {{60, 4096}, {3, 4096}, {17, 4095}, {5, 4037},
                                                         {60, 4036}, {3, 1},    {60, 2048}, {59, 4093}};
  for (const auto& [length, distance] : matches) {
    w.match(length, distance);
    for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
  }
  // A match straddling the ring's end: 4036 + 4096 + 267 bytes put the write index at ring 207,
  // so a distance of 213 starts at ring 4090, 6 bytes before the end.
  w.match(12, 213);
  for (std::size_t i = 0; i < 12; ++i) expected.push_back(expected[expected.size() - 213]);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
  // The first far match repeats the ring's first round exactly.
  EXPECT_TRUE(std::equal(r->begin() + 4096, r->begin() + 4156, r->begin()));
}

struct PackCase {
  const char* name;
  std::size_t length;
  int kind;  // 0 random, 1 text, 2 short period
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class LzariRoundTrip : public testing::TestWithParam<PackCase> {};

TEST_P(LzariRoundTrip, PackedStreamDecodesToInput) {
  const Bytes data = make_data(GetParam().length, GetParam().kind, 5);
  const Bytes packed = lzari_pack(data);
  auto r = decode(packed, data.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, data);
  EXPECT_LE(r->capacity(), data.size());  // the output never outgrows the declared length
}

INSTANTIATE_TEST_SUITE_P(Data, LzariRoundTrip,
                         testing::Values(PackCase{"RandomHalvesModel", 120000, 0}, PackCase{"OneByte", 1, 0},
                                         PackCase{"Text", 200000, 1}, PackCase{"TextShort", 61, 1},
                                         PackCase{"PeriodEndsInsideMatch", 4097, 2},
                                         PackCase{"PeriodShort", 7, 2}),
                         [](const testing::TestParamInfo<PackCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Lzari, EveryLengthOfAPeriodicTextRoundTrips) {
  // The last match is cut to the data's end at every length.
  for (std::size_t n = 1; n <= 200; ++n) {
    const Bytes data = make_data(n, 2, 0);
    auto r = decode(lzari_pack(data), n);
    ASSERT_TRUE(r) << n << ": " << r.error().to_string();
    EXPECT_EQ(*r, data) << n;
  }
}

TEST(Lzari, DeclaredLengthEndingInsideAMatchIsRefused) {
  const Bytes data = make_data(500, 2, 0);  // ends with a long match
  const Bytes packed = lzari_pack(data);
  EXPECT_EQ(error_of(packed, data.size() - 1), "MAX LZARI match exceeds declared length");
  // A shorter declared length that ends on a token boundary is a valid prefix.
  auto r = decode(packed, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Bytes(data.begin(), data.begin() + 5));
}

TEST(Lzari, CutStreamIsTruncatedNotOverread) {
  const Bytes data = make_data(50000, 1, 9);
  const Bytes packed = lzari_pack(data);
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, packed.size() / 3, packed.size() / 2, packed.size() - 40}) {
    const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string e = error_of(part, data.size());
    EXPECT_TRUE(e == "truncated MAX LZARI stream" || e == "MAX LZARI match exceeds declared length")
        << cut << ": " << e;
  }
  EXPECT_EQ(error_of(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)),
                     data.size()),
            "truncated MAX LZARI stream");
}

TEST(Lzari, HugeDeclaredLengthFromRandomBytesEndsInAnError) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 20; ++trial) {
    Bytes junk(64);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    EXPECT_FALSE(decode(junk, std::size_t{1} << 30));
  }
}

TEST(LzariDecoder, ValueLeftOutsideTheIntervalIsRefused) {
  // All-ones input puts the code value at the top; narrowing to the lower half leaves it outside.
  const Bytes ones(8, 0xFF);
  kovo_assets::lzari::Decoder d(ones);
  ASSERT_TRUE(d.interval(0, 1, 2));
  auto c = d.decode_char();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message(), "invalid MAX arithmetic interval");
  auto p = d.decode_position();
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message(), "invalid MAX arithmetic interval");
}

TEST(LzariDecoder, IntervalFailsOnlyPastThirtyTwoZeroBits) {
  // With no input the window is all zero bits; each halving consumes one more.
  kovo_assets::lzari::Decoder d({});
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(d.interval(0, 1, 2)) << i;  // 17 + 15 = 32 bits
  auto last = d.interval(0, 1, 2);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().message(), "truncated MAX LZARI stream");
}

}  // namespace

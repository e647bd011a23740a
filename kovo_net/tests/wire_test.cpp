/*
 * Pins the datagram format byte for byte: a Writer fills a buffer, the test compares it with
 * literal bytes, and a Reader takes the values back in the order they were written. Malformed
 * input is spelled out by hand and goes straight to a Reader. A read yields either a value or a
 * DecodeError, and the tests check which error comes back, not just that the read failed.
 */
#include "kovo_net/netplay/wire.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace wire_test {
namespace {

using kovo_net::netplay::wire::DecodeError;
using kovo_net::netplay::wire::Reader;
using kovo_net::netplay::wire::Writer;
using Bytes = std::vector<std::uint8_t>;

struct UvCase {
  std::uint64_t value;
  Bytes bytes;
};

// Seven bits go in each byte, lowest first, with the top bit set while more follow: 300 is 0x2C +
// 2 x 128, so the bytes are 0x2C with the top bit set (0xAC), then 0x02.
TEST(WireVarint, UnsignedEncodingsAreLeb128AndReadBack) {
  const UvCase cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {std::numeric_limits<std::uint64_t>::max(),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    Writer w;
    w.uv(c.value);
    EXPECT_EQ(w.data(), c.bytes) << c.value;
    Reader r(c.bytes);
    EXPECT_EQ(r.uv(), c.value);
    // A matching value alone would not show that the reader moved past the last byte.
    EXPECT_TRUE(r.at_end());
  }
}

struct IvCase {
  std::int64_t value;
  Bytes bytes;
};

// The sign moves to bit 0 before the varint step: n >= 0 becomes 2n and n < 0 becomes -2n - 1, so
// -2 gives 3. The two extremes become 2^64 - 1 and 2^64 - 2, which differ only in the first byte.
TEST(WireVarint, SignedEncodingsAreZigZag) {
  const IvCase cases[] = {
      {0, {0x00}},
      {-1, {0x01}},
      {1, {0x02}},
      {-2, {0x03}},
      {std::numeric_limits<std::int64_t>::min(),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {std::numeric_limits<std::int64_t>::max(),
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    Writer w;
    w.iv(c.value);
    EXPECT_EQ(w.data(), c.bytes) << c.value;
    Reader r(c.bytes);
    EXPECT_EQ(r.iv(), c.value);
  }
}

struct ReadCase {
  const char* what;
  Bytes bytes;
  std::optional<std::uint64_t> value;  // none: the error below
  // Read by the loop only when `value` is empty, so rows with a value leave it at the default.
  DecodeError error = DecodeError::short_data();
};

// Nine bytes carry 63 bits, so bit 0 of the tenth is bit 63 of the value. Bits 1 to 6 are dropped:
// 0x03 still gives the maximum and 0x7E adds nothing. A set top bit there is refused.
TEST(WireVarint, ReadingTakesOnlyBitZeroOfTheTenthByte) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  const ReadCase cases[] = {
      {"tenth byte 0x03", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}, max},
      {"tenth byte 0x7E", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7E}, 0},
      {"tenth byte 0x81",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81},
       {},
       DecodeError::bad("varint")},
      {"over-long zero", {0x80, 0x00}, 0},
      {"lone continuation", {0x80}, {}, DecodeError::short_data()},
      {"nothing", {}, {}, DecodeError::short_data()},
  };
  for (const auto& c : cases) {
    Reader r(c.bytes);
    const auto got = r.uv();
    if (c.value) {
      EXPECT_EQ(got, *c.value) << c.what;
    } else {
      // ASSERT ends the test here, so error() is not asked of a result that holds a value.
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), c.error) << c.what;
    }
  }
}

TEST(WireLength, LimitIsInclusiveAndCheckedBeforeTheContent) {
  // The braces make one byte of value 32, the length prefix; growing to 33 then appends the 32
  // content bytes.
  Bytes at_limit{32};
  at_limit.resize(33, 'a');
  Reader ok(at_limit);
  EXPECT_EQ(ok.len(32), 32u);

  Bytes over{33};
  over.resize(34, 'a');  // all 33 bytes are there; the length alone is refused
  Reader r(over);
  EXPECT_EQ(r.len(32).error(), DecodeError::bad("length"));
  Reader t(over);
  EXPECT_EQ(t.str(32).error(), DecodeError::bad("length"));
  Reader b(over);
  EXPECT_EQ(b.bytes(32).error(), DecodeError::bad("length"));
}

TEST(WireText, RoundTripsAndRefusesBrokenUtf8) {
  Writer w;
  w.str("");
  w.str("Zoë");
  EXPECT_EQ(w.data(), (Bytes{0x00, 0x04, 'Z', 'o', 0xC3, 0xAB}));
  Reader r(w.data());
  EXPECT_EQ(r.str(32), "");
  EXPECT_EQ(r.str(32), "Zoë");
  EXPECT_TRUE(r.at_end());

  // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
  const Bytes broken{0x02, 0xC3, 0x28};
  Reader b(broken);
  EXPECT_EQ(b.str(32).error(), DecodeError::bad("text"));
  // These three bytes would encode U+D800, a surrogate, which UTF-8 does not allow.
  const Bytes surrogate{0x03, 0xED, 0xA0, 0x80};
  Reader s(surrogate);
  EXPECT_EQ(s.str(32).error(), DecodeError::bad("text"));
  // Length 5 is within the limit of 32, so the error is about the missing content, not the length.
  const Bytes cut{0x05, 'a', 'b'};
  Reader c(cut);
  EXPECT_EQ(c.str(32).error(), DecodeError::short_data());
}

TEST(WireBlock, IsAViewIntoTheDatagram) {
  Writer w;
  const Bytes block{1, 2, 3};
  w.bytes(block);
  w.u8(9);
  const Bytes data = w.data();
  Reader r(data);
  const auto view = r.bytes(48);
  ASSERT_TRUE(view);
  // The view starts just past the one-byte length, inside `data` itself, so it is usable only
  // while `data` lives and keeps its storage.
  EXPECT_EQ(view->data(), data.data() + 1);
  EXPECT_EQ(Bytes(view->begin(), view->end()), block);
  EXPECT_EQ(r.u8(), 9);
}

TEST(WireFixed, NumbersAreLittleEndianAndShortWhenCut) {
  Writer w;
  w.u16(0x0102);
  w.u32(0x03040506);
  w.u64(0x0708090A0B0C0D0E);
  w.flag(true);
  EXPECT_EQ(w.data(),
            (Bytes{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07, 1}));
  Reader r(w.data());
  EXPECT_EQ(r.u16(), 0x0102);
  EXPECT_EQ(r.u32(), 0x03040506u);
  EXPECT_EQ(r.u64(), 0x0708090A0B0C0D0Eu);
  EXPECT_EQ(r.flag(), true);
  EXPECT_EQ(r.u8().error(), DecodeError::short_data());

  const Bytes three{1, 2, 3};
  Reader c(three);
  EXPECT_EQ(c.u32().error(), DecodeError::short_data());
  const Bytes two{2};
  Reader f(two);
  EXPECT_EQ(f.flag().error(), DecodeError::bad("flag"));
}

TEST(WireError, DisplayTexts) {
  EXPECT_EQ(DecodeError::not_ours().to_string(), "not a kovo-net datagram");
  EXPECT_EQ(DecodeError::version(22).to_string(), "protocol version 22");
  EXPECT_EQ(DecodeError::short_data().to_string(), "datagram cut short");
  EXPECT_EQ(DecodeError::bad("frame mask").to_string(), "bad frame mask");
}

TEST(WireBounded, AHugeDeclaredLengthAllocatesNothing) {
  // A block that claims 2^63 bytes over a 12-byte datagram.
  const Bytes data{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'};
  kovo_testkit::Meter meter(1 << 20);
  Reader r(data);
  // With the largest possible limit the limit check cannot refuse, so the error has to come from
  // comparing the length with the three bytes left.
  EXPECT_EQ(r.str(std::numeric_limits<std::uint64_t>::max()).error(), DecodeError::short_data());
  Reader b(data);
  EXPECT_EQ(b.bytes(std::numeric_limits<std::uint64_t>::max()).error(), DecodeError::short_data());
  EXPECT_EQ(meter.peak(), 0u);
  EXPECT_EQ(meter.refused(), 0u);
}

}  // namespace
}  // namespace wire_test

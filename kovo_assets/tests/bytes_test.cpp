/*
 * Checks how errors turn into text and how numbers, sub-ranges and zero-terminated strings are
 * read from a byte buffer at an offset. A read returns a result holding either a value or an
 * error, so the tests dereference it on success and compare exact messages on failure. The byte
 * tests build their own small buffers and concentrate on offsets around the end.
 */
#include "kovo_assets/io/bytes.hpp"

#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

#include "kovo_assets/io/error.hpp"

#include <gtest/gtest.h>

namespace bytes_test {
namespace {

using namespace kovo_assets;

TEST(Error, ShownTextsCarryKindPrefix) {
  EXPECT_EQ(error::Error::format("bad").to_string(), "unexpected data: bad");
  EXPECT_EQ(error::Error::not_found("fe/xfontsen.bin").to_string(), "not found: fe/xfontsen.bin");
  error::Error io = std::make_error_code(std::errc::no_such_file_or_directory);
  EXPECT_EQ(io.kind(), error::Error::Kind::Io);
  // rfind with position 0 is a prefix test; the rest of the text comes from the standard library
  // and varies by platform.
  EXPECT_EQ(io.to_string().rfind("i/o error: ", 0), 0u);
  EXPECT_TRUE(io.cause());
  EXPECT_FALSE(error::Error::format("x").cause());
  EXPECT_EQ(error::Error::format("n={}", 3).debug(), "Format(\"n=3\")");
  EXPECT_EQ(error::Error::not_found("a").debug(), "NotFound(\"a\")");
}

TEST(Bytes, NumericReadersDecodeBothOrders) {
  const std::vector<std::uint8_t> b = {0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00};
  EXPECT_EQ(*bytes::u16_be(b, 0), 65534);
  EXPECT_EQ(*bytes::i16_be(b, 0), -2);
  EXPECT_EQ(*bytes::u16_le(b, 0), 0xFEFF);
  EXPECT_EQ(*bytes::f32_be(b, 2), 1.0f);
  EXPECT_EQ(*bytes::u32_be(b, 2), 0x3F800000u);
  EXPECT_EQ(*bytes::u32_le(b, 2), 0x0000803Fu);
  const std::vector<std::uint8_t> one = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(*bytes::f32_le(one, 0), 1.0f);
}

TEST(Bytes, NumericReadersRefusePastEnd) {
  const std::vector<std::uint8_t> b(12);
  // 10 + 2 equals the size 12, so the last two bytes are still readable; offset 11 is the first
  // refused.
  EXPECT_TRUE(bytes::u16_le(b, 10));
  EXPECT_EQ(bytes::u16_le(b, 11).error().to_string(),
            "unexpected data: read of 2 bytes at 0xb past end (0xc)");
  EXPECT_EQ(bytes::u32_be(b, 16).error().to_string(),
            "unexpected data: read of 4 bytes at 0x10 past end (0xc)");
  // Adding 4 to this offset would wrap round to 2, so a bounds check on the plain sum would accept
  // it.
  const std::size_t top = std::numeric_limits<std::size_t>::max() - 1;
  EXPECT_EQ(bytes::u32_le(b, top).error().message(), "read of 4 bytes at 0xfffffffffffffffe past end (0xc)");
  EXPECT_FALSE(bytes::f32_le(b, 9));
}

TEST(Bytes, RangeBoundsIncludeEmptyTail) {
  const std::vector<std::uint8_t> b = {1, 2, 3};
  auto tail = bytes::range(b, 3, 0);
  ASSERT_TRUE(tail);
  EXPECT_TRUE(tail->empty());
  EXPECT_EQ(bytes::range(b, 3, 1).error().message(), "range 0x3+0x1 past end (0x3)");
  EXPECT_EQ(bytes::range(b, 1, std::numeric_limits<std::size_t>::max()).error().message(),
            "range 0x1+0xffffffffffffffff past end (0x3)");
  auto mid = bytes::range(b, 1, 2);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->data(), b.data() + 1);  // borrowed, not copied
}

TEST(Bytes, CstrMapsBytesToCodePoints) {
  const std::vector<std::uint8_t> b = {0x41, 0xE9, 0x00};
  // 0xE9 is above ASCII, so the one input byte becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(*bytes::cstr(b, 0), "A\xC3\xA9");
  EXPECT_EQ(*bytes::cstr(b, 2), "");
  const std::vector<std::uint8_t> open = {0x41, 0x42};
  EXPECT_EQ(bytes::cstr(open, 0).error().message(), "unterminated string at 0x0");
  // Offset 2 equals the size: a legal start with no terminator after it, unlike offset 3.
  EXPECT_EQ(bytes::cstr(open, 2).error().message(), "unterminated string at 0x2");
  EXPECT_EQ(bytes::cstr(open, 3).error().message(), "string at 0x3 past end");
}

}  // namespace
}  // namespace bytes_test

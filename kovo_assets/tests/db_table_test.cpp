/*
 * Builds small ADF tables in memory with AdfWriter, parses them with Table::parse and checks both
 * the values read back and the exact wording of refusals. Parsing settles the byte order, the
 * field kinds and where the record, pool and string areas lie. A cell that points nowhere is
 * noticed only when string or pool_word looks it up, so several tests expect a good parse followed
 * by a failing lookup. Broken inputs are made by cutting a header short, by patching bytes of a
 * finished table or by writing cells the writer would not choose itself.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/db/table.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/db/adf_writer.hpp"

#include <gtest/gtest.h>

namespace db_table_test {
namespace {

using namespace kovo_assets;
using db::FieldKind;
using db::Table;
using kovo_testkit::AdfWriter;

// A header of the given words in little-endian order, followed by `tail` bytes of zero.
std::vector<std::uint8_t> header_le(std::vector<std::uint32_t> words, std::size_t tail) {
  // Fewer than six words, or a short tail, cut the header at a chosen byte. The words {1, 0} with
  // a tail of 2 give 10 bytes, so the third word, at 0x8, cannot be read whole.
  kovo_testkit::Writer w;
  for (std::uint32_t v : words) w.u32_le(v);
  w.fill(tail);
  return w.bytes();
}

// A string cell shifted left by `shift` is the byte offset of its text in the string area. With a
// shift of 3, texts can start only at multiples of 8.
struct Layout {
  bool big_endian;
  std::uint8_t shift;
};

class TableRoundTrip : public testing::TestWithParam<Layout> {};

TEST_P(TableRoundTrip, ReadsBackEveryCellStringAndWord) {
  const Layout layout = GetParam();
  AdfWriter w({FieldKind::Value, FieldKind::String, FieldKind::PoolA, FieldKind::PoolB, FieldKind::Value});
  w.big_endian(layout.big_endian).string_shift(layout.shift);
  const auto r0 = w.add_record();
  w.cell(r0, 0, -12345)
      .text(r0, 1, "Reno")
      .word(r0, 2, 0x3F800000)
      .word(r0, 3, 0xDEADBEEF)
      .cell(r0, 4, 32767);
  const auto r1 = w.add_record();
  // Field 3 is left unset here, as field 2 is in the next record. An unset pool cell must read
  // back as no word, not as word 0 of the pool.
  w.cell(r1, 0, 7).text(r1, 1, "Caf\xE9").word(r1, 2, 0x12345678);
  const auto r2 = w.add_record();
  w.cell(r2, 0, -1).text(r2, 1, "").word(r2, 3, 1).cell(r2, 4, -32768);

  auto t = Table::parse(w.bytes());
  ASSERT_TRUE(t) << t.error().to_string();
  EXPECT_EQ(t->big_endian(), layout.big_endian);
  EXPECT_EQ(t->string_shift(), layout.shift);
  EXPECT_EQ(t->records(), 3u);
  EXPECT_EQ(t->records_at(), 28u);
  EXPECT_EQ(t->kinds(), (std::vector{FieldKind::Value, FieldKind::String, FieldKind::PoolA, FieldKind::PoolB,
                                     FieldKind::Value}));

  // The three zeros are indexes rather than data: "Reno" starts at offset 0 of the string area,
  // and each of the two words is the first in its own pool.
  EXPECT_EQ(*t->record(0), (std::vector<std::int16_t>{-12345, 0, 0, 0, 32767}));
  EXPECT_EQ(*t->raw(2, 0), -1);
  EXPECT_EQ(*t->raw(2, 4), -32768);
  EXPECT_EQ(*t->string(0, 1), "Reno");
  EXPECT_EQ(*t->string(1, 1), "Caf\u00e9");  // single-byte text: 0xE9 is U+00E9
  EXPECT_EQ(*t->string(2, 1), "");
  EXPECT_EQ(*t->pool_word(0, 2), 0x3F800000u);
  EXPECT_EQ(*t->pool_word(0, 3), 0xDEADBEEFu);
  EXPECT_EQ(*t->pool_word(1, 2), 0x12345678u);
  EXPECT_EQ(*t->pool_word(1, 3), std::nullopt);  // -1: no word
  EXPECT_EQ(*t->pool_word(2, 3), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrdersAndShifts, TableRoundTrip,
                         testing::Values(Layout{false, 0}, Layout{true, 0}, Layout{false, 1},
                                         Layout{true, 3}),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so both parameters go
                           // into them, as in "LittleShift0" and "BigShift3".
                           return std::string(info.param.big_endian ? "Big" : "Little") + "Shift" +
                                  std::to_string(info.param.shift);
                         });

TEST(Table, DetectsByteOrderFromFirstWord) {
  AdfWriter w(std::vector<FieldKind>(101, FieldKind::Value));
  w.add_record();
  // One writer is serialised twice, so the two tables differ in byte order alone.
  const auto big = w.big_endian().bytes();
  // The raw bytes are pinned before parsing. Otherwise a writer that ignored the byte order would
  // go unnoticed here.
  ASSERT_EQ(std::vector<std::uint8_t>(big.begin(), big.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 0x65}));
  EXPECT_TRUE(Table::parse(big)->big_endian());
  EXPECT_EQ(Table::parse(big)->fields(), 101u);
  const auto little = w.big_endian(false).bytes();
  ASSERT_EQ(std::vector<std::uint8_t>(little.begin(), little.begin() + 4),
            (std::vector<std::uint8_t>{0x65, 0, 0, 0}));
  EXPECT_FALSE(Table::parse(little)->big_endian());
}

TEST(Table, RecordAreaFollowsPaddedKindBytes) {
  // Kinds take two bits per field after the 24 bytes of header words, padded to a multiple of 4
  // bytes. For 17 fields that is 34 bits, 5 bytes, padded to 8, so records start at 32. For 101
  // fields it is 202 bits, 26 bytes, padded to 28, which gives 52. 4096 is also the largest field
  // count accepted, since the next test has 4097 refused.
  const std::pair<std::size_t, std::size_t> cases[] = {{1, 28}, {16, 28}, {17, 32}, {101, 52}, {4096, 1048}};
  for (auto [fields, at] : cases) {
    AdfWriter w(std::vector<FieldKind>(fields, FieldKind::Value));
    w.add_record();
    // The last field lies furthest from the record start, so it shows that the record area is
    // placed correctly and that the whole width of the record can be reached.
    w.cell(0, fields - 1, 99);
    auto t = Table::parse(w.bytes());
    ASSERT_TRUE(t) << fields;
    EXPECT_EQ(t->records_at(), at) << fields;
    EXPECT_EQ(*t->raw(0, fields - 1), 99) << fields;
  }
}

// Each input breaks one rule, and the full message is compared, so a case cannot pass by being
// refused for some other reason.
TEST(Table, RefusesMalformedHeaders) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Read big-endian, these bytes are 0x1001, which is 4097 and one above the limit.
  std::vector<std::uint8_t> count_4097 = {0x00, 0x00, 0x10, 0x01};
  count_4097.resize(24);
  std::vector<std::uint8_t> count_0_be = {0, 0, 0, 0};
  // Twenty bytes hold five of the six header words. The message is still about the count, so a
  // count of 0 is refused before the missing sixth word is noticed.
  count_0_be.resize(20);
  // Two fields and one record put the records at 0x1c to 0x20. Both pools are empty, so they and
  // the strings start at 0x20, and the text "x" with its NUL makes the file 0x22 bytes long. The
  // patched bytes below are the low bytes of little-endian offsets.
  AdfWriter good({FieldKind::Value, FieldKind::String});
  good.text(good.add_record(), 1, "x");
  auto strings_past = good.bytes();
  const auto len = strings_past.size();
  strings_past[16] = static_cast<std::uint8_t>(len + 1);  // string area one byte beyond the end
  auto pool_before_records = good.bytes();
  pool_before_records[12] = 27;  // pool B inside the record area (which ends at 0x20)

  const Case cases[] = {
      {"three bytes", {1, 0, 0}, "read of 4 bytes at 0x0 past end (0x3)"},
      {"cut in the words", header_le({1, 0}, 2), "read of 4 bytes at 0x8 past end (0xa)"},
      {"cut before strings word", header_le({1, 0, 24, 24}, 0), "read of 4 bytes at 0x10 past end (0x10)"},
      {"zero fields", count_0_be, "ADF field count 0"},
      {"4097 fields", count_4097, "ADF field count 4097"},
      {"kind bytes cut", header_le({101, 0, 52, 52, 52, 0}, 25), "ADF header truncated"},
      {"no kind byte", header_le({1, 0, 28, 28, 28, 0}, 0), "ADF header truncated"},
      {"strings past end", strings_past,
       fmt::format("ADF records end at 0x20, pools at 0x20/0x20, strings at {:#x}, file {:#x}", len + 1,
                   len)},
      {"pool in records", pool_before_records,
       fmt::format("ADF records end at 0x20, pools at 0x20/0x1b, strings at 0x20, file {:#x}", len)},
  };
  for (const Case& c : cases) {
    auto t = Table::parse(c.bytes);
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error().kind(), error::Error::Kind::Format) << c.what;
    EXPECT_EQ(t.error().message(), c.message) << c.what;
  }
}

TEST(Table, AcceptsAreasEndingAtFileEnd) {
  // Every area empty and at the very end; a little-endian first word of 0 is read big-endian.
  AdfWriter w({FieldKind::String});
  auto t = Table::parse(w.bytes());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->records(), 0u);
  // A string area that starts exactly at the file size is accepted as empty. One byte further is
  // refused, as the "strings past end" case above shows.
  EXPECT_EQ(t->strings_at(), t->bytes().size());
}

TEST(Table, RefusesCellsOutsideTheTable) {
  AdfWriter w({FieldKind::Value, FieldKind::Value});
  w.add_record();
  w.add_record();
  auto t = Table::parse(w.bytes());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->raw(2, 0).error().message(), "ADF field 0 of record 2 out of range (2 x 2)");
  // Field 2 of record 0 would be flat cell 2, which exists as field 0 of record 1. The field
  // therefore has to be checked against the record width, not only against the total number of
  // cells.
  EXPECT_EQ(t->raw(0, 2).error().message(), "ADF field 2 of record 0 out of range (2 x 2)");
  EXPECT_EQ(t->record(5).error().message(), "ADF field 0 of record 5 out of range (2 x 2)");
  // With both indexes at their largest, record * 2 + field wraps around, so the range check must
  // not depend on that sum.
  EXPECT_EQ(t->raw(SIZE_MAX, SIZE_MAX).error().message(),
            fmt::format("ADF field {} of record {} out of range (2 x 2)", SIZE_MAX, SIZE_MAX));
}

TEST(Table, StringCellsOfNoTextDependOnShift) {
  for (std::uint8_t shift : {0, 1}) {
    AdfWriter w({FieldKind::String});
    // The high five bits of the shift byte are ignored.
    w.string_shift(shift, static_cast<std::uint8_t>(shift | 0xF8));
    w.add_string("padding");
    // A cell of -1 means no text at either shift. 0x8000 means no text only at shift 0. At shift 1
    // it is taken as unsigned and doubled to offset 0x10000, far past this small area, so the
    // lookup fails instead of giving nullopt.
    w.cell(w.add_record(), 0, -1);
    w.cell(w.add_record(), 0, static_cast<std::int16_t>(0x8000));
    auto t = Table::parse(w.bytes());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->string_shift(), shift);
    EXPECT_EQ(*t->string(0, 0), std::nullopt) << int(shift);
    if (shift == 0) {
      EXPECT_EQ(*t->string(1, 0), std::nullopt);
    } else {
      EXPECT_EQ(t->string(1, 0).error().message(),
                fmt::format("string at {:#x} past end", 0x10000 + t->strings_at()));
    }
  }
}

TEST(Table, RefusesStringsPastTheArea) {
  AdfWriter w({FieldKind::String});
  // The text and its NUL take offsets 0 to 3. An offset of 4 equals the area size and counts as a
  // string with no terminator, while 5 is past the end.
  w.add_string("abc");
  w.cell(w.add_record(), 0, 4);  // just past the NUL: the end of the file
  w.cell(w.add_record(), 0, 5);
  w.cell(w.add_record(), 0, 1);
  auto bytes = w.bytes();
  // The area is now "abcz" with no NUL, so the search from offset 1 has to stop at the end of the
  // file.
  bytes.back() = 'z';  // drop the terminator
  auto t = Table::parse(bytes);
  ASSERT_TRUE(t);
  const std::size_t at = t->strings_at();
  EXPECT_EQ(t->string(0, 0).error().message(), fmt::format("unterminated string at {:#x}", at + 4));
  EXPECT_EQ(t->string(1, 0).error().message(), fmt::format("string at {:#x} past end", at + 5));
  EXPECT_EQ(t->string(2, 0).error().message(), fmt::format("unterminated string at {:#x}", at + 1));
}

TEST(Table, RefusesLookupsOfTheWrongKind) {
  AdfWriter w({FieldKind::Value, FieldKind::String, FieldKind::PoolB});
  const auto r = w.add_record();
  w.cell(r, 2, 3);  // word 3 of an empty pool
  auto t = Table::parse(w.bytes());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->string(0, 0).error().message(), "ADF field 0 is Some(Value), not String");
  EXPECT_EQ(t->string(0, 2).error().message(), "ADF field 2 is Some(PoolB), not String");
  // The kind is checked before the range: field 3 does not exist, yet the message speaks of its
  // kind. The range message appears once the field is a String and the record is missing, as in
  // the next check.
  EXPECT_EQ(t->string(0, 3).error().message(), "ADF field 3 is None, not String");
  EXPECT_EQ(t->string(1, 1).error().message(), "ADF field 1 of record 1 out of range (1 x 3)");
  EXPECT_EQ(t->pool_word(0, 1).error().message(), "ADF field 1 is not a pool index");
  EXPECT_EQ(t->pool_word(0, 9).error().message(), "ADF field 9 is not a pool index");
  // Pool words are 4 bytes each, so word 3 starts 12 bytes into pool B. The limit named in the
  // message is the end of the file.
  const std::size_t end = t->bytes().size();
  EXPECT_EQ(t->pool_word(0, 2).error().message(),
            fmt::format("read of 4 bytes at {:#x} past end ({:#x})", t->pool_b_at() + 12, end));
}

}  // namespace
}  // namespace db_table_test

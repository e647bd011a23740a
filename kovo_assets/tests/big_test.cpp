/*
 * Builds small BIG archives in memory, hands them to big::Big::parse or big::table, and checks the
 * entries, the member bytes and the exact error text, so rewording a message there breaks tests
 * here. Well-formed archives come from BigWriter, whose offset_of gives the expected member
 * positions; the malformed tables are put together field by field on top of header(). Big hands
 * out views into the buffer it parsed, so each archive is kept in a variable or case table that
 * outlives the Big reading it.
 */
#include "kovo_assets/disc/big.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"

#include <gtest/gtest.h>

namespace big_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::BigWriter;
using kovo_testkit::bytes_of;

// Copies the viewed bytes out so that EXPECT_EQ can compare contents with the vectors the tests
// build.
std::vector<std::uint8_t> as_vector(bytes::Bytes b) { return {b.begin(), b.end()}; }

TEST(BigMagic, AcceptsTheThreeMagicsAndRefusesOthers) {
  struct Case {
    const char* magic;
    const char* error;  // nullptr: accepted
  };
  // The magic is compared with case, unlike member names in get(): "big4" is refused. The message
  // shows the four bytes in hex, so '5' appears as 35.
  const Case cases[] = {
      {"BIG4", nullptr},
      {"BIGF", nullptr},
      {"BIGH", nullptr},
      {"BIG5", "not a BIG archive (magic [42, 49, 47, 35])"},
      {"big4", "not a BIG archive (magic [62, 69, 67, 34])"},
      {"RIFF", "not a BIG archive (magic [52, 49, 46, 46])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magic);
    const auto archive = BigWriter(c.magic).add("A.BIN", bytes_of("abc")).build();
    const auto big = big::Big::parse(archive);
    if (c.error == nullptr) {
      // A failed ASSERT leaves the whole test, not just this round of the loop, so later cases are
      // then not run.
      ASSERT_TRUE(big) << big.error().to_string();
      EXPECT_EQ(big->entries().size(), 1u);
    } else {
      ASSERT_FALSE(big);
      EXPECT_EQ(big.error().kind(), error::Error::Kind::Format);
      EXPECT_EQ(big.error().message(), c.error);
    }
  }
}

TEST(Big, RoundTripsMembersThroughTheWriter) {
  const std::vector<std::uint8_t> model = {0x00, 0xFF, 0x10, 0x20, 0x30};
  BigWriter writer("BIG4");
  // The empty member still gets a table entry and an offset, and get() must return an empty view
  // for it rather than an error.
  writer.add("PLAYER.MDL", model).add("EMPTY", {}).add("readme.txt", bytes_of("court art"));
  const auto archive = writer.build();

  const auto big = big::Big::parse(archive);
  ASSERT_TRUE(big) << big.error().to_string();
  const std::vector<big::BigEntry> expected = {
      {"PLAYER.MDL", writer.offset_of(0), 5},
      {"EMPTY", writer.offset_of(1), 0},
      {"readme.txt", writer.offset_of(2), 9},
  };
  EXPECT_EQ(big->entries(), expected);
  // The table: 16 bytes of header, then 9 bytes plus the name per entry.
  EXPECT_EQ(writer.offset_of(0), 16u + (9 + 10) + (9 + 5) + (9 + 10));
  // The last member ends exactly at the end of the archive, with no padding after it.
  EXPECT_EQ(writer.offset_of(2) + 9, archive.size());

  EXPECT_EQ(as_vector(*big->get("PLAYER.MDL")), model);
  EXPECT_TRUE(big->get("EMPTY")->empty());
  const auto text = big->bytes(big->entries()[2]);
  EXPECT_EQ(std::string(text.begin(), text.end()), "court art");
  EXPECT_EQ(text.data(), archive.data() + writer.offset_of(2));  // borrowed, not copied
}

TEST(Big, TableReadFromTheHeaderAloneMatchesTheWholeArchive) {
  BigWriter writer;
  writer.add("A", bytes_of("first")).add("B", bytes_of("second"));
  const auto archive = writer.build();
  // The first member starts right where the table ends, so this slice holds the header and the
  // full table but no member data.
  const bytes::Bytes header(archive.data(), writer.offset_of(0));
  const auto entries = big::table(header, archive.size());
  ASSERT_TRUE(entries) << entries.error().to_string();
  EXPECT_EQ(*entries, big::Big::parse(archive)->entries());
  // Checked against the archive size given, not the header bytes.
  EXPECT_EQ(big::table(header, archive.size() - 1).error().message(),
            "BIG entry \"B\" lies outside the archive");
}

TEST(Big, GetIgnoresAsciiCaseAndFindsTheFirstOfDuplicates) {
  const auto archive = BigWriter()
                           .add("XF000001.BIN", bytes_of("one"))
                           .add("xf000001.bin", bytes_of("two"))
                           .add("XF00000", bytes_of("short"))
                           .build();
  const auto big = big::Big::parse(archive);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->entries().size(), 3u);
  // This spelling equals the second entry exactly, yet the first entry wins: table order decides,
  // and an exact match gets no preference.
  EXPECT_EQ(as_vector(*big->get("xf000001.bin")), bytes_of("one"));
  EXPECT_EQ(as_vector(*big->get("Xf000001.Bin")), bytes_of("one"));
  // The two longer names before this one begin with it, so the search must compare whole names to
  // get past them.
  EXPECT_EQ(as_vector(*big->get("xf00000")), bytes_of("short"));

  const auto missing = big->get("xf000001.bi");  // a prefix is not a match
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), error::Error::Kind::NotFound);
  EXPECT_EQ(missing.error().to_string(), "not found: xf000001.bi");
}

// A hex escape in a literal takes in every hex digit after it. The T and the dot end the escapes
// here; a letter from A to F in their place would change the byte.
TEST(Big, StepsPastNamesByTheirLengthOnTheDisc) {
  // 0xC9 is one byte on the disc and two in the UTF-8 name; the next entry must still be found.
  const auto archive = BigWriter().add("\xC9T\xC9.BIN", bytes_of("x")).add("NEXT", bytes_of("yz")).build();
  const auto big = big::Big::parse(archive);
  ASSERT_TRUE(big) << big.error().to_string();
  ASSERT_EQ(big->entries().size(), 2u);
  // The first name is 7 bytes on the disc and 9 in UTF-8. Stepping by the converted length would
  // start the next entry 2 bytes late, inside its offset field.
  EXPECT_EQ(big->entries()[0].name, "\xC3\x89T\xC3\x89.BIN");
  EXPECT_EQ(as_vector(*big->get("next")), bytes_of("yz"));
  EXPECT_EQ(as_vector(*big->get("\xC3\x89t\xC3\x89.bin")), bytes_of("x"));
}

// A BIG header with `count` entries followed by `tail` (the entry bytes of the case).
std::vector<std::uint8_t> header(std::uint32_t count, const kovo_testkit::Writer& tail) {
  // The second and fourth words stay zero in the accepted cases too, so parse does not hold them
  // against the real archive length.
  kovo_testkit::Writer w;
  w.text("BIGF").u32_be(0).u32_be(count).u32_be(0).raw(tail.bytes());
  return std::move(w.bytes());
}

TEST(BigBounds, RefusesTablesThatDoNotFit) {
  using kovo_testkit::Writer;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> archive;
    const char* error;  // nullptr: accepted
  };
  // An entry takes at least 9 bytes: two 4-byte fields and the NUL of an empty name. The count is
  // held against the whole length, header included: 18 / 9 allows 2, so 3 is refused, while 1
  // entry in 22 bytes passes and fails later, at its size field. A one-letter name puts the
  // table's end at 16 + 8 + 2 = 26, so with one data byte the archive is 27 long: 26 + 1 fits and
  // 26 + 2 does not. In the overflow case, 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and seem to
  // fit.
  const Case cases[] = {
      {"three bytes", {'B', 'I', 'G'}, "range 0x0+0x4 past end (0x3)"},
      {"no count", {'B', 'I', 'G', 'F', 0, 0, 0, 0, 0, 0}, "read of 4 bytes at 0x8 past end (0xa)"},
      {"count past a ninth of the bytes", header(3, Writer().fill(2)),
       "BIG entry count 3 too large for 18 bytes"},
      {"huge count", header(0xFFFFFFFF, Writer()), "BIG entry count 4294967295 too large for 16 bytes"},
      {"no entries", header(0, Writer()), nullptr},
      {"size field cut short", header(1, Writer().u32_be(0).u16_be(0)),
       "read of 4 bytes at 0x14 past end (0x16)"},
      {"name without NUL", header(1, Writer().u32_be(0).u32_be(0).text("AB")), "unterminated string at 0x18"},
      {"member ends at the end", header(1, Writer().u32_be(26).u32_be(1).cstr("A").u8(7)), nullptr},
      {"member ends a byte later", header(1, Writer().u32_be(26).u32_be(2).cstr("A").u8(7)),
       "BIG entry \"A\" lies outside the archive"},
      {"offset and size overflow 32 bits", header(1, Writer().u32_be(0xFFFFFFFF).u32_be(2).cstr("W")),
       "BIG entry \"W\" lies outside the archive"},
      {"quoted name", header(1, Writer().u32_be(0).u32_be(99).cstr("a\"b\\")),
       "BIG entry \"a\\\"b\\\\\" lies outside the archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto big = big::Big::parse(c.archive);
    if (c.error == nullptr) {
      EXPECT_TRUE(big) << big.error().to_string();
    } else {
      ASSERT_FALSE(big);
      EXPECT_EQ(big.error().kind(), error::Error::Kind::Format);
      EXPECT_EQ(big.error().message(), c.error);
    }
  }
}

TEST(BigBounds, RawTableOfTheWriterPointsAtItsMembers) {
  BigWriter writer("BIGH");
  writer.add("", bytes_of("abcd"));
  // Two entries of the test's own over the one member: all of it, and its last byte.
  const std::uint32_t at = 16 + 2 * (8 + 2);
  writer.raw_table(
      2, kovo_testkit::Writer().u32_be(at).u32_be(4).cstr("A").u32_be(at + 3).u32_be(1).cstr("B").bytes());
  // The offsets in the raw table were worked out by hand as 16 + 2 * 10 = 36, so they hold only if
  // the writer places its member directly after that table.
  ASSERT_EQ(writer.offset_of(0), at);
  const auto archive = writer.build();
  const auto big = big::Big::parse(archive);
  ASSERT_TRUE(big) << big.error().to_string();
  EXPECT_EQ(as_vector(*big->get("a")), bytes_of("abcd"));
  // Entries may overlap: this one starts at 36 + 3 = 39, inside the range of the other, and reads
  // only the last byte.
  EXPECT_EQ(as_vector(*big->get("b")), bytes_of("d"));
}

TEST(Big, BytesOfAForeignEntryIsABrokenInvariant) {
  const auto archive = BigWriter().add("A", bytes_of("1")).build();
  const auto big = big::Big::parse(archive);
  ASSERT_TRUE(big);
  // parse refuses out-of-range entries with an error value, but bytes() panics when a caller
  // passes one made by hand. The sum here would wrap to 1 in 32 bits; the next entry is a single
  // byte longer than the archive.
  EXPECT_THROW((void)big->bytes(big::BigEntry{"X", 0xFFFFFFFF, 2}), kovo_base::Panic);
  EXPECT_THROW((void)big->bytes(big::BigEntry{"X", 0, static_cast<std::uint32_t>(archive.size() + 1)}),
               kovo_base::Panic);
}

}  // namespace
}  // namespace big_test

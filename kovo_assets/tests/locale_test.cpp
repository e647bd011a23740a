/*
 * Builds small C0FB containers and LOCL string tables in memory and checks what the locale reader
 * makes of them, down to the exact text of its errors. The container listing is tested by itself
 * first; the later tests wrap tables in a container and go through the full parse, which lists the
 * members and then decodes each one's strings. Well-formed input comes from the testkit writers,
 * while malformed input is put together field by field behind a fixed header. The last tests pin
 * the limit on decoded text from both sides: heavy sharing is refused and light sharing still
 * decodes whole.
 */
#include "kovo_assets/disc/locale.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/bytes/writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace locale_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::bytes_of;
using kovo_testkit::c0fb_container;
using kovo_testkit::locl_table;
using kovo_testkit::locl_table_utf16;
using kovo_testkit::Writer;
using Lines = std::vector<std::string>;

TEST(C0fb, EntryDebugFormNamesTheFields) {
  EXPECT_EQ((locale::C0fbEntry{"common.txt", 6, 100}.debug()),
            "C0fbEntry { name: \"common.txt\", offset: 6, size: 100 }");
  // A quote inside the name comes out escaped, so the printed form stays unambiguous.
  EXPECT_EQ((locale::C0fbEntry{"a\"b", 0, 0}.debug()), "C0fbEntry { name: \"a\\\"b\", offset: 0, size: 0 }");
}

TEST(C0fb, ListsTheMembersOfAWrittenContainer) {
  const auto container =
      c0fb_container({{"font0", bytes_of("FNTS....")}, {"", {}}, {"layout.bin", bytes_of("xyz")}});
  const auto entries = locale::c0fb(container);
  // The assertion must stop the test here, because the lines below dereference the result.
  ASSERT_TRUE(entries) << entries.error().to_string();
  // 6 bytes of header, then 7 bytes plus the name per entry.
  const std::uint32_t first = 6 + (7 + 5) + (7 + 0) + (7 + 10);
  // With first = 42 the offsets are 42, 50 and 50: an empty member takes no bytes and so shares
  // its offset with the next one.
  const std::vector<locale::C0fbEntry> expected = {
      {"font0", first, 8}, {"", first + 8, 0}, {"layout.bin", first + 8, 3}};
  EXPECT_EQ(*entries, expected);
  // 42 + 8 + 3 = 53, so the data ends the container with no padding or trailer.
  EXPECT_EQ(first + 8 + 3, container.size());
}

// A C0FB header with `count` entries followed by `tail`.
std::vector<std::uint8_t> c0fb_head(std::uint16_t count, const Writer& tail) {
  // The header is 6 bytes, so the tail starts at offset 6; the offsets in the cases below count
  // from the container's start, not from the tail.
  Writer w;
  w.u8(0xC0).u8(0xFB).u16_be(0xABCD).u16_be(count).raw(tail.bytes());
  return std::move(w.bytes());
}

TEST(C0fb, RefusesContainersThatDoNotFit) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> container;
    const char* error;  // nullptr: accepted
  };
  // An entry needs at least 7 bytes: 3 of offset, 3 of size and the name's NUL. Three entries
  // would need 21, more than the 20 present. "A" takes 8 bytes, so a second entry starts at 6 + 8
  // = 0xe and its name at 0x14. For the bounds, 14 + 2 = 16 is exactly the container's size and
  // passes, while 23 + 3 = 26 exceeds 25 and fails.
  const Case cases[] = {
      {"empty", {}, "range 0x0+0x2 past end (0x0)"},
      {"one byte", {0xC0}, "range 0x0+0x2 past end (0x1)"},
      {"wrong magic", {0xC0, 0xFC, 0, 0, 0, 0}, "not a c0 fb archive (magic [c0, fc])"},
      {"no count", {0xC0, 0xFB, 0, 0, 0}, "range 0x4+0x2 past end (0x5)"},
      {"no entries", {0xC0, 0xFB, 0, 0, 0, 0}, nullptr},
      {"count past a seventh of the bytes", c0fb_head(3, Writer().fill(14)),
       "c0 fb file count 3 too large for 20 bytes"},
      {"offset field cut short", c0fb_head(2, Writer().u24_be(0).u24_be(0).cstr("A").u16_be(0)),
       "range 0xe+0x3 past end (0x10)"},
      {"name without NUL",
       c0fb_head(2, Writer().u24_be(0).u24_be(0).cstr("A").u24_be(0).u24_be(0).text("BB")),
       "unterminated string at 0x14"},
      {"member ends at the end", c0fb_head(1, Writer().u24_be(14).u24_be(2).cstr("A").u16_be(0)), nullptr},
      {"member ends a byte later", c0fb_head(1, Writer().u24_be(23).u24_be(3).cstr("common.txt").u16_be(0)),
       "c0 fb file \"common.txt\" lies outside the archive"},
      {"largest fields", c0fb_head(1, Writer().u24_be(0xFFFFFF).u24_be(0xFFFFFF).cstr("A")),
       "c0 fb file \"A\" lies outside the archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entries = locale::c0fb(c.container);
    if (c.error == nullptr) {
      EXPECT_TRUE(entries) << entries.error().to_string();
    } else {
      // Reading the error of a successful result would be invalid, so a wrongly accepted container
      // ends the test here.
      ASSERT_FALSE(entries);
      EXPECT_EQ(entries.error().kind(), error::Error::Kind::Format);
      EXPECT_EQ(entries.error().message(), c.error);
    }
  }
}

TEST(Locale, ParsesEveryMemberInOrder) {
  // The middle member's prefix begins with "LOC" and a zero, a partial tag that the search has to
  // pass over before it finds the real one. The last member has no strings and must still appear,
  // with an empty list.
  const auto archive = c0fb_container({
      {"common.txt", locl_table({"Yes", "No", ""})},
      // Another header in front of the table: positions count from the tag.
      {"main_help.txt", locl_table({"Press START", "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8F\x80"},
                                   {'L', 'O', 'C', 0, 0xFF, 0x01, 0x02})},
      {"memcard_ps2.txt", locl_table({})},
  });
  const auto texts = locale::parse(archive);
  ASSERT_TRUE(texts) << texts.error().to_string();
  const std::vector<locale::LocaleText> expected = {
      {"common.txt", {"Yes", "No", ""}},
      // The emoji is a surrogate pair on the disc: each unit becomes U+FFFD.
      {"main_help.txt", {"Press START", "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"memcard_ps2.txt", {}},
  };
  EXPECT_EQ(*texts, expected);
}

TEST(Locale, Utf16MakesEverySurrogateUnitAReplacement) {
  // 0xD7FF and 0xE000 lie just outside the surrogate range and must survive; 0xD800 and 0xDFFF are
  // its two ends. 0xD800 0xDC00 is a valid pair, yet it gives two replacements rather than one
  // character.
  const std::vector<std::uint16_t> units = {0x0041, 0xD800, 0xDC00, 0x0042, 0xDFFF, 0xD7FF, 0xE000, 0x00E9};
  // The literal is split before "B" because B is a hex digit and would otherwise be read as part
  // of the \xBD escape.
  EXPECT_EQ(locale::utf16le(units),
            "A\xEF\xBF\xBD\xEF\xBF\xBD"
            "B\xEF\xBF\xBD\xED\x9F\xBF\xEE\x80\x80\xC3\xA9");
  EXPECT_EQ(locale::utf16le({}), "");

  // The same bytes inside a table: 41 00 D8 00 DC 00 42 00 00 00 is A, two replacements, B.
  const auto texts = locale::parse(c0fb_container({{"t", locl_table_utf16({u"A\xD800\xDC00"
                                                                           "B"})}}));
  ASSERT_TRUE(texts) << texts.error().to_string();
  EXPECT_EQ(texts->at(0).lines, Lines{"A\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "B"});
}

TEST(Locale, RewritesHexEscapesAndKeepsOtherBackslashes) {
  struct Case {
    std::string disc;
    std::string shown;
  };
  // An escape needs two hex digits and names a code point, so \xe9 becomes the two UTF-8 bytes of
  // U+00E9. After a failed escape scanning resumes soon enough to catch the next one: in \x\x41
  // the first \x stays and the second becomes A. The \x00 case gives its length explicitly, since
  // a plain literal would end at the NUL.
  const Case cases[] = {
      {"\\x41", "A"},
      {"a\\x41\\x42b", "aABb"},
      {"\\xe9 \\xE9", "\xC3\xA9 \xC3\xA9"},
      {"\\x00!", std::string("\0!", 2)},
      {"\\x4g", "\\x4g"},
      {"\\x4", "\\x4"},
      {"\\q\\n", "\\q\\n"},
      {"\\x\\x41", "\\xA"},
      {"\\\\x41", "\\A"},
      {"\\x4\\x41", "\\x4A"},
      {"x41\\", "x41\\"},
  };
  Lines disc;
  for (const Case& c : cases) disc.push_back(c.disc);
  const auto texts = locale::parse(c0fb_container({{"common.txt", locl_table(disc)}}));
  ASSERT_TRUE(texts) << texts.error().to_string();
  const Lines& lines = texts->at(0).lines;
  // The loop indexes the cases by line number, so the counts have to match first.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].disc);
    EXPECT_EQ(lines[i], cases[i].shown);
  }
}

// A LOCL member of the test's own: "LOCL", 8 bytes, then `tail`.
std::vector<std::uint8_t> locl_head(const Writer& tail) {
  // These 12 bytes put the count at offset 12 from the tag and the offset table at 16.
  Writer w;
  w.text("LOCL").fill(8).raw(tail.bytes());
  return std::move(w.bytes());
}

TEST(Locale, RefusesBrokenStringTables) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> member;
    const char* error;
  };
  // In "xyLOCL" the tag is at 2, so the count is sought at 2 + 12 = 0xe. Six strings would need 24
  // bytes of offsets, more than the whole 16-byte member. With a count of 2 and one offset, the
  // second would start at 0x14, the member's end. Offset 20 is likewise the end of a table with
  // one offset and no text.
  const Case cases[] = {
      {"no tag", bytes_of(std::string_view("LOC\0LOC", 7)), "no LOCL chunk"},
      {"shorter than a tag", bytes_of("LOC"), "no LOCL chunk"},
      {"empty", {}, "no LOCL chunk"},
      {"no count", bytes_of("xyLOCL"), "read of 4 bytes at 0xe past end (0x6)"},
      {"count past a quarter of the size", locl_head(Writer().u32_le(6)), "LOCL string count 6"},
      {"offset table cut short", locl_head(Writer().u32_le(2).u32_le(4)),
       "read of 4 bytes at 0x14 past end (0x14)"},
      {"string past the end", locl_head(Writer().u32_le(1).u32_le(20)), "unterminated LOCL string"},
      {"offset wraps round", locl_head(Writer().u32_le(1).u32_le(0xFFFFFFFF)), "unterminated LOCL string"},
      {"no zero unit", locl_head(Writer().u32_le(1).u32_le(20).u16_le('A').u16_le('B')),
       "unterminated LOCL string"},
      {"half a zero unit", locl_head(Writer().u32_le(1).u32_le(20).u16_le('A').u8(0)),
       "unterminated LOCL string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto texts = locale::parse(c0fb_container({{"common.txt", c.member}}));
    ASSERT_FALSE(texts);
    EXPECT_EQ(texts.error().kind(), error::Error::Kind::Format);
    EXPECT_EQ(texts.error().message(), c.error);
  }
}

TEST(Locale, OneBrokenMemberFailsTheWholeArchive) {
  const auto archive = c0fb_container({{"common.txt", locl_table({"ok"})}, {"bad.txt", bytes_of("none")}});
  const auto texts = locale::parse(archive);
  // The sound first member is not handed back as a partial result.
  ASSERT_FALSE(texts);
  EXPECT_EQ(texts.error().message(), "no LOCL chunk");
  // The container's own faults come first.
  EXPECT_EQ(locale::parse(bytes_of("BIGF")).error().message(), "not a c0 fb archive (magic [42, 49])");
}

// A string runs from its offset to the next zero unit, whatever other strings cover the same
// units. The text starts at 12 + 4 + 2 * 4 = 24.
TEST(Locale, StringsMayShareAndOverlapTheirUnits) {
  // Offsets 24 and 26 both point into "AB": the second string is the first one's tail.
  const auto member = locl_head(Writer().u32_le(2).u32_le(24).u32_le(26).u16_le('A').u16_le('B').u16_le(0));
  const auto texts = locale::parse(c0fb_container({{"m", member}}));
  ASSERT_TRUE(texts) << texts.error().to_string();
  EXPECT_EQ(texts->at(0).lines, (Lines{"AB", "B"}));
}

// ---- bounded work -------------------------------------------------------------------------------

// Offsets and members may share bytes, but the decoded text stays within a small multiple of the
// archive: crafted sharing is refused with the budget's message once it would pass it.
TEST(LocaleBoundedWork, SharedStringsAndMembersDecodeWithinABudget) {
  using kovo_testkit::c0fb_sharing;
  using kovo_testkit::locl_shared;
  struct Shape {
    const char* what;
    std::vector<std::uint8_t> archive;
  };
  // Each shape asks for tens of millions of units from a small archive: 8000 * 16384 is about 131
  // million, 2048 * 4 * 16384 about 134 million, and 4096 * 2048 * 8 about 67 million.
  const Shape shapes[] = {
      {"8000 offsets at one 16K-unit string", c0fb_container({{"common.txt", locl_shared(8000, 16384)}})},
      {"2K members sharing one table of a 16K-unit line", c0fb_sharing(2048, locl_shared(4, 16384))},
      {"4K members sharing one table of 2K offsets at a short line",
       c0fb_sharing(4096, locl_shared(2048, 8))},
  };
  for (const Shape& shape : shapes) {
    // At this size cap the budget is at most 16 * 65536 + 1048576 = 2 MiB, far below what the
    // shapes would decode to.
    ASSERT_LE(shape.archive.size(), 65536u) << shape.what;
    const auto run =
        kovo_testkit::measure(shape.archive.size(), [&] { return locale::parse(shape.archive); });
    kovo_testkit::expect_bounded(run, shape.what);
    // The outer result may be absent, so it is tested before the parse outcome inside it is read.
    if (run.result) {
      ASSERT_FALSE(*run.result) << shape.what;
      EXPECT_EQ(run.result->error().message(),
                fmt::format("LOCL strings decode past {} bytes", 16 * shape.archive.size() + (1 << 20)));
    }
  }
}

// Sound archives stay well inside the budget: the densest table (one-unit lines), lines that share
// one string as a dedup would, and a handful of members naming one table.
TEST(LocaleBoundedWork, SoundAndLightlySharedArchivesDecodeWhole) {
  Lines many(4000, "x");
  const auto dense = locale::parse(c0fb_container({{"a.txt", locl_table(many)}}));
  ASSERT_TRUE(dense) << dense.error().to_string();
  EXPECT_EQ(dense->at(0).lines, many);

  // 3000 lines of 40 characters make 120000 bytes of text from one stored string, well under the
  // budget's fixed 1 MiB.
  const auto dedup = locale::parse(c0fb_container({{"a.txt", kovo_testkit::locl_shared(3000, 40)}}));
  ASSERT_TRUE(dedup) << dedup.error().to_string();
  EXPECT_EQ(dedup->at(0).lines, Lines(3000, std::string(40, 'A')));

  const auto shared = locale::parse(kovo_testkit::c0fb_sharing(3, locl_table({"Yes", "No"})));
  ASSERT_TRUE(shared) << shared.error().to_string();
  // Guards the access to the third member below, whose name m2 shows that the writer numbers
  // members from zero.
  ASSERT_EQ(shared->size(), 3u);
  EXPECT_EQ(shared->at(2), (locale::LocaleText{"m2", {"Yes", "No"}}));
}

}  // namespace
}  // namespace locale_test

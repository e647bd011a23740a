/*
 * Checks how a little-endian MIPS ELF32 file is opened and read by virtual address: header
 * refusals, words, bytes, ranges, strings and one-shot copies. The files mostly come from a
 * builder, so a test can break one field or place a value at an exact address and then compare the
 * result or the full error text. An opened executable points into the file's bytes, so the tests
 * keep those bytes in a variable that lives at least as long. Readers built on top are checked for
 * naming what they were reading. The last tests use the MIPS binutils as an independent witness,
 * in both directions: their output is read here, and the builder's output is read by them.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/anim_scripts/finishers.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/ordinary.hpp"
#include "kovo_assets/motion/overlays.hpp"
#include "kovo_assets/motion/playback.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace scripts_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::ElfBuilder;
using Bytes = std::vector<std::uint8_t>;

// The text for a success cannot equal an expected message, so a read that wrongly succeeds fails
// the comparison and shows why.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// A valid executable with one loadable segment; the header tests break one thing in it.
ElfBuilder one_segment() {
  // The builder is returned rather than the bytes, so that a caller can still alter a header field
  // before `build()`.
  ElfBuilder b;
  b.segment(0x100000, {1, 2, 3, 4});
  return b;
}

// ---------------------------------------------------------------------------------------------
// Header and program headers
// ---------------------------------------------------------------------------------------------

struct BadHeader {
  const char* name;
  Bytes file;
  // The whole message, compared for equality, so a change of wording in the reader has to be made
  // here too.
  const char* message;
};

std::vector<BadHeader> bad_headers() {
  const Bytes valid = one_segment().build();
  // `n` must not exceed the size of the valid file, as the iterator range is not checked.
  auto cut = [&](std::size_t n) { return Bytes(valid.begin(), valid.begin() + n); };
  auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = valid;
    b[at] = v;
    return b;
  };
  const char* not_exe = "expected little-endian ELF32 MIPS executable";
  // The cuts follow the ELF32 layout: the machine field is bytes 18 and 19, the table offset 28 to
  // 31, the entry size 42 and 43, the entry count 44 and 45. Cutting at 19, 30, 43 or 45 therefore
  // leaves part of a field. Five bytes lack the data-encoding byte at offset 5 and count as a
  // wrong format, while ten bytes pass identification and count as truncated. The cut at 52 + 32 +
  // 10 keeps the header, one whole 32-byte entry and ten bytes of the next.
  return {
      {"FiveByteFile", cut(5), not_exe},
      {"WrongMagic", with(1, 'F'), not_exe},
      {"SixtyFourBitClass", one_segment().ident_class(2).build(), not_exe},
      {"BigEndianData", one_segment().ident_data(2).build(), not_exe},
      {"TenByteFileWithValidIdentification", cut(10), "truncated ELF"},
      {"NineteenBytesBeforeMachine", cut(19), "truncated ELF"},
      {"MachineThree", one_segment().machine(3).build(), not_exe},
      {"CutBeforeTableOffset", cut(30), "truncated ELF"},
      {"CutInsideEntrySize", cut(43), "truncated ELF"},
      {"CutInsideEntryCount", cut(45), "truncated ELF"},
      {"EntrySize31", one_segment().entry_size(31).build(), "invalid ELF program headers"},
      {"Count129", one_segment().count(129).build(), "invalid ELF program headers"},
      {"CountZero", one_segment().count(0).build(), "ELF has no load segments"},
      {"OnlyNonLoadableEntries",
       ElfBuilder().other(kovo_testkit::kElfNote, {1, 2}).other(kovo_testkit::kElfMipsReginfo, {3}).build(),
       "ELF has no load segments"},
      {"TableOffsetPastEnd", one_segment().table_offset(0xFFFFFFF0).build(), "truncated ELF"},
      // Two loadable headers and no bytes behind them, cut after the second one's file offset.
      {"LoadableEntryCutAfterItsType",
       ElfBuilder().raw_header(1, 0, 0x1000, 4).raw_header(1, 0, 0x2000, 4).truncate(52 + 32 + 10).build(),
       "truncated ELF"},
      {"SegmentOneBytePastEnd", one_segment().truncate(one_segment().build().size() - 1).build(),
       "ELF segment past end of file"},
      // 0xffffffff + 0xffffffff must not wrap round to a small end.
      {"SegmentOffsetPlusSizeBeyond32Bits",
       ElfBuilder().raw_header(1, 0xFFFFFFFF, 0x1000, 0xFFFFFFFF).build(), "ELF segment past end of file"},
  };
}

TEST(ExecutableHeader, RefusesMalformedFilesWithTheirMessage) {
  for (const BadHeader& c : bad_headers()) {
    SCOPED_TRACE(c.name);
    auto exe = scripts::Executable::make(c.file);
    // Fatal on purpose: the lines below read the error, which a successful result does not have.
    ASSERT_FALSE(exe);
    EXPECT_EQ(exe.error().kind(), error::Error::Kind::Format);
    EXPECT_EQ(exe.error().message(), c.message);
  }
}

TEST(ExecutableHeader, KeepsLoadableSegmentsInHeaderOrderAndSkipsOthers) {
  ElfBuilder b;
  // The higher address comes first and other entries stand between the loadable ones, so sorting
  // by address or counting the skipped entries would both show.
  b.other(kovo_testkit::kElfMipsReginfo, {9, 9, 9, 9}, 0x400000)
      .segment(0x200000, {5, 6, 7}, 0x1000)
      .other(kovo_testkit::kElfNote, {8})
      .segment(0x100000, {1, 2, 3, 4});
  const Bytes file = b.build();
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe) << exe.error().message();
  ASSERT_EQ(exe->segments().size(), 2u);
  const scripts::Segment& first = exe->segments()[0];
  const scripts::Segment& second = exe->segments()[1];
  EXPECT_EQ(first.virtual_address, 0x200000u);
  EXPECT_EQ(first.size, 3u);  // the file size, not the memory size
  EXPECT_EQ(second.virtual_address, 0x100000u);
  EXPECT_EQ(second.size, 4u);
  // Indexing the file with the reported offset must give back the segment's own bytes, which ties
  // the offset to the contents without assuming where the builder puts them.
  EXPECT_EQ(Bytes(file.begin() + first.file_offset, file.begin() + first.file_offset + 3), (Bytes{5, 6, 7}));
  EXPECT_EQ(Bytes(file.begin() + second.file_offset, file.begin() + second.file_offset + 4),
            (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(exe->file().data(), file.data());  // borrowed, not copied
}

TEST(ExecutableHeader, SkipsNonLoadableEntryWithoutReadingPastItsType) {
  // The note's other fields would lie past the end of the file; only its type is read.
  ElfBuilder b;
  // The file ends after 88 bytes: the 52-byte header, the first 32-byte entry and the 4-byte type
  // of the second. The note's offset and size of 0xFFFFFFFF would also fail the end-of-file check
  // if they were looked at.
  b.raw_header(1, 0, 0x1000, 52)
      .raw_header(kovo_testkit::kElfNote, 0xFFFFFFFF, 0, 0xFFFFFFFF)
      .truncate(52 + 32 + 4);
  const Bytes file = b.build();
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe) << exe.error().message();
  ASSERT_EQ(exe->segments().size(), 1u);
  EXPECT_EQ(*exe->byte(0x1000), 0x7F);  // the segment maps the ELF header itself
}

TEST(ExecutableHeader, FileOffsetReadersRefusePastEndAsTruncated) {
  // Little-endian: the bytes 0x78, 0x56 at offset 2 read as 0x5678. A 16-bit read at 3 needs a
  // fifth byte, which is not there.
  const Bytes b = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(*scripts::u16_at(b, 2), 0x5678);
  EXPECT_EQ(*scripts::u32_at(b, 0), 0x56781234u);
  EXPECT_EQ(error_of(scripts::u16_at(b, 3)), "truncated ELF");
  EXPECT_EQ(error_of(scripts::u32_at(b, 1)), "truncated ELF");
  // `SIZE_MAX - 1 + 4` wraps round to 2, so a bounds check that simply adds offset and size would
  // let this through.
  EXPECT_EQ(error_of(scripts::u32_at(b, SIZE_MAX - 1)), "truncated ELF");
}

// ---------------------------------------------------------------------------------------------
// Reads by virtual address
// ---------------------------------------------------------------------------------------------

// Two adjacent segments, one with a memory-only tail, two overlapping ones at the same address
// and one at the very top of the address space.
class ExecutableReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ElfBuilder b;
    b.zero_segment(0x100000, 16)                      // A
        .zero_segment(0x100010, 16)                   // B, right after A
        .zero_segment(0x200000, 8, 0x100)             // C, memory-only from 0x200008
        .segment(0x300000, {1, 2, 3, 4})              // D
        .segment(0x300000, {9, 8, 7, 6, 5, 4, 3, 2})  // E, same start as D
        .zero_segment(0xFFFFFFF0, 16);                // F, up to the top
    // These values go by address into segments added above, so the segments have to be there
    // first.
    b.put_words(0x100000, std::vector<std::uint32_t>{0x3C081234, 0x35085678, 0x27BDFFF0, 0x03E00008})
        .put_u32(0x100010, 0xCAFEF00D)
        .put_u32(0x200004, 0x01020304);
    // The bytes must be in their final place before the executable is made from them, and `file_`
    // must not be changed afterwards, because `exe_` keeps pointing into it.
    file_ = b.build();
    auto exe = scripts::Executable::make(file_);
    // A fatal failure in `SetUp` makes GoogleTest skip the test body, so the tests can dereference
    // `exe_` without a check.
    ASSERT_TRUE(exe) << exe.error().message();
    exe_ = std::move(*exe);
  }

  // Declared before `exe_` so that it is destroyed after it.
  Bytes file_;
  // Optional because the executable can only be made once `SetUp` has built the file.
  std::optional<scripts::Executable> exe_;
};

TEST_F(ExecutableReads, WordsAndBytesComeFromTheSegmentHoldingThem) {
  EXPECT_EQ(*exe_->word(0x100000), 0x3C081234u);
  EXPECT_EQ(*exe_->word(0x10000C), 0x03E00008u);  // last word of A
  EXPECT_EQ(*exe_->word(0x100010), 0xCAFEF00Du);  // first of B
  // The top byte of A's last word 0x03E00008, stored last in little-endian order; the next line
  // reads the low byte of 0xCAFEF00D.
  EXPECT_EQ(*exe_->byte(0x10000F), 0x03);
  EXPECT_EQ(*exe_->byte(0x100010), 0x0D);
  EXPECT_EQ(*exe_->word(0x200004), 0x01020304u);
  // This word ends exactly at 2^32. An end address kept in 32 bits would wrap to 0 and make the
  // read look unmapped.
  EXPECT_EQ(*exe_->word(0xFFFFFFFC), 0u);
}

TEST_F(ExecutableReads, FirstSegmentHoldingAllBytesWins) {
  EXPECT_EQ(*exe_->byte(0x300000), 1);  // D before E
  // D's bytes 1, 2, 3, 4 give 0x04030201. Two bytes further on, D cannot hold a whole word, so the
  // search goes on to E, whose bytes 7, 6, 5, 4 give 0x04050607.
  EXPECT_EQ(*exe_->word(0x300000), 0x04030201u);
  // D ends at 0x300004, so a word at 0x300002 is E's.
  EXPECT_EQ(*exe_->word(0x300002), 0x04050607u);
  EXPECT_EQ(*exe_->byte(0x300007), 2);
}

TEST_F(ExecutableReads, RefusesUnmappedAddressesNamingAddressAndLength) {
  struct Case {
    const char* name;
    Result<std::uint32_t> read;
    const char* message;
  };
  // A read must lie whole within the file bytes of one segment. The word at 0x10000D has three
  // bytes in A and one in B; the one at 0x200006 has two bytes before C's file bytes end at
  // 0x200008; the one at 0x300005 would end at 0x300009, one past E. The message gives the start
  // and length asked for, not the first byte that is missing.
  const Case cases[] = {
      // Its first byte is A's last; B starts at the next address, but one segment must hold all four.
      {"WordAcrossAdjacentSegments", exe_->word(0x10000D), "unmapped executable address 0x10000d+4"},
      {"WordInMemoryOnlyTail", exe_->word(0x200008), "unmapped executable address 0x200008+4"},
      {"WordReachingIntoMemoryOnlyTail", exe_->word(0x200006), "unmapped executable address 0x200006+4"},
      {"ByteInMemoryOnlyTail", exe_->byte(0x200008), "unmapped executable address 0x200008+1"},
      {"WordNoSegmentHolds", exe_->word(0x447BBE), "unmapped executable address 0x447bbe+4"},
      {"WordBelowEverySegment", exe_->word(0), "unmapped executable address 0x0+4"},
      {"WordRunningPastTopOfAddressSpace", exe_->word(0xFFFFFFFE),
       "unmapped executable address 0xfffffffe+4"},
      {"WordPastBothOverlappingSegments", exe_->word(0x300005), "unmapped executable address 0x300005+4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.read);
    // `to_string()` puts the error's kind in front of the text that `message()` returns alone.
    EXPECT_EQ(c.read.error().to_string(), std::string("unexpected data: ") + c.message);
  }
}

// A reader of the executable says what it was reading when the part it reads is missing; the
// test kit's sample disc has no idle programs, and a bare executable none of the tables.
TEST(ExecutableReaders, UnmappedReadsNameTheTableOrFileBeingRead) {
  // Sixteen bytes at 0x1000 make a valid executable that covers none of the table addresses, so
  // the readers get past the header and fail on a table read.
  const Bytes bare = ElfBuilder().zero_segment(0x1000, 0x10).build();
  const Bytes sample = kovo_testkit::SamplePrimaryDisc::make().executable;
  struct Case {
    const char* name;
    std::optional<error::Error> error;
    std::string message;  // the whole message, or its beginning when it ends with "address "
  };
  // Copies out just the error, so that results of different types fit in one table and none has to
  // outlive its row. A reader that succeeds leaves it empty, which the loop reports.
  auto error = [](const auto& r) { return r ? std::nullopt : std::optional<error::Error>(r.error()); };
  // The playback row has its opcode at 0x1000 and one more byte, so the two operand bytes wanted
  // from 0x1001 run past the segment's end at 0x1002. Rows ending in "address " leave open which
  // address a reader touches first; the others fix it.
  const Case cases[] = {
      {"IdleProgramsOfTheSampleDisc", error(ordinary::OrdinaryPrograms::from_executable(sample)),
       "idle programs: unmapped executable address 0x178b9c+4"},
      {"GaitRecords", error(gait::GaitData::from_executable(bare)),
       "gait records: unmapped executable address "},
      {"MoveNames", error(overlays::MoveNames::from_executable(bare)),
       "move names: unmapped executable address "},
      {"MoveScripts", error(scripts::MoveScripts::from_executable(bare)),
       "move scripts: unmapped executable address "},
      {"Finishers", error(scripts::finishers_from_executable(bare)),
       "finishers: unmapped executable address "},
      // A move whose count byte is past the segment.
      {"PlaybackPrograms",
       error(playback::compile(ElfBuilder().segment(0x1000, {0x8D, 0x05}).build(), 0x1000, 0)),
       "playback programs: unmapped executable address 0x1001+2"},
      {"SystemFont", error(font::system(bare)), "system font: unmapped executable address 0x430b30+5456"},
      // A view made without a name keeps the bare message.
      {"Unnamed", error(scripts::Executable::make(bare)->word(0x2000)),
       "unmapped executable address 0x2000+4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->kind(), error::Error::Kind::Format);
    // The ending of the expected text chooses the comparison, so a new row that gives a full
    // message must not end in "address ".
    if (c.message.ends_with("address ")) {
      EXPECT_TRUE(c.error->message().starts_with(c.message)) << c.error->message();
    } else {
      EXPECT_EQ(c.error->message(), c.message);
    }
  }
}

TEST_F(ExecutableReads, RangeBorrowsFileBytesAndAllowsEmptyAtSegmentEnd) {
  auto r = exe_->range(0x100004, 8);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 8u);
  // A starts at 0x100000 and is the first segment, so address 0x100004 is 4 bytes past its file
  // offset. Equal pointers show that nothing was copied.
  EXPECT_EQ(r->data(), file_.data() + exe_->segments()[0].file_offset + 4);
  // An empty range needs no byte, so the address just past the last file byte is accepted, though
  // a one-byte read there is refused.
  auto empty = exe_->range(0x200008, 0);  // C's end address
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // One byte more than A has. B follows directly, but a range may not run on into another segment.
  EXPECT_EQ(error_of(exe_->range(0x100000, 17)), "unmapped executable address 0x100000+17");
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------

TEST(ExecutableStrings, ReadsUpToZeroByte) {
  ElfBuilder b;
  // The first two segments touch at 0x100040. Unlike a word or a range, a string may run on from
  // one segment into the next.
  b.zero_segment(0x100000, 0x40).zero_segment(0x100040, 0x40).zero_segment(0xFFFFFFF0, 16);
  b.put_cstr(0x100000, "dunk").put_cstr(0x100010, "caf\xC3\xA9").put_u8(0x100020, 0);
  // "abc" at the end of the first segment runs on into "de" at the start of the second.
  b.put_bytes(0x10003D, std::vector<std::uint8_t>{'a', 'b', 'c'}).put_cstr(0x100040, "de");
  // The letters take 0xFFFFFFFC to 0xFFFFFFFE and the zero byte 0xFFFFFFFF, so the reader must
  // stop there without stepping to an address beyond 32 bits.
  b.put_cstr(0xFFFFFFFC, "top");  // its zero byte is the very last address
  const Bytes file = b.build();
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe);
  EXPECT_EQ(*exe->string(0x100000), "dunk");
  // A string may be read from its middle; nothing marks where it was meant to start.
  EXPECT_EQ(*exe->string(0x100002), "nk");
  EXPECT_EQ(*exe->string(0x100010), "caf\xC3\xA9");
  EXPECT_EQ(*exe->string(0x100020), "");
  EXPECT_EQ(*exe->string(0x10003D), "abcde");
  EXPECT_EQ(*exe->string(0xFFFFFFFC), "top");
}

TEST(ExecutableStrings, RefusesBadStringsWithTheirMessage) {
  ElfBuilder b;
  b.zero_segment(0x100000, 0x100).zero_segment(0x200000, 0x400).zero_segment(0xFFFFFFF0, 16);
  b.put_cstr(0x100000, "caf\xE9");                             // a single-byte accented letter, not UTF-8
  b.put_cstr(0x100010, "\xC0\xAF");                            // an over-long encoding of '/'
  // The sixteen letters fill 0x1000F0 to 0x1000FF, so the error names 0x100100, the first byte
  // that could not be read, and not the string's start.
  b.put_bytes(0x1000F0, std::vector<std::uint8_t>(16, 'x'));   // runs off the segment's end
  b.put_bytes(0xFFFFFFF8, std::vector<std::uint8_t>(8, 'x'));  // runs off the address space
  const Bytes file = b.build();
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe);
  EXPECT_EQ(error_of(exe->string(0x100000)), "invalid executable string");
  EXPECT_EQ(error_of(exe->string(0x100010)), "invalid executable string");
  EXPECT_EQ(error_of(exe->string(0x1000F0)), "unmapped executable address 0x100100+1");
  // Reading past the top is an error of its own and does not go on at address 0, which run-on word
  // reads do.
  EXPECT_EQ(error_of(exe->string(0xFFFFFFF8)), "string address overflow");
  EXPECT_EQ(error_of(exe->string(0x300000)), "unmapped executable address 0x300000+1");
}

TEST(ExecutableStrings, LongestStringIs511Bytes) {
  for (std::size_t length : {511u, 512u, 600u}) {
    SCOPED_TRACE(length);
    ElfBuilder b;
    // 0x400 bytes hold even the 600 letters and their zero byte, so a refusal comes from the
    // length limit and not from the segment's end.
    b.zero_segment(0x200000, 0x400);
    b.put_cstr(0x200000, std::string(length, 'a'));
    const Bytes file = b.build();
    auto exe = scripts::Executable::make(file);
    ASSERT_TRUE(exe);
    auto s = exe->string(0x200000);
    // 511 letters and the zero byte make 512 bytes; one letter more is refused although a zero
    // byte follows it.
    if (length == 511) {
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(*s, std::string(511, 'a'));
    } else {
      EXPECT_EQ(error_of(s), "unterminated executable string");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// One-shot reads
// ---------------------------------------------------------------------------------------------

TEST(ExecutableOneShot, BytesAreCopiedFromOneSegment) {
  ElfBuilder b;
  // The segments touch: 0x430B30 + 5 = 0x430B35. That lets the six-byte read below show that a
  // copy is not pieced together from two segments.
  b.segment(0x430B30, {10, 11, 12, 13, 14}).segment(0x430B35, {15});
  const Bytes file = b.build();
  EXPECT_EQ(*scripts::executable_bytes(file, 0x430B31, 3), (Bytes{11, 12, 13}));
  EXPECT_EQ(*scripts::executable_bytes(file, 0x430B30, 5), (Bytes{10, 11, 12, 13, 14}));
  auto empty = scripts::executable_bytes(file, 0x430B35, 0);  // the first segment's end address
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(error_of(scripts::executable_bytes(file, 0x430B30, 6)), "unmapped executable address 0x430b30+6");
  // Five zero bytes are no executable: a one-shot read checks the header itself before it looks up
  // the address.
  EXPECT_EQ(error_of(scripts::executable_bytes(Bytes(5), 0x430B30, 1)),
            "expected little-endian ELF32 MIPS executable");
}

TEST(ExecutableOneShot, WordsRunOnAndWrapAtTheTopOfTheAddressSpace) {
  ElfBuilder b;
  // The first two segments meet across the top of the address space, so four words from 0xFFFFFFF8
  // come from 0xFFFFFFF8, 0xFFFFFFFC, 0 and 4. A word has to lie in one segment, but a run of
  // words does not.
  b.zero_segment(0xFFFFFFF8, 8).zero_segment(0, 8).zero_segment(0x45E2D0, 12);
  b.put_words(0xFFFFFFF8, std::vector<std::uint32_t>{1, 2}).put_words(0, std::vector<std::uint32_t>{3, 4});
  b.put_words(0x45E2D0, std::vector<std::uint32_t>{0xA, 0xB, 0xC});
  const Bytes file = b.build();
  EXPECT_EQ(*scripts::executable_words(file, 0xFFFFFFF8, 4), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(*scripts::executable_words(file, 0x45E2D0, 3), (std::vector<std::uint32_t>{0xA, 0xB, 0xC}));
  // The fourth word would be at 0x45E2D0 + 3 * 4 = 0x45E2DC; the error names that word, not the
  // start of the run.
  EXPECT_EQ(error_of(scripts::executable_words(file, 0x45E2D0, 4)), "unmapped executable address 0x45e2dc+4");
  // With no words to read, the unmapped address does not matter.
  auto none = scripts::executable_words(file, 0x12345678, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Count 0 still needs a valid header.
  EXPECT_EQ(error_of(scripts::executable_words(one_segment().count(0).build(), 0, 0)),
            "ELF has no load segments");
  // A huge count stops at the first unmapped word without reserving for all of them.
  EXPECT_EQ(error_of(scripts::executable_words(file, 0x45E2D0, 0xFFFFFFFF)),
            "unmapped executable address 0x45e2dc+4");
}

// ---------------------------------------------------------------------------------------------
// Against the MIPS toolchain: what the assembler, linker and objdump make of a small program
// ---------------------------------------------------------------------------------------------

struct Output {
  // Stays -1 when the command cannot be started, so a check for 0 fails in that case too.
  int status = -1;
  std::string text;
};

// Error output is merged into `text`, so a failed tool's own complaint appears in the assertion
// message. The output is read to its end before the pipe is closed, which lets the command finish
// writing.
Output run(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.text.append(buf, n);
  // This is a wait status, not the plain exit code: comparing it with 0 is meaningful, reading
  // another value as the exit code is not.
  out.status = pclose(pipe);
  return out;
}

// Returns void because the ASSERT macros need it. They leave only this function, so a caller has
// to test `HasFatalFailure()` and return by itself.
void require_toolchain() {
  for (const char* tool : {"mipsel-linux-gnu-as", "mipsel-linux-gnu-ld", "mipsel-linux-gnu-objdump",
                           "mipsel-linux-gnu-nm", "mipsel-linux-gnu-readelf"}) {
    ASSERT_EQ(run(std::string("command -v ") + tool).status, 0)
        << tool << " is missing: install binutils-mipsel-linux-gnu (scripts/install-deps.sh)";
  }
}

// The quotes make the shell take a path with spaces as one word.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A file that cannot be opened gives an empty result, which then fails as an executable instead of
// here.
Bytes read_file(const std::filesystem::path& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  Bytes out;
  if (f == nullptr) return out;
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// "  100004:\t25080030 \taddiu\tt0,t0,48" -> {0x100004: 0x25080030}
std::map<std::uint32_t, std::uint32_t> disassembled_words(const std::string& listing) {
  std::map<std::uint32_t, std::uint32_t> words;
  // The address must be followed directly by a colon and then by exactly eight hex digits. Label
  // lines such as "00100000 <__start>:" have no colon after the number and are passed over.
  static const std::regex line(R"(^\s*([0-9a-f]+):\s+([0-9a-f]{8})\s)");
  std::istringstream in(listing);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) {
      words[static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16))] =
          static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
    }
  }
  return words;
}

// " 200000 44332211 efbeadde 30001000 1c001000  D3\"....." -> bytes by address
std::map<std::uint32_t, std::uint8_t> dumped_bytes(const std::string& dump) {
  std::map<std::uint32_t, std::uint8_t> bytes;
  // At most four groups, each followed by one space, are taken. The text column stands behind a
  // second space, so characters in it that look like hex are not read as data. Groups may be
  // shorter than eight digits, as a section's last line can be.
  static const std::regex line(R"(^ ([0-9a-f]+) ((?:[0-9a-f]{2,8} ){1,4}))");
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    auto address = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
    std::string hex = m[2];
    // With the spaces gone the digits pair up as bytes in address order: "44332211" at 0x200000
    // gives 0x44 there and 0x11 at 0x200003.
    std::erase(hex, ' ');
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      bytes[address++] = static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
    }
  }
  return bytes;
}

std::uint32_t symbol(const std::string& nm_output, const std::string& name) {
  // A line is an address, one type letter and a name. An undefined symbol has no address and does
  // not match.
  static const std::regex line(R"(^([0-9a-f]+) \w (\S+)$)");
  std::istringstream in(nm_output);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line) && m[2] == name)
      return static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
  }
  // Not fatal, since a function with a return value cannot use ASSERT: the test is marked as
  // failed and goes on with 0.
  ADD_FAILURE() << "no symbol " << name << " in\n" << nm_output;
  return 0;
}

constexpr const char* kProgram = R"(
        .set    noreorder
        .text
        .globl  __start
__start:
        lui     $t0, %hi(greeting)
        addiu   $t0, $t0, %lo(greeting)
        lw      $t1, 0($t0)
        jal     helper
        nop
        b       __start
        nop
helper:
        jr      $ra
        addiu   $v0, $zero, 7
        .section .rodata
        .align  2
greeting:
        .asciz  "one on one, \303\251"
        .data
        .align  2
table:
        .word   0x11223344, 0xdeadbeef, greeting, helper
name:
        .asciz  "crossover"
)";

TEST(ExecutableToolchain, ReadsWhatTheLinkerPlacedAtEachAddress) {
  require_toolchain();
  if (HasFatalFailure()) return;
  kovo_testkit::TempDir dir;
  // `length` leaves out the literal's closing zero byte, which does not belong in the source file.
  const auto source = dir.write("prog.s", std::span(reinterpret_cast<const std::uint8_t*>(kProgram),
                                                    std::char_traits<char>::length(kProgram)));
  const auto object = dir.path() / "prog.o";
  const auto elf = dir.path() / "prog.elf";
  Output as = run("mipsel-linux-gnu-as -o " + quoted(object) + " " + quoted(source));
  ASSERT_EQ(as.status, 0) << as.text;
  // Fixes the code at 0x100000 and the data at 0x200000, which the checks below expect. The place
  // of `.rodata` is left to the linker, so the greeting's address is looked up with nm.
  Output ld = run("mipsel-linux-gnu-ld -Ttext=0x00100000 -Tdata=0x00200000 -e __start -o " + quoted(elf) +
                  " " + quoted(object));
  ASSERT_EQ(ld.status, 0) << ld.text;
  // Without `-z`, objdump may leave out runs of zeros, and a nop is a zero word; the count of nine
  // could then not be relied on.
  Output dis = run("mipsel-linux-gnu-objdump -d -z -j .text " + quoted(elf));
  ASSERT_EQ(dis.status, 0) << dis.text;
  Output dump = run("mipsel-linux-gnu-objdump -s -j .data -j .rodata " + quoted(elf));
  ASSERT_EQ(dump.status, 0) << dump.text;
  Output nm = run("mipsel-linux-gnu-nm " + quoted(elf));
  ASSERT_EQ(nm.status, 0) << nm.text;

  // Has to stay alive to the end of the test, as `exe` reads from it.
  const Bytes file = read_file(elf);
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe) << exe.error().message();

  const auto words = disassembled_words(dis.text);
  ASSERT_GE(words.size(), 9u) << dis.text;
  EXPECT_EQ(words.begin()->first, 0x100000u);
  // objdump finds its words with its own ELF reader, so agreement here checks the address mapping
  // and the byte order independently of the test kit's builder.
  for (const auto& [address, word] : words) {
    auto w = exe->word(address);
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(*w, word) << std::hex << "at 0x" << address;
  }
  EXPECT_EQ(*scripts::executable_words(file, 0x100000, 2),
            (std::vector<std::uint32_t>{words.at(0x100000), words.at(0x100004)}));

  const auto bytes = dumped_bytes(dump.text);
  // The words of `table`, then "crossover" and the greeting with their zero bytes. It guards
  // against a dump that was parsed to nothing, which would make the loop below pass without a
  // check.
  ASSERT_GE(bytes.size(), 16u + 10u + 15u) << dump.text;
  for (const auto& [address, value] : bytes) {
    auto b = exe->byte(address);
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(*b, value) << std::hex << "at 0x" << address;
  }

  const std::uint32_t greeting = symbol(nm.text, "greeting");
  const std::uint32_t helper = symbol(nm.text, "helper");
  const std::uint32_t table = symbol(nm.text, "table");
  // `table` comes first in `.data`, so it sits exactly at the address given to the linker.
  EXPECT_EQ(table, 0x200000u);
  EXPECT_EQ(*exe->string(greeting), "one on one, \xC3\xA9");
  EXPECT_EQ(*exe->string(symbol(nm.text, "name")), "crossover");
  // The data's pointers were resolved by the linker to the addresses nm reports.
  EXPECT_EQ(*exe->word(table), 0x11223344u);
  EXPECT_EQ(*exe->word(table + 4), 0xDEADBEEFu);
  EXPECT_EQ(*exe->word(table + 8), greeting);
  EXPECT_EQ(*exe->word(table + 12), helper);
}

TEST(ExecutableToolchain, ReadelfListsTheSegmentsTheWriterMade) {
  require_toolchain();
  if (HasFatalFailure()) return;
  ElfBuilder b;
  // One skipped entry, one segment whose file and memory sizes agree and one with 3 bytes in the
  // file but 0x80 in memory, so that readelf's size columns can be told apart.
  b.other(kovo_testkit::kElfMipsReginfo, Bytes(24), 0x400000)
      .zero_segment(0x100000, 0x24)
      .segment(0x200000, {1, 2, 3}, 0x80);
  b.put_u32(0x100000, 0x03E00008);
  const Bytes file = b.build();
  kovo_testkit::TempDir dir;
  const auto elf = dir.write("built.elf", file);
  // `-W` keeps a program header on one line, which the pattern below depends on.
  Output readelf = run("mipsel-linux-gnu-readelf -hlW " + quoted(elf));
  ASSERT_EQ(readelf.status, 0) << readelf.text;
  EXPECT_NE(readelf.text.find("MIPS R3000"), std::string::npos) << readelf.text;
  EXPECT_NE(readelf.text.find("little endian"), std::string::npos) << readelf.text;
  // readelf can exit with 0 and still complain about a file, so its text is searched as well.
  EXPECT_EQ(readelf.text.find("Warning"), std::string::npos) << readelf.text;

  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe);
  // The captured columns are file offset, virtual address, file size and memory size; the physical
  // address between them is matched but not kept.
  static const std::regex load(
      R"(LOAD\s+0x([0-9a-f]+) 0x([0-9a-f]+) 0x[0-9a-f]+ 0x([0-9a-f]+) 0x([0-9a-f]+))");
  std::vector<scripts::Segment> listed;
  std::vector<std::uint64_t> memory_sizes;
  for (auto it = std::sregex_iterator(readelf.text.begin(), readelf.text.end(), load);
       it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    // Filled in the order file offset, virtual address, file size, so that the list can be
    // compared directly with the reader's segments, header order included.
    listed.push_back({std::stoull(m[1], nullptr, 16),
                      static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16)),
                      std::stoull(m[3], nullptr, 16)});
    memory_sizes.push_back(std::stoull(m[4], nullptr, 16));
  }
  EXPECT_EQ(listed, exe->segments()) << readelf.text;
  // Memory sizes are checked against the numbers given to the builder: 0x24 by default from the
  // file size, 0x80 as asked for.
  EXPECT_EQ(memory_sizes, (std::vector<std::uint64_t>{0x24, 0x80}));

  // With `-b binary` objdump ignores the ELF headers and treats file offsets as addresses. Four
  // bytes from the first segment's offset must then disassemble to the word put at 0x100000, which
  // confirms the offset without any ELF reader.
  Output dis = run("mipsel-linux-gnu-objdump -D -b binary -m mips -EL --start-address=" +
                   std::to_string(exe->segments()[0].file_offset) + " --stop-address=" +
                   std::to_string(exe->segments()[0].file_offset + 4) + " " + quoted(elf));
  ASSERT_EQ(dis.status, 0) << dis.text;
  EXPECT_NE(dis.text.find("03e00008"), std::string::npos) << dis.text;
  EXPECT_NE(dis.text.find("jr\tra"), std::string::npos) << dis.text;
}

}  // namespace
}  // namespace scripts_test

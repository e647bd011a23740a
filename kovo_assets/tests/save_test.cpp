/*
 * Builds PlayStation 2 and GameCube save files in memory, parses them, and compares the decoded
 * contents or the exact error message. Refusal tests mostly start from a valid generated file and
 * change a few bytes; where an archive header is patched, its CRC is recomputed so that the
 * intended check is the one that answers. An archive leads to the PlayStation 2 game data inside
 * it, which must reproduce the same bytes when written back. The record view tests write straight
 * into parsed sections and read the values back through the views.
 */
#include "kovo_assets/disc/save.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/save_writer.hpp"

#include <gtest/gtest.h>

namespace save_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::save;
using kovo_testkit::MaxFileLayout;
using kovo_testkit::MaxHeaderLayout;
using ByteVec = std::vector<std::uint8_t>;

// Serves both as the archive's folder and as the name of the game data file inside it;
// `game_data()` needs both to match.
constexpr const char* kFolder = "BASKPX-40873GAMEDATA";

// Success becomes "<ok>", so an unexpected success shows up as a readable mismatch and `error()`
// is never called on a good result.
template <typename T>
std::string message_of(const Result<T>& r) {
  return r ? std::string("<ok>") : r.error().message();
}

// Pads with zeros to a fixed-width text field; a string longer than the width would be cut.
ByteVec field(std::string_view s, std::size_t width = 32) {
  ByteVec b(s.begin(), s.end());
  b.resize(width, 0);
  return b;
}

// Writes the low byte first: 12345 (0x3039) is stored as 39 30 00 00. The four bytes from `at`
// must already exist, since the vector is not grown.
void put_u32_le(ByteVec& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<MaxFileLayout> console_folder() {
  return {{"icon.sys", ByteVec(964, 0x11)},
          {kFolder, kovo_testkit::ps2_game_data(3)},
          {"view.ico", ByteVec(33, 0x22)}};
}

// --- Text fields ---

TEST(SaveText, ReadsUpToZeroAndReplacesBadUtf8) {
  EXPECT_EQ(text(field("Crew")), "Crew");
  // A field with no zero byte is read to its full width.
  EXPECT_EQ(text(ByteVec(32, 'x')), std::string(32, 'x'));
  EXPECT_EQ(text(ByteVec{0, 'a'}), "");
  // E2 82 begins a three-byte sequence that 'B' interrupts. The two bytes together become one
  // U+FFFD, and the 'B' survives.
  EXPECT_EQ(text(ByteVec{'A', 0xE2, 0x82, 'B'}),
            "A\xEF\xBF\xBD"
            "B");  // one cut-short sequence
  // FF can't start a sequence and C3 lacks its second byte, so each is replaced on its own.
  EXPECT_EQ(text(ByteVec{0xFF, 0xC3}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // C3 A9 is valid and kept. ED A0 80 would encode a surrogate, which UTF-8 forbids, and each of
  // its three bytes gets its own replacement.
  EXPECT_EQ(text(ByteVec{0xC3, 0xA9, 0xED, 0xA0, 0x80}), "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SaveText, SafeNameRefusesEmptyDotsAndUnsafeCharacters) {
  for (std::string bad :
       {"", ".", "..", "a:b", "a/b", "a\\b", "a*", "a?", "<a>", "a|b", "\"a\"", "tab\there"}) {
    EXPECT_EQ(message_of(safe_name(field(bad))), "unsafe MAX Drive filename") << bad;
  }
  // The bytes C3 A9 are valid UTF-8, yet the name is refused: decoding cleanly is not enough.
  EXPECT_EQ(message_of(safe_name(ByteVec{'a', 0xC3, 0xA9})), "unsafe MAX Drive filename");
  EXPECT_EQ(*safe_name(field("icon.sys")), "icon.sys");
  // Inner spaces and dots are allowed; a name is refused for dots when it is exactly "." or "..".
  EXPECT_EQ(*safe_name(field("a b...~")), "a b...~");
}

// --- MAX Drive archives ---

TEST(MaxSave, GeneratedArchiveParsesAndItsGameDataReproducesTheFile) {
  const auto files = console_folder();
  const ByteVec archive = kovo_testkit::max_archive(kFolder, files);
  auto max = MaxSave::parse(archive);
  ASSERT_TRUE(max) << max.error().to_string();
  EXPECT_EQ(max->folder, kFolder);
  EXPECT_EQ(max->title, "Saved game");
  ASSERT_EQ(max->files.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(max->files[i].name, files[i].name);
    EXPECT_EQ(max->files[i].data, files[i].data);
  }
  auto game = max->game_data();
  ASSERT_TRUE(game) << game.error().to_string();
  EXPECT_EQ(game->to_bytes(), files[1].data);

  // `read` takes the whole archive here and bare game data in later tests, so callers need not
  // know which form they hold.
  auto read = Ps2Save::read(archive);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->to_bytes(), files[1].data);
}

TEST(MaxSave, ShortFileWithMagicIsRefusedByBothReaders) {
  // One byte short of the 92-byte header. The magic alone sends `read` down the archive path,
  // hence the archive message and not one about the game data's length.
  ByteVec b(91, 0);
  std::copy_n("Ps2PowerSave", 12, b.begin());
  EXPECT_EQ(message_of(MaxSave::parse(b)), "invalid MAX Drive archive header");
  EXPECT_EQ(message_of(Ps2Save::read(b)), "invalid MAX Drive archive header");
  ByteVec no_magic = kovo_testkit::max_archive(kFolder, console_folder());
  no_magic[0] = 'p';
  EXPECT_EQ(message_of(MaxSave::parse(no_magic)), "invalid MAX Drive archive header");
  // One byte over 16 MiB, refused with the header message even though the magic is right.
  ByteVec huge((std::size_t{16} << 20) + 1, 0);
  std::copy_n("Ps2PowerSave", 12, huge.begin());
  EXPECT_EQ(message_of(MaxSave::parse(huge)), "invalid MAX Drive archive header");
}

TEST(MaxSave, FlippedBitFailsTheCrcBeforeDecompressing) {
  const ByteVec good = kovo_testkit::max_archive(kFolder, console_folder());
  // Covers the bytes right after the 12-byte magic, the packed stream just past the 92-byte
  // header, and the very last byte of the file.
  for (std::size_t at : {std::size_t{12}, std::size_t{100}, good.size() - 1}) {
    ByteVec b = good;
    b[at] ^= 0x10;
    EXPECT_EQ(message_of(MaxSave::parse(b)), "MAX Drive CRC32 mismatch") << at;
  }
}

TEST(MaxSave, PackedSizeMayEqualUnpackedSize) {
  ByteVec b = kovo_testkit::max_archive(kFolder, console_folder());
  // Copies the unpacked size at offset 88 over the packed size at offset 80. The parser accepts
  // either the stream's real length or this value.
  std::copy_n(b.begin() + 88, 4, b.begin() + 80);
  kovo_testkit::max_fix_crc(b);
  EXPECT_TRUE(MaxSave::parse(b));
  put_u32_le(b, 80, 12345);
  kovo_testkit::max_fix_crc(b);
  EXPECT_EQ(message_of(MaxSave::parse(b)), "MAX Drive compressed length mismatch");
}

TEST(MaxSave, RefusesFileCountsAndSizesOutsideLimits) {
  const ByteVec good = kovo_testkit::max_archive(kFolder, console_folder());
  struct Patch {
    std::uint32_t count, unpacked;
  };
  // Each pair breaks one limit: no files, more than 256 files, output one byte over 16 MiB, and
  // three files in 107 bytes when their 36-byte record headers alone need 108.
  for (Patch p : {Patch{0, 100}, Patch{257, 100000}, Patch{1, (16u << 20) + 1}, Patch{3, 107}}) {
    ByteVec b = good;
    put_u32_le(b, 84, p.count);
    put_u32_le(b, 88, p.unpacked);
    put_u32_le(b, 80, p.unpacked);  // keep the packed-size check satisfied
    kovo_testkit::max_fix_crc(b);
    EXPECT_EQ(message_of(MaxSave::parse(b)), "MAX Drive record/output limits exceeded")
        << p.count << " " << p.unpacked;
  }
}

TEST(MaxSave, LzariFailurePassesThrough) {
  // No stream at all: the first symbol read from zero bits is a 60-byte match.
  MaxHeaderLayout h;
  h.file_count = 1;
  // 36 bytes is the smallest body for one file: a record header with no data.
  ByteVec b = kovo_testkit::max_archive(h, ByteVec(36, 0));
  // Cuts the stream away and leaves the bare header. The packed size is then set to the unpacked
  // 36, the one accepted value that does not match the stream's length, so decompression is
  // reached and its 60-byte match overruns the 36 declared bytes.
  b.resize(92);
  put_u32_le(b, 80, 36);
  kovo_testkit::max_fix_crc(b);
  EXPECT_EQ(message_of(MaxSave::parse(b)), "MAX LZARI match exceeds declared length");
}

// `file_count` is kept apart from `body` so that a case can declare more records than it holds.
// `folder` comes last so that its default serves the cases that don't test it.
struct BodyCase {
  const char* name;
  std::uint32_t file_count;
  ByteVec body;
  const char* message;
  std::string folder = kFolder;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

ByteVec body_of(std::vector<MaxFileLayout> files) { return kovo_testkit::max_body(files); }

class MaxBodies : public testing::TestWithParam<BodyCase> {};

// The body is packed under a well-formed header, so the refusal comes from unpacking the records
// or from the folder name.
TEST_P(MaxBodies, RefusesMalformedBody) {
  const BodyCase& c = GetParam();
  MaxHeaderLayout h;
  h.folder = c.folder;
  h.file_count = c.file_count;
  EXPECT_EQ(message_of(MaxSave::parse(kovo_testkit::max_archive(h, c.body))), c.message);
}

ByteVec with_extra(ByteVec b, std::size_t n) {
  b.resize(b.size() + n, 0);
  return b;
}
ByteVec unaligned_end() {
  ByteVec b = body_of({{"a", ByteVec(5, 1)}});
  // A record is a 4-byte length, a 32-byte name and the data, so this one ends at byte 41 with its
  // padding removed.
  b.resize(36 + 5);  // the record's data ends where the next record cannot start
  return b;
}
ByteVec long_data() {
  ByteVec b = body_of({{"a", ByteVec(12, 1)}});
  // Overwrites the length at the start of the record, which really holds 12 bytes.
  put_u32_le(b, 0, 21);  // past the padding too
  return b;
}

// The spare-byte counts matter. With one record declared, 16 extra bytes are left over after it;
// with two declared, the 32 extra bytes are taken for a second record and fall short of its
// 36-byte header. The lambda turns each case's name into the test name, so names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MaxBodies,
    testing::Values(
        BodyCase{"DuplicateName", 2, body_of({{kFolder, ByteVec(4, 1)}, {kFolder, ByteVec(4, 2)}}),
                 "duplicate MAX Drive filename"},
        BodyCase{"NameWithColon", 1, body_of({{"a:b", ByteVec(4, 1)}}), "unsafe MAX Drive filename"},
        BodyCase{"NameDotDot", 1, body_of({{"..", ByteVec(4, 1)}}), "unsafe MAX Drive filename"},
        BodyCase{"SpareBytesAfterLastRecord", 1, with_extra(body_of({{"a", ByteVec(4, 1)}}), 16),
                 "unaccounted MAX Drive archive bytes"},
        BodyCase{"FewerRecordsThanCounted", 2, with_extra(body_of({{"a", ByteVec(4, 1)}}), 32),
                 "truncated MAX Drive file header"},
        BodyCase{"DataPastBody", 1, long_data(), "truncated MAX Drive file"},
        BodyCase{"NoRoomForAlignment", 1, unaligned_end(), "truncated MAX Drive record alignment"},
        BodyCase{"UnsafeFolder", 1, body_of({{"a", ByteVec(4, 1)}}), "unsafe MAX Drive filename",
                 "BA/GAMEDATA"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(MaxSave, GameDataNeedsTheConsoleFolderAndFile) {
  // Parsing accepts any folder with a legal name; the game's identity is checked when the game
  // data is asked for.
  auto other = MaxSave::parse(kovo_testkit::max_archive("BASLUS-00000DATA", console_folder()));
  ASSERT_TRUE(other);
  EXPECT_EQ(message_of(other->game_data()), "MAX archive is not SKPX-40873 game data");

  auto missing = MaxSave::parse(
      kovo_testkit::max_archive(kFolder, std::vector<MaxFileLayout>{{"icon.sys", ByteVec(8, 1)}}));
  ASSERT_TRUE(missing);
  auto r = missing->game_data();
  ASSERT_FALSE(r);
  // A missing file has its own error kind, and the message is just the name that was looked up.
  EXPECT_EQ(r.error().kind(), error::Error::Kind::NotFound);
  EXPECT_EQ(r.error().message(), kFolder);

  auto short_data = MaxSave::parse(
      kovo_testkit::max_archive(kFolder, std::vector<MaxFileLayout>{{kFolder, ByteVec(100, 0)}}));
  ASSERT_TRUE(short_data);
  EXPECT_EQ(message_of(short_data->game_data()), "PS2 game data is 100 bytes; expected 42020");
}

// --- PlayStation 2 game data ---

TEST(Ps2Save, ParseKeepsSectionsAndToBytesReproducesTheFile) {
  const ByteVec data = kovo_testkit::ps2_game_data(9);
  auto save = Ps2Save::read(data);
  ASSERT_TRUE(save) << save.error().to_string();
  for (std::size_t n = 0; n < 6; ++n) {
    ASSERT_EQ(save->sections[n].size(), kovo_testkit::kPs2SectionLengths[n]);
    // The first byte shows that each section was taken from the right offset; the comparison of
    // `to_bytes()` below covers the rest.
    EXPECT_EQ(save->sections[n][0], data[kovo_testkit::kPs2SectionData[n]]);
  }
  EXPECT_EQ(save->to_bytes(), data);
}

TEST(Ps2Save, RefusesWrongFileAndSectionLengths) {
  ByteVec data = kovo_testkit::ps2_game_data(1);
  EXPECT_EQ(message_of(Ps2Save::parse(ByteVec(data.begin(), data.end() - 1))),
            "PS2 game data is 42019 bytes; expected 42020");
  // Offset 8812 holds section 4's length. 32079 is 0x7d4f, one less than the 32080 bytes that ten
  // 3208-byte careers need.
  put_u32_le(data, 8812, 32079);
  EXPECT_EQ(message_of(Ps2Save::parse(data)), "PS2 save section 4 has length 0x7d4f; expected 0x7d50");
  // Both lengths are now wrong and section 0 is the one reported, so the lower section is refused
  // first.
  put_u32_le(data, 0, 95);
  EXPECT_EQ(message_of(Ps2Save::read(data)), "PS2 save section 0 has length 0x5f; expected 0x60");
}

// --- GameCube memory-card files ---

TEST(GciSave, ConsoleSaveParsesAndAllSectionsValidate) {
  const ByteVec file = kovo_testkit::gci_save();
  // A 64-byte directory entry plus 7 blocks of 8192 bytes.
  ASSERT_EQ(file.size(), 57408u);
  auto gci = GciSave::parse(file);
  ASSERT_TRUE(gci) << gci.error().to_string();
  EXPECT_EQ(gci->blocks, 7);
  EXPECT_EQ(gci->file_name, "SAVE TITLE 16B..2");
  EXPECT_EQ(gci->body.size(), 57344u);
  EXPECT_TRUE(gci->validate_sections());
  auto s5 = gci->section(5);
  ASSERT_TRUE(s5);
  EXPECT_EQ(s5->size(), 1120u);
  // The section is a view into `body`, not a copy, so it must not outlive the parsed save.
  EXPECT_EQ(s5->data(), gci->body.data() + 55808);
  // Its delimiter ends at body offset 56,932.
  EXPECT_EQ(gci->body[56931], static_cast<std::uint8_t>(1120 + 0xDEADFADEu));
}

TEST(GciSave, AnySixteenCharacterTitleIsAccepted) {
  // Both names are sixteen one-byte characters followed by "2", the form that section validation
  // accepts.
  for (std::string name : {"0123456789ABCDEF2", "another title ..2"}) {
    kovo_testkit::GciLayout layout;
    layout.file_name = name;
    auto gci = GciSave::parse(kovo_testkit::gci_save(layout));
    ASSERT_TRUE(gci);
    EXPECT_TRUE(gci->validate_sections()) << name;
  }
}

TEST(GciSave, RefusesBadEntries) {
  EXPECT_EQ(message_of(GciSave::parse(ByteVec(63, 'A'))), "truncated GCI directory entry");
  ByteVec zero_blocks = kovo_testkit::gci_save();
  // The length agrees with a count of zero blocks, so this shows that zero is refused in itself.
  zero_blocks.resize(64);
  zero_blocks[56] = zero_blocks[57] = 0;
  EXPECT_EQ(message_of(GciSave::parse(zero_blocks)), "GCI block count/length mismatch");
  ByteVec long_file = kovo_testkit::gci_save();
  long_file.push_back(0);
  EXPECT_EQ(message_of(GciSave::parse(long_file)), "GCI block count/length mismatch");
  // Offsets 0 and 3 are the ends of the four-character game code; 5 is the second character of the
  // maker code.
  for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
    ByteVec b = kovo_testkit::gci_save();
    b[at] = '-';
    EXPECT_EQ(message_of(GciSave::parse(b)), "invalid GCI game/maker identity") << at;
  }
}

TEST(GciSave, OtherSavesAreUnsupportedForSections) {
  // Each layout departs from the console save in one respect. All of them parse as memory-card
  // files, and the refusal comes when their sections are validated. The first two names have
  // fifteen and seventeen characters before the "2".
  std::vector<kovo_testkit::GciLayout> layouts(6);
  layouts[0].game_code = "GQ8P";
  layouts[1].maker_code = "01";
  layouts[2].blocks = 8;
  layouts[3].file_name = "SAVE TITLE 16B.2";
  layouts[4].file_name = "SAVE TITLE 16B...2";
  layouts[5].file_name = "SAVE TITLE 16B..1";
  // Sixteen characters before the "2", but not sixteen bytes.
  layouts.push_back({});
  // The title is counted in bytes: the last character before the "2" takes two, which makes
  // seventeen.
  layouts.back().file_name =
      "SAVE TITLE 16B.\xC3\xA9"
      "2";
  layouts.push_back({});
  layouts.back().file_name = "SAVE TITLE 16B\xE2\x82\xAC.2";
  for (const auto& layout : layouts) {
    auto gci = GciSave::parse(kovo_testkit::gci_save(layout));
    ASSERT_TRUE(gci) << gci.error().to_string();
    EXPECT_EQ(message_of(gci->validate_sections()), "unsupported GameCube save identity or layout")
        << layout.file_name;
  }
}

TEST(GciSave, WrongDelimiterIsRefusedAndUnknownSectionPanics) {
  kovo_testkit::GciLayout layout;
  layout.delimiters = false;
  auto gci = GciSave::parse(kovo_testkit::gci_save(layout));
  // Parsing succeeds because delimiters are checked by `validate_sections()`.
  ASSERT_TRUE(gci);
  EXPECT_EQ(message_of(gci->validate_sections()), "invalid GameCube section delimiter");
  // Sections run from 0 to 5. An index outside them panics instead of returning an error, so
  // callers must pass a valid one.
  EXPECT_THROW((void)gci->section(6), kovo_base::Panic);
}

// --- Record views ---

class SaveRecords : public testing::Test {
 protected:
  // Dereferenced without a check, since the generated game data is expected to parse.
  SaveRecords() : save(*Ps2Save::parse(kovo_testkit::ps2_game_data(0))) {}
  // These helpers return pointers into the sections that `save` owns, so bytes written through
  // them are what the views read. The strides are the record sizes: 188 for a user, 3208 for a
  // career, 112 for a team.
  std::uint8_t* user(std::size_t i) { return save.sections[3].data() + 188 * i; }
  std::uint8_t* career(std::size_t i) { return save.sections[4].data() + 3208 * i; }
  std::uint8_t* team(std::size_t i) { return save.sections[5].data() + 112 * i; }
  static void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  Ps2Save save;
};

TEST_F(SaveRecords, IndexesPastTheSectionsRecordsAreNone) {
  EXPECT_TRUE(save.user_info(31));
  EXPECT_FALSE(save.user_info(32));
  EXPECT_TRUE(save.team_info(9));
  EXPECT_FALSE(save.team_info(10));
  EXPECT_TRUE(save.career(9));
  EXPECT_FALSE(save.career(10));
  EXPECT_FALSE(save.career_info(10));
  // The view points at the record in place, so `save` has to outlive it.
  EXPECT_EQ(save.user_info(31)->bytes().data(), user(31));
}

TEST_F(SaveRecords, UserFieldsDecodeAtTheirOffsets) {
  std::uint8_t* u = user(31);
  std::copy_n("ABCDEFGHIJ", 10, u);
  // Counter 8 is the last of nine 32-bit counters starting at offset 12; they end at 48, where the
  // progress flags begin.
  put32(u + 12 + 4 * 8, 0x01020304);
  u[48] = 0x34, u[49] = 0x12, u[50] = 7;
  put32(u + 52, 0xA), put32(u + 56, 0xB), put32(u + 60, 0xC);
  // Challenges are four bits each, eight to a word, taken from the top nibble down: 0x9 is 1001,
  // so challenge 0 has its high bit set and value 1, and the low nibble 0xF gives challenge 7 the
  // value 7.
  put32(u + 80, 0x9000000F);
  // The words run backwards from offset 80, so challenge 32 is the top nibble of the fifth word,
  // at 80 - 16 = 64: 0xB is 1011, set with value 3.
  put32(u + 64, 0xB0000000);
  // The last attempt count fills the final four bytes of the record and is read as signed, giving
  // -2.
  put32(u + 184, 0xFFFFFFFE);
  const User v = *save.user_info(31);
  EXPECT_EQ(v.name(), "ABCDEFGHIJ");
  EXPECT_EQ(v.counter(8), 0x01020304u);
  EXPECT_FALSE(v.counter(9));
  EXPECT_EQ(v.progress_flags(), 0x1234);
  EXPECT_EQ(v.current_court(), 7);
  EXPECT_EQ(v.court_results(), 0xAu);
  EXPECT_EQ(v.challenge_groups(), 0xBu);
  EXPECT_EQ(v.school_flags(), 0xCu);
  EXPECT_EQ(v.challenge(0), (ChallengeResult{1, true}));
  EXPECT_EQ(v.challenge(1), (ChallengeResult{0, false}));
  EXPECT_EQ(v.challenge(7), (ChallengeResult{7, true}));
  EXPECT_EQ(v.challenge(32), (ChallengeResult{3, true}));
  EXPECT_FALSE(v.challenge(33));
  EXPECT_EQ(v.challenge_attempts(25), -2);
  EXPECT_FALSE(v.challenge_attempts(26));

  // A zero in the first byte makes the name empty, whatever follows it.
  user(0)[0] = 0;
  user(0)[1] = 'X';
  EXPECT_EQ(save.user_info(0)->name(), "");
}

TEST_F(SaveRecords, TeamAndCareerViews) {
  std::uint8_t* t = team(9);
  // The three name parts are 32 bytes each from offset 2. Filling the third completely shows that
  // reading stops at its end and does not run into the player ids at 98.
  std::fill_n(t + 2 + 64, 32, 'z');
  std::copy_n("Hoops", 5, t + 2);
  for (int k = 0; k < 6; ++k) t[98 + 2 * k] = static_cast<std::uint8_t>(k + 1);
  t[110] = 0x22, t[111] = 0x11;
  const Team tv = *save.team_info(9);
  EXPECT_EQ(tv.name_part(0), "Hoops");
  EXPECT_EQ(tv.name_part(1), "");
  EXPECT_EQ(tv.name_part(2), std::string(32, 'z'));
  EXPECT_FALSE(tv.name_part(3));
  EXPECT_EQ(tv.player_ids(), (std::array<std::uint16_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(tv.field_10(), 0x1122);

  std::uint8_t* c = career(9);
  put32(c + 24, 77);
  // A career embeds a team record at offset 1636, so its first name part starts two bytes later.
  std::copy_n("Home", 4, c + 1636 + 2);
  // The ids sit at 1636 + 98 = 1734. Writing the second byte of each sets the high half, so the
  // sixth id reads 0x0600 and a swapped byte order would show.
  for (int k = 0; k < 6; ++k) c[1734 + 2 * k + 1] = static_cast<std::uint8_t>(k + 1);
  const Career cv = *save.career_info(9);
  EXPECT_EQ(cv.counter(3), 77u);
  EXPECT_FALSE(cv.counter(4));
  EXPECT_EQ(cv.team().name_part(0), "Home");
  EXPECT_EQ(cv.player_ids(), cv.team().player_ids());
  EXPECT_EQ(cv.player_ids()[5], 0x0600);
}

}  // namespace
}  // namespace save_test

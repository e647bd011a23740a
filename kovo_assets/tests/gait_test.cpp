/*
 * Runs the gait reader over small executables assembled in memory from the fixture's block,
 * constructor and row tables, and compares the records, tables, digests and exact error texts it
 * returns. Most failure cases change one detail of a Block or Tables before the executable is
 * built, so the expected message points at that detail. The last two tests go below the executable
 * and feed numbers to the rounding function and raw instruction words to the constructor
 * interpreter. The environment variable KOVO_EXE_SHA256 is process-wide state: the tests that set
 * it do so before the read that depends on it and unset it at their end.
 */
#include "kovo_assets/motion/gait.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/tests/gait_fixture.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/executable/elf_writer.hpp"

#include <gtest/gtest.h>

namespace gait_test {
namespace {

using namespace kovo_assets;
using kovo_test_gait::Block;
using kovo_test_gait::gait_executable;
using kovo_test_gait::record_start;
using kovo_test_gait::Tables;

// Gives a fixed text for a success, so a call that unexpectedly succeeds fails the string
// comparison with a readable value instead of asking a good result for its error.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// What the block's multiply by the shared factor gives: the exact product cut toward zero.
float toward_zero_product(float a, float b) {
  // Two singles have 24-bit significands, so their product needs at most 48 bits and the double
  // holds it exactly. The comparison two lines down relies on that.
  const double p = static_cast<double>(a) * static_cast<double>(b);
  float r = static_cast<float>(p);
  // The cast rounds to nearest. If that landed farther from zero than the exact product, one step
  // back toward zero is the truncated value; otherwise the cast has already given it.
  if (std::fabs(static_cast<double>(r)) > std::fabs(p)) r = std::nextafter(r, 0.0F);
  return r;
}

// ---------------------------------------------------------------------------------------------
// The whole read
// ---------------------------------------------------------------------------------------------

TEST(GaitData, ComputesTheRecordsOfTheBlockUnderBothDivisionChoices) {
  const auto file = gait_executable();
  auto data = gait::GaitData::from_executable(file);
  ASSERT_TRUE(data) << error_of(data);
  ASSERT_EQ(data->records.size(), 108u);
  // Same bits as the preamble's lui of 0x3DCC moved into f3, with the lower half zero:
  // 0.099609375.
  const float factor = std::bit_cast<float>(0x3DCC0000u);
  for (std::uint32_t n = 0; n < 108; ++n) {
    const gait::GaitRecord& r = data->records[n];
    SCOPED_TRACE(n);
    // The preamble forms the first address as 0x4C0000 - 0x7870 = 0x4B8790, and the block adds 40,
    // the record size, after each call. The address reaches a0 in the call's delay slot, so the
    // reader must run that slot before it takes the record.
    EXPECT_EQ(r.address, 0x4B8790 + 40 * n);
    // The call is the record's 14th set-up word.
    EXPECT_EQ(r.call, record_start(n) + 4 * 13);
    EXPECT_EQ(r.program, 0x470000 + 16 * n);
    EXPECT_EQ(r.row_a, 10 * n);
    EXPECT_EQ(r.row_b, 1143 - n);
    EXPECT_EQ(r.word_a, n);
    // The fixture loads this word with ori, which zero-extends. Treating the immediate as signed
    // would give 0xFFFF8000 for n = 0.
    EXPECT_EQ(r.word_b, 0x8000 | n);
    EXPECT_EQ(r.word_c, (0x1234 + n) << 16);
    // Loaded with addiu, which sign-extends: n = 0 gives 0xFFFFFFFF.
    EXPECT_EQ(r.word_d, static_cast<std::uint32_t>(-1 - static_cast<int>(n)));
    // The numerator is searched upward from 61 + n, so neighbours can share one: n = 3 to 7 all
    // end at 68, because 64 to 67 divided by 60 round away from zero.
    const int c = kovo_test_gait::agreeing_numerator(static_cast<int>(n));
    const float distance = static_cast<float>(c / 60.0);
    // Bits are compared, since float equality would let the two zeros pass for each other.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.distance), std::bit_cast<std::uint32_t>(distance));
    // The product is expected cut toward zero whichever division choice is in force; the choice
    // affects the quotient, not this multiply.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.float_b),
              std::bit_cast<std::uint32_t>(toward_zero_product(distance, factor)));
    EXPECT_EQ(r.float_c, static_cast<float>(c));
  }
  // Numerator 90 is exact: 1.5.
  EXPECT_EQ(data->records[29].distance, 1.5F);

  ASSERT_EQ(data->row_classes.size(), 144u);
  // Entry 3 holds row 7 * 3 = 21 and class 3 mod 5 = 3.
  EXPECT_EQ(data->row_classes[3], (gait::RowClass{21, 3}));
  // Row 1143 is the highest one accepted, 1144 being refused in the tests below, so this entry
  // checks the upper bound from the inside.
  EXPECT_EQ(data->row_classes[10], (gait::RowClass{1143, 0}));
  ASSERT_EQ(data->rows.size(), 158u);
  EXPECT_EQ(data->rows.front(), 1143);
  EXPECT_EQ(data->rows.back(), 1143 - 157);
  EXPECT_EQ(data->executable_digest, gait::sha256(file));

  // Both runs on their own give the same records.
  auto exe = scripts::Executable::make(file);
  ASSERT_TRUE(exe);
  auto nearest = gait::construct(*exe, gait::Rounding::Nearest);
  auto toward_zero = gait::construct(*exe, gait::Rounding::TowardZero);
  ASSERT_TRUE(nearest && toward_zero);
  // The reader's result rests on this equality: when the two choices lead to different records,
  // the read fails instead of picking one.
  EXPECT_EQ(*nearest, *toward_zero);
  EXPECT_EQ(*nearest, data->records);
}

TEST(GaitData, ChecksTheSupportedDigestWhenOneIsGiven) {
  auto file = gait_executable();
  const gait::Digest digest = gait::sha256(file);
  EXPECT_TRUE(gait::GaitData::from_executable(file, digest));

  // One changed byte anywhere, even one no reader looks at, and the build is refused first.
  file[file.size() - 1] ^= 1;
  EXPECT_EQ(error_of(gait::GaitData::from_executable(file, digest)),
            "ordinary gait data requires the recovered US SKPX_408.73 executable");
  // With no digest given the altered file still reads, which shows that the refusal above came
  // from the digest and not from the changed byte's effect on the data.
  EXPECT_TRUE(gait::GaitData::from_executable(file));
  // Refused before the file is even opened as an executable.
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  EXPECT_EQ(error_of(gait::GaitData::from_executable(junk, digest)),
            "ordinary gait data requires the recovered US SKPX_408.73 executable");
}

TEST(GaitData, DiscReadTakesTheSupportedDigestFromTheSettingAndSaysWhatItChecked) {
  const auto file = gait_executable();
  const std::string hex = gait::digest_hex(gait::sha256(file));
  kovo_testkit::IsoBuilder disc;
  disc.add_file("/SKPX_408.73", file);
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(disc.build().bytes));
  ASSERT_TRUE(iso) << iso.error().message();

  ::setenv("KOVO_EXE_SHA256", hex.c_str(), 1);
  // With no second argument, read takes the digest from the environment, so the variable has to be
  // set by this point.
  auto checked = gait::GaitData::read(*iso);
  ASSERT_TRUE(checked) << error_of(checked);
  EXPECT_TRUE(checked->digest_checked);
  EXPECT_EQ(gait::digest_log_line(*checked),
            "executable SHA-256 " + hex + " (checked against KOVO_EXE_SHA256)");

  ::setenv("KOVO_EXE_SHA256", std::string(64, 'f').c_str(), 1);
  // Sixty-four f digits are well formed but match another file, so this is a mismatch; the next
  // value, abc, fails earlier, as a malformed setting.
  EXPECT_EQ(error_of(gait::GaitData::read(*iso)),
            "ordinary gait data requires the recovered US SKPX_408.73 executable");
  ::setenv("KOVO_EXE_SHA256", "abc", 1);
  // The malformed setting stays in place for the read below, which passes an explicit nullopt and
  // still succeeds.
  EXPECT_EQ(error_of(gait::GaitData::read(*iso)), "KOVO_EXE_SHA256 must be 64 hexadecimal digits");
  // A digest given by the caller is the one checked, none included.
  EXPECT_TRUE(gait::GaitData::read(*iso, std::nullopt));

  ::unsetenv("KOVO_EXE_SHA256");
  auto structural = gait::GaitData::read(*iso);
  ASSERT_TRUE(structural) << error_of(structural);
  EXPECT_FALSE(structural->digest_checked);
  EXPECT_EQ(structural->executable_digest, gait::sha256(file));
  EXPECT_EQ(gait::digest_log_line(*structural),
            "executable SHA-256 " + hex + " (KOVO_EXE_SHA256 not set: identified by its code)");
}

TEST(GaitData, ReadsTheSupportedDigestFromTheSetting) {
  // The second half repeats the first with upper-case letters. Both cases must parse, and
  // digest_hex must write lower case.
  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
  auto d = gait::parse_digest(hex);
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)[0], 0x00);
  EXPECT_EQ((*d)[15], 0xFF);
  EXPECT_EQ((*d)[31], 0xFF);
  EXPECT_EQ(gait::digest_hex(*d), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  // Among these are one digit too few, one too many, and the right length with a letter that is
  // not hexadecimal.
  for (const std::string& bad : {hex.substr(1), hex + "0", "g" + hex.substr(1), std::string()}) {
    EXPECT_EQ(error_of(gait::parse_digest(bad)), "KOVO_EXE_SHA256 must be 64 hexadecimal digits");
  }
  // SHA-256 of "abc".
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  // The expected digest is written out because the tests above take both sides of their comparison
  // from gait::sha256, where an error in it would cancel out.
  EXPECT_EQ(gait::digest_hex(gait::sha256(abc)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  ::unsetenv("KOVO_EXE_SHA256");
  auto unset = gait::supported_digest_from_env();
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->has_value());
  ::setenv("KOVO_EXE_SHA256", "", 1);
  auto empty = gait::supported_digest_from_env();
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
  ::setenv("KOVO_EXE_SHA256", hex.c_str(), 1);
  auto set = gait::supported_digest_from_env();
  ASSERT_TRUE(set && set->has_value());
  EXPECT_EQ(**set, *d);
  ::setenv("KOVO_EXE_SHA256", "xyz", 1);
  EXPECT_EQ(error_of(gait::supported_digest_from_env()), "KOVO_EXE_SHA256 must be 64 hexadecimal digits");
  ::unsetenv("KOVO_EXE_SHA256");
}

TEST(GaitData, AcceptsADisagreeingDivisionThatReachesNoRecord) {
  Block block;
  // The quotient goes to f6, which no record reads, so the two runs differ in a register but not
  // in their records. Reusing at is harmless because each record loads it again before use.
  block.before[4] =
      fmt::format("        lui     $at, {:#x}\n        mtc1    $at, $f5\n        div.s   $f6, $f5, $f1",
                  kovo_test_gait::float_upper(static_cast<float>(kovo_test_gait::disagreeing_numerator())));
  EXPECT_TRUE(gait::GaitData::from_executable(gait_executable(block)));
}

// One failing variant: change edits a default Block in place, and message is the whole error text
// expected. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct BadBlock {
  const char* name;
  std::function<void(Block&)> change;
  std::string message;
};

// The address is that of the refused instruction itself, which the cases below work out from
// record_start.
std::string at(std::uint32_t address) {
  return fmt::format("unsupported ordinary gait constructor instruction at {:#x}", address);
}

class GaitBlockFailures : public ::testing::TestWithParam<BadBlock> {};

TEST_P(GaitBlockFailures, EndsWithItsMessage) {
  Block block;
  GetParam().change(block);
  EXPECT_EQ(error_of(gait::GaitData::from_executable(gait_executable(block))), GetParam().message);
}

// Expected when the two division choices produce different records, not merely different
// registers.
const std::string kDivisionsDiffer =
    "ordinary gait division choices differ outside the recovered 60 Hz domain";

// Lines in before[n] sit ahead of record n's set-up, so the first inserted word is at
// record_start(n) and the second 4 bytes on; that is where the Branch and CallInADelaySlot cases
// expect their error. In the latter the second jal is the delay slot of the first. For the
// negative zero case, 0x8000 in the upper half is the single -0.0, which must count as zero
// although its bits are not all clear.
INSTANTIATE_TEST_SUITE_P(
    Blocks, GaitBlockFailures,
    ::testing::Values(
        BadBlock{"DivisionReachingARecord",
                 [](Block& b) {
                   // Record 5 gets numerator 64. The exact 64 / 60 lies about 0.53 of a step above
                   // the single below it, so rounding to nearest goes up while cutting goes down,
                   // and the two runs store different distances.
                   b.numerator = [](int n) {
                     return n == 5 ? kovo_test_gait::disagreeing_numerator()
                                   : kovo_test_gait::agreeing_numerator(n);
                   };
                 },
                 kDivisionsDiffer},
        BadBlock{"DivisionByNegativeZero",
                 [](Block& b) { b.before[2] = "        lui     $at, 0x8000\n        mtc1    $at, $f1"; },
                 "ordinary gait constructor divides by zero"},
        BadBlock{"DivisionByZero", [](Block& b) { b.before[0] = "        mtc1    $zero, $f1"; },
                 "ordinary gait constructor divides by zero"},
        BadBlock{"OneCallShort", [](Block& b) { b.calls = 107; },
                 "ordinary gait constructor record count differs"},
        BadBlock{"OneCallTooMany", [](Block& b) { b.calls = 109; },
                 "unsupported ordinary gait constructor call"},
        BadBlock{"RowAPastTheRecords", [](Block& b) { b.row_a = [](int n) { return n == 7 ? 1144 : n; }; },
                 "ordinary gait animation row is out of range"},
        BadBlock{"RowBPastTheRecords", [](Block& b) { b.row_b = [](int n) { return n == 107 ? 1144 : n; }; },
                 "ordinary gait animation row is out of range"},
        BadBlock{"LoadWord", [](Block& b) { b.before[3] = "        lw      $t0, 0($s0)"; },
                 at(record_start(3))},
        BadBlock{
            "Branch",
            [](Block& b) { b.before[0] = "        nop\n        beq     $zero, $zero, 1f\n        nop\n1:"; },
            at(record_start(0) + 4)},
        BadBlock{"StoreBeforeTheEnd", [](Block& b) { b.before[1] = "        sw      $zero, 0($s0)"; },
                 at(record_start(1))},
        BadBlock{"FloatLoadFromElsewhere", [](Block& b) { b.before[1] = "        lwc1    $f1, 0x2C($v0)"; },
                 at(record_start(1))},
        BadBlock{
            "ClosingStoreToAnotherFlag",
            [](Block& b) {
              // The .org pads the block so that the store is its last word, at 0x163E20 + 0x313C =
              // 0x166F5C. Only the store's offset differs from the default closing.
              b.closing =
                  "        addiu   $t4, $zero, 1\n        .org    0x313C\n        sw      $t4, 0x78EC($s5)\n";
            },
            at(0x166F5C)},
        BadBlock{
            "ClosingStoreOfTwo",
            [](Block& b) {
              // The store is the accepted one but t4 holds 2. The error names the store, not the
              // addiu, because the value is judged when it is stored.
              b.closing =
                  "        addiu   $t4, $zero, 2\n        .org    0x313C\n        sw      $t4, 0x78E8($s5)\n";
            },
            at(0x166F5C)},
        BadBlock{"CallInTheLastWord",
                 [](Block& b) { b.closing = "        .org    0x313C\n        jal     0x191410\n"; },
                 "ordinary gait constructor lacks a delay slot"},
        BadBlock{
            "CallInADelaySlot",
            [](Block& b) { b.before[0] = "        jal     0x30FA50\n        jal     0x30FA50\n        nop"; },
            at(record_start(0) + 4)},
        BadBlock{"CallOfAnotherFunction",
                 [](Block& b) { b.before[6] = "        jal     0x30FA58\n        nop"; },
                 "unsupported ordinary gait constructor call"},
        BadBlock{"UndefinedIntegerRead", [](Block& b) { b.before[2] = "        daddu   $t0, $t5, $zero"; },
                 "ordinary gait constructor reads an undefined register"},
        BadBlock{"UndefinedFloatRead", [](Block& b) { b.before[2] = "        mul.s   $f4, $f7, $f1"; },
                 "ordinary gait constructor reads an undefined float"},
        BadBlock{"RecordWithAnUndefinedFloat",
                 [](Block& b) {
                   // Record 0 is used because f14 has not been written before it. In a later
                   // record the register would still hold the previous record's value and nothing
                   // would be undefined.
                   b.replace[0] = Block{}.record(0);
                   // The replacement is as long as the mnemonic, and its # turns the operands into
                   // an assembler comment. The word count, and so every later address, stays the
                   // same.
                   b.replace[0].replace(b.replace[0].find("mov.s"), 5, "nop #");
                 },
                 "ordinary gait record reads an undefined float"},
        BadBlock{"RecordWithAnUndefinedWord",
                 [](Block& b) {
                   // As above, record 0 is the one where t3 has no earlier value to fall back on.
                   b.replace[0] = Block{}.record(0);
                   b.replace[0].replace(b.replace[0].find("addiu   $t3"), 5, "nop #");
                 },
                 "ordinary gait constructor reads an undefined register"},
        BadBlock{"RecordsOutOfSequence", [](Block& b) { b.step_address = false; },
                 "ordinary gait record address sequence differs"},
        BadBlock{"OverflowingProduct",
                 [](Block& b) {
                   // 0x7F7F0000 is a finite single near 3.4e38 whose square exceeds the single
                   // range. No record reads f8, so the error has to come from the multiply itself.
                   b.before[9] =
                       "        lui     $at, 0x7F7F\n        mtc1    $at, $f8\n        mul.s   $f8, $f8, $f8";
                 },
                 "nonfinite ordinary gait arithmetic"}),
    [](const ::testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

TEST(GaitData, RefusesRowsPastTheAnimationRecordsInBothTables) {
  Tables classes;
  // Entries are pairs of row and class, so index 2 * 143 is the row of the last entry, and the
  // check must reach the table's end.
  classes.row_classes[2 * 143] = 1144;
  EXPECT_EQ(error_of(gait::GaitData::from_executable(gait_executable({}, classes))),
            "ordinary gait animation row is out of range");
  // The class word itself is not a row.
  Tables big_class;
  big_class.row_classes[1] = 0xFFFFFFFF;
  EXPECT_TRUE(gait::GaitData::from_executable(gait_executable({}, big_class)));
  Tables rows;
  // The last of the 158 words, again to prove that the whole table is checked.
  rows.rows[157] = 1144;
  EXPECT_EQ(error_of(gait::GaitData::from_executable(gait_executable({}, rows))),
            "ordinary gait animation row is out of range");
}

TEST(GaitData, RefusesAConstructorThatDiffers) {
  kovo_testkit::ElfBuilder b;
  kovo_test_gait::add_gait(b);
  // The return is the eleventh word, at 0x191410 + 4 * 10. It is patched after add_gait has placed
  // the constructor, since the patch must overwrite that copy.
  b.put_u32(0x191438, 0x03E00009);  // the return, now a jalr
  EXPECT_EQ(error_of(gait::GaitData::from_executable(b.build())), "ordinary gait record constructor differs");

  // A constructor cut short at its tenth word: the first missing word is unmapped.
  kovo_testkit::ElfBuilder shortened;
  // The zeroed block consists of nops and makes no calls, yet the error expected is about the
  // constructor, so the constructor must be compared before the missing records are noticed.
  shortened.zero_segment(0x163E20, 0x3140);
  auto code = kovo_test_gait::assembled(kovo_test_gait::kConstructorSource, 0x191410);
  // Forty bytes keep ten words and end the segment just before the return at 0x191438.
  code.resize(40);
  shortened.segment(0x191410, code);
  EXPECT_EQ(error_of(gait::GaitData::from_executable(shortened.build())),
            "gait records: unmapped executable address 0x191438+4");
  EXPECT_EQ(error_of(gait::GaitData::from_executable(std::vector<std::uint8_t>{0x7F, 'E', 'L'})),
            "expected little-endian ELF32 MIPS executable");
}

// ---------------------------------------------------------------------------------------------
// Rounding and single words
// ---------------------------------------------------------------------------------------------

TEST(GaitRounding, CutsTowardZeroOnlyWhenTheNearestLiesFarther) {
  // The expected results are the bits of the single, so that 0.0 and -0.0 stay distinct.
  struct Case {
    double x;
    std::uint32_t nearest;
    std::uint32_t toward_zero;
  };
  const double one_third = 1.0 / 3.0;   // nearest single 0x3EAAAAAB lies above it
  const double two_thirds = 2.0 / 3.0;  // nearest single 0x3F2AAAAB lies above it
  // Negative values are cut to the smaller magnitude: -1/3 goes to 0xBEAAAAAA. The value 1 + 2^-25
  // is a quarter of a step above 1, so both choices give 1. The last two rows are the largest
  // finite single and the smallest subnormal, neither of which may be refused or flushed.
  const Case cases[] = {
      {1.5, 0x3FC00000, 0x3FC00000},
      {0.0, 0, 0},
      {-0.0, 0x80000000, 0x80000000},
      {one_third, 0x3EAAAAAB, 0x3EAAAAAA},
      {-one_third, 0xBEAAAAAB, 0xBEAAAAAA},
      {two_thirds, 0x3F2AAAAB, 0x3F2AAAAA},
      {0.1, 0x3DCCCCCD, 0x3DCCCCCC},
      {1.0 + 0x1p-24 * 0.5, 0x3F800000, 0x3F800000},  // nearest already toward zero
      {3.4028234663852886e38, 0x7F7FFFFF, 0x7F7FFFFF},
      {0x1p-149, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(gait::rounded(gait::Rounding::Nearest, c.x).value(), c.nearest);
    EXPECT_EQ(gait::rounded(gait::Rounding::TowardZero, c.x).value(), c.toward_zero);
  }
  // 1e39 is finite as a double but beyond the single range. Cutting toward zero must refuse it
  // too, not clamp it to 0x7F7FFFFF.
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e39, -1e39}) {
    EXPECT_EQ(error_of(gait::rounded(gait::Rounding::Nearest, bad)), "nonfinite ordinary gait arithmetic");
    EXPECT_EQ(error_of(gait::rounded(gait::Rounding::TowardZero, bad)), "nonfinite ordinary gait arithmetic");
  }
}

TEST(GaitConstructor, ExecutesTheIntegerFormsAndKeepsRegisterZero) {
  gait::Constructor c(gait::Rounding::Nearest);
  ASSERT_TRUE(c.instruction(0x1000, 0x3C08ABCD));  // lui t0, 0xabcd
  ASSERT_TRUE(c.instruction(0x1004, 0x2509FFFF));  // addiu t1, t0, -1
  ASSERT_TRUE(c.instruction(0x1008, 0x352A8001));  // ori t2, t1, 0x8001
  ASSERT_TRUE(c.instruction(0x100C, 0x0140582D));  // daddu t3, t2, zero
  ASSERT_TRUE(c.instruction(0x1010, 0x24000005));  // addiu zero, zero, 5
  ASSERT_TRUE(c.instruction(0x1014, 0x00000000));  // nop
  EXPECT_EQ(c.integer(8).value(), 0xABCD0000u);
  // The immediate 0xFFFF is sign-extended to -1, which borrows from the upper half.
  EXPECT_EQ(c.integer(9).value(), 0xABCCFFFFu);
  // The ori immediate is zero-extended, so its bits are already set here; extending its sign would
  // have given 0xFFFFFFFF.
  EXPECT_EQ(c.integer(10).value(), 0xABCCFFFFu);
  EXPECT_EQ(c.integer(11).value(), 0xABCCFFFFu);
  // The addiu into register zero is accepted, but its 5 is dropped.
  EXPECT_EQ(c.integer(0).value(), 0u);
  // Wrapping add.
  ASSERT_TRUE(c.instruction(0x1018, 0x3C0C7FFF));  // lui t4, 0x7fff
  ASSERT_TRUE(c.instruction(0x101C, 0x358CFFFF));  // ori t4, t4, 0xffff
  ASSERT_TRUE(c.instruction(0x1020, 0x258C0001));  // addiu t4, t4, 1
  EXPECT_EQ(c.integer(12).value(), 0x80000000u);
  // Float moves and the widened read.
  ASSERT_TRUE(c.instruction(0x1024, 0x3C013FC0));  // lui at, 0x3fc0
  ASSERT_TRUE(c.instruction(0x1028, 0x44812000));  // mtc1 at, f4
  ASSERT_TRUE(c.instruction(0x102C, 0x46002146));  // mov.s f5, f4
  // mtc1 copies bits without conversion: 0x3FC00000 is the single 1.5, not an integer turned into
  // a float.
  EXPECT_EQ(c.floating(5).value(), 1.5);
  // Neither register 13 nor f6 has been written, and such a read is an error, not a zero.
  EXPECT_EQ(error_of(c.integer(13)), "ordinary gait constructor reads an undefined register");
  EXPECT_EQ(error_of(c.floating(6)), "ordinary gait constructor reads an undefined float");
  // lui with a non-zero rs field, daddu with rt set, mtc1 with low bits set: not on the list.
  for (std::uint32_t word : {0x3D08ABCDu, 0x0149582Du, 0x44812001u, 0x46042146u}) {
    // Each word is an accepted one from above with a single field changed; the fourth is the mov.s
    // with its unused ft field set. Matching on the opcode alone would let them all through.
    EXPECT_EQ(error_of(c.instruction(0x2000, word)),
              "unsupported ordinary gait constructor instruction at 0x2000");
  }
}

}  // namespace
}  // namespace gait_test

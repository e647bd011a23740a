/*
 * Decodes hand-made animation bytecode one instruction at a time and compares what the decoder
 * reports with values worked out by hand. The tests wrap their bytes in a one-segment executable,
 * open it and decode a single address, so an instruction's length shows as the distance from its
 * address to `next`. A parameterised table covers operand lengths, branch targets and clip
 * indices. Separate tests cover marker and blend payloads, clip names taken from records, and
 * refusals, where the exact error text matters because it carries the address and size of the
 * failed read.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/bytecode.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace script_bytecode_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::Bytecode;
using kovo_testkit::ElfBuilder;
using Bytes = std::vector<std::uint8_t>;

// The literal addresses in the expected error messages, such as 0x1001 for the first operand byte,
// are worked out from this value and must change with it.
constexpr std::uint32_t kAt = 0x1000;

// `code` at 0x1000 in a segment of its own, followed by `slack` zero bytes.
Bytes exe_with(const Bytes& code, std::size_t slack = 0) {
  Bytes data = code;
  data.resize(code.size() + slack);
  return ElfBuilder().segment(kAt, data).build();
}

// An error from opening the file is passed on unchanged, so a badly built file shows up with its
// header message. The executable is gone on return and `file` is often a temporary, so the tests
// rely on the instruction holding its own data.
Result<scripts::Instruction> decode_at(const Bytes& file,
                                       std::span<const scripts::AnimationRecord> records = {},
                                       std::uint32_t at = kAt) {
  auto exe = scripts::Executable::make(file);
  if (!exe) return tl::unexpected(exe.error());
  return scripts::decode(*exe, records, at);
}

// A success turns into fixed text, so code that decodes against expectation fails as a readable
// string mismatch, and `error()` is not called on a result that has none.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytecode b;
  for (std::uint32_t w : ws) b.word(w);
  return b;
}

// `a` is taken by value, so the append works on a private copy and `x = cat(x, y)` is well
// defined.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Conversion to unsigned is modulo 2^32, so -7 becomes 0xFFFFFFF9, the bit pattern of the signed
// operand word.
constexpr std::uint32_t neg(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// ---------------------------------------------------------------------------------------------
// Operand lengths and what each opcode records
// ---------------------------------------------------------------------------------------------

struct OpcodeCase {
  // Doubles as the suffix of the test's name, so it has to be unique and made of letters, digits
  // and underscores.
  std::string name;
  // Starts with the opcode and must not be empty, since the test reads `code[0]`.
  Bytes code;
  std::uint32_t length;  // operand bytes after the opcode
  std::vector<std::uint32_t> targets;
  std::vector<std::uint32_t> clips;
  // Conditional branches have a target and still fall through; the jumps and the two-way branch
  // have targets and do not.
  bool falls_through;
};

class OpcodeTable : public testing::TestWithParam<OpcodeCase> {};

TEST_P(OpcodeTable, DecodesOperandLengthTargetsAndClips) {
  const OpcodeCase& c = GetParam();
  // Zero slack after the code: every operand must fit the bytes given.
  auto ins = decode_at(exe_with(c.code, 0));
  ASSERT_TRUE(ins) << ins.error().message();
  EXPECT_EQ(ins->opcode, c.code[0]);
  // One opcode byte plus the operands: the word jump at 0x1000, with four operand bytes, must give
  // 0x1005.
  EXPECT_EQ(ins->next, kAt + 1 + c.length);
  EXPECT_EQ(ins->targets, c.targets);
  // Only the indices are compared, because the table decodes without records and so has no names
  // to expect.
  std::vector<std::uint32_t> clips;
  for (const auto& clip : ins->clips) clips.push_back(clip.index);
  EXPECT_EQ(clips, c.clips);
  EXPECT_EQ(ins->falls_through, c.falls_through);
}

std::vector<OpcodeCase> opcode_cases() {
  // Words 0 to 127 are taken as indices, then 1144 ends the list and is recorded as the target:
  // 129 words of 4 bytes make the expected 516 operand bytes.
  Bytes test128 = {0x98};
  for (std::uint32_t i = 0; i < 128; ++i) test128 = cat(test128, words({i}));
  test128 = cat(test128, words({1144}));
  // For 0x89, the words -7, -8, 40, 41 are all consumed: -8 announces two clips, giving 16 bytes.
  // A plain blend takes 9 operand bytes and a modifier adds 5, its own byte and a clip word, so
  // two make 19. With 0xF8 before 0xF2 only the first counts as a modifier, hence 14. In the
  // moves, a leading 0xEE or a trailing 0xEF adds one byte, but 0xEF in the count's place is plain
  // data. The short jump's 0xFC is -4 from the next instruction: 0x1002 - 4 = 0xFFE.
  std::vector<OpcodeCase> cases = {
      {"Nop00", {0x00}, 0, {}, {}, true},
      {"Step7F", {0x7F}, 0, {}, {}, true},
      {"Nop80", {0x80}, 0, {}, {}, true},
      {"EndStops", {0x81}, 0, {}, {}, false},
      {"JumpTakesWordTarget", cat({0x82}, words({0x2000})), 4, {0x2000}, {}, false},
      {"Marker", cat({0x83}, words({5, 1, 2, 3})), 16, {}, {}, true},
      {"ConditionalBranchTargetAtSeventeen",
       cat({0x85}, words({20, 0, 0, 0, 0x1234})),
       20,
       {0x1234},
       {},
       true},
      {"TwoWayBranchInOrder",
       cat({0x87}, words({9, 9, 9, 9, 0x1111, 0x2222})),
       24,
       {0x1111, 0x2222},
       {},
       false},
      {"AnimationSetPlain", cat({0x89}, words({12})), 4, {}, {12}, true},
      {"AnimationSetMinus7ThenPlain", cat({0x89}, words({neg(-7), 33})), 8, {}, {33}, true},
      {"AnimationSetMinus7ThenMinus8ReadsFourWords",
       cat({0x89}, words({neg(-7), neg(-8), 40, 41})),
       16,
       {},
       {40, 41},
       true},
      {"AnimationSetMinus14ReadsThreeWords", cat({0x89}, words({neg(-14), 50, 51})), 12, {}, {50, 51}, true},
      {"ShortForm8A", {0x8A, 0x7F}, 1, {}, {}, true},
      {"LongForm8A", {0x8A, 0x80, 0, 0}, 3, {}, {}, true},
      {"RelativeMove", {0x8D, 0x05, 0x03}, 2, {}, {}, true},
      {"AbsoluteMove", {0x8D, 0xEE, 0x05, 0x03}, 3, {}, {}, true},
      {"RelativeMoveWithTrailer", {0x8D, 0x05, 0x03, 0xEF}, 3, {}, {}, true},
      {"AbsoluteMoveWithTrailer", {0x8D, 0xEE, 0x05, 0x03, 0xEF}, 4, {}, {}, true},
      {"RelativeMoveWithEfCountHasNoTrailer", {0x8D, 0x05, 0xEF, 0x00}, 2, {}, {}, true},
      {"AbsoluteMoveWithEfCountHasNoTrailer", {0x8D, 0xEE, 0x05, 0xEF, 0x00}, 3, {}, {}, true},
      {"BlendWithoutModifiers", Bytecode().blend(7, 3, 4), 9, {}, {7}, true},
      {"BlendWithTwoModifiers", Bytecode().blend(7, 0, 2, {{0xF2, 8}, {0xF8, 9}}), 19, {}, {7, 8, 9}, true},
      {"BlendTakesModifiersOnlyInFixedOrder",
       cat({0x8E, 0xF8, 0xF2}, cat(words({0, 5}), words({6}))),
       14,
       {},
       {5, 6},
       true},
      {"TestPlain", {0x93, 0x00, 0x00}, 2, {}, {}, true},
      {"TestF1Prefix", {0x94, 0xF1, 0x00, 0x00}, 3, {}, {}, true},
      {"TestF1PrefixLongKind", {0x95, 0xF1, 0xEC, 0x00, 0x00}, 4, {}, {}, true},
      {"TestLongKind", {0x93, 0xF7, 0x00, 0x00}, 3, {}, {}, true},
      {"AnimationTestOneIndex", cat({0x99}, words({3, 0x447000})), 8, {0x447000}, {}, true},
      {"AnimationTest128IndicesDecodes", test128, 516, {1144}, {}, true},
      {"ShortJumpBackward", {0x9A, 0xFC}, 1, {kAt + 2 - 4}, {}, false},
      {"Op9eHigh", Bytes(11, 0x9E), 10, {}, {}, true},  // T = 0x9E >= 0x80
      {"Op9eLow", cat({0x9E, 0x10}, Bytes(16, 0)), 17, {}, {}, true},
      {"Op9eBothPrefixes", cat({0x9E, 0x83, 0x84, 0x90}, Bytes(9, 0)), 12, {}, {}, true},
      {"OpA5Short", {0xA5, 0x00, 0x00}, 2, {}, {}, true},
      {"OpA5Long", {0xA5, 0xEE, 0x00, 0x00}, 3, {}, {}, true},
      {"OpA9Ef", cat({0xA9, 0xEF}, Bytes(9, 0)), 10, {}, {}, true},
      {"OpA9Ec", cat({0xA9, 0xEC}, Bytes(17, 0)), 18, {}, {}, true},
      {"OpA9Other", cat({0xA9, 0x00}, Bytes(16, 0)), 17, {}, {}, true},
      {"OpA1", cat({0xA1}, Bytes(13, 0)), 13, {}, {}, true},
      {"OpA8", cat({0xA8}, Bytes(9, 0)), 9, {}, {}, true},
      {"OpAE", cat({0xAE}, Bytes(4, 0)), 4, {}, {}, true},
      {"ConditionalBranch84TargetAtSeventeen",
       cat({0x84}, words({28, 0, 0, 0, 0x4321})),
       20,
       {0x4321},
       {},
       true},
  };
  // Every other opcode of a fixed operand length that records nothing, from the opcode table:
  // its operand bytes are zeros, and the segment ends right after them.
  struct Fixed {
    std::uint8_t opcode;
    std::uint32_t length;
  };
  // One row shape serves this list because its opcodes have no targets or clips and fall through;
  // an opcode that does more needs a full row in the table above.
  const Fixed fixed[] = {{0x01, 0}, {0x40, 0}, {0x7E, 0}, {0x86, 4}, {0x88, 0},  {0x8B, 1}, {0x8C, 4},
                         {0x8F, 0}, {0x90, 0}, {0x91, 4}, {0x92, 3}, {0x96, 0},  {0x97, 0}, {0x9B, 4},
                         {0x9C, 4}, {0x9D, 3}, {0x9F, 4}, {0xA0, 4}, {0xA2, 4},  {0xA3, 1}, {0xA4, 4},
                         {0xA6, 3}, {0xA7, 0}, {0xAA, 4}, {0xAB, 4}, {0xAC, 13}, {0xAD, 3}};
  for (const Fixed& f : fixed) {
    // Opcode 0x86 becomes the case Fixed86 with five bytes of code and must end at 0x1005. The
    // names stay distinct as long as an opcode is listed once.
    cases.push_back(
        {fmt::format("Fixed{:02X}", f.opcode), cat({f.opcode}, Bytes(f.length, 0)), f.length, {}, {}, true});
  }
  return cases;
}

// Without the name function the cases would be numbered, and a failure would not tell which opcode
// it concerns.
INSTANTIATE_TEST_SUITE_P(Decode, OpcodeTable, testing::ValuesIn(opcode_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, MarkerCarriesIdAndVectorWords) {
  // 0x3F800000 is the bit pattern of the float 1.0: the vector words come back as raw bits, not
  // converted.
  auto ins = decode_at(exe_with(Bytecode().marker(47, {0x3F800000, 2, 3})));
  ASSERT_TRUE(ins) << ins.error().message();
  EXPECT_EQ(ins->marker, 47u);
  EXPECT_EQ(ins->vector, (std::array<std::uint32_t, 3>{0x3F800000, 2, 3}));
}

TEST(Decode, BlendRecordsModifiersFadeFrameAndAddress) {
  // Frame -2 checks that the sign survives. 0xF8 before 0xF3 is an order the decoder accepts, and
  // the modifiers are reported as stored.
  auto ins = decode_at(exe_with(Bytecode().blend(7, -2, 6, {{0xF8, 9}, {0xF3, 10}})));
  ASSERT_TRUE(ins) << ins.error().message();
  ASSERT_TRUE(ins->blend);
  EXPECT_EQ(ins->blend->modifiers, (std::vector<std::uint8_t>{0xF8, 0xF3}));
  EXPECT_EQ(ins->blend->fade, 6);
  EXPECT_EQ(ins->blend->frame, -2);
  // The address of the opcode itself, not of its first operand.
  EXPECT_EQ(ins->blend->address, kAt);
  EXPECT_EQ(ins->blend->clips, ins->clips);
}

TEST(Decode, ClipTargetsTakeNamesAndLinksFromTheRecords) {
  // Only record 5 gets a name and the flag; the others stay default-made, which counts as unnamed.
  std::vector<scripts::AnimationRecord> records(1144);
  records[5] = {"dunk_a", true};
  const Bytes file = exe_with(cat({0x89}, words({neg(-8), 5, 6})));
  auto named = decode_at(file, records);
  ASSERT_TRUE(named) << named.error().message();
  ASSERT_EQ(named->clips.size(), 2u);
  EXPECT_EQ(named->clips[0], (scripts::ClipTarget{"dunk_a", 5, true}));
  EXPECT_EQ(named->clips[1], (scripts::ClipTarget{std::nullopt, 6, false}));  // unnamed record

  // The keep value must come back as it is and unnamed, even with records at hand.
  auto keep = decode_at(exe_with(Bytecode().blend(scripts::kKeepAnimation, 0, 0)), records);
  ASSERT_TRUE(keep);
  EXPECT_EQ(keep->clips[0], (scripts::ClipTarget{std::nullopt, scripts::kKeepAnimation, false}));

  auto without = decode_at(file);  // no records: no names
  ASSERT_TRUE(without);
  EXPECT_EQ(without->clips[0], (scripts::ClipTarget{std::nullopt, 5, false}));
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

struct BadCode {
  const char* name;
  Bytes code;
  std::string message;
};

TEST(Decode, RefusesBadInstructionsWithTheirMessage) {
  // One index more than the longest list in the table above. The ending word 1144 is present and
  // mapped, so the refusal comes from the count, not from running out of bytes.
  Bytes test129 = {0x98};
  for (std::uint32_t i = 0; i < 129; ++i) test129 = cat(test129, words({i}));
  test129 = cat(test129, words({1144}));
  const BadCode cases[] = {
      {"IllegalOpcodeAF", {0xAF}, "illegal animation opcode 0xaf at 0x1000"},
      {"IllegalOpcodeFF", {0xFF}, "illegal animation opcode 0xff at 0x1000"},
      {"AnimationTestWith129Indices", test129, "unterminated animation-test operand"},
      // The jump's target word is cut by the segment's end: that word is reported.
      {"OperandWordPastSegment", {0x82, 0x00, 0x10}, "unmapped executable address 0x1001+4"},
      // 0x86 reads nothing of its four operand bytes: the whole range is reported.
      {"OperandRangePastSegment", {0x86, 0x00}, "unmapped executable address 0x1001+4"},
      {"BlendModifierByteUnmapped", {0x8E}, "unmapped executable address 0x1001+1"},
  };
  for (const BadCode& c : cases) {
    // The cases share one expectation, so the trace is what tells a failing one apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(decode_at(exe_with(c.code))), c.message);
  }
}

TEST(Decode, RefusesUnmappedOpcodeAndAddressOverflow) {
  EXPECT_EQ(error_of(decode_at(exe_with({0x00}), {}, 0x5000)), "unmapped executable address 0x5000+1");
  // A segment reaching the top of the address space: an operand past 0xffffffff overflows.
  // (The segment's file bytes run on past the top: the range is mapped, its end is not an address.)
  const Bytes top = ElfBuilder().segment(0xFFFFFFF0, Bytes(32, 0x86)).build();
  // Opcode 0x86 at 0xFFFFFFFE has four operand bytes from 0xFFFFFFFF on, which end at 0x100000003
  // and so beyond 32 bits.
  EXPECT_EQ(error_of(decode_at(top, {}, 0xFFFFFFFE)), "script address overflow");
  const Bytes end_at_top = ElfBuilder().segment(0xFFFFFFF0, Bytes(16, 0x00)).build();
  // There is no operand here, but the address after the opcode would be 0x100000000, so the
  // instruction has no valid `next`.
  EXPECT_EQ(error_of(decode_at(end_at_top, {}, 0xFFFFFFFF)), "script address overflow");
}

TEST(Decode, ZeroLengthOperandAtSegmentEndDecodes) {
  // 0x81 is the segment's last byte, so its empty operand range starts at 0x1002, the segment's
  // end. A check that wanted a mapped byte there would refuse a script that ends with its segment.
  auto ins = decode_at(exe_with({0x00, 0x81}), {}, kAt + 1);
  ASSERT_TRUE(ins) << ins.error().message();
  EXPECT_EQ(ins->next, kAt + 2);
  EXPECT_FALSE(ins->falls_through);
}

}  // namespace
}  // namespace script_bytecode_test

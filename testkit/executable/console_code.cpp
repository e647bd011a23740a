/*
 * Assembles small MIPS routines from instruction words and places them, with their tables, in an
 * ElfBuilder. Both public builders follow one pattern: collect the words in a vector, add a zeroed
 * segment of fixed size, then write the words at their address. The calls they emit all jump to
 * the constructor address, whose code is written by add_gait_code.
 */
#include "testkit/executable/console_code.hpp"

#include <bit>
#include <cmath>

#include "testkit/executable/mips_writer.hpp"

namespace kovo_testkit {

namespace {

using namespace mips;

constexpr std::uint32_t kConstructor = 0x191410;
constexpr std::uint32_t kGaitBlock = 0x163E20;
constexpr std::uint32_t kGaitBlockSize = 0x3140;
constexpr std::uint32_t kReadyStore = 0x313C;  // the block's last word, from its start
constexpr std::uint32_t kFrameRateFunction = 0x30FA50;
constexpr std::uint32_t kRowTable = 0x3D9290;
constexpr std::uint32_t kRowClasses = 0x43F0E8;
constexpr std::uint32_t kLoopSegment = 0x32C000;
constexpr std::uint32_t kLoopCode = 0x32C124;
constexpr std::uint32_t kLoopCodeEnd = 0x32F0C0;

// What a single lui can load of a float. The kept half has 7 stored mantissa bits, so whole
// numbers below 256 survive exactly: 90.0 is 0x42B40000 and gives 0x42B4.
std::uint16_t upper_half(float v) {
  return static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(v) >> 16);
}

// Rounding to nearest matches rounding toward zero exactly when it did not move away from zero. 90
// / 60 = 1.5 is exact, so 90 passes.
bool roundings_agree(int c) {
  const double q = c / 60.0;
  return std::fabs(static_cast<double>(static_cast<float>(q))) <= std::fabs(q);
}

void put_code(ElfBuilder& b, std::uint32_t address, const std::vector<std::uint32_t>& words) {
  b.put_words(address, words);
}

}  // namespace

// Searches upward from 61 + n for a number both roundings accept; n = 29 starts at 90 and returns
// it at once.
int agreeing_numerator(int n) {
  int c = 61 + n;
  while (!roundings_agree(c)) ++c;
  return c;
}

void add_gait_code(ElfBuilder& b, std::span<const GaitCall> calls, std::span<const std::uint32_t> rows,
                   std::span<const std::pair<std::uint32_t, std::uint32_t>> row_classes) {
  b.zero_segment(kConstructor, 12 * 4);
  put_code(b, kConstructor,
           {sw(a1, 0, a0), daddu(v0, a0, zero), sw(a2, 4, a0), sw(a3, 8, a0), sw(t0, 12, a0), sw(t1, 16, a0),
            sw(t2, 20, a0), swc1(12, 24, a0), swc1(13, 28, a0), swc1(14, 32, a0), jr(ra), sw(t3, 36, a0)});

  // The nop fills the delay slot of the jal. addiu sign-extends its immediate, so the address
  // 0x4B8790 is built as 0x4C0000 - 0x7870. Only the upper half of f3 is loaded, which makes it
  // 0.099609375.
  std::vector<std::uint32_t> block = {
      jal(kFrameRateFunction), nop(),           lwc1(1, 0x28, v0), lui(s0, 0x004C),
      addiu(s0, s0, -0x7870),  lui(at, 0x3DCC), mtc1(at, 3)};
  // ori zero-extends, so the two halves join without a carry correction. Both instructions are
  // emitted even when a half is zero, which keeps the length of a call constant.
  const auto word = [&](Reg reg, std::uint32_t v) {
    block.insert(block.end(), {lui(reg, static_cast<std::uint16_t>(v >> 16)),
                               ori(reg, reg, static_cast<std::uint16_t>(v & 0xFFFF))});
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const GaitCall& c = calls[i];
    const auto n = static_cast<std::uint16_t>(i);
    if (c.values) {
      const GaitValues& v = *c.values;
      block.insert(block.end(), {lui(a1, 0x0047), ori(a1, a1, static_cast<std::uint16_t>(16 * n)),
                                 addiu(a2, zero, static_cast<std::int16_t>(c.row_a)),
                                 addiu(a3, zero, static_cast<std::int16_t>(c.row_b))});
      word(t0, v.category);
      word(t1, static_cast<std::uint32_t>(v.identity));
      word(t2, static_cast<std::uint32_t>(v.handles));
      word(t3, v.flags);
      for (const auto& [reg, value] :
           {std::pair{12, v.stride}, std::pair{13, v.low}, std::pair{14, v.high}}) {
        word(at, std::bit_cast<std::uint32_t>(value));
        block.push_back(mtc1(at, static_cast<std::uint32_t>(reg)));
      }
      // The daddu sits in the delay slot, so a0 receives the record address before the constructor
      // runs; s0 advances after it returns.
      block.insert(block.end(), {jal(kConstructor), daddu(a0, s0, zero), addiu(s0, s0, 40)});
      continue;
    }
    // t1 is loaded with ori because addiu would sign-extend 0x8000 | n into a negative number. For
    // numerator 90, f12 becomes 1.5 and f13 0.1494140625.
    block.insert(
        block.end(),
        {lui(a1, 0x0047), ori(a1, a1, static_cast<std::uint16_t>(16 * n)),
         addiu(a2, zero, static_cast<std::int16_t>(c.row_a)),
         addiu(a3, zero, static_cast<std::int16_t>(c.row_b)), addiu(t0, zero, static_cast<std::int16_t>(n)),
         ori(t1, zero, static_cast<std::uint16_t>(0x8000 | n)),
         lui(t2, static_cast<std::uint16_t>(0x1234 + n)), addiu(t3, zero, static_cast<std::int16_t>(-1 - n)),
         lui(at, upper_half(static_cast<float>(c.numerator))), mtc1(at, 0), div_s(12, 0, 1), mul_s(13, 12, 3),
         mov_s(14, 0), jal(kConstructor), daddu(a0, s0, zero), addiu(s0, s0, 40)});
  }
  block.push_back(addiu(t4, zero, 1));
  // Pads with nops so that the store lands on the block's last word. Setup, calls and the addiu
  // above must fit in 3151 words: 108 calls with given values, at 24 words each, take 2600.
  block.resize(kReadyStore / 4, nop());
  block.push_back(sw(t4, 0x78E8, s5));
  b.zero_segment(kGaitBlock, kGaitBlockSize);
  put_code(b, kGaitBlock, block);

  b.put_words(kRowTable, rows);
  std::vector<std::uint32_t> classes;
  for (const auto& [row, class_] : row_classes) classes.insert(classes.end(), {row, class_});
  b.put_words(kRowClasses, classes);
}

void add_staged_loop_code(ElfBuilder& b, std::span<const StagedLoopCall> calls) {
  std::vector<std::uint32_t> code;
  for (const StagedLoopCall& c : calls) {
    code.insert(code.end(), {addiu(a2, zero, static_cast<std::int16_t>(c.row_a)),
                             addiu(a3, zero, static_cast<std::int16_t>(c.row_b)),
                             lui(at, upper_half(c.distance)), mtc1(at, 12), jal(kConstructor), nop()});
  }
  // The segment starts 0x124 bytes before the code, and those bytes stay zero. Each call takes 24
  // bytes, so 507 fit before put_words throws.
  b.zero_segment(kLoopSegment, kLoopCodeEnd - kLoopSegment);
  put_code(b, kLoopCode, code);
}

}  // namespace kovo_testkit

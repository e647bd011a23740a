// The constructor code of the console executable that the disc readers run or scan, written as
// MIPS words at the console's addresses:
//
//   0x191410             the record constructor (12 words): a1..t2 to a0+0..20, f12..f14 to
//                        a0+24..32, t3 to a0+36 in the return's delay slot
//   0x163E20..0x166F5F   the gait block: the frame rate 60.0 loaded into f1, s0 the first
//                        record (0x4B8790) and f3 = 0.1; per call, the program 0x470000 + 16n,
//                        the two animation rows, t0 n, t1 0x8000 | n, t2 (0x1234 + n) << 16,
//                        t3 -1 - n, f14 the numerator, f12 numerator / 60 and f13 f12 x f3, then
//                        s0 moves on by 40 (a call with its values given loads them as they are);
//                        the block's last word raises the "gaits ready" flag
//   0x32C124..0x32F0BF   the staged loop constructors: rows in a2 and a3, the root distance in
//                        f12, one call each
//   0x3D9290, 0x43F0E8   the gait row table (158 rows) and row classes (144 x {row, class})
//
// Numerators are whole numbers below 256 whose quotient by 60 rounds the same way to nearest
// and toward zero, as the reader requires of the console's own block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "testkit/executable/elf_writer.hpp"

namespace kovo_testkit {

// A gait record's fields written as they are: lui/ori into t0..t3 and, through at and mtc1, the
// floats' bits into f12..f14, in place of the numerator's arithmetic.
struct GaitValues {
  std::uint32_t category = 0;  // t0
  std::int32_t identity = 0;   // t1
  std::int32_t handles = 0;    // t2
  std::uint32_t flags = 0;     // t3
  float stride = 0;            // f12
  float low = 0;               // f13
  float high = 0;              // f14
};

struct GaitCall {
  std::uint16_t row_a = 0;
  std::uint16_t row_b = 0;
  int numerator = 90;
  std::optional<GaitValues> values{};  // when set, these and no numerator
};

struct StagedLoopCall {
  std::uint16_t row_a = 0;
  std::uint16_t row_b = 0;
  float distance = 1;  // its upper 16 bits only are written
};

// The n-th whole number from 61 on whose quotient by 60 both roundings agree on.
[[nodiscard]] int agreeing_numerator(int n);

// The record constructor, the gait block of `calls` (108 for the console's) and the two row
// tables. The tables' addresses must lie in segments the builder already has (those of
// ScriptsExeBuilder do); the code gets segments of its own.
void add_gait_code(ElfBuilder& b, std::span<const GaitCall> calls, std::span<const std::uint32_t> rows,
                   std::span<const std::pair<std::uint32_t, std::uint32_t>> row_classes);
// The staged loop constructor calls (108 for the console's), in a segment of their own.
void add_staged_loop_code(ElfBuilder& b, std::span<const StagedLoopCall> calls);

}  // namespace kovo_testkit

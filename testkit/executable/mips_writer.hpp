// MIPS words for the console executables the tests build: the few instructions of the code the
// disc readers interpret or scan (the gait constructors, the staged loop constructors), encoded
// as the console's assembler writes them, with its register numbers.
//
//   using namespace kovo_testkit::mips;
//   std::vector<std::uint32_t> code = {lui(at, 0x3F80), mtc1(at, 12), jal(0x191410), nop()};
#pragma once

#include <cstdint>

namespace kovo_testkit::mips {

enum Reg : std::uint32_t {
  zero = 0,
  at = 1,
  v0 = 2,
  a0 = 4,
  a1 = 5,
  a2 = 6,
  a3 = 7,
  t0 = 8,
  t1 = 9,
  t2 = 10,
  t3 = 11,
  t4 = 12,
  s0 = 16,
  s5 = 21,
  ra = 31,
};

[[nodiscard]] std::uint32_t nop();
[[nodiscard]] std::uint32_t lui(Reg rt, std::uint16_t upper);
[[nodiscard]] std::uint32_t ori(Reg rt, Reg rs, std::uint16_t value);
[[nodiscard]] std::uint32_t addiu(Reg rt, Reg rs, std::int16_t value);
[[nodiscard]] std::uint32_t daddu(Reg rd, Reg rs, Reg rt);
[[nodiscard]] std::uint32_t sw(Reg rt, std::int16_t offset, Reg base);
[[nodiscard]] std::uint32_t jr(Reg rs);
// A call of the function at `target` (in the same 256 MiB region).
[[nodiscard]] std::uint32_t jal(std::uint32_t target);
// Floating point: registers f0 to f31 by number.
[[nodiscard]] std::uint32_t lwc1(std::uint32_t ft, std::int16_t offset, Reg base);
[[nodiscard]] std::uint32_t swc1(std::uint32_t ft, std::int16_t offset, Reg base);
[[nodiscard]] std::uint32_t mtc1(Reg rt, std::uint32_t fs);
[[nodiscard]] std::uint32_t mul_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft);
[[nodiscard]] std::uint32_t div_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft);
[[nodiscard]] std::uint32_t mov_s(std::uint32_t fd, std::uint32_t fs);

}  // namespace kovo_testkit::mips

/*
 * Encodes single MIPS instructions as 32-bit words. The public functions take operands in assembly
 * order and pass them to a few helpers that shift each into its bit field. Nothing is
 * range-checked beyond the parameter types.
 */
#include "testkit/executable/mips_writer.hpp"

namespace kovo_testkit::mips {

namespace {

// The 16-bit immediate cannot spill into the register fields: lui of 0x1234 into register 8 gives
// 0x3C081234.
std::uint32_t immediate(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint16_t imm) {
  return (op << 26) | (rs << 21) | (rt << 16) | imm;
}

// Primary opcode 0; the low bits select the operation.
std::uint32_t special(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t funct) {
  return (rs << 21) | (rt << 16) | (rd << 11) | funct;
}

// Single-precision arithmetic of coprocessor 1.
std::uint32_t single(std::uint32_t ft, std::uint32_t fs, std::uint32_t fd, std::uint32_t funct) {
  // 0x10 is the single-precision format field. div_s(12, 0, 1) gives 0x46010303.
  return (0x11u << 26) | (0x10u << 21) | (ft << 16) | (fs << 11) | (fd << 6) | funct;
}

// Widening a negative value directly would set the upper 16 bits and overwrite the opcode and
// registers; -1 becomes 0xFFFF here.
std::uint16_t bits(std::int16_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

std::uint32_t nop() { return 0; }
std::uint32_t lui(Reg rt, std::uint16_t upper) { return immediate(0x0F, 0, rt, upper); }
std::uint32_t ori(Reg rt, Reg rs, std::uint16_t value) { return immediate(0x0D, rs, rt, value); }
std::uint32_t addiu(Reg rt, Reg rs, std::int16_t value) { return immediate(0x09, rs, rt, bits(value)); }
std::uint32_t daddu(Reg rd, Reg rs, Reg rt) { return special(rs, rt, rd, 0x2D); }
std::uint32_t sw(Reg rt, std::int16_t offset, Reg base) { return immediate(0x2B, base, rt, bits(offset)); }
std::uint32_t jr(Reg rs) { return special(rs, 0, 0, 0x08); }
// Stores the word address: 0x191410 becomes 0x0C064504. The top four address bits come from the
// delay slot's address, so caller and target must share a 256 MiB region.
std::uint32_t jal(std::uint32_t target) { return (0x03u << 26) | ((target >> 2) & 0x03FFFFFF); }
std::uint32_t lwc1(std::uint32_t ft, std::int16_t offset, Reg base) {
  return immediate(0x31, base, ft, bits(offset));
}
std::uint32_t swc1(std::uint32_t ft, std::int16_t offset, Reg base) {
  return immediate(0x39, base, ft, bits(offset));
}
// Copies raw bits without converting them. The source register comes first, unlike the arithmetic
// below.
std::uint32_t mtc1(Reg rt, std::uint32_t fs) {
  return (0x11u << 26) | (0x04u << 21) | (rt << 16) | (fs << 11);
}
std::uint32_t mul_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft) { return single(ft, fs, fd, 0x02); }
std::uint32_t div_s(std::uint32_t fd, std::uint32_t fs, std::uint32_t ft) { return single(ft, fs, fd, 0x03); }
std::uint32_t mov_s(std::uint32_t fd, std::uint32_t fs) { return single(0, fs, fd, 0x06); }

}  // namespace kovo_testkit::mips

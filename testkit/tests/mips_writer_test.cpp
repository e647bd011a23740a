// The MIPS words the test kit writes are the cross assembler's for the same instructions.
#include "testkit/executable/mips_writer.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/tests/mips_assembler.hpp"

#include <gtest/gtest.h>

namespace mips_writer_test {
namespace {

using namespace kovo_testkit::mips;

TEST(MipsWriter, WritesTheAssemblersWordsForEveryInstruction) {
  // A jal word holds only the target's low 28 bits divided by four, and the top four come from the
  // address of the jump itself. With the code at 0x163E20 those top bits are zero, as they are in
  // both targets, so each target can be reached: 0x191410 becomes the word 0x0C064504.
  const std::uint32_t at_address = 0x163E20;
  const std::string source = R"(
        nop
        lui     $at, 0x3DCC
        ori     $a1, $a1, 0x1f0
        addiu   $s0, $s0, -0x7870
        addiu   $t3, $zero, -108
        daddu   $v0, $a0, $zero
        sw      $t4, 0x78E8($s5)
        sw      $a1, 0($a0)
        jr      $ra
        jal     0x191410
        jal     0x30FA50
        lwc1    $f1, 0x28($v0)
        swc1    $f14, 32($a0)
        mtc1    $at, $f12
        mul.s   $f13, $f12, $f3
        div.s   $f12, $f0, $f1
        mov.s   $f14, $f0
)";
  // The order must match the source text line for line, because words are compared by position.
  // Floating point registers are passed as plain numbers, and loads and stores take register,
  // offset, base.
  const std::vector<std::uint32_t> ours = {nop(),
                                           lui(at, 0x3DCC),
                                           ori(a1, a1, 0x1F0),
                                           addiu(s0, s0, -0x7870),
                                           addiu(t3, zero, -108),
                                           daddu(v0, a0, zero),
                                           sw(t4, 0x78E8, s5),
                                           sw(a1, 0, a0),
                                           jr(ra),
                                           jal(0x191410),
                                           jal(0x30FA50),
                                           lwc1(1, 0x28, v0),
                                           swc1(14, 32, a0),
                                           mtc1(at, 12),
                                           mul_s(13, 12, 3),
                                           div_s(12, 0, 1),
                                           mov_s(14, 0)};
  const auto assembled = kovo_test_mips::assemble(source, at_address);
  // The linker pads the section to 16 bytes.
  ASSERT_GE(assembled.text.size(), 4 * ours.size()) << assembled.log;
  // Just our 17 words, 68 bytes, are compared; the padding behind them is ignored.
  for (std::size_t i = 0; i < ours.size(); ++i) {
    std::uint32_t word = 0;
    // The bytes are little-endian, so the word is built from byte 3 down to byte 0: 04 45 06 0C
    // gives 0x0C064504.
    for (int k = 3; k >= 0; --k) word = (word << 8) | assembled.text[4 * i + static_cast<std::size_t>(k)];
    EXPECT_EQ(ours[i], word) << "instruction " << i;
  }
}

}  // namespace
}  // namespace mips_writer_test

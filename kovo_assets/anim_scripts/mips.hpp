// The fields of one instruction word of the console's MIPS processor, as the readers that follow
// the executable's own constructor code (the gaits, the staged loops) take them apart.
//
//   bits   31..26  25..21  20..16  15..11  10..6  5..0    15..0      25..0
//   field  op      rs      rt      rd      sa     funct   immediate  jump target (words)
//
// A floating-point instruction (op 17) names its registers fs, ft and fd in rd, rt and sa.
#pragma once

#include <cstdint>

namespace kovo_assets::mips {

struct Fields {
  std::uint32_t op = 0;
  std::uint32_t rs = 0;
  std::uint32_t rt = 0;
  std::uint32_t rd = 0;
  std::uint32_t sa = 0;
  std::uint32_t funct = 0;
  std::uint32_t immediate = 0;
  std::uint32_t offset = 0;  // the immediate sign-extended, as an addition or an address takes it
  std::uint32_t target = 0;  // a jump's word index within its 256 MiB region
};

[[nodiscard]] constexpr Fields fields(std::uint32_t word) {
  return Fields{
      word >> 26,
      (word >> 21) & 31,
      (word >> 16) & 31,
      (word >> 11) & 31,
      (word >> 6) & 31,
      word & 63,
      word & 0xFFFF,
      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word & 0xFFFF))),
      word & 0x03FFFFFF};
}

}  // namespace kovo_assets::mips

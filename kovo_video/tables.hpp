// Code tables of the MPEG-2 video decoder: direct lookup tables for the prefix codes of the
// standard's tables B-1 to B-4, B-9, B-10 and B-12 to B-15 (sign bits left off where the standard
// appends one), the run and level of every DCT coefficient index, the two scan orders, the default
// intra quantiser matrix and the non-linear quantiser scale.
//
// A lookup table peeks `code_bits` bits (the longest code) and indexes its entries with them; an
// entry of length 0 is a bit pattern that starts no code of the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kovo_video::tables {

struct Entry {
  std::uint16_t value = 0;
  std::uint8_t length = 0;  // 0: no code covers this index
};

// One code of a list: the code right-aligned in 16 bits, its length, and (small tables) its value.
struct Code {
  std::uint16_t code;
  std::uint8_t length;
  std::uint8_t value;
};
struct DctCode {
  std::uint16_t code;
  std::uint8_t length;
};

struct Lookup {
  std::uint8_t code_bits = 1;
  std::vector<Entry> entries;

  // Every index whose top `length` bits equal a code decodes to that code's value.
  [[nodiscard]] static Lookup small(std::span<const Code> codes);
  // The value of each code is its position in the list (the DCT coefficient index).
  [[nodiscard]] static Lookup dct(std::span<const DctCode, 113> codes);
};

// Macroblock flags, the values of the macroblock_type codes.
inline constexpr std::uint16_t kQuant = 1, kForward = 2, kBackward = 4, kPattern = 8, kIntra = 16;

// DCT coefficient indexes 0 to 110 are (run, level) pairs; then the escape and the end of block.
inline constexpr std::uint16_t kEscape = 111, kEndOfBlock = 112;

extern const std::array<Code, 34> kIncrementCodes;    // B-1; the escape has value 0
extern const std::array<Code, 2> kIntraTypeCodes;     // B-2
extern const std::array<Code, 7> kPTypeCodes;         // B-3
extern const std::array<Code, 11> kBTypeCodes;        // B-4
extern const std::array<Code, 64> kPatternCodes;      // B-9
extern const std::array<Code, 17> kMotionCodes;       // B-10, magnitudes
extern const std::array<Code, 12> kLumaDcCodes;       // B-12
extern const std::array<Code, 12> kChromaDcCodes;     // B-13
extern const std::array<DctCode, 113> kDctZeroCodes;  // B-14
extern const std::array<DctCode, 113> kDctOneCodes;   // B-15

extern const std::array<std::uint8_t, 111> kRun;
extern const std::array<std::uint8_t, 111> kLevel;

// Scan orders: the raster position (8 x row + column) of the n-th coefficient.
extern const std::array<std::uint8_t, 64> kZigzag;
extern const std::array<std::uint8_t, 64> kAlternate;
// In raster order.
extern const std::array<std::uint8_t, 64> kDefaultIntraMatrix;
// By quantiser_scale_code 0 to 31 (0 is forbidden and gives 0).
extern const std::array<std::uint8_t, 32> kNonLinearScale;

}  // namespace kovo_video::tables

// SHPG texture sheets: the character textures of the GameCube titles (".gsh" files inside their
// archives). Every number big-endian, offsets from the start of the sheet:
//
//   0       4   "SHPG"
//   4       4   not read
//   8       4   picture count n (at most the sheet's length / 8)
//   12      4   not read
//   16+8i   4   picture i's name: four bytes, each the character of the same code (NULs kept)
//   20+8i   4   picture i's offset: where its first block starts
//
// A picture is a chain of blocks, the first being the picture's own header:
//
//   B+0    1   type: first block the pixel format (0x16 RGBA8, 0x19 C8, 0x1E CMPR, any other
//              byte is listed in `skipped`); 0x32 a palette block
//   B+1    3   distance to the next block, u24 (0 ends the chain; at most 65 blocks are walked)
//   B+4    2   width (palette block: the palette's)
//   B+6    2   height (likewise)
//   B+8    4   not read
//   B+12   2   x position (first block; low 12 bits)
//   B+14   2   y position (first block; low 12 bits)
//   B+16   ..  first block: pixel data up to the end of the sheet; palette block: the entries,
//              min(width x height, 256) RGB5A3 colours
//
// Pictures are 1 to 4096 pixels on each side. All pictures of one sheet decode at most twice as
// many pixels as the sheet has bytes, so pictures sharing one picture's data cannot multiply the
// work ("SHPG pixel count {} too large for {} bytes").
//
// Colour channels widen to 8 bits by rounding down: a 5-bit c becomes floor(c x 255 / 31), 6-bit
// floor(c x 255 / 63), 4-bit c x 17, 3-bit alpha floor(a x 255 / 7).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::gsh {

inline constexpr std::uint8_t kFormatRgba8 = 0x16;
inline constexpr std::uint8_t kFormatC8 = 0x19;
inline constexpr std::uint8_t kFormatCmpr = 0x1E;
inline constexpr std::uint8_t kBlockPalette = 0x32;

// A picture whose pixel format is not decoded.
struct Skipped {
  std::string name;
  std::uint8_t format = 0;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

struct Sheet {
  // Decoded pictures in picture order, RGBA rows from the top, no palette indices.
  std::vector<ssh::Texture> textures;
  // (x, y) of each decoded picture, parallel to `textures`.
  std::vector<std::array<std::uint16_t, 2>> positions;
  std::vector<Skipped> skipped;
  friend bool operator==(const Sheet&, const Sheet&) = default;
};

// --- Colours ----------------------------------------------------------------------------------
[[nodiscard]] ssh::Colour rgb565(std::uint16_t value);
[[nodiscard]] ssh::Colour rgb5a3(std::uint16_t value);

// --- Sheets -----------------------------------------------------------------------------------
// Errors (format kind): "range 0x0+0x4 past end ({len})", "not an SHPG sheet", "read of 4 bytes at
// 0x8 past end ({len})", "SHPG image count {} too large", the byte readers' messages for a
// directory entry, "range {block:#x}+0x10 past end ({len})", "SHPG block chain overflows",
// "SHPG image {name} is {w}x{h}", "SHPG image {name} has no palette", "read of 2 bytes at {:#x}
// past end ({len})" for a palette entry, "SHPG pixel count {} too large for {} bytes", and the
// decoders' "SHPG pixels end early". Nothing is returned on failure.
[[nodiscard]] Result<Sheet> parse(bytes::Bytes bytes);

// --- Pixel decoders ---------------------------------------------------------------------------
// Each takes the pixel data (which may run on past what the picture needs) and gives width x
// height x 4 RGBA bytes, or "SHPG pixels end early" when the data holds fewer whole tiles than
// the picture needs. Tiles run left to right, top to bottom; pixels of edge tiles outside the
// picture are consumed and dropped.
//   rgba8  4 x 4 tiles of 64 bytes: 16 (alpha, red) pairs, then 16 (green, blue) pairs
//   c8     8 x 4 tiles of 32 index bytes; an index past the palette paints opaque magenta
//   cmpr   8 x 8 tiles of four 8-byte 4 x 4 sub-blocks (top left, top right, bottom left,
//          bottom right): two RGB565 end colours, then a byte of 2-bit indices per row
[[nodiscard]] Result<std::vector<std::uint8_t>> rgba8(bytes::Bytes pixels, std::uint32_t width,
                                                      std::uint32_t height);
[[nodiscard]] Result<std::vector<std::uint8_t>> c8(bytes::Bytes pixels, std::uint32_t width,
                                                   std::uint32_t height, const ssh::Palette& palette);
[[nodiscard]] Result<std::vector<std::uint8_t>> cmpr(bytes::Bytes pixels, std::uint32_t width,
                                                     std::uint32_t height);

}  // namespace kovo_assets::gsh

// Builds SHPG texture sheets (the GameCube titles' ".gsh" files) for tests, and the tiled pixel
// data of their three decoded formats from plain pixels.
//
//   auto sheet = shpg_sheet({
//       {"face", {shpg_picture(0x16, 5, 3, rgba8_tiles(5, 3, pixels))}},
//       {"hair", {shpg_picture(0x19, 8, 4, c8_tiles(8, 4, indices)), shpg_palette(4, 2, entries)}},
//   });
//
// Layout: the 16-byte header ("SHPG", 4 zero bytes, the picture count, 4 zero bytes), the
// directory (name, offset), then each picture's blocks one after another in picture order. A
// block's distance is its own length unless the block is the chain's last (0) or gives its own.
// Numbers big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovo_testkit {

struct ShpgBlock {
  std::uint8_t type = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::vector<std::uint8_t> data;                        // after the 16-byte header
  std::optional<std::uint32_t> distance = std::nullopt;  // written in place of the computed one
};

struct ShpgPicture {
  std::string name;  // the first four bytes are written, NUL-padded
  std::vector<ShpgBlock> blocks;
  std::optional<std::uint32_t> offset = std::nullopt;  // written in place of the real offset
};

// A first block: format byte, size, position and pixel data.
[[nodiscard]] ShpgBlock shpg_picture(std::uint8_t format, std::uint16_t width, std::uint16_t height,
                                     std::vector<std::uint8_t> pixels, std::uint16_t x = 0,
                                     std::uint16_t y = 0);
// A palette block (0x32) of RGB5A3 entries; `width` x `height` is the palette's declared size.
[[nodiscard]] ShpgBlock shpg_palette(std::uint16_t width, std::uint16_t height,
                                     const std::vector<std::uint16_t>& entries);

[[nodiscard]] std::vector<std::uint8_t> shpg_sheet(const std::vector<ShpgPicture>& pictures);

// --- tiles from pixels -------------------------------------------------------------------------
// RGBA8 tiles of `width` x `height` RGBA pixels (4 bytes each, rows from the top); pixels of edge
// tiles outside the picture are written as zeros.
[[nodiscard]] std::vector<std::uint8_t> rgba8_tiles(std::uint32_t width, std::uint32_t height,
                                                    const std::vector<std::uint8_t>& rgba);
// C8 tiles of one index byte per pixel (rows from the top).
[[nodiscard]] std::vector<std::uint8_t> c8_tiles(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& indices);
// One CMPR 4 x 4 sub-block: the two RGB565 end colours and a 2-bit colour index per pixel, row
// by row.
struct CmprBlock {
  std::uint16_t c0 = 0;
  std::uint16_t c1 = 0;
  std::array<std::uint8_t, 16> indices{};
};
// CMPR tiles of a picture given one sub-block per 4 x 4 pixels, rows of sub-blocks from the top
// (ceil(width / 4) per row, rounded up to whole 8 x 8 tiles with `fill` sub-blocks).
[[nodiscard]] std::vector<std::uint8_t> cmpr_tiles(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<CmprBlock>& blocks, CmprBlock fill = {});

}  // namespace kovo_testkit

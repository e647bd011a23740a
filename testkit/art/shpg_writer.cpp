/*
 * Turns plain pixels into tiled data, wraps data in blocks and joins the blocks into a sheet. The
 * tile functions and the block functions are independent: a block takes its bytes as given, and
 * its declared size is not compared with them. shpg_sheet goes over the pictures twice, first to
 * write the directory from computed offsets and then to write the blocks, so both passes must
 * agree on 16 header bytes plus data per block.
 */
#include "testkit/art/shpg_writer.hpp"

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

ShpgBlock shpg_picture(std::uint8_t format, std::uint16_t width, std::uint16_t height,
                       std::vector<std::uint8_t> pixels, std::uint16_t x, std::uint16_t y) {
  return ShpgBlock{format, width, height, x, y, std::move(pixels), std::nullopt};
}

// The number of entries need not equal width x height, so a test can declare a size that the data
// does not match.
ShpgBlock shpg_palette(std::uint16_t width, std::uint16_t height, const std::vector<std::uint16_t>& entries) {
  Writer w;
  for (std::uint16_t e : entries) w.u16_be(e);
  return ShpgBlock{0x32, width, height, 0, 0, std::move(w.bytes()), std::nullopt};
}

std::vector<std::uint8_t> shpg_sheet(const std::vector<ShpgPicture>& pictures) {
  Writer w;
  w.text("SHPG").fill(4).u32_be(static_cast<std::uint32_t>(pictures.size())).fill(4);
  // Tracks the real position of the next picture. With two pictures the first lies at 16 + 16 =
  // 32, and if it has one block of 64 data bytes the second lies at 32 + 80 = 112.
  std::size_t at = 16 + 8 * pictures.size();
  for (const ShpgPicture& p : pictures) {
    // An override changes only the stored number; `at` still advances by the real sizes, so later
    // pictures keep correct offsets.
    w.fixed(p.name, 4, 0).u32_be(p.offset.value_or(static_cast<std::uint32_t>(at)));
    for (const ShpgBlock& b : p.blocks) at += 16 + b.data.size();
  }
  for (const ShpgPicture& p : pictures) {
    for (std::size_t i = 0; i < p.blocks.size(); ++i) {
      const ShpgBlock& b = p.blocks[i];
      const bool last = i + 1 == p.blocks.size();
      const std::uint32_t distance =
          b.distance.value_or(last ? 0 : static_cast<std::uint32_t>(16 + b.data.size()));
      w.u8(b.type).u24_be(distance).u16_be(b.width).u16_be(b.height).fill(4).u16_be(b.x).u16_be(b.y).raw(
          b.data);
    }
  }
  return w.bytes();
}

std::vector<std::uint8_t> rgba8_tiles(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t ty = 0; ty < (height + 3) / 4; ++ty) {
    for (std::uint32_t tx = 0; tx < (width + 3) / 4; ++tx) {
      // Each tile holds 16 alpha-red pairs, then 16 green-blue pairs. Pixel k = 5 (column 1, row
      // 1) fills bytes 10, 11, 42 and 43. A 5 x 3 picture needs two tiles, 128 bytes.
      std::array<std::uint8_t, 64> tile{};
      for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t x = tx * 4 + k % 4, y = ty * 4 + k / 4;
        if (x >= width || y >= height) continue;
        const std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
        tile[2 * k] = p[3];
        tile[2 * k + 1] = p[0];
        tile[32 + 2 * k] = p[1];
        tile[32 + 2 * k + 1] = p[2];
      }
      out.insert(out.end(), tile.begin(), tile.end());
    }
  }
  return out;
}

std::vector<std::uint8_t> c8_tiles(std::uint32_t width, std::uint32_t height,
                                   const std::vector<std::uint8_t>& indices) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t ty = 0; ty < (height + 3) / 4; ++ty) {
    // Tiles are 8 x 4 pixels, 32 bytes. A width of 10 gives two per row, with index 0 in the last
    // six columns of the second.
    for (std::uint32_t tx = 0; tx < (width + 7) / 8; ++tx) {
      for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint32_t x = tx * 8 + k % 8, y = ty * 4 + k / 8;
        out.push_back(x < width && y < height ? indices[std::size_t{y} * width + x] : 0);
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> cmpr_tiles(std::uint32_t width, std::uint32_t height,
                                     const std::vector<CmprBlock>& blocks, CmprBlock fill) {
  const std::uint32_t per_row = (width + 3) / 4;
  const std::uint32_t rows = (height + 3) / 4;
  // Picks `fill` by position, before indexing: width 12 has 3 sub-blocks per row, so column 3 of
  // the second tile is filled. A `blocks` list that is too short makes at() throw.
  const auto block_at = [&](std::uint32_t bx, std::uint32_t by) -> const CmprBlock& {
    return bx < per_row && by < rows ? blocks.at(std::size_t{by} * per_row + bx) : fill;
  };
  Writer w;
  for (std::uint32_t ty = 0; ty < (height + 7) / 8; ++ty) {
    for (std::uint32_t tx = 0; tx < (width + 7) / 8; ++tx) {
      // Sub-blocks go top left, top right, bottom left, bottom right within the 8 x 8 tile.
      for (std::uint32_t s = 0; s < 4; ++s) {
        const CmprBlock& b = block_at(tx * 2 + s % 2, ty * 2 + s / 2);
        w.u16_be(b.c0).u16_be(b.c1);
        for (std::uint32_t row = 0; row < 4; ++row) {
          std::uint8_t bits = 0;
          // The leftmost pixel takes the top two bits: indices 0, 1, 2, 3 give 0x1B.
          for (std::uint32_t col = 0; col < 4; ++col) bits |= (b.indices[row * 4 + col] & 3) << (6 - 2 * col);
          w.u8(bits);
        }
      }
    }
  }
  return w.bytes();
}

}  // namespace kovo_testkit

/*
 * Decodes a sheet of tiled big-endian textures into plain RGBA rows. `parse` takes one directory
 * entry at a time: `chain` collects its blocks, the first block gives format, size and position,
 * and `rgba8`, `c8` or `cmpr` unpacks the pixels. The decoders share `tiles`, which proves the
 * data long enough before their loops read through raw pointers. A `Budget` lives for the whole
 * `parse` call and is charged before each decode. The first error discards the sheet, while an
 * unknown pixel format only adds to `skipped`.
 */
#include "kovo_assets/art/gsh.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace kovo_assets::gsh {

namespace {

constexpr std::size_t kDirectory = 16;
constexpr std::size_t kBlockHeader = 16;
constexpr std::size_t kMaxBlocks = 65;
constexpr std::uint32_t kMaxSide = 4096;

// The product is formed before the division, so full scale maps exactly to 255 and the rest round
// down: 16 gives 4080 / 31 = 131.
constexpr std::uint8_t widen5(std::uint32_t c) { return static_cast<std::uint8_t>(c * 255 / 31); }
constexpr std::uint8_t widen6(std::uint32_t c) { return static_cast<std::uint8_t>(c * 255 / 63); }
constexpr std::uint8_t widen4(std::uint32_t c) { return static_cast<std::uint8_t>(c * 17); }
constexpr std::uint8_t widen3(std::uint32_t c) { return static_cast<std::uint8_t>(c * 255 / 7); }

error::Error pixels_end_early() { return error::Error::format("SHPG pixels end early"); }

// The tile grid of a picture and the check that the data holds every tile.
struct Tiles {
  std::uint32_t across = 0;
  std::uint32_t down = 0;
};

// Sides round up to whole tiles: a width of 5 with 4-pixel tiles needs 2 across. The decoders
// depend on this check, as they do no bounds test of their own on the input.
Result<Tiles> tiles(bytes::Bytes pixels, std::uint32_t width, std::uint32_t height, std::uint32_t tile_w,
                    std::uint32_t tile_h, std::size_t tile_bytes) {
  const Tiles t{(width + tile_w - 1) / tile_w, (height + tile_h - 1) / tile_h};
  // Both counts are below 2^32, so the product of three fits in 64 bits only when checked.
  const std::uint64_t count = std::uint64_t{t.across} * t.down;
  // Dividing the length, rather than multiplying the count, avoids overflow and ignores a partial
  // last tile: 100 bytes hold one 64-byte tile.
  if (count > pixels.size() / tile_bytes) return fail(pixels_end_early());
  return t;
}

// Unchecked write: callers must have dropped pixels outside the picture, or x would run into the
// next row and y past the buffer.
void put(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y,
         const ssh::Colour& c) {
  std::memcpy(rgba.data() + (std::size_t{y} * width + x) * 4, c.data(), 4);
}

std::vector<std::uint8_t> blank(std::uint32_t width, std::uint32_t height) {
  return std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0);
}

struct Block {
  std::uint8_t type = 0;
  std::size_t start = 0;
};

// On success the list has at least one block, and each block's 16 header bytes are known to lie
// inside the sheet. `parse` and `palette` read header fields on the strength of that.
Result<std::vector<Block>> chain(bytes::Bytes bytes, std::size_t first) {
  std::vector<Block> blocks;
  std::size_t start = first;
  for (;;) {
    KOVO_TRY(auto header, bytes::range(bytes, start, kBlockHeader));
    blocks.push_back(Block{header[0], start});
    // Distances count from the current block's start, not its end: bytes 00 01 20 mean 288 bytes
    // further on. They are unsigned, so a chain only moves forward and cannot loop.
    const std::uint32_t distance =
        (std::uint32_t{header[1]} << 16) | (std::uint32_t{header[2]} << 8) | header[3];
    // Reaching the block limit ends the walk without an error; later blocks are simply not seen.
    if (distance == 0 || blocks.size() == kMaxBlocks) return blocks;
    if (start > std::numeric_limits<std::size_t>::max() - distance) {
      return fail(error::Error::format("SHPG block chain overflows"));
    }
    start += distance;
  }
}

// A palette with a zero side comes out empty, which makes every index in `c8` fall back to
// magenta. An entry cut short fails the whole sheet.
Result<ssh::Palette> palette(bytes::Bytes bytes, std::size_t block) {
  KOVO_TRY(std::uint16_t width, bytes::u16_be(bytes, block + 4));
  KOVO_TRY(std::uint16_t height, bytes::u16_be(bytes, block + 6));
  const std::size_t count = std::min<std::size_t>(std::size_t{width} * height, 256);
  ssh::Palette out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint16_t entry, bytes::u16_be(bytes, block + kBlockHeader + 2 * i));
    out.push_back(rgb5a3(entry));
  }
  return out;
}

// Keeps a sheet's decoded pixels within twice its length, so pictures sharing one picture's data
// cannot make a small sheet decode without end.
struct Budget {
  std::uint64_t sheet_size = 0;
  std::uint64_t pixels = 0;

  Result<void> take(std::uint64_t n) {
    pixels += n;
    // Two pixels per byte is the density of CMPR, the tightest format here (64 pixels in 32
    // bytes), so pictures with separate data stay within the limit. A 1000-byte sheet may decode
    // 2000 pixels: one 32 x 32 picture takes 1024, and a second reaches 2048 and fails.
    if (pixels > 2 * sheet_size) {
      return fail(error::Error::format("SHPG pixel count {} too large for {} bytes", pixels, sheet_size));
    }
    return {};
  }
};

}  // namespace

ssh::Colour rgb565(std::uint16_t v) {
  return {widen5(v >> 11), widen6((v >> 5) & 0x3F), widen5(v & 0x1F), 255};
}

ssh::Colour rgb5a3(std::uint16_t v) {
  // The top bit picks the layout: set means opaque with 5 bits per channel, clear means 3 bits of
  // alpha and 4 per channel. 0x3F00 has alpha 3 and red 15, giving (255, 0, 0, 109).
  if (v & 0x8000) return {widen5((v >> 10) & 0x1F), widen5((v >> 5) & 0x1F), widen5(v & 0x1F), 255};
  return {widen4((v >> 8) & 0xF), widen4((v >> 4) & 0xF), widen4(v & 0xF), widen3((v >> 12) & 0x7)};
}

Result<std::vector<std::uint8_t>> rgba8(bytes::Bytes pixels, std::uint32_t width, std::uint32_t height) {
  KOVO_TRY(Tiles t, tiles(pixels, width, height, 4, 4, 64));
  std::vector<std::uint8_t> out = blank(width, height);
  const std::uint8_t* tile = pixels.data();
  for (std::uint32_t ty = 0; ty < t.down; ++ty) {
    for (std::uint32_t tx = 0; tx < t.across; ++tx, tile += 64) {
      for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t x = tx * 4 + k % 4;
        const std::uint32_t y = ty * 4 + k / 4;
        // Skips only the write; `tile` still advances by a full tile, which keeps later tiles
        // aligned.
        if (x >= width || y >= height) continue;
        // A pixel's four bytes lie in two halves of the tile: for k = 5 (column 1, row 1), alpha
        // and red are bytes 10 and 11, green and blue bytes 42 and 43.
        const std::uint8_t* ar = tile + 2 * k;
        const std::uint8_t* gb = tile + 32 + 2 * k;
        put(out, width, x, y, {ar[1], gb[0], gb[1], ar[0]});
      }
    }
  }
  return out;
}

Result<std::vector<std::uint8_t>> c8(bytes::Bytes pixels, std::uint32_t width, std::uint32_t height,
                                     const ssh::Palette& palette) {
  KOVO_TRY(Tiles t, tiles(pixels, width, height, 8, 4, 32));
  std::vector<std::uint8_t> out = blank(width, height);
  const std::uint8_t* tile = pixels.data();
  for (std::uint32_t ty = 0; ty < t.down; ++ty) {
    for (std::uint32_t tx = 0; tx < t.across; ++tx, tile += 32) {
      for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint32_t x = tx * 8 + k % 8;
        const std::uint32_t y = ty * 4 + k / 8;
        if (x >= width || y >= height) continue;
        const std::uint8_t index = tile[k];
        put(out, width, x, y, index < palette.size() ? palette[index] : ssh::kMagenta);
      }
    }
  }
  return out;
}

Result<std::vector<std::uint8_t>> cmpr(bytes::Bytes pixels, std::uint32_t width, std::uint32_t height) {
  KOVO_TRY(Tiles t, tiles(pixels, width, height, 8, 8, 32));
  std::vector<std::uint8_t> out = blank(width, height);
  const std::uint8_t* sub = pixels.data();
  for (std::uint32_t ty = 0; ty < t.down; ++ty) {
    for (std::uint32_t tx = 0; tx < t.across; ++tx) {
      for (std::uint32_t s = 0; s < 4; ++s, sub += 8) {
        const std::uint16_t v0 = bytes::load_u16_be(sub);
        const std::uint16_t v1 = bytes::load_u16_be(sub + 2);
        const ssh::Colour c0 = rgb565(v0);
        const ssh::Colour c1 = rgb565(v1);
        std::array<ssh::Colour, 4> colours{c0, c1, {}, {}};
        for (int ch = 0; ch < 3; ++ch) {
          // The raw 16-bit words are compared, not the widened colours, and their order selects
          // the mode. With channel ends 255 and 0, the first mode blends 170 and 85; the other
          // gives 127 and leaves the fourth colour black and, below, transparent.
          if (v0 > v1) {
            colours[2][ch] = static_cast<std::uint8_t>((2 * c0[ch] + c1[ch]) / 3);
            colours[3][ch] = static_cast<std::uint8_t>((c0[ch] + 2 * c1[ch]) / 3);
          } else {
            colours[2][ch] = static_cast<std::uint8_t>((c0[ch] + c1[ch]) / 2);
            colours[3][ch] = 0;
          }
        }
        colours[2][3] = 255;
        colours[3][3] = v0 > v1 ? 255 : 0;
        const std::uint32_t x0 = tx * 8 + (s % 2) * 4;
        const std::uint32_t y0 = ty * 8 + (s / 2) * 4;
        for (std::uint32_t row = 0; row < 4; ++row) {
          const std::uint8_t bits = sub[4 + row];
          for (std::uint32_t col = 0; col < 4; ++col) {
            const std::uint32_t x = x0 + col;
            const std::uint32_t y = y0 + row;
            if (x >= width || y >= height) continue;
            // The leftmost pixel sits in the top two bits: a row byte of 0x1B selects colours 0,
            // 1, 2, 3 from left to right.
            put(out, width, x, y, colours[(bits >> (6 - 2 * col)) & 3]);
          }
        }
      }
    }
  }
  return out;
}

Result<Sheet> parse(bytes::Bytes bytes) {
  KOVO_TRY(auto magic, bytes::range(bytes, 0, 4));
  if (std::memcmp(magic.data(), "SHPG", 4) != 0) return fail(error::Error::format("not an SHPG sheet"));
  KOVO_TRY(std::uint32_t count, bytes::u32_be(bytes, 8));
  // Each directory entry takes 8 bytes, so this bounds the loop by the sheet's length. The entry
  // reads below are still checked, since the directory starts only at byte 16.
  if (count > bytes.size() / 8) return fail(error::Error::format("SHPG image count {} too large", count));

  Sheet sheet;
  Budget budget{bytes.size()};
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kDirectory + 8 * i;
    KOVO_TRY(auto name_bytes, bytes::range(bytes, entry, 4));
    KOVO_TRY(std::uint32_t offset, bytes::u32_be(bytes, entry + 4));
    std::string name = bytes::latin1(name_bytes);

    KOVO_TRY(std::vector<Block> blocks, chain(bytes, offset));
    const std::size_t first = blocks.front().start;
    const std::uint8_t format = blocks.front().type;
    // Unchecked loads are sound here because `chain` has already verified this header.
    const std::uint16_t width = bytes::load_u16_be(bytes.data() + first + 4);
    const std::uint16_t height = bytes::load_u16_be(bytes.data() + first + 6);
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
      return fail(error::Error::format("SHPG image {} is {}x{}", name, width, height));
    }
    // A view of the rest of the sheet: pictures never copy their pixel data.
    const bytes::Bytes pixels =
        first + kBlockHeader < bytes.size() ? bytes.subspan(first + kBlockHeader) : bytes::Bytes{};

    std::optional<ssh::Palette> colours;
    if (format == kFormatC8) {
      // The first palette block in the chain wins; any later ones are ignored.
      const auto pal =
          std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == kBlockPalette; });
      if (pal == blocks.end()) return fail(error::Error::format("SHPG image {} has no palette", name));
      KOVO_TRY(colours, palette(bytes, pal->start));
    } else if (format != kFormatRgba8 && format != kFormatCmpr) {
      // A skipped picture must still have a readable chain and a valid size, but costs no budget.
      // Leaving before the pushes below keeps `positions` parallel to `textures`.
      sheet.skipped.push_back(Skipped{std::move(name), format});
      continue;
    }
    // Charged before decoding, so a refused picture never gets its output buffer allocated.
    KOVO_TRY_VOID(budget.take(std::uint64_t{width} * height));

    // Only the chosen decoder runs, so `*colours` is read only for C8, where it was set above.
    Result<std::vector<std::uint8_t>> rgba = format == kFormatRgba8 ? rgba8(pixels, width, height)
                                             : format == kFormatC8  ? c8(pixels, width, height, *colours)
                                                                    : cmpr(pixels, width, height);
    if (!rgba) return fail(std::move(rgba).error());

    // The top four bits are dropped: 0x1064 gives x = 100.
    const std::uint16_t x = bytes::load_u16_be(bytes.data() + first + 12) & 0x0FFF;
    const std::uint16_t y = bytes::load_u16_be(bytes.data() + first + 14) & 0x0FFF;
    sheet.positions.push_back({x, y});
    ssh::Texture texture;
    texture.name = std::move(name);
    texture.rgba = std::move(*rgba);
    texture.width = width;
    texture.height = height;
    sheet.textures.push_back(std::move(texture));
  }
  return sheet;
}

}  // namespace kovo_assets::gsh

// SHPS texture sheets: every picture of the disc (front-end art, HUD sprites, portraits, player,
// court, crowd and ball textures) is stored in them.
//
// Sheet, numbers little-endian, offsets from the start of the sheet:
//   0    4    "SHPS"
//   4    4    not read
//   8    4    entry count N
//   12   4    not read
//   16   8N   directory: name (4 bytes, ended early by a zero byte, Latin-1), first record offset u32
// An entry's span runs from its offset to the offset of the next directory entry (directory
// order), or to the end of the sheet for the last one, never past the end of the sheet.
//
// Each entry is a chain of records, the first a picture (or a stand-alone palette):
//   R+0   1   code
//   R+1   3   distance to the next record, u24 (0: last record)
//   R+4   2   width      (sprite corners: R+4 4 corner count C)
//   R+6   2   height
//   R+8   8   not read   (sprite corners: R+8 8C corners, x i32 and y i32 each)
//   R+16  ..  data, up to the next record or the entry's end
// Codes: 1 4-bit palettised, 2 8-bit palettised, 4 24-bit RGB, 5 32-bit RGBA, 0x21 palette of
// 32-bit colours, 0x7C sprite corners (four corners make one frame).
//
// Colours: a stored alpha of 128 or more is opaque (255), below that it is doubled. The palette
// of an 8-bit picture is in the console's block order: index i uses stored colour i with bits 3
// and 4 exchanged; 4-bit pictures use theirs in plain order. An index without a colour is opaque
// magenta.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::ssh {

using Colour = std::array<std::uint8_t, 4>;  // red, green, blue, alpha
using Palette = std::vector<Colour>;         // by palette index

inline constexpr Colour kMagenta = {255, 0, 255, 255};

struct Texture {
  std::string name;
  std::vector<std::uint8_t> rgba;  // four bytes a pixel, rows in stored order (top first)
  // Palettised pictures only: each pixel's stored index (0-255 or 0-15), before any reordering.
  std::optional<std::vector<std::uint8_t>> indices;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Any complete pixel with an alpha other than 255.
  [[nodiscard]] bool has_alpha() const;
  // A copy redrawn through `palette`: pixel k becomes palette[indices[k]] unchanged (magenta past
  // the palette's end). A texture without indices comes back as it is.
  [[nodiscard]] Texture in_palette(const Palette& palette) const;
  // The w x h block of the RGBA pixels whose top left is column x of row y, copied row by row
  // into a picture of that size named like this one (without indices); none when the block
  // reaches outside the picture or past its pixels.
  [[nodiscard]] std::optional<Texture> block(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                             std::uint32_t h) const;

  friend bool operator==(const Texture&, const Texture&) = default;
};

struct Corner {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Corner&, const Corner&) = default;
};

struct Bounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct SpriteFrame {
  std::array<Corner, 4> corners;  // in stored order

  // The corners' bounding box: smallest x and y, and the spans to the largest (wrapping at 32
  // bits for corners more than 2^31 apart).
  [[nodiscard]] Bounds bounds() const;
  friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

struct Skipped {
  std::string name;
  std::uint8_t code = 0;  // the first record's code; 0 for an entry too short for one record
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

struct Sheet {
  std::vector<Texture> textures;                 // one per picture entry, directory order
  std::vector<std::vector<SpriteFrame>> frames;  // one list per texture, same position
  std::vector<Skipped> skipped;                  // entries that hold no picture
  std::vector<Palette> palettes;                 // stand-alone palettes, 256 colours each

  friend bool operator==(const Sheet&, const Sheet&) = default;
};

// A whole sheet. Failures end the parse, nothing partial is returned:
//   "not an SHPS texture sheet"                    wrong magic
//   "SHPS image count {} too large"                more entries than an eighth of the bytes
//   "palettised image without a 32-bit palette"    no palette record after the picture
//   "sprite corners overflow"                      the corner block's end passes 32-bit offsets
//   "sprite corners outside their metadata block"
//   "SHPS pixel count {} too large for {} bytes"   entries sharing picture data to decode more
//                                                  pixels than the sheet could hold (twice its size)
//   "SHPS sprite corner count {} too large for {} bytes"  the same for corners (an eighth)
//   "SHPS palette count {} too large for {} bytes"  more stand-alone palettes than one per 64
//                                                  bytes (entries sharing one palette record)
//   the byte readers' range and read messages       a sheet, directory or picture cut short
// Entries that decode to nothing (unknown first code, span too short) are listed in `skipped`.
[[nodiscard]] Result<Sheet> parse(bytes::Bytes bytes);

// About the bytes a sheet holds in memory (pixels, indices, frames, names, palettes and the
// records themselves), for callers that budget many sheets.
[[nodiscard]] std::size_t held_bytes(const Sheet& sheet);

// One palette record's data as 256 colours in index order (block order undone, alpha scaled,
// magenta where the record has no colour). Never fails.
[[nodiscard]] Palette palette(bytes::Bytes data);

namespace detail {
// The stored colour number of palette index i of an 8-bit picture: bits 3 and 4 exchanged.
[[nodiscard]] constexpr std::uint32_t block_order(std::uint32_t i) {
  return (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
}
// A stored alpha on the 0-255 scale: 128 and above opaque, else doubled.
[[nodiscard]] constexpr std::uint8_t scale_alpha(std::uint8_t a) {
  return a >= 128 ? std::uint8_t{255} : static_cast<std::uint8_t>(a * 2);
}
}  // namespace detail

}  // namespace kovo_assets::ssh

// Builds FNTS fonts and front-end layout members for tests.
//
//   FontContents f;
//   f.glyphs = {{'A', 2, 2, 0, 0, 3, 0, 0}};     // character, width, height, x, y, advance, x offset, top
//   f.texture_width = 2; f.texture_height = 2; f.texels = {255, 128, 64, 0};
//   std::vector<std::uint8_t> font = fnts_font(f);
//
//   std::vector<std::uint8_t> member = layout_member({{{0, 0x00012345}, {3, 0x00F00140}}});
//
// Font layout: the 40-byte header, the glyph table at 40, the kerning table (when there are
// entries or a count is forced) right after it, then the texture.
// Layout layout: 4 zero bytes, the element count, the table offset 8, the element table, then
// every element's property list in element order.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kovo_testkit {

struct FontGlyph {
  std::uint16_t character = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t advance = 0;
  std::int8_t x_offset = 0;
  std::int8_t top = 0;
};

struct FontKern {
  std::uint16_t first = 0;
  std::int8_t adjust = 0;
  std::uint8_t second = 0;
};

struct FontContents {
  std::vector<FontGlyph> glyphs;
  std::vector<FontKern> kerning;
  std::optional<std::uint32_t> kerning_count;  // written in place of the number of entries
  std::uint8_t format = 2;                     // 1: texels are nibbles 0-15, packed low first
  std::uint16_t texture_width = 0;
  std::uint16_t texture_height = 0;
  std::vector<std::uint8_t> texels;  // texture_width x texture_height values, rows top to bottom
  std::uint32_t line_height = 0;
  std::uint8_t text_height = 0;
};

// Offsets of the parts of a font built by fnts_font.
inline constexpr std::size_t kFontHeaderSize = 40;

[[nodiscard]] std::vector<std::uint8_t> fnts_font(const FontContents& parts);

// One element: its property records (id, value) in stored order.
struct LayoutElement {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> props;
};

[[nodiscard]] std::vector<std::uint8_t> layout_member(const std::vector<LayoutElement>& elements);

}  // namespace kovo_testkit

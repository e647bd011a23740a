/*
 * Serialises font and layout descriptions into byte vectors through an append-only Writer. Both
 * builders work out the offsets from the element counts first and then write the parts in that
 * same order, so a change to a record's size must be made in the offset sums too. Input values are
 * not checked, which lets tests describe inconsistent files.
 */
#include "testkit/art/font_writer.hpp"

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

std::vector<std::uint8_t> fnts_font(const FontContents& parts) {
  // A forced count of 0 still produces a table, made of the 4-byte count alone.
  const bool kerning = !parts.kerning.empty() || parts.kerning_count.has_value();
  const std::size_t glyph_table = kFontHeaderSize;
  // With 2 glyphs the kerning table starts at 40 + 24 = 64; 3 kerning entries then put the texture
  // at 64 + 4 + 12 = 80.
  const std::size_t kerning_table = glyph_table + 12 * parts.glyphs.size();
  const std::size_t texture = kerning_table + (kerning ? 4 + 4 * parts.kerning.size() : 0);

  Writer w;
  w.text("FNTS").fill(6).u16_le(static_cast<std::uint16_t>(parts.glyphs.size())).fill(6);
  w.u8(parts.text_height).u8(0);
  w.u32_le(static_cast<std::uint32_t>(glyph_table));
  w.u32_le(kerning ? static_cast<std::uint32_t>(kerning_table) : 0);
  w.u32_le(static_cast<std::uint32_t>(texture));
  w.fill(4).u32_le(parts.line_height);
  for (const FontGlyph& g : parts.glyphs) {
    w.u16_le(g.character).u8(g.width).u8(g.height).u16_le(g.x).u16_le(g.y).u8(g.advance);
    w.u8(static_cast<std::uint8_t>(g.x_offset)).u8(static_cast<std::uint8_t>(g.top)).u8(0);
  }
  if (kerning) {
    w.u32_le(parts.kerning_count.value_or(static_cast<std::uint32_t>(parts.kerning.size())));
    for (const FontKern& k : parts.kerning)
      w.u16_le(k.first).u8(static_cast<std::uint8_t>(k.adjust)).u8(k.second);
  }
  w.u8(parts.format).fill(3).u16_le(parts.texture_width).u16_le(parts.texture_height).fill(8);
  if (parts.format == 1) {
    for (std::size_t i = 0; i < parts.texels.size(); i += 2) {
      // Texels {1, 2, 3} become 0x21, 0x03. Pairs run across the whole array, so with an odd width
      // one byte holds the end of a row and the start of the next.
      const std::uint8_t high = i + 1 < parts.texels.size() ? parts.texels[i + 1] : 0;
      w.u8(static_cast<std::uint8_t>((parts.texels[i] & 0x0F) | (high << 4)));
    }
  } else {
    w.raw(parts.texels);
  }
  return std::move(w.bytes());
}

std::vector<std::uint8_t> layout_member(const std::vector<LayoutElement>& elements) {
  constexpr std::size_t table = 8;
  Writer w;
  w.fill(4).u16_le(static_cast<std::uint16_t>(elements.size())).u16_le(table);
  // Elements with 2 and 1 properties get lists at 8 + 12 = 20 and 20 + 12 = 32.
  std::size_t list = table + 6 * elements.size();
  for (const LayoutElement& e : elements) {
    w.u16_le(static_cast<std::uint16_t>(e.props.size())).u32_le(static_cast<std::uint32_t>(list));
    list += 6 * e.props.size();
  }
  for (const LayoutElement& e : elements) {
    for (const auto& [id, value] : e.props) w.u16_le(id).u32_le(value);
  }
  return std::move(w.bytes());
}

}  // namespace kovo_testkit

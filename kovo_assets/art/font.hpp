// The console game's bitmap fonts (FNTS) and front-end screen layouts.
//
// FNTS font, numbers little-endian, offsets from the start of the font:
//   0    4   "FNTS"
//   10   2   glyph count
//   18   1   text height: pixels of one line of glyphs
//   20   4   glyph table offset
//   24   4   kerning table offset (0: none)
//   28   4   texture offset
//   36   4   line height: pixels from one line to the next
// Glyph record, 12 bytes each from the glyph table:
//   0 2 character (UTF-16 unit)   2 1 width   3 1 height   4 2 x   6 2 y (in the texture)
//   8 1 advance   9 1 x offset (signed)   10 1 top (signed, from the line's top)   11 1 unused
// Kerning table: u32 count, then 4-byte entries: first character u16, adjustment i8, second
// character u8 (so only U+0000..U+00FF on the right of a pair).
// Texture: 0 1 format   4 2 width   6 2 height   16 .. pixels, rows top to bottom:
//   format 1  4-bit coverage, low nibble first, nibble n = coverage n * 17
//   format 2  8-bit coverage
//
// The front end's fonts are the members of /FE/XFONTSEN.BIN; the system font lies in the main
// executable (5456 bytes at 0x430B30).
//
// Layout member (/FE/XLAY_FE.BIN, /FE/XLAY_GM.BIN), numbers little-endian:
//   0    4   not read
//   4    2   element count
//   6    2   element table offset
// Element record, 6 bytes: property count u16, property list offset u32.
// Property record, 6 bytes: id u16, value u32. Known ids:
//   0       identity: id in bits 12-31, kind in bits 4-11, align in bits 0-3
//   3       position: x low 16 bits, y high 16 bits
//   4       size: width low 16 bits, height high 16 bits
//   10      colour, blue in the lowest byte, then green, red, alpha
//   14-20   text ids (low 16 bits, 0 = none)
//   56-63   text ids of the second kind, used when 14-20 hold none
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}
namespace kovo_assets::scripts {
class Executable;
}

namespace kovo_assets::font {

// Where the system font lies in the main executable.
inline constexpr std::uint32_t kSystemFontAddress = 0x430B30;
inline constexpr std::size_t kSystemFontSize = 5456;
// Line heights above this are refused: the console front end is 480 lines tall, and every
// rendered text is at least one line high.
inline constexpr std::uint32_t kMaxLineHeight = 1024;

struct Glyph {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint16_t x = 0;  // left column of the image in the texture
  std::uint16_t y = 0;  // top row of the image in the texture
  std::uint8_t advance = 0;
  std::int8_t x_offset = 0;
  std::int8_t top = 0;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// A text drawn by Font::render: RGBA rows top to bottom. The line's pen started at origin_x and
// the line's top lies on row origin_y.
struct Rendered {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t origin_x = 4;
  std::int32_t origin_y = 0;
};

struct Font {
  std::map<std::uint32_t, Glyph> glyphs;  // by character (a UTF-16 unit, surrogates excluded)
  // By first character << 16 | second character.
  std::unordered_map<std::uint32_t, std::int8_t> kerning;
  std::vector<std::uint8_t> pixels;  // coverage, texture_width x texture_height, 0 empty .. 255 full
  std::uint16_t texture_width = 0;
  std::uint16_t texture_height = 0;
  std::uint32_t line_height = 0;
  std::uint8_t text_height = 0;

  // Texts are UTF-8; invalid bytes count as U+FFFD. A character without a glyph (after trying
  // the upper-case letter for a-z) draws nothing and moves nothing, but it is still the left
  // side of the next kerning pair; pairs use the characters as written.

  // The pen movement of the whole text: advances plus kerning.
  [[nodiscard]] std::int32_t measure(std::string_view text) const;
  // The column where the last glyph's ink ends; 0 for a text without glyphs.
  [[nodiscard]] std::int32_t ink_width(std::string_view text) const;
  // One line of text in a vertical gradient from `upper` to `lower` (0xAABBGGRR words: red in
  // the lowest byte). Overlapping glyphs keep the stronger coverage.
  [[nodiscard]] Rendered render(std::string_view text, std::uint32_t upper, std::uint32_t lower) const;

  // The glyph drawn for a character: its own, else its upper-case letter's for a-z.
  [[nodiscard]] const Glyph* glyph(std::uint32_t character) const;
  // The kerning between two characters as written; 0 for a pair not in the table.
  [[nodiscard]] std::int32_t kern(std::uint32_t first, std::uint32_t second) const;
};

// --- Fonts -------------------------------------------------------------------------------------
// Failures: "not an FNTS font" (short or wrong tag), "font line height {} too large", "font
// texture missing" (texture offset not inside the data), "font texture format {} not handled",
// and the byte readers' messages for fields, glyphs, kerning entries or pixels cut short.
[[nodiscard]] Result<Font> parse(bytes::Bytes data);
// Every member of /FE/XFONTSEN.BIN, in member order; the first failure fails the list. Members
// sharing one font have it read once, each getting a copy; when the fonts together would hold
// more than 16 bytes per container byte plus 1 MiB, the list fails with "fonts hold more than
// {limit} bytes for a container of {size} bytes".
[[nodiscard]] Result<std::vector<Font>> fonts(iso::Iso& iso);
// The same over the container's bytes.
[[nodiscard]] Result<std::vector<Font>> fonts_in(bytes::Bytes container);
// The system font of the main executable (the whole ELF file, or the executable view of it).
[[nodiscard]] Result<Font> system(bytes::Bytes executable);
[[nodiscard]] Result<Font> system(const scripts::Executable& executable);

// --- Layouts -----------------------------------------------------------------------------------
struct Position {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Size {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Element {
  std::map<std::uint16_t, std::uint32_t> props;  // a later record of an id replaces an earlier
  std::int32_t id = 0;                           // from property 0; all three 0 without it
  std::uint8_t kind = 0;
  std::uint8_t align = 0;

  [[nodiscard]] std::optional<Position> position() const;  // property 3
  [[nodiscard]] std::optional<Size> size() const;          // property 4
  // A colour property (10, the text colour, unless another is named; the title colours are 23
  // and 24) as 0xAABBGGRR (red in the lowest byte); the console stores red and blue the other
  // way round.
  [[nodiscard]] std::optional<std::uint32_t> colour(std::uint16_t property = 10) const;
  // The non-zero text ids of properties 14-20 in id order, else those of 56-63.
  [[nodiscard]] std::vector<std::uint16_t> texts() const;

  friend bool operator==(const Element&, const Element&) = default;
};

struct Layout {
  std::vector<Element> elements;  // in table order
  std::int32_t class_ = -1;       // the id of the first element of kind 0; -1 when none

  friend bool operator==(const Layout&, const Layout&) = default;
};

// The first layout of class `class_` in `layouts`; none without one.
[[nodiscard]] const Layout* find_class(std::span<const Layout> layouts, std::int32_t class_);

// Failures: the byte readers' messages for a field or record cut short, and "layout property
// records {} too many for {} bytes" when elements share property lists so often that the
// layout would hold more records than it has bytes. A container's members together may read at
// most one record per container byte (shared members, read once, counted once per member), with
// the same message filled with the container's numbers.
[[nodiscard]] Result<Layout> layout(bytes::Bytes member);
// Every member of the C0FB container at `path` (missing: NotFound with the path as written).
[[nodiscard]] Result<std::vector<Layout>> layouts(iso::Iso& iso, std::string_view path);
// The same over the container's bytes.
[[nodiscard]] Result<std::vector<Layout>> layouts_in(bytes::Bytes container);

namespace detail {
// The characters of a UTF-8 text; each invalid sequence becomes one U+FFFD.
[[nodiscard]] std::vector<std::uint32_t> characters(std::string_view text);
}  // namespace detail

}  // namespace kovo_assets::font

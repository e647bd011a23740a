#include "kovo_assets/art/font.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/executable/elf_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace font_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::fnts_font;
using kovo_testkit::FontContents;
using kovo_testkit::FontGlyph;
using Bytes = std::vector<std::uint8_t>;

// Two glyphs side by side in a 5 x 4 texture, every row alike:
//   A: texture columns 0-2 with coverage 255, 51, 200; advance 3
//   B: texture columns 3-4 with coverage 100, 255; advance 3
// Kerning (A, B) = -1 pulls B one column left, onto A's last column. Line height 4.
FontContents two_glyph_font() {
  FontContents f;
  f.glyphs = {{'A', 3, 4, 0, 0, 3, 0, 0}, {'B', 2, 4, 3, 0, 3, 0, 0}};
  f.kerning = {{'A', -1, 'B'}};
  f.texture_width = 5;
  f.texture_height = 4;
  for (int row = 0; row < 4; ++row) f.texels.insert(f.texels.end(), {255, 51, 200, 100, 255});
  f.line_height = 4;
  f.text_height = 4;
  return f;
}

font::Font parsed(const FontContents& parts) {
  auto f = font::parse(fnts_font(parts));
  EXPECT_TRUE(f) << f.error().to_string();
  return f ? *f : font::Font{};
}

TEST(FontParse, ReadsGlyphsKerningAndTexture) {
  const font::Font f = parsed(two_glyph_font());
  ASSERT_EQ(f.glyphs.size(), 2u);
  EXPECT_EQ(f.glyphs.at('B'), (font::Glyph{2, 4, 3, 0, 3, 0, 0}));
  EXPECT_EQ(f.kern('A', 'B'), -1);
  EXPECT_EQ(f.kern('B', 'A'), 0);
  EXPECT_EQ(f.texture_width, 5);
  EXPECT_EQ(f.texture_height, 4);
  EXPECT_EQ(f.pixels.size(), 20u);
  EXPECT_EQ(f.line_height, 4u);
  EXPECT_EQ(f.text_height, 4);
}

TEST(FontParse, ExpandsFourBitCoverageLowNibbleFirst) {
  FontContents parts;
  parts.format = 1;
  parts.texture_width = 3;
  parts.texture_height = 1;
  parts.texels = {1, 15, 8};  // packed as 0xF1, 0x08; the last high nibble is dropped
  const font::Font f = parsed(parts);
  EXPECT_EQ(f.pixels, (Bytes{17, 255, 136}));
}

TEST(FontParse, SkipsSurrogateGlyphsAndKeepsTheLaterOfTwoRecords) {
  FontContents parts = two_glyph_font();
  parts.glyphs.push_back({0xD800, 1, 1, 0, 0, 9, 0, 0});
  parts.glyphs.push_back({'A', 1, 1, 0, 0, 7, 0, 0});
  parts.kerning.push_back({0xDC00, 5, 'A'});
  parts.kerning.push_back({'A', 2, 'B'});
  const font::Font f = parsed(parts);
  EXPECT_EQ(f.glyphs.size(), 2u);
  EXPECT_EQ(f.glyphs.at('A').advance, 7);
  EXPECT_EQ(f.kerning.size(), 1u);
  EXPECT_EQ(f.kern('A', 'B'), 2);
}

TEST(FontParse, ReadsNoMoreKerningEntriesThanFitBeforeTheTexture) {
  FontContents parts = two_glyph_font();
  parts.kerning_count = 0xFFFFFFFF;  // one real entry; the count is not trusted
  const font::Font f = parsed(parts);
  EXPECT_EQ(f.kern('A', 'B'), -1);
}

TEST(FontParse, RefusesBadFonts) {
  const Bytes good = fnts_font(two_glyph_font());
  const std::size_t texture = kovo_testkit::kFontHeaderSize + 2 * 12 + 8;
  auto cut = [&](std::size_t n) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  FontContents tall = two_glyph_font();
  tall.line_height = 1025;
  struct Case {
    const char* what;
    Bytes data;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, "not an FNTS font"},
      {"wrong tag", with(3, 'X'), "not an FNTS font"},
      {"tag only", cut(4), "read of 2 bytes at 0xa past end (0x4)"},
      {"no texture offset", cut(30), "read of 4 bytes at 0x1c past end (0x1e)"},
      {"no line height", cut(38), "read of 4 bytes at 0x24 past end (0x26)"},
      {"line height above 1024 rows", fnts_font(tall), "font line height 1025 too large"},
      {"second glyph cut short", cut(kovo_testkit::kFontHeaderSize + 12 + 6),
       "range 0x36+0xa past end (0x3a)"},
      {"texture offset at the end", cut(texture), "font texture missing"},
      {"texture size cut short", cut(texture + 5), "read of 2 bytes at 0x4c past end (0x4d)"},
      {"pixels cut short", cut(good.size() - 1), "range 0x58+0x14 past end (0x6b)"},
      {"texture format 3", with(texture, 3), "font texture format 3 not handled"},
  };
  for (const Case& c : cases) {
    auto f = font::parse(c.data);
    ASSERT_FALSE(f) << c.what;
    EXPECT_EQ(f.error().to_string(), std::string("unexpected data: ") + c.error) << c.what;
  }
}

TEST(FontMeasure, AddsAdvancesAndKerning) {
  const font::Font f = parsed(two_glyph_font());
  EXPECT_EQ(f.measure("AB"), 5);
  EXPECT_EQ(f.measure("BA"), 6);
  EXPECT_EQ(f.measure(""), 0);
  EXPECT_EQ(f.measure("??"), 0);
  EXPECT_EQ(f.ink_width("??"), 0);
  // The last glyph's ink ends at 5 - 3 + 0 + 2 = 4; a trailing character without a glyph is passed over.
  EXPECT_EQ(f.ink_width("AB"), 4);
  EXPECT_EQ(f.ink_width("AB?"), 4);
  EXPECT_EQ(font::Font{}.measure("AB"), 0);
}

TEST(FontMeasure, LowerCaseFallsBackToUpperCaseButKernsAsWritten) {
  FontContents parts = two_glyph_font();
  parts.kerning = {{'A', 5, 'B'}, {'a', -2, 'b'}};
  const font::Font f = parsed(parts);
  EXPECT_EQ(f.measure("ab"), 3 + 3 - 2);
  EXPECT_EQ(f.measure("AB"), 3 + 3 + 5);
  EXPECT_EQ(f.measure("aB"), 3 + 3);
}

TEST(FontMeasure, ACharacterWithoutAGlyphIsStillTheLeftSideOfTheNextPair) {
  FontContents parts = two_glyph_font();
  parts.kerning = {{'A', 5, 'B'}, {'?', -3, 'B'}};
  const font::Font f = parsed(parts);
  EXPECT_EQ(f.measure("A?B"), 3 + 3 - 3);
  // Characters past U+00FF cannot be the right side of a pair; invalid bytes are one U+FFFD each.
  EXPECT_EQ(f.measure("A\xC3\xA9"), 3);
  EXPECT_EQ(font::detail::characters("a\xFF\x80"
                                     "b\xE2\x82"),
            (std::vector<std::uint32_t>{'a', 0xFFFD, 'b', 0xFFFD}));
}

TEST(FontRender, DrawsTheGradientWithKerningAndKeepsTheStrongerCoverage) {
  const font::Font f = parsed(two_glyph_font());
  // Upper: red 0, green 100, blue 200, alpha 255. Lower: red 200, green 100, blue 0, alpha 127.
  const font::Rendered r = f.render("AB", 0xFFC86400u, 0x7F0064C8u);
  ASSERT_EQ(r.width, 13u);  // measure 5 + 8: without the kerning it would be 14
  ASSERT_EQ(r.height, 4u);
  EXPECT_EQ(r.origin_x, 4);
  EXPECT_EQ(r.origin_y, 0);
  ASSERT_EQ(r.rgba.size(), 13u * 4 * 4);

  // Row i sits at t = i / 4 of the gradient.
  const int colours[4][4] = {
      {0, 100, 200, 255}, {50, 100, 150, 223}, {100, 100, 100, 191}, {150, 100, 50, 159}};
  // Alpha = coverage x gradient alpha / 255. Column 6 holds A's 200 and B's 100: A's stays.
  const int alpha[4][13] = {
      {0, 0, 0, 0, 255, 51, 200, 255, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 223, 44, 174, 223, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 191, 38, 149, 191, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 159, 31, 124, 159, 0, 0, 0, 0, 0},
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 13; ++x) {
      const std::uint8_t* px = &r.rgba[(static_cast<std::size_t>(y) * 13 + x) * 4];
      EXPECT_EQ(px[3], alpha[y][x]) << "pixel " << x << ", " << y;
      if (alpha[y][x] == 0) {
        EXPECT_EQ(px[0] | px[1] | px[2], 0) << "pixel " << x << ", " << y;
      } else {
        EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}),
                  (std::vector<int>{colours[y][0], colours[y][1], colours[y][2]}))
            << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST(FontRender, EqualColoursGiveCoverageTimesAlpha) {
  const font::Font f = parsed(two_glyph_font());
  const font::Rendered r = f.render("A", 0x80102030u, 0x80102030u);
  ASSERT_EQ(r.width, 11u);
  for (int y = 0; y < 4; ++y) {
    const std::uint8_t* px = &r.rgba[(static_cast<std::size_t>(y) * r.width + 5) * 4];
    EXPECT_EQ((Bytes(px, px + 4)), (Bytes{0x30, 0x20, 0x10, 51 * 128 / 255}));
  }
}

TEST(FontRender, TheGradientPositionIsARealDivision) {
  // One glyph of five full rows, a line of five: row i is at t = i / 5. In single precision 3 / 5
  // is a little above 0.6, and the red of row 3 would truncate to 9.
  FontContents parts;
  parts.glyphs = {{'A', 1, 5, 0, 0, 1, 0, 0}};
  parts.texture_width = 1;
  parts.texture_height = 5;
  parts.texels = Bytes(5, 255);
  parts.line_height = 5;
  const font::Font f = font::parse(fnts_font(parts)).value();
  // Upper: red 25, green 0, blue 250, alpha 255; lower: all 0 but alpha.
  const font::Rendered r = f.render("A", 0xFFFA0019u, 0xFF000000u);
  ASSERT_EQ(r.width, 9u);
  const int red[5] = {25, 20, 15, 10, 5};
  const int blue[5] = {250, 200, 150, 100, 50};
  for (std::uint32_t y = 0; y < 5; ++y) {
    const std::uint8_t* px = &r.rgba[(y * r.width + 4) * 4];
    EXPECT_EQ(px[0], red[y]) << "row " << y;
    EXPECT_EQ(px[2], blue[y]) << "row " << y;
    EXPECT_EQ(px[3], 255) << "row " << y;
  }
}

TEST(FontRender, EmptyTextIsATransparentLine) {
  FontContents parts = two_glyph_font();
  const font::Rendered r = parsed(parts).render("", 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(r.width, 9u);
  EXPECT_EQ(r.height, 4u);
  EXPECT_EQ(r.rgba, Bytes(9 * 4 * 4, 0));

  parts.line_height = 0;
  parts.glyphs.clear();
  const font::Rendered flat = parsed(parts).render("AB", 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(flat.width, 9u);
  EXPECT_EQ(flat.height, 1u);
}

TEST(FontRender, GlyphsAboveOrBelowTheLineGrowTheImage) {
  FontContents parts = two_glyph_font();
  parts.glyphs[0].top = -2;  // A starts two rows above the line
  parts.glyphs[1].top = 3;   // B ends three rows below it
  const font::Font f = parsed(parts);
  const font::Rendered r = f.render("AB", 0xFF0000FFu, 0xFF0000FFu);
  EXPECT_EQ(r.origin_y, 2);
  EXPECT_EQ(r.height, 2u + 4 + 3);
  // A's top row lands on image row 0; above the line the gradient stays at its upper end.
  EXPECT_EQ(r.rgba[(0 * r.width + 4) * 4 + 3], 255);
  EXPECT_EQ(r.rgba[(5 * r.width + 4) * 4 + 3], 0);
  EXPECT_EQ(r.rgba[(5 * r.width + 7) * 4 + 3], 255);  // B's first row: 2 + 3
}

TEST(FontRender, ClipsGlyphsAtTheImageAndTextureEdges) {
  FontContents parts = two_glyph_font();
  parts.glyphs[0].x_offset = -10;  // wholly left of the image
  parts.glyphs[1].x = 4;           // its second column lies outside the 5-column texture
  const font::Rendered r = parsed(parts).render("AB", 0xFFFFFFFFu, 0xFFFFFFFFu);
  for (std::uint32_t x = 0; x < r.width; ++x) {
    EXPECT_EQ(r.rgba[x * 4 + 3], x == 6 ? 255 : 0) << x;
  }
}

TEST(SystemFont, ReadsTheFontInsideTheExecutable) {
  FontContents parts = two_glyph_font();
  parts.format = 1;
  for (auto& t : parts.texels) t /= 17;
  const Bytes data = fnts_font(parts);
  kovo_testkit::ElfBuilder b;
  b.zero_segment(0x430000, 0x3000).put_bytes(font::kSystemFontAddress, data);
  const Bytes elf = b.build();

  auto f = font::system(elf);
  ASSERT_TRUE(f) << f.error().to_string();
  EXPECT_EQ(f->measure("AB"), 5);
  EXPECT_EQ(f->pixels[1], 51);
  auto exe = scripts::Executable::make(elf);
  ASSERT_TRUE(exe);
  auto again = font::system(*exe);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->glyphs, f->glyphs);

  // The font is 5456 bytes long; a segment that stops short of its end does not hold it.
  kovo_testkit::ElfBuilder shorter;
  shorter.zero_segment(0x430000, 0x1000).put_bytes(font::kSystemFontAddress, data);
  auto missing = font::system(shorter.build());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "system font: unmapped executable address 0x430b30+5456");
}

TEST(DiscFonts, ReadsEveryMemberInOrder) {
  FontContents second = two_glyph_font();
  second.line_height = 9;
  kovo_testkit::IsoBuilder b;
  b.add_file("/FE/XFONTSEN.BIN", kovo_testkit::c0fb_container({{"font0.fnt", fnts_font(two_glyph_font())},
                                                               {"font1.fnt", fnts_font(second)}}));
  b.add_file("/FE/BAD.BIN", kovo_testkit::c0fb_container({{"font0.fnt", fnts_font(two_glyph_font())},
                                                          {"font1.fnt", kovo_testkit::bytes_of("FNTX")}}));
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes));
  ASSERT_TRUE(iso) << iso.error().to_string();
  auto fonts = font::fonts(*iso);
  ASSERT_TRUE(fonts) << fonts.error().to_string();
  ASSERT_EQ(fonts->size(), 2u);
  EXPECT_EQ((*fonts)[0].line_height, 4u);
  EXPECT_EQ((*fonts)[1].line_height, 9u);

  auto bad = iso->read("/FE/BAD.BIN");
  ASSERT_TRUE(bad);
  auto failed = font::fonts_in(*bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "not an FNTS font");

  kovo_testkit::IsoBuilder empty;
  empty.add_file("/FE/OTHER.BIN", "x");
  auto bare = iso::Iso::open(iso::ImageReader::from_bytes(empty.build().bytes));
  ASSERT_TRUE(bare);
  auto none = font::fonts(*bare);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), error::Error::not_found("/FE/XFONTSEN.BIN"));
}

TEST(DiscFonts, MembersSharingAFontEachGetItAndStayWithinTheBudget) {
  const auto shared = font::fonts_in(kovo_testkit::c0fb_sharing(3, fnts_font(two_glyph_font())));
  ASSERT_TRUE(shared) << shared.error().to_string();
  ASSERT_EQ(shared->size(), 3u);
  for (const font::Font& f : *shared) {
    EXPECT_EQ(f.measure("AB"), 5);
    EXPECT_EQ(f.pixels, (*shared)[0].pixels);
  }

  // 1000 members at one font of 1000 glyphs and a 256 x 256 texture of 4-bit coverage: 51 KiB
  // that would read to 130 MiB.
  FontContents big;
  for (std::uint16_t c = 0; c < 1000; ++c)
    big.glyphs.push_back({static_cast<std::uint16_t>(0x100 + c), 1, 1, 0, 0, 1, 0, 0});
  big.format = 1;
  big.texture_width = 256;
  big.texture_height = 256;
  big.texels = Bytes(256 * 256, 15);
  big.line_height = 16;
  const Bytes container = kovo_testkit::c0fb_sharing(1000, fnts_font(big));
  const auto run = kovo_testkit::measure(container.size(), [&] { return font::fonts_in(container); });
  kovo_testkit::expect_bounded(run, "1000 members at one font");
  EXPECT_LE(run.peak, kovo_testkit::budget(container.size(), 16, std::size_t{8} << 20));
  ASSERT_TRUE(run.result);
  ASSERT_FALSE(*run.result);
  EXPECT_EQ(run.result->error().message(),
            fmt::format("fonts hold more than {} bytes for a container of {} bytes",
                        16 * container.size() + (1 << 20), container.size()));
}

}  // namespace
}  // namespace font_test

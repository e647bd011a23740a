// The system font: found through fontconfig, measured and rasterised; a clear error without it.
#include "engine/sdl/text.hpp"

#include <cstdlib>
#include <fstream>

#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace text_test {
namespace {

using engine::sdl::TextRasterizer;

TEST(Text, FindsDejaVuSansAndRasterisesLinesWithinTheirMeasure) {
  auto font = TextRasterizer::make();
  ASSERT_TRUE(font) << font.error();
  EXPECT_NE(font->font_path().find("DejaVuSans"), std::string::npos) << font->font_path();
  glm::vec2 one = font->measure("Hello", 20.0f);
  glm::vec2 two = font->measure("Hello\nHello, world", 20.0f);
  EXPECT_GT(one.x, 30.0f);
  EXPECT_GT(two.x, one.x);
  // Each height is rounded up on its own, so the two may differ by a pixel: a line height of 23.3
  // gives 24 for one line and 47, not 48, for two.
  EXPECT_NEAR(two.y, 2.0f * one.y, 1.0f);
  engine::Image img = font->rasterize("Hello\nHello, world", 20.0f);
  EXPECT_EQ(img.width, static_cast<std::uint32_t>(two.x));
  EXPECT_EQ(img.height, static_cast<std::uint32_t>(two.y));
  int inked_top = 0, inked_bottom = 0;
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      EXPECT_EQ(p[0], 255);
      // Only alpha carries the glyphs, so ink is counted there; the lower half holds the longer
      // line and must have more of it.
      if (p[3] > 128) (y < img.height / 2 ? inked_top : inked_bottom)++;
    }
  }
  EXPECT_GT(inked_top, 50);
  EXPECT_GT(inked_bottom, inked_top);
}

TEST(Text, BadUtf8IsDrawnAsReplacementsNotReadPast) {
  auto font = TextRasterizer::make();
  ASSERT_TRUE(font) << font.error();
  const std::string bad = "A\xC3";  // a two-byte sequence cut short
  EXPECT_GT(font->measure(bad, 16.0f).x, font->measure("A", 16.0f).x);
}

TEST(Text, OverlongFormsAreReplacementsNotTheCharactersTheyImitate) {
  auto font = TextRasterizer::make();
  ASSERT_TRUE(font) << font.error();
  // Two U+FFFD written out in valid UTF-8: the least width that each rejected sequence below may
  // take.
  const float replacements = font->measure("\xEF\xBF\xBD\xEF\xBF\xBD", 16.0f).x;
  struct Case {
    const char* bytes;
    const char* imitates;
  };
  // Decoded without a length check, C0 AF gives (0 << 6) | 2F = 2F, the slash, and C1 BF gives (1
  // << 6) | 3F = 7F.
  const Case cases[] = {{"\xC0\xAF", "/"}, {"\xE0\x80\xAF", "/"}, {"\xC1\xBF", "\x7F"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    float width = font->measure(c.bytes, 16.0f).x;
    EXPECT_NE(width, font->measure(c.imitates, 16.0f).x);
    EXPECT_GE(width, replacements);
  }
}

TEST(Text, WithoutAnyFontTheErrorSaysWhatToInstall) {
  kovo_testkit::TempDir dir;
  auto config = dir.path() / "fonts.conf";
  // A configuration that names no font directory leaves fontconfig nothing to match.
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const char* old = std::getenv("FONTCONFIG_FILE");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  auto font = TextRasterizer::make();
  // The variable is put back before the first assertion on the result, since ASSERT_FALSE returns
  // from the test and would leave later tests without fonts.
  if (old) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error(), "no system font found for texts: install DejaVu Sans (fonts-dejavu-core)");
  auto missing = TextRasterizer::open((dir.path() / "none.ttf").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot open the system font " + (dir.path() / "none.ttf").string());
}

}  // namespace
}  // namespace text_test

/*
 * Checks how Writer turns a styled string into placed, tinted pieces, and how a title is built
 * through it. Expected positions mostly come from unit(), the rect of the same text at scale 1 and
 * the origin, so glyph metrics aren't repeated here. Pieces come out as shadows, outlines, then
 * text, and the tests pick them by index, so a change of order breaks them. The label cache lasts
 * for a whole test and shows which colours were drawn.
 */
#include <set>

#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace hud_writer_test {
namespace {

using kovo_game::hud::Rgba;
using kovo_game::hud::TextStyle;
using kovo_game::hud::Writer;
using kovo_game::look::Piece;

// The block font: lines 8 apart, 6 high, glyphs advancing 5.
class WriterTest : public testing::Test {
 protected:
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_game_test::block_font());
    // The fatal assertion ends SetUp before an empty optional is dereferenced, and GoogleTest then
    // skips the test body.
    ASSERT_TRUE(font.has_value());
    look.fonts = {*font};
  }

  std::vector<Piece> write(std::string_view text, const TextStyle& style, std::uint8_t align, float x,
                           float y, float alpha = 1.0f) {
    std::vector<Piece> pieces;
    writer.text(pieces, text, style, align, x, y, alpha);
    return pieces;
  }
  // The label of a line at unit scale placed at the origin.
  kovo_game::look::Rect unit(std::string_view line, std::uint32_t colour = 0xFFFFFFFF) {
    // The result is dereferenced unchecked, so the line must yield a piece. The call shares the
    // writer's cache and can change a later count of its entries.
    return labels.text(look, images, 0, line, 0, 0, colour, std::nullopt, 0)->rect;
  }

  kovo_game::look::Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  // Declared last because its initialiser takes the three members above, and members are built in
  // declaration order.
  Writer writer{labels, look, images};
};

TEST_F(WriterTest, TwoLinesCentredVerticallyAtScaleTwo) {
  TextStyle style;
  style.scale = 2.0f;
  // The low two bits of align place the lines horizontally; the vertical setting starts at bit 2,
  // where 1 centres the block on y.
  const auto pieces = write("AB\nC", style, 1 << 2, 50, 100);
  ASSERT_EQ(pieces.size(), 2u);
  // The block is ((2 - 1) x 8 + 6) x 2 = 28 high, so its top is at 100 - 14.
  const auto ab = unit("AB");
  EXPECT_FLOAT_EQ(pieces[0].rect.min_y, 86.0f + ab.min_y * 2);
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, 50.0f + ab.min_x * 2);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_x - pieces[0].rect.min_x, (ab.max_x - ab.min_x) * 2);
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y - pieces[0].rect.min_y, 16.0f);
  EXPECT_EQ(pieces[0].tint, engine::Color::white());
}

TEST_F(WriterTest, RightAlignedLinesEndTogetherAndCentredOnesShareTheMiddle) {
  const auto right = write("AB\nABCD", TextStyle{}, 2, 200, 10);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_FLOAT_EQ(right[0].rect.max_x, right[1].rect.max_x);
  EXPECT_LT(right[1].rect.min_x, right[0].rect.min_x);
  const auto centred = write("AB\nABCD", TextStyle{}, 1, 200, 10);
  EXPECT_FLOAT_EQ(centred[0].rect.min_x + centred[0].rect.max_x,
                  centred[1].rect.min_x + centred[1].rect.max_x);
  // An alignment field of 3 counts as 0: the lines start at x.
  const auto three = write("AB", TextStyle{}, 3, 200, 10);
  EXPECT_FLOAT_EQ(three[0].rect.min_x, 200.0f + unit("AB").min_x);
}

TEST_F(WriterTest, ShadowThenEightOutlinesThenTextWithTheirAlphas) {
  TextStyle style;
  style.shadow = 1;
  style.shadow_dx = 2;
  style.shadow_dy = 3;
  style.shadow_colour = {0, 0, 0, 255};
  style.outline = 1;
  style.outline_dx = 1;
  style.outline_dy = 1;
  style.outline_colour = {255, 0, 0, 255};
  // The empty middle line draws nothing but keeps its place.
  const auto pieces = write("A\n\nB", style, 0, 0, 0, 0.5f);
  // Two visible lines times one shadow, eight outlines and one text make 20: shadows at 0 and 1,
  // outlines at 2 to 17, texts at 18 and 19.
  ASSERT_EQ(pieces.size(), 20u);
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 0.5f);                                // shadow of A
  EXPECT_FLOAT_EQ(pieces[2].tint.a, 0.015625f);                           // outlines: alpha^6
  EXPECT_FLOAT_EQ(pieces[19].tint.a, 0.25f);                              // text under an outline: alpha^2
  EXPECT_FLOAT_EQ(pieces[19].rect.min_y - pieces[18].rect.min_y, 16.0f);  // B two lines below A
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x - pieces[18].rect.min_x, 2.0f);
  EXPECT_FLOAT_EQ(pieces[2].rect.min_x - pieces[18].rect.min_x, -1.0f);  // (-dx, -dy) first
  // The shadow, the outline and the text each have their own cached colour.
  EXPECT_EQ(labels.cache.size(), 6u);

  style.outline = 0;
  const auto plain = write("A", style, 0, 0, 0, 0.5f);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_FLOAT_EQ(plain[1].tint.a, 0.5f);
}

TEST_F(WriterTest, AlphaIsClampedAndAMissingFontDrawsNothing) {
  // Indexing [0] needs a piece even at alpha 0: fully transparent text is still emitted.
  EXPECT_FLOAT_EQ(write("A", TextStyle{}, 0, 0, 0, 3.0f)[0].tint.a, 1.0f);
  EXPECT_FLOAT_EQ(write("A", TextStyle{}, 0, 0, 0, -1.0f)[0].tint.a, 0.0f);
  TextStyle missing;
  // The look holds one font, so index 1 is past the end.
  missing.font = 1;
  EXPECT_TRUE(write("A", missing, 0, 0, 0).empty());
}

TEST_F(WriterTest, ShadowStretchGrowsDownwardAndANegativeOneFlipsInOrder) {
  TextStyle style;
  style.shadow = 1;
  style.shadow_stretch = 2.0f;
  const auto pieces = write("A", style, 0, 0, 40);
  ASSERT_EQ(pieces.size(), 2u);
  const auto a = unit("A");
  EXPECT_FLOAT_EQ(pieces[0].rect.min_y, 40.0f + a.min_y * 2);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_y - pieces[0].rect.min_y,
                  2 * (pieces[1].rect.max_y - pieces[1].rect.min_y));
  // At -1 the shadow mirrors about y = 40, so the text's top offset gives the shadow's bottom
  // edge, and min_y must still be the smaller edge.
  style.shadow_stretch = -1.0f;
  const auto flipped = write("A", style, 0, 0, 40);
  EXPECT_LT(flipped[0].rect.min_y, flipped[0].rect.max_y);
  EXPECT_FLOAT_EQ(flipped[0].rect.max_y, 40.0f - a.min_y);
}

TEST_F(WriterTest, ATitleIsTwoOutlinedPassesOfTitlePieces) {
  std::vector<Piece> pieces;
  pieces.push_back(*labels.text(look, images, 0, "X", 0, 0, 0xFF000000, std::nullopt, 0));
  const std::uint64_t colours = std::uint64_t{0xFF9E493E} << 32 | 0xFF350704;
  kovo_game::look::title(pieces, writer, 0, "TITLE", 60, 42, colours, 0);
  // The earlier X plus two passes of eight outlines and one text make 19, with the passes' texts
  // at 9 and 18. X must stay unmarked.
  ASSERT_EQ(pieces.size(), 19u);
  EXPECT_FALSE(pieces[0].title());
  for (std::size_t k = 1; k < pieces.size(); ++k) EXPECT_TRUE(pieces[k].title()) << k;
  // The thick outline 3.5 out, the thin one 1.3 out, both round their own text.
  EXPECT_FLOAT_EQ(pieces[1].rect.min_x - pieces[9].rect.min_x, -3.5f);
  EXPECT_NEAR(pieces[10].rect.min_x - pieces[18].rect.min_x, -1.3f, 1e-4f);
  std::set<std::uint32_t> colours_drawn;
  for (const auto& [key, drawn] : labels.cache)
    if (key.text == "TITLE") colours_drawn.insert(key.colour);
  // Two outlines and two texts use only three colours, and the last one listed is not in the
  // packed argument: title supplies it.
  EXPECT_EQ(colours_drawn, (std::set<std::uint32_t>{0xFF9E493E, 0xFF350704, 0xFFBBDCDC}));
}

}  // namespace
}  // namespace hud_writer_test

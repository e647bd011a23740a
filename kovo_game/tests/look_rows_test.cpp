#include "kovo_game/look/rows.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace look_rows_test {
namespace {

using namespace kovo_game::look;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;

Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props,
                std::uint8_t align = 0) {
  Element e;
  e.kind = kind;
  e.id = id;
  e.align = align;
  e.props = std::move(props);
  return e;
}

std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{y} << 16 | x; }

Element marker(std::uint32_t group, std::uint32_t order, std::uint16_t x, std::uint16_t y) {
  return element(10, 0, {{3, at(x, y)}, {33, group}, {34, order}});
}

TEST(ScreenRows, MarkersInOrderWithTheirTextElements) {
  EXPECT_FALSE(screen_rows(Layout{{}, 4}).has_value());

  Layout one{{marker(0, 0, 100, 200), element(19, 15, {{13, 1}}, 0b0110), element(19, 16, {})}, 104};
  const auto rows = screen_rows(one);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  ASSERT_TRUE((*rows)[0].has_value());
  EXPECT_EQ((*rows)[0]->at, glm::vec2(100, 200));
  EXPECT_EQ((*rows)[0]->font, 1u);
  EXPECT_EQ((*rows)[0]->h_align, 2);
  EXPECT_EQ((*rows)[0]->v_align, 1);
  EXPECT_FALSE((*rows)[1].has_value());

  // Layout 3: group 19 shifted up 20; equal order keys keep layout order; a marker of another
  // group, or without an order, is no marker; row 31 has no text element but a spot of font 4.
  Layout three{{marker(19, 2, 30, 100), marker(19, 1, 10, 100), marker(19, 1, 20, 100), marker(5, 0, 0, 0),
                element(10, 0, {{3, at(1, 1)}, {33, 19}}), marker(19, 3, 40, 100), marker(19, 4, 50, 100),
                marker(19, 5, 60, 100), element(19, 0, {{3, 0}}, 3), element(19, 1, {}), element(19, 23, {}),
                element(19, 21, {}), element(19, 26, {})},
               3};
  const auto r3 = screen_rows(three);
  ASSERT_TRUE(r3.has_value());
  ASSERT_EQ(r3->size(), 6u);
  const float xs[] = {10, 20, 30, 40, 50, 60};
  for (std::size_t k = 0; k < 6; ++k) {
    ASSERT_TRUE((*r3)[k].has_value()) << k;
    EXPECT_EQ((*r3)[k]->at, glm::vec2(xs[k], 80)) << k;
  }
  EXPECT_EQ((*r3)[0]->font, 4u);    // no property 13
  EXPECT_EQ((*r3)[0]->h_align, 0);  // alignment bits 3 count as 0
  EXPECT_EQ((*r3)[5]->font, 4u);
}

TEST(PulseAlpha, FallsAndRisesOverFiftyTwoFrames) {
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {{0, 255},  {52, 255}, {26, 125},
                                                           {27, 130}, {51, 250}, {104 + 26, 125}};
  for (const auto& [pulse, alpha] : cases) EXPECT_EQ(pulse_alpha(pulse), alpha) << pulse;
}

class RowsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_game_test::block_font());
    ASSERT_TRUE(font.has_value());
    look.fonts = {*font, *font};
    look.row_star = images.add(engine::Image::filled(6, 4, 255, 255, 0));
    look.row_star_size = {6, 4};
  }
  Look look;
  Labels labels;
  engine::Assets<engine::Image> images;
  std::vector<Piece> pieces, marks;
};

TEST_F(RowsTest, ASelectedStarredRowPulsesAndGetsTwoStars) {
  const RowSpot spot{{320, 100}, 0, 1, 1};
  screen_row(pieces, marks, labels, look, images, spot, "ABCD", true, true, 26);  // 20 wide, line 6
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 125.0f / 255.0f);
  EXPECT_EQ(labels.cache.begin()->first.colour, kSelectedRowColour);
  // Top 100 - 3; the text from 310 to 330.
  EXPECT_FLOAT_EQ(pieces[0].rect.min_y, 97.0f);
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x + 4, 310.0f);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].rect, (Rect{299, 98, 305, 102}));
  EXPECT_EQ(marks[1].rect, (Rect{335, 98, 341, 102}));

  // Starred but not selected: no stars, untinted, the row colour.
  pieces.clear();
  marks.clear();
  screen_row(pieces, marks, labels, look, images, spot, "ABCD", false, true, 26);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(pieces[0].tint, engine::Color::white());
  // A font out of range draws nothing at all.
  screen_row(pieces, marks, labels, look, images, RowSpot{{0, 0}, 5, 0, 0}, "ABCD", true, true, 0);
  EXPECT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(marks.empty());
}

TEST_F(RowsTest, LegendLaysItsItemsOutFromTheLast) {
  look.buttons = ButtonAtlas{images.add(engine::Image::filled(200, 20, 1, 1, 1)), {}};
  for (int i = 0; i < 20; ++i) look.buttons->icons.push_back({{float(10 * i), 0}, {float(10 * i + 10), 12}});
  const TextSource texts = [](std::uint16_t id) -> std::optional<std::string> {
    if (id == 1) return "AB";
    if (id == 2) return "CDE";
    return std::nullopt;
  };
  // Items: 1 with code 3 (icon 0), 9 (no text, skipped), 2 with code 0 (icon 3); left-aligned bits
  // 2 (starts at x), top reference.
  const Element e = element(34, 0, {{3, at(100, 400)}, {56, 1}, {60, 3}, {57, 9}, {58, 2}, {59, 0}}, 2);
  legend(pieces, labels, look, images, e, texts);
  ASSERT_EQ(pieces.size(), 4u);
  // Run: item 2's icon at 0, its text at 16 (15 wide + 22), item 1's icon at 53, text at 69.
  EXPECT_TRUE(pieces[0].source.has_value());
  EXPECT_FLOAT_EQ(pieces[0].source->min.x, 30.0f);
  EXPECT_EQ(pieces[0].rect, (Rect{100, 394, 110, 406}));
  EXPECT_FLOAT_EQ(pieces[1].rect.min_x + 4, 116.0f);
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y, 396.0f);  // 400 - line advance 8 / 2
  EXPECT_EQ(pieces[2].rect, (Rect{153, 394, 163, 406}));
  EXPECT_FLOAT_EQ(pieces[3].rect.min_x + 4, 169.0f);
  EXPECT_EQ(labels.cache.begin()->first.colour, kLegendColour);

  // Ending at x (bits 0): shifted by the whole run, 69 + 10 + 22 = 101.
  pieces.clear();
  Element right = e;
  right.align = 0;
  legend(pieces, labels, look, images, right, texts);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, -1.0f);

  // Property 56 of 0 ends the items before 57.
  pieces.clear();
  legend(pieces, labels, look, images, element(34, 0, {{3, at(1, 1)}, {56, 0}, {57, 1}}), texts);
  EXPECT_TRUE(pieces.empty());
}

TEST(ButtonIcon, CodesToAtlasIcons) {
  const std::size_t icons[] = {3, 2, 1, 0, 9, 0, 19};
  for (std::uint32_t code = 0; code < 7; ++code) EXPECT_EQ(button_icon(code), icons[code]);
  EXPECT_FALSE(button_icon(7).has_value());
}

TEST_F(RowsTest, LayoutThreeOffTheOnlinePageGainsAnOnlineItem) {
  look.buttons = ButtonAtlas{images.add(engine::Image::filled(200, 20, 1, 1, 1)), {}};
  for (int i = 0; i < 20; ++i) look.buttons->icons.push_back({{float(10 * i), 0}, {float(10 * i + 10), 12}});
  look.texts["common.txt"] = {"X", "AB"};
  const Layout three{{element(34, 0, {{3, at(100, 400)}, {56, 1}, {60, 1}}, 2)}, 3};
  legends(pieces, labels, look, images, three, "Main");
  ASSERT_EQ(pieces.size(), 4u);
  // Run from the last: "AB" (icon 2), then "Online" with button code 6 (icon 19).
  EXPECT_FLOAT_EQ(pieces[0].source->min.x, 20.0f);
  EXPECT_FLOAT_EQ(pieces[2].source->min.x, 190.0f);
  pieces.clear();
  legends(pieces, labels, look, images, three, "Online");
  EXPECT_EQ(pieces.size(), 2u);
}

TEST(Columns, SplitAtTwoOrMoreSpaces) {
  using Cols = std::vector<std::pair<std::size_t, std::string>>;
  EXPECT_EQ(columns("Name  Score   10"), (Cols{{0, "Name"}, {6, "Score"}, {14, "10"}}));
  EXPECT_EQ(columns("one two three"), (Cols{{0, "one two three"}}));
  EXPECT_EQ(columns("  é  b "), (Cols{{2, "é"}, {5, "b"}}));
  EXPECT_EQ(columns("   "), Cols{});
}

TEST_F(RowsTest, BarsStackWithTenPips) {
  EXPECT_TRUE(bars(look, labels, images, {{"A", 3}}, 0, 0, 175).empty());
  const auto part = [&](std::uint8_t v) { return images.add(engine::Image::filled(1, 1, v, v, v)); };
  look.bar_parts = std::array{part(0), part(1), part(2)};
  const auto out = bars(look, labels, images, {{"A", 0}, {"B", 10}, {"C", 3}}, 50, 100, 175);
  ASSERT_EQ(out.size(), 3u * 12);
  // Width 175: the bar is 19 high and the rows 43 apart.
  EXPECT_EQ(out[1].rect, (Rect{50, 118, 225, 137}));
  EXPECT_EQ(out[13].rect, (Rect{50, 161, 225, 180}));
  // Pips of 8 x 10 centred in the bar; level 0 all unlit, 10 all lit, 3 three lit.
  EXPECT_FLOAT_EQ(out[2].rect.min_x, 50 + 9 + 3.85f);
  EXPECT_FLOAT_EQ(out[2].rect.max_y - out[2].rect.min_y, 10.0f);
  EXPECT_FLOAT_EQ(out[2].rect.min_y, 118 + 9.5f - 5);
  for (std::size_t j = 0; j < 10; ++j) {
    EXPECT_TRUE(out[2 + j].image == look.bar_parts->at(1));
    EXPECT_TRUE(out[14 + j].image == look.bar_parts->at(2));
    EXPECT_TRUE(out[26 + j].image == look.bar_parts->at(j < 3 ? 2 : 1));
  }
}

}  // namespace
}  // namespace look_rows_test

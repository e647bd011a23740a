/*
 * Checks the cached drawing of text labels: which requests share a picture, how a label is placed
 * around its point, and when pictures are dropped or refused. The tests go through one helper that
 * passes the fixture's look, picture store and cache to the label renderer. They then compare the
 * returned piece with the cache entry or with the stored pixels. Ageing is counted in calls to
 * tidy, so a test advances time by calling it.
 */
#include <memory>
#include <sstream>
#include <string>

#include "engine/app/log.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace look_labels_test {
namespace {

using namespace kovo_game::look;

class LabelsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_game_test::block_font());
    ASSERT_TRUE(font.has_value());
    // Two copies of one font: indices 0 and 1 are valid and give the same glyphs, and 2 is the
    // first missing index.
    look.fonts = {*font, *font};
  }

  // Font comes last, unlike in Labels::text, because most calls vary only the text, position or
  // colour.
  std::optional<Piece> text(std::string_view t, float x = 0, float y = 0, std::uint32_t colour = 0xFFFFFFFF,
                            std::optional<Shadow> shadow = std::nullopt, std::uint8_t align = 0,
                            std::size_t font = 0) {
    return labels.text(look, images, font, t, x, y, colour, shadow, align);
  }

  Look look;
  Labels labels;
  engine::Assets<engine::Image> images;
};

TEST_F(LabelsTest, BlankTextsAndMissingFontsDrawNothing) {
  EXPECT_FALSE(text("").has_value());
  EXPECT_FALSE(text("   ").has_value());
  EXPECT_FALSE(text("A", 0, 0, 0xFFFFFFFF, std::nullopt, 0, 2).has_value());
  // Refused requests leave no entry behind. A text with some ink keeps its outer spaces, both in
  // the key and in the measured width.
  EXPECT_TRUE(labels.cache.empty());
  const auto spaced = text(" A ");
  ASSERT_TRUE(spaced.has_value());
  ASSERT_EQ(labels.cache.size(), 1u);
  EXPECT_EQ(labels.cache.begin()->first.text, " A ");
  // Three advances of 5 plus the renderer's padding of 4 on each side.
  EXPECT_EQ(labels.cache.begin()->second.size.x, 23.0f);
  EXPECT_EQ(spaced->group, kPageGroup);
  EXPECT_FALSE(spaced->title());
  EXPECT_EQ(spaced->tint, engine::Color::white());
  EXPECT_FALSE(spaced->source || spaced->flip_x || spaced->flip_y);
}

TEST_F(LabelsTest, OneEntryPerTextFontColourAndShadow) {
  ASSERT_TRUE(text("AB", 0, 0, 0xFF0000FF));
  // The position is not part of the key, so the same text elsewhere reuses the picture.
  ASSERT_TRUE(text("AB", 50, 60, 0xFF0000FF));
  EXPECT_EQ(labels.cache.size(), 1u);
  ASSERT_TRUE(text("AB", 0, 0, 0xFF00FF00));
  ASSERT_TRUE(text("AB", 0, 0, 0xFF00FF00, Shadow{0xFF000000, 0xFF000000}));
  ASSERT_TRUE(text("AB", 0, 0, 0xFF00FF00, std::nullopt, 0, 1));
  // Four entries: red, green, green with a shadow, and green in font 1.
  EXPECT_EQ(labels.cache.size(), 4u);
  const auto a = text("AB", 0, 0, 0xFF0000FF), b = text("AB", 0, 0, 0xFF0000FF);
  EXPECT_TRUE(a->image == b->image);
}

TEST_F(LabelsTest, AlignsTheInkOnThePoint) {
  // Twenty glyphs of advance 5: the text measures 100.
  const std::string line(20, 'A');
  struct Case {
    std::uint8_t align;
    float ink_left;
  };
  // With a width of 100 the ink starts at 320, at 320 - 50 = 270 or at 320 - 100 = 220. The value
  // 7 is expected to act like 2.
  for (const Case c : {Case{0, 320}, Case{1, 270}, Case{2, 220}, Case{7, 220}}) {
    const auto p = text(line, 320, 100, 0xFFFFFFFF, std::nullopt, c.align);
    ASSERT_TRUE(p.has_value());
    // Alignment is not part of the key either, so all four cases share one entry and begin() is
    // the right one. Its origin is where the text starts inside the padded picture.
    const Drawn& d = labels.cache.begin()->second;
    EXPECT_FLOAT_EQ(p->rect.min_x + d.origin.x, c.ink_left) << int(c.align);
    EXPECT_FLOAT_EQ(p->rect.max_x - p->rect.min_x, d.size.x);
    // The line's top sits on y.
    EXPECT_FLOAT_EQ(p->rect.min_y + d.origin.y, 100.0f);
    EXPECT_FLOAT_EQ(p->rect.max_y - p->rect.min_y, d.size.y);
  }
}

TEST_F(LabelsTest, AShadowedLabelIsThreeLargerWithTheShadowDownRight) {
  const auto plain = text("A", 0, 0, 0xFF0000FF);
  // Colours keep red in the lowest byte, so 0xFF0000FF is red and 0xFFFF0000 blue. Both shadow
  // colours are equal, so a shadow pixel is blue whichever of them applies.
  const auto shadowed = text("A", 0, 0, 0xFF0000FF, Shadow{0xFFFF0000, 0xFFFF0000});
  ASSERT_TRUE(plain && shadowed);
  const engine::Image* p = images.get(plain->image);
  const engine::Image* s = images.get(shadowed->image);
  ASSERT_TRUE(p && s);
  EXPECT_EQ(s->width, p->width + 3);
  EXPECT_EQ(s->height, p->height + 3);
  // The glyph's ink starts at the pen (4, 0); the shadow's at (7, 3), under the main ink where
  // they overlap.
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* px = s->pixel(x, y);
    return std::array{px[0], px[1], px[2], px[3]};
  };
  EXPECT_EQ(at(4, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));   // main: red
  EXPECT_EQ(at(10, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // shadow only: blue
  EXPECT_EQ(at(0, 8)[3], 0);
}

TEST_F(LabelsTest, TidyDropsOldPicturesOnlyAboveTheLimit) {
  // The limit is 160 entries: at 160 nothing is dropped whatever its age, while one more lets tidy
  // remove every entry 30 frames old.
  for (std::size_t count : {std::size_t{160}, std::size_t{161}}) {
    Labels fresh;
    labels = std::move(fresh);
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(text(std::to_string(i)));
    for (int f = 0; f < 29; ++f) labels.tidy();
    // This request stamps "0" with frame 29, so it is one frame old at the next tidy while the
    // others are 30.
    ASSERT_TRUE(text("0"));  // asked for 29 frames later: kept
    labels.tidy();           // frame 30: the rest are 30 frames behind
    EXPECT_EQ(labels.cache.size(), count == 160 ? 160u : 1u) << count;
    EXPECT_EQ(labels.frame, 30u);
  }
}

TEST_F(LabelsTest, ATextTooWideToDrawIsLeftOutWithOneWarning) {
  std::ostringstream log;
  // The sink keeps a reference to the local stream, so it must be removed before the stream goes
  // away. The checks in between are EXPECT, not ASSERT, because an early return would skip the
  // removal.
  engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  const std::string wide(900, 'A');  // 4500 pixels
  EXPECT_FALSE(text(wide).has_value());
  EXPECT_FALSE(text(wide).has_value());
  engine::log::set_sink(nullptr);
  EXPECT_EQ(images.len(), 0u);
  const std::string line = log.str();
  EXPECT_NE(line.find("text of 4500 pixels too wide to draw; left out"), std::string::npos) << line;
  // Searches again from just after the first hit, so a second warning would be found. With no
  // warning at all this check passes too, since npos + 1 wraps to 0; the check before it covers
  // that case.
  EXPECT_EQ(line.find("too wide", line.find("too wide") + 1), std::string::npos) << line;
  // 819 glyphs (4095 pixels) still draw.
  EXPECT_TRUE(text(std::string(819, 'A')).has_value());
}

}  // namespace
}  // namespace look_labels_test

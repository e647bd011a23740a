/*
 * Checks where the slider, shoulder-tab and row-registration helpers put things, by comparing
 * piece rectangles and source rectangles without rendering. The drawing helpers append to a piece
 * list, so the tests identify a piece by its position in that list and clear the list between
 * calls. Images are plain fills that serve as handles to compare, and sprites are told apart by
 * their source coordinates. The last test looks up row element ids by layout number.
 */
#include "kovo_game/look/tabs.hpp"

#include <gtest/gtest.h>

namespace look_tabs_test {
namespace {

using namespace kovo_game::look;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;

// The number of rectangles is part of the expectation: two when the fill has no width, three when
// the ends leave no room for a middle, four otherwise.
struct SliderCase {
  const char* name;
  std::uint8_t value, maximum;
  std::vector<Rect> rects;  // at (100, 50); the track is 120 x 16, the ends and the middle 10 high
};

class SliderPieces : public testing::TestWithParam<SliderCase> {};

TEST_P(SliderPieces, FillTheTrack) {
  const SliderCase& c = GetParam();
  engine::Assets<engine::Image> images;
  NativeSlider s;
  s.image = images.add(engine::Image::filled(200, 70, 9, 9, 9));
  s.sprite4 = {{0, 30}, {120, 46}};
  s.sprite0 = {{0, 0}, {20, 10}};
  s.sprite1 = {{21, 0}, {59.5f, 10}};
  std::vector<Piece> pieces;
  // The end sprite and the middle sprite are passed separately from the slider, and the pieces
  // come out as track, left end, middle if there is one, right end.
  native_slider_in(pieces, s, c.value, c.maximum, s.sprite0, s.sprite1, 100, 50);
  // A wrong count stops the test here, before the loop indexes the expected list with it.
  ASSERT_EQ(pieces.size(), c.rects.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    EXPECT_FLOAT_EQ(pieces[k].rect.min_x, c.rects[k].min_x) << k;
    EXPECT_FLOAT_EQ(pieces[k].rect.max_x, c.rects[k].max_x) << k;
    EXPECT_FLOAT_EQ(pieces[k].rect.min_y, c.rects[k].min_y) << k;
    EXPECT_FLOAT_EQ(pieces[k].rect.max_y, c.rects[k].max_y) << k;
    EXPECT_TRUE(pieces[k].image == s.image);
    ASSERT_TRUE(pieces[k].source.has_value());
  }
  EXPECT_EQ(pieces[0].source->max.y, 46.0f);
  // The right end is the left end's sprite mirrored, so its source still stops at x 20.
  if (pieces.size() > 2) {
    EXPECT_TRUE(pieces.back().flip_x);
    EXPECT_EQ(pieces.back().source->max.x, 20.0f);
  }
  // With four pieces the third is the middle, cut from the sprite that starts at x 21.
  if (pieces.size() == 4) {
    EXPECT_EQ(pieces[2].source->min.x, 21.0f);
  }
}

const Rect kTrack{100, 50, 220, 66};

// The fill lengths follow 170 * value / maximum, less 8 for the two ends of 4. One of ten gives 17
// - 8 = 9, so the middle runs from 109 to 118 and the right end starts one unit back at 117. Five
// of 200 gives 4.25, too short for a middle, and the right end starts at 106 + 4.25 - 4 = 106.25.
// Values over the maximum draw as full, and a maximum of 0 draws as empty.
INSTANTIATE_TEST_SUITE_P(
    Values, SliderPieces,
    testing::Values(
        SliderCase{"Empty", 0, 10, {kTrack, {106, 53, 106, 63}}},
        SliderCase{"Full", 10, 10, {kTrack, {106, 53, 110, 63}, {109, 53, 271, 63}, {270, 53, 274, 63}}},
        SliderCase{"Over", 12, 10, {kTrack, {106, 53, 110, 63}, {109, 53, 271, 63}, {270, 53, 274, 63}}},
        SliderCase{"OneOfTen", 1, 10, {kTrack, {106, 53, 110, 63}, {109, 53, 118, 63}, {117, 53, 121, 63}}},
        SliderCase{"FiveOf200", 5, 200, {kTrack, {106, 53, 110, 63}, {106.25f, 53, 110.25f, 63}}},
        // 42.5 - 8 = 34.5 goes to the even 34.
        SliderCase{"HalfToEven", 1, 4, {kTrack, {106, 53, 110, 63}, {109, 53, 143, 63}, {142, 53, 146, 63}}},
        SliderCase{"NoMaximum", 3, 0, {kTrack, {106, 53, 106, 63}}}),
    [](const auto& info) { return info.param.name; });

Element element(std::uint8_t kind, std::int32_t id,
                std::optional<std::pair<std::uint16_t, std::uint16_t>> at) {
  Element e;
  e.kind = kind;
  e.id = id;
  // Property 3 packs a position as y in the high 16 bits and x in the low 16. Without a position
  // the property is left out, which is not the same as (0, 0).
  if (at) e.props[3] = std::uint32_t{at->second} << 16 | at->first;
  return e;
}

TEST(ShoulderTabs, CentreTabsAndIconsOnTheirFirstElements) {
  engine::Assets<engine::Image> images;
  Look look;
  look.prematch.emplace();
  look.prematch->common0_t0_f1 = {images.add(engine::Image::filled(1, 1, 1, 1, 1)),
                                  images.add(engine::Image::filled(1, 1, 2, 2, 2)),
                                  {20, 10}};
  look.buttons = ButtonAtlas{images.add(engine::Image::filled(1, 1, 3, 3, 3)), {}};
  // Seven icons of 8 x 6, ten apart, so a source starting at x 50 is icon 5 and one at 60 is icon
  // 6.
  for (int i = 0; i < 7; ++i) look.buttons->icons.push_back({{float(i * 10), 0}, {float(i * 10 + 8), 6}});
  // Ids 3 and 5 each appear twice to show that the first match decides: the second 3 is ignored,
  // and the second 5 does not stand in for the first one's missing position.
  const Layout layout{{element(37, 3, std::pair{100, 50}), element(37, 3, std::pair{1, 1}),
                       element(37, 5, std::nullopt), element(37, 5, std::pair{2, 2}),
                       element(29, 4, std::pair{30, 40}), element(29, 6, std::pair{600, 40})},
                      0};
  std::vector<Piece> pieces;
  shoulder_tabs(pieces, look, layout, 3, 5, 4, 6);
  // The right tab's first element has no position: no right tab.
  ASSERT_EQ(pieces.size(), 3u);
  // The 20 x 10 tab is centred on (100, 50), and the 8 x 6 icon below on (30, 40), giving 26 to 34
  // and 37 to 43.
  EXPECT_EQ(pieces[0].rect, (Rect{90, 45, 110, 55}));
  EXPECT_TRUE(pieces[0].image == look.prematch->common0_t0_f1.image);
  EXPECT_EQ(pieces[1].rect, (Rect{26, 37, 34, 43}));
  EXPECT_EQ(pieces[1].source->min.x, 50.0f);
  EXPECT_EQ(pieces[2].source->min.x, 60.0f);

  // Without kind-37 elements only the icons; six rectangles draw only the left icon.
  look.buttons->icons.pop_back();
  pieces.clear();
  const Layout icons{{element(29, 4, std::pair{30, 40}), element(29, 6, std::pair{600, 40})}, 0};
  shoulder_tabs(pieces, look, icons, 3, 5, 4, 6);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].source->min.x, 50.0f);
  // Nothing without the look's parts.
  pieces.clear();
  // An empty look has neither tab images nor a button atlas, so even a layout full of elements
  // adds no pieces.
  shoulder_tabs(pieces, Look{}, layout, 3, 5, 4, 6);
  EXPECT_TRUE(pieces.empty());
}

// The ids are compared in order, and that order need not be ascending: layout 56 has 29 before 28.
// A layout number without a list gives no value rather than an empty list.
TEST(RegisteredRows, ByLayoutNumber) {
  EXPECT_EQ(screen_registered_row_element_ids(56), (std::vector<std::uint32_t>{27, 29, 28, 30, 31, 32}));
  EXPECT_EQ(screen_registered_row_element_ids(3), (std::vector<std::uint32_t>{0, 1, 23, 21, 26, 31}));
  EXPECT_FALSE(screen_registered_row_element_ids(4).has_value());
}

}  // namespace
}  // namespace look_tabs_test

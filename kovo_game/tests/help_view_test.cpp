// The help box: the compiled-in table, the button pictures, the word wrap and the box's layout.
#include "kovo_game/menu/draw/help_view.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace help_view_test {
namespace {

namespace help_view = kovo_game::help_view;
using help_view::HelpRow;
using kovo_game::look::Piece;

TEST(HelpTable, HoldsSixtyThreePagesOfTwoHundredNinetyOneRowsEachPageTogether) {
  const auto table = help_view::table();
  EXPECT_EQ(table.size(), 291u);
  std::set<std::int32_t> keys;
  std::optional<std::int32_t> previous;
  for (const HelpRow& r : table) {
    // A key is inserted when it differs from the row before. A page whose rows were interrupted by
    // another page would be inserted twice and fail.
    if (!previous || *previous != r.key) {
      EXPECT_TRUE(keys.insert(r.key).second) << "page " << r.key << " is split";
      previous = r.key;
    }
  }
  EXPECT_EQ(keys.size(), 63u);
  std::size_t total = 0;
  // Adding up rows() over the distinct keys must give the table's size again, so the lookup
  // neither drops nor repeats rows.
  for (std::int32_t key : keys) total += help_view::rows(key).size();
  EXPECT_EQ(total, 291u);
}

TEST(HelpTable, RowsOfAPageInTableOrder) {
  const auto rows = [](std::int32_t key) {
    const auto r = help_view::rows(key);
    return std::vector<HelpRow>(r.begin(), r.end());
  };
  // A row holds the page key, the button and the text number, in that order.
  EXPECT_EQ(rows(3), (std::vector<HelpRow>{{3, 18, 613}, {3, 2, 665}}));
  EXPECT_EQ(rows(55), (std::vector<HelpRow>{
                          {55, 18, 592}, {55, 5, 646}, {55, 4, 19716}, {55, 10, 545}, {55, 11, 576}}));
  EXPECT_EQ(rows(80).size(), 7u);
  EXPECT_EQ(rows(80).back(), (HelpRow{80, 10, 545}));
  EXPECT_EQ(rows(91), (std::vector<HelpRow>{{91, 2, 577}}));
  EXPECT_EQ(rows(86)[2], (HelpRow{86, 5, 5}));
  // A key without rows gives an empty range, not an error.
  EXPECT_TRUE(rows(1).empty());
  EXPECT_TRUE(rows(-1).empty());
}

TEST(HelpTable, ButtonPictures) {
  // A button maps to a list of atlas frames: 20 has a pair, 0 and 18 share frame 4, and 19, 21 and
  // 255 have no picture.
  const std::map<std::uint8_t, std::vector<std::size_t>> cases{
      {0, {4}},   {2, {3}},  {4, {0}}, {10, {18}},   {12, {17}}, {16, {19}},
      {17, {20}}, {18, {4}}, {19, {}}, {20, {5, 6}}, {21, {}},   {255, {}}};
  for (const auto& [button, frames] : cases) EXPECT_EQ(help_view::frames_of(button), frames) << int(button);
}

TEST(HelpWrap, FillsLinesGreedilyAndKeepsEmptyLines) {
  kovo_game::look::Look look;
  look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font()};
  using Lines = std::vector<std::string>;
  // "ONE TWO" measures 56, all three 104.
  EXPECT_EQ(help_view::wrap(look, 1, "ONE TWO THREE", 60.0f), (Lines{"ONE TWO", "THREE"}));
  EXPECT_EQ(help_view::wrap(look, 1, "ONE TWO THREE", 104.0f), (Lines{"ONE TWO THREE"}));
  // Ten letters measure 80, more than the 60 allowed. The long word is kept whole on its own line.
  EXPECT_EQ(help_view::wrap(look, 1, "ABCDEFGHIJ AB", 60.0f), (Lines{"ABCDEFGHIJ", "AB"}));
  // A backslash followed by n breaks the line just as a real newline does. Two breaks in a row
  // leave an empty line, and the double space shrinks to one.
  EXPECT_EQ(help_view::wrap(look, 1, "AB  CD\\n\\nEF\nGH", 200.0f), (Lines{"AB CD", "", "EF", "GH"}));
  EXPECT_EQ(help_view::wrap(look, 1, "", 200.0f), (Lines{""}));
  // Two fonts are loaded, so index 2 has none to measure with, and the text comes back as one line
  // despite the width of 10.
  EXPECT_EQ(help_view::wrap(look, 2, "ONE TWO THREE", 10.0f), (Lines{"ONE TWO THREE"}));
}

// Sets up six fonts, 21 button icons and a help text list, then builds the box for a page. A Piece
// carries an image but not its text, so the helpers search the label cache for the entry with that
// image.
class HelpBox : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) look.fonts.push_back(kovo_game_test::eight_wide_font());
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    // The icons differ in width so that a piece's source width tells which frame was drawn: 15
    // means icon 5.
    kovo_game::look::ButtonAtlas atlas;
    atlas.image = images.add(engine::Image::filled(64, 64, 255, 255, 255));
    // Icon i is 10 + i wide and 12 high.
    for (int i = 0; i < 21; ++i)
      atlas.icons.push_back({{0.0f, 0.0f}, {10.0f + static_cast<float>(i), 12.0f}});
    look.buttons = atlas;
    std::vector<std::string> help(180);
    // 577 is 512 + 65, and 65 is 0x41, the slot filled here.
    help[0x41] = "PRESS X";  // text 577
    help[171] = "HELP";
    look.texts["help.txt"] = help;
  }
  std::vector<Piece> box(std::int32_t key) {
    return help_view::pieces(look, gm, labels, images, panels, key);
  }
  // The result points into the label cache, and is null for a picture or panel.
  const kovo_game::look::Drawn* label_of(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return &drawn;
    return nullptr;
  }
  std::optional<std::string> text_of(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return key.text;
    return std::nullopt;
  }
};

TEST_F(HelpBox, OneRowIsCentredWithItsPictureTextTitleAndPanel) {
  const auto pieces = box(91);
  // The checks below go by index, so the count must hold first. Content width is half the picture
  // (6.5), the 40 to the text, and the text's 56. Centred on (321.5, 239.5), it starts at 321.5 -
  // 51.25 = 270.25.
  ASSERT_EQ(pieces.size(), 4u);  // panel, title, picture, text
  // Text 56 wide and 16 high, picture 13 x 12: content 56 + 40 + 6.5 = 102.5 by 16 at
  // (270.25, 231.5); the panel's box is 30 more each side, and the inked panel reaches 16 beyond
  // it left, right and below and 33 above.
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, 240.25f - 16.0f);
  EXPECT_FLOAT_EQ(pieces[0].rect.min_y, 201.5f - 33.0f);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_x, 240.25f + 162.5f + 16.0f);
  // The panel's box is 16 + 2 * 30 = 76 high and 102.5 + 2 * 30 = 162.5 wide.
  EXPECT_FLOAT_EQ(pieces[0].rect.max_y, 201.5f + 76.0f + 16.0f);
  // The title in font 5 at the panel's left - 1.5, its line's top 13.5 + 16 above the panel.
  ASSERT_EQ(text_of(pieces[1]), "HELP");
  // No null check is needed: text_of has just found this image in the same cache.
  const auto* title = label_of(pieces[1]);
  // rect.min_x is the edge of the label's image; origin.x is added to get where the line itself
  // starts, 240.25 - 1.5.
  EXPECT_FLOAT_EQ(pieces[1].rect.min_x + title->origin.x, 238.75f);
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y, 172.0f);
  for (const auto& [key, drawn] : labels.cache) {
    if (key.text == "HELP") {
      EXPECT_EQ(key.font, 5u);
    }
  }
  // Button 2 shows frame 3, centred on the picture column (276.75) and the row's middle (239.5).
  EXPECT_EQ(pieces[2].image, look.buttons->image);
  ASSERT_TRUE(pieces[2].source);
  EXPECT_FLOAT_EQ(pieces[2].source->max.x, 13.0f);
  EXPECT_FLOAT_EQ(pieces[2].rect.min_x, 270.25f);
  EXPECT_FLOAT_EQ(pieces[2].rect.max_x, 283.25f);
  // The icon is 12 high, so it reaches 6 above and below 239.5.
  EXPECT_FLOAT_EQ(pieces[2].rect.min_y, 233.5f);
  EXPECT_FLOAT_EQ(pieces[2].rect.max_y, 245.5f);
  // The text starts 40 right of the column, its line centred on the row.
  ASSERT_EQ(text_of(pieces[3]), "PRESS X");
  const auto* text = label_of(pieces[3]);
  EXPECT_FLOAT_EQ(pieces[3].rect.min_x + text->origin.x, 316.75f);
  EXPECT_FLOAT_EQ(pieces[3].rect.min_y, 231.5f);  // the 16 high line centred on 239.5
  for (const auto& [key, drawn] : labels.cache)
    if (key.text == "PRESS X") {
      EXPECT_EQ(key.font, 1u);
      EXPECT_EQ(key.colour, 0xFFB9A898u);
    }
}

TEST_F(HelpBox, APairOfPicturesTouchesAroundTheColumn) {
  const auto pieces = box(63);  // its fourth row is button 20: frames 5 and 6
  std::optional<Piece> five, six;
  std::vector<float> singles;
  for (const Piece& p : pieces) {
    // Leaves button pictures only, since panel and labels use other images.
    if (!(p.image == look.buttons->image) || !p.source) continue;
    const float w = p.source->max.x;
    if (w == 15.0f)
      five = p;
    else if (w == 16.0f)
      six = p;
    else
      singles.push_back((p.rect.min_x + p.rect.max_x) / 2.0f);
  }
  ASSERT_TRUE(five && six);
  EXPECT_FLOAT_EQ(five->rect.max_x, six->rect.min_x);
  ASSERT_FALSE(singles.empty());
  // Pictures of differing widths share one centre, so the first single gives the column for the
  // pair.
  const float column = singles.front();
  for (float c : singles) EXPECT_FLOAT_EQ(c, column);
  // q = (15 + 16) / 4: centres 7.75 either side, so they meet 0.25 left of the column.
  EXPECT_FLOAT_EQ(five->rect.max_x, column - 0.25f);
}

TEST_F(HelpBox, NothingWithoutFontsButtonsOrRowsAndNoTitleBelowSixFonts) {
  EXPECT_TRUE(box(1).empty());
  // Font 5, the title's, is gone while font 1 remains. Panel, picture and text are left, so index
  // 1 is now the picture and has no text.
  look.fonts.resize(5);
  const auto untitled = box(91);
  ASSERT_EQ(untitled.size(), 3u);
  EXPECT_FALSE(text_of(untitled[1]));
  // With font 0 alone there is nothing to set the row text in, and the whole box is dropped.
  look.fonts.resize(1);
  EXPECT_TRUE(box(91).empty());
  // The fonts are restored first so that the empty result below can come only from the missing
  // button atlas.
  look.fonts.resize(6, kovo_game_test::eight_wide_font());
  look.buttons.reset();
  EXPECT_TRUE(box(91).empty());
}

}  // namespace
}  // namespace help_view_test

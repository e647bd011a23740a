#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace pause_dialog_test {
namespace {

namespace pause = kovo_game::pause;
using kovo_game::look::Piece;
using kovo_game::look::Rect;

class PauseDrawing : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                  kovo_game_test::eight_wide_font()};
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    look.row_star = images.add(engine::Image::filled(2, 2, 255, 255, 0));
    look.row_star_size = {2.0f, 2.0f};
  }
  std::vector<Piece> box(std::string title, std::vector<std::string> rows, std::size_t font = 2,
                         std::size_t selected = 0, float dim = 0.0f, float min_width = 0.0f) {
    pause::Dialog d;
    d.title = std::move(title);
    d.rows = std::move(rows);
    d.font = font;
    d.selected = selected;
    d.dim = dim;
    d.min_width = min_width;
    return pause::dialog(look, gm, labels, images, panels, d);
  }
  // The text a piece shows, none for a piece that is no label.
  std::optional<std::string> text_of(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return key.text;
    return std::nullopt;
  }
  // Where a label's pen started: its picture reaches a few units beyond the text on either side.
  float pen_x(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return p.rect.min_x + drawn.origin.x;
    return -1.0f;
  }
  std::vector<std::string> texts(const std::vector<Piece>& pieces) const {
    std::vector<std::string> out;
    for (const Piece& p : pieces)
      if (auto t = text_of(p)) out.push_back(*t);
    return out;
  }
};

// The panel reaches 16 units beyond the box left, right and below and 33 above.
Rect box_of(const Piece& panel) {
  return {panel.rect.min_x + 16, panel.rect.min_y + 33, panel.rect.max_x - 16, panel.rect.max_y - 16};
}

TEST_F(PauseDrawing, TwoShortRowsWithoutTitleSitOnTheCentreLineInAFourByThreeBox) {
  const auto pieces = box("", {"YES", "NO"}, 2, 1);
  ASSERT_EQ(pieces.size(), 5u);  // panel, two rows, the selected row's two stars
  // Rows 22 apart (16 + 6), their block of 44 centred on 240: tops 218 and 240.
  EXPECT_EQ(texts(pieces), (std::vector<std::string>{"YES", "NO"}));
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y, 218.0f);
  EXPECT_FLOAT_EQ(pieces[2].rect.min_y, 240.0f);
  EXPECT_FLOAT_EQ((pieces[1].rect.min_x + pieces[1].rect.max_x) / 2, 320.0f);
  // Content -22..16 gives the edges -62 and 56: 118 high, 4/3 x 118 wide, centred on 237.
  const Rect b = box_of(pieces[0]);
  EXPECT_FLOAT_EQ((b.min_x + b.max_x) / 2, 320.0f);
  EXPECT_FLOAT_EQ(b.max_y - b.min_y, 118.0f);
  EXPECT_NEAR(b.max_x - b.min_x, 4.0f / 3.0f * 118.0f, 1e-3);
  EXPECT_FLOAT_EQ((b.min_y + b.max_y) / 2, 237.0f);
  EXPECT_EQ(pieces[3].image, look.row_star);
}

TEST_F(PauseDrawing, WideRowsMakeTheBoxEightyWiderThanTheWidestRow) {
  const std::string wide(30, 'W');  // 240 units
  const auto pieces = box("", {wide, "NO"});
  const Rect b = box_of(pieces[0]);
  EXPECT_FLOAT_EQ(b.max_x - b.min_x, 320.0f);
  EXPECT_FLOAT_EQ(b.max_y - b.min_y, 240.0f);
  EXPECT_FLOAT_EQ(b.min_x, 160.0f);
  // A least width above the text wins the same way.
  const auto wider = box("", {"NO"}, 2, 0, 0.0f, 400.0f);
  EXPECT_FLOAT_EQ(box_of(wider[0]).max_x - box_of(wider[0]).min_x, 480.0f);
}

TEST_F(PauseDrawing, ABackslashNTitleIsTwoWhiteLinesAboveTheRows) {
  const auto pieces = box("ONE\\nTWO", {"OK"}, 0);
  ASSERT_EQ(pieces.size(), 6u);  // panel, two title lines, the selected row and its two stars
  EXPECT_EQ(texts(pieces), (std::vector<std::string>{"ONE", "TWO", "OK"}));
  // h = 20 + 16 = 36; content 22 + 20 + 36 = 78, top -39: lines at 201 and 221, the row at 257.
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y, 201.0f);
  EXPECT_FLOAT_EQ(pieces[2].rect.min_y, 221.0f);
  EXPECT_FLOAT_EQ(pieces[3].rect.min_y, 257.0f);
  for (const auto& [key, drawn] : labels.cache) {
    if (key.text == "ONE") {
      EXPECT_EQ(key.colour, pause::kTitleColour);
    }
    if (key.text == "OK") {
      EXPECT_EQ(key.font, 0u);
    }
  }
}

TEST_F(PauseDrawing, TheDarkeningFollowsDim) {
  struct Case {
    float dim;
    std::optional<std::uint32_t> alpha_bits;
  };
  const Case cases[] = {{0.0f, std::nullopt},
                        {-1.0f, std::nullopt},
                        {0.66f, 0x3F682654u},
                        {1.0f, std::bit_cast<std::uint32_t>(1.0f)},
                        {3.0f, std::bit_cast<std::uint32_t>(1.0f)}};
  for (const Case& c : cases) {
    const auto pieces = box("", {"OK"}, 2, 0, c.dim);
    if (!c.alpha_bits) {
      EXPECT_NE(pieces[0].image, gm.white) << c.dim;
      continue;
    }
    ASSERT_EQ(pieces[0].image, gm.white) << c.dim;
    EXPECT_EQ(pieces[0].rect, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pieces[0].tint.a), *c.alpha_bits) << c.dim;
    EXPECT_EQ(pieces[0].tint.r, 0.0f);
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(pause::darkening(0.66f)), 0x3F682654u);
}

TEST_F(PauseDrawing, FewerThanThreeFontsDrawNothingAndWrapNothing) {
  look.fonts.pop_back();
  EXPECT_TRUE(box("HI", {"OK"}).empty());
  EXPECT_EQ(pause::wrap(look, "AAA BBB CCC", 10.0f), "AAA BBB CCC");
}

TEST_F(PauseDrawing, WrapBreaksAtWordsThatDoNotFit) {
  struct Case {
    std::string_view text;
    float width;
    std::string_view wrapped;
  };
  const Case cases[] = {
      {"AAA BBB CCC", 60.0f,
       "AAA\x20"
       "BBB\nCCC"},                             // "AAA BBB" inks 56, all three 88
      {"AAA BBB CCC", 20.0f, "AAA\nBBB\nCCC"},  // narrower than one word
      {"AAA\\nBBB CC", 0.0f, "AAA\\nBBB CC"},   // width 0: unchanged
      {"AAA\n\nBBB", 100.0f, "AAA\n\nBBB"},     // an empty paragraph stays
      {"AAA\\nBBB", 100.0f, "AAA\nBBB"},        // backslash-n breaks
      {"AAA\xC2\xA0"
       "BBB",
       30.0f, "AAA\nBBB"},                       // no-break space from the disc splits
      {"  AAA    BBB  ", 100.0f, "AAA BBB"},     // runs of white space are one break
      {"AAAAAAAAAA B", 30.0f, "AAAAAAAAAA\nB"},  // a word wider than the width stays whole
      {"AAA\n", 100.0f, "AAA\n"},                // a trailing newline keeps its empty line
  };
  for (const Case& c : cases) EXPECT_EQ(pause::wrap(look, c.text, c.width), c.wrapped) << c.text;
}

// The four action rows' texts (rows 1 to 4) of the chart drawn for a layout and side.
struct ChartCase {
  std::uint32_t layout;
  bool defence;
  std::vector<std::string> actions;
};

TEST_F(PauseDrawing, TheControllerChartNamesTheActionsOfItsLayout) {
  const ChartCase cases[] = {
      {0, false, {"Pass", "Shoot", "N/A", "Trick Move"}},
      {2, false, {"Pass", "Shoot", "N/A", "Trick Move"}},
      {1, false, {"Shoot", "Pass", "Trick Move", "N/A"}},
      {0, true, {"Change Players", "N/A", "Block / Rebound", "Steal"}},
      {1, true, {"Block / Rebound", "Change Players", "Steal", "Block / Rebound"}},
      {2, true, {"Change Players", "Block / Rebound", "Block / Rebound", "Steal"}},
      {3, true, {"Change Players", "N/A", "Block / Rebound", "Steal"}},
  };
  for (const ChartCase& c : cases) {
    std::vector<Piece> pieces;
    pause::controller_rows(pieces, look, labels, images, c.layout, c.defence, 10.0f, 20.0f);
    const auto t = texts(pieces);
    ASSERT_EQ(t.size(), 9u) << c.layout;  // no button sheet: the texts only
    EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.begin() + 5), c.actions) << c.layout << c.defence;
    EXPECT_EQ(t[0], "Move Player");
    EXPECT_EQ(t[5], "Turbo");
    EXPECT_EQ(t[7], "Strategy");
    EXPECT_EQ(t[8], "Pause");
  }
}

TEST_F(PauseDrawing, TheChartDrawsEachRowsSpritesBeforeItsText) {
  const auto sheet = images.add(engine::Image::filled(200, 200, 255, 255, 255));
  look.buttons = kovo_game::look::ButtonAtlas{sheet, {}};
  look.texts["contconfig.txt"] = std::vector<std::string>(28, "LINE");
  look.texts["contconfig.txt"][6] = "STICK";
  look.texts["contconfig.txt"][24] = "";
  std::vector<Piece> pieces;
  pause::controller_rows(pieces, look, labels, images, 0, false, 10.0f, 20.0f);
  // Eleven sprites, eight texts: the empty line 24 draws nothing.
  ASSERT_EQ(pieces.size(), 19u);
  // Row 0: the sprite (168, 51)-(192, 77) at its own height, left edge at x + 262, centred on
  // y + 25; then its text left-aligned at x + 299, centred on y + 25.
  EXPECT_EQ(pieces[0].image, sheet);
  EXPECT_EQ(pieces[0].rect, (Rect{272, 32, 296, 58}));
  ASSERT_TRUE(pieces[0].source.has_value());
  EXPECT_EQ(pieces[0].source->min, (glm::vec2{168, 51}));
  EXPECT_EQ(text_of(pieces[1]), "STICK");
  EXPECT_FLOAT_EQ(pen_x(pieces[1]), 309.0f);
  EXPECT_FLOAT_EQ(pieces[1].rect.min_y, 37.0f);
  // Row 5 has two sprites, the second's left edge at x + 294.
  EXPECT_FLOAT_EQ(pieces[10].rect.min_x, 269.0f);
  EXPECT_FLOAT_EQ(pieces[11].rect.min_x, 304.0f);
  EXPECT_EQ(text_of(pieces[12]), "LINE");
}

TEST_F(PauseDrawing, LineIconAndArrowsPlaceTheirPieces) {
  std::vector<Piece> pieces;
  EXPECT_FLOAT_EQ(pause::line(pieces, look, labels, images, 1, "AB", 100.0f, 50.0f, 0xFFFFFFFF, 2), 16.0f);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FLOAT_EQ(pen_x(pieces[0]), 84.0f);  // ends at 100
  EXPECT_EQ(pieces[0].rect.min_y, 42.0f);
  EXPECT_FLOAT_EQ(pause::line(pieces, look, labels, images, 1, "  ", 0, 0, 0xFFFFFFFF, 0), 16.0f);
  EXPECT_FLOAT_EQ(pause::line(pieces, look, labels, images, 3, "AB", 0, 0, 0xFFFFFFFF, 0), 0.0f);
  EXPECT_EQ(pieces.size(), 1u);

  pause::icon(pieces, look, {{97, 85}, {128, 106}}, 50.0f, 50.0f, 42.0f);
  pause::arrows(pieces, look, 100.0f, 50.0f, 40.0f);
  EXPECT_EQ(pieces.size(), 1u);  // no button sheet, no arrow art
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(1, 1, 0, 0, 0)), {}};
  look.arrows = kovo_game::look::Arrows{images.add(engine::Image::filled(1, 1, 0, 0, 0)),
                                        images.add(engine::Image::filled(1, 1, 0, 0, 0)),
                                        {10.0f, 12.0f},
                                        {}};
  pause::icon(pieces, look, {{97, 85}, {128, 106}}, 50.0f, 50.0f, 42.0f);
  pause::arrows(pieces, look, 100.0f, 50.0f, 40.0f);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[1].rect, (Rect{19, 29, 81, 71}));  // 31 x 21 doubled
  EXPECT_EQ(pieces[2].rect, (Rect{56, 44, 66, 56}));
  EXPECT_EQ(pieces[2].image, look.arrows->left);
  EXPECT_EQ(pieces[3].rect, (Rect{134, 44, 144, 56}));
}

TEST_F(PauseDrawing, ControllerTextsFallBackWhenTheFileOrLineIsMissing) {
  EXPECT_EQ(pause::controller(look, 3, "Pass"), "Pass");
  look.texts["contconfig.txt"] = {"A", ""};
  EXPECT_EQ(pause::controller(look, 0, "Pass"), "A");
  EXPECT_EQ(pause::controller(look, 1, "Pass"), "");
  EXPECT_EQ(pause::controller(look, 2, "Pass"), "Pass");
}

}  // namespace
}  // namespace pause_dialog_test

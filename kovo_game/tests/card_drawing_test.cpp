/*
 * Checks the list of drawing pieces that the card dialog's box is made of, using a font of known
 * size so that each position can be worked out by hand. The fixture's box() calls card::box_pieces
 * directly, and the last test goes through card::pieces with a Flow. Pieces come back in drawing
 * order: the fade layer if there is one, the panel, the message lines, then the second message or
 * the answer rows. The label cache is shared by the drawing call and key_of, which turns a piece
 * back into its text, font and colour.
 */
#include <string>
#include <vector>

#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/panels.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <gtest/gtest.h>

namespace card_drawing_test {
namespace {

using kovo_game::look::Piece;
namespace card = kovo_game::card;

// Three fonts of glyphs advancing 5, lines 8 apart and 6 high.
class BoxTest : public testing::Test {
 protected:
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_testkit::block_font());
    ASSERT_TRUE(font.has_value());
    look.fonts = {*font, *font, *font};
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    look.row_star = images.add(engine::Image::filled(2, 2, 255, 255, 0));
  }
  std::vector<Piece> box(std::string_view message, std::optional<std::string_view> second,
                         const std::vector<std::string>& rows, float fade = 0.0f, std::uint64_t cursor = 0) {
    return card::box_pieces(look, gm, labels, images, panels, message, second, rows, cursor, fade, 0);
  }
  // Searches the cache backwards, from image to key. The panel and the fade layer are not labels,
  // so they give nullopt.
  std::optional<kovo_game::look::Key> key_of(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return key;
    return std::nullopt;
  }

  kovo_game::look::Look look;
  kovo_game::boards::Gm gm;
  kovo_game::look::Labels labels;
  kovo_game::boards::Panels panels;
  engine::Assets<engine::Image> images;
};

TEST_F(BoxTest, AThreeLineMessageWithoutRowsIsFourByThree) {
  // Widest line 20 x 5 = 100: w = 200; H = 2 x 8 + 6 + 100 = 122 < 150, so H = 150.
  const auto pieces = box("AAAAAAAAAAAAAAAAAAAA\\nB\nC", std::nullopt, {});
  ASSERT_EQ(pieces.size(), 4u);  // panel, three lines
  // The box of 200 x 150 is centred on (320, 240), so it spans 220 to 420 and 165 to 315. The
  // panel reaches 16 past it on the left, right and foot, and 33 past its top.
  EXPECT_EQ(pieces[0].rect, (kovo_game::look::Rect{220 - 16, 165 - 33, 420 + 16, 315 + 16}));
  // Three lines come out although one break is a written backslash and n and the other a real
  // newline: both split the message.
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_FLOAT_EQ((pieces[k].rect.min_x + pieces[k].rect.max_x) / 2, 320.0f) << k;
    EXPECT_FLOAT_EQ(pieces[k].rect.min_y, 165.0f + 35 + 8 * static_cast<float>(k - 1)) << k;
    EXPECT_EQ(key_of(pieces[k])->font, 2u);
    EXPECT_EQ(key_of(pieces[k])->colour, 0xFFFFFFFFu);
  }
}

TEST_F(BoxTest, ATallBoxIsWidenedAndTheRowsSitAboveItsFoot) {
  // Eight lines: H = 7 x 8 + 6 + 60 + 100 = 222 >= 0.75 x 105, so w = 1.33 x 222.
  const std::vector<std::string> rows = {"YES", "NO"};
  const auto pieces = box("A\\nA\\nA\\nA\\nA\\nA\\nA\\nA", std::nullopt, rows, 0.0f, 1);
  ASSERT_EQ(pieces.size(), 11u);  // panel, eight lines, two rows
  // With H = 222 centred on 240 the foot is at 351, which puts the two rows at 256 and 286.
  const float w = 1.33f * 222, bottom = 240 + 111;
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, 320 - w / 2 - 16);
  EXPECT_FLOAT_EQ(pieces[9].rect.min_y, bottom - 95);
  EXPECT_FLOAT_EQ(pieces[10].rect.min_y, bottom - 65);
  EXPECT_EQ(key_of(pieces[10])->colour, 0xFF00ACFBu);  // the selected row
  EXPECT_EQ(key_of(pieces[9])->colour, 0xFFBEA088u);
}

TEST_F(BoxTest, AFadeDimsTheScreenFirstAndTheSecondMessageFollows) {
  const auto pieces = box("SAVING", std::string_view("DO NOT\\nCLOSE"), {}, 0.5f);
  ASSERT_EQ(pieces.size(), 5u);  // layer, panel, one line, two lines
  EXPECT_EQ(pieces[0].image, gm.white);
  EXPECT_EQ(pieces[0].rect, (kovo_game::look::Rect{0, 0, 640, 480}));
  // A fade of 0.5 gives an alpha of 1 - 0.218, about 0.78, so the layer's opacity is not linear in
  // the fade.
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 1.0f - std::pow(0.5f, 2.2f));
  EXPECT_EQ(pieces[0].tint.r, 0.0f);
  // The second message starts 25 below the first's height of 6.
  EXPECT_FLOAT_EQ(pieces[3].rect.min_y, pieces[2].rect.min_y + 6 + 25);
  EXPECT_FLOAT_EQ(pieces[4].rect.min_y, pieces[3].rect.min_y + 8);
}

TEST_F(BoxTest, FewerThanThreeFontsDrawNothing) {
  // Message lines use font index 2, which two fonts do not have.
  look.fonts.pop_back();
  EXPECT_TRUE(box("SAVING", std::nullopt, {}).empty());
}

TEST_F(BoxTest, TheStepsMessageRowsAndSecondLine) {
  card::Flow flow;
  flow.show(card::Shows::CreateFile);
  auto pieces = card::pieces(look, gm, labels, images, panels, 0.0f, flow, 0);
  std::vector<std::string> texts;
  // Pieces without a key drop out here, leaving the texts in drawing order. The blank line before
  // the file size adds no entry.
  for (const Piece& p : pieces)
    if (const auto k = key_of(p)) texts.push_back(k->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Create a new file for", "saved game data", "on this PC?",
                                             "File size: 103KB", "YES", "NO"}));
  flow.show(card::Shows::Saving);
  pieces = card::pieces(look, gm, labels, images, panels, 0.0f, flow, 0);
  texts.clear();
  for (const Piece& p : pieces)
    if (const auto k = key_of(p)) texts.push_back(k->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Saving to PC...", "Do not close the game", "while it saves."}));
}

}  // namespace
}  // namespace card_drawing_test

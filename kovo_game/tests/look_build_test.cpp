/*
 * Checks which pieces the page builder makes and where it puts them, by building small pages on a
 * made-up look. A test typically fills a Page, adds layouts, texts or a slider to the fixture's
 * Look, and passes the page through build_of. Text is drawn through the fixture's label cache, and
 * the helpers search that same cache backwards to learn which text, font and colour a piece shows.
 * Expected positions rest on glyphs 5 wide, the chosen line advances and a page 640 units wide.
 * Calling fonts replaces the fonts and small pictures, so it must come before the build that uses
 * them.
 */
#include <string>
#include <vector>

#include "kovo_game/look/build.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace look_build_test {
namespace {

using namespace kovo_game::look;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;

// Packs a point into one property value, y in the high 16 bits and x in the low 16. For example
// at(58, 430) is 430 * 65536 + 58. Widening y before the shift keeps its high bits.
std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{y} << 16 | x; }

// Takes kind and id first for readable tests, while Element itself is initialised in the order
// props, id, kind, align.
Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props,
                std::uint8_t align = 0) {
  return Element{std::move(props), id, kind, align};
}

// Numbering starts at 0, so twenty rows end with "ROW 19" and a row's number equals its index, the
// value a page's cursor is compared with.
std::vector<std::string> numbered_rows(std::size_t n, const std::string& stem = "ROW ") {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < n; ++i) rows.push_back(stem + std::to_string(i));
  return rows;
}

// A look of block fonts (glyphs advancing 5) whose line advances the test chooses, with small
// pictures for the bullets, the row star, the caps and the slider.
class BuildTest : public testing::Test {
 protected:
  // Three equal fonts are enough for lists, help and notes. Tests whose rows use font 4 or whose
  // title uses font 6 call fonts again with a longer list.
  void SetUp() override { fonts({22, 22, 22}); }

  // Builds one font per line advance, in order, so the position in the list is the font index that
  // a label's key reports. A failed ASSERT returns from this helper only, before the pictures
  // below are set.
  void fonts(const std::vector<std::uint32_t>& advances) {
    look.fonts.clear();
    for (const std::uint32_t a : advances) {
      auto font = kovo_assets::font::parse(kovo_game_test::block_font(a));
      ASSERT_TRUE(font.has_value());
      look.fonts.push_back(*font);
    }
    look.bullet = picture(4, 3);
    look.bullet_marked = picture(6, 5);
    look.row_star = picture(10, 8);
    // The sizes repeat the dimensions given to picture above; change both together, since the
    // expected centres and star rectangles depend on them.
    look.bullet_size = {4, 3};
    look.bullet_marked_size = {6, 5};
    look.row_star_size = {10, 8};
  }
  // Makes an opaque white picture: four bytes per pixel, all 255. Each call adds a separate
  // picture, so pieces can be told apart by handle alone.
  ImageHandle picture(std::uint32_t w, std::uint32_t h) {
    engine::Image i;
    i.width = w;
    i.height = h;
    i.rgba.assign(std::size_t{w} * h * 4, 255);
    return images.add(std::move(i));
  }

  // Every build in a test shares one label cache, so key_of can name the labels of the latest
  // pieces after several builds.
  std::vector<Piece> build_of(const Page& page) { return build(page, look, labels, images); }

  // The label cache's key of a piece's picture; none for a picture that is no label.
  std::optional<Key> key_of(const Piece& p) const {
    // The cache maps key to picture, so this walks it linearly and compares image handles to go
    // the other way.
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return key;
    return std::nullopt;
  }
  // Matches the whole text exactly and keeps the order of the pieces. An empty result means the
  // text was not drawn, which is how the tests show that a row is off view.
  std::vector<Piece> labelled(const std::vector<Piece>& pieces, std::string_view text) const {
    std::vector<Piece> out;
    for (const Piece& p : pieces)
      if (const auto k = key_of(p); k && k->text == text) out.push_back(p);
    return out;
  }
  // Where a label placed at x starts its picture: the renderer pads it by 4 on the left.
  static float placed_x(const Piece& p) { return p.rect.min_x + 4; }
  // Collects plain and marked bullets together in drawing order, so index i is the bullet of the
  // i-th drawn row.
  std::vector<Piece> bullets_of(const std::vector<Piece>& pieces) const {
    std::vector<Piece> out;
    for (const Piece& p : pieces)
      if (p.image == look.bullet || p.image == look.bullet_marked) out.push_back(p);
    return out;
  }
  // Bullets are compared by centre because the marked one is 6 by 5 and the plain one 4 by 3:
  // their corners differ on the same spot.
  static glm::vec2 centre(const Piece& p) {
    return {(p.rect.min_x + p.rect.max_x) / 2, (p.rect.min_y + p.rect.max_y) / 2};
  }

  Look look;
  Labels labels;
  engine::Assets<engine::Image> images;
};

// --- The scrolling table ---

TEST_F(BuildTest, AListKeepsTheCursorRowInTheMiddle) {
  // Line advance 22: P = 19 (22 x 0.86 = 18.92), V = 14 rows on view.
  const auto rows = numbered_rows(20);
  // The window starts half a view above the cursor: 10 - 14 / 2 = 3. It therefore holds rows 3 to
  // 16, and rows 2 and 17 are not drawn.
  Page page;
  page.rows = rows;
  page.indent = 100;
  page.cursor = 10;
  const auto pieces = build_of(page);
  EXPECT_TRUE(labelled(pieces, "ROW 2").empty());
  EXPECT_TRUE(labelled(pieces, "ROW 17").empty());
  ASSERT_EQ(labelled(pieces, "ROW 3").size(), 1u);
  EXPECT_EQ(labelled(pieces, "ROW 3")[0].rect.min_y, 108.0f);
  ASSERT_EQ(labelled(pieces, "ROW 16").size(), 1u);
  EXPECT_EQ(labelled(pieces, "ROW 16")[0].rect.min_y, 108.0f + 13 * 19);
  // Rows are hidden at both ends, so there are two marks. The lower one takes the place of a
  // fifteenth row, 108 + 14 * 19 = 374; the upper one is 18 above the first row.
  const auto more = labelled(pieces, "...");
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0].rect.min_y, 90.0f);
  EXPECT_EQ(more[1].rect.min_y, 374.0f);
  // The cursor row is white; a bullet on every drawn row, the cursor's marked.
  EXPECT_EQ(key_of(labelled(pieces, "ROW 10")[0])->colour, kMarkedRowColour);
  EXPECT_EQ(key_of(labelled(pieces, "ROW 9")[0])->colour, kListRowColour);
  const auto bullets = bullets_of(pieces);
  ASSERT_EQ(bullets.size(), 14u);
  // Bullet 7 belongs to ROW 10, since the window begins at row 3. Its centre is 22 left of the
  // indent of 100 and half a row pitch, 9.5, below the row's top.
  EXPECT_EQ(centre(bullets[7]), glm::vec2(78, 108 + 7 * 19 + 9.5f));
  EXPECT_EQ(bullets[7].image, look.bullet_marked);
  EXPECT_EQ(bullets[6].image, look.bullet);
  // The bullets are the last pieces.
  EXPECT_EQ(pieces.back().image, look.bullet);
}

TEST_F(BuildTest, TheFirstAndTheLastRowsOnView) {
  const auto rows = numbered_rows(20);
  Page page;
  page.rows = rows;
  page.cursor = 0;
  // Half a view above row 0 would be -7, so the window is held at 0. Nothing is hidden above and
  // only the lower mark appears.
  auto pieces = build_of(page);
  EXPECT_EQ(labelled(pieces, "...").size(), 1u);
  EXPECT_EQ(labelled(pieces, "...")[0].rect.min_y, 374.0f);
  EXPECT_EQ(labelled(pieces, "ROW 0")[0].rect.min_y, 108.0f);
  page.cursor = kNoCursor;  // no selection: the last rows
  pieces = build_of(page);
  // The window ends with the table: 20 - 14 = 6 is the first row drawn, and only the upper mark
  // remains.
  EXPECT_TRUE(labelled(pieces, "ROW 5").empty());
  EXPECT_EQ(labelled(pieces, "ROW 6")[0].rect.min_y, 108.0f);
  EXPECT_EQ(labelled(pieces, "...").size(), 1u);
  EXPECT_EQ(labelled(pieces, "...")[0].rect.min_y, 90.0f);
  for (const Piece& b : bullets_of(pieces)) EXPECT_EQ(b.image, look.bullet);
}

// A notice has a single bullet however many rows it has. Bullet and row colour change only when
// the cursor is on the last row, here index 2 of 3; a cursor on row 1 leaves everything plain.
TEST_F(BuildTest, ANoticeMarksOnlyItsLastRow) {
  const auto rows = numbered_rows(3);
  Page page;
  page.kind = kind::Notice{};
  page.rows = rows;
  page.cursor = 2;
  auto pieces = build_of(page);
  EXPECT_EQ(key_of(labelled(pieces, "ROW 2")[0])->colour, kMarkedRowColour);
  EXPECT_EQ(key_of(labelled(pieces, "ROW 0")[0])->colour, kNoticeColour);
  auto bullets = bullets_of(pieces);
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_EQ(bullets[0].image, look.bullet_marked);
  page.cursor = 1;
  pieces = build_of(page);
  for (const char* row : {"ROW 0", "ROW 1", "ROW 2"})
    EXPECT_EQ(key_of(labelled(pieces, row)[0])->colour, kNoticeColour);
  bullets = bullets_of(pieces);
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_EQ(bullets[0].image, look.bullet);
}

TEST_F(BuildTest, ColumnsStartAGapAfterTheWidestColumnBefore) {
  // The cells are already split here. Column two starts at 55 + 7.5 = 62.5, and the table is 62.5
  // + 10 = 72.5 wide. Further down the rows are whole strings, where two spaces part the columns
  // and the single space in "LONGER NAME" does not.
  const TableMeasure m = measure_table({{"NAME", "10"}, {"LONGER NAME", "9"}}, look.fonts[0]);
  ASSERT_EQ(m.starts.size(), 2u);
  EXPECT_EQ(m.starts[1], 55.0f + 1.5f * 5.0f);  // "LONGER NAME" is 11 advances of 5
  EXPECT_EQ(m.width, m.starts[1] + 10.0f);      // the widest row ends with "10"
  EXPECT_EQ(measure_table({}, look.fonts[0]).width, 0.0f);
  // Drawn, both rows' second columns start there.
  const std::vector<std::string> rows = {"NAME  10", "LONGER NAME  9"};
  Page page;
  page.rows = rows;
  page.indent = 92;
  const auto pieces = build_of(page);
  EXPECT_EQ(placed_x(labelled(pieces, "10")[0]), 92 + m.starts[1]);
  EXPECT_EQ(placed_x(labelled(pieces, "9")[0]), 92 + m.starts[1]);
}

TEST_F(BuildTest, ATableTooWideForFontZeroIsSqueezedAroundTheIndent) {
  std::vector<std::string> rows(20, std::string(120, 'W'));  // 600 units wide in every font
  Page page;
  page.rows = rows;
  page.indent = 92;
  page.cursor = 10;
  const auto pieces = build_of(page);
  const auto drawn = labelled(pieces, rows[0]);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(key_of(drawn[0])->font, 0u);
  // The room is 640 - 92 - 16 = 532 units for 600 units of text, so the scale is about 0.887. The
  // text alone sets the scale, not the padded picture, which is 608 wide.
  const float scale = (640.0f - 92 - 16) / 600.0f;
  // Both edges are scaled about the indent, so x = 92 stays put: the left edge moves from 88 to
  // about 88.45 and the right from 696 to about 627.5.
  EXPECT_FLOAT_EQ(drawn[0].rect.min_x, (92 - 4 - 92) * scale + 92);
  EXPECT_FLOAT_EQ(drawn[0].rect.max_x, (92 - 4 + 608 - 92) * scale + 92);
  // The "..." marks keep their size.
  const auto more = labelled(pieces, "...");
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[0].rect.min_x, 88.0f);
  // Three dots of 5 plus 4 of padding on each side make 23.
  EXPECT_EQ(more[0].rect.max_x - more[0].rect.min_x, 23.0f);
}

TEST_F(BuildTest, SliderCodesDrawASliderAndAnythingElseAsText) {
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, so
  // "\x017" would be one character. The code is that character, then two numbers around a slash,
  // each with at most one plus sign.
  EXPECT_EQ(slider_code("\x01"
                        "7/10"),
            (SliderCode{7, 10}));
  EXPECT_EQ(slider_code("\x01"
                        "+7/+255"),
            (SliderCode{7, 255}));
  // Rejected in turn: a number above 255, a missing slash, a missing first number, a trailing
  // letter, no leading \x01, and a doubled plus sign.
  for (const char* bad : {"\x01"
                          "7/300",
                          "\x01"
                          "7",
                          "\x01"
                          "/10",
                          "\x01"
                          "7/1a",
                          "7/10",
                          "\x01"
                          "++7/10"})
    EXPECT_FALSE(slider_code(bad).has_value()) << bad;
  NativeSlider s;
  s.image = picture(200, 70);
  // The track's source is 100 by 16; that height of 16 is what centres it in the row of 19 below.
  s.sprite4 = {{0, 30}, {100, 46}};
  s.sprite0 = {{0, 0}, {20, 10}};
  s.sprite1 = {{20, 0}, {60, 10}};
  look.slider = s;
  const std::vector<std::string> rows = {
      "SPEED  \x01"
      "7/10",
      "SPEED  \x01"
      "7/300"};
  Page page;
  page.rows = rows;
  page.indent = 92;
  const auto pieces = build_of(page);
  std::vector<Piece> slider;
  for (const Piece& p : pieces)
    if (p.image == s.image) slider.push_back(p);
  // Four pieces for two rows also shows that the rejected code "7/300" adds no slider of its own.
  ASSERT_EQ(slider.size(), 4u);    // track, left end, middle, right end
  const float x = 92 + 25 + 7.5f;  // after "SPEED" and the gap
  EXPECT_EQ(slider[0].rect.min_x, x);
  // The track is centred in the first row: 108 + 1.5 = 109.5.
  EXPECT_EQ(slider[0].rect.min_y, 108 + (19 - 16) / 2.0f);
  EXPECT_EQ(labelled(pieces,
                     "\x01"
                     "7/300")
                .size(),
            1u);
}

TEST_F(BuildTest, HelpBottomAlignedAndTheFooterBelowIt) {
  Layout layout;
  layout.class_ = 20;
  // The help element sits at (58, 430). Its align value is 2 << 2 = 8, which makes 430 the bottom
  // of the text instead of its top.
  layout.elements = {element(0, 20, {}), element(5, 1, {{3, at(58, 430)}}, 2 << 2)};
  look.layouts = {layout};
  Page page;
  page.kind = kind::Numbered{20};
  // Both line endings split the help, and the carriage return is dropped; otherwise the exact
  // match on "ONE" below would fail.
  page.help = "ONE\r\nTWO\nTHREE";
  page.footer = "FOOT";
  const auto pieces = build_of(page);
  ASSERT_EQ(labelled(pieces, "ONE").size(), 1u);
  // Three lines of 22 end at 430, so they start at 364, 386 and 408.
  EXPECT_EQ(labelled(pieces, "ONE")[0].rect.min_y, 430.0f - 3 * 22);
  EXPECT_EQ(labelled(pieces, "THREE")[0].rect.min_y, 430.0f - 22);
  EXPECT_EQ(key_of(labelled(pieces, "ONE")[0])->font, 1u);
  // The help ends at 430, above the 444 minimum, so the footer goes to 444 + 2.
  EXPECT_EQ(labelled(pieces, "FOOT")[0].rect.min_y, 446.0f);
}

TEST_F(BuildTest, HelpAndFooterPastTheRightMarginAreSqueezed) {
  // No layout is set, so the help takes its default place at (58, 420). Its picture is 128 * 5 + 8
  // = 648 wide and runs from 54 to 702.
  const std::string long_help(128, 'H');  // from 58: ends at 58 - 4 + 648
  Page page;
  page.help = long_help;
  page.footer = "FOOT";
  const auto pieces = build_of(page);
  const auto help = labelled(pieces, long_help);
  ASSERT_EQ(help.size(), 1u);
  // Unlike the table, the help is squeezed by its padded picture, so the right edge lands exactly
  // on 628. The factor is 570 / 644, about 0.885, applied about x = 58.
  EXPECT_EQ(help[0].rect.max_x, 628.0f);
  EXPECT_FLOAT_EQ(help[0].rect.min_x, (54 - 58) * (570.0f / (702 - 58)) + 58);
  EXPECT_EQ(help[0].rect.min_y, 420.0f);
  // The footer sits below the help, at the larger of its end and 444, plus 2.
  EXPECT_EQ(labelled(pieces, "FOOT")[0].rect.min_y, 444.0f + 2);
  // The help ends at 420 + 22 = 442, still short of 444. The footer itself is short, so it keeps
  // its scale although the help above it is squeezed.
  EXPECT_EQ(labelled(pieces, "FOOT")[0].rect.min_x, 54.0f);
}

TEST_F(BuildTest, TheTitleFallsBackToFontTwoAndTakesTheLayoutsColours) {
  // Seven fonts, because the title prefers font 6. The room is 560 units, or 112 glyphs, so 113 is
  // the shortest title that must fall back to font 2.
  fonts({8, 8, 8, 8, 8, 8, 8});
  const std::string wide(113, 'T');  // 565 units: more than 640 - 60 - 20
  Page page;
  page.title = wide;
  auto pieces = build_of(page);
  ASSERT_FALSE(pieces.empty());
  for (const Piece& p : pieces) EXPECT_TRUE(p.title());
  EXPECT_EQ(key_of(pieces[0])->font, 2u);
  EXPECT_EQ(key_of(pieces[0])->colour, kTitleThick);
  page.title = "TITLE";
  pieces = build_of(page);
  EXPECT_EQ(key_of(pieces[0])->font, 6u);
  // A title element's colours 23 and 24 are stored with red and blue exchanged.
  Layout layout;
  layout.class_ = 20;
  layout.elements = {element(0, 20, {}),
                     element(35, 2, {{3, at(100, 50)}, {23, 0xFF112233}, {24, 0xFF445566}})};
  look.layouts = {layout};
  page.kind = kind::Numbered{20};
  pieces = build_of(page);
  // The title is drawn as several overlaid labels, so these indices depend on the order in which
  // the builder adds them. Property 24 colours the first piece, 0xFF445566 becoming 0xFF665544,
  // and property 23 colours piece 9.
  EXPECT_EQ(key_of(pieces[0])->colour, 0xFF665544u);
  EXPECT_EQ(key_of(pieces[9])->colour, 0xFF332211u);
  EXPECT_EQ(key_of(pieces[17])->colour, 0xFFBBDCDCu);
  EXPECT_EQ(placed_x(pieces[8]), 100.0f);
  // A list page does not use layout 20 although it is still in the look, so the colour comes from
  // the alternative title's constant.
  page.kind = kind::List{};
  page.alt_title = true;
  pieces = build_of(page);
  EXPECT_EQ(key_of(pieces[0])->colour, kAltTitleThick);
}

TEST_F(BuildTest, CappedBarsNeedRoomForTheirMiddle) {
  look.caps = Caps{{picture(12, 9), picture(2, 9)}, {12, 9}};
  // Each end takes up 12 - 2 = 10 units before the middle, so the width left is m = width - 20. At
  // 20 it is zero and all three pieces are still made; at 19 it would be -1 and the bar is left
  // out entirely.
  for (const auto& [width, count] : {std::pair{20, 3u}, std::pair{19, 0u}, std::pair{0, 0u}}) {
    Layout layout;
    layout.class_ = 61;
    layout.elements = {element(0, 61, {}),
                       element(31, 1, {{3, at(100, 200)}, {4, at(std::uint16_t(width), 30)}})};
    look.layouts = {layout};
    Page page;
    page.kind = kind::Numbered{61};
    const auto pieces = build_of(page);
    ASSERT_EQ(pieces.size(), count) << width;
    if (count == 0) continue;
    // The height is the cap's 9, not the 30 stored in the element. The two ends overlap between
    // 108 and 112.
    EXPECT_EQ(pieces[0].rect, (Rect{100, 200, 112, 209}));
    EXPECT_EQ(pieces[1].rect, (Rect{110, 200, 110, 209}));  // the middle: m = 0
    EXPECT_EQ(pieces[2].rect, (Rect{108, 200, 120, 209}));
    EXPECT_TRUE(pieces[2].flip_x);
  }
}

TEST_F(BuildTest, TheStartScreenPromptPulsesBetweenItsStars) {
  look.texts["titlescreen_ps2.txt"] = {"PRESS START", "SECOND"};
  Page page;
  page.kind = kind::TitleScreen{};
  page.pulse = 26;
  auto pieces = build_of(page);
  const auto prompt = labelled(pieces, "PRESS START");
  ASSERT_EQ(prompt.size(), 1u);
  EXPECT_FLOAT_EQ(prompt[0].tint.a, 125.0f / 255.0f);
  EXPECT_EQ(prompt[0].rect.min_y, 338.0f - 3);
  std::vector<Piece> stars;
  for (const Piece& p : pieces)
    if (p.image == look.row_star) stars.push_back(p);
  ASSERT_EQ(stars.size(), 2u);
  // The text is 11 * 5 = 55 wide. The stars are the 10 by 8 picture enlarged 1.35 times, giving
  // 13.5 by 10.8.
  const float w = 55, a = 13.5f, b = 10.8f;
  // The gaps differ: the left star ends 12 before the text, at 280.5, and the right one starts 10
  // after it, at 357.5.
  EXPECT_FLOAT_EQ(stars[0].rect.min_x, 320 - w / 2 - 12 - a);
  EXPECT_FLOAT_EQ(stars[1].rect.min_x, 320 + w / 2 + 10);
  EXPECT_FLOAT_EQ(stars[0].rect.min_y, 338 - b / 2);
  const auto second = labelled(pieces, "SECOND");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(key_of(second[0])->shadow, (Shadow{0xFF000000, 0xFF000000}));
  page.pulse = 52;
  EXPECT_FLOAT_EQ(labelled(build_of(page), "PRESS START")[0].tint.a, 1.0f);
  // Without the text file the fixed prompt, and the loading demo's without stars.
  look.texts.clear();
  page.kind = kind::TitleScreen{true};
  pieces = build_of(page);
  EXPECT_EQ(labelled(pieces, "Loading Demo...").size(), 1u);
  for (const Piece& p : pieces) EXPECT_NE(p.image, look.row_star);
  // With fewer than three fonts: no prompt and no stars.
  fonts({22, 22});
  page.kind = kind::TitleScreen{};
  EXPECT_TRUE(build_of(page).empty());
}

// Having no font at all is a valid state: both entry points return an empty list instead of
// indexing font 0 or 1.
TEST_F(BuildTest, WithoutFontsNothingIsBuilt) {
  look.fonts.clear();
  const auto rows = numbered_rows(3);
  Page page;
  page.rows = rows;
  page.title = "TITLE";
  EXPECT_TRUE(build_of(page).empty());
  EXPECT_TRUE(notes(labels, look, images).empty());
}

TEST_F(BuildTest, TheNotesAreFourLinesOfOurOwn) {
  const auto pieces = notes(labels, look, images);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(key_of(pieces[0])->text, "kovo " + std::string(kProgramVersion));
  EXPECT_EQ(key_of(pieces[3])->text, "No game content ships with this program.");
  EXPECT_EQ(key_of(pieces[1])->font, 1u);
  EXPECT_EQ(key_of(pieces[1])->colour, kNoticeColour);
  EXPECT_EQ(placed_x(pieces[2]), 92.0f);
  // The lines start at y = 330 and follow font 1's advance of 22, so the third is at 374.
  EXPECT_EQ(pieces[2].rect.min_y, 330.0f + 2 * 22);
}

// --- Disc layout rows ---

// Layout 20: row texts at (100, 100), (100, 130) and (100, 160), no markers.
Layout three_rows(std::uint32_t number = 20) {
  // The row elements are listed out of order, y = 130, 160, 100, so a builder that took them in
  // list order would put ROW 0 in the wrong place.
  Layout layout;
  layout.class_ = static_cast<std::int32_t>(number);
  layout.elements = {element(0, static_cast<std::int32_t>(number), {}), element(19, 7, {{3, at(100, 130)}}),
                     element(19, 8, {{3, at(100, 160)}}), element(19, 6, {{3, at(100, 100)}})};
  return layout;
}

TEST_F(BuildTest, NumberedRowsSitOnTheElementsAndContinueBelowThem) {
  fonts({30, 30, 30, 30, 30});
  look.layouts = {three_rows()};
  for (const std::size_t count : {5u, 12u}) {
    const auto rows = numbered_rows(count);
    Page page;
    page.kind = kind::Numbered{20};
    page.rows = rows;
    page.cursor = 1;
    const auto pieces = build_of(page);
    // A row that was not drawn yields (-1, -1), so the comparison fails with a readable value and
    // p[0] is not read from an empty list.
    const auto row = [&](std::size_t i) {
      const auto p = labelled(pieces, rows[i]);
      return p.empty() ? glm::vec2(-1, -1) : glm::vec2(placed_x(p[0]), p[0].rect.min_y);
    };
    EXPECT_EQ(row(0), glm::vec2(100, 100));
    EXPECT_EQ(row(2), glm::vec2(100, 160));
    // Only three elements exist, so rows 3 and 4 continue at the spacing of 30: 160 + 2 * 30 =
    // 220.
    EXPECT_EQ(row(4), glm::vec2(100, 220));
    EXPECT_EQ(key_of(labelled(pieces, rows[0])[0])->font, 4u);
    EXPECT_EQ(key_of(labelled(pieces, rows[1])[0])->colour, kMarkedRowColour);
    EXPECT_EQ(key_of(labelled(pieces, rows[2])[0])->colour, kListRowColour);
    const auto bullets = bullets_of(pieces);
    ASSERT_EQ(bullets.size(), count);
    // On numbered pages the bullet's centre is 40 left of the row text and 0.45 of the line
    // advance below its top: 220 + 13.5 = 233.5.
    EXPECT_EQ(centre(bullets[4]), glm::vec2(60, 220 + 0.45f * 30));
    EXPECT_EQ(bullets[1].image, look.bullet_marked);
    if (count == 12) {
      // Row 9 at 100 + 9 * 30 = 370 still fits. The second column is 160 further right and begins
      // at y = 310, not at the top of the first.
      EXPECT_EQ(row(9), glm::vec2(100, 370));
      EXPECT_EQ(row(10), glm::vec2(260, 310));  // 400 is past 380: the second column
      EXPECT_EQ(row(11), glm::vec2(260, 340));
    }
  }
}

TEST_F(BuildTest, MarkersPlaceRowsBeyondTheElementsAndMoveBullets) {
  fonts({30, 30, 30, 30, 30});
  Layout layout = three_rows();
  // Property 34 holds the index of the row a marker belongs to: this one serves row 3, which has
  // no text element, and the next one row 1, which has.
  layout.elements.push_back(element(10, 50, {{3, at(70, 300)}, {34, 3}}));
  layout.elements.push_back(element(10, 51, {{3, at(75, 111)}, {34, 1}}));
  look.layouts = {layout};
  const auto rows = numbered_rows(4);
  Page page;
  page.kind = kind::Numbered{20};
  page.rows = rows;
  const auto pieces = build_of(page);
  const auto r3 = labelled(pieces, "ROW 3");
  ASSERT_EQ(r3.size(), 1u);
  EXPECT_EQ(placed_x(r3[0]), 100.0f);
  // Without the marker this row would continue at 190; with it the text goes 6 above the marker's
  // y of 300, while x stays in the column of the other rows.
  EXPECT_EQ(r3[0].rect.min_y, 294.0f);
  EXPECT_EQ(labelled(pieces, "ROW 1")[0].rect.min_y, 130.0f);
  const auto bullets = bullets_of(pieces);
  ASSERT_EQ(bullets.size(), 4u);
  EXPECT_EQ(centre(bullets[3]).x, 70.0f);
  // For a row with its own element the marker moves the bullet only sideways: x becomes 75, but y
  // still follows the text at 130, not the marker's 111. Row 2 has no marker and keeps 100 - 40 =
  // 60.
  EXPECT_EQ(centre(bullets[1]), glm::vec2(75, 130 + 13.5f));
  EXPECT_EQ(centre(bullets[2]).x, 60.0f);
}

TEST_F(BuildTest, ARowTableDrawsItsRowsAndLegendsAndNoFooter) {
  fonts({22, 22, 22, 22, 22});
  Layout layout;
  layout.class_ = 5;
  layout.elements = {element(0, 5, {}), element(10, 1, {{3, at(300, 200)}, {33, 0}, {34, 0}}),
                     element(19, 15, {{13, 1}})};
  look.layouts = {layout};
  const std::vector<std::string> rows = {"FIRST", "SECOND"};
  Page page;
  page.kind = kind::Numbered{5};
  page.rows = rows;
  page.cursor = 0;
  page.footer = "FOOT";
  const auto pieces = build_of(page);
  const auto first = labelled(pieces, "FIRST");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(placed_x(first[0]), 300.0f);
  // This layout's rows use font 1, not font 4 as in layout 20. A row without a marker is dropped
  // here, where layout 20 would continue below the last element.
  EXPECT_EQ(key_of(first[0])->font, 1u);
  EXPECT_TRUE(labelled(pieces, "SECOND").empty());  // no second marker
  EXPECT_TRUE(labelled(pieces, "FOOT").empty());
  // Selected and starred: two row stars, appended after the body.
  std::size_t stars = 0;
  for (const Piece& p : pieces) stars += p.image == look.row_star;
  EXPECT_EQ(stars, 2u);
}

TEST_F(BuildTest, NumberSixtyOneDrawsNoBodyButTheFrame) {
  // The same elements as layout 20 under another number, so the number alone is what suppresses
  // the rows and bullets.
  look.layouts = {three_rows(61)};
  const auto rows = numbered_rows(3);
  Page page;
  page.kind = kind::Numbered{61};
  page.rows = rows;
  page.help = "HELP";
  page.footer = "FOOT";
  const auto pieces = build_of(page);
  EXPECT_TRUE(labelled(pieces, "ROW 0").empty());
  EXPECT_TRUE(bullets_of(pieces).empty());
  EXPECT_EQ(labelled(pieces, "HELP").size(), 1u);
  EXPECT_EQ(labelled(pieces, "FOOT").size(), 1u);
}

TEST_F(BuildTest, IndexedRowsAreSpacedEvenlyAboveTheFoot) {
  fonts({22, 22, 22, 22, 22});
  Layout layout;
  layout.class_ = 200;
  layout.elements = {element(19, 2, {{3, at(150, 200)}}), element(19, 1, {{3, at(150, 120)}})};
  // An indexed page picks its layout by position in this list, not by class_, so the empty layout
  // in front makes index 1 mean the second entry.
  look.layouts = {Layout{}, layout};
  // D = 80 between the two spots, limited to (414 - 22 - 120) / 5 for six rows.
  const auto spots = entry_spots(layout, look, 6);
  ASSERT_EQ(spots.size(), 6u);
  // The limit is 272 / 5 = 54.4, below 80, so the sixth row starts at 392 and its line of 22 ends
  // at 414. Two rows keep the full spacing of 80.
  EXPECT_FLOAT_EQ(spots[5].y, 120 + 5 * (414.0f - 22 - 120) / 5);
  EXPECT_EQ(entry_spots(layout, look, 2)[1], glm::vec2(150, 200));
  const auto rows = numbered_rows(6);
  Page page;
  page.kind = kind::Indexed{1};
  page.rows = rows;
  page.cursor = 2;
  const auto pieces = build_of(page);
  EXPECT_EQ(key_of(labelled(pieces, "ROW 2")[0])->colour, kMarkedRowColour);
  EXPECT_EQ(key_of(labelled(pieces, "ROW 2")[0])->font, 4u);
  const auto bullets = bullets_of(pieces);
  ASSERT_EQ(bullets.size(), 6u);
  // On indexed pages the bullet is 60 left of the text, 150 - 60 = 90, not 40 as on numbered
  // pages.
  EXPECT_EQ(centre(bullets[0]), glm::vec2(90, 120 + 0.45f * 22));
  EXPECT_EQ(bullets[2].image, look.bullet_marked);
  // Without row text elements: every 30 units from (92, 108).
  const Layout bare;
  EXPECT_EQ(entry_spots(bare, look, 3), (std::vector<glm::vec2>{{92, 108}, {92, 138}, {92, 168}}));
  // Fewer than five fonts: no rows.
  fonts({22, 22, 22, 22});
  EXPECT_TRUE(entry_spots(layout, look, 3).empty());
}

}  // namespace
}  // namespace look_build_test

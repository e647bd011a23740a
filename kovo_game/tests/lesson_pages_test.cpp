/*
 * Tests what the lessons menu, the prompt, the instruction pages and the controller page draw, by
 * examining the lists of pieces their functions return. The LessonPages fixture supplies fonts
 * with glyphs 8 wide, numbered text lines, a small layout and distinct image handles, so that a
 * piece can be traced back to the text line or picture it came from. A test usually builds a
 * state, asks for its pieces, passes them through dump() and looks pieces up by text. Plain tests
 * cover the two wrap functions, the lesson tables and the slot entities, and one fixture test runs
 * the drawing system on a world to check which of menu, page and pause wins.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/school.hpp"
#include "kovo_game/pages/options/diagram.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace lesson_pages_test {
namespace {

namespace school_menu = kovo_game::school_menu;
namespace school_prompt = kovo_game::school_prompt;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;
using kovo_game::look::Piece;
using kovo_game::look::Rect;
using school_menu::LessonMenu;

// Packs a position the way the layout properties hold it, x in the low 16 bits and y in the high
// 16. y is widened before the shift, so its top bit cannot run into a sign bit.
std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{x} | std::uint32_t{y} << 16; }

Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.kind = kind;
  e.id = id;
  e.props = std::move(props);
  return e;
}

// --- The lessons menu's wrap ----------------------------------------------------------------------

TEST(LessonMenuWrap, BreaksAtTheWidthAtWhiteSpaceAndAtBackslashN) {
  // Only font indices 0 and 1 exist here, which is what makes the cases with fonts 2 and 5 come
  // back unchanged, written line breaks included.
  const std::vector<kovo_assets::font::Font> fonts{kovo_game_test::eight_wide_font(),
                                                   kovo_game_test::eight_wide_font()};
  struct Case {
    std::string text;
    std::size_t font;
    float scale, width;
    std::string want;
  };
  // A glyph is 8 wide, so "AAA BBB" measures 7 * 8 = 56: it fits a width of exactly 56 and breaks
  // at 55. A word wider than the line, such as the one of 18 glyphs (144 against 40), gets a line
  // of its own and is not split. In these strings "\\n" is a backslash followed by an n, not a
  // newline.
  const Case cases[] = {
      {"AAA BBB CCC", 1, 1.0f, 60, "AAA BBB\nCCC"},  // "AAA BBB" is 56 wide, with " CCC" 88
      {"AAA BBB CCC", 1, 0.5f, 60, "AAA BBB CCC"},   // 44 at half size
      {"AAA BBB CCC", 1, 1.0f, 56, "AAA BBB\nCCC"},  // just fits
      {"AAA BBB CCC", 1, 1.0f, 55, "AAA\nBBB\nCCC"},
      {"ONE\\nTWO", 0, 1.0f, 400, "ONE\nTWO"},
      {"ONE\\n", 0, 1.0f, 400, "ONE\n"},
      {"\\n\\n", 0, 1.0f, 400, "\n\n"},
      {"", 0, 1.0f, 400, ""},
      {"  A \t\xE3\x80\x80 B  ", 0, 1.0f, 400, "A B"},  // runs of white space, U+3000 among them
      {"A LONGERTHANTHEWIDTH B", 0, 1.0f, 40, "A\nLONGERTHANTHEWIDTH\nB"},
      {"AAA BBB", 2, 1.0f, 1, "AAA BBB"},  // no such font: unchanged
      {"AAA\\nBBB", 5, 1.0f, 1, "AAA\\nBBB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(school_menu::wrap(fonts, c.font, c.text, c.scale, c.width), c.want)
        << c.text << " at " << c.width;
}

// --- The lessons menu's page ----------------------------------------------------------------------

// What a piece shows: a label's text, or what it is.
struct Shown {
  // For pieces that are not labels, colour, origin and size keep their zero defaults.
  std::string what;  // the text, or "fill", "image"
  Rect rect;
  std::uint32_t colour = 0;
  engine::Color tint;
  glm::vec2 origin{0.0f};
  bool source = false;
  glm::vec2 size{0.0f};  // of the label's picture
};

// Fixture for the drawing tests. The look, gm, images, labels and panels it uses come from
// InMatchDrawing; it adds the menu's own art, the arrows and a button sheet. SetUp can be called
// again within a test to restore the layout and the sheet.
class LessonPages : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                  kovo_game_test::eight_wide_font()};
    // dump() calls a piece a "fill" when it carries this handle, so plain rectangles must be drawn
    // with it to be recognised.
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    auto& school = gm.texts["school.txt"];
    for (int i = 0; i < 160; ++i) school.push_back("S" + std::to_string(i));
    auto& overlays = gm.texts["overlays.txt"];
    for (int i = 0; i < 43; ++i) overlays.push_back("O" + std::to_string(i));
    gm.texts["common_gm.txt"] = std::vector<std::string>(10, "");
    gm.texts["common_gm.txt"][9] = "NEXT";
    Layout layout;
    layout.class_ = 2;
    // Tests rely on the order here: the legend, element 69, is at index 1 and gets erased by
    // position, and the description, element 86, is last and is reached through back(). In the
    // properties, 3 is a position and 4 a size, both packed by at().
    layout.elements = {
        element(0, 2, {}),
        element(34, 69, {{3, at(10, 10)}, {13, 1}, {56, 0x5907}, {57, 0x5908}, {60, 0}, {61, 1}}),
        element(1, 70, {{3, at(100, 110)}}),
        element(1, 71, {{3, at(280, 190)}}),
        element(1, 72, {{3, at(80, 60)}, {13, 2}}),
        element(1, 74, {{3, at(170, 150)}}),
        element(1, 79, {{3, at(80, 200)}}),
        element(1, 80, {{3, at(80, 240)}}),
        element(1, 81, {{3, at(80, 280)}}),
        element(1, 82, {{3, at(90, 157)}}),
        element(1, 83, {{3, at(250, 157)}}),
        element(1, 84, {{3, at(160, 185)}}),
        element(1, 85, {{3, at(160, 330)}}),
        element(1, 86, {{3, at(280, 220)}, {4, at(100, 50)}})};
    gm.layouts = {Layout{{}, 0}, layout};
    // The images are single pixels with a drawn size given beside them, so the expected rectangles
    // follow from 20 x 10 and 6 x 6. Tests tell the pictures apart by handle, not by pixels.
    art.common0_t6_f4 = {images.add(engine::Image::filled(1, 1, 9, 9, 9)), {20.0f, 10.0f}};
    art.common0_t6_f5 = {images.add(engine::Image::filled(1, 1, 8, 8, 8)), {6.0f, 6.0f}};
    kovo_game::look::PrematchArt prematch;
    prematch.common0_t0_f0 = {images.add(engine::Image::filled(1, 1, 1, 1, 1)),
                              images.add(engine::Image::filled(1, 1, 2, 2, 2)),
                              {10.0f, 8.0f}};
    prematch.common0_t0_f1 = {images.add(engine::Image::filled(1, 1, 3, 3, 3)),
                              images.add(engine::Image::filled(1, 1, 4, 4, 4)),
                              {8.0f, 10.0f}};
    // Copies are kept so that tests can look for the arrow handles after prematch has been handed
    // to look.
    up = prematch.common0_t0_f0;
    side = prematch.common0_t0_f1;
    look.prematch = prematch;
    buttons(8);
  }
  // A button-glyph sheet of `n` frames, frame k being (k, 0)-(k + 10 + k, 12).
  void buttons(std::size_t n) {
    // Each frame is one unit wider than the one before, 10 + k, so a drawn glyph's width tells
    // which frame was used: 13 wide means frame 3.
    std::vector<engine::PixelRect> frames;
    for (std::size_t k = 0; k < n; ++k) {
      const auto f = static_cast<float>(k);
      frames.push_back({{f, 0}, {f + 10 + f, 12}});
    }
    look.buttons = kovo_game::look::ButtonAtlas{sheet, frames};
  }

  // Turns pieces into something a test can search. A piece knows only its image, so the label
  // cache is scanned for the entry with the same handle, and its key gives back the text and
  // colour. The order of the pieces is kept, which the tests for shadows and repeated names depend
  // on.
  std::vector<Shown> dump(const std::vector<Piece>& pieces) const {
    std::vector<Shown> out;
    for (const Piece& p : pieces) {
      Shown s{p.image == gm.white ? "fill" : "image", p.rect, 0, p.tint, {}, p.source.has_value(), {}};
      for (const auto& [key, drawn] : labels.cache) {
        if (drawn.image == p.image) {
          s.what = key.text;
          s.colour = key.colour;
          s.origin = drawn.origin;
          s.size = drawn.size;
        }
      }
      out.push_back(s);
    }
    return out;
  }
  // Returns the match number nth, counted from 0; nth goes down only when the text matches,
  // because the comparison comes first. The pointer refers into shown, so callers that use the
  // result keep the vector in a variable, and those that pass a temporary only compare with
  // nullptr in the same expression.
  static const Shown* find(const std::vector<Shown>& shown, const std::string& what, std::size_t nth = 0) {
    for (const Shown& s : shown)
      if (s.what == what && nth-- == 0) return &s;
    return nullptr;
  }
  // The text in `colour`: the text pass, not its shadow.
  static const Shown* find_in(const std::vector<Shown>& shown, const std::string& what,
                              std::uint32_t colour) {
    for (const Shown& s : shown)
      if (s.what == what && s.colour == colour) return &s;
    return nullptr;
  }
  static bool has_image(const std::vector<Piece>& pieces, const kovo_game::look::ImageHandle& image) {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == image; });
  }
  // Without art the menu gets a null pointer, which it must accept.
  std::vector<Piece> menu_pieces(const LessonMenu& menu, std::uint32_t done, bool with_art = true) {
    return school_menu::pieces(look, gm, labels, images, panels, with_art ? &art : nullptr, menu, done);
  }

  school_menu::SchoolArt art;
  kovo_game::look::Mirrored up, side;
  // Added while the fixture is constructed, after the base that owns images and before SetUp,
  // which needs the handle to build the button atlas.
  kovo_game::look::ImageHandle sheet = images.add(engine::Image::filled(64, 64, 255, 255, 255));
};

// The tick count is set after open_on, to choose the point of the cursor's pulse at which the menu
// is drawn.
LessonMenu opened(std::uint64_t lesson, std::uint32_t done, std::uint64_t ticks = 0) {
  LessonMenu m;
  m.open_on(lesson, done);
  m.ticks = ticks;
  return m;
}

TEST_F(LessonPages, WithoutLayoutTwoTheMenuHasNoPieces) {
  // The layout of class 2 is the last one in the list, so this leaves only the empty layout of
  // class 0.
  gm.layouts.pop_back();
  EXPECT_TRUE(menu_pieces(opened(0, 0), 0).empty());
}

TEST_F(LessonPages, TheCountCountsOnlyTheTwentySixLessons) {
  struct Case {
    std::string line;
    std::uint32_t done;
    std::string want;
  };
  // An empty line falls back to a built-in sentence. The markers are matched by exact case: in the
  // third case "%1D" and "%2D" stay as they are and only "%1d" becomes 26.
  const Case cases[] = {
      {"", 0xFFFFFFFFu, "26/26 Lessons Complete"},  // bits above 25 are not lessons
      {"", (1u << 3) | (1u << 30), "1/26 Lessons Complete"},
      {"%1D OF %2D %1d", 0x3FFFFFFu, "%1D OF %2D 26"},  // the first marker of each, as written
      {"%1d OF %2d", 0x7u, "3 OF 26"},
  };
  for (const Case& c : cases) {
    gm.texts["school.txt"][0] = c.line;
    const auto shown = dump(menu_pieces(opened(0, c.done), c.done));
    const Shown* count = find(shown, c.want);
    ASSERT_NE(count, nullptr) << c.want;
    EXPECT_EQ(count->colour, school_menu::kLight);
    // A label's rectangle starts origin.x to the left of where its text is placed, so min_x +
    // origin.x gives back the position, here the x of 100 from element 70. The same sum is used
    // for other labels below.
    EXPECT_FLOAT_EQ(count->rect.min_x + count->origin.x, 100.0f);
    EXPECT_FLOAT_EQ(count->rect.min_y, 110.0f);
  }
}

TEST_F(LessonPages, RowsShowTheVisibleThreeWithTheCursorPulsingAndOthersDimmed) {
  // Opening on lesson 14 shows rows 5, 6 and 7 of list 0: lessons 5, 6 and 14; lesson 6 passed.
  const std::uint32_t done = 1u << 6;
  const LessonMenu menu = opened(14, done, 30);
  // The rows checked below are right only if the window starts at row 5, so the test stops here if
  // it does not.
  ASSERT_EQ(menu.scroll, 5u);
  const auto pieces = menu_pieces(menu, done);
  const auto shown = dump(pieces);
  const Shown* lesson5 = find(shown, "S6");  // the names: lines 6, 7 and 20
  const Shown* lesson6 = find(shown, "S7");
  const Shown* lesson14 = find(shown, "S20");
  ASSERT_TRUE(lesson5 && lesson6 && lesson14);
  EXPECT_EQ(lesson14->colour, school_menu::kCursorColour);
  EXPECT_FLOAT_EQ(lesson14->tint.a, 145.0f / 255.0f);  // 30 frames on: 255 - 150
  // 0xFFC0AD91 at 127/255: 145, 173 and 192 to 72, 86 and 95, alpha 127.
  EXPECT_EQ(lesson5->colour, 0x7F5F5648u);
  EXPECT_FLOAT_EQ(lesson5->tint.a, 1.0f);
  // Each name starts 5 past its row box and is centred on it, at 0.9 of the font's size.
  EXPECT_FLOAT_EQ(lesson5->rect.min_x + lesson5->origin.x * 0.9f, 80.0f + 20.0f + 5.0f);
  // The row starts at 200 and its box is 10 high, so the centre is 205. The text is 16 * 0.9 =
  // 14.4 high and starts 7.2 above that.
  EXPECT_FLOAT_EQ(lesson5->rect.min_y, 205.0f - 16.0f * 0.9f / 2.0f);
  EXPECT_FLOAT_EQ(lesson14->rect.min_y, 285.0f - 16.0f * 0.9f / 2.0f);
  // The row boxes in the rows' brightness; the passed mark beside lesson 6 only.
  std::vector<Rect> boxes, marks;
  // The handles separate boxes from marks. The mark's tint is the dimmed 127/255 because lesson 6
  // is passed but the cursor is on lesson 14.
  for (const Piece& p : pieces) {
    if (p.image == art.common0_t6_f4.image) boxes.push_back(p.rect);
    if (p.image == art.common0_t6_f5.image) {
      marks.push_back(p.rect);
      EXPECT_FLOAT_EQ(p.tint.r, 127.0f / 255.0f);
    }
  }
  EXPECT_EQ(boxes, (std::vector<Rect>{{80, 200, 100, 210}, {80, 240, 100, 250}, {80, 280, 100, 290}}));
  EXPECT_EQ(marks, (std::vector<Rect>{{83, 236, 89, 242}}));
  // Scrolled down: the up arrow shows, the list ends in view so the down arrow does not.
  EXPECT_TRUE(has_image(pieces, up.image));
  EXPECT_FALSE(has_image(pieces, up.mirrored));

  // Without the row art the names start 5 past a 24-unit box.
  const auto plain = dump(menu_pieces(menu, done, false));
  EXPECT_FLOAT_EQ(find(plain, "S6")->rect.min_x + find(plain, "S6")->origin.x * 0.9f, 80.0f + 24.0f + 5.0f);
}

TEST_F(LessonPages, AskingShowsEveryRowFullAndDropsTheArrowsAndGlyphs) {
  const std::uint32_t done = 1u << 1;
  LessonMenu menu = opened(1, done, 30);
  // The menu is first drawn before it asks, so that the absences checked later are known to come
  // from the asking state and not from the setup.
  auto pieces = menu_pieces(menu, done);
  EXPECT_TRUE(has_image(pieces, side.image));
  EXPECT_TRUE(has_image(pieces, side.mirrored));
  EXPECT_TRUE(has_image(pieces, up.mirrored));  // eight lessons, three shown
  EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == sheet; }),
            2 + 1);  // the shoulders and the legend's one item

  // Kind 0 is the confirm press. Lesson 1 is passed, so the press asks and returns no lesson.
  ASSERT_EQ(menu.key(0, 0, done), std::nullopt);  // asks
  pieces = menu_pieces(menu, done);
  for (const auto& image : {side.image, side.mirrored, up.image, up.mirrored})
    EXPECT_FALSE(has_image(pieces, image));
  const auto shown = dump(pieces);
  // The menu still has ticks at 30, which would dim the cursor row if it were pulsing. While
  // asking, the cursor row differs from the others only in colour.
  for (const std::string name : {"S2", "S3", "S4"}) {
    const Shown* s = find(shown, name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_FLOAT_EQ(s->tint.a, 1.0f) << name;
    EXPECT_EQ(s->colour, name == "S3" ? school_menu::kCursorColour : school_menu::kRowColour) << name;
  }
  // Only the legend's two items ("yes" and "play") are left of the sheet.
  EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == sheet; }), 2);
}

TEST_F(LessonPages, ShoulderGlyphsNeedTheirFrames) {
  struct Case {
    std::size_t frames;
    std::vector<Rect> glyphs;
  };
  // Frame 5 is 15 x 12, frame 6 16 x 12.
  const Rect five{110 - 7.5f, 151, 110 + 7.5f, 163}, six{232 - 8, 151, 232 + 8, 163};
  // Five frames end at index 4, so neither glyph can be drawn; a sixth frame brings in the left
  // one and a seventh the right one. Both are centred on y 157, the y of elements 82 and 83.
  const Case cases[] = {{5, {}}, {6, {five}}, {7, {five, six}}};
  for (const Case& c : cases) {
    buttons(c.frames);
    // The legend draws from the same sheet and its glyphs would be counted with the shoulders.
    gm.layouts[1].elements.erase(gm.layouts[1].elements.begin() + 1);  // no legend
    std::vector<Rect> glyphs;
    for (const Piece& p : menu_pieces(opened(0, 0), 0))
      if (p.image == sheet) glyphs.push_back(p.rect);
    EXPECT_EQ(glyphs, c.glyphs) << c.frames;
    // Restores the legend before the next case; without this, the erase at index 1 would take out
    // the lesson count instead.
    SetUp();
  }
}

TEST_F(LessonPages, TitlesAndTheDescriptionFollowTheListAndTheMark) {
  // Lesson 16 (list 2, row 3) not passed; then passed.
  for (const bool passed : {false, true}) {
    const std::uint32_t done = passed ? 1u << 16 : 0;
    const LessonMenu menu = opened(16, done);
    const auto shown = dump(menu_pieces(menu, done));
    const Shown* list_title = find(shown, "O41");
    ASSERT_NE(list_title, nullptr);
    EXPECT_EQ(list_title->colour, school_menu::kCursorColour);
    // Font 2's text is 16 high: drawn at 17/16.
    EXPECT_FLOAT_EQ(list_title->rect.max_y - list_title->rect.min_y, list_title->size.y * 17.0f / 16.0f);
    const Shown* page_title = find(shown, "O42");
    ASSERT_NE(page_title, nullptr);
    EXPECT_EQ(page_title->colour, school_menu::kLight);
    // The lesson's name appears twice in the menu, first in its row and then as the description's
    // title, so index 1 picks the title.
    const Shown* title = find(shown, "S23", 1);  // the cursor row shows the name first
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->colour, school_menu::kDescriptionTitle);
    EXPECT_NE(find(shown, passed ? "S104" : "S58"), nullptr);
    EXPECT_EQ(find(shown, passed ? "S58" : "S104"), nullptr);
  }
}

TEST_F(LessonPages, TheDescriptionWrapsAtItsElementsWidthAndScale) {
  gm.texts["school.txt"][45] = "AAAA BBBB CCCC\\nDD";         // lesson 0's description
  // The low half of the property is the whole part and the high half counts thousandths: 1 + 500 /
  // 1000 = 1.5. back() is the description, element 86, whose size gives the width of 100.
  gm.layouts[1].elements.back().props[44] = 1u | 500u << 16;  // scale 1.5
  const auto shown = dump(menu_pieces(opened(0, 0), 0));
  // At 1.5 the width of 100 takes 8 glyphs: "AAAA" alone, then "BBBB", "CCCC", "DD".
  for (const std::string line : {"AAAA", "BBBB", "CCCC", "DD"}) EXPECT_NE(find(shown, line), nullptr) << line;
  EXPECT_EQ(find(shown, "AAAA")->colour, school_menu::kRowColour);
  // Lines are 20 apart at full size, so the scale has to apply to the step between them as well as
  // to the glyphs.
  EXPECT_FLOAT_EQ(find(shown, "BBBB")->rect.min_y - find(shown, "AAAA")->rect.min_y, 20.0f * 1.5f);
}

TEST_F(LessonPages, TheLegendAsksPlaysOrReplaysByTheMark) {
  struct Case {
    std::uint32_t done;
    bool ask;
    std::vector<std::string> legend;
  };
  // Bit 0 of done is lesson 0, the one opened. Unpassed it offers one item and passed another;
  // asking shows two.
  const Case cases[] = {{0, false, {"O10"}}, {1, false, {"O8"}}, {1, true, {"O7", "O10"}}};
  for (const Case& c : cases) {
    LessonMenu menu = opened(0, c.done);
    if (c.ask) {
      ASSERT_EQ(menu.key(0, 0, c.done), std::nullopt);
    }
    const auto shown = dump(menu_pieces(menu, c.done));
    for (const std::string text : {"O7", "O8", "O10"}) {
      const bool want = std::find(c.legend.begin(), c.legend.end(), text) != c.legend.end();
      const Shown* s = find(shown, text);
      EXPECT_EQ(s != nullptr, want) << text;
      if (s) {
        EXPECT_FLOAT_EQ(s->rect.min_y, 407.0f - 10.0f) << text;  // moved to the foot of the page
      }
    }
  }
}

// Checks that lesson_list and kLessonPlace are inverses of each other: following a list and row to
// a lesson, and looking that lesson up, must lead back to the same list and row.
TEST(LessonMenuTables, EveryLessonHasOnePlaceAndItsListsAgree) {
  std::vector<int> seen(school_menu::kLessons, 0);
  for (std::uint64_t list = 0; list < 3; ++list) {
    const auto lessons = school_menu::lesson_list(list);
    for (std::size_t row = 0; row < lessons.size(); ++row) {
      ++seen[lessons[row]];
      EXPECT_EQ(school_menu::kLessonPlace[lessons[row]].list, list);
      EXPECT_EQ(school_menu::kLessonPlace[lessons[row]].row, row);
    }
  }
  // A count of 0 would be a lesson no list offers, and 2 a lesson listed twice.
  for (int n : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ(school_menu::kLessonTexts[22].hint, 0x5A9E);
  EXPECT_EQ(school_menu::kLessonTexts[16].button, school_menu::kNoButton);
  // A lesson without a button must give no glyph at all. The next line shows that buttons and
  // glyphs are numbered differently: button 9 uses glyph 16.
  EXPECT_EQ(school_prompt::button_glyph(school_menu::kLessonTexts[16].button), std::nullopt);
  EXPECT_EQ(school_prompt::button_glyph(9), std::optional<std::uint64_t>(16));
}

TEST(LessonMenuNodes, AShorterListHidesTheSlotsPastIt) {
  engine::World world;
  // Shows n pieces as one frame would. The node query is made anew each time, and the flush
  // applies the queued commands, so the second run finds the slots the first one created.
  const auto run = [&](std::size_t n) {
    std::vector<Piece> pieces(n);
    for (std::size_t i = 0; i < n; ++i) pieces[i].rect = {float(i), 48, float(i) + 64, 96};
    engine::Commands commands(world);
    school_menu::SlotNodes nodes(world);
    school_menu::show(commands, nodes, pieces);
    world.flush();
  };
  run(30);
  // Twelve pieces after thirty must reuse slots 0 to 11 and hide the other 18. The final count of
  // 30 shows that none was removed and none added.
  run(12);
  std::size_t count = 0;
  engine::Query<const school_menu::MenuSlot&, const engine::Visibility&, const engine::GlobalZIndex&,
                const engine::Node&, const engine::DespawnOnExit<kovo_game::Screen>&>
      q(world);
  q.each([&](const school_menu::MenuSlot& s, const engine::Visibility& v, const engine::GlobalZIndex& z,
             const engine::Node& node, const engine::DespawnOnExit<kovo_game::Screen>& gone) {
    ++count;
    EXPECT_EQ(v == engine::Visibility::Inherited, s.slot < 12) << s.slot;
    // The depth rises with the slot number, so a later piece lies over an earlier one, as in the
    // piece list.
    EXPECT_EQ(z.value, 300 + static_cast<std::int32_t>(s.slot));
    EXPECT_EQ(gone.value, kovo_game::Screen::Playing);
    if (s.slot == 2) {
      // Nodes are placed in percent of a 640 x 480 page: a width of 64 is 10 percent of 640 and a
      // top of 48 is 10 percent of 480.
      EXPECT_FLOAT_EQ(node.width.value, 10.0f);
      EXPECT_FLOAT_EQ(node.top.value, 10.0f);
    }
  });
  EXPECT_EQ(count, 30u);
}

// --- The prompt -------------------------------------------------------------------------------------

TEST_F(LessonPages, ThePromptDrawsItsLinesAndGlyphsAtItsFade) {
  gm.texts["school.txt"][110] = "AB";
  gm.texts["school.txt"][121] = "GOAL";
  struct Case {
    std::optional<std::uint64_t> button, second;
    bool goal;
    float hint_x;
    std::vector<Rect> glyphs;
  };
  // "AB" is 16 wide. Frame 3 is 13 x 12, frame 1 11 x 12; "+" has no glyph in the font (0 wide).
  const Case cases[] = {
      {3, std::nullopt, true, 51, {{67, 354, 80, 366}}},
      {3, 1, false, 56, {{72, 354, 85, 366}, {90 - 5 + 7, 354, 92 + 11, 366}}},
      {std::nullopt, std::nullopt, true, 51, {}},
      {40, std::nullopt, true, 51, {}},  // a frame the sheet lacks
  };
  for (const Case& c : cases) {
    school_prompt::Prompt prompt;
    prompt.shown = true;
    prompt.goal_shown = c.goal;
    // 51 out of 255 is an alpha of 0.2, which the glyphs and the text must share.
    prompt.fade = 51;
    prompt.goal_line = 0x5A79;
    prompt.hint_line = 0x5A6E;
    prompt.button = c.button;
    prompt.second_button = c.second;
    std::vector<Piece> pieces;
    kovo_game::hud::Writer writer{labels, look, images};
    prompt.draw(writer, pieces, &gm);
    const auto shown = dump(pieces);
    std::vector<Rect> glyphs;
    for (const Piece& p : pieces) {
      if (p.image != sheet) continue;
      glyphs.push_back(p.rect);
      EXPECT_FLOAT_EQ(p.tint.a, 0.2f);
    }
    EXPECT_EQ(glyphs, c.glyphs);
    // The shadow first, then the text; both at the fade.
    std::vector<const Shown*> hints;
    for (const Shown& s : shown)
      if (s.what == "AB") hints.push_back(&s);
    // The same text is drawn twice, so the checks go by order: index 0 is the shadow, 2 further
    // right, and index 1 the text itself.
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_FLOAT_EQ(hints[1]->rect.min_x + hints[1]->origin.x, c.hint_x);
    EXPECT_FLOAT_EQ(hints[0]->rect.min_x - hints[1]->rect.min_x, 2.0f);
    EXPECT_FLOAT_EQ(hints[1]->rect.min_y, 352.0f);
    EXPECT_FLOAT_EQ(hints[1]->tint.a, 0.2f);
    EXPECT_EQ(find(shown, "GOAL") != nullptr, c.goal);
  }
  // The prompt has a goal line, but shown keeps its default of false and must suppress everything.
  school_prompt::Prompt hidden;
  hidden.goal_line = 0x5A79;
  std::vector<Piece> pieces;
  kovo_game::hud::Writer writer{labels, look, images};
  hidden.draw(writer, pieces, &gm);
  EXPECT_TRUE(pieces.empty());
}

// --- The instruction pages ----------------------------------------------------------------------------

TEST_F(LessonPages, APageHasItsBackdropPanelTitleBodyAndContinueLine) {
  gm.texts["school.txt"][69] =
      "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN FOURTEEN FIFTEEN SIXTEEN "
      "SEVENTEEN EIGHTEEN";
  // The page uses fonts beyond the three from SetUp, so the list is extended before drawing.
  look.fonts.resize(11, kovo_game_test::eight_wide_font());
  school_prompt::Page page{0, 1, 3, true, 28};
  const auto pieces = school_prompt::page_pieces(look, gm, labels, images, panels, page, {});
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0].rect, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(pieces[0].image, gm.white);
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 0.92926f);
  // The panel round its 475 x 325 box at (82.5, 77.5).
  EXPECT_NEAR(pieces[1].rect.min_x, 82.5f - 16, 1.0f);
  EXPECT_NEAR(pieces[1].rect.max_y, 77.5f + 325 + 16, 1.0f);
  const auto shown = dump(pieces);
  EXPECT_NE(find(shown, "S31"), nullptr);  // page 28's title
  // Wrapped at 400 (50 glyphs) into three lines: the block of 20 + 20 + 16 centred on 179.
  const Shown* first = find_in(shown, "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN", 0xFFFFFFFF);
  ASSERT_NE(first, nullptr);
  // The last line counts with its glyph height of 16 and not with a full step of 20, so the block
  // is 56 high and starts at 179 - 28 = 151.
  EXPECT_FLOAT_EQ(first->rect.min_y, 179.0f - 56.0f / 2.0f);
  EXPECT_FLOAT_EQ(first->rect.min_x + first->origin.x, 123.0f);
  EXPECT_NE(find(shown, "ELEVEN TWELVE THIRTEEN FOURTEEN FIFTEEN SIXTEEN"), nullptr);
  EXPECT_NE(find(shown, "SEVENTEEN EIGHTEEN"), nullptr);
  // The countdown's 3, centred on (312, 296).
  const Shown* three = find(shown, "3");
  ASSERT_NE(three, nullptr);
  EXPECT_FLOAT_EQ(three->rect.min_y, 288.0f);
  // The continue line: glyph 3 (13 wide) then "NEXT" (32 at 0.9), centred on 313.
  const float tw = 32.0f * 0.9f;
  // The glyph, a gap of 6 and the text are centred as one unit: 13 + 6 + 28.8 = 47.8, so the left
  // edge is 313 - 23.9 = 289.1 and the text starts 19 further on.
  const float left = 313.0f - (13.0f + 6.0f + tw) / 2.0f;
  const Piece& glyph =
      *std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == sheet; });
  EXPECT_EQ(glyph.rect, (Rect{left, 371.5f, left + 13.0f, 383.5f}));
  const Shown* next = find(shown, "NEXT");
  ASSERT_NE(next, nullptr);
  EXPECT_FLOAT_EQ(next->rect.min_x + next->origin.x * 0.9f, left + 19.0f);

  // A short sheet: an empty glyph, the text placed as if it were 0 wide; no sheet: no line.
  buttons(3);
  const auto short_sheet = school_prompt::page_pieces(look, gm, labels, images, panels, page, {});
  const auto s = dump(short_sheet);
  EXPECT_FLOAT_EQ(find(s, "NEXT")->rect.min_x + find(s, "NEXT")->origin.x * 0.9f,
                  313.0f - (6.0f + tw) / 2.0f + 6.0f);
  EXPECT_EQ(
      std::count_if(short_sheet.begin(), short_sheet.end(), [&](const Piece& p) { return p.image == sheet; }),
      1);
  look.buttons.reset();
  EXPECT_EQ(find(dump(school_prompt::page_pieces(look, gm, labels, images, panels, page, {})), "NEXT"),
            nullptr);
  EXPECT_TRUE(
      school_prompt::page_pieces(look, gm, labels, images, panels, school_prompt::Page{}, {}).empty());
}

TEST_F(LessonPages, TheCountdownPageFollowsItsPhase) {
  look.fonts.resize(11, kovo_game_test::eight_wide_font());
  for (const std::uint8_t phase : {0, 1, 2}) {
    school_prompt::Page page{0, phase, 2, true, 28};
    const auto shown = dump(school_prompt::page_pieces(look, gm, labels, images, panels, page, {}));
    EXPECT_EQ(find(shown, "2") != nullptr, phase == 1);
    EXPECT_EQ(find(shown, "O5") != nullptr, phase == 2);
  }
}

TEST_F(LessonPages, TheMeterMockUpSitsLowerOnPageTwentySixAndFillsByPage) {
  look.fonts.resize(12, kovo_game_test::eight_wide_font());
  const auto hud = images.add(engine::Image::filled(256, 256, 255, 255, 255));
  const auto badge = images.add(engine::Image::filled(4, 4, 0, 0, 0));
  school_prompt::PageArt art_of_page;
  art_of_page.hud = hud;
  art_of_page.badge = kovo_game::look::Picture{badge, {30.0f, 28.0f}};
  struct Case {
    std::uint8_t page;
    float y0;
    std::optional<float> fill;  // the meter's width
    bool points;
  };
  // The mock-up's parts are placed relative to y0, which is 244 on page 26 and 235 on the other
  // two. The meter is 167 wide when full, so page 29 shows a quarter of it, 41.75.
  const Case cases[] = {{26, 244, std::nullopt, false}, {29, 235, 167 * 0.25f, true}, {30, 235, 167, false}};
  for (const Case& c : cases) {
    const auto pieces =
        school_prompt::page_pieces(look, gm, labels, images, panels, {0, 0, 0, true, c.page}, art_of_page);
    std::vector<Piece> sprites;
    for (const Piece& p : pieces)
      if (p.image == hud) sprites.push_back(p);
    // The fill is one extra sprite, so page 26 has eight and the others nine. The fill sits at
    // index 2, and the label plate is last in either case.
    ASSERT_EQ(sprites.size(), c.fill ? 9u : 8u) << int(c.page);
    EXPECT_EQ(sprites[0].rect, (Rect{185, c.y0 + 38, 230, c.y0 + 82}));
    EXPECT_TRUE(sprites[0].flip_x);
    if (c.fill) {
      EXPECT_FLOAT_EQ(sprites[2].rect.max_x - sprites[2].rect.min_x, *c.fill);
    }
    // The label plate is centred on (310, y0 + 40).
    EXPECT_EQ(sprites.back().rect, (Rect{310 - 56.5f, c.y0 + 40 - 8.5f, 310 + 56.5f, c.y0 + 48.5f}));
    const auto b =
        std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == badge; });
    ASSERT_NE(b, pieces.end());
    EXPECT_EQ(b->rect, (Rect{187, c.y0 + 41, 217, c.y0 + 69}));
    const auto shown = dump(pieces);
    // The page is in phase 0, which draws no countdown digit, so this "0" belongs to the mock-up.
    EXPECT_NE(find(shown, "0"), nullptr);
    EXPECT_EQ(find(shown, "100,500") != nullptr, c.points);
  }
  // Without the HUD sheet there is no mock-up.
  const auto bare = school_prompt::page_pieces(look, gm, labels, images, panels, {0, 0, 0, true, 30}, {});
  EXPECT_EQ(find(dump(bare), "0"), nullptr);
}

TEST_F(LessonPages, PageTwentySevenBuildsTheTargetMarker) {
  std::array<kovo_game::look::Picture, 3> marker{};
  for (std::uint8_t k = 0; k < 3; ++k) marker[k] = {images.add(engine::Image::filled(1, 1, k, k, k)), {8, 8}};
  school_prompt::PageArt a;
  a.marker = marker;
  const auto pieces = school_prompt::page_pieces(look, gm, labels, images, panels, {0, 1, 3, true, 27}, a);
  std::vector<const Piece*> quarters;
  for (const Piece& p : pieces)
    if (p.image == marker[1].image) quarters.push_back(&p);
  ASSERT_EQ(quarters.size(), 4u);
  // The four quarters are one picture turned by flips: index 1 is mirrored sideways and index 3
  // both ways. Each is drawn 33.8 units square, although the picture's own size is 8 x 8.
  EXPECT_EQ(quarters[3]->rect, (Rect{304.8f, 311.8f, 338.6f, 345.6f}));
  EXPECT_TRUE(quarters[3]->flip_x && quarters[3]->flip_y);
  EXPECT_TRUE(quarters[1]->flip_x && !quarters[1]->flip_y);
  const auto disc =
      std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.image == marker[0].image; });
  ASSERT_NE(disc, pieces.end());
  EXPECT_FLOAT_EQ(disc->tint.a, 159.0f / 255.0f);
  // The same page without the art has seven pieces fewer, so the marker adds exactly seven and
  // changes nothing else in number.
  EXPECT_EQ(school_prompt::page_pieces(look, gm, labels, images, panels, {0, 1, 3, true, 27}, {}).size() + 7,
            pieces.size());
}

// Unlike the menu's wrap, this one takes a single font and no scale, and it keeps repeated spaces,
// because it splits at each space and treats the gap between two as an empty word. "AA BB" is
// exactly 40 wide and stays whole, and the word of 52 glyphs is left unbroken although it measures
// 416 against 400.
TEST(LessonPageWrap, SplitsAtSingleSpaces) {
  const auto font = kovo_game_test::eight_wide_font();
  struct Case {
    std::string text;
    float width;
    std::string want;
  };
  const Case cases[] = {
      {"AA BB CC", 40, "AA BB\nCC"},
      {"AA  BB", 400, "AA  BB"},  // the empty word between two spaces keeps its space
      {"AA  BB", 40, "AA \nBB"},  // "AA  BB" is 48: the empty word joined, then BB on its own
      {"A\\nB C", 400, "A\nB C"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ", 400,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const Case& c : cases) EXPECT_EQ(school_prompt::wrap(font, c.text, c.width), c.want) << c.text;
}

// --- The drawing system ----------------------------------------------------------------------------

TEST_F(LessonPages, TheSystemDrawsThePageOverTheMenuAndNothingUnderThePause) {
  engine::World world;
  world.insert_resource(look);
  world.insert_resource(gm);
  world.insert_resource(kovo_game::look::Labels{});
  // The images are moved into the world, so from here on the test must use the world's store and
  // not the fixture's.
  world.insert_resource(std::move(images));
  world.insert_resource(kovo_game::game::Paused{});
  world.insert_resource(opened(3, 0));
  world.insert_resource(school_prompt::Page{});
  world.insert_resource(kovo_game::story::Save{});
  // Outlives the single frames, as the system's own local state would, and is also used to compute
  // the expected counts.
  kovo_game::boards::Panels cache;
  // Draws one frame, applies the queued commands and counts the visible slots. Slots from earlier
  // frames still exist, so they are told apart by visibility and not by number.
  const auto frame = [&] {
    kovo_game::game::draw_school_menu(world, engine::Local<kovo_game::boards::Panels>(cache));
    world.flush();
    std::size_t shown = 0;
    engine::Query<const school_menu::MenuSlot&, const engine::Visibility&>(world).each(
        [&](const school_menu::MenuSlot&, const engine::Visibility& v) {
          shown += v == engine::Visibility::Inherited;
        });
    return shown;
  };
  // The expected count comes from the same function that builds the menu, with no row art and an
  // empty mask to match the default save.
  const auto menu_count = [&] {
    auto& labels = world.resource<kovo_game::look::Labels>();
    auto& store = world.resource<engine::Assets<engine::Image>>();
    return school_menu::pieces(look, gm, labels, store, cache, nullptr, world.resource<LessonMenu>(), 0)
        .size();
  };
  EXPECT_EQ(frame(), menu_count());
  // A shown page replaces the menu.
  world.resource<school_prompt::Page>() = {0, 1, 3, true, 28};
  const std::size_t page = frame();
  auto& labels = world.resource<kovo_game::look::Labels>();
  auto& store = world.resource<engine::Assets<engine::Image>>();
  EXPECT_EQ(page,
            school_prompt::page_pieces(look, gm, labels, store, cache, world.resource<school_prompt::Page>(),
                                       kovo_game::game::page_art(world))
                .size());
  // If page and menu happened to have equally many pieces, the count could not show which one was
  // drawn, so the two must differ.
  EXPECT_NE(page, menu_count());
  // The pause hides everything; so does a closed menu with no page.
  world.resource<kovo_game::game::Paused>().open = true;
  EXPECT_EQ(frame(), 0u);
  world.resource<kovo_game::game::Paused>().open = false;
  world.resource<school_prompt::Page>().shown = false;
  // The page was hidden just before, so with the menu closed too nothing is left to draw.
  // Reopening the menu below makes sure that the last zero is due to the removed Gm resource.
  world.resource<LessonMenu>().open = false;
  EXPECT_EQ(frame(), 0u);
  world.resource<LessonMenu>().open = true;
  world.remove_resource<kovo_game::boards::Gm>();
  EXPECT_EQ(frame(), 0u);
}

// --- The controller page --------------------------------------------------------------------------

TEST_F(LessonPages, TheControllerPageShowsItsRowsAndTheCombinations) {
  // An empty text file makes the page use its built-in English words, which the searches below
  // look for.
  look.texts["contconfig.txt"] = {};
  EXPECT_EQ(kovo_game::diagram::combination_glyphs(0, 1), (std::vector<std::uint8_t>{0, 4, 5}));
  for (std::size_t row : {1u, 2u, 3u}) EXPECT_EQ(kovo_game::diagram::combination_glyphs(row, 1)[0], 1);
  // In rows 3 and 6 the second argument swaps the leading button between 1 and 2; the rest of row
  // 6 stays the same.
  EXPECT_EQ(kovo_game::diagram::combination_glyphs(6, 1), (std::vector<std::uint8_t>{2, 4, 6, 5, 7}));
  EXPECT_EQ(kovo_game::diagram::combination_glyphs(6, 0), (std::vector<std::uint8_t>{1, 4, 6, 5, 7}));
  EXPECT_EQ(kovo_game::diagram::combination_glyphs(4, 1), (std::vector<std::uint8_t>{8}));
  EXPECT_EQ(kovo_game::diagram::combination_glyphs(3, 0), (std::vector<std::uint8_t>{2}));

  const auto pieces = kovo_game::diagram::pieces(look, labels, images, 0, 1, 2, 3, true);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0].rect, (Rect{80, 180, 336, 436}));
  const auto shown = dump(pieces);
  const Shown* person = find(shown, "Player 2");
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(person->colour, kovo_game::diagram::kPlain);
  const Shown* vibration = find(shown, "Vibration  ON");
  ASSERT_NE(vibration, nullptr);
  EXPECT_EQ(vibration->colour, kovo_game::diagram::kSelected);
  EXPECT_NE(find(shown, "Offense"), nullptr);
  EXPECT_EQ(find(shown, "Shoot"), nullptr);  // no chart
  // Row 0: glyphs 3, 4, 5 from x 328 at y 185, 16 high; glyph 4 is 16 x 31 / 21 wide.
  std::vector<Rect> row0;
  // Only pieces from the button sheet that start at y 185 belong to row 0; the comparison is exact
  // because the row's y is a whole number.
  for (const Piece& p : pieces)
    if (p.image == sheet && p.rect.min_y == 185.0f) row0.push_back(p.rect);
  ASSERT_EQ(row0.size(), 3u);
  EXPECT_EQ(row0[0], (Rect{328, 185, 344, 201}));
  EXPECT_NEAR(row0[1].max_x - row0[1].min_x, 23.619f, 1e-3f);
  // The step between glyphs is the width of the first plus a gap of 3: 23.619 + 3 = 26.619.
  EXPECT_NEAR(row0[2].min_x - row0[1].min_x, 26.619f, 1e-3f);
  const Shown* counter = find(shown, "Trick Counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_FLOAT_EQ(counter->rect.min_x + counter->origin.x, row0[2].max_x + 3.0f + 5.0f);
  EXPECT_EQ(counter->colour, kovo_game::diagram::kCombinationText);

  const auto chart = dump(kovo_game::diagram::pieces(look, labels, images, 1, 0, 1, 0, false));
  EXPECT_NE(find(chart, "Vibration  OFF"), nullptr);
  EXPECT_EQ(find(chart, "Trick Counter"), nullptr);
  // Without the button sheet the whole page is dropped, text included.
  look.buttons.reset();
  EXPECT_TRUE(kovo_game::diagram::pieces(look, labels, images, 0, 0, 2, 0, true).empty());
}

}  // namespace
}  // namespace lesson_pages_test

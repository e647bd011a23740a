/*
 * Checks the list of pieces the HUD produces for a frame, without drawing it on a screen. The
 * fixture holds everything a frame reads; a test changes those members, calls `draw()`, and looks
 * for the run of pieces that the same writer gives for an expected text. The label cache is a
 * second witness, for texts that must not have been written. HudState's arrays put the left of the
 * screen at index 0, whereas the world's side 1 is the one shown on the left.
 */
#include <string>
#include <vector>

#include "kovo_game/look/gm.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace hud_draw_test {
namespace {

using kovo_game::hud::FrameInputs;
using kovo_game::hud::HudState;
using kovo_game::hud::Writer;
using kovo_game::look::Piece;
using kovo_game::look::Rect;

// The leading group may have one to three digits and gets no comma before it: 999 stays whole and
// 1234567 splits as 1, 234, 567. The last case is the largest 32-bit unsigned value.
TEST(HudThousands, CommasEveryThreeDigits) {
  EXPECT_EQ(kovo_game::hud::thousands(0), "0");
  EXPECT_EQ(kovo_game::hud::thousands(999), "999");
  EXPECT_EQ(kovo_game::hud::thousands(1000), "1,000");
  EXPECT_EQ(kovo_game::hud::thousands(1234567), "1,234,567");
  EXPECT_EQ(kovo_game::hud::thousands(4294967295u), "4,294,967,295");
}

// Twelve copies of the block font (lines 8 apart, 6 high, glyphs advancing 5), a court "CT1"
// called "ARENA" in "TOWN", and a HUD picture.
class HudFrame : public testing::Test {
 protected:
  // The negative team columns keep logos out of the frames, so pieces come only from what a test
  // sets up. The court's archive is in capitals while `inputs()` asks for "ct1", so the lookup has
  // to ignore case.
  void SetUp() override {
    auto font = kovo_assets::font::parse(kovo_game_test::block_font());
    ASSERT_TRUE(font.has_value());
    look.fonts.assign(12, *font);
    hud = images.add(engine::Image::filled(256, 256, 9, 9, 9));
    kovo_assets::db::Court c;
    c.name = "ARENA";
    c.label = "TOWN";
    c.archive = "CT1";
    courts = {c};
    teams.resize(2);
    teams[0].column10 = -1;
    teams[1].column10 = -1;
  }
  // Built anew for each draw, so a test can change a member between two calls and the next frame
  // sees it.
  FrameInputs inputs() {
    FrameInputs in{state, world, controls, "ct1", 0,         1,    courts, teams, &art,
                   hud,   {},    gm,       "",    replaying, help, false,  lesson};
    in.prompt = prompt;
    return in;
  }
  std::vector<Piece> draw() {
    std::vector<Piece> pieces;
    kovo_game::hud::frame(pieces, writer, inputs());
    return pieces;
  }
  // The writer's pieces for one text, to compare with the frame's.
  std::vector<Piece> text(std::string_view t, const kovo_game::hud::TextStyle& style, std::uint8_t align,
                          float x, float y, float alpha = 1.0f) {
    // Going through the fixture's writer lets the expected pieces share label images with the
    // frame, which `at` compares. It also puts the text into the label cache, so a text that is to
    // be counted as absent must not be requested here first.
    std::vector<Piece> pieces;
    writer.text(pieces, t, style, align, x, y, alpha);
    return pieces;
  }
  // Whether `needle` appears in `pieces` as a consecutive run.
  static bool contains(const std::vector<Piece>& pieces, const std::vector<Piece>& needle) {
    return at(pieces, needle) < pieces.size();
  }
  // Where the run `needle` starts in `pieces`; past the end when it is not there.
  static std::size_t at(const std::vector<Piece>& pieces, const std::vector<Piece>& needle) {
    // An empty run would match at the very start and make `contains` true for a text that gave no
    // pieces; it is reported as not found instead.
    if (needle.empty()) return pieces.size();
    // Of the source only its presence is compared, not the area it cuts, so tests that care about
    // the cut check it separately.
    const auto same = [](const Piece& a, const Piece& b) {
      return a.rect == b.rect && a.image == b.image && a.tint == b.tint &&
             a.source.has_value() == b.source.has_value();
    };
    return static_cast<std::size_t>(
        std::search(pieces.begin(), pieces.end(), needle.begin(), needle.end(), same) - pieces.begin());
  }

  kovo_game::look::Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  // Built from the three members above it, and members are initialised in declaration order, so it
  // has to stay below them.
  Writer writer{labels, look, images};
  engine::Handle<engine::Image> hud;
  std::vector<kovo_assets::db::Court> courts;
  std::vector<kovo_assets::db::Team> teams;
  HudState state;
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::controls::Control controls;
  kovo_game::hud::HudArt art;
  bool replaying = false;
  bool help = true;
  bool lesson = false;
  const kovo_game::boards::Gm* gm = nullptr;
  const kovo_game::school_prompt::Prompt* prompt = nullptr;
};

TEST_F(HudFrame, ScoreReadOutsShowTheDifferenceWhileTheyMove) {
  namespace styles = kovo_game::hud::styles;
  struct Case {
    std::uint32_t shown, actual;
    std::string text;
    kovo_game::hud::Rgba colour;
  };
  // The text is actual minus shown with its sign: 14 - 12 gives "+2" and 12 - 14 gives "-2", which
  // plain unsigned arithmetic would wrap to 4294967294. Once both agree, the score itself appears
  // in cream.
  const Case cases[] = {{12, 14, "+2", kovo_game::hud::kTextOrange},
                        {14, 12, "-2", kovo_game::hud::kTextOrange},
                        {14, 14, "14", kovo_game::hud::kTextCream}};
  for (const Case& c : cases) {
    state.scores[0] = {c.shown, c.actual, 3, 0.5f};
    const auto pieces = draw();
    EXPECT_TRUE(contains(pieces, text(c.text, styles::score(c.colour, 0.5f), 5, 285, 53))) << c.text;
  }
}

TEST_F(HudFrame, TrickTotalsWithCommasAndTheLessonOffset) {
  namespace styles = kovo_game::hud::styles;
  world.teams[1].trick_points = 1234567;
  world.teams[0].trick_points = 999;
  auto pieces = draw();
  EXPECT_TRUE(contains(pieces, text("1,234,567", styles::points(), 0, 94, 71)));
  EXPECT_TRUE(contains(pieces, text("999", styles::points(), 2, 541, 71)));
  // The lesson moves the totals down by 16, from y 71 to 87.
  lesson = true;
  pieces = draw();
  EXPECT_TRUE(contains(pieces, text("1,234,567", styles::points(), 0, 94, 87)));
}

TEST_F(HudFrame, PopupLinesFlyInRestAndLeave) {
  namespace styles = kovo_game::hud::styles;
  const kovo_game::hud::Rgba c{1, 2, 3, 255};
  struct Case {
    std::int32_t name_ticks;
    std::size_t side;
    float x, y, scale;
  };
  // The ticks count down. At 90 the line is at its outer start at three times its size, at 40 and
  // 15 it rests in the middle, and below 15 it leaves. With 5 left, (15 - 5) / 15 = 2/3 of the way
  // out gives x 320 + 130 = 450, y 97 - 38 = 59 and scale 1/3.
  const Case cases[] = {{90, 0, 53, 130, 3},
                        {15, 0, 320, 97, 1},
                        {40, 1, 320, 97, 1},
                        {90, 1, 588, 130, 3},
                        {5, 1, 320 + 195 * (10.0f / 15.0f), 97 - 57 * (10.0f / 15.0f), 1 - 10.0f / 15.0f}};
  for (const Case& k : cases) {
    state = HudState{};
    state.popups[k.side][0] = {"DUNK", "0", c, k.name_ticks, 30, true};
    const auto pieces = draw();
    EXPECT_TRUE(contains(pieces, text("DUNK", styles::popup(c, k.scale), 5, k.x, k.y))) << k.name_ticks;
    // A count of 0 means something only while the key's number and colour match those the pop-up
    // style writes with; if the style changes, the key has to change too, or this passes whatever
    // is drawn.
    EXPECT_EQ(labels.cache.count({"0", 10, kovo_game::hud::word(c), std::nullopt}), 0u)
        << "a points text 0 never shows";
  }
  state = HudState{};
  // The name's ticks have run out but the points' have not, so the points line shows on its own.
  // Just the exact text "0" is held back; "00" is drawn.
  state.popups[0][1] = {"X", "00", c, 0, 30, false};
  EXPECT_TRUE(contains(draw(), text("00", styles::popup(c, 1), 5, 320, 122)));
  state.popups[0][1].name_ticks = 0;
  state.popups[0][1].points_ticks = 0;
  // Emptied so that the count below reflects the next draw alone.
  labels.cache.clear();
  draw();
  EXPECT_EQ(labels.cache.count({"X", 10, kovo_game::hud::word(c), std::nullopt}), 0u);
}

TEST_F(HudFrame, ThePanelBoxEndsAtY440) {
  kovo_game::hud::Panel panel;
  panel.lines = {{"AB", kovo_game::hud::kPanelText}, {"NOW", kovo_game::hud::kPanelHighlight}};
  panel.ticks = 6;
  std::vector<Piece> pieces;
  kovo_game::hud::draw_panel(pieces, panel, writer, &art);
  // No backdrop art: 183 wide in its sums. Two lines of 6: H = 8 + 12 + 8 + 4 = 32.
  ASSERT_FALSE(pieces.empty());
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 0.5f);
  // The box grows upwards from its fixed bottom, so its top is 408. The lines start at 414 and
  // 424, a step of 6 for the line and 4 between lines, and they fade with the box.
  const float top = 440.0f - 32.0f;
  EXPECT_TRUE(contains(pieces, text("AB", kovo_game::hud::styles::panel_line(kovo_game::hud::kPanelText), 0,
                                    63, top + 6, 0.5f)));
  EXPECT_TRUE(
      contains(pieces, text("NOW", kovo_game::hud::styles::panel_line(kovo_game::hud::kPanelHighlight), 0, 63,
                            top + 6 + 10, 0.5f)));

  art.panel_back = kovo_game::look::Picture{images.add(engine::Image::filled(1, 1, 0, 0, 0)), {100, 20}};
  panel.right = true;
  pieces.clear();
  kovo_game::hud::draw_panel(pieces, panel, writer, &art);
  ASSERT_FALSE(pieces.empty());
  // The width comes from the picture's stated size of 100, not from its 1 x 1 image: 140 - 30 + 40
  // = 150. A right-hand panel keeps its right edge at 590 and so starts at 440.
  const float width = 100 * 1.4f - 30 + 40;
  EXPECT_EQ(pieces[0].image, art.panel_back->image);
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, 590 - width);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_x, 590);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_y, 440);

  // A chaining panel keeps its lines as they are and sizes to the widest.
  panel.chains = true;
  panel.right = false;
  panel.leaving = true;
  panel.ticks = 4;
  panel.lines = {{"A", kovo_game::hud::kCream}, {"B\nC", kovo_game::hud::kCream}};
  pieces.clear();
  kovo_game::hud::draw_panel(pieces, panel, writer, &art);
  ASSERT_FALSE(pieces.empty());
  EXPECT_FLOAT_EQ(pieces[0].rect.min_x, 50);
  EXPECT_FLOAT_EQ(pieces[0].rect.max_x, 50 + 100 * 1.2f - 40 + 40);
  // The entry with a line break is 8 + 6 = 14 high, which makes the whole box 48.
  EXPECT_FLOAT_EQ(pieces[0].rect.max_y - pieces[0].rect.min_y, 8 + 6 + 14 + 8 + 12);
  // A leaving panel loses 25.5 of 255 per tick: after 4 ticks 153 are left, an alpha of 0.6.
  EXPECT_NEAR(pieces[0].tint.a, (255 - 4 * 25.5f) / 255, 1e-6);
}

TEST_F(HudFrame, TheCourtTitleFadesInOverTwentyFrames) {
  namespace styles = kovo_game::hud::styles;
  state.covered = true;
  // 10 of 20 frames give half alpha; the later 45 is past the fade and stays at 1.
  state.place_card = 10;
  auto pieces = draw();
  EXPECT_TRUE(contains(pieces, text("ARENA", styles::court_name(), 1, 320, 310, 0.5f)));
  EXPECT_TRUE(contains(pieces, text("TOWN", styles::court_place(), 1, 320, 354, 0.5f)));
  EXPECT_EQ(labels.cache.count({"0", 11, kovo_game::hud::word(kovo_game::hud::kTextCream), std::nullopt}), 0u)
      << "covered: no scores";
  state.place_card = 45;
  pieces = draw();
  EXPECT_TRUE(contains(pieces, text("ARENA", styles::court_name(), 1, 320, 310, 1.0f)));
  // The ornaments measure the place line in font 4: 4 glyphs of 5.
  art.ornament = kovo_game::look::Picture{images.add(engine::Image::filled(1, 1, 0, 0, 0)), {12, 8}};
  pieces = draw();
  std::vector<Piece> ornaments;
  for (const Piece& p : pieces)
    if (p.image == art.ornament->image) ornaments.push_back(p);
  ASSERT_EQ(ornaments.size(), 2u);
  // The place line is 20 wide, so it reaches 10 to each side of 320. With a gap of 4 and a picture
  // 12 wide, the ornaments span 294 to 306 and 334 to 346.
  EXPECT_EQ(ornaments[0].rect, (Rect{320 - 10 - 4 - 12, 374, 320 - 10 - 4, 382}));
  EXPECT_EQ(ornaments[1].rect, (Rect{320 + 10 + 4, 374, 320 + 10 + 4 + 12, 382}));
  // An unknown court draws nothing.
  courts[0].archive = "OTHER";
  EXPECT_TRUE(draw().empty());
}

TEST_F(HudFrame, TheReplayMarkerWithAndWithoutTheButtonIcon) {
  replaying = true;
  // Covering the scoreboard leaves the marker as the only piece, so the counts below are exact.
  state.covered = true;
  // The blink value is out of 255, so 102 gives an alpha of 0.4.
  state.blink_b = 102;
  auto pieces = draw();
  ASSERT_EQ(pieces.size(), 1u) << "no hint text without the disc's texts";
  EXPECT_EQ(pieces[0].rect, (Rect{50, 449 - 18.5f, 93, 449 + 18.5f}));
  EXPECT_FLOAT_EQ(pieces[0].tint.a, 0.4f);
  // The atlas lists no button areas, yet the icon is still drawn, so its cut does not come from
  // that list.
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(32, 128, 1, 1, 1)), {}};
  pieces = draw();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].rect, (Rect{93, 437, 117, 461}));
  EXPECT_EQ(pieces[1].source->min, glm::vec2(4, 84));
  help = false;
  EXPECT_EQ(draw().size(), 1u);
  controls.demo = true;
  // Help is turned back on so that the empty frame is due to the demo alone.
  help = true;
  EXPECT_TRUE(draw().empty()) << "the demo shows no marker";
}

// The lesson prompt goes over the scoreboard after the score read-outs and before the pop-ups,
// only while a lesson runs and the scoreboard shows.
TEST_F(HudFrame, TheLessonPromptShowsOverTheScoreboardOnlyInALesson) {
  namespace styles = kovo_game::hud::styles;
  kovo_game::boards::Gm texts;
  // Entry 121 has to exist, hence 122 lines. The low bytes of the goal and hint lines set below,
  // 0x79 and 0x6E, are 121 and 110, the two entries filled here.
  texts.texts["school.txt"] = std::vector<std::string>(122, "");
  texts.texts["school.txt"][110] = "PRESS";
  texts.texts["school.txt"][121] = "GOAL";
  gm = &texts;
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(32, 32, 1, 1, 1)),
                                              {engine::PixelRect{{0, 0}, {13, 12}}}};
  kovo_game::school_prompt::Prompt lesson_prompt;
  lesson_prompt.shown = true;
  lesson_prompt.goal_shown = true;
  lesson_prompt.fade = 255;
  lesson_prompt.goal_line = 0x5A79;
  lesson_prompt.hint_line = 0x5A6E;
  lesson_prompt.button = 0;
  prompt = &lesson_prompt;
  std::vector<Piece> want;
  lesson_prompt.draw(writer, want, gm);
  // Without any wanted pieces `contains` is false in every case, and the checks that the prompt is
  // hidden would prove nothing.
  ASSERT_FALSE(want.empty());
  const kovo_game::hud::Rgba c{1, 2, 3, 255};
  state.popups[0][0] = {"DUNK", "0", c, 90, 30, true};

  EXPECT_FALSE(contains(draw(), want)) << "no lesson";
  lesson = true;
  const auto pieces = draw();
  // A position in the list is the drawing order, so a smaller index means the piece lies
  // underneath.
  const std::size_t shown = at(pieces, want);
  ASSERT_LT(shown, pieces.size());
  EXPECT_LT(at(pieces, text("0", styles::score(kovo_game::hud::kTextCream, 0.75f), 5, 350, 69)), shown);
  EXPECT_LT(shown, at(pieces, text("DUNK", styles::popup(c, 3), 5, 53, 130)));
  state.covered = true;
  EXPECT_FALSE(contains(draw(), want)) << "a covered scoreboard hides it";
  state.covered = false;
  prompt = nullptr;
  EXPECT_FALSE(contains(draw(), want));
}

}  // namespace
}  // namespace hud_draw_test

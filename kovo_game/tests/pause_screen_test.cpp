/*
 * Tests the pause screen at three levels: the rules that move the cursor and change settings, the
 * pieces each page draws, and the nodes those pieces become. The rule tests call the pause
 * functions directly on plain option and audio values. The page tests fill a `pause::View`, pass
 * it through `draw()` to get pieces, then through `dump()`, which turns pieces back into readable
 * texts, colours and rectangles. `dump()` depends on the label cache that drawing fills, so it has
 * to run after the draw it describes. The last test feeds bare pieces to `pause::show` in a small
 * world and follows the slots over several runs.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/match/pause/screen.hpp"
#include "kovo_game/settings/trax.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace pause_screen_test {
namespace {

namespace pause = kovo_game::pause;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;
using kovo_game::look::Piece;
using kovo_game::look::Rect;
using kovo_game::options::Options;

// Packs a screen position the way the layout elements hold it: x in the low 16 bits, y in the high
// 16. For example `at(61, 70)` gives 61 + 70 * 65536 = 4587581. Both are widened first, so the
// shift cannot lose bits of y.
std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{x} | std::uint32_t{y} << 16; }

// Builds a layout element by hand. The props are keyed by number; in these tests key 3 holds a
// position packed by `at()`, and key 56 of the legend elements holds a text id.
Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.kind = kind;
  e.id = id;
  e.props = std::move(props);
  return e;
}

// --- The list's rules ---------------------------------------------------------------------------

TEST(PauseRows, NextRowSkipsHiddenRowsAndWraps) {
  // Rows run from 0 to 9 and wrap at both ends. From 5 going down with 6 and 7 hidden, the cursor
  // lands on 8. With every row hidden there is nowhere to go, so the answer is the starting row
  // and the search must still end.
  struct Case {
    std::uint32_t from;
    int step;
    std::vector<std::size_t> hidden;
    std::uint32_t to;
  };
  const Case cases[] = {
      {9, 1, {}, 0},
      {5, 1, {6, 7}, 8},
      {0, -1, {}, 9},
      {0, 1, {1, 6, 7}, 2},
      {8, -1, {6, 7}, 5},
      {9, 1, {0, 1, 2}, 3},
      {3, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},
      {3, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},
  };
  for (const Case& c : cases) {
    // The braces clear every flag, so only the rows named by the case are hidden.
    pause::Hidden h{};
    for (std::size_t r : c.hidden) h[r] = true;
    EXPECT_EQ(pause::next_row(c.from, c.step, h), c.to) << c.from << " by " << c.step;
  }
}

// Each case puts one value in place, steps its row once and checks both the new value and that no
// other setting changed. The rows are the same numbers the cursor uses: 2 camera, 3 to 5 volumes,
// 6 replays, 7 and 8 switches.
TEST(PauseRows, StepMovesEachRowsValueByItsOwnRule) {
  struct Case {
    std::uint32_t row;
    int direction;
    std::size_t byte;  // of the options, or 100 + volume group
    std::uint8_t before;
    std::uint8_t after;
  };
  // Codes from 100 up stand for the volumes, which live outside the option bytes. They stay clear
  // of the real byte indexes used below, the highest of which is 20. Note that the rows run
  // speech, music, effects, unlike these codes.
  constexpr std::size_t kSpeech = 102, kMusic = 100, kEffects = 101;
  const Case cases[] = {
      // The camera cycle Kovo 0, Court 1, Slide 2, Solid 3, Wide 5; a stored 4 counts as Kovo.
      {2, -1, 14, 0, 5},
      {2, 1, 14, 5, 0},
      {2, 1, 14, 4, 1},
      {2, 1, 14, 3, 5},
      {2, -1, 14, 5, 3},
      {2, 1, 14, 200, 1},
      // Volumes stop at 0 and 10.
      {3, 1, kSpeech, 10, 10},
      {3, -1, kSpeech, 0, 0},
      {3, 1, kSpeech, 4, 5},
      {4, -1, kMusic, 4, 3},
      {5, 1, kEffects, 9, 10},
      // Automatic 1, Always 0, Manual 2; any other value counts as Automatic.
      {6, 1, 12, 0, 2},
      {6, 1, 12, 2, 1},
      {6, 1, 12, 1, 0},
      {6, -1, 12, 1, 2},
      {6, 1, 12, 7, 0},
      // The two switches flip whatever the direction.
      {7, 1, 16, 1, 0},
      {7, -1, 16, 0, 1},
      {8, 1, 20, 1, 0},
      {8, -1, 20, 5, 0},
  };
  for (const Case& c : cases) {
    Options o;
    kovo_game::audio::AudioSettings a;
    // Returns a reference to the value under test, so the same call can set it before the step,
    // read it afterwards and put it back. The volume codes must be tested first, since they are
    // not indexes into the option bytes.
    const auto slot = [&]() -> std::uint8_t& {
      if (c.byte == kMusic) return a.music;
      if (c.byte == kEffects) return a.effects;
      if (c.byte == kSpeech) return a.speech;
      return o.bytes[c.byte];
    };
    slot() = c.before;
    // Copied after the starting value is set but before the step. Once the slot has been put back
    // to that value, a full comparison with these copies exposes a change to any other field.
    const Options o_before = o;
    const auto a_before = a;
    pause::step(c.row, c.direction, o, a);
    EXPECT_EQ(slot(), c.after) << "row " << c.row << " from " << int(c.before) << " by " << c.direction;
    // Nothing else moves.
    slot() = c.before;
    EXPECT_EQ(o, o_before);
    EXPECT_EQ(a, a_before);
  }
  // Rows 0, 1 and 9 open something or leave rather than hold a value, and 10 lies past the last
  // row. A step on them must leave default settings untouched.
  for (std::uint32_t row : {0u, 1u, 9u, 10u}) {
    Options o;
    kovo_game::audio::AudioSettings a;
    pause::step(row, 1, o, a);
    EXPECT_EQ(o, Options{}) << row;
    EXPECT_EQ(a, kovo_game::audio::AudioSettings{}) << row;
  }
}

TEST(PauseRows, ValueTextsNameTheCurrentSetting) {
  Options o;
  const std::pair<std::uint8_t, std::uint16_t> cameras[] = {
      {0, 0x580F}, {1, 0x5810}, {2, 0x5811}, {3, 0x5812}, {4, 0x580F}, {5, 0x5814}, {9, 0x580F}};
  for (auto [value, id] : cameras) {
    o.bytes[14] = value;
    EXPECT_EQ(pause::value_text(2, o), id) << int(value);
  }
  const std::pair<std::uint8_t, std::uint16_t> replays[] = {
      {0, 0x5818}, {1, 0x5817}, {2, 0x5819}, {3, 0x5817}};
  for (auto [value, id] : replays) {
    o.bytes[12] = value;
    EXPECT_EQ(pause::value_text(6, o), id) << int(value);
  }
  o.bytes[16] = 1;
  o.bytes[20] = 0;
  EXPECT_EQ(pause::value_text(7, o), 0x5815);
  EXPECT_EQ(pause::value_text(8, o), 0x5816);
  // Row 3 is a volume, shown by a slider, so it has no text; 0 means none.
  EXPECT_EQ(pause::value_text(3, o), 0);
}

// --- The music rows -----------------------------------------------------------------------------

std::vector<kovo_audio::music::Song> songs(std::size_t n) {
  std::vector<kovo_audio::music::Song> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i].first = "SONG " + std::to_string(i);
    out[i].second = "BY " + std::to_string(i);
  }
  return out;
}

// A set bit in the song mask turns that song off, so a mask of 1 << 3 leaves all but song 3 on.
// The titles come from the text lines where these exist and from built-in English where they do
// not.
TEST(PauseTrax, RowsFollowTheMaskAndTheModeSwitch) {
  Options o;
  kovo_game::story::set_song_mask(o, 1u << 3);
  o.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] = 1;
  const auto all = songs(25);
  pause::Trax t = pause::trax_rows(o, all, {});
  EXPECT_EQ(t.title, "Music Experience");
  EXPECT_EQ(t.mode, "Interactive");
  ASSERT_EQ(t.rows.size(), 20u);  // songs past the 20th are never listed
  EXPECT_EQ(t.rows[19].first, "SONG 19");
  EXPECT_EQ(t.rows[2].second, "BY 2");
  for (std::size_t i = 0; i < t.rows.size(); ++i) EXPECT_EQ(t.rows[i].on, i != 3) << i;

  std::vector<std::string> lines(10);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "LINE " + std::to_string(i);
  t = pause::trax_rows(o, {}, lines);
  EXPECT_EQ(t.title, "LINE 2");
  EXPECT_EQ(t.mode, "LINE 9");
  EXPECT_TRUE(t.rows.empty());
  o.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] = 0;
  EXPECT_EQ(pause::trax_rows(o, {}, lines).mode, "LINE 8");
  lines.resize(8);
  EXPECT_EQ(pause::trax_rows(o, {}, lines).mode, "Playlist");
  o.bytes[kovo_game::options::byte::SOUNDTRACK_FLAG_B] = 1;
  lines.resize(9);
  EXPECT_EQ(pause::trax_rows(o, {}, lines).mode, "Interactive");
  lines.resize(2);
  EXPECT_EQ(pause::trax_rows(o, {}, lines).title, "Music Experience");
}

// --- The pages ----------------------------------------------------------------------------------

class PausePages : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  // Sets up the smallest look and texts the pages can be drawn from. Slider art, button sheet and
  // arrows are left out; the tests that need them add them.
  void SetUp() override {
    // Glyphs of a fixed width of 8 let the tests work out text widths by hand: "Player 1" is 8 * 8
    // = 64 wide.
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                  kovo_game_test::eight_wide_font()};
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    // The star is 2 wide so that the list test can count stars by their width alone.
    look.row_star = images.add(engine::Image::filled(2, 2, 255, 255, 0));
    look.row_star_size = {2.0f, 2.0f};
    Layout layout;
    layout.class_ = 0;
    // The console's order: the number, the title, the panel; drawn from the last.
    layout.elements = {element(0, 0, {}), element(35, 7, {{3, at(80, 40)}, {13, 2}}),
                       element(28, 5, {{3, at(61, 70)}})};
    // The layout numbered 3 stands first on purpose: the screen has to find layout 0 by its
    // number, not by its place in the list. Tests that change the layout therefore reach it as
    // `gm.layouts[1]`.
    gm.layouts = {Layout{{}, 3}, layout};
    auto& texts = gm.texts[std::string(kovo_game::look::kTextFiles[0x58])];
    // Gives every line up to 0x2F an entry, so the indexed writes below and in the legend test
    // stay inside the list. Lines not named remain blank.
    texts.assign(0x30, "");
    const std::pair<std::uint8_t, std::string> named[] = {
        {0x00, "PAUSED"},  {0x02, "SPEECH"}, {0x03, "EFFECTS"},    {0x04, "MUSIC"},
        {0x06, "CAMERA"},  {0x07, "HELP"},   {0x08, "EFFECTS FX"}, {0x09, "CONTROLLER"},
        {0x0B, "REPLAYS"}, {0x0C, "QUIT"},   {0x0F, "KOVO"},       {0x10, "COURT"},
        {0x14, "WIDE"},    {0x15, "ON"},     {0x16, "OFF"},        {0x17, "AUTOMATIC"},
        {0x18, "ALWAYS"},  {0x19, "MANUAL"}, {0x21, "SOUNDTRACK"}, {0x23, "LAYOUTS"},
    };
    for (const auto& [line, text] : named) texts[line] = text;
    gm.texts["common.txt"] = std::vector<std::string>(21, "");
    gm.texts["common.txt"][20] = "BACK";
  }

  struct Shown {
    std::string what;  // the text, or "panel", "fill", "image"
    Rect rect;
    std::uint32_t colour = 0;  // a text's renderer colour
    engine::Color tint;
  };
  // Keeps the drawing order, so the first entry is the piece drawn first. A piece carries only an
  // image, so its text is recovered by looking for the cached label with the same image. The key
  // holds the colour too, which is how tests tell a lit label from a plain one.
  std::vector<Shown> dump(const std::vector<Piece>& pieces) const {
    std::vector<Shown> out;
    for (const Piece& p : pieces) {
      Shown s{p.image == gm.white ? "fill" : "image", p.rect, 0, p.tint};
      for (const auto& [key, drawn] : labels.cache) {
        if (drawn.image == p.image) {
          s.what = key.text;
          s.colour = key.colour;
        }
      }
      out.push_back(s);
    }
    return out;
  }
  // Returns the nth exact match, counted from 0, or null. The text is compared first, so `nth`
  // goes down only on a match. The pointer leads into `shown`, so that list must be kept in a
  // variable while the result is used.
  static const Shown* find(const std::vector<Shown>& shown, const std::string& what, std::size_t nth = 0) {
    for (const Shown& s : shown)
      if (s.what == what && nth-- == 0) return &s;
    return nullptr;
  }
  std::vector<Piece> draw(const pause::View& view) {
    return pause::pieces(look, gm, labels, images, panels, view);
  }
};

// The middle of a label's picture; the line a text 16 high is centred on.
float mid_x(const Rect& r) { return (r.min_x + r.max_x) / 2; }
// Measured from the top edge alone, so extra height below the text's 16 units does not move the
// result.
float mid_y(const Rect& r) { return r.min_y + 8; }

// Removing the second layout leaves only the one numbered 3. The page then comes out empty instead
// of being drawn with a layout of another number.
TEST_F(PausePages, NoLayoutNumberedZeroDrawsNothing) {
  gm.layouts.erase(gm.layouts.begin() + 1);
  EXPECT_TRUE(draw(pause::View{}).empty());
}

TEST_F(PausePages, TheListShowsLabelsValuesAndTheLayoutArt) {
  pause::View view;
  view.row = 2;
  view.frames = 30;  // c = 30: alpha 145
  view.options.bytes[14] = 5;
  view.options.bytes[12] = 2;
  // A hidden row keeps its place on the page and is drawn dimmed; it is the cursor that passes
  // over it.
  view.hidden[6] = true;
  const auto shown = dump(draw(view));
  ASSERT_GE(shown.size(), 2u);
  // The panel first (the last element), then the title, at the element's spot.
  EXPECT_EQ(shown[0].rect, (Rect{61 - 16, 70 - 33, 61 + 518 + 16, 70 + 349 + 16}));
  EXPECT_EQ(shown[1].what, "PAUSED");
  EXPECT_EQ(shown[1].colour, pause::kTitleDefault);
  // The shadow colour is part of the label's key but is not carried over by `dump()`, so it is
  // read from the cache itself.
  for (const auto& [key, drawn] : labels.cache) {
    if (key.text == "PAUSED") {
      EXPECT_EQ(key.shadow, pause::kTitleShadow);
    }
  }

  // Labels left-aligned at x 125, centred on their row's line.
  const std::pair<std::string, float> rows[] = {
      {"CONTROLLER", 126}, {"SOUNDTRACK", 152}, {"CAMERA", 179}, {"SPEECH", 206},     {"MUSIC", 233},
      {"EFFECTS", 260},    {"REPLAYS", 287},    {"HELP", 314},   {"EFFECTS FX", 341}, {"QUIT", 368}};
  for (const auto& [text, y] : rows) {
    const Shown* s = find(shown, text);
    ASSERT_NE(s, nullptr) << text;
    EXPECT_FLOAT_EQ(mid_y(s->rect), y) << text;
  }
  // The selected label and its value in the highlight, blinking; the others plain.
  const Shown* camera = find(shown, "CAMERA");
  EXPECT_EQ(camera->colour, pause::kHighlight);
  EXPECT_FLOAT_EQ(camera->tint.a, 145.0f / 255.0f);
  const Shown* wide = find(shown, "WIDE");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->colour, pause::kHighlight);
  EXPECT_FLOAT_EQ(mid_x(wide->rect), 442.0f);
  EXPECT_EQ(find(shown, "MUSIC")->colour, pause::kPlain);
  EXPECT_EQ(find(shown, "MUSIC")->tint, engine::Color::white());
  // The selected label has its two stars; the value has none.
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [&](const Shown& s) { return s.rect.max_x - s.rect.min_x == 2; }),
            2);
  // Hidden row 6: both texts dimmed to 127/255, alpha kept.
  for (const std::string text : {"REPLAYS", "MANUAL"}) {
    const Shown* s = find(shown, text);
    ASSERT_NE(s, nullptr) << text;
    EXPECT_FLOAT_EQ(s->tint.r, 127.0f / 255.0f) << text;
    EXPECT_FLOAT_EQ(s->tint.a, 1.0f) << text;
  }
  // Rows 7 and 8 show the switches; no slider art, no sliders.
  EXPECT_NE(find(shown, "ON"), nullptr);
  // Index 1 asks for a second "ON": the view's default options have both switches on.
  EXPECT_NE(find(shown, "ON", 1), nullptr);
}

TEST_F(PausePages, VolumeRowsShowSlidersCentredOnTheirValueSpot) {
  kovo_game::look::NativeSlider s;
  s.image = images.add(engine::Image::filled(4, 4, 255, 255, 255));
  // Only `sprite4`, the track, has a source rectangle ending at x 180, which lets the loop below
  // pick the tracks out from the slider's other parts.
  s.sprite4 = {{0, 0}, {180, 14}};
  s.sprite0 = {{0, 20}, {4, 28}};
  s.sprite1 = {{10, 20}, {12, 28}};
  look.slider = s;
  pause::View view;
  view.audio = {7, 0, 12};  // music, effects, speech (12 shown full)
  const auto pieces = draw(view);
  std::vector<Rect> tracks;
  for (const Piece& p : pieces)
    if (p.source && p.source->max.x == 180) tracks.push_back(p.rect);
  ASSERT_EQ(tracks.size(), 3u);
  // The 180 x 14 track is centred at x 442, where the other rows centre their value text: 442 - 90
  // = 352 and 442 + 90 = 532. Vertically it is 206 - 7 = 199 to 213. The next two follow on the
  // lines at 233 and 260.
  EXPECT_EQ(tracks[0], (Rect{352, 199, 532, 213}));  // row 3 at y 206
  EXPECT_EQ(tracks[1], (Rect{352, 226, 532, 240}));
  EXPECT_EQ(tracks[2], (Rect{352, 253, 532, 267}));
}

TEST_F(PausePages, TheControllerPageDrawsItsLinesChartAndLegend) {
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(256, 256, 255, 255, 255)), {}};
  // With no lines in this file, the page's words come from the built-in English texts, which the
  // checks below look for.
  look.texts["contconfig.txt"] = {};
  pause::View view;
  view.page = 1;
  // Row 0 is the player line, row 1 the layout and row 2 the side, so this lights the layout line.
  view.pad_row = 1;
  view.seat = 2;
  view.layout = 1;
  view.vibration = false;
  const auto shown = dump(draw(view));
  // Title of the page, the divider and the bar.
  EXPECT_NE(find(shown, "LAYOUTS"), nullptr);
  const auto fills =
      std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return s.what == "fill"; });
  EXPECT_EQ(fills, 2);
  // Takes the first fill in drawing order, which must be the divider; the bar is the second.
  const Shown* divider = nullptr;
  for (const Shown& s : shown)
    if (s.what == "fill" && divider == nullptr) divider = &s;
  ASSERT_NE(divider, nullptr);
  EXPECT_EQ(divider->rect, (Rect{319, 92, 322, 388}));
  EXPECT_EQ(divider->tint, engine::Color::srgb_u8(0x42, 0x4A, 0x9C));
  // The three lines by their fallbacks, centred on x 190; the layout line lit.
  const Shown* player = find(shown, "Player 3");
  const Shown* layout = find(shown, "Layout A");
  const Shown* side = find(shown, "Offense");
  // Stops the test before any of the three pointers is followed if a line is absent.
  ASSERT_TRUE(player && layout && side);
  EXPECT_FLOAT_EQ(mid_y(player->rect), 120.0f);
  EXPECT_FLOAT_EQ(mid_y(layout->rect), 145.0f);
  EXPECT_FLOAT_EQ(mid_y(side->rect), 170.0f);
  EXPECT_EQ(player->colour, pause::kPlain);
  EXPECT_EQ(layout->colour, pause::kHighlight);
  // The view leaves its frame count at the default, so the lit line has the blink's tint for frame
  // 0.
  EXPECT_EQ(layout->tint, pause::blink(0));
  // The whole button sheet.
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Shown& s) {
    // The 256 x 256 sheet is drawn 256 wide but 434 - 136 = 298 high, so it is stretched
    // downwards.
    return s.rect == Rect{68, 136, 324, 434};
  }));
  // The legend line: the back word, the vibration caption and the switch word 6 past it.
  const Shown* back = find(shown, "BACK");
  const Shown* caption = find(shown, "Vibration");
  const Shown* word = find(shown, "OFF");
  ASSERT_TRUE(back && caption && word);
  EXPECT_EQ(back->colour, pause::kLegendWord);
  EXPECT_EQ(caption->colour, pause::kCaption);
  EXPECT_EQ(word->colour, pause::kLegendWord);
  EXPECT_FLOAT_EQ(mid_y(word->rect), 413.0f);
  // "Vibration" is 9 glyphs of 8: the word's pen starts at 449 + 72 + 6.
  for (const auto& [key, drawn] : labels.cache) {
    if (key.text == "OFF") {
      // The label's picture may start left of the pen, and `origin.x` is the distance from the
      // picture's edge to the pen. Adding it back gives the pen position.
      EXPECT_FLOAT_EQ(word->rect.min_x + drawn.origin.x, 527.0f);
    }
  }
  // The chart of layout B: its texts are there.
  EXPECT_NE(find(shown, "Shoot"), nullptr);
}

// Cursor 0 is the mode line and cursor n is song n - 1. Four songs fit in the window, and it moves
// only as far as needed to keep the cursor's song in its last slot: cursor 6 is song 5, so the
// window holds songs 2 to 5.
TEST_F(PausePages, TheMusicWindowFollowsTheCursor) {
  look.arrows = kovo_game::look::Arrows{images.add(engine::Image::filled(1, 1, 0, 0, 0)),
                                        images.add(engine::Image::filled(1, 1, 0, 0, 0)),
                                        {10.0f, 12.0f},
                                        {images.add(engine::Image::filled(1, 1, 0, 0, 0)), {20.0f, 8.0f}}};
  // The 20 x 8 mark centred on (88, 377). Its size differs from the 10 x 12 side arrows, so the
  // rectangle alone identifies it.
  const Rect more{78, 373, 98, 381};
  struct Case {
    std::size_t songs;
    std::uint32_t track_row;
    std::size_t first;  // the window's first song
    bool more_below;
  };
  const Case cases[] = {
      {11, 11, 7, false}, {11, 0, 0, true}, {3, 0, 0, false}, {11, 6, 2, true}, {4, 4, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.songs << " songs at row " << c.track_row);
    pause::View view;
    view.page = 2;
    view.track_row = c.track_row;
    view.trax.title = "MUSIC EXPERIENCE";
    view.trax.mode = "PLAYLIST";
    for (std::size_t i = 0; i < c.songs; ++i)
      view.trax.rows.push_back({"SONG " + std::to_string(i), "BY " + std::to_string(i), i != 2});
    const auto shown = dump(draw(view));
    // A list shorter than the window ends early: with 3 songs the last shown is song 2, not 3.
    const std::size_t last = std::min(c.first + 4, c.songs);
    for (std::size_t s = 0; s < c.songs; ++s) {
      const Shown* t = find(shown, "SONG " + std::to_string(s));
      const bool in_window = s >= c.first && s < last;
      ASSERT_EQ(t != nullptr, in_window) << s;
      if (!in_window) continue;
      // The slots are 52 apart, and the artist's line sits 24 below the song's title.
      const float y = 178.0f + 52.0f * static_cast<float>(s - c.first);
      EXPECT_FLOAT_EQ(mid_y(t->rect), y) << s;
      EXPECT_FLOAT_EQ(mid_y(find(shown, "BY " + std::to_string(s))->rect), y + 24) << s;
      EXPECT_EQ(t->colour, c.track_row == s + 1 ? pause::kHighlight : pause::kPlain) << s;
    }
    EXPECT_EQ(std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.rect == more; }),
              c.more_below);
    EXPECT_EQ(find(shown, "MUSIC EXPERIENCE")->colour, c.track_row == 0 ? pause::kHighlight : pause::kPlain);
  }
}

// Uses arrows built from a test disc through `look::make` instead of made-up ones, so the real 4 x
// 3 art decides the sizes expected here.
TEST_F(PausePages, TheDiscsArrowsFlankTheLitLineAndMarkALongerSongList) {
  kovo_game_test::LookDisc disc;
  auto iso = disc.open();
  const auto built = kovo_game::look::make(iso, images);
  ASSERT_TRUE(built && built->arrows);
  look.arrows = built->arrows;
  const kovo_game::look::Arrows& a = *look.arrows;
  // Collects where one image is drawn, in drawing order. Comparing whole lists also catches an
  // arrow drawn twice.
  const auto with = [](const std::vector<Piece>& pieces, const kovo_game::look::ImageHandle& image) {
    std::vector<Rect> out;
    for (const Piece& p : pieces)
      if (p.image == image) out.push_back(p.rect);
    return out;
  };

  // The controller page: the player line (row 0, "Player 1": 8 glyphs of 8 centred on 190) between the
  // arrows, 14 units off each side, 4 x 3 centred on its line.
  pause::View controller;
  controller.page = 1;
  const auto pad = draw(controller);
  EXPECT_EQ(with(pad, a.left), (std::vector<Rect>{{190 - 32 - 14 - 4, 118.5f, 190 - 32 - 14, 121.5f}}));
  EXPECT_EQ(with(pad, a.right), (std::vector<Rect>{{190 + 32 + 14, 118.5f, 190 + 32 + 14 + 4, 121.5f}}));

  // The music page over eleven songs: the mode row's arrows and the more-below mark at (88, 377).
  pause::View music;
  music.page = 2;
  music.trax.title = "MUSIC EXPERIENCE";
  music.trax.mode = "PLAYLIST";
  // The songs may share one name, since only the arrows and the mark are looked at.
  for (std::size_t i = 0; i < 11; ++i) music.trax.rows.push_back({"SONG", "BY", true});
  const auto songs = draw(music);
  EXPECT_EQ(with(songs, a.left).size(), 1u);
  EXPECT_EQ(with(songs, a.right).size(), 1u);
  EXPECT_EQ(with(songs, a.more_below.image), (std::vector<Rect>{{86, 375.5f, 90, 378.5f}}));
  // At the end of the list nothing lies below.
  music.track_row = 11;
  // The window starts at song 7, and 7 + 4 reaches the count of 11.
  EXPECT_TRUE(with(draw(music), a.more_below.image).empty());
}

TEST_F(PausePages, SongThreeReadsOffWhenItsBitIsSet) {
  Options o;
  kovo_game::story::set_song_mask(o, 1u << 3);
  pause::View view;
  view.page = 2;
  view.track_row = 4;
  view.trax = pause::trax_rows(o, songs(5), {});
  const auto shown = dump(draw(view));
  // Cursor 4 on five songs: the window still starts at song 0, song 3 lit in its last slot.
  const Shown* off = find(shown, "Off");
  ASSERT_NE(off, nullptr);
  // The state word sits halfway between the title and the artist, 12 below the slot's line: 178 +
  // 156 + 12 = 346.
  EXPECT_FLOAT_EQ(mid_y(off->rect), 178.0f + 52.0f * 3 + 12.0f);
  EXPECT_FLOAT_EQ(mid_x(off->rect), 505.0f);
  EXPECT_EQ(off->colour, pause::kHighlight);
  // The search is exact, so the "ON" of the switches would not count. Index 2 is the third match
  // and index 3 a fourth, which must not exist.
  EXPECT_NE(find(shown, "On", 2), nullptr);  // songs 0, 1, 2 on; song 4 out of the window
  EXPECT_EQ(find(shown, "On", 3), nullptr);
}

// Page 0 shows the first legend, page 1 neither and page 2 both.
TEST_F(PausePages, LegendsFollowThePage) {
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(4, 4, 255, 255, 255)),
                                              std::vector<engine::PixelRect>(20, {{0, 0}, {4, 4}})};
  gm.texts[std::string(kovo_game::look::kTextFiles[0x58])][0x01] = "ONE";
  gm.texts[std::string(kovo_game::look::kTextFiles[0x58])][0x05] = "TWO";
  gm.layouts[1].elements.push_back(element(34, 1, {{3, at(300, 440)}, {56, 0x5801}, {60, 0}}));
  gm.layouts[1].elements.push_back(element(34, 2, {{3, at(300, 460)}, {56, 0x5805}, {60, 0}}));
  // Shares its text with element 1, so if it were drawn it would turn up as a second "ONE".
  gm.layouts[1].elements.push_back(element(34, 3, {{3, at(300, 460)}, {56, 0x5801}, {60, 0}}));
  const std::pair<std::uint8_t, std::pair<bool, bool>> pages[] = {
      {0, {true, false}}, {1, {false, false}}, {2, {true, true}}};
  for (const auto& [page, expect] : pages) {
    pause::View view;
    view.page = page;
    const auto shown = dump(draw(view));
    EXPECT_EQ(find(shown, "ONE") != nullptr, expect.first) << int(page);
    EXPECT_EQ(find(shown, "TWO") != nullptr, expect.second) << int(page);
    EXPECT_EQ(find(shown, "ONE", 1), nullptr) << int(page);  // element 3 is never a pause legend
  }
}

// --- The nodes ----------------------------------------------------------------------------------

TEST(PauseNodes, AShorterListHidesTheSlotsPastItWithoutDespawning) {
  engine::World world;
  // Commands and the node query are made anew for each run. The flush applies what `show` queued,
  // so the next run and the queries below find those nodes.
  const auto run = [&](std::size_t n) {
    std::vector<Piece> pieces(n);
    for (std::size_t i = 0; i < n; ++i) pieces[i].rect = {float(i), 10, float(i) + 64, 58};
    engine::Commands commands(world);
    pause::SlotNodes nodes(world);
    pause::show(commands, nodes, pieces);
    world.flush();
  };
  run(60);
  run(40);
  std::vector<std::pair<std::uint32_t, bool>> slots;
  // Asks for all five parts at once, so a slot lacking one of them would be left out and the count
  // of 60 would fail.
  engine::Query<const pause::PauseSlot&, const engine::Visibility&, const engine::GlobalZIndex&,
                const engine::Node&, const engine::DespawnOnExit<kovo_game::Screen>&>
      q(world);
  q.each([&](const pause::PauseSlot& s, const engine::Visibility& v, const engine::GlobalZIndex& z,
             const engine::Node& node, const engine::DespawnOnExit<kovo_game::Screen>& gone) {
    slots.push_back({s.slot, v == engine::Visibility::Inherited});
    EXPECT_EQ(gone.value, kovo_game::Screen::Playing);
    // The z index rises with the slot, so later pieces of the list lie over earlier ones.
    EXPECT_EQ(z.value, 400 + static_cast<std::int32_t>(s.slot));
    if (s.slot == 1) {
      EXPECT_FLOAT_EQ(node.width.value, 10.0f);  // 64 of 640
      // Sizes are percentages of a 640 x 480 screen: y 10 is 10 / 480 * 100, the same as 10 / 4.8.
      EXPECT_FLOAT_EQ(node.top.value, 10.0f / 4.8f);
    }
  });
  ASSERT_EQ(slots.size(), 60u);
  for (const auto& [slot, visible] : slots) EXPECT_EQ(visible, slot < 40) << slot;
  run(0);
  std::size_t hidden = 0;
  q.each([&](const pause::PauseSlot&, const engine::Visibility& v, const engine::GlobalZIndex&,
             const engine::Node&,
             const engine::DespawnOnExit<kovo_game::Screen>&) { hidden += v == engine::Visibility::Hidden; });
  // An empty list hides every slot, and finding all 60 hidden also shows that none was removed.
  EXPECT_EQ(hidden, 60u);
}

}  // namespace
}  // namespace pause_screen_test

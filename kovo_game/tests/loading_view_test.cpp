// The loading screen's caption lines, its press table and the pieces of its loading stages.
#include "kovo_game/match/loading_view.hpp"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace loading_view_test {
namespace {

using namespace kovo_game::loading_view;
using kovo_game::look::Look;

// A look holding texts and nothing else: no fonts, layouts, button sheet or ornaments. The line
// builders below need no more than this, and text_look starts from it.
Look with_texts(std::map<std::string, std::vector<std::string>> texts) {
  Look look;
  look.texts = std::move(texts);
  return look;
}

std::vector<std::string> numbered(std::string_view name, std::size_t n) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < n; ++i) lines.push_back(std::string(name) + " " + std::to_string(i));
  return lines;
}

// Covers both sources of the mode line: the disc's setchallenge.txt when the look has it, the
// built-in English otherwise. A running story context decides before the game mode does: mode 1 is
// passed with an event, a league game and a lesson, and each gives its own line.
TEST(LoadingViewTexts, ModeLineByStoryContextAndGameMode) {
  const Look bare;
  const Look disc = with_texts({{"setchallenge.txt", numbered("sc", 60)}});
  kovo_game::story::Running none;
  EXPECT_EQ(mode_line(bare, none, 3), "Game Mode : Pick Up");
  // Pick Up joins two disc lines, 1 and 9, with " : ", while the built-in form is a single string.
  // Mode 8 below takes one line, 57, by itself.
  EXPECT_EQ(mode_line(disc, none, 3), "sc 1 : sc 9");
  EXPECT_EQ(mode_line(bare, none, 0), "Game Mode : Pick Up");
  EXPECT_EQ(mode_line(disc, none, 8), "sc 57");
  kovo_game::story::Running event{kovo_game::story::CareerEvent{2}};
  kovo_game::story::Running league{kovo_game::story::LeagueGame{1, 0}};
  kovo_game::story::Running lesson{kovo_game::story::Lesson{4}};
  EXPECT_EQ(mode_line(bare, event, 1), "Game Mode : Ru D Uverid");
  EXPECT_EQ(mode_line(disc, event, 1), "sc 59");
  EXPECT_EQ(mode_line(bare, league, 1), "Game Mode : League Challenge");
  EXPECT_EQ(mode_line(disc, lesson, 1), "sc 55");
}

TEST(LoadingViewTexts, DifficultyLineAddsTwentyOneInEightBits) {
  EXPECT_EQ(difficulty_line(Look{}, 2), "Difficulty Level : Got Game (Basic)");
  const Look disc = with_texts({{"load.txt", numbered("load", 12)}, {"options.txt", numbered("opt", 30)}});
  EXPECT_EQ(difficulty_line(disc, 240), "load 11 : opt 5");
  EXPECT_EQ(difficulty_line(disc, 2), "load 11 : opt 23");
}

TEST(LoadingViewTexts, TheInstructorComesFromTheDiscThenANeutralTitle) {
  std::vector<std::string> load = numbered("load", 12);
  // The doubled backslash puts two characters in the text, a backslash and an n, not a line break.
  // The outer spaces are there to show which function trims.
  load[7] = "  Coach\\nRiley ";
  std::vector<std::string> challenge = numbered("sc", 60);
  EXPECT_EQ(instructor_line(with_texts({{"setchallenge.txt", challenge}, {"load.txt", load}})), "sc 56");
  // For the one-line caption the written \n becomes a space and the outer spaces go.
  // instructor_name, checked next, turns it into a real line break and keeps the outer spaces.
  EXPECT_EQ(instructor_line(with_texts({{"load.txt", load}})), "Instructor : Coach Riley");
  EXPECT_EQ(instructor_name(with_texts({{"load.txt", load}})), "  Coach\nRiley ");
  EXPECT_EQ(instructor_line(Look{}), "Instructor : Head Coach");
  EXPECT_EQ(instructor_name(Look{}), "Head\nCoach");
}

// The table walks a confirming press through the pages. With help on, stage 1 leads to stage 2 for
// the first side, then to stage 2 with defence set, then to stage 3 for the school or to the
// match. With help off, stage 1 goes straight to stage 3 for the school and to the match
// otherwise.
TEST(LoadingViewStages, ConfirmingPressesFollowHelpAndTheLesson) {
  struct Case {
    std::uint8_t stage;
    bool defence, school, help;
    std::optional<std::pair<std::uint8_t, bool>> next;  // none: the match starts
  };
  const std::vector<Case> cases = {
      {1, false, false, true, std::pair<std::uint8_t, bool>{2, false}},
      {1, false, true, false, std::pair<std::uint8_t, bool>{3, false}},
      {1, false, false, false, std::nullopt},
      {2, false, false, true, std::pair<std::uint8_t, bool>{2, true}},
      {2, true, true, true, std::pair<std::uint8_t, bool>{3, true}},
      {2, true, false, true, std::nullopt},
      {3, false, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    LoadingScreen screen;
    screen.stage = c.stage;
    screen.defence = c.defence;
    screen.school = c.school;
    const auto next = next_stage(screen, c.help);
    // An assertion rather than an expectation, because c.next is dereferenced below on the
    // strength of next alone. The stage is widened to int so that a failure prints a number, not a
    // character.
    ASSERT_EQ(next.has_value(), c.next.has_value()) << int{c.stage};
    if (next) {
      EXPECT_EQ(next->stage, c.next->first);
      EXPECT_EQ(next->defence, c.next->second);
    }
  }
}

// The art with `frames` spinner frames, each its index plus one wide.
LoadingArt art(std::size_t frames) {
  // The handles come from a store local to this call, while draw hands pieces another one. That
  // suits draw's own checks, which compare handles and never fetch a picture.
  engine::Assets<engine::Image> images;
  LoadingArt a;
  for (std::size_t i = 0; i < frames; ++i) {
    // The stated size, not the 1 x 1 image, sets the drawn width, so a spinner piece 5 wide is
    // frame 4.
    a.sheet3.push_back(kovo_game::look::Picture{images.add(engine::Image::filled(1, 1, 0, 0, 0)),
                                                {static_cast<float>(i + 1), 20.0f}});
  }
  a.common0_t1_f6 = {images.add(engine::Image::filled(1, 1, 0, 0, 0)), {8.0f, 8.0f}};
  // This is the lit dot: draw counts the pieces carrying this image as dots_on. The one above it
  // is the unlit dot.
  a.common0_t1_f5 = {images.add(engine::Image::filled(1, 1, 255, 255, 255)), {9.0f, 9.0f}};
  return a;
}

struct Drawn {
  std::optional<float> spinner_width;  // of the spinner frame drawn
  int dots_on = 0;
  std::vector<kovo_game::look::Rect> dots;
};

// Runs pieces once with an empty look and sorts the result into spinner and dots. The empty look
// matters: every piece that is not the spinner is taken for a dot, so captions or buttons would
// spoil the count.
Drawn draw(const LoadingArt& a, double elapsed, std::uint8_t stage = 0) {
  Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  LoadingScreen screen;
  screen.stage = stage;
  std::vector<kovo_game::look::Piece> out;
  pieces(out, look, labels, images, &a, std::nullopt, elapsed, screen);
  Drawn d;
  for (const auto& p : out) {
    // The spinner frame is known by its fixed top left corner, whatever its width. If no piece
    // starts there, spinner_width stays empty, which is how a missing frame shows.
    if (p.rect.min_x == 110.0f && p.rect.min_y == 334.0f) {
      d.spinner_width = p.rect.max_x - p.rect.min_x;
    } else {
      d.dots.push_back(p.rect);
      if (p.image == a.common0_t1_f5.image) ++d.dots_on;
    }
  }
  return d;
}

// Elapsed time is in milliseconds. One dot is lit at the start and one more every 2200, so the
// twelfth comes at 11 * 2200 = 24200. Any stage past loading lights all twelve at once, and a
// negative time counts as the start.
TEST(LoadingViewPieces, TheDialFillsEveryTwoPointTwoSecondsAndTheSpinnerTurns) {
  const LoadingArt full = art(19);
  EXPECT_EQ(draw(full, 0.0).dots_on, 1);
  EXPECT_EQ(draw(full, 0.0).spinner_width, 1.0f);
  EXPECT_EQ(draw(full, 2200.0).dots_on, 2);
  EXPECT_EQ(draw(full, 24199.0).dots_on, 11);
  EXPECT_EQ(draw(full, 24200.0).dots_on, 12);
  EXPECT_EQ(draw(full, 0.0, 1).dots_on, 12);
  EXPECT_EQ(draw(full, -50.0).dots_on, 1);
  // A spinner frame lasts 52 ms and a turn has 19 frames, 988 ms in all. At 987 the frame is 18,
  // drawn 19 wide; at 988 it wraps to frame 0; at 1040, 1040 / 52 = 20 is frame 1 of the second
  // turn.
  EXPECT_EQ(draw(full, 987.0).spinner_width, 19.0f);
  EXPECT_EQ(draw(full, 988.0).spinner_width, 1.0f);
  EXPECT_EQ(draw(full, 1040.0).spinner_width, 2.0f);
  // Ten frames: nothing during frames 10 to 18 of a turn.
  const LoadingArt short_turn = art(10);
  // 520 / 52 = 10, one past the last frame of this art.
  EXPECT_FALSE(draw(short_turn, 520.0).spinner_width);
  // The turn stays 19 frames long however few the art has. Were it ten long, 988 would show frame
  // 9, which is 10 wide.
  EXPECT_EQ(draw(short_turn, 988.0).spinner_width, 1.0f);
  // Dot 0 at the top, dot 3 a quarter turn clockwise.
  const Drawn d = draw(full, 0.0);
  // The indexing below needs all twelve dots, so a wrong count has to stop the test here.
  ASSERT_EQ(d.dots.size(), 12u);
  EXPECT_FLOAT_EQ(d.dots[0].min_x, 127.5f);
  EXPECT_FLOAT_EQ(d.dots[0].min_y, 305.0f);
  // From dot 0 to dot 3 the corner moves 45 right and 45 down, as a quarter turn on a circle of
  // radius 45 does. The small tolerance allows for rounding in the position.
  EXPECT_NEAR(d.dots[3].min_x, 172.5f, 1e-4);
  EXPECT_NEAR(d.dots[3].min_y, 350.0f, 1e-4);
}

}  // namespace
}  // namespace loading_view_test

namespace loading_view_test {
namespace {

// The texts drawn, by font, as the label cache saw them.
std::set<std::pair<std::string, std::size_t>> texts_drawn(const kovo_game::look::Labels& labels) {
  // Reports what the cache holds, so it tells what one call of pieces drew only if the cache was
  // empty before. Colour and shadow are dropped: the same text in one font but two colours counts
  // once.
  std::set<std::pair<std::string, std::size_t>> out;
  for (const auto& [key, drawn] : labels.cache) out.emplace(key.text, key.font);
  return out;
}

// A look of `fonts` fonts, the loading screen's layout of `elements` and the texts given.
Look text_look(std::size_t fonts, std::vector<kovo_assets::font::Element> elements,
               std::map<std::string, std::vector<std::string>> texts) {
  Look look = with_texts(std::move(texts));
  for (std::size_t i = 0; i < fonts; ++i) look.fonts.push_back(kovo_game_test::eight_wide_font());
  // With no elements the look gets no layout at all, not an empty one. Tests use that to reach the
  // built-in boxes and fonts.
  if (!elements.empty()) {
    kovo_assets::font::Element head;
    head.id = kLayoutClass;
    // The head element carrying the layout's class goes in front, so the elements a test lists
    // start at index 1.
    elements.insert(elements.begin(), head);
    look.layouts.push_back(kovo_assets::font::Layout{std::move(elements), kLayoutClass});
  }
  return look;
}

// Properties are keyed by number. In these tests 3 is a place with x in the low and y in the high
// 16 bits, 4 a box width, 13 a font, and 10, 23 and 24 the colours of the text and its shadow.
kovo_assets::font::Element element(std::int32_t id, std::map<std::uint16_t, std::uint32_t> props) {
  kovo_assets::font::Element e;
  e.id = id;
  e.kind = 1;
  e.props = std::move(props);
  return e;
}

// The texts of one call of pieces at time zero, without spinner art or art picture. The cache is
// new for each call, so no text of an earlier screen can leak into the set.
std::set<std::pair<std::string, std::size_t>> drawn(const Look& look, const LoadingScreen& screen) {
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  std::vector<kovo_game::look::Piece> out;
  pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
  return texts_drawn(labels);
}

using Texts = std::set<std::pair<std::string, std::size_t>>;

TEST(LoadingViewPieces, ATipCardShowsItsLineWrappedInTheTextBox) {
  std::vector<std::string> tips = numbered("TIP", 21);
  // The trailing spaces and tab must not reach the label, as the exact texts expected below show.
  tips[1] = "FIRST TIP WORDS  \t";
  tips[20] = "LAST TIP";
  LoadingScreen screen;
  screen.tip = true;
  // Element 27 gives a box 100 wide in font 2: the line breaks after "FIRST TIP" (72 wide).
  const Look boxed = text_look(7, {element(27, {{4, 100}, {13, 2}})}, {{"kovotips.txt", tips}});
  // Letters are 8 wide: "FIRST TIP WORDS" is 15 * 8 = 120, too much for a box of 100, so the last
  // word moves to a line of its own. The heading keeps font 6 whatever the element says.
  EXPECT_EQ(drawn(boxed, screen), (Texts{{"Kovo Tips", 6}, {"FIRST TIP", 2}, {"WORDS", 2}}));
  // Without the layout: font 3 and the 505-wide box, one line; card 19 shows line 20.
  const Look bare = text_look(7, {}, {{"kovotips.txt", tips}});
  // The same 120 fits easily in 505, so the tip stays whole.
  EXPECT_EQ(drawn(bare, screen), (Texts{{"Kovo Tips", 6}, {"FIRST TIP WORDS", 3}}));
  screen.tip_card = 19;
  EXPECT_EQ(drawn(bare, screen), (Texts{{"Kovo Tips", 6}, {"LAST TIP", 3}}));
  // A missing line or a font the look lacks leaves the heading alone.
  tips.resize(20);
  EXPECT_EQ(drawn(text_look(7, {}, {{"kovotips.txt", tips}}), screen), (Texts{{"Kovo Tips", 6}}));
  screen.tip_card = 0;
  // Three fonts are numbered 0 to 2, so both the heading's font 6 and the tip's font 3 are missing
  // and nothing is drawn.
  EXPECT_EQ(drawn(text_look(3, {}, {{"kovotips.txt", tips}}), screen), Texts{});
}

TEST(LoadingViewPieces, AReturnPicturePastSlotSevenShowsSlotSevensTexts) {
  const Look look = text_look(7, {}, {{"whatsnew.txt", numbered("NEW", 20)}});
  LoadingScreen screen;
  screen.pair = true;
  screen.slot = 9;
  EXPECT_EQ(drawn(look, screen), (Texts{{"NEW 11", 6}, {"NEW 13", 2}}));
  screen.slot = 6;
  EXPECT_EQ(drawn(look, screen), (Texts{{"NEW 12", 6}, {"NEW 14", 2}}));
}

TEST(LoadingViewPieces, TheCaptionNeedsElementTwentyFiveAndTheDemoSaysSo) {
  const auto caption = element(25, {{3, 100u | (200u << 16)}});
  LoadingScreen screen;
  screen.demo = true;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  std::vector<kovo_game::look::Piece> out;
  // The built-in caption, drawn in font 5. Element 25 has to exist for any caption to appear, as
  // the last check of this test shows with element 26 alone.
  EXPECT_EQ(drawn(text_look(7, {caption}, {}), screen), (Texts{{"Loading Demo", 5}}));
  // The disc's line, centred on (292, 375) whatever the element's place: the text's own piece
  // comes last.
  const std::vector<std::string> load = {"LOADS", "", "", "", "", "", "DEMO LOADS"};
  pieces(out, text_look(7, {caption}, {{"load.txt", load}}), labels, images, nullptr, std::nullopt, 0.0,
         screen);
  EXPECT_EQ(texts_drawn(labels), (Texts{{"DEMO LOADS", 5}}));
  ASSERT_FALSE(out.empty());
  const auto& r = out.back().rect;
  EXPECT_NEAR((r.min_x + r.max_x) / 2.0f, 292.0f, 4.0f);
  EXPECT_NEAR((r.min_y + r.max_y) / 2.0f, 375.0f, 4.0f);
  screen.demo = false;
  EXPECT_EQ(drawn(text_look(7, {caption}, {}), screen), (Texts{{"Loading", 5}}));
  screen.demo = true;
  EXPECT_EQ(drawn(text_look(7, {element(26, {{3, 5}})}, {}), screen), Texts{});
}

// The look of text_look with a button sheet of 21 frames, frame i 10 + i wide and 12 high.
Look with_buttons(Look look, engine::Assets<engine::Image>& images) {
  // The sheet is added to the caller's store, so its handle can be compared with the pieces drawn
  // from that store. All frames start at (0, 0) and differ in width alone, so the right edge of a
  // source rectangle identifies the frame: frame 3 ends at 13.
  kovo_game::look::ButtonAtlas atlas;
  atlas.image = images.add(engine::Image::filled(64, 64, 255, 255, 255));
  for (int i = 0; i < 21; ++i) atlas.icons.push_back({{0.0f, 0.0f}, {10.0f + static_cast<float>(i), 12.0f}});
  look.buttons = atlas;
  return look;
}

TEST(LoadingViewPieces, PickUpPicturesShowAButtonCombinationAndWhatItDoes) {
  engine::Assets<engine::Image> images;
  const Look look = with_buttons(text_look(7, {}, {{"whatsnew.txt", numbered("NEW", 23)}}), images);
  // A precondition: if this look gave a combination no width, the button positions checked below
  // would mean nothing.
  ASSERT_GT(kovo_game::edit_moves::combo_width(look, 0x14000), 0.0f);
  struct Case {
    std::uint8_t slot;
    Texts texts;
  };
  for (const Case& c : {Case{0, {{"NEW 5", 6}, {"NEW 18", 3}, {"NEW 17", 3}}},
                        Case{1, {{"NEW 8", 6}, {"NEW 17", 3}}}, Case{3, {{"NEW 10", 6}, {"NEW 22", 3}}}}) {
    LoadingScreen screen;
    screen.pair = true;
    screen.slot = c.slot;
    kovo_game::look::Labels labels;
    std::vector<kovo_game::look::Piece> out;
    pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
    Texts drawn_texts;
    // Labels other than the numbered lines are left out, so the comparison covers just the disc's
    // texts.
    for (const auto& t : texts_drawn(labels))
      if (t.first.starts_with("NEW")) drawn_texts.insert(t);
    EXPECT_EQ(drawn_texts, c.texts) << int{c.slot};
    // The combination's buttons start at x 335.
    float left = 640.0f;
    // The leftmost button marks where the combination starts. The search begins at 640, the right
    // edge of the plane, so a picture without buttons fails the check against 335.
    for (const auto& p : out)
      if (p.image == look.buttons->image) left = std::min(left, p.rect.min_x);
    EXPECT_NEAR(left, 335.0f, 0.5f) << int{c.slot};
  }
}

TEST(LoadingViewPieces, OnceLoadedTheConfirmingButtonAndContinueShowAtTheirElements) {
  engine::Assets<engine::Image> images;
  const Look look = with_buttons(
      text_look(7, {element(0, {{3, 400u | (300u << 16)}}), element(1, {{3, 420u | (310u << 16)}})}, {}),
      images);
  LoadingScreen screen;
  screen.stage = 1;
  kovo_game::look::Labels labels;
  std::vector<kovo_game::look::Piece> out;
  pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
  // In stage 1 the word comes in font 2; the controller and school pages tested below use font 1
  // for it.
  EXPECT_EQ(texts_drawn(labels), (Texts{{"Continue", 2}}));
  std::vector<kovo_game::look::Rect> frames;
  for (const auto& p : out)
    if (p.image == look.buttons->image) frames.push_back(p.rect);
  // Frame 3 is 13 x 12, centred on element 0.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].min_x, 400.0f - 6.5f);
  EXPECT_EQ(frames[0].min_y, 300.0f - 6.0f);
  // Still loading: neither.
  screen.stage = 0;
  // A second cache is needed because the first still holds "Continue", and texts_drawn lists
  // everything a cache holds.
  kovo_game::look::Labels none;
  out.clear();
  pieces(out, look, none, images, nullptr, std::nullopt, 0.0, screen);
  EXPECT_TRUE(texts_drawn(none).empty());
}

// The piece of the label drawn for `key`, where the label cache placed it, with the pen's offset
// inside its picture.
struct Placed {
  kovo_game::look::Rect rect;
  glm::vec2 origin{0.0f};
  glm::vec2 size{0.0f};
};
// The key must match in text, font, colour and shadow, so a successful lookup also proves the
// colours. Empty if the label was not made, or was made but no piece shows its image. The pen
// position on screen is rect.min plus origin.
std::optional<Placed> placed(const kovo_game::look::Labels& labels,
                             const std::vector<kovo_game::look::Piece>& out,
                             const kovo_game::look::Key& key) {
  const auto found = labels.cache.find(key);
  if (found == labels.cache.end()) return std::nullopt;
  for (const auto& p : out)
    if (p.image == found->second.image) return Placed{p.rect, found->second.origin, found->second.size};
  return std::nullopt;
}

std::vector<kovo_game::look::Rect> rects_of(const std::vector<kovo_game::look::Piece>& out,
                                            const engine::Handle<engine::Image>& image) {
  std::vector<kovo_game::look::Rect> rects;
  for (const auto& p : out)
    if (p.image == image) rects.push_back(p.rect);
  return rects;
}

// Packs a place as property 3 holds it: at(300, 200) is 300 + 200 * 65536 = 13107500. x must stay
// below 65536, or it would run into y.
constexpr std::uint32_t at(std::uint32_t x, std::uint32_t y) { return x | (y << 16); }

// A look of seven fonts with a button sheet, ornaments 10 x 6 and the loading layout's `elements`.
Look page_look(engine::Assets<engine::Image>& images, std::vector<kovo_assets::font::Element> elements,
               std::map<std::string, std::vector<std::string>> texts) {
  // The ornaments are two separate images, so tests can ask rects_of for the first by its handle.
  Look look = with_buttons(text_look(7, std::move(elements), std::move(texts)), images);
  look.caps = kovo_game::look::Caps{{images.add(engine::Image::filled(10, 6, 255, 0, 0)),
                                     images.add(engine::Image::filled(10, 6, 0, 255, 0))},
                                    {10.0f, 6.0f}};
  return look;
}

TEST(LoadingViewPieces, TheControllerPageShowsTheSideBetweenOrnamentsThePadAndTheMatchLines) {
  engine::Assets<engine::Image> images;
  std::vector<std::string> sides = numbered("SIDE", 14);
  sides[12] = "ATTACK";  // 48 wide in the test font
  sides[13] = "DEFENCE";
  const Look look = page_look(images, {element(11, {{3, at(300, 200)}}), element(15, {{3, at(300, 230)}})},
                              {{"contconfig.txt", sides}});
  // Passed as the art picture below. Its real size is 4 x 4, so the full-plane rectangle checked
  // later shows that it is stretched.
  const auto art_picture = images.add(engine::Image::filled(4, 4, 9, 9, 9));
  LoadingScreen screen;
  screen.stage = 2;
  screen.mode_text = "GAME MODE";
  screen.second_text = "LEVEL";
  kovo_game::look::Labels labels;
  std::vector<kovo_game::look::Piece> out;
  pieces(out, look, labels, images, nullptr, art_picture, 0.0, screen);

  // The art picture lies under everything, over the whole plane.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().image, art_picture);
  EXPECT_EQ(out.front().rect.max_x, 640.0f);
  EXPECT_EQ(out.front().rect.max_y, 480.0f);
  Texts texts;
  // Keeps the four labels this test is about; any others on the page are ignored here.
  for (const auto& t : texts_drawn(labels))
    if (t.first == "ATTACK" || t.first == "GAME MODE" || t.first == "LEVEL" || t.first == "Continue")
      texts.insert(t);
  EXPECT_EQ(texts, (Texts{{"ATTACK", 2}, {"GAME MODE", 3}, {"LEVEL", 2}, {"Continue", 1}}));

  // The heading is centred on (189, 136); an ornament is centred 15 beyond each of its ends.
  const auto heading = placed(labels, out, {"ATTACK", 2, 0xFF00ACFBu, std::nullopt});
  ASSERT_TRUE(heading);
  EXPECT_FLOAT_EQ(heading->rect.min_x + heading->origin.x, 189.0f - 24.0f);
  const auto ornaments = rects_of(out, look.caps->images[0]);
  // The same image serves both ends, left piece first. "ATTACK" reaches from 165 to 213, so the
  // centres are at 150 and 228.
  ASSERT_EQ(ornaments.size(), 2u);
  EXPECT_FLOAT_EQ((ornaments[0].min_x + ornaments[0].max_x) / 2.0f, 189.0f - 24.0f - 15.0f);
  EXPECT_FLOAT_EQ((ornaments[1].min_x + ornaments[1].max_x) / 2.0f, 189.0f + 24.0f + 15.0f);
  EXPECT_FLOAT_EQ(ornaments[0].min_y, 133.0f);
  EXPECT_FLOAT_EQ(ornaments[0].max_y, 139.0f);

  // The sheet's whole picture is the pad, over (68, 121)-(324, 419); its frame 3 is the
  // confirming button centred on (490, 431).
  bool pad = false;
  // The checks inside the loop pass unnoticed if no piece matches, so these flags record that the
  // pad and the button were really found.
  bool button = false;
  for (const auto& p : out) {
    if (p.image != look.buttons->image) continue;
    // A piece without a source rectangle shows the whole sheet. This must be tested first, since
    // the other branch dereferences the source.
    if (!p.source) {
      pad = true;
      EXPECT_EQ(p.rect.min_x, 68.0f);
      EXPECT_EQ(p.rect.min_y, 121.0f);
      EXPECT_EQ(p.rect.max_x, 324.0f);
      EXPECT_EQ(p.rect.max_y, 419.0f);
    } else if (p.source->max == look.buttons->icons[3].max && p.rect.min_x == 490.0f - 6.5f) {
      button = true;
      EXPECT_EQ(p.rect.min_y, 431.0f - 6.0f);
    }
  }
  EXPECT_TRUE(pad);
  EXPECT_TRUE(button);

  // The caption lines start at their elements, in the middle of the line; "Continue" starts at
  // (503, 420).
  const auto mode = placed(labels, out, {"GAME MODE", 3, 0xFF3FD0FFu, std::nullopt});
  const auto second = placed(labels, out, {"LEVEL", 2, 0xFF3FD0FFu, std::nullopt});
  const auto prompt = placed(labels, out, {"Continue", 1, 0xFFBBDCDCu, std::nullopt});
  ASSERT_TRUE(mode && second && prompt);
  EXPECT_FLOAT_EQ(mode->rect.min_x + mode->origin.x, 300.0f);
  EXPECT_FLOAT_EQ(second->rect.min_x + second->origin.x, 300.0f);
  // The label's top is above y 200 and its bottom below it, so the element's y runs through the
  // line. The prompt differs: its pen starts exactly at y 420.
  EXPECT_LT(mode->rect.min_y, 200.0f);
  EXPECT_GT(mode->rect.max_y, 200.0f);
  EXPECT_FLOAT_EQ(prompt->rect.min_x + prompt->origin.x, 503.0f);
  EXPECT_FLOAT_EQ(prompt->rect.min_y + prompt->origin.y, 420.0f);
}

TEST(LoadingViewPieces, TheControllerPageLeavesOutWhatTheLookLacks) {
  engine::Assets<engine::Image> images;
  LoadingScreen screen;
  screen.stage = 2;
  screen.defence = true;
  screen.mode_text = "GAME MODE";
  // The second side's heading; without elements 11 and 15 no caption lines.
  {
    const Look look = page_look(images, {}, {{"contconfig.txt", numbered("SIDE", 14)}});
    EXPECT_EQ(drawn(look, screen).count({"SIDE 13", 2}), 1u);
    EXPECT_EQ(drawn(look, screen).count({"GAME MODE", 3}), 0u);
  }
  // Without the disc's line the heading is "Offense"; with fewer than three fonts there are no
  // ornaments, and without ornaments or a sheet neither ornaments nor pad nor button.
  Look bare = page_look(images, {}, {});
  EXPECT_EQ(drawn(bare, screen).count({"Offense", 2}), 1u);
  // Counts the pieces showing one image, with a new cache and list each time, so the looks
  // compared do not affect each other.
  const auto count_of = [&](const Look& look, const engine::Handle<engine::Image>& image) {
    kovo_game::look::Labels labels;
    std::vector<kovo_game::look::Piece> out;
    pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
    return rects_of(out, image).size();
  };
  const auto ornament = bare.caps->images[0];
  EXPECT_EQ(count_of(bare, ornament), 2u);
  Look two_fonts = bare;
  // Leaves fonts 0 and 1. The heading is set in font 2, and its ornaments go with it.
  two_fonts.fonts.resize(2);
  EXPECT_EQ(count_of(two_fonts, ornament), 0u);
  Look plain = bare;
  // Read before the reset, as the handle cannot be had from the look afterwards.
  const auto sheet = plain.buttons->image;
  plain.buttons.reset();
  plain.caps.reset();
  EXPECT_EQ(count_of(plain, ornament), 0u);
  EXPECT_EQ(count_of(plain, sheet), 0u);
}

TEST(LoadingViewPieces, TheSchoolPageWelcomesInAnOutlinedLabelAndEndsWithThePrompt) {
  engine::Assets<engine::Image> images;
  LoadingScreen screen;
  screen.stage = 3;
  // Element 21 in font 4 with its own colours, stored with red and blue exchanged.
  const auto welcome =
      element(21, {{3, at(320, 100)}, {13, 4}, {10, 0xFF102030u}, {23, 0xFF405060u}, {24, 0xFF708090u}});
  std::vector<std::string> load = numbered("LOAD", 11);
  load[9] = "HELLO";
  {
    const Look look = page_look(images, {welcome}, {{"load.txt", load}});
    kovo_game::look::Labels labels;
    std::vector<kovo_game::look::Piece> out;
    pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
    // Red and blue change places while alpha and green stay: 0xFF102030 in the element becomes
    // 0xFF302010 in the label, and the two shadow colours follow suit.
    const kovo_game::look::Key key{"HELLO", 4, 0xFF302010u,
                                   kovo_game::look::Shadow{0xFF605040u, 0xFF908070u}};
    const auto label = placed(labels, out, key);
    ASSERT_TRUE(label);
    // Centred on x 320, its line's top half the font's line height (16) above y 100.
    EXPECT_FLOAT_EQ(label->rect.min_x + label->origin.x + (label->size.x - 2 * label->origin.x) / 2.0f,
                    320.0f);
    // 100 - 16 / 2 = 92: the element's y is the middle of the line, not its top.
    EXPECT_FLOAT_EQ(label->rect.min_y + label->origin.y, 92.0f);
    // The prompt as on the controller page.
    EXPECT_EQ(texts_drawn(labels).count({"LOAD 1", 1}), 1u);
    bool button = false;
    // The flag is only ever added to, so one matching piece is enough, wherever it stands in the
    // list.
    for (const auto& p : out)
      button |= p.image == look.buttons->image && p.source && p.rect.min_x == 490.0f - 6.5f &&
                p.rect.min_y == 431.0f - 6.0f;
    EXPECT_TRUE(button);
  }
  // The built-in text, font and colours.
  {
    // The element gives a place and nothing more, so the font and all three colours come from the
    // defaults expected below.
    const Look look = page_look(images, {element(21, {{3, at(320, 100)}})}, {});
    kovo_game::look::Labels labels;
    std::vector<kovo_game::look::Piece> out;
    pieces(out, look, labels, images, nullptr, std::nullopt, 0.0, screen);
    EXPECT_TRUE(
        placed(labels, out, {"Welcome", 6, 0xFFD7F4F6u, kovo_game::look::Shadow{0xFF350704u, 0xFF9E493Eu}}));
    EXPECT_EQ(texts_drawn(labels).count({"Continue", 1}), 1u);
  }
  // No element 21, or a font the look lacks: no welcome.
  EXPECT_EQ(drawn(page_look(images, {}, {}), screen).count({"Welcome", 6}), 0u);
  const auto far_font = element(21, {{3, at(320, 100)}, {13, 7}});
  // Seven fonts are numbered 0 to 6, so font 7 is one past the end. The welcome is dropped rather
  // than drawn in another font, and the prompt still appears.
  EXPECT_EQ(drawn(page_look(images, {far_font}, {}), screen), (Texts{{"Continue", 1}}));
}

TEST(LoadingViewPieces, TheArtPictureIsCardThirtyForTheSchoolAndThirtyFourOtherwise) {
  engine::Assets<engine::Image> images;
  std::vector<engine::Handle<engine::Image>> cards;
  for (int i = 0; i < 35; ++i) cards.push_back(images.add(engine::Image::filled(1, 1, 0, 0, 0)));
  EXPECT_EQ(art_picture(cards, 3), cards[30]);
  EXPECT_EQ(art_picture(cards, 2), cards[34]);
  // Cards 0 to 33: card 30 is still there for the school, but card 34 is missing and card 0 stands
  // in for it. An empty list has no card 0 either and gives none.
  const std::vector<engine::Handle<engine::Image>> short_list(cards.begin(), cards.begin() + 34);
  EXPECT_EQ(art_picture(short_list, 3), cards[30]);
  EXPECT_EQ(art_picture(short_list, 2), cards[0]);
  EXPECT_EQ(art_picture({}, 2), std::nullopt);
}

}  // namespace
}  // namespace loading_view_test

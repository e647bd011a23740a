#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards/painter.hpp"
#include "kovo_game/match/boards/plan.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace boards_painter_test {
namespace {

using namespace kovo_game::boards;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;
using kovo_game::look::Piece;
using kovo_game::look::Rect;

std::uint32_t at(std::uint16_t x, std::uint16_t y) { return std::uint32_t{x} | std::uint32_t{y} << 16; }

Element element(std::uint8_t kind, std::int32_t id, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.kind = kind;
  e.id = id;
  e.props = std::move(props);
  return e;
}

// A source rectangle as (left, top, right, bottom); none as four -1.
std::array<float, 4> px(const std::optional<engine::PixelRect>& r) {
  if (!r) return {-1, -1, -1, -1};
  return {r->min.x, r->min.y, r->max.x, r->max.y};
}
using Px = std::array<float, 4>;

Layout screen(std::int32_t number, std::vector<Element> elements) {
  Layout l;
  l.class_ = number;
  l.elements = std::move(elements);
  return l;
}

// A text seen on screen: the label's text and style and where its pen started.
struct Seen {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t colour = 0;
  std::optional<kovo_game::look::Shadow> shadow;
};

class PainterTest : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    look.fonts.assign(5, kovo_game_test::eight_wide_font());
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    gm.texts["common_gm.txt"] = {"OWN TEXT", "SECOND"};
  }
  Painter painter() { return Painter{{}, look, gm, labels, images}; }
  std::vector<Piece> paint(std::int32_t number, const Fills& fills, bool suppress = false) {
    Painter p = painter();
    p.layout(number, fills, panels, suppress);
    return std::move(p.pieces);
  }
  // The texts among `pieces`, in drawing order; other pieces are left out.
  std::vector<Seen> texts(const std::vector<Piece>& pieces) const {
    std::vector<Seen> out;
    for (const Piece& p : pieces)
      for (const auto& [key, drawn] : labels.cache)
        if (drawn.image == p.image)
          out.push_back({key.text, p.rect.min_x + drawn.origin.x, p.rect.min_y + drawn.origin.y, key.colour,
                         key.shadow});
    return out;
  }
  std::vector<std::string> words(const std::vector<Piece>& pieces) const {
    std::vector<std::string> out;
    for (const Seen& s : texts(pieces)) out.push_back(s.text);
    return out;
  }
};

// --- The painter ---

TEST_F(PainterTest, TheLastElementIsPaintedFirst) {
  gm.layouts = {screen(9, {element(2, 1, {{3, at(1, 0)}, {4, at(5, 5)}}), element(2, 2, {{3, at(2, 0)}}),
                           element(2, 3, {{3, at(3, 0)}, {10, 0x80112233}})})};
  const auto pieces = paint(9, {});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect.min_x, 3.0f);
  EXPECT_EQ(pieces[1].rect, (Rect{2, 0, 2, 0}));  // no size: an empty box
  EXPECT_EQ(pieces[2].rect, (Rect{1, 0, 6, 5}));
  // Boxes are the white picture tinted with the element's colour, opaque black without one.
  EXPECT_EQ(pieces[0].image, gm.white);
  EXPECT_EQ(pieces[0].tint, engine::Color::srgb_u8(0x11, 0x22, 0x33, 0x80));
  EXPECT_EQ(pieces[2].tint, engine::Color::srgb_u8(0, 0, 0, 255));
  // Another screen number paints nothing.
  EXPECT_TRUE(paint(10, {}).empty());
}

TEST_F(PainterTest, APanelElementWithoutSizeOrColour) {
  gm.layouts = {screen(9, {element(28, 1, {{3, at(72, 100)}}),
                           element(28, 2, {{3, at(10, 50)}, {4, at(60, 30)}, {10, 0xC0000000}})})};
  const auto pieces = paint(9, {});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].rect, (Rect{56, 67, 584, 462}));  // 496 x 346 grown 16 and 33
  EXPECT_EQ(pieces[0].rect, (Rect{-6, 17, 86, 96}));
  // The same requests of the panels give the same pictures: alpha 160 without a colour.
  const auto plain = panels.get_inked({72, 100, 496, 346}, 160, kCommonInk, gm, images);
  const auto coloured = panels.get_inked({10, 50, 60, 30}, 0xC0, kCommonInk, gm, images);
  EXPECT_EQ(panels.size(), 2u);
  EXPECT_EQ(plain.image, pieces[1].image);
  EXPECT_EQ(coloured.image, pieces[0].image);
}

TEST_F(PainterTest, TextElementsByFillAndSuppress) {
  const Element own = element(4, 5, {{3, at(40, 40)}, {14, 0x5700}, {13, 2}});
  const Element plain = element(11, 6, {{3, at(60, 60)}, {14, 0x5701}});
  gm.layouts = {screen(9, {own, plain})};
  struct Case {
    Fills fills;
    bool suppress;
    std::vector<std::string> shown;  // kind 11 first: it is the later element
  };
  const std::vector<Case> cases{
      {{}, false, {"SECOND", "OWN TEXT"}},
      {{}, true, {"SECOND"}},  // only kind 4 is suppressed
      {{{5, fill::Text{"FILLED"}}}, false, {"SECOND", "FILLED"}},
      {{{5, fill::Text{"FILLED"}}}, true, {"SECOND", "FILLED"}},
      {{{5, fill::Blank{}}, {6, fill::Blank{}}}, false, {}},
      {{{5, fill::Blank{}}}, true, {"SECOND"}},
  };
  for (const Case& c : cases) EXPECT_EQ(words(paint(9, c.fills, c.suppress)), c.shown) << c.suppress;
  // Font 13 of the element, font 1 without it; the element's colour, else the default.
  const auto seen = texts(paint(9, {}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].colour, kElementText);
  EXPECT_EQ(labels.cache.count({"SECOND", 1, kElementText, std::nullopt}), 1u);
  EXPECT_EQ(labels.cache.count({"OWN TEXT", 2, kElementText, std::nullopt}), 1u);
}

TEST_F(PainterTest, AThreeLineTextCentredStartsHalfItsHeightAbove) {
  look.fonts[0].line_height = 20;
  look.fonts[0].text_height = 18;
  Element e = element(4, 5, {{3, at(100, 200)}, {13, 0}});
  e.align = 1 << 2;  // centred vertically
  gm.layouts = {screen(9, {e})};
  const auto seen = texts(paint(9, {{5, fill::Text{"ONE\\nTWO\nTHREE"}}}));
  ASSERT_EQ(seen.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(seen[i].x, 100.0f);
    EXPECT_FLOAT_EQ(seen[i].y, 171.0f + 20.0f * static_cast<float>(i)) << i;  // 200 - (2 x 20 + 18) / 2
  }
  // Bottom alignment moves it up the whole height; right alignment ends the lines at x.
  e.align = 2 << 2 | 2;
  gm.layouts = {screen(9, {e})};
  const auto bottom = texts(paint(9, {{5, fill::Text{"AB\\nC"}}}));
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_FLOAT_EQ(bottom[0].y, 162.0f);
  EXPECT_FLOAT_EQ(bottom[1].x, 100.0f - 8.0f);
}

TEST_F(PainterTest, StyledTextsTakeTheirColoursByteSwappedOrTheDefaults) {
  gm.layouts = {
      screen(9, {element(35, 5, {{3, at(10, 10)}, {14, 0x5700}, {23, 0xFF112233}, {24, 0x80445566}}),
                 element(35, 6, {{3, at(20, 20)}, {14, 0x5701}})})};
  const auto seen = texts(paint(9, {}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].shadow, kStyledText);
  EXPECT_EQ(kStyledText, (kovo_game::look::Shadow{0xFF350704, 0xFF9E493E}));
  EXPECT_EQ(seen[1].shadow, (kovo_game::look::Shadow{0xFF332211, 0x80665544}));
}

TEST_F(PainterTest, PortraitsInTheirBackdropAndFrame) {
  const ImageHandle face = images.add(engine::Image::filled(4, 4, 1, 2, 3));
  gm.layouts = {screen(9, {element(24, 5, {{3, at(100, 100)}})})};
  const auto alone = paint(9, {{5, fill::Portrait{face}}});
  ASSERT_EQ(alone.size(), 1u);  // no backdrop or frame pictures in this `gm`
  EXPECT_EQ(alone[0].image, face);
  EXPECT_EQ(alone[0].rect, (Rect{67, 67.5f, 133, 132.5f}));
  EXPECT_FALSE(alone[0].source.has_value());
  gm.portrait_backdrop = images.add(engine::Image::filled(128, 128, 0, 0, 0));
  gm.portrait_frame = images.add(engine::Image::filled(80, 80, 0, 0, 0));
  const auto framed = paint(9, {{5, fill::Portrait{face}}});
  ASSERT_EQ(framed.size(), 3u);
  EXPECT_EQ(framed[0].image, *gm.portrait_backdrop);
  EXPECT_EQ(px(framed[0].source), (Px{54, 1, 120, 66}));
  EXPECT_EQ(framed[1].image, face);
  EXPECT_EQ(framed[2].rect, (Rect{63, 63.5f, 137, 136.5f}));
  EXPECT_EQ(px(framed[2].source), (Px{3, 2, 77, 75}));
  // A picture element shows only a picture fill, its size from the source rectangle.
  gm.layouts = {screen(9, {element(3, 5, {{3, at(10, 20)}})})};
  EXPECT_TRUE(paint(9, {}).empty());
  const auto picture = paint(9, {{5, fill::Picture{face, {{1, 1}, {3, 4}}}}});
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0].rect, (Rect{10, 20, 12, 23}));
}

// --- The boards' pieces ---

// Every board element a text element at x = 10 x its number, in font 1, so a board's fills can be
// read back by position.
Layout board_screen(std::int32_t number, std::int32_t elements) {
  std::vector<Element> es;
  for (std::int32_t id = 0; id < elements; ++id)
    es.push_back(element(4, id, {{3, at(static_cast<std::uint16_t>(10 * id), 300)}, {14, 0x5700}}));
  return screen(number, es);
}

class BoardPieces : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    for (std::int32_t number : {52, 37, 38, 35, 87, 95, 36}) gm.layouts.push_back(board_screen(number, 23));
    for (std::size_t i = 0; i < 8; ++i) {
      kovo_assets::db::Player p;
      p.index = i;
      p.firstName = "FIRST" + std::to_string(i);
      p.lastName = i == 4 ? " " : "LAST" + std::to_string(i);
      p.portrait = -1;
      disc.players.push_back(p);
    }
    setup.players = {{{0, 1, 2}, {3, 4, 5}}};
    names.sides = {{{"HOMETOWN", "HOMERS"}, {"AWAYTOWN", "AWAYS"}}};
    stats = kovo_game::game::Stats::make(6);
  }
  // Element number -> the texts shown there, top to bottom.
  std::map<std::int32_t, std::vector<std::string>> cells(const Board& board) {
    Painter p = painter();
    board_pieces(p, board, sim, stats, setup, names, disc, nullptr, nullptr, panels,
                 [](const kovo_assets::db::Card& c) { return "CARD " + std::to_string(c.id); });
    std::map<std::int32_t, std::vector<std::string>> out;
    for (const Seen& s : texts(p.pieces))
      if (s.y >= 300.0f && s.y < 400.0f) out[static_cast<std::int32_t>(s.x) / 10].push_back(s.text);
    return out;
  }
  static std::vector<std::string> one(std::string s) { return {std::move(s)}; }

  kovo_game::game::Sim sim{kovo_game_test::six_player_world()};
  kovo_game::game::Stats stats;
  kovo_game::setup::MatchSetup setup;
  kovo_game::setup::TeamNames names;
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
};

TEST_F(BoardPieces, TopBallersByWeightedScoreTiesToTheEarlier) {
  // Home: player 1 scores 10; player 2 ties him with 8 points and 8 x 0.25 in dunks.
  stats.points = {0, 10, 8, 3, 0, 0};
  stats.dunks = {0, 0, 8, 0, 0, 0};
  // Away: player 5's 2 + 0.75 x 4 blocks beats player 3's 3 + 0.5 x 2 steals + 0.5 x 1 rebound.
  stats.blocks = {0, 0, 0, 0, 0, 4};
  stats.points[5] = 2;
  stats.steals = {0, 0, 0, 2, 0, 0};
  stats.rebounds = {0, 0, 0, 1, 0, 0};
  stats.trick_points = {0, 1500, 0, 0, 0, 7};
  auto c = cells(board::TopBallers{});
  EXPECT_EQ(c[3], (std::vector<std::string>{"FIRST1", "LAST1"}));
  EXPECT_EQ(c[4], one("10"));
  EXPECT_EQ(c[8], one("1,500"));
  EXPECT_EQ(c[11], (std::vector<std::string>{"FIRST5", "LAST5"}));
  EXPECT_EQ(c[9], one("4"));
  EXPECT_EQ(c[12], one("2"));
  EXPECT_EQ(c[17], one("OWN TEXT"));  // drawn as the layout has it
  // Scoring by trick points: the best tricks, no points shown, element 17 left out.
  sim.world.rules.goal = 1;
  stats.trick_points = {0, 5, 6, 9, 9, 0};
  c = cells(board::TopBallers{});
  EXPECT_EQ(c[3], (std::vector<std::string>{"FIRST2", "LAST2"}));
  EXPECT_EQ(c[11], (std::vector<std::string>{"FIRST3", "LAST3"}));  // 9 each: the earlier stays
  EXPECT_EQ(c.count(4), 0u);
  EXPECT_EQ(c.count(12), 0u);
  EXPECT_EQ(c.count(17), 0u);
}

TEST_F(BoardPieces, TeamsShowTheSidesTotals) {
  sim.world.goal_scores = {21, 1234};
  sim.world.teams[0].trick_points = 5000;
  sim.world.teams[1].trick_points = 7;
  stats.dunks = {1, 2, 3, 10, 20, 30};
  stats.level2 = {0, 0, 1, 0, 0, 2};
  auto c = cells(board::Teams{});
  const std::vector<std::pair<std::int32_t, std::string>> want{
      {16, "21"},   {13, "HOMETOWN"}, {21, "HOMERS"}, {22, "5,000"}, {14, "6"}, {20, "1"},
      {5, "1,234"}, {2, "AWAYTOWN"},  {10, "AWAYS"},  {11, "7"},     {3, "60"}, {9, "2"}};
  for (const auto& [cell, text] : want) EXPECT_EQ(c[cell], one(text)) << cell;
  // Scoring by anything but points leaves both scores out.
  sim.world.rules.goal = 2;
  c = cells(board::Teams{});
  EXPECT_EQ(c.count(16), 0u);
  EXPECT_EQ(c.count(5), 0u);
  EXPECT_EQ(c[22], one("5,000"));
}

TEST_F(BoardPieces, APlayerBoardAndTheRewardsAndMilestones) {
  stats.points = {0, 0, 0, 0, 1000, 0};
  auto c = cells(board::Player{4});
  EXPECT_EQ(c[3], one("FIRST4"));  // a blank second name
  EXPECT_EQ(c[13], one("AWAYTOWN AWAYS"));
  EXPECT_EQ(c[4], one("1,000"));
  EXPECT_EQ(cells(board::Player{77})[3], (std::vector<std::string>{"FIRST0", "LAST0"}));

  gm.texts["bealegendrewards.txt"] = {"%1d PTS", "", "", "", "EVENT", "TOURNAMENT"};
  c = cells(board::EventReward{{1000, 2, 3, 4, 0xFFFFFFFFu}, 1});
  const std::vector<std::pair<std::int32_t, std::string>> want{
      {4, "1,000 PTS"},         {1, "2 PTS"},     {2, "3 PTS"}, {5, "4 PTS"},
      {0, "4,294,967,295 PTS"}, {3, "1,008 PTS"},  // the sum wraps at 32 bits
      {6, "TOURNAMENT"}};
  for (const auto& [cell, text] : want) EXPECT_EQ(c[cell], one(text)) << cell;
  EXPECT_EQ(cells(board::EventReward{})[6], one("EVENT"));

  gm.texts["milestone.txt"] = {"MILESTONE %1d", "", "", "M0", "M1", "M2", "M3", "M4"};
  kovo_assets::db::Card card;
  card.id = 50;
  disc.cards = {card};
  gm.marker = images.add(engine::Image::filled(24, 24, 255, 0, 0));
  Painter p = painter();
  board_pieces(p, board::Milestone{4}, sim, stats, setup, names, disc, nullptr, nullptr, panels,
               [](const kovo_assets::db::Card& k) { return "CARD " + std::to_string(k.id); });
  c = cells(board::Milestone{4});
  EXPECT_EQ(c[7], one("MILESTONE 5"));  // plain digits
  EXPECT_EQ(c[2], one("M4"));
  EXPECT_EQ(c[5], one("CARD 50"));
  EXPECT_EQ(c.count(3) + c.count(6), 0u);
  const float m = static_cast<float>(look.fonts[4].measure("CARD 50")) / 2.0f;
  ASSERT_GE(p.pieces.size(), 2u);
  const Piece& left = p.pieces[p.pieces.size() - 2];
  const Piece& right = p.pieces.back();
  EXPECT_EQ(left.rect, (Rect{290.5f - m, 239, 309.5f - m, 257}));
  EXPECT_EQ(right.rect, (Rect{330.5f + m, 239, 349.5f + m, 257}));
  EXPECT_EQ(px(right.source), (Px{2, 1, 21, 19}));
  // A milestone whose card the disc lacks names none.
  EXPECT_EQ(cells(board::Milestone{5}).count(5), 0u);
}

TEST_F(BoardPieces, FreeLinesStepByFontTwosAdvance) {
  look.fonts[2].line_height = 30;
  Painter p = painter();
  board_pieces(p, board::Lines{{"ALPHA", "BETA\\nGAMMA"}}, sim, stats, setup, names, disc, nullptr, nullptr,
               panels, {});
  const auto seen = texts(p.pieces);  // the screen's own texts are left out
  ASSERT_EQ(seen.size(), 3u);
  // Three lines of 38: from 245 - 57.
  const std::vector<std::pair<std::string, float>> want{{"ALPHA", 188}, {"BETA", 226}, {"GAMMA", 256}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].text, want[i].first);
    EXPECT_FLOAT_EQ(seen[i].y, want[i].second) << want[i].first;
    EXPECT_EQ(seen[i].colour, 0xFFBBDCDCu);
  }
}

TEST_F(BoardPieces, AHookupsPageIsCentredInItsBand) {
  gm.layouts.push_back(screen(34, {element(0, 100, {{3, at(0, 100)}}), element(0, 101, {{3, at(0, 300)}})}));
  gm.marker = images.add(engine::Image::filled(24, 24, 255, 0, 0));
  Painter p = painter();
  const Item item{"GOT IT", 3, 0xFF00ACFB, std::nullopt, 0.0f, true};
  board_pieces(p, board::Items{{item}, 0}, sim, stats, setup, names, disc, nullptr, nullptr, panels, {});
  const auto seen = texts(p.pieces);
  ASSERT_EQ(seen.size(), 1u);
  // The band's centre is 208 (an empty title of one line of 20); one 16-unit line and 8 under it.
  EXPECT_FLOAT_EQ(seen[0].y, 196.0f);
  ASSERT_EQ(p.pieces.size(), 3u);
  const float m = static_cast<float>(look.fonts[3].measure("GOT IT")) / 2.0f;
  EXPECT_EQ(p.pieces[1].rect, (Rect{297 - m, 195, 316 - m, 213}));
  EXPECT_EQ(p.pieces[2].rect, (Rect{328 + m, 195, 347 + m, 213}));
}

}  // namespace
}  // namespace boards_painter_test

// The court picker: which courts are open by their reward cards, the random court, and the page's
// pieces.
#include "kovo_game/pages/play/choosecourt.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kovo_game/data/rewards.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace choosecourt_test {
namespace {

namespace choosecourt = kovo_game::choosecourt;
namespace rewards = kovo_game::rewards;
using kovo_assets::db::Card;
using kovo_game::look::Piece;
using kovo_game::look::Rect;

// The defaults make a court card of group 2. The value picks the court through a mapping rather
// than by row number: value 6 is court 2 and value 2 is court 6. A price of 0 is free, and the
// other prices used here, -1 included, keep the court locked until the card's id is among the
// story's owned cards.
Card court_card(std::int16_t id, std::int16_t value, std::int16_t price, std::int16_t group = 2) {
  Card c;
  c.id = id;
  c.group = group;
  c.column2 = value;
  c.unlock = price;
  return c;
}

// Every test starts from an empty disc and a default story, so a court is locked only through the
// cards a test adds. Ownership is changed through story.owned_cards alone, and the calls under
// test read both objects afresh each time.
class Courts : public testing::Test {
 protected:
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::story::Story story;
};

TEST_F(Courts, TheFirstCourtCardOfACourtDecides) {
  // Without court cards every court is open.
  for (std::size_t row = 0; row <= 11; ++row) EXPECT_TRUE(choosecourt::open(story, disc, row)) << row;
  // Order matters in this list. Card 10 stands ahead of card 20 with the same value but is free,
  // so court 2 would come out open if the group were ignored. Card 21 stands ahead of card 22 for
  // the same reason: the first match must win.
  disc.cards = {
      court_card(10, 6, 0, 1),                          // another kind: not a court card
      court_card(11, 11, 500),                          // past the values
      court_card(12, -1, 500), court_card(20, 6, 500),  // value 6 is court 2
      court_card(21, 2, 0),                             // value 2 is court 6, free
      court_card(22, 2, 500),                           // a later card of court 6 does not count
      court_card(23, 10, -1),                           // kept off the rewards page, still locked until owned
      court_card(24, 4, 300),
  };
  struct Case {
    std::size_t row;
    bool open;
  };
  // Courts 0 and 3 have no card and stay open. Row 11 stays open too, although card 11 carries the
  // value 11 and a price, because that row is not a court with a card of its own.
  for (const Case c : {Case{2, false}, Case{6, true}, Case{10, false}, Case{4, false}, Case{11, true},
                       Case{0, true}, Case{3, true}}) {
    EXPECT_EQ(choosecourt::open(story, disc, c.row), c.open) << c.row;
    // The rewards side is asked only about the eleven real courts, 0 to 10, and must agree with
    // the picker on each of them.
    if (c.row < 11) {
      EXPECT_EQ(rewards::court_unlocked(story, disc, c.row), c.open) << c.row;
    }
  }
  // Owning a card opens its court whatever the price: card 20 opens court 2, and card 23 opens
  // court 10 despite its -1. Card 24 is not owned, so court 4 stays shut.
  story.owned_cards = {20, 23};
  EXPECT_TRUE(choosecourt::open(story, disc, 2));
  EXPECT_TRUE(choosecourt::open(story, disc, 10));
  EXPECT_FALSE(choosecourt::open(story, disc, 4));
}

TEST_F(Courts, RandomCourtsAvoidTheOneShownWhileAnotherIsOpen) {
  // With no cards all eleven courts are candidates, and the number passed in is reduced modulo
  // their count to give an index into the open courts in ascending order. The caller supplies the
  // random number, which makes each result exact.
  EXPECT_EQ(choosecourt::random_court(story, disc, std::nullopt, 0), 0u);
  EXPECT_EQ(choosecourt::random_court(story, disc, std::nullopt, 0xFFFFFFFF), 3u);  // 4294967295 mod 11
  for (std::uint32_t r = 0; r < 11; ++r)
    EXPECT_EQ(choosecourt::random_court(story, disc, std::nullopt, r), r);
  // Avoiding court 3 leaves ten: 0xFFFFFFFF mod 10 is 5, the sixth of 0, 1, 2, 4, 5, 6...
  EXPECT_EQ(choosecourt::random_court(story, disc, 3u, 0), 0u);
  EXPECT_EQ(choosecourt::random_court(story, disc, 3u, 0xFFFFFFFF), 6u);
  // Forty consecutive numbers go round the ten remaining candidates four times, so every index is
  // tried.
  for (std::uint32_t r = 0; r < 40; ++r) EXPECT_NE(choosecourt::random_court(story, disc, 3u, r), 3u);

  // Only court 5 open: it comes back even when shown; nothing open gives none.
  for (std::int16_t v = 0; v <= 10; ++v)
    disc.cards.push_back(court_card(static_cast<std::int16_t>(100 + v), v, 9));
  // Each court now has a priced card with id 100 plus its value, so owning card 105 opens court 5
  // and leaves the other ten locked.
  story.owned_cards = {105};
  // Avoiding the shown court gives way when it is the sole candidate; otherwise there would be
  // nothing left to pick from.
  EXPECT_EQ(choosecourt::random_court(story, disc, 5u, 0xFFFFFFFF), 5u);
  EXPECT_EQ(choosecourt::random_court(story, disc, std::nullopt, 7), 5u);
  story.owned_cards.clear();
  EXPECT_EQ(choosecourt::random_court(story, disc, std::nullopt, 7), std::nullopt);
}

// Builds the whole page without a disc. Each picture gets its own handle, so a test recognises a
// piece by comparing handles and never looks at pixels. Text has no fixed handle: drawing the page
// fills the labels cache, and label() then searches that cache backwards from image to text, so a
// page must be drawn before its labels can be read.
class CourtPage : public Courts {
 protected:
  kovo_game::look::Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  std::vector<std::optional<kovo_game::art::CourtArt>> art;
  kovo_game::look::ImageHandle white, cursor, rule;
  // Held by pointer because it can be built only at the end of SetUp, once the white and rule
  // handles exist.
  std::unique_ptr<choosecourt::Drawing> drawing;

  static constexpr std::uint32_t kTitle = 0xFFBBDCDC;

  void SetUp() override {
    // Every glyph is 8 units wide in all six fonts, which is where the text widths in the tests
    // come from: six letters make 48 and seven make 56.
    look.fonts.assign(6, kovo_game_test::eight_wide_font());
    look.texts["common_fe.txt"] = std::vector<std::string>(44, "");
    look.texts["common_fe.txt"][43] = "LOCKED";
    look.texts["choosecrt.txt"] = std::vector<std::string>(9, "");
    look.texts["choosecrt.txt"][7] = "NOT YET";
    look.texts["choosecrt.txt"][8] = "RANDOM SELECT";
    kovo_game::look::PrematchArt prematch;
    cursor = images.add(engine::Image::filled(1, 1, 1, 1, 1));
    prematch.common0_t1_f2 = {cursor, {85, 81}};
    look.prematch = prematch;
    // Pictures 0 to 10 belong to the courts, 12 stands for the random row and 13 for the hidden
    // court 10.
    for (std::size_t n = 0; n < 14; ++n) {
      kovo_game::art::CourtArt a;
      a.small = images.add(engine::Image::filled(1, 1, std::uint8_t(n), 0, 0));
      a.large = images.add(engine::Image::filled(1, 1, 0, std::uint8_t(n), 0));
      art.push_back(a);
    }
    art[11].reset();  // no picture 11: no row shows it
    for (std::size_t c = 0; c < 11; ++c) {
      kovo_assets::db::Court court;
      court.name = "COURT" + std::to_string(c);
      court.label = "CITY" + std::to_string(c);
      disc.courts.push_back(court);
    }
    disc.cards = {court_card(30, 10, 100), court_card(31, 6, 100)};  // rows 10 and 2 locked
    white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    rule = images.add(engine::Image::filled(1, 1, 9, 9, 9));
    drawing = std::make_unique<choosecourt::Drawing>(
        choosecourt::Drawing{images, white, kovo_game::look::Picture{rule, {12, 4}}});
  }
  std::vector<Piece> page(std::size_t cursor_row, std::optional<std::size_t> random,
                          std::uint64_t frames = 0) {
    return choosecourt::pieces(&look, labels, *drawing, art, disc, cursor_row, random, story, frames);
  }
  // The label of a piece: its text, colour and where its text starts and its line's top.
  std::optional<std::tuple<std::string, std::uint32_t, float, float>> label(const Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image)
        return std::tuple{key.text, key.colour, p.rect.min_x + drawn.origin.x, p.rect.min_y + drawn.origin.y};
    return std::nullopt;
  }
  // Returns the first match as a pointer into the given vector, or null. The vector must outlive
  // the pointer, so a page passed as a temporary is usable only within the same expression.
  const Piece* find(const std::vector<Piece>& pieces, const kovo_game::look::ImageHandle& image) const {
    for (const Piece& p : pieces)
      if (p.image == image) return &p;
    return nullptr;
  }
};

TEST_F(CourtPage, TilesLockMarksAndCursor) {
  const auto pieces = page(4, std::nullopt);
  // Twelve tiles in row order; row 10 locked shows picture 13, row 11 picture 12.
  const std::array<std::pair<float, float>, 12> at{{{230, 98},
                                                    {147, 98},
                                                    {66, 254},
                                                    {66, 176},
                                                    {147, 176},
                                                    {230, 176},
                                                    {66, 98},
                                                    {147, 254},
                                                    {230, 254},
                                                    {66, 332},
                                                    {147, 332},
                                                    {230, 332}}};
  std::vector<Rect> tiles;
  std::vector<std::size_t> shown;  // the picture number of each tile
  std::vector<std::tuple<std::string, std::uint32_t, float, float>> marks;
  for (const Piece& p : pieces) {
    for (std::size_t n = 0; n < art.size(); ++n) {
      // Slot 11 was emptied in SetUp and has to be skipped before its small picture is read.
      if (!art[n] || p.image != art[n]->small) continue;
      tiles.push_back(p.rect);
      shown.push_back(n);
    }
    if (auto l = label(p); l && std::get<0>(*l) == "LOCKED") marks.push_back(*l);
  }
  // Stops the test here on a wrong count, since the loop below indexes all twelve tiles.
  ASSERT_EQ(tiles.size(), 12u);
  for (std::size_t row = 0; row < 12; ++row)
    EXPECT_EQ(tiles[row], (Rect{at[row].first, at[row].second, at[row].first + 81, at[row].second + 77}))
        << row;
  EXPECT_EQ(shown, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 12}));
  // The marks of rows 2 and 10 end at x + 69 with their shadow (3 units past the text), their
  // tops at y + 52, with a black shadow.
  const std::vector<std::tuple<std::string, std::uint32_t, float, float>> expected{
      {"LOCKED", 0xFF978483, 66 + 69 - 48 - 3, 254 + 52},
      {"LOCKED", 0xFF978483, 147 + 69 - 48 - 3, 332 + 52}};
  EXPECT_EQ(marks, expected);
  for (const auto& [key, drawn] : labels.cache)
    if (key.text == "LOCKED") {
      EXPECT_EQ(key.shadow, (kovo_game::look::Shadow{0xFF000000, 0xFF000000}));
    }

  const Piece* frame = find(pieces, cursor);
  ASSERT_NE(frame, nullptr);
  // The frame shares the top left corner of row 4's tile, and being 85 by 81 against 81 by 77 it
  // reaches 4 units past the right and bottom edges.
  EXPECT_EQ(frame->rect, (Rect{147, 176, 147 + 85, 176 + 81}));
  struct Pulse {
    std::uint64_t frames;
    float alpha;
  };
  // The alpha, out of 255, moves 5 a frame: 255 - 26 * 5 = 125 at frame 26, then back up through
  // 130 at frame 27 and 250 at frame 51 to full at frame 52.
  for (const Pulse c : {Pulse{0, 1.0f}, Pulse{26, 125 / 255.0f}, Pulse{27, 130 / 255.0f},
                        Pulse{51, 250 / 255.0f}, Pulse{52, 1.0f}}) {
    const auto at_frame = page(4, std::nullopt, c.frames);
    EXPECT_FLOAT_EQ(find(at_frame, cursor)->tint.a, c.alpha) << c.frames;
  }
  // No cursor off the tiles.
  EXPECT_EQ(find(page(12, std::nullopt), cursor), nullptr);
}

TEST_F(CourtPage, TheShownCourtsTitlePreviewAndFrame) {
  struct Case {
    std::size_t cursor;
    std::optional<std::size_t> random;
    std::optional<std::string> title, subtitle;
    std::size_t preview;
    bool locked;
  };
  // Two locked courts behave differently: court 2 keeps its name and picture, while court 10 hides
  // both behind question marks and picture 13. On row 11 the preview follows the drawn court, or
  // falls back to picture 12 when none is drawn, as it also does off the tiles.
  const Case cases[] = {
      {4, std::nullopt, "COURT4", "CITY4", 4, false},
      {2, std::nullopt, "COURT2", "CITY2", 2, true},  // locked: its own name and picture
      {10, std::nullopt, "?????", std::nullopt, 13, true},
      {11, 5u, "RANDOM SELECT", std::nullopt, 5, false},
      {11, std::nullopt, "RANDOM SELECT", std::nullopt, 12, false},
      {11, 10u, "RANDOM SELECT", std::nullopt, 13, false},  // Random Select never shows a lock
      {12, std::nullopt, std::nullopt, std::nullopt, 12, false},
  };
  for (const Case& c : cases) {
    const auto pieces = page(c.cursor, c.random);
    std::optional<std::string> title, subtitle;
    bool locked_mark = false;
    for (const Piece& p : pieces) {
      const auto l = label(p);
      if (!l) continue;
      const auto& [text, colour, x, top] = *l;
      // Colour and top must both match, so a title drawn at another height leaves the optional
      // empty and fails the comparison after the loop.
      if (colour == kTitle && top == 107 - 8) {
        EXPECT_EQ(x, 338.0f);
        title = text;
      }
      if (colour == 0xFFD4837C) {
        EXPECT_EQ(x, 338.0f);
        EXPECT_EQ(top, 128 - 8);
        subtitle = text;
      }
      if (text == "NOT YET") {
        locked_mark = true;
        // Seven letters are 56 wide, so half of that, 28, puts the start at x 422.
        EXPECT_EQ(x, 450 - 28);  // centred on (450, 382)
        EXPECT_EQ(top, 382 - 8);
      }
    }
    EXPECT_EQ(title, c.title) << c.cursor;
    EXPECT_EQ(subtitle, c.subtitle) << c.cursor;
    EXPECT_EQ(locked_mark, c.locked) << c.cursor;
    // The preview number must name a filled slot; a case using 11 would read an empty optional.
    const Piece* preview = find(pieces, *art[c.preview]->large);
    ASSERT_NE(preview, nullptr) << c.cursor;
    EXPECT_EQ(preview->rect, (Rect{321, 146, 569, 320}));
    // A locked court's preview is darkened through its tint alone, at full alpha, so the same
    // picture handle serves both states.
    const float grey = c.locked ? 0.45f : 1.0f;
    EXPECT_EQ(preview->tint, engine::Color::srgba(grey, grey, grey, 1.0f)) << c.cursor;
    std::vector<Rect> bars;
    for (const Piece& p : pieces) {
      if (p.image != white) continue;
      bars.push_back(p.rect);
      EXPECT_EQ(p.tint,
                c.locked ? engine::Color::srgb_u8(145, 69, 162) : engine::Color::srgb_u8(59, 173, 192));
    }
    // The bars come in the order top, left, bottom, right, each 3 units thick around its line: the
    // top one spans 142.5 to 145.5 around y 144. Equality also means that nothing else on the page
    // uses the white image.
    EXPECT_EQ(bars, (std::vector<Rect>{{318, 142.5f, 574, 145.5f},
                                       {317.5f, 144, 320.5f, 323},
                                       {318, 321.5f, 574, 324.5f},
                                       {570.5f, 144, 573.5f, 323}}))
        << c.cursor;
  }
}

TEST_F(CourtPage, TheTitlesRuleOnBothSidesAndFallbacks) {
  auto pieces = page(4, std::nullopt);
  std::vector<Rect> rules;
  for (const Piece& p : pieces)
    if (p.image == rule) rules.push_back(p.rect);
  // Once from x 318, once 2 units past the six-glyph title, both centred on y 106.
  EXPECT_EQ(rules, (std::vector<Rect>{{318, 104, 330, 108}, {338 + 48 + 2, 104, 338 + 48 + 2 + 12, 108}}));

  // Without the disc's lines the fallbacks show; a court past the court table has no title.
  look.texts.clear();
  // Only courts 0 to 2 keep an entry, which leaves row 7 a valid tile without a name.
  disc.courts.resize(3);
  pieces = page(11, std::nullopt);
  bool random_select = false;
  for (const Piece& p : pieces)
    if (auto l = label(p)) random_select |= std::get<0>(*l) == "Random Select";
  EXPECT_TRUE(random_select);
  pieces = page(7, std::nullopt);
  for (const Piece& p : pieces)
    if (auto l = label(p)) {
      // The title is known by its colour here, so no label of any text may carry it.
      EXPECT_NE(std::get<1>(*l), kTitle) << std::get<0>(*l);
    }
  // Without a look the page is an empty list, even with everything else supplied.
  EXPECT_TRUE(choosecourt::pieces(nullptr, labels, *drawing, art, disc, 4, std::nullopt, story, 0).empty());
}

}  // namespace
}  // namespace choosecourt_test

// The reward cards page's rules: tabs, viewable cards, number grouping, the purchase question,
// the help line and the cursor frame.
#include "kovo_game/pages/rewards/rewards_view.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/tests/look_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace rewards_view_test {
namespace {

namespace view = kovo_game::rewards_view;
using kovo_assets::db::Card;
using kovo_game::menu::RewardsView;
using kovo_game::story::Story;

// The price decides how the tests below read a card: 0 is open to everyone, a positive number is
// for sale until its id is in owned_cards, and -1 keeps it out of both the tab lists and the big
// card's list.
Card card(std::int16_t id, std::int16_t kind, std::int16_t value, std::int16_t price) {
  Card c;
  c.id = id;
  c.group = kind;
  c.column2 = value;
  c.unlock = price;
  return c;
}

// A look whose "poster.txt" line i reads "P<i>" (with the placeholders the page fills where it
// has them) and whose "common.txt" line i reads "C<i>".
kovo_game::look::Look texts() {
  kovo_game::look::Look look;
  auto& poster = look.texts["poster.txt"];
  // 220 lines cover the highest index a test expects, 201 for the second trophy. A shorter list
  // would make such a lookup miss.
  for (int i = 0; i < 220; ++i) poster.push_back(fmt::format("P{}", i));
  poster[4] = "Use %1N for %2s?";
  poster[5] = "#%1d %2s %3s";
  poster[7] = "Secret #%1d";
  poster[8] = "Short of %1s.";
  poster[125] = "Court for %1N";
  auto& common = look.texts["common.txt"];
  for (int i = 0; i < 30; ++i) common.push_back(fmt::format("C{}", i));
  return look;
}

// The tests mostly write the cursor as a positional RewardsView. As they use it, the first value
// turns on the big card, the second is the index there, the third the tab, the fifth the column,
// the fourth and sixth add up to the row, and the seventh is the trophy slot.
class RewardsPage : public testing::Test {
 protected:
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::look::Look look = texts();
  Story story;
  RewardsView cursor;

  void SetUp() override {
    // Card names come from the disc's own copy of the lines, not from the look. That is why a look
    // without texts still names card 2 "P53".
    disc.pages.poster = look.texts["poster.txt"];
    // Kind 0 mixes the cases that matter: 1 and 8 are free, 2 costs 500 and 5 is priced -1. Ids
    // differ from places in the tab, as with 45, which comes second in tab 1.
    disc.cards = {card(1, 0, 0, 0),  card(2, 0, 1, 500),  card(3, 1, 0, 300),  card(45, 1, 1, 200),
                  card(5, 0, 2, -1), card(6, 2, 0, 1500), card(7, 4, 100, 50), card(8, 0, 2, 0)};
  }
};

// Grouping counts digits only, so the sign must not earn a comma: -999 stays "-999" and does not
// become "-,999".
TEST(Grouped, PutsACommaBeforeEveryThirdDigit) {
  struct Case {
    std::int32_t n;
    const char* text;
  };
  // INT32_MIN is the edge case: its magnitude, 2,147,483,648, does not fit in 32 signed bits, so
  // negating it as an int32 before grouping would overflow.
  for (const Case c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{-1000, "-1,000"},
                       Case{1234567, "1,234,567"}, Case{-999, "-999"}, Case{INT32_MAX, "2,147,483,647"},
                       Case{INT32_MIN, "-2,147,483,648"}})
    EXPECT_EQ(view::grouped(c.n), c.text) << c.n;
}

// Both lists keep the order of the card table. The cursor indexes into them, so another order
// would put a different card under the same cursor.
TEST_F(RewardsPage, TabsHoldTheirKindsPricedCardsAndTheBigCardTheOpenOnes) {
  const auto ids = [](const std::vector<Card>& cs) {
    std::vector<std::int16_t> out;
    for (const Card& c : cs) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(ids(view::cards(disc.cards, 0)), (std::vector<std::int16_t>{1, 2, 8}));  // 5 is priced -1
  EXPECT_EQ(ids(view::cards(disc.cards, 1)), (std::vector<std::int16_t>{3, 45}));
  EXPECT_TRUE(view::cards(disc.cards, 5).empty());
  // Owning card 3 opens it despite its price of 300, but owning 5 does not help, since -1 excludes
  // it before ownership counts. Card 2 stays out because it costs 500 and is not owned.
  story.owned_cards = {3, 5};
  EXPECT_EQ(ids(view::viewable(disc.cards, story)), (std::vector<std::int16_t>{1, 3, 8}));
  EXPECT_EQ(view::per_row(0), 4u);
  EXPECT_EQ(view::per_row(2), 3u);
  // A tab number beyond the ones with cards still gets a row of one, never zero.
  EXPECT_EQ(view::per_row(6), 1u);
}

// The page's shoulder tabs stand on the rewards layout's own tab elements (28 and 35, icons 24 and
// 33), not on the menu pages' (3 and 5, icons 4 and 6), which the layout holds as well.
TEST_F(RewardsPage, TheShoulderTabsStandOnTheRewardsLayoutsElements) {
  engine::Assets<engine::Image> images;
  // The prematch art is optional in the look and has to exist before its member can be assigned.
  look.prematch.emplace();
  // The last pair is the size a tab is drawn at, 20 by 10. The images themselves are single
  // pixels, so the expected rectangles can only come from this size.
  look.prematch->common0_t0_f1 = {images.add(engine::Image::filled(1, 1, 1, 1, 1)),
                                  images.add(engine::Image::filled(1, 1, 2, 2, 2)),
                                  {20, 10}};
  look.buttons = kovo_game::look::ButtonAtlas{images.add(engine::Image::filled(1, 1, 3, 3, 3)), {}};
  // Each icon cell is 8 wide and 6 high, which sets the size of the icon rectangles expected at
  // the end.
  for (int i = 0; i < 7; ++i) look.buttons->icons.push_back({{float(i * 10), 0}, {float(i * 10 + 8), 6}});
  // A position is packed into one property, y in the high 16 bits and x in the low: (100, 50)
  // becomes 50 x 65536 + 100 = 3276900. The cast to 32 bits comes first because a plain uint16
  // would be promoted to a signed int before the shift.
  const auto at = [](std::uint8_t kind, std::int32_t id, std::uint16_t x, std::uint16_t y) {
    kovo_assets::font::Element e;
    e.kind = kind;
    e.id = id;
    e.props[3] = std::uint32_t{y} << 16 | x;
    return e;
  };
  // The first four elements are decoys at the menu pages' ids. If the page used them, rectangles
  // around x 10 to 40 would turn up in the result.
  const kovo_assets::font::Layout layout{
      {at(37, 3, 10, 10), at(37, 5, 20, 10), at(29, 4, 30, 10), at(29, 6, 40, 10), at(37, 28, 100, 50),
       at(37, 35, 540, 50), at(29, 24, 130, 50), at(29, 33, 510, 50)},
      21};
  kovo_game::look::Labels labels;
  const auto pieces = view::pieces(look, labels, images, layout, story, disc, cursor, {}, 0);
  std::vector<kovo_game::look::Rect> rects;
  for (const auto& p : pieces) rects.push_back(p.rect);
  // Each rectangle is centred on its element: a tab at (100, 50) spans 100 ± 10 by 50 ± 5, an icon
  // at (130, 50) spans 130 ± 4 by 50 ± 3. Comparing the whole list also fixes the drawing order,
  // tabs before icons, and rules out further pieces.
  EXPECT_EQ(rects, (std::vector<kovo_game::look::Rect>{
                       {90, 45, 110, 55}, {530, 45, 550, 55}, {126, 47, 134, 53}, {506, 47, 514, 53}}));
}

TEST_F(RewardsPage, AskBuysWithTheTitleAndGroupedPriceOrRefusesWhenPointsAreShort) {
  story.reward_points = 1000;
  cursor.tab = 0;
  cursor.column = 1;  // card 2: "#2 <kind word of tab 0> <its name>"
  // 1000 points cover the price of 500, so the answer is a purchase question.
  const auto buy = view::ask(look, story, disc, cursor);
  ASSERT_TRUE(buy);
  EXPECT_EQ(buy->kind, view::Ask::Kind::Buy);
  EXPECT_EQ(buy->card, 2);
  EXPECT_EQ(buy->text, "Use 500 for #2 P10 P53?");
  EXPECT_EQ(buy->rows(look), (std::vector<std::string>{"C2", "C3"}));

  // Card 45 shows only its number.
  cursor.tab = 1;
  // The number in the title is the card's place in its tab counted from 1, not its id: card 45 is
  // the second of tab 1 and reads "#2".
  const auto secret = view::ask(look, story, disc, RewardsView{false, 0, 1, 0, 1, 0, 0, false});
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->text, "Use 200 for Secret #2?");

  // Card 6 costs 1,500: the refusal with its single "Continue", and nothing changes.
  const Story before = story;
  // Tab 2 holds only card 6, so it reads "#1" although its id is 6. Its price of 1,500 is above
  // the 1000 points held.
  const auto short_of = view::ask(look, story, disc, RewardsView{false, 0, 2, 0, 0, 0, 0, false});
  ASSERT_TRUE(short_of);
  EXPECT_EQ(short_of->kind, view::Ask::Kind::NotEnough);
  EXPECT_EQ(short_of->text, "Short of #1 P11 P41.");
  EXPECT_EQ(short_of->rows(look), (std::vector<std::string>{"C20"}));
  EXPECT_EQ(short_of->rows(kovo_game::look::Look{}), (std::vector<std::string>{"Continue"}));
  // Asking only builds the question. Points and owned cards stay as they were.
  EXPECT_EQ(story, before);

  // Free and owned cards ask nothing.
  EXPECT_FALSE(view::ask(look, story, disc, RewardsView{}));
  // Ownership is looked at as well as the price: card 2 still costs 500 in the table, yet there is
  // nothing left to buy.
  story.owned_cards = {2};
  EXPECT_FALSE(view::ask(look, story, disc, RewardsView{false, 0, 0, 0, 1, 0, 0, false}));
}

// With no texts in the look the page uses its built-in English sentences, which must go through
// the same filling of title and price.
TEST_F(RewardsPage, FallbackTextsFillTheirPlaceholders) {
  const kovo_game::look::Look bare;
  story.reward_points = 10;
  const auto q = view::ask(bare, story, disc, RewardsView{false, 0, 0, 0, 1, 0, 0, false});
  ASSERT_TRUE(q);
  // The two spaces are expected: the kind word comes from the look's missing texts and is empty,
  // while the name still comes from the disc.
  EXPECT_EQ(q->text, "You do not possess enough Reward Points to unlock Reward #2  P53.");
  story.reward_points = 5000;
  EXPECT_EQ(view::ask(bare, story, disc, RewardsView{false, 0, 2, 0, 0, 0, 0, false})->text,
            "Use 1,500 Reward Points to Unlock Reward #1  P41?");
  EXPECT_EQ(view::Ask{}.rows(bare), (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(RewardsPage, ACursorPastTheTabAsksNothingHasNoHelpAndTheSaleFrame) {
  // Ten free cards in tab 2, at three per row, fill three rows and leave one card in the fourth,
  // so a cursor can stand in a valid row and still be past the end.
  disc.cards.clear();
  for (std::int16_t i = 0; i < 10; ++i)
    disc.cards.push_back(card(static_cast<std::int16_t>(60 + i), 2, i, 0));
  const RewardsView past{false, 0, 2, 1, 2, 2, 0, false};  // (2 + 1) x 3 + 2 = card 11 of 10
  EXPECT_EQ(view::cursor_index(past), 11u);
  // The index has to be checked against the list before a card is read from it. All three
  // functions get the same cursor, and each has its own answer for no card.
  EXPECT_FALSE(view::ask(look, story, disc, past));
  EXPECT_EQ(view::help(look, story, disc, past), "");
  EXPECT_EQ(view::cursor_frame(story, disc, past), view::kCursorForSale);
  // (0 + 3) x 3 + 0 = 9, the tenth and last card, marks the boundary just inside the list.
  const RewardsView last{false, 0, 2, 0, 0, 3, 0, false};  // card 9, free
  EXPECT_EQ(view::cursor_frame(story, disc, last), view::kCursorOpen);
  EXPECT_EQ(view::help(look, story, disc, last), "P32");
}

TEST_F(RewardsPage, HelpLinesFollowTheModeTabAndCard) {
  story.reward_points = 0;
  // Open cards in every tab read line 32; a card for sale its tab's line by index.
  for (std::int16_t tab = 0; tab <= 4; ++tab) {
    Story s;
    // One free and one priced card per tab: column 0 reaches the first, column 1 the second.
    disc.cards = {card(70, tab, 0, 0), card(71, tab, 1, 400)};
    EXPECT_EQ(
        view::help(look, s, disc, RewardsView{false, 0, static_cast<std::uint64_t>(tab), 0, 0, 0, 0, false}),
        "P32")
        << tab;
    const std::array<int, 5> bases{135, 144, 124, 170, 195};
    // Tab 0 gives 135 + 1, so "P136". Tab 2 gives 124 + 1 = 125, the line texts() set to "Court
    // for %1N", so there the price is filled in.
    const std::string sale =
        tab == 2 ? "Court for 400" : fmt::format("P{}", bases[static_cast<std::size_t>(tab)] + 1);
    EXPECT_EQ(
        view::help(look, s, disc, RewardsView{false, 0, static_cast<std::uint64_t>(tab), 0, 1, 0, 0, false}),
        sale)
        << tab;
  }
  // All six are free, so the big card's list holds them in this order and its index matches the
  // position here.
  disc.cards = {card(72, 2, 0, 0), card(73, 0, 2, 0),   card(74, 0, 3, 0),
                card(75, 3, 0, 0), card(76, 4, 100, 0), card(77, 1, 0, 0)};
  const std::array<const char*, 6> big{"P27", "P29", "P28", "P30", "P31", "P28"};
  for (std::uint64_t i = 0; i < big.size(); ++i)
    EXPECT_EQ(view::help(look, story, disc, RewardsView{true, i, 0, 0, 0, 0, 0, false}), big[i]) << i;
  // Index 6 is one past the six viewable cards and gives an empty line.
  EXPECT_EQ(view::help(look, story, disc, RewardsView{true, 6, 0, 0, 0, 0, 0, false}), "");

  // Trophies: held ones read 200 + t, the others 37 + t; slots past 3 read as 3.
  EXPECT_EQ(view::help(look, story, disc, RewardsView{false, 0, 5, 0, 0, 0, 0, false}), "P37");
  // Slot 9 is held to 3, so it reads 37 + 3 = 40.
  EXPECT_EQ(view::help(look, story, disc, RewardsView{false, 0, 5, 0, 0, 0, 9, false}), "P40");
  story.school_trophy = true;
  story.league_complete = true;
  EXPECT_EQ(view::help(look, story, disc, RewardsView{false, 0, 5, 0, 0, 0, 0, false}), "P200");
  EXPECT_EQ(view::help(look, story, disc, RewardsView{false, 0, 5, 0, 0, 0, 1, false}), "P201");
  // The two flags cover slots 0 and 1 only. Slot 2 is still not held and reads 37 + 2 = 39.
  EXPECT_EQ(view::help(look, story, disc, RewardsView{false, 0, 5, 0, 0, 0, 2, false}), "P39");
}

// --- The recipient page ---

class RecipientPage : public testing::Test, protected kovo_game_test::InMatchDrawing {
 protected:
  void SetUp() override {
    // Replacing the whole look also replaces its fonts, so the fonts have to be assigned after
    // this line.
    look = texts();
    look.fonts.assign(3, kovo_game_test::eight_wide_font());
    look.texts["poster.txt"][22] = "WHO GETS THEM";
    look.texts["poster.txt"][23] = "NOBODY CAN";
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  }
  // The texts shown, in drawing order, with their pens' y.
  std::vector<std::pair<std::string, float>> shown(const std::vector<kovo_game::look::Piece>& pieces) const {
    // A piece carries only an image, so its text is found by looking that image up in the label
    // cache. Pieces that are not labels, such as the panel, match nothing and drop out. Adding the
    // label's origin turns the rectangle's top into the pen's y.
    std::vector<std::pair<std::string, float>> out;
    for (const auto& p : pieces)
      for (const auto& [key, drawn] : labels.cache)
        if (drawn.image == p.image) out.emplace_back(key.text, p.rect.min_y + drawn.origin.y);
    return out;
  }
};

TEST_F(RecipientPage, AQuestionAndARowPerBaller) {
  const std::vector<std::string> names{"ANA", "BO"};
  const auto pieces = view::recipient_pieces(look, gm, labels, images, panels, names, 1, 0);
  ASSERT_FALSE(pieces.empty());
  // Asking the panel store for the same box, alpha and ink gives back the image the page used, so
  // the two can be compared. It must be the first piece, or it would cover the texts.
  const auto panel =
      panels.get_inked(view::kRecipientBox, view::kRecipientAlpha, kovo_game::boards::kCommonInk, gm, images);
  EXPECT_EQ(pieces[0].image, panel.image);
  const auto texts = shown(pieces);
  std::vector<std::string> words;
  for (const auto& [text, y] : texts) words.push_back(text);
  EXPECT_NE(std::find(words.begin(), words.end(), "WHO GETS THEM"), words.end());
  // A missing row gives -1, so the comparison below fails with a readable value instead of reading
  // past the end of the list.
  const auto row = [&](const std::string& text) {
    const auto at = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text; });
    return at == texts.end() ? -1.0f : at->second;
  };
  // Rows centred on 170 and 200: 16 high, their tops 8 above.
  EXPECT_FLOAT_EQ(row("1. ANA"), 162.0f);
  EXPECT_FLOAT_EQ(row("2. BO"), 192.0f);
}

TEST_F(RecipientPage, WithoutBallersItSaysSoAndHasNoRows) {
  const auto texts = shown(view::recipient_pieces(look, gm, labels, images, panels, {}, 0, 0));
  std::vector<std::string> words;
  for (const auto& [text, y] : texts) words.push_back(text);
  EXPECT_NE(std::find(words.begin(), words.end(), "NOBODY CAN"), words.end());
  EXPECT_EQ(std::find(words.begin(), words.end(), "WHO GETS THEM"), words.end());
  // Rows are written "1. ANA", so a text containing ". " would be a row.
  for (const auto& w : words) EXPECT_EQ(w.find(". "), std::string::npos) << w;
  // Without the disc's line the question falls back, broken in two lines.
  look.texts["poster.txt"].resize(20);
  const std::vector<std::string> one{"ANA"};
  const auto fallback = shown(view::recipient_pieces(look, gm, labels, images, panels, one, 0, 0));
  std::vector<std::string> lines;
  for (const auto& [text, y] : fallback) lines.push_back(text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Which Created Baller will"), lines.end());
}

}  // namespace
}  // namespace rewards_view_test

// The created-baller panel: the layout's boxes, picture spots and labels drawn with a frame's
// values, the values of the wizard, editor and premade pages, and their questions.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovo_game/pages/baller/panel.hpp"
#include "kovo_game/pages/baller/values.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace kovo_game::cab_view {
namespace cab_panel_test {
namespace {

using kovo_assets::font::Element;
namespace career = kovo_sim::career::story;

// Packs y above x in one 32-bit word. The casts to uint16_t keep negative values in their own
// half, which the box test needs for its size of (-20, -10).
std::uint32_t at(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

Element el(std::int32_t id, std::uint8_t kind, std::map<std::uint16_t, std::uint32_t> props,
           std::uint8_t align = 0) {
  Element e;
  e.id = id;
  e.kind = kind;
  e.align = align;
  e.props = std::move(props);
  return e;
}

struct Kit {
  look::Look look;
  look::Labels labels;
  engine::Assets<engine::Image> images;
  look::ImageHandle plain;
  CabArt art;

  // Adds a new image on each call, so a piece can be traced to its source by handle id whatever
  // its shade.
  look::ImageHandle image(std::uint8_t shade) {
    return images.add(engine::Image::filled(1, 1, shade, 0, 0, 255));
  }
  look::Picture picture(std::uint8_t shade, float w, float h) { return {image(shade), {w, h}}; }

  // The kit starts without bullet art on purpose: several tests compare what is drawn with it and
  // without it.
  Kit() {
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font()};
    plain = image(1);
    for (std::size_t i = 0; i < art.screen_strip.size(); ++i)
      art.screen_strip[i] = picture(static_cast<std::uint8_t>(100 + i), 10, 20);
    art.common_strip[0] = picture(50, 4, 4);
  }

  void with_bullets() {
    look::PanelBullets b;
    for (std::size_t i = 0; i < 4; ++i) b.bullets[i] = image(static_cast<std::uint8_t>(10 + i));
    b.small_size = {6, 6};
    b.large_size = {12, 12};
    b.meter = image(20);
    b.meter_full = image(21);
    for (std::size_t i = 0; i < 7; ++i) b.fills[i] = image(static_cast<std::uint8_t>(30 + i));
    // The fill is 10 narrower than its meter and much lower, so the meter test can tell the two
    // rectangles apart.
    b.meter_size = {80, 30};
    b.fill_size = {70, 8};
    look.panel_bullets = b;
  }

  std::vector<look::Piece> draw(const Elements& layout, const Values& values) {
    return panel_pieces(look, labels, images, art, plain, layout, values);
  }
};

bool same(const look::Piece& p, const look::ImageHandle& h) { return p.image.id() == h.id(); }

std::size_t count_of(const std::vector<look::Piece>& pieces, const look::ImageHandle& h) {
  std::size_t n = 0;
  for (const auto& p : pieces) n += same(p, h) ? 1 : 0;
  return n;
}

TEST(CabPanel, PictureSpotsTakeValuesThenTheirIdThenTheBulletFallback) {
  Kit kit;
  kit.with_bullets();
  // The elements are listed 95, 6, 8, 4, 5 and drawn in reverse, so pieces[0] belongs to element
  // 5. Spot 95 alone passes an alignment, 1 | 4, and is checked for centring.
  const Elements layout{el(95, 3, {{3, at(100, 50)}}, 1 | 4), el(6, 3, {{3, at(10, 10)}}),
                        el(8, 3, {{3, at(20, 20)}}), el(4, 3, {{3, at(30, 30)}}),
                        el(5, 3, {{3, at(40, 40)}})};
  Values v;
  v.frames = {{4, 40}, {5, 3}};  // 40 is past the strip: the bullet by id
  const auto pieces = kit.draw(layout, v);
  // Drawn from the last element to the first: 5, 4, (8 nothing), 6, 95.
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_TRUE(same(pieces[0], kit.art.screen_strip[3]->image));
  // Frame 40 does not exist, so element 4 falls back to the bullet for its id, bullet 0; by the
  // same rule element 6 shows bullet 2. Element 8 has no such bullet and draws nothing until a
  // pictures entry names one.
  EXPECT_TRUE(same(pieces[1], kit.look.panel_bullets->bullets[0]));
  EXPECT_TRUE(same(pieces[2], kit.look.panel_bullets->bullets[2]));
  EXPECT_EQ(pieces[2].rect.max_x - pieces[2].rect.min_x, 12.0f);
  // Spot 95 shows frame 1 of the screen strip, centred on its point.
  EXPECT_TRUE(same(pieces[3], kit.art.screen_strip[1]->image));
  // The frame is 10 by 20 and the point (100, 50), so the corner is (95, 40).
  EXPECT_EQ(pieces[3].rect.min_x, 95.0f);
  EXPECT_EQ(pieces[3].rect.min_y, 40.0f);

  // A pictures entry decides before the frames: a crop, a missing crop's bullet, or nothing.
  kit.art.crops[{6, 2}] = kit.picture(77, 3, 3);
  Values p;
  // Spot 95 gets a frame as well as a crop, to show that the pictures entry wins.
  p.frames = {{95, 0}};
  p.pictures = {{95, PanelPicture::kCrop, 0, 6, 2},
                {6, PanelPicture::kNothing, 0, 0, 0},
                {8, PanelPicture::kBullet, 7, 0, 0}};
  const auto picked = kit.draw(layout, p);
  EXPECT_EQ(count_of(picked, kit.art.crops[{6, 2}].image), 1u);
  EXPECT_EQ(count_of(picked, kit.look.panel_bullets->bullets[3]), 1u);  // bullet 7 draws bullet 3
  // Element 6 would show bullet 2 by its id; kNothing suppresses that fallback too.
  EXPECT_EQ(count_of(picked, kit.look.panel_bullets->bullets[2]), 0u);
}

TEST(CabPanel, HiddenElementsKeepTheirValueTextsAndFixedLabelsFallThrough) {
  Kit kit;
  kit.with_bullets();
  kit.look.texts["common.txt"] = {"ZERO", "ONE", "TWO"};
  const Elements layout{el(30, 4, {{3, at(10, 10)}, {15, 0}, {16, 2}}), el(31, 4, {{3, at(10, 40)}, {15, 1}}),
                        el(32, 4, {{3, at(10, 70)}, {15, 1}})};
  Values v;
  // Hiding 31 removes its fixed label but not its value text. Element 32 is not hidden and still
  // loses its fixed label, because it has a value text.
  v.hidden = {31};
  v.texts = {{31, "VALUE"}, {32, "OTHER"}};
  const auto pieces = kit.draw(layout, v);
  // Element 30's fixed text (property 16: line 2), then the two value texts; 31 and 32 show no
  // fixed text. Labels are their text's width and a margin of 4 on each side.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect.max_x - pieces[0].rect.min_x, 24.0f + 8.0f);  // "TWO"
  EXPECT_EQ(pieces[1].rect.min_y, 40.0f);
  // "VALUE" is five letters of 8 pixels, 40, where the fixed label "ONE" would measure 24, so the
  // width proves which text was drawn.
  EXPECT_EQ(pieces[1].rect.max_x - pieces[1].rect.min_x, 40.0f + 8.0f);  // "VALUE"
  EXPECT_EQ(pieces[2].rect.min_y, 70.0f);

  // Without the bullet art the value texts go; the fixed label stays.
  kit.look.panel_bullets.reset();
  EXPECT_EQ(kit.draw(layout, v).size(), 1u);
}

TEST(CabPanel, MetersShowTheirLevelAndTheTopLevelInFull) {
  Kit kit;
  kit.with_bullets();
  const Elements layout{el(62, 20, {{3, at(100, 200)}}), el(63, 20, {{3, at(100, 250)}}),
                        el(70, 10, {{3, at(300, 200)}})};
  Values v;
  // Level 9 is beyond the seven fills and is held to 6, the top level, which also swaps in the
  // full meter image. Level 0 still draws a fill, fills[0].
  v.meters = {{62, 0}, {63, 9}};
  v.bars = {{70, 3}};
  v.bullets = {{70, 63.0f, 6.0f}};
  const auto pieces = kit.draw(layout, v);
  const auto& b = *kit.look.panel_bullets;
  ASSERT_EQ(pieces.size(), 7u);
  EXPECT_TRUE(same(pieces[0], b.meter));
  EXPECT_TRUE(same(pieces[1], b.fills[0]));
  // The fill starts 2 right of and 17 below the meter's point (100, 200), and its width of 70 ends
  // it at 172.
  EXPECT_EQ(pieces[1].rect.min_x, 102.0f);
  EXPECT_EQ(pieces[1].rect.min_y, 217.0f);
  EXPECT_EQ(pieces[1].rect.max_x, 172.0f);
  EXPECT_TRUE(same(pieces[2], b.meter_full));
  EXPECT_TRUE(same(pieces[3], b.fills[6]));
  // The bullet before the bars, centred at the element plus its offset.
  EXPECT_TRUE(same(pieces[4], b.bullets[3]));
  // The centre is (300 + 63, 200 + 6), or (363, 206); half of the 12-pixel bullet taken off gives
  // (357, 200).
  EXPECT_EQ(pieces[4].rect.min_x, 357.0f);
  EXPECT_EQ(pieces[4].rect.min_y, 200.0f);
  EXPECT_TRUE(same(pieces[5], b.meter));
  EXPECT_TRUE(same(pieces[6], b.fills[3]));

  kit.look.panel_bullets.reset();
  // Meters, bars and bullets all depend on the bullet art, so nothing remains without it.
  EXPECT_TRUE(kit.draw(layout, v).empty());
}

TEST(CabPanel, BoxesShadowsAndRowsFromTheValues) {
  Kit kit;
  // Element 7 has a negative size, so its box extends left and up from (50, 60) to (30, 50).
  const Elements layout{el(7, 2, {{3, at(50, 60)}, {4, at(-20, -10)}}), el(8, 2, {{3, at(0, 0)}}),
                        el(40, 10, {{3, at(100, 100)}}), el(41, 10, {{3, at(100, 130)}}),
                        el(160, 19, {{13, 1}}, 0)};
  Values v;
  // The chip is drawn in half the given colour, rounded down, and opaque despite the alpha of 0:
  // 200 and 101 become 100 and 50.
  v.shadows = {{40, {200, 101, 0, 0}}};
  // The top byte of a free box's colour is its alpha, here 0x50, over black.
  v.boxes = {{{1, 2, 3, 4}, 0x50000000u}};
  v.rows = {{"ROW", 40, 160, true}, {"DIM", 41, 160, false}, {"GONE", 42, 160, false}};
  v.dimmed = {41};
  auto pieces = kit.draw(layout, v);
  // Without bullet art: the box of element 7 (no size for 8), the chip and the free box.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect.min_x, 30.0f);
  EXPECT_EQ(pieces[0].rect.min_y, 50.0f);
  EXPECT_EQ(pieces[0].rect.max_x, 50.0f);
  EXPECT_EQ(pieces[0].rect.max_y, 60.0f);
  EXPECT_EQ(pieces[0].tint, engine::Color::srgb_u8(0, 0, 0, 255));
  EXPECT_EQ(pieces[1].rect.max_x, 119.0f);
  EXPECT_EQ(pieces[1].rect.max_y, 124.0f);
  EXPECT_EQ(pieces[1].tint, engine::Color::srgb_u8(100, 50, 0, 255));
  EXPECT_EQ(pieces[2].tint, engine::Color::srgb_u8(0, 0, 0, 0x50));

  kit.with_bullets();
  pieces = kit.draw(layout, v);
  // The three earlier pieces plus one for each row whose element exists. Row 41 is dimmed but
  // still drawn; row 42 is skipped without an error.
  ASSERT_EQ(pieces.size(), 5u);  // the rows at 40 and 41; 42 has no element
  EXPECT_EQ(pieces[3].rect.min_y, 100.0f);
  EXPECT_EQ(pieces[4].rect.min_y, 130.0f);
}

TEST(CabValues, PointTextsCarryCommasAndAMinus) {
  look::Look look;
  EXPECT_EQ(users::count(0), "0");
  EXPECT_EQ(users::count(999), "999");
  EXPECT_EQ(users::count(1000), "1,000");
  EXPECT_EQ(users::count(4294967295u), "4,294,967,295");
  EXPECT_EQ(dp_words(look, "createplyr.txt", 10, "Total: %1d DP", -1500), "Total: -1,500 DP");
  // The magnitude is capped at the largest 32-bit value and the minus put in front. The lowest
  // int64 is the hard case, as its negation does not fit in an int64.
  EXPECT_EQ(dp_words(look, "createplyr.txt", 10, "%1d", std::numeric_limits<std::int64_t>::min()),
            "-4,294,967,295");
  EXPECT_EQ(dp_words(look, "createplyr.txt", 10, "%1d", 5'000'000'000), "4,294,967,295");
  look.texts["createplyr.txt"] = std::vector<std::string>(11, "x");
  look.texts["createplyr.txt"][10] = "%1d left";
  EXPECT_EQ(dp_words(look, "createplyr.txt", 10, "Total: %1d DP", 1234), "1,234 left");
}

TEST(CabValues, QuestionsAndTheirAnswers) {
  look::Look look;
  const CabAsk buy{CabAsk::Buy{"Cap", 1200}};
  EXPECT_EQ(buy.words(look),
            (std::pair<std::string, float>{"Use 1,200 development points\\n to unlock Cap?", 0.0f}));
  EXPECT_EQ(buy.rows(look), (std::vector<std::string>{"Yes", "No"}));
  const CabAsk poor{CabAsk::CannotAffordItem{"Cap"}};
  EXPECT_EQ(poor.words(look).first, "You do not have enough development points to unlock Cap.");
  EXPECT_EQ(poor.words(look).second, 200.0f);
  EXPECT_EQ(poor.rows(look), (std::vector<std::string>{"Continue"}));
  EXPECT_EQ(CabAsk{CabAsk::CannotAfford{}}.words(look).second, 250.0f);
  look.texts["createplyr_build.txt"] = std::vector<std::string>(16, "");
  look.texts["createplyr_build.txt"][15] = "Back up?";
  EXPECT_EQ(CabAsk{CabAsk::Leave{true}}.words(look).first, "Back up?");
}

TEST(CabValues, PremadePageShowsTheRecord) {
  // The look has no texts, so "Total: 0 DP" comes from the built-in wording.
  look::Look look;
  std::vector<kovo_assets::db::Player> players(3);
  players[2].firstName = "Al";
  players[2].lastName = "Bee";
  // 75 inches is 6 feet and 3 inches, shown as 6'3".
  players[2].heightIn = 75;
  players[2].weightLb = 210;
  players[2].ratings[0] = 95;  // shots
  players[2].ratings[2] = 81;  // dunks
  players[2].ratings[4] = 80;  // power
  players[2].ratings[3] = 0;   // rebounds
  const Values v = premade_values(look, players, 2);
  EXPECT_EQ(v.texts, (std::vector<std::pair<std::uint32_t, std::string>>{
                         {8, "Al"}, {12, "Bee"}, {13, "6'3\""}, {17, "210 lbs"}, {3, "Total: 0 DP"}}));
  ASSERT_EQ(v.meters.size(), 7u);
  // The meters do not follow the order of the ratings array: the first three come from ratings 0,
  // 2 and 4. The step between levels 4 and 5 lies between 80 and 81, which is why those two values
  // were set.
  EXPECT_EQ(v.meters[0], (std::pair<std::uint32_t, std::uint8_t>{62, 5}));
  EXPECT_EQ(v.meters[1].second, 5);
  EXPECT_EQ(v.meters[2].second, 4);
  EXPECT_EQ(v.meters[6], (std::pair<std::uint32_t, std::uint8_t>{68, 0}));
  EXPECT_EQ(v.hidden, (std::vector<std::uint32_t>{4, 5, 160}));
  // Index 3 is one past the last of the three records; the result is default values instead of a
  // read out of range.
  EXPECT_EQ(premade_values(look, players, 3), Values{});
}

// Extreme values on purpose: a weight of 1000 tests the limit on the shown figure, and hair style
// 10 is the last of the build's styles, so its list must scroll.
career::CreatedBaller female_baller() {
  career::CreatedBaller b;
  b.female = true;
  b.build = 4;
  b.height_in = 65;
  b.weight_lb = 1000;
  b.clothing = career::kOutfits[4][0];
  b.hair_style = 10;
  b.facial_hair_style = career::kNoStyle;
  return b;
}

// Builds consecutive ids, 20 apart vertically. Property 33 holds the group and 34 the place within
// it, and wizard_values finds its slots by these.
Elements rows_layout(std::size_t rows, std::uint32_t group, std::uint32_t first_id) {
  Elements out;
  for (std::size_t i = 0; i < rows; ++i)
    out.push_back(
        el(static_cast<std::int32_t>(first_id + i), 10,
           {{3, at(100, static_cast<int>(20 * i))}, {33, group}, {34, static_cast<std::uint32_t>(i)}}));
  return out;
}

TEST(CabValues, AListScrollsToItsCurrentEntry) {
  look::Look look;
  engine::Assets<engine::Image> images;
  portraits::Portraits portraits;
  WizardView view;
  view.baller = female_baller();  // eleven hair styles: twelve entries, style 10 the last
  view.step = 2;
  const Elements layout = rows_layout(8, 20, 300);
  const Values v = wizard_values(look, layout, view, portraits, images);
  ASSERT_EQ(v.rows.size(), 8u);
  // Style 10 is entry 11, as entry 0 means no style. Eight rows of twelve entries then show 4 to
  // 11, with the chosen one in the last row.
  EXPECT_EQ(v.rows.front().at, 300u);
  EXPECT_EQ(v.rows.back().lit, true);
  EXPECT_EQ(v.rows.back().style, 160u);
  EXPECT_EQ(std::count_if(v.rows.begin(), v.rows.end(), [](const PanelRow& r) { return r.lit; }), 1);
  // Element 5 is hidden and 4 is not: the window stands at the end of the list, with entries left
  // only above it.
  EXPECT_NE(std::find(v.hidden.begin(), v.hidden.end(), 5u), v.hidden.end());
  EXPECT_EQ(std::find(v.hidden.begin(), v.hidden.end(), 4u), v.hidden.end());
  // Weight shown at most 999, in both its places.
  EXPECT_NE(std::find(v.texts.begin(), v.texts.end(), std::pair<std::uint32_t, std::string>{17, "999 lbs"}),
            v.texts.end());
  EXPECT_NE(std::find(v.texts.begin(), v.texts.end(), std::pair<std::uint32_t, std::string>{14, "999 lbs"}),
            v.texts.end());
  EXPECT_EQ(v.frames, (std::vector<std::pair<std::uint32_t, std::size_t>>{{92, 10}}));
  // Eight shadow chips for the hair colours.
  EXPECT_TRUE(v.shadows.empty());
  Elements with_chips = layout;
  // Group 44 holds the chips. Nine slots are offered, one more than there are colours, so the
  // count shows that the spare slot stays unused.
  for (const auto& e : rows_layout(9, 44, 400)) with_chips.push_back(e);
  EXPECT_EQ(wizard_values(look, with_chips, view, portraits, images).shadows.size(), 8u);
}

TEST(CabValues, TheEditorsOpenTabComesLast) {
  look::Look look;
  engine::Assets<engine::Image> images;
  portraits::Portraits portraits;
  WizardView view;
  view.baller = female_baller();
  // Setting a section turns the wizard's values into the editor's: frames for all five tabs
  // instead of one, and row style 152 in place of 160.
  view.section = 2;
  view.step = 2;
  const Values v = wizard_values(look, rows_layout(8, 20, 300), view, portraits, images);
  // Spot 92, the open tab, is moved behind 94, and its frame is 10 where the closed tabs have 1 to
  // 4.
  EXPECT_EQ(v.frames, (std::vector<std::pair<std::uint32_t, std::size_t>>{
                          {90, 2}, {91, 3}, {93, 4}, {94, 1}, {92, 10}}));
  EXPECT_EQ(v.rows.front().style, 152u);
}

TEST(CabValues, SkillRowsGroupThreeElementsPerSkill) {
  look::Look look;
  engine::Assets<engine::Image> images;
  portraits::Portraits portraits;
  WizardView view;
  view.baller = female_baller();
  view.baller.skills = {98, 20, 0, 0, 0, 0, 0};
  view.step = 5;
  view.skill_row = 1;
  // A price of {false, 0} means there is nothing more to buy and reads "Max"; {true, 200} reads
  // "200 DP".
  view.skill_prices[0] = {false, 0};
  view.skill_prices[1] = {true, 200};
  // Two skills' groups, listed out of order.
  Elements layout;
  // The ids run backwards, so the result is right only if a group's elements are put in id order
  // before they get their parts: name, bar, price. For skill 0 these are 500, 501 and 502.
  for (std::uint32_t id : {505u, 504u, 503u, 502u, 501u, 500u})
    layout.push_back(
        el(static_cast<std::int32_t>(id), 10, {{3, at(10, 10)}, {33, 20}, {34, id < 503 ? 0u : 1u}}));
  const Values v = wizard_values(look, layout, view, portraits, images);
  // There are seven skills but slots for two, and the others are passed over.
  ASSERT_EQ(v.rows.size(), 4u);
  EXPECT_EQ(v.rows[0], (PanelRow{"Skill", 500, 160, false}));
  EXPECT_EQ(v.rows[1], (PanelRow{"Max", 502, 220, false}));
  EXPECT_EQ(v.rows[2], (PanelRow{"Skill", 503, 160, true}));
  EXPECT_EQ(v.rows[3], (PanelRow{"200 DP", 505, 220, true}));
  // Bars show levels, not raw skills: 98 gives 6 and 20 gives 1. The bullet sits on the bar of the
  // selected row alone.
  EXPECT_EQ(v.bars, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{501, 6}, {504, 1}}));
  EXPECT_EQ(v.bullets, (std::vector<Bullet>{{504, 63.0f, 6.0f}}));
}

TEST(CabValues, BodyStepMarksTheHeightRowAndItsPicture) {
  look::Look look;
  engine::Assets<engine::Image> images;
  portraits::Portraits portraits;
  WizardView view;
  view.baller = female_baller();
  view.baller.height_in = 73;  // row 2 of build 4
  view.step = 0;
  Elements layout = rows_layout(4, 44, 400);
  layout.push_back(el(144, 3, {{3, at(200, 100)}}));
  const Values v = wizard_values(look, layout, view, portraits, images);
  ASSERT_EQ(v.rows.size(), 4u);
  EXPECT_EQ(v.rows[2], (PanelRow{"XL", 402, 220, true}));
  EXPECT_EQ(v.rows[3].text, "XXL");
  ASSERT_EQ(v.boxes.size(), 1u);
  // The box is set off from element 144's point (200, 100) by 5 and 9, and measures 62 by 52.
  EXPECT_EQ(v.boxes[0].rect, (look::Rect{205, 109, 267, 161}));
  for (std::uint32_t id : {103u, 109u, 6u, 7u})
    EXPECT_NE(std::find(v.hidden.begin(), v.hidden.end(), id), v.hidden.end()) << id;
}

TEST(CabValues, IconStepScrollsToTheChosenIcon) {
  look::Look look;
  engine::Assets<engine::Image> images;
  portraits::Portraits portraits;  // no archive: the portraits are skipped
  look.icon_slot = look::IconSlot{images.add(engine::Image::filled(1, 1, 1, 1, 1)),
                                  images.add(engine::Image::filled(1, 1, 2, 2, 2)),
                                  {40, 30}};
  WizardView view;
  view.baller = female_baller();
  view.baller.icon = 9;  // read as 6
  view.step = 8;
  const Elements layout = rows_layout(3, 44, 400);
  Values v = wizard_values(look, layout, view, portraits, images);
  // Icons 4..6 shown: the last slot is the chosen one.
  ASSERT_EQ(v.images.size(), 6u);
  // Each slot gives two images here, so the third slot starts at index 4. Three slots ending at
  // icon 6 show 4, 5 and 6; the chosen one is at full brightness and the others are darkened.
  EXPECT_EQ(v.images[4].brightness, 1.0f);
  EXPECT_EQ(v.images[0].brightness, 159.0f / 255.0f);
  // The slot is 40 by 30, centred on the third row's point, (100, 40).
  EXPECT_EQ(v.images[4].rect, (look::Rect{80, 25, 120, 55}));
  EXPECT_NE(std::find(v.hidden.begin(), v.hidden.end(), 7u), v.hidden.end());
  EXPECT_EQ(std::find(v.hidden.begin(), v.hidden.end(), 6u), v.hidden.end());
  EXPECT_NE(std::find(v.hidden.begin(), v.hidden.end(), 11u), v.hidden.end());
  // From the top with icon 0 chosen: the first shown is 0, its bright slot first.
  view.baller.icon = 0;
  // A scroll position of 2 would leave icon 0 out of view, so the window is moved back to the top.
  // Elements 6 and 7 then trade places: 6 is hidden with nothing above, 7 shows with icons below.
  view.icon_top = 2;
  v = wizard_values(look, layout, view, portraits, images);
  EXPECT_EQ(v.images[0].brightness, 1.0f);
  EXPECT_NE(std::find(v.hidden.begin(), v.hidden.end(), 6u), v.hidden.end());
  EXPECT_EQ(std::find(v.hidden.begin(), v.hidden.end(), 7u), v.hidden.end());
}

}  // namespace
}  // namespace cab_panel_test
}  // namespace kovo_game::cab_view

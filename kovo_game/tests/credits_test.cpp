// The credits roll: the container and its rows, the timeline of steps, and the page's closing.
#include "kovo_game/menu/flows/credits.hpp"

#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/bytes/member.hpp"
#include "testkit/disc/locale_writer.hpp"

#include <gtest/gtest.h>

namespace credits_test {
namespace {

using kovo_game::credits::Roll;
using kovo_game::credits::Row;

std::vector<std::uint8_t> utf16(std::u16string_view text, bool mark = true) {
  std::vector<std::uint8_t> out;
  if (mark) out.insert(out.end(), {0xFF, 0xFE});
  for (char16_t c : text)
    out.insert(out.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  return out;
}

TEST(CreditsRows, CellsStylesAndEmptyLines) {
  const auto rows = kovo_game::credits::rows(utf16(u"/T\tPeople  \r\n\n/L Lead\tAda\t/\r\nLast\n \r"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Row{{"", "People"}, 'T'}));
  EXPECT_EQ(rows[1], (Row{{""}, 0}));  // an empty line keeps one empty cell
  EXPECT_EQ(rows[2], (Row{{"Lead", "Ada", "/"}, 'L'}));
  EXPECT_EQ(rows[3], (Row{{"Last"}, 0}));
  // No mark, an odd last byte and a lone surrogate.
  auto odd = utf16(u"A\xD800z", false);
  odd.push_back(0x41);
  const auto bad = kovo_game::credits::rows(odd);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].cells[0], "A\xEF\xBF\xBDz");
}

TEST(CreditsRows, TheFlagByteChoosesTheEntryAndFaultsGiveNone) {
  const auto file =
      kovo_testkit::c0fb_container({{"a", utf16(u"zero")}, {"b", utf16(u"one")}, {"c", utf16(u"two")}});
  EXPECT_EQ(kovo_game::credits::rows_of(file, 1).at(0).cells[0], "zero");
  EXPECT_EQ(kovo_game::credits::rows_of(file, 4).at(0).cells[0], "two");
  EXPECT_TRUE(kovo_game::credits::rows_of(std::span(file).first(5), 1).empty());  // short file
  auto cut_name = file;
  cut_name.resize(6 + 6 + 1);  // the first name has no end
  EXPECT_TRUE(kovo_game::credits::rows_of(cut_name, 1).empty());
  auto past = file;
  past[6 + 6 + 2 + 3] = 0xFF;  // the second entry's size runs past the end
  EXPECT_TRUE(kovo_game::credits::rows_of(past, 1).empty());
  const auto two = kovo_testkit::c0fb_container({{"a", utf16(u"zero")}});
  EXPECT_TRUE(kovo_game::credits::rows_of(two, 0).empty());  // no entry 2
}

TEST(CreditsRoll, PausesFadesPlacesTheHeadingAndRises) {
  const kovo_game::look::Look look;  // no fonts: every line is 20 high
  Roll roll;
  roll.rows = {Row{{"a"}, 0}, Row{{"b", "c"}, 'T'}};
  for (int i = 0; i < 18; ++i) roll.step(look);
  EXPECT_EQ(roll.fade, 0);
  for (int i = 0; i < 42; ++i) roll.step(look);
  EXPECT_EQ(roll.fade, 252);
  roll.step(look);
  EXPECT_EQ(roll.fade, 255);
  EXPECT_FALSE(roll.started);
  roll.step(look);  // step 62: the heading
  ASSERT_EQ(roll.lines.size(), 1u);
  EXPECT_EQ(roll.lines[0].y, 530.0f);
  EXPECT_EQ(roll.lines[0].style, kovo_game::credits::kHeading);
  roll.step(look);
  EXPECT_FLOAT_EQ(roll.lines[0].y, 529.2f);
  EXPECT_EQ(roll.lines[0].alpha, 0);
  // Rows follow once the last line's foot (y + 1.6 x 20) is above 430.
  while (roll.lines.size() == 1) roll.step(look);
  ASSERT_EQ(roll.lines.size(), 2u);
  EXPECT_LT(roll.lines[0].y + 32.0f, 430.0f);
  EXPECT_FLOAT_EQ(roll.lines[1].y, roll.lines[0].y + 32.0f);
  while (roll.lines.size() == 2) roll.step(look);
  ASSERT_EQ(roll.lines.size(), 4u);
  EXPECT_EQ(roll.lines[2].y, roll.lines[3].y);  // one line per cell, side by side
  EXPECT_EQ(roll.lines[3].column, 2u);
  // Fully opaque 100 units inside, rounded: 0.9999 x 256 = 255.97 gives 256, kept at 255.
  while (roll.lines[0].y > 200.0f) roll.step(look);
  EXPECT_EQ(roll.lines[0].alpha, 255);
  std::uint64_t guard = 0;
  while (!roll.finished && ++guard < 5000) roll.step(look);
  EXPECT_TRUE(roll.finished);
  EXPECT_TRUE(roll.lines.empty());
  EXPECT_EQ(roll.next_row, 2u);
}

TEST(CreditsRoll, AlphaRoundsHalvesAwayFromZero) {
  const kovo_game::look::Look look;
  Roll roll;
  roll.started = true;
  roll.fade = 255;
  roll.ticks = 100;
  // At y 60.8 - 0.8 = 60: (60 - 50) / 50 x 256 = 51.2 gives 51; at y 50.5 + ... a half.
  roll.lines.push_back({std::nullopt, 1, 60.8f, 20.0f, kovo_game::credits::kHeading, 0});
  roll.step(look);
  EXPECT_EQ(roll.lines[0].alpha, 51);
}

}  // namespace
}  // namespace credits_test

namespace credits_test {
namespace {

using kovo_game::menu::Entry;
using kovo_game::menu::Page;
using kovo_game::menu::PageKind;

struct CreditsApp {
  engine::App app;
  explicit CreditsApp(kovo_game::menu::Stack stack) {
    kovo_game_test::core_app(app, 0.5);
    kovo_game::menu::Menus menus;
    menus.stack = std::move(stack);
    app.insert_resource(std::move(menus));
    app.insert_resource(kovo_game::look::Look{});
    app.add_systems(engine::Update, kovo_game::credits::run);
  }
  kovo_game::menu::Menus& menus() { return app.world().resource_mut<kovo_game::menu::Menus>(); }
};

TEST(CreditsRun, StepsByTheRealClockAndClosesTheCreditsPages) {
  CreditsApp a({Entry{Page(PageKind::Title)}, Entry{Page(PageKind::Credits)}, Entry{Page::credits_roll(1)}});
  a.app.update();
  ASSERT_TRUE(a.menus().credits);
  EXPECT_TRUE(a.menus().credits->rows.empty());  // no disc: an empty roll
  EXPECT_EQ(a.menus().credits->variant, 1);
  const std::uint64_t before = a.menus().credits->ticks;
  a.app.update();  // half a second: thirty steps in one frame
  EXPECT_EQ(a.menus().credits->ticks - before, 30u);
  // Another flag byte starts the roll again.
  a.menus().stack.back().page = Page::credits_roll(2);
  a.app.update();
  EXPECT_EQ(a.menus().credits->ticks, 0u);
  EXPECT_EQ(a.menus().credits->variant, 2);
  for (int i = 0; i < 40 && a.menus().credits; ++i) a.app.update();
  EXPECT_FALSE(a.menus().credits);
  ASSERT_EQ(a.menus().stack.size(), 1u);
  EXPECT_EQ(a.menus().stack[0].page, Page(PageKind::Title));

  // A stack of the credits page alone keeps it; leaving the page drops the roll.
  CreditsApp lone({Entry{Page::credits_roll(1)}});
  for (int i = 0; i < 40; ++i) lone.app.update();
  EXPECT_EQ(lone.menus().stack.size(), 1u);
  lone.menus().stack[0].page = Page(PageKind::Title);
  lone.app.update();
  EXPECT_FALSE(lone.menus().credits);
}

}  // namespace
}  // namespace credits_test

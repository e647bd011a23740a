#include <vector>

#include "kovo_game/menu/draw_pages.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kovo_game::menu;

TEST(MenuPageBlocks, RatingsBecomeTenPipBars) {
  struct Case {
    std::int16_t rating;
    std::uint8_t level;
  };
  for (const Case c : {Case{94, 9}, Case{95, 10}, Case{-3, 0}, Case{0, 0}, Case{4, 0}, Case{5, 1},
                       Case{99, 10}, Case{250, 10}})
    EXPECT_EQ(bar_level(c.rating), c.level) << c.rating;
}

TEST(MenuPageBlocks, TheCrewMemberUnderTheCursorGivesTheSevenSkills) {
  auto disc = kovo_game_test::empty_disc();
  kovo_assets::db::Player p;
  p.ratings = {10, 0, 20, 30, 40, 50, 60, 70, 0, 0, 0};
  disc.players = {kovo_assets::db::Player{}, p};
  kovo_game::story::Story story;
  story.crew = {1, 7};
  const auto bars = crew_bars(story, disc, nullptr, 0);
  ASSERT_EQ(bars.size(), 7u);
  const std::vector<std::pair<std::string, std::uint8_t>> want{{"Shots", 1},   {"Dunks", 2},  {"Power", 4},
                                                               {"Blocks", 5},  {"Steals", 6}, {"Handles", 7},
                                                               {"Rebounds", 3}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bars[i].label, want[i].first);
    EXPECT_EQ(bars[i].level, want[i].second) << want[i].first;
  }
  EXPECT_TRUE(crew_bars(story, disc, nullptr, 1).empty());  // player 7 is past the table
  EXPECT_TRUE(crew_bars(story, disc, nullptr, 2).empty());  // past the crew
  kovo_game::look::Look look;
  look.texts["common.txt"] = std::vector<std::string>(12, "");
  look.texts["common.txt"][10] = "SHOOTING";
  EXPECT_EQ(crew_bars(story, disc, &look, 0)[0].label, "SHOOTING");
}

kovo_assets::font::Element row_node(std::uint32_t number, std::uint16_t x, std::uint16_t y) {
  kovo_assets::font::Element e;
  e.kind = 10;
  e.props[33] = 55;
  e.props[34] = number;
  e.props[3] = static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16;
  return e;
}

TEST(MenuPageBlocks, OptionsShowEightRowsFromTheScroll) {
  kovo_game::look::Look look;
  kovo_assets::font::Layout layout;
  layout.class_ = 40;
  // Sixteen row nodes, listed out of order: their numbers set the pairs.
  for (std::uint32_t n = 16; n-- > 0;)
    layout.elements.push_back(row_node(n, static_cast<std::uint16_t>(n % 2 == 0 ? 100 : 400),
                                       static_cast<std::uint16_t>(100 + 30 * (n / 2))));
  look.layouts.push_back(layout);
  const auto rows = option_rows(look, 7);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.front().row, 7u);
  EXPECT_EQ(rows.back().row, 14u);
  EXPECT_EQ(rows.front().label.x, 100);
  EXPECT_EQ(rows.front().value.x, 400);
  EXPECT_EQ(rows.front().label.y, 100);
  EXPECT_EQ(rows[1].label.y, 130);
  EXPECT_EQ(option_rows(look, 0).size(), 8u);
  EXPECT_EQ(option_rows(look, 12).size(), 3u);  // rows 12 to 14
  EXPECT_TRUE(option_rows(look, 15).empty());
  look.layouts[0].elements.resize(5);  // two whole pairs left
  EXPECT_EQ(option_rows(look, 0).size(), 2u);
}

TEST(MenuPageBlocks, TheHighlightPulses) {
  EXPECT_EQ(highlight(0) >> 24, 255u);
  EXPECT_EQ(highlight(26) >> 24, 125u);
  EXPECT_EQ(highlight(27) >> 24, 130u);
  EXPECT_EQ(highlight(52) >> 24, 255u);
  EXPECT_EQ(highlight(0) & 0xFFFFFFu, 0x00ACFBu);
}

}  // namespace

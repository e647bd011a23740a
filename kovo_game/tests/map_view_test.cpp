// The career map's rows and the city page's cursor steps over the city table.
#include "kovo_game/map_view.hpp"

#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace map_view = kovo_game::map_view;

TEST(CityTable, EveryEventSitsInExactlyOneSlot) {
  std::vector<int> seen(17, 0);
  for (std::size_t city = 0; city < 6; ++city)
    for (const auto& [left, right] : map_view::rows(city)) {
      ASSERT_TRUE(left);
      ++seen[*left];
      if (right) ++seen[*right];
    }
  EXPECT_EQ(seen, std::vector<int>(17, 1));
  EXPECT_EQ(map_view::rows(0).size(), 5u);
  EXPECT_TRUE(map_view::rows(6).empty());
}

TEST(MapRows, AFreshCareerOpensOnlyNewYork) {
  kovo_game::story::Story story;
  EXPECT_TRUE(map_view::row_available(story, 0));
  for (std::size_t row = 1; row < 8; ++row) EXPECT_FALSE(map_view::row_available(story, row)) << row;
  // Philly's first event opens at 9 points; its row is 2 (row 1 is Chicago).
  story.event_points[0] = 9;
  EXPECT_TRUE(map_view::row_available(story, 2));
  EXPECT_FALSE(map_view::row_available(story, 1));
}

struct CityStep
    : testing::TestWithParam<std::tuple<std::size_t, std::size_t, int, int, std::optional<std::size_t>>> {};

TEST_P(CityStep, MovesOverTheRowsAndColumns) {
  const auto& [city, index, dx, dy, expected] = GetParam();
  EXPECT_EQ(map_view::city_step(city, index, dx, dy), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CityStep,
    testing::Values(std::make_tuple(0, 1, 1, 0, 2),               // event 2 to event 12 on its right
                    std::make_tuple(0, 2, 0, 1, 3),               // down into event 4's row alone
                    std::make_tuple(0, 0, 0, -1, 0),              // held at the top
                    std::make_tuple(0, 6, 1, 1, 6),               // held at the bottom right
                    std::make_tuple(0, 5, 1, 0, 6),               // event 9 to event 10
                    std::make_tuple(0, 6, -1, 0, 5),              // and back
                    std::make_tuple(0, 2, 0, -1, 0),              // up from a right slot into a one-event row
                    std::make_tuple(0, 4, 1, 1, 6),               // down and right together
                    std::make_tuple(1, 0, 1, 0, 1),               // Philly: event 1 to event 11
                    std::make_tuple(1, 2, 0, 0, std::nullopt),    // past Philly's two events
                    std::make_tuple(6, 0, 0, 0, std::nullopt)));  // no such city

}  // namespace

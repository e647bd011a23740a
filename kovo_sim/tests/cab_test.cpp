#include "kovo_sim/career/cab.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::cab {
namespace cab_test {
namespace {

// Every row of the outfit table, bought outright with nothing owned, with the row and its colour
// owned, and with only one of the two owned bits.
TEST(OutfitCost, EveryRowByOwnedBits) {
  const std::array<std::int32_t, 9> prices{50, 50, 50, 100, 100, 150, 150, 200, 250};  // row 0 bought: 50
  for (std::uint32_t row = 0; row < 9; ++row) {
    for (std::uint32_t variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", variant " << variant);
      const std::uint32_t row_bit = 1u << row;
      const std::uint32_t colour_bit = 1u << (3 * row + variant);
      EXPECT_EQ(outfit_cost(row, variant, false, 0, {0, 0, 0}), prices[row]);
      EXPECT_EQ(outfit_cost(row, variant, false, 0, {row_bit, colour_bit, 0}), 0);
      EXPECT_EQ(outfit_cost(row, variant, false, 0, {row_bit, 0, 0}), prices[row]);
      EXPECT_EQ(outfit_cost(row, variant, false, 0, {0, colour_bit, 0}), prices[row]);
      // Another colour of the same row owned does not make this one free.
      const std::uint32_t other = 1u << (3 * row + (variant + 1) % 3);
      EXPECT_EQ(outfit_cost(row, variant, false, 0, {row_bit, other, 0}), prices[row]);
    }
  }
}

TEST(OutfitCost, RowsPastTheTableAndVariantsPastThreeAreNeverOwned) {
  const Wardrobe all{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(outfit_cost(12, 0, false, 0, {}), 250);
  EXPECT_EQ(outfit_cost(12, 0, false, 0, all), 250);
  EXPECT_EQ(outfit_cost(3, 3, false, 0, all), 100);
  EXPECT_EQ(outfit_cost(3, 2, false, 0, all), 0);
}

TEST(OutfitCost, DifferenceModeChargesTheChange) {
  EXPECT_EQ(outfit_cost(8, 0, true, 7, {}), 50);
  EXPECT_EQ(outfit_cost(7, 0, true, 8, {}), -50);
  EXPECT_EQ(outfit_cost(1, 0, true, 0, {}), 50);  // row 0 is worth 0 in a difference
  EXPECT_EQ(outfit_cost(0, 0, true, 12, {}), -250);
  const Wardrobe all{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(outfit_cost(5, 0, true, 3, all), 50);  // ownership does not enter a difference
}

TEST(ShoeCost, EveryChoiceMapsToItsRowAndPrice) {
  const std::array<std::uint32_t, 21> rows{0,  1,  10, 2,  3,  4,  5,  6,  7,  8, 9,
                                           11, 12, 13, 14, 15, 17, 16, 18, 19, 0};
  const std::array<std::int32_t, 20> prices{0,  25, 25, 25, 25,  50,  50,  50,  50,  50,
                                            75, 75, 75, 75, 100, 100, 100, 125, 125, 125};
  for (std::uint32_t choice = 0; choice <= 20; ++choice) {
    SCOPED_TRACE(testing::Message() << "choice " << choice);
    const auto c = static_cast<std::uint8_t>(choice);
    const std::uint32_t row = rows[choice];
    EXPECT_EQ(shoe_row(c), row);
    EXPECT_EQ(shoe_cost(c, {}), prices[row]);
    EXPECT_EQ(shoe_cost(c, {0, 0, 1u << row}), 0);
    EXPECT_EQ(shoe_cost(c, {0xFFFFFFFF, 0xFFFFFFFF, ~(1u << row)}), prices[row]);
  }
  EXPECT_EQ(shoe_row(255), 0u);
  EXPECT_EQ(shoe_cost(255, {}), 0);
}

}  // namespace
}  // namespace cab_test
}  // namespace kovo_sim::career::cab

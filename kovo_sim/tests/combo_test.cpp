#include "kovo_sim/body/combo.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace kovo_sim::body::combo {
namespace combo_test {
namespace {

// A play for the chain: kind, grade, tick, points (-1 default) and its length in ticks.
struct Play {
  std::int32_t kind = 0;
  std::int32_t extra = -1;
  std::uint32_t tick = 0;
  std::int32_t points = -1;
  std::int32_t span = 0;
};

// A chain whose newest slots hold the plays, oldest first.
Chain chain_of(const std::vector<Play>& plays) {
  Chain c;
  std::size_t s = 6 - plays.size();
  for (const Play& p : plays) c.slots[s++] = Slot{p.kind, p.extra, p.tick, p.points, p.span};
  return c;
}

TEST(ComboTables, PatternsByGroupAndLength) {
  EXPECT_EQ(kPatterns[2], (Pattern{-1, -1, -2, -2, -2, 0}));
  EXPECT_EQ(kPatterns[47], (Pattern{-1, -1, 19, 19, 19, 20}));
  EXPECT_EQ(kPatterns[40], (Pattern{19, 19, 19, 19, 19, 19}));
  EXPECT_EQ(kPatterns[39], (Pattern{-1, -1, -1, -1, -2, 7}));
  const std::int8_t finals[] = {0, 1, 2, 3, 4, 5, 6, 7, 19, 20, 21};
  for (std::size_t p = 0; p < kPatternCount; ++p) {
    EXPECT_EQ(kPatterns[p][5], finals[p / 5]) << p;
    for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(kPatterns[p][s] == kFree, s < p % 5) << p << " slot " << s;
  }
}

TEST(ComboTables, WeightsByRowAndColumnAndOutsideTheTable) {
  struct Case {
    std::int32_t kind, value, column;
    float weight;
  };
  const Case cases[] = {
      {0, 2, 0, 1.25f},                        // a grade-2 dunk reads row 24
      {0, 0, 4, 2.5f},                         // row 22
      {0, 4, 1, 2.0f},                         // row 26
      {1, 1, 3, 3.0f},                         // row 46
      {7, 2, 2, 1.2f},                         // row 41
      {7, 5, 4, 1.25f},                        // row 44
      {10, 4, 4, 0.9f},                        // row 31
      {10, 0, 0, 0.1f},                        // row 27
      {11, 3, 0, 1.5f},                        // row 35
      {17, 1, 0, 1.25f},                       // row 38
      {17, -1, 0, 1.75f},                      // row 36
      {12, -1, 2, 2.0f},                       // the kind's own row
      {8, 99, 4, 3.0f},                        // the grade only moves six kinds
      {19, -1, 0, 1.25f}, {10, -1, 0, 1.75f},  // an ungraded trick: row 26
      {0, 25, 0, 0.0f},                        // row 47: past the table
      {0, -23, 0, 0.0f},                       // row -1: before it
      {0, -22, 0, -1.0f},                      // row 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weight(5 * weight_row(c.kind, c.value) + c.column), c.weight)
        << "kind " << c.kind << " value " << c.value << " column " << c.column;
  }
  EXPECT_EQ(weight(234), 3.5f);
  EXPECT_EQ(weight(235), 0.0f);
  EXPECT_EQ(weight(-1), 0.0f);
  EXPECT_EQ(weight(std::numeric_limits<std::int64_t>::min()), 0.0f);
}

TEST(ComboTables, DefaultPointsOfBothNumberings) {
  EXPECT_EQ(default_points(0), 1500);
  EXPECT_EQ(default_points(6), 25000);
  EXPECT_EQ(default_points(21), 3000);
  EXPECT_EQ(default_points(22), -1);
  EXPECT_EQ(default_points(-1), -1);
  EXPECT_EQ(kTrickPoints[9], 25000);
  EXPECT_EQ(kTrickPoints[14], 25000);
  EXPECT_EQ(kTrickPoints[19], 0);
}

TEST(ComboEvaluate, TrickThenGradeTwoDunkPaysPatternFour) {
  Chain c = chain_of({{8, -1, 100}, {0, 2, 130, 3000}});
  const auto found = c.evaluate(131, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (Combo{4, 0, 100, 4687}));  // 1.25 x 3000 + 1.25 x 750
  EXPECT_EQ(c.pattern, 4);
  EXPECT_EQ(c.first_tick, 100);
  EXPECT_EQ(c.bonus, 4687);
}

TEST(ComboEvaluate, AlternatingSmallPlaysLowerTheColumn) {
  // 9, 10, 9, 10, 9 then a dunk: four adjacent pairs of small plays, so column 4 - 4 = 0.
  const Chain c = chain_of({{9, -1, 10}, {10, 0, 20}, {9, -1, 30}, {10, 0, 40}, {9, -1, 50}, {0, 0, 60}});
  const auto found = c.evaluate_block(61, 0, 5);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pattern, 0u);
  EXPECT_EQ(found->column, 0);
  EXPECT_EQ(found->start_tick, 10);
  // Newest first: 0.75 x 1500 + 1.25 x 250 + 0.1 x 500 + 1.25 x 250 + 0.1 x 500 + 1.25 x 250.
  const float sum = 0.75f * 1500 + 1.25f * 250 + 0.1f * 500 + 1.25f * 250 + 0.1f * 500 + 1.25f * 250;
  EXPECT_EQ(found->points, static_cast<std::int32_t>(sum));
  // Without the small plays alternating, the same six plays take column 4.
  const Chain plain = chain_of({{8, -1, 10}, {8, -1, 20}, {8, -1, 30}, {8, -1, 40}, {8, -1, 50}, {0, 0, 60}});
  EXPECT_EQ(plain.evaluate_block(61, 0, 5)->column, 4);
}

TEST(ComboEvaluate, StealAfterBlocksNeedsBlocksBeforeIt) {
  Chain c = chain_of({{3, -1, 10}, {19, -1, 20}, {19, -1, 30}, {20, -1, 40}});
  const auto found = c.evaluate(41, 20);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pattern, 48u);
  EXPECT_EQ(found->column, 1);
  EXPECT_EQ(found->start_tick, 20);
  // 1.5 x 1000 + 1.5 x 2500 + 1.5 x 2500
  EXPECT_EQ(found->points, 9000);
  // A block after a lay-up matches no block pattern.
  EXPECT_FALSE(chain_of({{2, -1, 10}, {19, -1, 20}}).evaluate_block(21, 40, 5));
}

TEST(ComboEvaluate, PlaysLinkWithinTheGap) {
  struct Case {
    std::uint32_t layup_tick;
    std::int32_t now;
    bool combo;
  };
  const Case cases[] = {
      {200, 201, true},   // a trick at 100 that lasted 30 ticks: gap 70
      {251, 252, false},  // gap 121
      {250, 251, true},   // gap 120
      {200, 320, true},   // the lay-up ended 120 ticks ago
      {200, 321, false},  // 121 ticks ago
  };
  for (const Case& k : cases) {
    Chain c = chain_of({{11, 2, 100, -1, 30}, {2, -1, k.layup_tick}});
    const auto found = c.evaluate(k.now, 2);
    EXPECT_EQ(found.has_value(), k.combo) << "lay-up at " << k.layup_tick << ", now " << k.now;
    if (found) {
      EXPECT_EQ(found->pattern, 14u);
    }
  }
}

TEST(ComboEvaluate, LinkingSumsTicksAndLengthsWithoutWrapping) {
  // A play that lasts the longest i32 span still counts as just ended: in 32 bits its end would
  // wrap below now and the chain would drop it.
  Chain c = chain_of({{8, -1, 100, -1, std::numeric_limits<std::int32_t>::max()}, {0, 0, 110}});
  ASSERT_TRUE(c.evaluate(111, 0));
  EXPECT_EQ(c.pattern, 4);
  // Ticks past the i32 range link by their distance; the start tick wraps into the i32 word.
  const Chain late = chain_of({{8, -1, 0x80000000u}, {0, 0, 0x80000010u}});
  const auto found = late.evaluate_block(std::numeric_limits<std::int32_t>::max(), 0, 5);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->start_tick, std::numeric_limits<std::int32_t>::min());
}

TEST(ComboEvaluate, LoneOrUnlinkedPlaysLeaveTheLastCombo) {
  Chain c = chain_of({{0, 0, 50}});
  c.pattern = 13;
  c.first_tick = 7;
  c.bonus = 900;
  const Chain before = c;
  EXPECT_FALSE(c.evaluate(51, 0));
  EXPECT_EQ(c, before);
  // A trick is not a final kind: nothing is evaluated.
  Chain trick = chain_of({{8, -1, 10}, {11, 1, 20}});
  EXPECT_FALSE(trick.evaluate(21, 11));
  EXPECT_FALSE(trick.evaluate(21, 99));
  EXPECT_EQ(trick.pattern, -1);
  // The newest play's kind decides the group, not the kind asked for.
  EXPECT_FALSE(chain_of({{8, -1, 10}, {2, -1, 20}}).evaluate_block(21, 0, 5));
  EXPECT_FALSE(Chain{}.evaluate_block(1, 0, 55));
  EXPECT_FALSE(chain_of({{8, -1, 10}, {0, 0, 20}}).evaluate_block(21, 55, 5));
}

TEST(ComboEvaluate, LongestFittingPatternAndOlderEmptySlots) {
  // Three linked plays after an old one: the dunk matches the four-long pattern 2 only when the
  // old one links.
  Chain linked = chain_of({{8, -1, 10}, {8, -1, 20}, {9, -1, 30}, {0, 1, 40}});
  EXPECT_EQ(linked.evaluate_block(41, 0, 5)->pattern, 2u);
  Chain broken = chain_of({{8, -1, 10}, {8, -1, 200}, {9, -1, 210}, {0, 1, 220}});
  EXPECT_EQ(broken.evaluate_block(221, 0, 5)->pattern, 3u);
}

TEST(ComboEvaluate, PointsSaturateAtTheIntegerLimits) {
  const Chain high =
      chain_of({{6, -1, 10, std::numeric_limits<std::int32_t>::max()}, {6, -1, 20, 2000000000}});
  EXPECT_EQ(high.evaluate_block(21, 30, 5)->points, std::numeric_limits<std::int32_t>::max());
  // Kind 7 at grade -39 reads row 0, whose weights are -1.
  const Chain low = chain_of({{7, -39, 10, 2000000000}, {7, -39, 20, 2000000000}});
  EXPECT_EQ(low.evaluate_block(21, 35, 5)->points, std::numeric_limits<std::int32_t>::min());
}

TEST(ComboChain, DepthCountsFilledSlots) {
  EXPECT_EQ(Chain{}.depth(), 0u);
  EXPECT_EQ(chain_of({{0, 0, 1}, {21, 0, 2}, {5, 0, 3}}).depth(), 3u);
  Chain c = chain_of({{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}});
  EXPECT_EQ(c.depth(), 6u);
  c.slots[2].kind = -1;
  EXPECT_EQ(c.depth(), 5u);
}

}  // namespace
}  // namespace combo_test
}  // namespace kovo_sim::body::combo

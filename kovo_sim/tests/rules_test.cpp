/*
 * Checks how Rules::from_setup turns a game type, a clock option, a target and a packed 64-bit
 * start value into a rule set. Two tables hold the expected results per type and per clock option,
 * and one test runs every pairing of them with two targets. The remaining tests pin one ordinary
 * setup and the largest possible inputs.
 */
#include "kovo_sim/rules/rules.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::rules {
namespace rules_test {
namespace {

// The goal column also decides which start pair is filled and how goal_detail is derived, as the
// switch in the test below shows.
struct TypeRow {
  std::uint8_t goal;
  std::array<std::uint8_t, 4> flags;
  std::uint8_t mode;
};

// Game types 0..7; 8 and 9 must play as 7.
const std::array<TypeRow, 10> kTypes{{
    {0, {0, 1, 1, 1}, 0},
    {1, {0, 1, 1, 1}, 0},
    {0, {1, 1, 1, 1}, 0},
    {0, {0, 1, 1, 0}, 0},
    {0, {0, 1, 1, 1}, 1},
    {0, {0, 1, 1, 1}, 2},
    {2, {0, 1, 1, 1}, 0},
    {0, {0, 0, 0, 1}, 0},
    {0, {0, 0, 0, 1}, 0},
    {0, {0, 0, 0, 1}, 0},
}};

struct ClockRow {
  std::uint32_t on;
  float seconds;
};
// Clock options 0..3; 4 and 5 must play as 3.
const std::array<ClockRow, 6> kClocks{
    {{0, 0.0f}, {1, 12.0f}, {1, 24.0f}, {1, 48.0f}, {1, 48.0f}, {1, 48.0f}}};

TEST(RulesFromSetup, EveryGameTypeAndClockOption) {
  Rules base;
  base.setup_word = 0x01020304;
  base.setup_byte = 7;
  base.difficulty = Difficulty::Hard;
  base.goal = 2;  // nothing else of the base survives
  base.target = 99;
  base.margin = 9;
  base.start_a = {5, 5};
  // The high half comes first in the result: this value unpacks to {103, 4}.
  const std::uint64_t start = (std::uint64_t{103} << 32) | 4;

  for (std::uint32_t type = 0; type < kTypes.size(); ++type) {
    for (std::uint32_t clock = 0; clock < kClocks.size(); ++clock) {
      // A target of 1 is tried because it changes goal_detail for goal 2.
      for (const std::int32_t target : {1, 21}) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", clock " << clock << ", target " << target);
        const Rules r = Rules::from_setup(type, clock, target, start, base);
        const TypeRow& t = kTypes[type];
        EXPECT_EQ(r.shot_clock_on, kClocks[clock].on);
        EXPECT_EQ(r.shot_clock_seconds, kClocks[clock].seconds);
        EXPECT_EQ(r.goal, t.goal);
        EXPECT_EQ(r.game_flags, t.flags);
        EXPECT_EQ(r.game_mode, t.mode);
        EXPECT_EQ(r.margin, 2u);
        EXPECT_EQ(r.target, target);
        EXPECT_EQ(r.setup_word, 0x01020304u);
        EXPECT_EQ(r.setup_byte, 7);
        EXPECT_EQ(r.difficulty, Difficulty::Hard);
        const std::array<std::uint32_t, 2> halves{103, 4};
        const std::array<std::uint32_t, 2> zero{};
        switch (t.goal) {
          case 0:
            EXPECT_EQ(r.start_a, halves);
            EXPECT_EQ(r.start_b, zero);
            // For goal 0 the detail is the clamped clock option, so options 4 and 5 both give 3.
            EXPECT_EQ(r.goal_detail, std::min<std::uint32_t>(clock, 3));
            break;
          case 1:
            EXPECT_EQ(r.start_a, zero);
            EXPECT_EQ(r.start_b, halves);
            EXPECT_EQ(r.goal_detail, 1);
            break;
          // Goal 2, which only type 6 has here.
          default:
            EXPECT_EQ(r.start_a, halves);
            EXPECT_EQ(r.start_b, zero);
            EXPECT_EQ(r.goal_detail, target == 1 ? 2 : 1);
        }
      }
    }
  }
}

TEST(RulesFromSetup, StandardMatchWithTwentyFourSecondClock) {
  const Rules r = Rules::from_setup(0, 2, 21, 0, Rules{});
  EXPECT_EQ(r.shot_clock_on, 1u);
  EXPECT_EQ(r.shot_clock_seconds, 24.0f);
  EXPECT_EQ(r.goal, 0);
  EXPECT_EQ(r.goal_detail, 2);
  EXPECT_EQ(r.target, 21);
  EXPECT_EQ(r.margin, 2u);
  EXPECT_EQ(r.game_flags, (std::array<std::uint8_t, 4>{0, 1, 1, 1}));
  EXPECT_EQ(r.game_mode, 0);
}

// Comparing whole rule sets shows that out-of-range values act as the last type, 7, and the last
// clock option, 3, in every compared field.
TEST(RulesFromSetup, HugeTypeAndOptionSaturate) {
  EXPECT_EQ(Rules::from_setup(0xFFFFFFFF, 0xFFFFFFFF, 5, 0, Rules{}), Rules::from_setup(7, 3, 5, 0, Rules{}));
}

}  // namespace
}  // namespace rules_test
}  // namespace kovo_sim::rules

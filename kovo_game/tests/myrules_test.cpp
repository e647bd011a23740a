#include "kovo_game/myrules.hpp"

#include <cstdint>
#include <vector>

#include "kovo_game/controls.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/modes.hpp"

#include <gtest/gtest.h>

namespace {

using kovo_game::myrules::Edit;
using kovo_sim::rules::Rules;

Edit of_mode(std::uint32_t mode) {
  Edit e = Edit::from_rules(kovo_game::with_mode(kovo_game::default_rules(), mode));
  EXPECT_EQ(e.mode, mode);
  return e;
}

TEST(HouseRules, EveryModeReadsBackFromTheRulesItWrites) {
  for (std::uint32_t mode = 0; mode < 8; ++mode) {
    const Rules rules = kovo_game::with_mode(kovo_game::default_rules(), mode);
    EXPECT_EQ(kovo_game::myrules::mode_of(rules), mode);
    Rules written = kovo_game::default_rules();
    Edit::from_rules(rules).apply(written);
    EXPECT_EQ(kovo_game::myrules::mode_of(written), mode);
    EXPECT_EQ(Edit::from_rules(written), Edit::from_rules(rules)) << mode;
    EXPECT_EQ(written.game_flags, rules.game_flags) << mode;
    EXPECT_EQ(written.goal, rules.goal) << mode;
  }
}

TEST(HouseRules, ModeAndClockWrapButTargetsStayInTheirLimits) {
  Edit e = of_mode(0);
  e.left(0);
  EXPECT_EQ(e.mode, 7u);
  e.right(0);
  EXPECT_EQ(e.mode, 0u);
  EXPECT_EQ(e.flash_right, 10);
  e.clock = 0;
  e.left(3);
  EXPECT_EQ(e.clock, 3u);
  e.right(3);
  EXPECT_EQ(e.clock, 0u);

  e.play_to = 1;
  e.left(1);
  EXPECT_EQ(e.play_to, 1u);
  e.play_to = 50;
  e.right(1);
  EXPECT_EQ(e.play_to, 50u);

  // League Scoring plays to 2 at least; a head start of 2 then drops to 1.
  Edit league = of_mode(3);
  league.play_to = 1;
  league.spot = 2;
  league.right(0);
  EXPECT_EQ(league.mode, 4u);
  EXPECT_EQ(league.play_to, 2u);
  EXPECT_EQ(league.spot, 1u);
}

TEST(HouseRules, TrickTargetsClimbTheLadderAndComeBackDown) {
  Edit e = of_mode(1);
  std::vector<std::uint32_t> up{e.trick_target};
  for (int i = 0; i < 120 && e.trick_target < 10000000; ++i) {
    e.right(1);
    up.push_back(e.trick_target);
  }
  ASSERT_EQ(up.back(), 10000000u);
  EXPECT_EQ(up[1], 150000u);
  EXPECT_EQ(up[18], 1000000u);
  EXPECT_EQ(up[19], 1100000u);
  e.right(1);
  EXPECT_EQ(e.trick_target, 10000000u);
  std::vector<std::uint32_t> down{e.trick_target};
  while (e.trick_target > 100000) {
    e.left(1);
    down.push_back(e.trick_target);
  }
  EXPECT_EQ(std::vector<std::uint32_t>(down.rbegin(), down.rend()), up);
}

TEST(HouseRules, AHeadStartOfZeroPassesToTheSidePressedTowards) {
  Edit e = of_mode(0);
  e.spot = 0;
  e.spot_home = true;
  e.left(2);
  EXPECT_FALSE(e.spot_home);
  EXPECT_EQ(e.spot, 1u);
  e.right(2);
  EXPECT_EQ(e.spot, 0u);
  EXPECT_FALSE(e.spot_home);
  e.right(2);
  EXPECT_TRUE(e.spot_home);
  EXPECT_EQ(e.spot, 1u);

  // Brevanto Wins: head starts of 10 percent; a level-2 head start of 150 drops to 90 at level 1.
  Edit meter = of_mode(6);
  meter.level_two = true;
  meter.meter_spot = 150;
  meter.left(1);
  EXPECT_FALSE(meter.level_two);
  EXPECT_EQ(meter.meter_spot, 90u);
}

TEST(HouseRules, ApplyWritesOneHeadStartInItsKindsPair) {
  Rules rules = kovo_game::default_rules();
  rules.start_a = {3, 4};
  rules.start_b = {5, 6};
  rules.margin = 7;
  Edit e = Edit::from_rules(rules);
  EXPECT_EQ(e.spot, 4u);
  EXPECT_FALSE(e.spot_home);
  e.apply(rules);
  EXPECT_EQ(rules.start_a, (std::array<std::uint32_t, 2>{0, 4}));
  EXPECT_EQ(rules.start_b, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(rules.margin, 2u);

  Edit trick = of_mode(1);
  trick.trick_spot = 50000;
  trick.spot_home = true;
  trick.clock = 1;
  trick.apply(rules);
  EXPECT_EQ(rules.goal, 1);
  EXPECT_EQ(rules.target, 100000);
  EXPECT_EQ(rules.start_a, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(rules.start_b, (std::array<std::uint32_t, 2>{50000, 0}));
  EXPECT_EQ(rules.shot_clock_on, 1u);
  EXPECT_EQ(rules.shot_clock_seconds, 12.0f);
}

TEST(SideNames, ColumnsListTheirSidesSeatsByNameOrNumber) {
  using kovo_game::controls::Person;
  using kovo_game::myrules::SeatName;
  using kovo_game::myrules::side_names;
  kovo_game::look::Look look;
  const std::vector<Person> seats{{{}, 0}, {{}, 1}, {{}, 0}, {{}, 1}};
  const std::vector<SeatName> people{{0, "Ann"}, {1, std::nullopt}, {2, " \t"}, {3, "Bo"}, {7, "Gone"}};
  EXPECT_EQ(side_names(look, people, 1, seats), "Ann\nPlayer3");
  EXPECT_EQ(side_names(look, people, 0, seats), "Player2\nBo");  // seat 7 is past the table
  EXPECT_EQ(side_names(look, {}, 0, seats), "CPU");
  // The disc's texts when it has them.
  look.texts["setchallenge.txt"] = std::vector<std::string>(53, "");
  look.texts["setchallenge.txt"][51] = "P%1N/%1N";
  look.texts["setchallenge.txt"][52] = "COMPUTER";
  EXPECT_EQ(side_names(look, people, 1, seats), "Ann\nP3/3");
  const std::vector<SeatName> gone{{7, "Gone"}};
  EXPECT_EQ(side_names(look, gone, 1, seats), "COMPUTER");
}

}  // namespace

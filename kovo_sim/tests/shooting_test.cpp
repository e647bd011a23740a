/*
 * Checks the sums behind a shot: its chance in percent, the bonus for a side that trails, how well
 * a defender contests it, its quality tier and its launch angle. The functions take plain values,
 * so the tests need no world and no random draw. A Standing becomes a CatchUpCell, and the cell
 * becomes a bonus. The ContestView that gives a contest class also lowers the quality tier.
 * Several sums drop the fraction, so the expected numbers depend on where the truncation falls.
 */
#include "kovo_sim/ball/shooting.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "kovo_sim/ball/ball.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ball::shooting {
namespace shooting_test {
namespace {

// An open, ordinary shot from 22 ft by a 99 shooter on the hoop's half, medium, nobody a person.
ShotSituation open_jumper() {
  ShotSituation s;
  s.distance = 22.0f;
  s.rating = 99;
  // 2 means that neither side is played by a person, 1 that the shooter's side is, and 0 that a
  // computer's shooter faces a person. On easy, 1 raises the chance, 0 lowers it and 2 leaves it
  // alone.
  s.person = 2;
  s.difficulty = 1;
  return s;
}

TEST(ShotPercent, WorkedCasesAndEdges) {
  struct Case {
    const char* name;
    ShotSituation s;
    std::int32_t percent;
  };
  // Each case starts from a fresh open_jumper and names only what differs, so one case can't leak
  // into another, but a change to the base shot shifts their expected numbers.
  const auto with = [](auto change) {
    ShotSituation s = open_jumper();
    change(s);
    return s;
  };
  // The order of the steps shows in the numbers. The half is looked at before the level, so even
  // level 2 gives 3 from the other half. The cap of 98 doesn't bind special levels: level 1
  // reaches 203 and level 2 gives 100. The floor of 45 comes before the 5 off for each jumping
  // defender: 45 - 15 = 30.
  const Case cases[] = {
      // trunc(89.6) - 15 = 74, open bonus 20.
      {"open 22 ft", open_jumper(), 94},
      {"one jumping defender at 6.9 ft", with([](ShotSituation& s) { s.near = 1, s.jumping = 1; }), 69},
      {"one standing defender", with([](ShotSituation& s) { s.near = 1; }), 74},
      {"other half", with([](ShotSituation& s) { s.same_side = false; }), 3},
      {"other half, level 1", with([](ShotSituation& s) { s.same_side = false, s.level = 1; }), 3},
      {"other half, level 2", with([](ShotSituation& s) { s.same_side = false, s.level = 2; }), 3},
      {"level 1 at 99 is not capped", with([](ShotSituation& s) { s.level = 1; }), 203},
      {"level 1 at 40", with([](ShotSituation& s) { s.level = 1, s.rating = 40; }), 115},
      {"level 2", with([](ShotSituation& s) { s.level = 2, s.rating = 0; }), 100},
      {"level 3 counts as 2", with([](ShotSituation& s) { s.level = 3; }), 100},
      // Long: trunc(99/99 x 25 + 10) = 35, open 31; at 24.5 ft the penalty trunc(2.5/12 x 10) = 2.
      {"long at 24.49", with([](ShotSituation& s) { s.long_range = true, s.distance = 24.49f; }), 66},
      {"long at 24.5", with([](ShotSituation& s) { s.long_range = true, s.distance = 24.5f; }), 64},
      {"long at 40 (penalty capped, no open bonus)",
       with([](ShotSituation& s) { s.long_range = true, s.distance = 40.0f; }), 25},
      {"close: trunc(0.99 x 15 + 80) + 20", with([](ShotSituation& s) { s.distance = 5.0f; }), 98},
      {"close, rating 0", with([](ShotSituation& s) { s.distance = 4.0f, s.rating = 0; }), 80},
      {"floor of 45 at 21 ft, rating 0",
       with([](ShotSituation& s) { s.distance = 21.0f, s.rating = 0, s.near = 1; }), 45},
      {"bonus adds", with([](ShotSituation& s) { s.near = 1, s.bonus = 10; }), 84},
      {"capped at 98", with([](ShotSituation& s) { s.bonus = 20; }), 98},
      {"5 off for each jumping defender",
       with([](ShotSituation& s) { s.near = 3, s.jumping = 3, s.rating = 0, s.distance = 21.0f; }), 30},
      {"easy, a person's shooter: +40 and the bonus doubled", with([](ShotSituation& s) {
         // The floor of 45, then 40 for easy and twice the bonus of 5: 45 + 40 + 10 = 95.
         s.difficulty = 0, s.person = 1, s.near = 1, s.rating = 0, s.distance = 21.0f, s.bonus = 5;
       }),
       95},
      {"easy, the computer's shooter against a person: -10, no bonus",
       with([](ShotSituation& s) { s.difficulty = 0, s.person = 0, s.near = 1, s.bonus = 20; }), 64},
      {"hard, a person's shooter loses the bonus",
       with([](ShotSituation& s) { s.difficulty = 2, s.person = 1, s.near = 1, s.bonus = 20; }), 74},
      {"hard, the computer keeps it",
       with([](ShotSituation& s) { s.difficulty = 2, s.person = 0, s.near = 1, s.bonus = 20; }), 94},
      {"easy, nobody a person: unchanged",
       with([](ShotSituation& s) { s.difficulty = 0, s.near = 1, s.bonus = 20; }), 94},
  };
  for (const Case& c : cases) EXPECT_EQ(shot_percent(c.s), c.percent) << c.name;
}

// A forced dunk gives 100 even from the other half, where an unforced one gives 3. Otherwise the
// band sum is adjusted on easy and then held between 0 and 98: 55 + 20 = 75 for a person's dunker,
// 55 - 10 = 45 for the computer's, and 0 - 10 stays at 0.
TEST(DunkPercent, RatingBandsAdjustmentsAndSides) {
  struct Case {
    const char* name;
    std::int32_t rating;
    bool use_level;
    std::int32_t level;
    std::int32_t bonus;
    std::uint8_t person;
    std::uint8_t difficulty;
    bool same_side;
    bool forced;
    std::int32_t percent;
  };
  const Case cases[] = {
      {"rating 50 reaches 98", 50, false, 0, 0, 2, 1, true, false, 98},
      {"forced", 0, false, 0, 0, 2, 1, false, true, 100},
      {"rating 0", 0, false, 0, 0, 2, 1, true, false, 0},
      {"rating 20: band 1, t = -1, 70", 20, false, 0, 0, 2, 1, true, false, 70},
      {"rating 10: g 0.5, t = -1: 20 + 35", 10, false, 0, 0, 2, 1, true, false, 55},
      {"rating 30 at level 4: t = -2, 5 + 20", 30, true, 4, 0, 2, 1, true, false, 25},
      {"rating 85 at level 5: t = 0, 35 + 49", 85, true, 5, 0, 2, 1, true, false, 84},
      {"rating 99 at level 9: t = -3, 9", 99, true, 9, 0, 2, 1, true, false, 9},
      {"rating 99 at level 10: t = -4, 0", 99, true, 10, 0, 2, 1, true, false, 0},
      {"easy, a person's dunker +20", 10, false, 0, 0, 1, 0, true, false, 75},
      {"easy, the computer's dunker -10", 10, false, 0, 0, 0, 0, true, false, 45},
      {"never below 0", 0, false, 0, 0, 0, 0, true, false, 0},
      {"medium: no adjustment", 10, false, 0, 0, 1, 1, true, false, 55},
      {"bonus adds, capped at 98", 50, false, 0, 10, 2, 1, true, false, 98},
      {"other half", 50, false, 0, 0, 2, 1, false, false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        dunk_percent(c.rating, c.use_level, c.level, c.bonus, c.person, c.difficulty, c.same_side, c.forced),
        c.percent)
        << c.name;
  }
}

// A cell is the asking side's scaled lead, negative when behind, and the phase of the match, 0 to
// 2. Points are scaled to a 21-point game: 10 behind in a game to 11 is trunc(-10 x 21 / 11) =
// -19. A side that is level or ahead gets no bonus; one point behind is worth 2 early and 10 late.
TEST(CatchUp, CellsByGoal) {
  struct Case {
    const char* name;
    Standing s;
    std::uint32_t team;
    std::optional<CatchUpCell> cell;
    std::int32_t bonus;
  };
  const auto points = [](std::uint32_t a, std::uint32_t b, std::int32_t target) {
    Standing s;
    s.target = target;
    s.scores = {a, b};
    return s;
  };
  Standing tricks;
  tricks.goal = 1;
  tricks.target = 90000;
  // The gap is 10000 - 70000 = -60000 but enters the sum below as -50000, so it is limited before
  // it is scaled. 70000 is past 60000, hence phase 2.
  tricks.trick_points = {10000, 70000};
  Standing special;
  special.goal = 2;
  special.level = 1;
  special.meters = {10000, 40000};  // progress 20 and 80
  Standing special_two = special;
  special_two.level = 2;
  // A meter of 50000 counts as 100, and a level-1 basket already made adds another 100, so side 0
  // goes from 20 to 120 and now leads.
  special_two.level_one_basket = {true, false};  // 120 and 80
  Standing other_level = special;
  other_level.level = 3;
  const Case cases[] = {
      {"one behind late in a 21-point game", points(19, 20, 21), 0, CatchUpCell{-1, 2}, 10},
      {"level: no bonus", points(12, 12, 21), 1, CatchUpCell{0, 1}, 0},
      {"leading", points(12, 2, 21), 0, CatchUpCell{10, 1}, 0},
      {"early", points(0, 1, 21), 0, CatchUpCell{-1, 0}, 2},
      {"15 behind, scaled from an 11-point game", points(0, 10, 11), 0, CatchUpCell{-19, 2}, 20},
      {"target 0 is read as 1", points(0, 1, 0), 0, CatchUpCell{-21, 2}, 20},
      {"any nonzero team is team 1", points(19, 20, 21), 7, CatchUpCell{1, 2}, 0},
      // trunc(-50000 x 31 / 100000) = -15; phase by the larger raw total against 30000 and 60000.
      {"trick points", tricks, 0, CatchUpCell{-15, 2}, 20},
      // trunc(-60 x 31 / 200) = -9; 80 >= 66.
      {"special level 1", special, 0, CatchUpCell{-9, 2}, 18},
      // trunc(40 x 31 / 400) = 3; 120 is between 66 and 133.
      {"special level 2 with a level-1 basket", special_two, 0, CatchUpCell{3, 1}, 0},
      {"special level 3: none", other_level, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const auto cell = catch_up_cell(c.s, c.team);
    EXPECT_EQ(cell, c.cell) << c.name;
    EXPECT_EQ(catch_up_bonus(cell), c.bonus) << c.name;
  }
  EXPECT_EQ(catch_up_bonus(CatchUpCell{-7, 9}), 14);  // phase past 2 reads the late column
}

// The class comes from the angle of the defender's reach above the second argument, over a ground
// distance. A reach of 7.5 against 6.0 over 6 gives atan(0.25), about 14 degrees and class 0; a
// rise of 1 over 1 gives 45 degrees and class 1.
TEST(ContestAngle, ClassesAndTheFarDefender) {
  ContestView tall{2.0f, 10.0f, 8.0f, 99};
  // reach = 8 + 2 + 3 + 6.5 = 19.5; x = 13.5 / 1: steep.
  EXPECT_EQ(evaluate_contest_angle(tall, 6.0f, 10.0f), 2);
  // More than 15 ft farther from the hoop than the shooter: never contests, whatever his height.
  EXPECT_EQ(evaluate_contest_angle(ContestView{2.0f, 25.01f, 20.0f, 99}, 6.0f, 10.0f), 0);
  // 25.0 is exactly 15 ft farther out than the shooter's 10.0 and still contests, so the cut-off
  // has to stay a strict comparison.
  EXPECT_EQ(evaluate_contest_angle(ContestView{2.0f, 25.0f, 20.0f, 99}, 6.0f, 10.0f), 2);
  // A small defender 9.6 ft away: reach 4 + 0.5 + 3 = 7.5, x = 1.5 / 6: about 14 degrees.
  EXPECT_EQ(evaluate_contest_angle(ContestView{9.6f, 10.0f, 4.0f, 0}, 6.0f, 10.0f), 0);
  // x = 1 exactly (45 degrees = 128 steps): class 1.
  EXPECT_EQ(evaluate_contest_angle(ContestView{3.6f, 10.0f, 4.0f, 0}, 6.5f, 10.0f), 1);
  // A size below 4 counts as 4.
  EXPECT_EQ(evaluate_contest_angle(ContestView{3.6f, 10.0f, 1.0f, 0}, 6.5f, 10.0f), 1);
}

// A missing first view means an open shot and adds 1, with the tier capped at 7: close and mid
// start at 8 and still come out at 7, while long goes from 6 to 7. A first view takes that 1 away
// even when the defender is too distant to matter, which leaves the long shot at 6.
TEST(ShotQuality, TiersByDistanceAndDefenders) {
  struct Case {
    const char* name;
    ShotQualityInput in;
    std::optional<ContestView> first, second;
    std::uint8_t tier;
  };
  const ShotQualityInput close{4.0f, 60, 60, 90, 6.0f, false, false};  // dunk 90: 2 x 90 = 180 -> 11 -> 8
  const ShotQualityInput mid{15.0f, 80, 50, 0, 6.0f, false, false};  // 80 + 80 x (1 - 13/18.75) = 104.5 -> 8
  const ShotQualityInput lng{28.0f, 60, 75, 0, 6.0f, true, false};   // 3 - 1 + 4 = 6
  ShotQualityInput sure = lng;
  sure.sure = true;
  ShotQualityInput far = lng;
  far.distance = 31.0f;
  ShotQualityInput way_out = sure;
  // The limit itself already counts as too far: exactly 38.75 gives tier 1, and sure doesn't lift
  // it.
  way_out.distance = 38.75f;
  // He stands nearer the hoop than the shooter at 28 ft, so his contest counts. The view at 50 ft
  // in the cases below is 22 ft farther out than the shooter, past the 15 ft cut-off.
  const ContestView tight{2.0f, 10.0f, 8.0f, 99};
  const Case cases[] = {
      {"close, open (no view): +1 capped", close, std::nullopt, std::nullopt, 7},
      {"mid-range, open", mid, std::nullopt, std::nullopt, 7},
      {"long", lng, std::nullopt, std::nullopt, 7},
      {"long, sure", sure, std::nullopt, std::nullopt, 7},
      {"far, not sure", far, std::nullopt, std::nullopt, 1},
      {"past 38.75 ft even when sure", way_out, std::nullopt, std::nullopt, 1},
      // 6 - 1 - 1 (within 6 ft) - 2 (steep contest) - 1 (within 14 ft) = 1.
      {"long, one tight defender", lng, tight, std::nullopt, 1},
      // The second view within 8 ft takes one more and contests again: 1 - 1 - 2, floored at 0.
      {"long, two tight defenders", lng, tight, tight, 0},
      // A first view 12 ft away and far from the hoop: no steps apply, no contest counted.
      {"a distant first view", lng, ContestView{12.0f, 50.0f, 8.0f, 99}, std::nullopt, 6},
      // A second view at 18 ft is ignored.
      {"a second view at 18 ft", lng, ContestView{12.0f, 50.0f, 8.0f, 99},
       ContestView{18.0f, 10.0f, 8.0f, 99}, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(evaluate_shot_quality_tier(c.in, c.first, c.second), c.tier) << c.name;
}

TEST(SteepenEntry, KeepsSteepAndStraightUpShotsAndRaisesFlatOnes) {
  constexpr float R = kRadius;
  // Straight below the hoop: the angle is kept.
  EXPECT_EQ(steepen_entry({36.75f, 8.0f, 0.0f}, {0.0f, 3.9f, 0.0f}, false, 0.5f, R), 0.5f);
  // A steep shot from 20 ft keeps its angle.
  const std::array<float, 3> release{16.75f, 8.0f, 0.0f};
  // The aim is the way from the release to the target, not a point: 16.75 + 20 = 36.75, the same x
  // as the release straight below the hoop.
  const std::array<float, 3> aim{20.0f, 3.956775f, 0.0f};
  EXPECT_EQ(steepen_entry(release, aim, false, 1.2f, R), 1.2f);
  // A flat one is raised to the entry the rim needs, and the raised angle needs no more.
  const float raised = steepen_entry(release, aim, false, 0.3f, R);
  // Raised, but short of straight up, which is pi / 2 = 1.5707964. Feeding the result back must
  // change nothing beyond rounding, or repeated calls would keep lifting the shot.
  EXPECT_GT(raised, 0.3f);
  EXPECT_LT(raised, 1.5707964f);
  EXPECT_NEAR(steepen_entry(release, aim, false, raised, R), raised, 1e-6f);
  // Off the board the entry is judged along the shortened depth: a bank shot needs less.
  const std::array<float, 3> side_aim{10.0f, 3.956775f, 10.0f};
  // Both calls share one target and differ only in the bank flag; equal angles pass too.
  EXPECT_LE(steepen_entry(release, side_aim, true, 0.3f, R),
            steepen_entry(release, side_aim, false, 0.3f, R));
}

}  // namespace
}  // namespace shooting_test
}  // namespace kovo_sim::ball::shooting

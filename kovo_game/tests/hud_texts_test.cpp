/*
 * Checks the exact strings the match view shows for score, shot clock, meters and turbo, padding
 * included. Each test changes fields of one fixture world and calls the text functions again, so
 * an assertion depends on the assignments above it. The score line takes clock_text's result and
 * the turbo line takes play_text's.
 */
#include "kovo_game/match/view/hud_texts.hpp"

#include <cmath>
#include <string>

#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace hud_texts_test {
namespace {

using namespace kovo_game::view;

// The match view's bracketed text gauge.
constexpr Bar gauge = kovo_game::view::bar;

kovo_game::controls::Seat seat(std::size_t person, std::size_t player) {
  kovo_game::controls::Seat s;
  s.person = person;
  s.player = player;
  return s;
}

class PlainHud : public testing::Test {
 protected:
  void SetUp() override {
    names.sides = {{{"Cityville", "Owls"}, {"Town", "Hawks"}}};
    // A nonzero restart blanks clock_text, so the clock cases need it at 0.
    world.restart = 0;
  }
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::setup::TeamNames names;
  kovo_game::controls::Control controls;
};

TEST_F(PlainHud, ScoreLineWithMarksAndTheShotClock) {
  world.rules.shot_clock_on = 1;
  world.shot_clock = 12.3f;
  world.possession = 0;
  world.goal_scores = {7, 11};
  EXPECT_EQ(score_line(world, names, clock_text(world)), "* Owls  7  -  11  Hawks     shot clock 13");
  world.possession = 5;  // a loose ball
  // The clock rounds up, 12.3 to 13, and a value just below zero must read 0, not -0.
  world.shot_clock = -0.01f;
  EXPECT_EQ(score_line(world, names, clock_text(world)), "  Owls  7  -  11  Hawks     shot clock 0");
  world.restart = 1;
  EXPECT_EQ(clock_text(world), "");
  world.restart = 0;
  world.rules.shot_clock_on = 0;
  EXPECT_EQ(clock_text(world), "");
}

TEST_F(PlainHud, MeterLinesPadAndNameTheStatus) {
  world.teams[0].meter = 50000;
  world.teams[0].trick_points = 1234;
  // One short of 50000 still fills all twelve cells, so the bar alone can't show readiness; 25000
  // fills six.
  world.teams[1].meter = 49999;
  world.teams[1].level = 1;
  EXPECT_EQ(meter_text(world, names, gauge),
            "Owls            1234 pts  BV [############] level 1 ready\n"
            "Hawks              0 pts  BV [############] (pocketed)");
  // At 50000 the status names the stored level plus one: level 1 gives "level 2 ready".
  world.teams[1].meter = 50000;
  names.sides[0].second = "Thunderbirds Of Ice";  // longer than 12: not cut
  world.teams[0].meter = 25000;
  world.teams[0].level = 0;
  EXPECT_EQ(meter_text(world, names, gauge),
            "Thunderbirds Of Ice    1234 pts  BV [######------]\n"
            "Hawks              0 pts  BV [############] level 2 ready");
}

TEST_F(PlainHud, TurboLineBySeats) {
  world.players[0].turbo = 1.0f;
  world.players[1].turbo = 0.0f;
  EXPECT_EQ(turbo_line(world, controls, play_text(true, "Steal"), gauge), "Steal") << "nobody plays here";
  controls.seats = {seat(0, 0)};
  EXPECT_EQ(turbo_line(world, controls, play_text(false, "Steal"), gauge), "turbo [##########]");
  EXPECT_EQ(turbo_line(world, controls, play_text(true, "Steal"), gauge), "turbo [##########]  Steal");
  // One seat gets a ten-cell gauge; two share the line at six cells each.
  controls.seats = {seat(0, 0), seat(1, 1)};
  EXPECT_EQ(turbo_line(world, controls, "", gauge), "1P [######]  2P [------]");
  controls.demo = true;
  EXPECT_EQ(turbo_line(world, controls, play_text(true, ""), gauge), "");
}

}  // namespace
}  // namespace hud_texts_test

// Lessons, settled presses, the AI drive and the world as the lessons see it.
#include "kovo_sim/career/school.hpp"

#include <cmath>

#include "base/panic.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace school_test {
namespace {

std::vector<body::player::Player> players(std::size_t team0, std::size_t team1) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < team0 + team1; ++i) {
    ps.emplace_back(i < team0 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 3.0f},
                    0.0f);
  }
  return ps;
}

World world(std::size_t team0 = 3, std::size_t team1 = 3) {
  return World(Hoop::native(), players(team0, team1), rules::Rules{}, 3);
}

input::Input buttons(std::uint16_t b) {
  input::Input in;
  in.buttons = b;
  return in;
}

const input::Input kComputer = buttons(input::button::kComputer);

// --- Lessons ------------------------------------------------------------------------------------

// The launch sets the lesson, the person flags, the coaches and the restart, then the formation
// hands the ball over: with five players it is the plain inbound.
TEST(LaunchLesson, SetsPersonsCoachesAndTheRestartThenHandsTheBallOver) {
  World w = world(3, 2);
  w.phase.post_basket = 100;
  const std::vector<input::Input> inputs{kComputer, buttons(0x1), kComputer, kComputer};
  w.launch_lesson(7, 1, 42, inputs);
  EXPECT_EQ(w.lesson, (Lesson{true, 7, 1}));                        // the value is kept as the page-due flag
  EXPECT_EQ(w.person, (std::vector<std::uint8_t>{0, 1, 0, 0, 1}));  // player 4 has no input
  EXPECT_EQ(w.ai.coaches[0].ai_seen, (std::array<bool, 3>{true, false, true}));
  EXPECT_EQ(w.ai.coaches[1].ai_seen, (std::array<bool, 3>{true, false, true}));  // slot 2 is empty
  EXPECT_EQ(w.restart_team, 1u);
  EXPECT_EQ(w.possession, 1u);
  EXPECT_EQ(w.phase.side, 1);
  EXPECT_EQ(w.phase.post_basket, 0);
  EXPECT_EQ(w.meter_clock, 1);
  // Team 1's player nearest hoop 0's end inbounds from behind it with the ball.
  EXPECT_EQ(w.restart, 0u);
  EXPECT_EQ(w.players[4].position, (std::array<float, 2>{43.0f, 4.0f}));
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(4));
  EXPECT_EQ(w.events.back(), Event(event::Inbound{4}));
}

TEST(LaunchLesson, EmptyInputsKeepThePersonFlags) {
  World w = world();
  w.person = {0, 1, 1, 0, 0, 1};
  w.launch_lesson(3, 0, 0, {});
  EXPECT_EQ(w.person, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(w.ai.coaches[1].ai_seen, (std::array<bool, 3>{true, true, false}));
}

// --- Settled presses ----------------------------------------------------------------------------

TEST(SettlePresses, InputsBecomeThePreviousInputs) {
  World w = world();
  w.last_inputs.assign(6, buttons(0xFF));
  w.settle_presses({});
  EXPECT_EQ(w.last_inputs, std::vector<input::Input>(6));
  EXPECT_EQ(w.side_pads[0], input::Input{});  // absent pads are stored as zero
  EXPECT_EQ(w.side_pads[1], input::Input{});

  std::vector<input::Input> many(8, kComputer);
  many[1] = buttons(0x3);
  many[7] = buttons(0x7);  // past the players: ignored
  w.settle_presses(many);
  EXPECT_EQ(w.last_inputs, std::vector<input::Input>(many.begin(), many.begin() + 6));
  EXPECT_EQ(w.side_pads[0], buttons(0x3));
  EXPECT_EQ(w.side_pads[1], input::Input{});
}

TEST(SidePads, OnlyASidesSinglePersonHasAPad) {
  const auto ps = players(3, 3);
  std::vector<input::Input> in(6, kComputer);
  in[2] = buttons(0x10);
  in[4] = buttons(0x20);
  in[5] = buttons(0x40);
  auto pads = World::side_pads_of(ps, in);
  EXPECT_EQ(pads[0], buttons(0x10));
  EXPECT_FALSE(pads[1].has_value());  // two people on side 1

  in.resize(5);  // player 5 has no input: still a person, but without a record
  in[4] = kComputer;
  pads = World::side_pads_of(ps, in);
  EXPECT_FALSE(pads[1].has_value());
  in[3] = buttons(0x1);
  pads = World::side_pads_of(ps, in);
  EXPECT_FALSE(pads[1].has_value());
}

// --- The AI drive -------------------------------------------------------------------------------

ai::Frame frame(std::size_t n) {
  ai::Frame f;
  f.computer.assign(n, 0);
  f.pad_off.assign(n, 0);
  f.inputs.assign(n, input::Input{});
  return f;
}

TEST(AiPlayer, LeavesAPersonWithHisPadAlone) {
  World w = world();
  const World before = w;
  EXPECT_FALSE(w.ai_player(frame(6), 2).has_value());
  EXPECT_EQ(w, before);
}

TEST(AiPlayer, DrivesComputerPlayersAndMarksTheirInput) {
  World w = world();
  w.fit_brains();
  ai::Frame f = frame(6);
  f.computer[1] = 1;
  const auto in = w.ai_player(f, 1);
  ASSERT_TRUE(in.has_value());
  EXPECT_TRUE(in->is_computer());

  f.computer[1] = 0;
  f.pad_off[4] = 1;  // a person's player the AI steers this tick: no computer mark
  const auto steered = w.ai_player(f, 4);
  ASSERT_TRUE(steered.has_value());
  EXPECT_FALSE(steered->is_computer());

  f.pad_off[4] = 0;
  f.restart_drive = true;
  EXPECT_TRUE(w.ai_player(f, 0).has_value());
}

TEST(AiPlayer, RefusesAPlayerPastTheFrame) {
  World w = world();
  EXPECT_THROW((void)w.ai_player(frame(3), 3), kovo_base::Panic);
}

// --- The world as the lessons see it ------------------------------------------------------------

TEST(LessonCourt, PadReadsTheFirstPersonsLastInput) {
  World w = world();
  w.person = {0, 0, 1, 0, 1, 0};
  w.last_inputs[4] = buttons(input::button::kPocket);  // not the first person
  EXPECT_EQ(w.pad(), 0u);
  w.last_inputs[2] = buttons(input::button::kPocket | input::button::kTurbo2);
  EXPECT_EQ(w.pad(), career::school::kCancel);
  w.last_inputs[2] = buttons(input::button::kPocket | input::button::kShoot);
  EXPECT_EQ(w.pad(), career::school::kPocket);
  w.last_inputs[2] = buttons(input::button::kTurbos);
  EXPECT_EQ(w.pad(), 0u);
  w.person = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(w.pad(), 0u);
}

TEST(LessonCourt, BitsOfEachAction) {
  World w = world();
  body::player::Trick clear_out;
  clear_out.id.script = 75;
  body::player::Trick trick;
  trick.id.script = 12;
  body::player::Stealing swiping;
  swiping.swipe = body::swipe::Swipe{};
  body::player::Dunking dunk_to_layup;
  dunk_to_layup.layup = true;
  dunk_to_layup.row = 200;  // no move row: no leap
  body::player::Dunking dunk;
  dunk.row = 200;
  const std::vector<std::pair<body::player::Action, std::uint16_t>> cases{
      {body::player::None{}, 0},
      {body::player::Shooting{}, 0x0008},
      {body::player::Layup{}, 0x2008},
      {body::player::Passing{}, 0x0010},
      {body::player::Jumping{}, 0x1000},
      {body::player::ReboundJump{}, 0x0100},
      {trick, 0x0400},
      {clear_out, 0},
      {body::player::Stealing{}, 0},
      {swiping, 0x0040},
      {dunk_to_layup, 0x2008},
      {dunk, 0x0080},
      {body::player::PumpFake{}, 0},
      {body::player::Stumbling{}, 0},
      {body::player::TipJump{}, 0},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    w.players[0].action = cases[k].first;
    EXPECT_EQ(w.bits(0), cases[k].second) << "case " << k;
  }

  // A dunk with a move row (0..100) asks the step tables whether its leap still runs; a world
  // without step tables has none to ask and shows the dunk without the leap bit.
  body::player::Dunking leap_row;
  leap_row.row = 40;
  w.players[0].action = leap_row;
  EXPECT_EQ(w.bits(0), 0x0080);
  leap_row.layup = true;
  w.players[0].action = leap_row;
  EXPECT_EQ(w.bits(0), 0x2008);
}

TEST(LessonCourt, DownWhileFallingOrStaggering) {
  World w = world();
  EXPECT_FALSE(w.down(0));
  w.players[0].action = body::player::Stumbling{};
  EXPECT_TRUE(w.down(0));
  w.players[0].action = body::player::Dive{};
  EXPECT_TRUE(w.down(0));
  w.players[0].action = body::player::None{};
  body::player::Stand stand;
  for (const auto& [kind, tick, down] :
       {std::tuple{'1', 40, true}, std::tuple{'2', 0, true}, std::tuple{'0', 8, true},
        std::tuple{'0', 9, false}, std::tuple{'3', 0, false}}) {
    stand.script = static_cast<std::uint8_t>(kind);
    stand.run.tick = static_cast<std::int16_t>(tick);
    w.players[0].stand = stand;
    EXPECT_EQ(w.down(0), down) << kind << " at " << tick;
  }
}

TEST(LessonCourt, DistancesOnTheGround) {
  World w = world();
  w.players[0].position = {33.75f, 4.0f};
  w.players[1].position = {-32.75f, 3.0f};
  w.players[0].height = 3.0f;
  w.possession = 0;
  EXPECT_EQ(w.hoop_dist(0), 5.0f);
  w.possession = 1;
  EXPECT_EQ(w.hoop_dist(1), 5.0f);
  w.players[2].position = {36.75f, 8.0f};
  EXPECT_EQ(w.between(0, 2), 5.0f);
  EXPECT_EQ(w.between(2, 0), 5.0f);
}

TEST(LessonCourt, IndexErrorsOutsideFrontKindAndPad) {
  World w = world();
  // Past the players the front kind is 0 without asking the AI's brains.
  EXPECT_NO_THROW(EXPECT_EQ(w.front_kind(6), 0));
  EXPECT_NO_THROW(EXPECT_EQ(w.front_kind(99), 0));
  EXPECT_THROW((void)w.bits(6), kovo_base::Panic);
  EXPECT_THROW((void)w.down(6), kovo_base::Panic);
  EXPECT_THROW((void)w.hoop_dist(6), kovo_base::Panic);
  EXPECT_THROW((void)w.between(0, 6), kovo_base::Panic);
}

}  // namespace
}  // namespace school_test
}  // namespace kovo_sim

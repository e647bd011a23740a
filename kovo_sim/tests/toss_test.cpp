// The opening toss: its set-up, the wait, the throw, the jump timing, the jump and the tip jump's
// aim.
#include <bit>
#include <cmath>
#include <memory>

#include "base/math.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/shot_clock.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace toss_test {
namespace {

std::vector<body::player::Player> players(std::size_t team0, std::size_t team1) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < team0 + team1; ++i) {
    ps.emplace_back(i < team0 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 5.0f - 12.0f, -9.0f},
                    1.0f);
    ps.back().speed = 10.0f;
    ps.back().height = 1.5f;
    ps.back().action = body::player::Passing{};
  }
  return ps;
}

World world(std::size_t team0 = 3, std::size_t team1 = 3, std::uint32_t seed = 11) {
  rules::Rules r;
  r.shot_clock_on = 1;
  r.shot_clock_seconds = 24.0f;
  World w(Hoop::native(), players(team0, team1), r, seed);
  std::fill(w.person.begin(), w.person.end(), 0);
  return w;
}

// Draws from a copy of the generator, to tell how many the world made.
int draws_between(rng::Rng before, const rng::Rng& after) {
  for (int n = 0; n < 100; ++n) {
    if (before == after) return n;
    (void)before.next_u32();
  }
  return -1;
}

TEST(OpeningToss, SetUpPutsThreePerTeamOnTheTossSpotsFacingTheCentre) {
  World w = world(4, 3);
  w.restart = 1;
  w.possession = 1;
  w.shot_clock = 3.0f;
  w.start_opening_toss();

  const std::array<std::array<float, 2>, 7> at{{{-3.25f, 0.0f},
                                                {3.25f, 7.0f},
                                                {-7.0f, 0.0f},
                                                {3.0f, -9.0f},
                                                {3.25f, 0.0f},
                                                {-3.25f, 7.0f},
                                                {7.0f, 0.0f}}};
  // atan2(-x, -z) in double precision rounded to single: the portable atan2f's correctly rounded
  // values. The console's arctangent polynomial gives -2.7069168 and 2.7069168 for the second
  // players (its own values, which the toss does not use).
  const std::array<float, 7> facing{1.5707964f,  -2.7069225f, 1.5707964f, 0.0f,
                                    -1.5707964f, 2.7069225f,  -1.5707964f};
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    SCOPED_TRACE(i);
    const body::player::Player& p = w.players[i];
    EXPECT_EQ(p.position, at[i]);
    EXPECT_EQ(p.speed, 0.0f);
    EXPECT_EQ(p.height, 0.0f);
    EXPECT_TRUE(p.action.is_none());
    if (i == 3) {
      EXPECT_EQ(p.facing, 1.0f);  // a fourth player only stops
      continue;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.facing), std::bit_cast<std::uint32_t>(facing[i]));
    EXPECT_EQ(p.heading, p.facing);
    EXPECT_EQ(p.course, p.facing);
    const float len = std::sqrt(at[i][0] * at[i][0] + at[i][1] * at[i][1]);
    EXPECT_NEAR(kovo_base::math::sin(p.facing), -at[i][0] / len, 1e-3f);
    EXPECT_NEAR(kovo_base::math::cos(p.facing), -at[i][1] / len, 1e-3f);
  }

  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(w.ball.position[0]), 0xBEA4B79Au);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(w.ball.position[1]), 0x40CBD176u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(w.ball.position[2]), 0xBF480B87u);
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{}));
  EXPECT_EQ(w.ball.spin_axis, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(w.restart, 0u);
  EXPECT_EQ(w.phase, (rules::game_phase::GamePhase{1, -1, 0, 0, 0, 0}));
  EXPECT_EQ(w.possession, 0u);
  EXPECT_EQ(w.shot_clock, 24.0f);
  EXPECT_EQ(w.toss, (Toss{1, 118}));
  EXPECT_EQ(w.tip_off, (TipOff{{-1, -1}, -1, {false, false}}));
}

TEST(OpeningToss, TwoPlayerTeamsUseTwoSpots) {
  World w = world(2, 2);
  w.start_opening_toss();
  EXPECT_EQ(w.players[0].position, (std::array<float, 2>{-3.25f, 0.0f}));
  EXPECT_EQ(w.players[1].position, (std::array<float, 2>{3.25f, 7.0f}));
  EXPECT_EQ(w.players[2].position, (std::array<float, 2>{3.25f, 0.0f}));
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{-3.25f, 7.0f}));
}

TEST(OpeningToss, WaitsOneHundredSeventeenTicksThenThrowsWithThreeDraws) {
  World w = world();
  w.start_opening_toss();
  const rng::Rng before = w.generator;
  int waiting = 0;
  while (w.toss_wait()) ++waiting;
  EXPECT_EQ(waiting, 117);
  EXPECT_EQ(w.toss.state, 2);
  EXPECT_EQ(draws_between(before, w.generator), 3);
  EXPECT_TRUE(w.ball.airborne);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  const auto& a = w.ball.spin_axis;
  EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0f, 1e-5f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(w.ball.spin), 0x3D567751u);
  EXPECT_FALSE(w.toss_wait());  // tossed: nothing more to wait for
  EXPECT_EQ(draws_between(before, w.generator), 3);
  // The thrown toss keeps no countdown: its stored record has no place for one.
  EXPECT_EQ(w.toss, (Toss{2, 0}));
}

// Under the ball's own flight the toss peaks at 20 ft and comes down on the centre spot.
TEST(OpeningToss, ThrownBallPeaksAtTwentyFeetAndLandsAtCentreCourt) {
  World w = world();
  w.start_opening_toss();
  w.throw_toss();
  const float h = w.ball.position[1];
  const float t_up = std::sqrt(2.0f * (20.0f - h) / 0.01125f);
  const float t_down = std::sqrt(2.0f * (20.0f - w.ball.radius) / 0.01125f);

  std::array<std::array<float, 3>, 2> hoops{};
  for (std::size_t k = 0; k < 2; ++k) hoops[k] = w.hoops[k].centre;
  float apex = 0.0f;
  int apex_tick = 0;
  int tick = 0;
  for (; tick < 200; ++tick) {
    const ball::StepResult r = w.ball.step(hoops, ball::StepOptions{});
    if (w.ball.position[1] > apex) {
      apex = w.ball.position[1];
      apex_tick = tick + 1;
    }
    if (r.floor_contact) break;
  }
  EXPECT_NEAR(apex, 20.0f, 0.005f);
  EXPECT_LE(apex, 20.0f + 1e-4f);
  EXPECT_NEAR(static_cast<float>(apex_tick), t_up, 1.0f);
  EXPECT_NEAR(static_cast<float>(tick + 1), t_up + t_down, 1.0f);
  EXPECT_NEAR(w.ball.position[0], 0.0f, 0.02f);
  EXPECT_NEAR(w.ball.position[2], 0.0f, 0.02f);
}

// The ball `ticks` ticks after the throw.
World thrown(int ticks, std::size_t team0 = 3, std::size_t team1 = 3) {
  World w = world(team0, team1);
  w.start_opening_toss();
  w.throw_toss();
  w.toss.state = 2;
  std::array<std::array<float, 3>, 2> hoops{};
  for (std::size_t k = 0; k < 2; ++k) hoops[k] = w.hoops[k].centre;
  for (int t = 0; t < ticks; ++t) (void)w.ball.step(hoops, ball::StepOptions{});
  return w;
}

TEST(TossRoll, APersonsPressInTheTopFifthOfTheRiseSetsTheRoll) {
  // The ball peaks near tick 51; the top fifth of the rise starts near tick 24.
  World early = thrown(20);
  early.person[0] = 1;
  early.toss_roll(0, input::button::kShoot);
  EXPECT_EQ(early.tip_off.rolls[0], -1);

  World top = thrown(51);
  top.person[0] = 1;
  top.toss_roll(0, input::button::kPass);  // not the shoot button
  EXPECT_EQ(top.tip_off.rolls[0], -1);
  top.toss_roll(0, input::button::kShoot);
  EXPECT_EQ(top.tip_off.rolls[0], 20);

  // 17.5 ft and rising to 20 ft: three eighths of the way through the top fifth.
  World low = thrown(20);
  low.person[0] = 1;
  low.ball.position[1] = 17.5f;
  low.ball.velocity[1] = std::sqrt(2.0f * 0.01125f * 2.5f) * 60.0f;
  low.toss_roll(0, input::button::kShoot);
  EXPECT_EQ(low.tip_off.rolls[0], 8);
  const std::int32_t fixed = low.tip_off.rolls[0];
  low.ball.position[1] = 20.0f;
  low.toss_roll(0, input::button::kShoot);  // one roll per team
  EXPECT_EQ(low.tip_off.rolls[0], fixed);

  World second = thrown(51);
  second.person[1] = 1;
  second.toss_roll(1, input::button::kShoot);  // only the team's first player jumps
  EXPECT_EQ(second.tip_off.rolls[0], -1);
  second.person = {0, 0, 0, 0, 0, 0};
  second.toss_roll(0, input::button::kShoot);  // a computer team does not time its jump
  EXPECT_EQ(second.tip_off.rolls[0], -1);
}

TEST(TossJump, ComputerTeamsDrawTheirRollsAndTheLoserItsTipKind) {
  World w = thrown(60);
  ASSERT_LT(w.ball.velocity[1], 0.0f);
  rng::Rng expect = w.generator;
  const std::int32_t roll0 = static_cast<std::int32_t>(expect.next_u32() % 20) + 1;
  const std::int32_t roll1 = static_cast<std::int32_t>(expect.next_u32() % 20) + 1;
  const bool team1_wins = roll0 < roll1;
  const std::uint8_t kind0 = team1_wins ? static_cast<std::uint8_t>((expect.next_u32() & 1u) + 1) : 0;

  w.toss_jump(0);
  EXPECT_EQ(w.tip_off.rolls, (std::array<std::int32_t, 2>{roll0, roll1}));
  EXPECT_EQ(w.tip_off.winner, team1_wins ? 3 : 0);
  EXPECT_EQ(w.generator, expect);
  EXPECT_EQ(w.tip_off.jumped, (std::array<bool, 2>{true, false}));
  ASSERT_NE(w.players[0].action.get_if<body::player::TipJump>(), nullptr);
  EXPECT_EQ(w.players[0].action.get_if<body::player::TipJump>()->script, kind0);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(*w.events[0].get_if<event::Jump>(), (event::Jump{0, false}));

  w.toss_jump(0);  // jumped already
  EXPECT_EQ(w.generator, expect);

  const std::uint8_t kind3 = team1_wins ? 0 : static_cast<std::uint8_t>((expect.next_u32() & 1u) + 1);
  w.toss_jump(3);
  EXPECT_EQ(w.generator, expect);
  EXPECT_EQ(w.players[3].action.get_if<body::player::TipJump>()->script, kind3);
  EXPECT_EQ(w.events.size(), 2u);
}

TEST(TossJump, APersonWhoNeverPressedJumpsWithRollOne) {
  World w = thrown(60);
  w.person[3] = 1;
  const rng::Rng before = w.generator;
  w.toss_jump(3);
  EXPECT_EQ(w.tip_off.rolls[1], 1);
  EXPECT_GE(w.tip_off.rolls[0], 1);
  EXPECT_LE(draws_between(before, w.generator), 2);  // team 0's roll, and a tip kind only if team 1 lost
}

TEST(TossJump, WaitsForTheFallAndTheCentreLine) {
  World rising = thrown(10);
  const rng::Rng before = rising.generator;
  rising.toss_jump(0);
  EXPECT_EQ(rising.tip_off.winner, -1);
  EXPECT_EQ(rising.generator, before);

  World wide = thrown(60);
  wide.players[0].position[0] = -5.0f;
  wide.toss_jump(0);
  EXPECT_EQ(wide.tip_off.winner, -1);
  wide.players[0].position[0] = -4.9f;  // truncated to 4
  wide.toss_jump(0);
  EXPECT_NE(wide.tip_off.winner, -1);

  World busy = thrown(60);
  busy.players[0].action = body::player::Passing{};
  busy.toss_jump(0);
  EXPECT_TRUE(busy.tip_off.jumped[0]);
  EXPECT_NE(busy.players[0].action.get_if<body::player::Passing>(), nullptr);  // only a free jumper jumps
  EXPECT_TRUE(busy.events.empty());
}

// Tip clips 380 and 382 show the right hand holding up (state 4), 384 the left (state 8).
std::shared_ptr<const body::pose::Poses> tip_poses() {
  pose_fixture::Builder b;
  body::pose::ClipData right = pose_fixture::stand_clip();
  right.states = {4};
  body::pose::ClipData left = pose_fixture::stand_clip();
  left.states = {8};
  const std::uint16_t r = b.add(right);
  const std::uint16_t l = b.add(left);
  b.play(380, r).play(382, r).play(384, l);
  return std::make_shared<const body::pose::Poses>(b.build());
}

TEST(TipJump, AimsTheHandAtTheBallTwentyFiveTicksAhead) {
  for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(kind));
    World w = thrown(60);
    w.poses = tip_poses();
    body::player::TipJump jump;
    jump.script = kind;
    jump.tick = 8;
    w.players[0].action = jump;
    const auto hand = w.tip_jump_tick(0);
    ASSERT_TRUE(hand.has_value());
    const auto* aimed = w.players[0].action.get_if<body::player::TipJump>();
    ASSERT_TRUE(aimed->up);

    // Where the aimed hand started: the tip clip's pose facing the ball.
    const body::player::Player& p = w.players[0];
    const auto steps = static_cast<std::int32_t>(angle::console_steps_of_direction(
        p.position[0] - w.ball.position[0], p.position[1] - w.ball.position[2]));
    const float s = angle::body_scale(p.reach);
    const auto posed =
        w.poses->pose(body::pose::clip_arg(kind == 0 ? 380 : 384, kind == 0 ? 15.0f : 10.0f, false),
                      {s, s, 1.0f}, {p.position[0], p.height, p.position[1], steps});
    ASSERT_TRUE(posed.has_value());
    const body::pose::Vec3 from = posed->bones[kind == 0 ? 19 : 15].position;

    const auto& b = w.ball.position;
    const auto& v = w.ball.velocity;
    EXPECT_NEAR(from[0] + 25.0f * aimed->drift[0], b[0] + 25.0f * v[0] / 60.0f, 1e-4f);
    EXPECT_NEAR(from[2] + 25.0f * aimed->drift[1], b[2] + 25.0f * v[2] / 60.0f, 1e-4f);
    EXPECT_NEAR(from[1] + 25.0f * (aimed->vy - 0.140625f), b[1] + 25.0f * v[1] / 60.0f - 3.515625f, 1e-4f);
  }
}

TEST(TipJump, ShowsNothingWithoutPosesOrForOtherKinds) {
  World w = thrown(60);
  body::player::TipJump jump;
  jump.tick = 8;
  w.players[0].action = jump;
  EXPECT_FALSE(w.tip_jump_tick(0).has_value());
  w.poses = tip_poses();
  jump.script = 3;
  w.players[0].action = jump;
  EXPECT_FALSE(w.tip_jump_tick(0).has_value());
  EXPECT_FALSE(w.players[0].action.get_if<body::player::TipJump>()->up);
  w.players[0].action = body::player::None{};
  EXPECT_FALSE(w.tip_jump_tick(0).has_value());
}

TEST(TipPass, OnlyTheWinnersJumperTipsWithinReachToAThirdPlayer) {
  World w = thrown(60, 3, 2);
  w.tip_off.winner = 3;  // team 1, which has only two players
  w.players[3].action = body::player::TipJump{};
  EXPECT_FALSE(w.tip_pass(3, w.ball.position));
  w.tip_off.winner = 0;
  w.players[0].action = body::player::TipJump{};
  const body::pose::Vec3 far{w.ball.position[0] + 1.3f, w.ball.position[1], w.ball.position[2]};
  EXPECT_FALSE(w.tip_pass(0, far));
  body::player::TipJump loser;
  loser.script = 1;
  w.players[3].action = loser;
  EXPECT_FALSE(w.tip_pass(3, w.ball.position));
  EXPECT_TRUE(w.events.empty());
}

// The winner's tip takes the ball and passes it at once to his team's third player; the toss's
// first pass flies exactly 40 ticks.
TEST(TipPass, TipsTheBallToTheThirdPlayerInFortyTicks) {
  World w = thrown(60);
  w.tip_off.winner = 0;
  w.players[0].action = body::player::TipJump{};
  ASSERT_TRUE(w.first_pass);
  const auto mates = w.team_members(0);
  ASSERT_TRUE(w.tip_pass(0, w.ball.position));
  ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
  ASSERT_TRUE(w.ball.pass.has_value());
  EXPECT_EQ(w.ball.pass->thrower, 0u);
  EXPECT_EQ(w.ball.pass->receiver, mates[2]);
  EXPECT_EQ(w.ball.flight_time[1], 40.0f / 60.0f);
  EXPECT_FALSE(w.first_pass);
  EXPECT_EQ(w.events.back(), Event(event::Pass{0, mates[2], ball::passing::PassStyle::Normal}));
  EXPECT_EQ(w.possession, 0u);
  // The ball flies to him and he catches it when it arrives.
  for (int t = 1; t < 40; ++t) {
    w.step_ball(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state)) << "tick " << t;
  }
  w.events.clear();
  w.step_ball(std::nullopt);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(mates[2]));
  EXPECT_EQ(w.events.back(), Event(event::Catch{mates[2]}));
  EXPECT_EQ(w.toss.state, 0);
  EXPECT_EQ(w.assister, std::optional<Assister>(Assister{0, 120}));
}

// A tip whose receiver has left the spot falls loose when it arrives: the toss is over and the
// ball is loose, so the teams go for it.
TEST(TipPass, ATipNobodyCatchesEndsTheTossWithALooseBall) {
  World w = thrown(60);
  w.tip_off.winner = 0;
  w.players[0].action = body::player::TipJump{};
  const auto mates = w.team_members(0);
  ASSERT_TRUE(w.tip_pass(0, w.ball.position));
  w.players[mates[2]].position[1] += 12.0f;
  for (int t = 1; t <= 40; ++t) w.step_ball(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_EQ(w.toss.state, 0);
  EXPECT_EQ(w.ball_situation(false), rules::shot_clock::kLooseBall);
}

}  // namespace
}  // namespace toss_test
}  // namespace kovo_sim

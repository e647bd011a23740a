// Passing: the aim, the receiver's run, the press and its target, the special passes, the
// wind-up and the launch, and a pass from the press to the catch.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/passout.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace passing_test {
namespace {

using ball::passing::PassAim;
using ball::passing::PassStyle;
using body_world_fixture::Spot;
using body_world_fixture::world_of;

constexpr float kMax = std::numeric_limits<float>::max();

input::Input stick(std::uint32_t angle, std::int32_t magnitude,
                   std::uint16_t buttons = input::button::kPass) {
  input::Input in;
  in.set_words(angle, magnitude);
  in.buttons = buttons;
  return in;
}

// Team 0 (players 0..2) attacks hoop 0 at x = +36.75; the passer 0 holds the ball at mid-court.
World court(std::vector<Spot> spots = {{0, 0.0f, 0.0f},
                                       {0, 10.0f, 10.0f},
                                       {0, 10.0f, -10.0f},
                                       {1, 5.0f, 5.0f},
                                       {1, 5.0f, -5.0f},
                                       {1, -5.0f, 0.0f}}) {
  World w = world_of(spots);
  w.restart = 0;
  w.phase.state = 5;
  w.possession = 0;
  w.ball.state = ball::Held{0};
  w.person.assign(w.players.size(), 0);
  return w;
}

template <class E>
std::size_t count_events(const World& w) {
  std::size_t n = 0;
  for (const Event& e : w.events) n += e.get_if<E>() != nullptr ? 1 : 0;
  return n;
}

// --- The aim ------------------------------------------------------------------------------------

TEST(PassAim, StandingReceiverHasTheLargestFiniteTimeAndIsLed) {
  World w = court();
  const PassAim a = w.pass_aim(0, 1);
  EXPECT_EQ(a.x, 10.0f);
  EXPECT_EQ(a.z, 10.0f);
  EXPECT_EQ(a.ticks, kMax);
  EXPECT_TRUE(a.lead);
  w.players[1].speed = -0.0f;
  EXPECT_EQ(w.pass_aim(0, 1).ticks, -kMax);
  // Running, he is aimed at where he stands (no brain names a spot): no run, no lead.
  w.players[1].speed = 12.0f;
  const PassAim run = w.pass_aim(0, 1);
  EXPECT_EQ(run.ticks, 0.0f);
  EXPECT_FALSE(run.lead);
}

// --- The receiver's run -------------------------------------------------------------------------

TEST(SpotAtPress, StickCountByTheDistanceToTheSpot) {
  struct Case {
    float d;
    std::int32_t count;
  };
  for (const Case c : {Case{1.49f, 0}, Case{2.99f, 39}, Case{17.49f, 59}, Case{17.5f, 64}}) {
    World w = court();
    w.spot_at_press(0, 1, {10.0f - c.d, 10.0f}, 10.0f);
    ASSERT_TRUE(w.spot_run.steer.has_value()) << c.d;
    EXPECT_EQ(w.spot_run.steer->magnitude, c.count) << c.d;
    EXPECT_EQ(w.spot_run.steer->player, 1u);
    EXPECT_EQ(w.spot_run.steer->direction, 256);  // the bearing from the spot (-x of him) to him
    EXPECT_EQ(w.spot_run.count, 1);
    EXPECT_EQ(w.spot_run.spot, (std::array<float, 2>{10.0f - c.d, 10.0f}));
  }
  // A far run (more than 23 ticks) leaves the state alone; a pass to oneself has no run.
  World w = court();
  w.spot_at_press(0, 1, {0.0f, 10.0f}, 24.0f);
  EXPECT_EQ(w.spot_run.count, 0);
  w.spot_at_press(0, 0, {0.0f, 10.0f}, 2.0f);
  EXPECT_FALSE(w.spot_run.steer.has_value());
}

// Heading within 86/1024 of straight over the side line stops him facing straight out; 87 turns him.
TEST(EdgesAndSpot, StopsAtEightySixAndTurnsAtEightySeven) {
  for (const std::uint32_t off : {86u, 87u}) {
    World w = court();
    body::player::Player& p = w.players[1];
    p.position = {0.0f, 24.9f};
    p.course = 0.0f;  // along +z
    p.speed = 12.0f;
    p.heading = angle::facing_of_steps(512 + off);
    ASSERT_EQ(angle::steps_of_facing_wrapped(p.heading), 512 + off);
    const bool stop = w.edges_and_spot(1, true, 0.0f);
    if (off == 86) {
      EXPECT_TRUE(stop);
      EXPECT_EQ(p.speed, 0.0f);
      EXPECT_EQ(p.heading, angle::facing_of_steps(512));
    } else {
      EXPECT_FALSE(stop);
      EXPECT_EQ(p.speed, 12.0f);
      EXPECT_EQ(p.heading, angle::facing_of_steps(768));
      EXPECT_EQ(p.course, p.heading);
    }
  }
}

TEST(EdgesAndSpot, ArrivesWithinTwoFeetStandingAndOneMovingHeightCounted) {
  struct Case {
    float speed;
    float height;
    float d;
    bool floor_only;
    bool arrives;
  };
  const std::vector<Case> cases{
      {0.0f, 0.0f, 1.99f, true, true},  {0.0f, 0.0f, 2.01f, true, false}, {6.0f, 0.0f, 0.99f, true, true},
      {6.0f, 0.0f, 1.01f, true, false}, {0.0f, 1.0f, 1.7f, false, true},  {0.0f, 1.0f, 1.8f, false, false},
      {0.0f, 1.0f, 0.5f, true, false},
  };
  for (const Case& c : cases) {
    World w = court();
    body::player::Player& p = w.players[1];
    p.speed = c.speed;
    p.height = c.height;
    w.spot_run.count = 1;
    w.spot_run.spot = {p.position[0] - c.d, p.position[1]};
    EXPECT_EQ(w.edges_and_spot(1, c.floor_only, 5.0f), c.arrives) << c.speed << " " << c.d;
    EXPECT_EQ(w.spot_run.count, c.arrives ? 2 : 1);
  }
}

// --- The press ----------------------------------------------------------------------------------

// A stick inside 15 of 64 points where the body turns; 16 points where the stick points.
TEST(PassButton, StickAtSixteenPointsTheStickAndFifteenTheBody) {
  for (const std::int32_t m : {15, 16}) {
    World w = court({{0, 0.0f, 0.0f}, {0, 0.0f, 20.0f}, {0, 0.0f, -20.0f}, {1, 30.0f, 30.0f}});
    w.players[0].heading = 0.0f;  // turning toward +z, to player 1
    // The stick toward player 2 (-z): a stick's angle a points along (-sin a, -cos a).
    w.pass_button(0, stick(0, m), false, {});
    ASSERT_EQ(count_events<event::Pass>(w), 1u) << m;
    const auto* pass = w.events.back().get_if<event::Pass>();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->to, m == 16 ? 2u : 1u) << m;
  }
}

// The angle choice decides while the smallest score is below 228; from 228 on the score plus the
// distance does. Player 1 (far, nearest the hoop: 9 off his score) against player 2 (near).
TEST(PassButton, SmallestScoreOf228TurnsToTheDistanceChoice) {
  using angle::facing_of_steps;
  using angle::fold;
  using angle::steps_of_direction;
  for (const std::int32_t raw : {236, 237}) {
    SCOPED_TRACE(raw);
    World w = court({{0, -10.0f, 0.0f},
                     {0, 15.0f, 15.0f},
                     {0, 0.0f, 0.0f},
                     {1, -9.0f, 3.0f},
                     {1, 16.0f, 15.0f},
                     {1, 0.0f, 0.0f}});
    const auto b1 = static_cast<std::int32_t>(steps_of_direction(-25.0f, -15.0f));
    const std::int32_t d = (b1 + raw) & 0x3FF;
    // Player 2 six feet from the passer, 240 steps the other way round from the press.
    const float t2 = facing_of_steps(static_cast<std::uint32_t>((d - 240) & 0x3FF)) + 3.1415927f;
    w.players[2].position = {-10.0f - 6.0f * std::sin(t2), -6.0f * std::cos(t2)};
    w.players[5].position = {w.players[2].position[0] + 1.0f, w.players[2].position[1]};
    const auto b2 = static_cast<std::int32_t>(
        steps_of_direction(-10.0f - w.players[2].position[0], -w.players[2].position[1]));
    ASSERT_GE(std::abs(fold(d - b2)), 238);
    ASSERT_LE(std::abs(fold(d - b2)), 242);
    w.players[0].heading = facing_of_steps(static_cast<std::uint32_t>(d));
    w.pass_button(0, stick(0, 0), false, {});
    ASSERT_EQ(count_events<event::Pass>(w), 1u);
    EXPECT_EQ(w.events.back().get_if<event::Pass>()->to, raw == 236 ? 1u : 2u);
  }
}

// A computer player's aimed press goes to the player his pad aims at, whatever the stick says; an
// aim at himself or past the players, or a press without the computer bit, chooses as usual.
TEST(PassButton, AComputersAimedPressGoesToItsPadsTarget) {
  struct Case {
    std::int32_t aim_at;
    bool computer;
    std::size_t to;
  };
  for (const Case c :
       {Case{2, true, 2}, Case{2, false, 1}, Case{0, true, 1}, Case{6, true, 1}, Case{-1, true, 1}}) {
    SCOPED_TRACE(c.aim_at);
    World w = court();
    w.players[0].heading = angle::facing_of_steps(angle::steps_of_direction(-10.0f, -10.0f));
    w.ai.brains.resize(w.players.size());
    w.ai.brains[0].pad.aim_at = c.aim_at;
    input::Input in = stick(0, 0);
    if (c.computer) in.buttons |= input::button::kComputer;
    w.pass_button(0, in, false, {});
    ASSERT_EQ(count_events<event::Pass>(w), 1u);
    EXPECT_EQ(w.events.back().get_if<event::Pass>()->to, c.to);
  }
}

TEST(PassButton, NoTeamMateMeansNoPass) {
  World w = court({{0, 0.0f, 0.0f}, {1, 5.0f, 5.0f}});
  const World before = w;
  w.pass_button(0, stick(0, 0), false, {});
  EXPECT_TRUE(w == before);
}

TEST(PassButton, ChordWithoutTurboCostsOneDrawAndNoTurbo) {
  World w = court();
  w.turbo_pools = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  w.sync_turbo();
  rng::Rng g = w.generator;
  w.pass_button(0, stick(0, 0, input::button::kPass | 0x30), false, {});
  (void)g.next_u32();
  EXPECT_EQ(w.generator, g);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events.back(), Event(event::NoTurbo{0}));
  EXPECT_FALSE(w.passout.has_value());
}

TEST(PassButton, ChordNeedsTwoTrickButtonsAndThePasserOnTheFloor) {
  // One trick button, or a passer off the floor: an ordinary pass.
  for (const auto& [buttons, height] : {std::pair<std::uint16_t, float>{0x10, 0.0f}, {0x30, 0.01f}}) {
    World w = court();
    w.players[0].height = height;
    w.pass_button(0, stick(0, 0, input::button::kPass | buttons), false, {});
    EXPECT_FALSE(w.passout.has_value());
    EXPECT_EQ(count_events<event::Pass>(w), 1u);
  }
}

TEST(PassButton, HeadPassOutNeedsAGuardNearerThanTwelveFeet) {
  for (const float d : {12.0f, 11.99f}) {
    World w = court({{0, 0.0f, 0.0f}, {0, 10.0f, 10.0f}, {1, d, 0.0f}});
    w.pass_button(0, stick(0, 0, input::button::kPass | 0x30), false, {});
    if (d >= 12.0f) {
      EXPECT_FALSE(w.passout.has_value());
      EXPECT_EQ(count_events<event::Pass>(w), 0u);
    } else {
      ASSERT_TRUE(w.passout.has_value());
      EXPECT_EQ(w.passout->kind, 2);
      EXPECT_EQ(w.passout->target, std::optional<std::size_t>(2));
      EXPECT_EQ(w.passout->point, w.head_point(2));
      ASSERT_TRUE(w.pass_windup.has_value());
      EXPECT_EQ(w.pass_windup->style, PassStyle::Zarozo);
      EXPECT_EQ(w.pass_windup->receiver, 0u);  // no leaper: to himself
      EXPECT_EQ(w.events.back(), Event(event::Pass{0, 0, PassStyle::Zarozo}));
      EXPECT_EQ(w.turbo_of(0).value, 0.8f);
    }
  }
}

// A team-mate within 14 ft of the hoop whose way to it is open is worth 9 steps of stick angle:
// with the stick 13 steps nearer the other mate, he gets the pass only while his lane is open.
TEST(PassButton, OpenLaneNearTheHoopWinsTheAngle) {
  using angle::fold;
  using angle::steps_of_direction;
  const auto error = [](std::uint32_t d, std::array<float, 2> passer, std::array<float, 2> mate) {
    return std::abs(fold(static_cast<std::int32_t>(d) - static_cast<std::int32_t>(steps_of_direction(
                                                            passer[0] - mate[0], passer[1] - mate[1]))));
  };
  // Mate 1 nearest the hoop, opponent 3 in his lane or beside it (within 15 ft of him either way);
  // each mate's guard (the opponent of his place) close to him.
  const std::array<float, 2> passer{0.0f, 0.0f}, near{26.0f, 2.0f}, far{24.0f, -14.0f};
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "open lane" : "blocked lane");
    World w = court({{0, passer[0], passer[1]},
                     {0, near[0], near[1]},
                     {0, far[0], far[1]},
                     {1, 31.0f, open ? 14.0f : 1.0f},
                     {1, 24.0f, 4.0f},
                     {1, 24.0f, -10.0f}});
    ASSERT_EQ(w.lane_open(1), open);
    // The stick as the press reads it back from its word, 13 steps nearer mate 2.
    std::optional<input::Input> press;
    for (std::uint32_t a = 0; a < 1024 && !press; ++a) {
      const input::Input in = stick(a, 64);
      const input::StickBytes m = input::stick_bytes(in.move_word);
      const std::uint32_t d = steps_of_direction(-(static_cast<float>(m.first) / 127.0f),
                                                 -(static_cast<float>(m.second) / 127.0f)) &
                              0x3FF;
      if (error(d, passer, near) - error(d, passer, far) == 13 && error(d, passer, far) < 100) press = in;
    }
    ASSERT_TRUE(press.has_value());
    w.pass_button(0, *press, false, {});
    ASSERT_TRUE(w.pass_windup.has_value());
    EXPECT_EQ(w.pass_windup->receiver, open ? 1u : 2u);
  }
}

// Near the hoop the glass pass goes to the passer himself, on a pass-out row to oneself.
TEST(PassButton, GlassPassNearTheHoopGoesToThePasserHimself) {
  World w = court({{0, 20.0f, 2.0f}, {0, 10.0f, 10.0f}, {1, 5.0f, 5.0f}});
  // The stick toward the hoop: the bearing from the hoop to him.
  const auto d = angle::steps_of_direction(20.0f - 36.75f, 2.0f);
  w.pass_button(0, stick(d, 64, input::button::kPass | 0x30), false, {});
  ASSERT_TRUE(w.passout.has_value());
  EXPECT_EQ(w.passout->kind, 1);
  ASSERT_TRUE(w.pass_windup.has_value());
  EXPECT_EQ(w.pass_windup->receiver, 0u);
  EXPECT_EQ(w.pass_windup->style, PassStyle::Glass);
  const std::uint8_t row = w.pass_windup->row;
  EXPECT_TRUE(row == 10 || (body::timing::pass_row_at(row).flags & body::timing_tables::kPassOutToSelf) != 0)
      << +row;
  // The board point lies on the board of hoop 0.
  EXPECT_EQ(w.passout->point[0], 38.0f - w.ball.radius);
}

// The clean board point needs r1 mod 80 below the passing rating: 80 always, 79 not for r1 mod 80
// = 79; a clean point draws once more, a loose one twice.
TEST(PassButton, BoardPointByThePassingRating) {
  for (const float rating : {80.0f / 99.0f, 79.0f / 99.0f}) {
    World w = court({{0, 20.0f, 2.0f}, {0, 10.0f, 10.0f}, {1, 5.0f, 5.0f}});
    w.players[0].ratings[6] = rating;
    // Find a generator whose next draw is 79 mod 80.
    for (std::uint32_t seed = 0;; ++seed) {
      rng::Rng g(seed);
      rng::Rng probe = g;
      if (probe.next_u32() % 80 == 79) {
        w.generator = g;
        break;
      }
    }
    const auto d = angle::steps_of_direction(20.0f - 36.75f, 2.0f);
    w.pass_button(0, stick(d, 64, input::button::kPass | 0x30), false, {});
    ASSERT_TRUE(w.passout.has_value());
    const float y = w.passout->point[1];
    if (rating > 0.8f) {
      EXPECT_GE(y, 15.0f - 1.4f);  // clean: the top of the board
    } else {
      EXPECT_LE(y, 11.5f + 1.4f);  // loose: near the bottom
    }
  }
}

TEST(PassoutRows, RowsForOneselfOrAMateThatAdmitTheDistance) {
  for (const bool self : {true, false}) {
    for (const float d : {0.0f, 10.0f, 25.0f, 60.0f}) {
      const auto rows = World::passout_rows(d, self);
      for (const std::size_t r : rows) {
        const body::timing_tables::PassRow& row = body::timing::pass_row_at(r);
        EXPECT_NE(
            row.flags & (self ? body::timing_tables::kPassOutToSelf : body::timing_tables::kPassOutToMate),
            0u);
        EXPECT_FALSE(row.min_distance > 0.0f && row.min_distance > d);
        EXPECT_FALSE(row.max_distance > 0.0f && d > row.max_distance);
        EXPECT_TRUE(self ? (r >= 83 && r <= 90) : (r == 91 || r == 92)) << r;
      }
    }
  }
}

// --- Wind-up and launch -------------------------------------------------------------------------

TEST(Launch, FlightsLastAtLeastTwentyTicksAndTheTossPassForty) {
  for (const bool toss : {false, true}) {
    World w = court();
    w.first_pass = toss;
    PassAim aim = w.pass_aim(0, 1);
    w.launch(0, 1, 0, aim, {}, PassRelease{});
    EXPECT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
    EXPECT_EQ(w.ball.flight_time[1], (toss ? 40.0f : 20.0f) / 60.0f);
    EXPECT_FALSE(w.first_pass);
    ASSERT_TRUE(w.ball.pass.has_value());
    EXPECT_EQ(w.ball.pass->thrower, 0u);
    EXPECT_EQ(w.ball.pass->receiver, 1u);
  }
  // A long pass: its length at 0.75196 ft a tick.
  World w = court({{0, -30.0f, 0.0f}, {0, 30.0f, 0.0f}, {1, 0.0f, 20.0f}});
  PassAim aim = w.pass_aim(0, 1);
  w.launch(0, 1, 0, aim, {}, PassRelease{});
  EXPECT_EQ(w.ball.flight_time[1], static_cast<float>(static_cast<std::int32_t>(60.0f / 0.75196f)) / 60.0f);
}

TEST(Launch, KickFlagComesFromThePassersKindBeforeTheLaunch) {
  for (const std::uint32_t kind : {5u, 2u}) {
    World w = court();
    w.players[0].pass_kind = kind;
    PassAim aim = w.pass_aim(0, 1);
    w.launch(0, 1, 0, aim, {}, PassRelease{});
    ASSERT_GE(w.events.size(), 1u);
    const auto* l = w.events.front().get_if<event::Launched>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kick, kind == 5);
    EXPECT_EQ(w.players[0].pass_kind, 2u);  // a normal pass
  }
}

TEST(Launch, ReceiverWithinOneAndAHalfFeetOfTheAimIsPassedWhereHeStands) {
  World w = court();
  PassAim aim{0.5f, 1.0f, 3.0f, false};  // not led: the aim is 1.1 ft from the passer at (0, 0)
  // He runs toward the aim, so the launch does not lead him.
  w.players[1].heading = angle::facing_of_steps(angle::steps_of_direction(9.5f, 9.0f));
  w.spot_run.spot = {7.0f, 7.0f};
  w.launch(0, 1, 0, aim, {}, PassRelease{});
  EXPECT_EQ(w.spot_run.spot, w.players[1].position);
  EXPECT_EQ(w.spot_run.count, 1);
}

TEST(Launch, ReceiverOutAtBothEdgesStopsAndTurnsToTheBall) {
  World w = court({{0, 30.0f, 20.0f}, {0, 40.0f, 24.0f}, {1, 0.0f, 0.0f}});
  body::player::Player& r = w.players[1];
  r.course = 0.785f;  // toward +x and +z
  r.speed = 20.0f;
  r.heading = r.course;
  PassAim aim{40.0f, 24.0f, 10.0f, true};
  const auto k = angle::steps_of_direction(40.0f - w.ball.position[0], 24.0f - w.ball.position[2]);
  w.launch(0, 1, 0, aim, {}, PassRelease{});
  EXPECT_EQ(w.spot_run.count, 1);
  EXPECT_EQ(w.spot_run.spot, (std::array<float, 2>{40.0f, 24.0f}));
  EXPECT_EQ(r.facing, angle::facing_of_steps(k));
  EXPECT_EQ(r.heading, r.facing);
  // He gets the ball where he stands.
  ASSERT_TRUE(w.ball.pass.has_value());
  EXPECT_EQ(w.ball.pass->catch_row, 0);
}

TEST(Launch, CatchWaitsKeepTeamMatesOffAndOpponentsOffALongPass) {
  for (const float x : {14.0f, 16.0f}) {
    World w =
        body_world_fixture::posed_world({{0, 0.0f, 0.0f}, {0, x, 0.0f}, {0, -5.0f, 5.0f}, {1, 5.0f, 5.0f}});
    w.ball.state = ball::Held{0};
    w.restart = 0;
    PassAim aim = w.pass_aim(0, 1);
    w.launch(0, 1, 0, aim, {}, PassRelease{});
    const auto g = static_cast<std::uint16_t>(w.ball.flight_time[1] * 60.0f + 0.5f);
    EXPECT_EQ(w.players[0].catch_wait, g);
    EXPECT_EQ(w.players[1].catch_wait, 0);
    EXPECT_EQ(w.players[2].catch_wait, g);
    EXPECT_EQ(w.players[3].catch_wait,
              x >= 15.0f ? static_cast<std::uint16_t>(static_cast<float>(g) * 0.35f) : 0);
  }
}

// The guard of a glass pass's receiver may turn to the board only when the board point is above
// 13.25 ft: that costs the look's one draw (a passing rating of 0 and a draw of 41 or more mod
// 100 leave the guard as he is).
TEST(Launch, TheBoardLookIsForBoardPointsAbove13Point25Feet) {
  const auto glass_world = [](float height, std::uint32_t seed) {
    World w = court({{0, 20.0f, 2.0f}, {0, 30.0f, -10.0f}, {1, 0.0f, 20.0f}, {1, 33.0f, -7.0f}});
    w.players[0].ratings[6] = 0.0f;
    w.generator = rng::Rng(seed);
    Passout out;
    out.passer = 0;
    out.kind = 1;
    out.point = {37.7f, height, -1.0f};
    w.passout = out;
    EXPECT_EQ(w.holder_defender(1), std::optional<std::size_t>(3));
    PassAim aim = w.pass_aim(0, 1);
    w.launch(0, 1, static_cast<std::uint8_t>(PassStyle::Glass), aim, {}, PassRelease{});
    return w;
  };
  std::uint32_t seed = 0;
  for (;; ++seed) {
    rng::Rng after = glass_world(13.25f, seed).generator;
    if (after.next_u32() % 100 > 40) break;
  }
  const World low = glass_world(13.25f, seed);
  const World high = glass_world(13.26f, seed);
  rng::Rng look = low.generator;
  (void)look.next_u32();
  EXPECT_EQ(high.generator, look);
  EXPECT_TRUE(high.players[3].action.is_none());
  ASSERT_TRUE(high.passout->released);
  EXPECT_TRUE(std::holds_alternative<ball::ToHoop>(high.ball.pass->target));
}

// A catch row with a minimum flight (rows 10 to 13: 20 ticks, 14: 15, 28: 10) starts the catch that
// many ticks before arrival; every other row the whole flight ahead (39 ticks for 30 ft). Throws
// to a receiver standing or running, posting up or not, facing every way.
TEST(Launch, MinimumCatchFlightsOfTheirRows) {
  std::set<std::uint8_t> timed;
  for (std::uint32_t facing = 0; facing < 1024; facing += 8) {
    for (const bool moving : {false, true}) {
      for (const bool post : {false, true}) {
        for (std::uint32_t seed = 0; seed < 8; ++seed) {
          World w = court({{0, 0.0f, 0.0f}, {0, 30.0f, 0.0f}, {1, -20.0f, 10.0f}});
          w.generator = rng::Rng(seed);
          w.players[0].received_flight = 100;
          body::player::Player& r = w.players[1];
          r.facing = angle::facing_of_steps(facing);
          r.heading = r.facing;
          r.body_flags[1] = post ? 1 : 0;
          if (moving) {
            r.speed = 6.0f;
            r.locomotion = 1;
            r.course = r.facing;
          }
          PassAim aim{30.0f, 0.0f, kMax, true};
          w.launch(0, 1, 0, aim, {}, PassRelease{});
          ASSERT_TRUE(w.ball.pass.has_value());
          const std::uint8_t row = w.ball.pass->catch_row;
          const auto g = static_cast<std::int32_t>(w.ball.flight_time[1] * 60.0f + 0.5f);
          std::int32_t early = g;
          if (row >= 10 && row <= 13) early = 20;
          if (row == 14) early = 15;
          if (row == 28) early = 10;
          if (early != g) timed.insert(row);
          EXPECT_EQ(r.received_flight, early) << "row " << +row;
        }
      }
    }
  }
  // Rows 10 and 11 (the same 20 ticks as rows 12 and 13) are not drawn for these throws.
  EXPECT_EQ(timed, (std::set<std::uint8_t>{12, 13, 14, 28}));
}

TEST(Launch, ControlMovesToTheReceiverUnlessTheAimPassKeptIt) {
  for (const bool latch : {false, true}) {
    World w = court();
    w.person[0] = 1;
    w.stick_latch[0] = latch;
    PassAim aim = w.pass_aim(0, 1);
    w.launch(0, 1, 0, aim, {}, PassRelease{});
    EXPECT_EQ(w.person[0], latch ? 1 : 0);
    EXPECT_EQ(w.person[1], latch ? 0 : 1);
    EXPECT_TRUE(w.stick_latch[0] == latch);
  }
}

// --- Alley-oops ---------------------------------------------------------------------------------

namespace sf = step_fixture;

// Two leaping alley-oop rows: 95 plays the native script 0x447900 (a grace of 9 ticks), 97
// another (7). Their programs blend into the ramp clip, sweep it toward frame 15 over 40 ticks
// (0.375 frames a tick) and mark the leap's top after the sweep.
constexpr std::uint8_t kOopRow = 95;
constexpr std::uint8_t kOtherOopRow = 97;

std::shared_ptr<const body::steps::StepTables> oop_tables() {
  const sf::Program leap{sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(15, 40), sf::mark(0x80), sf::end()};
  return sf::tables({{{sf::Table::Move, kOopRow}, leap}, {{sf::Table::Move, kOtherOopRow}, leap}});
}

body::player::Dunking oop_dunk(std::uint8_t row, std::uint16_t tick) {
  body::player::Dunking d;
  d.row = row;
  d.tick = tick;
  return d;
}

TEST(AlleyOop, TheRowsUsedHereLeap) {
  for (const std::uint8_t r : {kOopRow, kOtherOopRow}) {
    ASSERT_NE(body::timing::move_row(r), nullptr);
    EXPECT_TRUE(body::timing::move_row(r)->leaps()) << +r;
  }
  EXPECT_EQ(body::timing::move_row(kOopRow)->script, 0x447900u);
  EXPECT_NE(body::timing::move_row(kOtherOopRow)->script, 0x447900u);
}

// A leaping receiver c ticks into his move: its sweep has 35 - c ticks to go before the last five,
// which lengthen a shorter flight and lower the aim's floor to 8 ft; his hand at the end of the
// flight is the aim. With c = 6 the flight is 29 ticks and the sweep then stands at 0.375 x 29 +
// 2.25 = 13.125 frames, 3.125 once brought below the ramp's ten frames, where the state word (bit
// 8) names the right hand; with c = 20 the flight keeps its 20 ticks and the sweep reaches 15,
// that is 5, where the state word names neither hand and both are aimed between.
TEST(AlleyOop, AScriptedLeapersClocksSetTheFlightAndHisHandTheAim) {
  struct Case {
    const char* name;
    std::uint16_t tick;
    bool posed;
    bool pending;  // a pass-out of the passer is still to be launched
    std::int32_t ticks;
    float floor;
    float frame;
    bool right_hand;
  };
  for (const Case& c : {Case{"early in the sweep", 6, true, false, 29, 8.0f, 3.125f, true},
                        Case{"late in the sweep", 20, true, false, 20, 12.5f, 5.0f, false},
                        Case{"without poses", 6, false, false, 29, 8.0f, 0.0f, false},
                        Case{"behind a pass-out", 6, true, true, 17, 12.5f, 0.0f, false}}) {
    SCOPED_TRACE(c.name);
    World w = body_world_fixture::posed_world({{0, 0.0f, 0.0f}, {0, 10.0f, 0.0f, 1.0f}, {1, -20.0f, 10.0f}},
                                              body_world_fixture::poses(), oop_tables());
    if (!c.posed) w.poses.reset();
    w.restart = 0;
    w.ball.state = ball::Held{0};
    w.ball.position = {0.5f, 4.0f, 0.25f};
    body::player::Player& r = w.players[1];
    r.action = oop_dunk(kOopRow, c.tick);
    r.height = 3.0f;
    r.heading = 1.0f;
    ASSERT_TRUE(w.leaps(1));
    if (c.pending) {
      Passout out;
      out.passer = 0;
      out.kind = 1;
      out.point = {5.0f, 14.0f, 0.0f};
      w.passout = out;
    }
    const auto run = w.script_run(1);
    ASSERT_TRUE(run && run->record && run->span);
    ASSERT_EQ(run->span->counter, c.tick);

    PassAim aim = w.pass_aim(0, 1);
    const std::array<float, 3> from = c.posed ? w.ball.position : std::array<float, 3>{0.0f, 4.5f, 0.8f};
    const World before = w;
    EXPECT_EQ(w.launch(0, 1, 0, aim, {}, PassRelease{}), c.pending ? 0 : 5);
    if (c.pending) {
      // The flight follows the pass-out's legs, at least 20 ticks at the board's scale
      // (trunc(20 x 0.8695652) = 17); the move's clocks leave it alone.
      ASSERT_TRUE(w.passout->hand.has_value());
      EXPECT_EQ(w.passout->hand->ticks, c.ticks);
      continue;
    }
    const auto f = static_cast<float>(c.ticks);
    ASSERT_EQ(w.ball.flight_time[1], f / 60.0f);
    std::array<float, 3> hand{r.position[0], r.height + r.reach, r.position[1]};
    if (c.posed) {
      const body::pose::Placement at{r.position[0], r.height, r.position[1],
                                     static_cast<std::int32_t>(angle::steps_of_facing_wrapped(r.heading))};
      const auto pose =
          w.poses->pose(body::pose::clip_arg(pose_fixture::kRamp, c.frame, false), World::scales_of(r), at);
      ASSERT_TRUE(pose);
      const auto& b = pose->bones;
      hand = c.right_hand ? b[19].position : kovo_base::vec::midpoint(b[15].position, b[19].position);
    }
    const std::array<float, 3> target{hand[0], std::max(hand[1] - 0.005625f * f * f, c.floor), hand[2]};
    ball::Ball expected = before.ball;
    expected.throw_(from, target, ball::PassFlight{ball::ToReceiver{}, 0, 1, w.tick, 0, 255}, f / 60.0f);
    EXPECT_EQ(w.ball.velocity, expected.velocity);
    EXPECT_EQ(w.ball.pass, expected.pass);
  }
}

// The press's leaper target. The passer stands on the floor (margin -11) 10 ft from the leapers,
// whose flights are 20 ticks: a leaper is m = left - 31 ticks off, late at -7 or below.
TEST(PassButton, AlleyOopLeapersByTheirTiming) {
  struct Leaper {
    std::size_t player;
    std::uint8_t row;
    std::uint8_t left;  // ticks before his release
    std::uint16_t tick;
    float height;
    float vy;
  };
  struct Case {
    const char* name;
    std::vector<Leaper> leapers;
    bool third_leaps;  // the third man is in a leap window of his own (on the floor)
    std::size_t to;
  };
  const std::vector<Case> cases{
      {"one on time", {{1, kOtherOopRow, 25, 3, 6.5f, -0.1f}}, false, 1},
      {"one late and falling low", {{1, kOtherOopRow, 24, 3, 6.5f, -0.1f}}, false, 2},
      {"one late but high", {{1, kOtherOopRow, 24, 3, 6.51f, -0.1f}}, false, 1},
      {"one late but rising", {{1, kOtherOopRow, 24, 3, 6.5f, 0.0f}}, false, 1},
      {"one late, the third man leaping too", {{1, kOtherOopRow, 24, 3, 6.5f, -0.1f}}, true, 1},
      {"two on time, the later dunk",
       {{1, kOtherOopRow, 38, 3, 5.0f, 0.0f}, {2, kOtherOopRow, 38, 4, 5.0f, 0.0f}},
       false,
       2},
      {"two on time, a tie",
       {{1, kOtherOopRow, 38, 4, 5.0f, 0.0f}, {2, kOtherOopRow, 38, 4, 5.0f, 0.0f}},
       false,
       1},
      {"one on time by the grace of his row",
       {{1, kOopRow, 39, 9, 5.0f, 0.0f}, {2, kOtherOopRow, 38, 3, 5.0f, 0.0f}},
       false,
       2},
      {"neither on time: more ticks left",
       {{1, kOtherOopRow, 30, 9, 5.0f, 0.0f}, {2, kOtherOopRow, 31, 3, 5.0f, 0.0f}},
       false,
       2},
      {"neither on time, a tie",
       {{1, kOtherOopRow, 30, 3, 5.0f, 0.0f}, {2, kOtherOopRow, 30, 9, 5.0f, 0.0f}},
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = body_world_fixture::posed_world(
        {{0, 0.0f, 0.0f}, {0, 10.0f, 0.0f}, {0, 0.0f, 10.0f}, {1, -30.0f, 20.0f}, {1, -30.0f, -20.0f}},
        body_world_fixture::poses(), oop_tables());
    w.poses.reset();
    w.restart = 0;
    w.phase.state = 5;
    w.possession = 0;
    w.ball.state = ball::Held{0};
    w.person.assign(w.players.size(), 0);
    for (const Leaper& l : c.leapers) {
      body::player::Player& p = w.players[l.player];
      p.action = oop_dunk(l.row, l.tick);
      p.flight.tail[0] = l.left;
      p.height = l.height;
      p.flight.velocity[1] = l.vy;
      // Ten feet from the passer in three dimensions.
      const float plane = std::sqrt(100.0f - l.height * l.height);
      p.position = l.player == 1 ? std::array<float, 2>{plane, 0.0f} : std::array<float, 2>{0.0f, plane};
    }
    if (c.third_leaps) w.players[2].action = oop_dunk(kOtherOopRow, 3);
    w.pass_button(0, stick(0, 0), false, {});
    ASSERT_EQ(count_events<event::Pass>(w), 1u);
    EXPECT_EQ(w.events.back().get_if<event::Pass>()->to, c.to);
  }
}

// --- The hand of a pass-out toss ----------------------------------------------------------------

// The ramp clip travels (1, 0.25) ft a frame on the floor and its state words are 1 << frame, so
// frame 3 (bit 8) tosses from the first hand and frame 2 from the second.
TEST(PassoutHand, TravelsWithTheClipsRootAndTakesTheHandOfTheStateWord) {
  using ball::passout::hand_at;
  using pose_fixture::kRamp;
  const body::pose::Poses poses = body_world_fixture::poses();
  const std::array<float, 3> base{5.0f, 1.5f, -2.0f};
  for (const body::pose::Scales scales : {body::pose::Scales{1.0f, 1.0f, 1.0f}, {1.25f, 1.5f, 1.0f}}) {
    SCOPED_TRACE(scales[0]);
    // Four frames on from frame 2: (4, 1) ft, scaled; facing 0 turns nothing.
    const auto moved = hand_at(poses, kRamp, true, 2.0f, 6, base, 0, scales, 0.5f);
    const auto placed =
        hand_at(poses, kRamp, false, 2.0f, 6,
                {base[0] + 4.0f * scales[0], base[1], base[2] + 1.0f * scales[0]}, 0, scales, 0.5f);
    ASSERT_TRUE(moved && placed);
    EXPECT_EQ(*moved, *placed);
    // A quarter turn takes the travel (4, 1) to (1, -4).
    const auto turned = hand_at(poses, kRamp, true, 2.0f, 6, base, 256, scales, 0.5f);
    const auto turned_by_hand =
        hand_at(poses, kRamp, false, 2.0f, 6,
                {base[0] + 1.0f * scales[0], base[1], base[2] - 4.0f * scales[0]}, 256, scales, 0.5f);
    ASSERT_TRUE(turned && turned_by_hand);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR((*turned)[k], (*turned_by_hand)[k], 1e-4f) << k;
  }
  const body::pose::Scales unit{1.0f, 1.0f, 1.0f};
  for (const auto& [frame, hand] : {std::pair<std::uint8_t, std::uint8_t>{3, 1}, {2, 2}}) {
    SCOPED_TRACE(+frame);
    const auto pose = poses.pose(body::pose::clip_arg(kRamp, frame, false), unit,
                                 body::pose::Placement{base[0], base[1], base[2], 100});
    ASSERT_TRUE(pose);
    const auto at = hand_at(poses, kRamp, false, 0.0f, frame, base, 100, unit, 0.5f);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, body::pose::hand_point(*pose, kRamp, frame, hand, unit, 0.5f, true));
    EXPECT_NE(*at, body::pose::hand_point(*pose, kRamp, frame, 3 - hand, unit, 0.5f, true));
  }
  // A clip id without a pose gives no hand.
  EXPECT_FALSE(hand_at(poses, pose_fixture::kNoEntry, false, 0.0f, 3, base, 0, unit, 0.5f));
  EXPECT_FALSE(hand_at(poses, pose_fixture::kEmptyId, true, 0.0f, 3, base, 0, unit, 0.5f));
}

// A standing player tosses from the hand of the clip his channel shows; without poses, or with a
// clip that has no pose, from 4 ft above where he stands.
TEST(TossHand, TheChannelsClipOrFourFeetAboveHim) {
  World bare = court();
  bare.players[1].height = 0.5f;
  EXPECT_EQ(bare.toss_hand(1, 3), (std::array<float, 3>{10.0f, 4.5f, 10.0f}));
  EXPECT_THROW((void)bare.toss_hand(6, 3), kovo_base::Panic);

  auto builder = body_world_fixture::builder();
  builder.play(body_world_fixture::kStanding, pose_fixture::kRamp);
  World w = body_world_fixture::posed_world({{0, 0.0f, 0.0f}, {0, 10.0f, 10.0f, 1.0f}}, builder.build());
  const auto c = w.channel(1);
  ASSERT_TRUE(c && c->clip);
  ASSERT_EQ(*c->clip, body_world_fixture::kStanding);
  ASSERT_NE(c->fading, 1u);
  const body::pose::Placement at = World::placement_of(w.players[1]);
  const auto hand = ball::passout::hand_at(*w.poses, *c->clip, true, c->frame, 3, {at.x, at.height, at.z},
                                           at.facing, World::scales_of(w.players[1]), w.ball.radius);
  ASSERT_TRUE(hand);
  EXPECT_EQ(w.toss_hand(1, 3), *hand);
  EXPECT_NE(w.toss_hand(1, 3), (std::array<float, 3>{10.0f, 4.0f, 10.0f}));

  World no_pose = body_world_fixture::posed_world({{0, 0.0f, 0.0f}, {0, 10.0f, 10.0f}},
                                                  pose_fixture::standard_builder().build());
  EXPECT_EQ(no_pose.toss_hand(1, 3), (std::array<float, 3>{10.0f, 4.0f, 10.0f}));
}

// --- From the press to the catch ----------------------------------------------------------------

TEST(PassFlow, PressFliesTheBallToTheReceiversHands) {
  World w = court();
  w.pass_button(0, stick(0, 0), false, {});
  ASSERT_EQ(count_events<event::Pass>(w), 1u);
  const std::size_t to = w.events.back().get_if<event::Pass>()->to;
  // A pass thrown at once flies; a wound-up one is released by the tick (tick::release_windup),
  // which this test does not run: it releases it as the tick would.
  if (w.pass_windup) {
    const PassWindup up = *w.pass_windup;
    w.pass_windup.reset();
    PassAim aim{up.aim[0], up.aim[1], up.value, up.lob != 0};
    w.launch(up.passer, up.receiver, static_cast<std::uint8_t>(up.style), aim, {}, PassRelease{});
  }
  ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
  const std::uint8_t row = w.ball.pass->catch_row;
  bool caught = false;
  for (int t = 0; t < 200 && !caught; ++t) {
    w.events.clear();
    w.step_ball(std::nullopt);
    ++w.tick;
    caught = count_events<event::Catch>(w) == 1;
  }
  ASSERT_TRUE(caught);
  EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(to));
  EXPECT_EQ(w.assister, std::optional<Assister>(Assister{0, 120}));
  // The catch is on record with its row.
  ASSERT_LT(row, body::timing::kCatchRowCount);
  ASSERT_TRUE(w.catch_.has_value());
  EXPECT_EQ(w.catch_->player, to);
  EXPECT_EQ(w.catch_->row, row);
}

}  // namespace
}  // namespace passing_test
}  // namespace kovo_sim

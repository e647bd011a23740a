// A player's turn with a pass, each phase called alone on a small world: the wind-up's release
// (the pass, and the pass-out tossed off a head or the board), the receiver's turn to the ball, the
// catch start and its continuation, and the thrower held in his pass-out move.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace passes_test {
namespace {

using body::player::Passing;
using body_world_fixture::Spot;
namespace sf = step_fixture;

// Player 0 with the ball at mid-court, his team-mate 1 ten feet up the court, and 1's guard 2
// half a foot from player 0 (so that a head pass-out off 2 is short).
std::vector<Spot> court() { return {{0, 0.0f, 0.0f}, {0, 10.0f, 0.0f}, {1, 0.5f, 0.0f}}; }

World holding(World w) {
  w.restart = 0;
  w.ball.state = ball::Held{0};
  w.ball.position = {0.0f, 8.0f, 0.0f};
  return w;
}

PassWindup windup(std::size_t receiver, std::uint8_t row, std::uint8_t tick) {
  PassWindup p;
  p.passer = 0;
  p.receiver = receiver;
  p.row = row;
  p.tick = tick;
  p.aim = {10.0f, 0.0f};
  return p;
}

Passout passout(std::uint8_t kind, std::array<float, 3> point) {
  Passout out;
  out.passer = 0;
  out.kind = kind;
  if (kind == 2) out.target = 2;
  out.point = point;
  return out;
}

std::uint16_t frame_of(const World& w, std::size_t i) {
  const auto* p = w.players[i].action.get_if<Passing>();
  return p != nullptr ? p->tick : 0xFFFF;
}

// --- The wind-up's release -----------------------------------------------------------------------

TEST(ReleaseWindup, APasserWhoLostTheBallLosesHisWindupUnthrown) {
  World w = holding(body_world_fixture::world_of(court()));
  w.ball.state = ball::Held{1};
  w.pass_windup = windup(1, 10, 1);
  const World before = w;
  tick::Tick t;
  tick::release_windup(w, 0, t);
  EXPECT_FALSE(w.pass_windup.has_value());
  EXPECT_EQ(w.ball, before.ball);
  EXPECT_EQ(w.players[0].action, before.players[0].action);
  EXPECT_EQ(w.generator, before.generator);
}

// Row 85 to oneself releases at frame 14: a wind-up of 3 ticks shows frames 11 and 12, then lets the
// ball go at frame 13, tossed off the board when a pass-out of his is recorded and passed to himself
// otherwise. (He is put back into None before each visit, as a move that handed back would be.)
TEST(ReleaseWindup, ASelfPassOutRowShowsItsFramesThenLetsGo) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "with a pass-out record" : "without one");
    World w = holding(body_world_fixture::world_of(court()));
    w.pass_windup = windup(0, 85, 3);
    if (recorded) w.passout = passout(1, {37.5f, 12.0f, 0.0f});
    tick::Tick t;
    std::vector<std::uint16_t> frames;
    for (int visit = 0; visit < 3; ++visit) {
      w.players[0].action = body::player::None{};
      tick::release_windup(w, 0, t);
      frames.push_back(frame_of(w, 0));
      if (visit < 2) {
        ASSERT_TRUE(w.pass_windup.has_value());
        EXPECT_EQ(w.pass_windup->tick, 2 - visit);
        EXPECT_TRUE(w.ball.holder().has_value());
      }
    }
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{11, 12, 13}));
    EXPECT_FALSE(w.pass_windup.has_value());
    ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
    ASSERT_TRUE(w.ball.pass.has_value());
    EXPECT_EQ(w.ball.pass->thrower, 0u);
    EXPECT_EQ(w.ball.pass->receiver, 0u);
    EXPECT_EQ(w.players[0].action.get_if<Passing>()->row, 85);
    if (recorded) {
      EXPECT_TRUE(std::holds_alternative<ball::ToHoop>(w.ball.pass->target));
      EXPECT_EQ(w.ball.pass->no_steal, 255);
      ASSERT_TRUE(w.passout.has_value());
      EXPECT_TRUE(w.passout->released);
      EXPECT_TRUE(w.passout->hand.has_value());
      EXPECT_FALSE(w.passout->countdown.has_value());
    } else {
      EXPECT_TRUE(std::holds_alternative<ball::ToReceiver>(w.ball.pass->target));
      EXPECT_FALSE(w.passout.has_value());
    }
  }
}

// The toss's legs: a short one off the guard's head still flies 2 ticks and keeps the thrower's side
// off the ball for 20 x 1.0526316 = 21 ticks; one off the board 30 ft away flies trunc(30 / 0.75196
// x 0.8695652) = 34 ticks, the whole toss back to the hand 4 ft above his feet (30 ft more at
// 0.56397 a tick) trunc((39.89574 + 53.19432) x 0.8695652) = 80. Opponents keep their waits.
TEST(ReleaseWindup, APassOutTossFliesItsFirstLegAndHoldsTheSideOffForTheWhole) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::array<float, 3> ball;
    std::array<float, 3> point;
    std::int32_t first;
    std::int32_t whole;
  };
  for (const Case& c : {Case{"off the head", 2, {0.0f, 8.0f, 0.0f}, {}, 2, 21},
                        Case{"off the board", 1, {0.0f, 4.0f, 0.0f}, {30.0f, 4.0f, 0.0f}, 34, 80}}) {
    SCOPED_TRACE(c.name);
    World w = holding(body_world_fixture::world_of(court()));
    w.ball.position = c.ball;
    w.pass_windup = windup(0, 85, 1);
    w.passout = passout(c.kind, c.point);
    w.players[2].catch_wait = 7;
    const rng::Rng before = w.generator;
    tick::Tick t;
    tick::release_windup(w, 0, t);

    ASSERT_TRUE(w.ball.pass.has_value());
    EXPECT_EQ(kovo_base::round_half_away(w.ball.flight_time[1] * 60.0f), static_cast<float>(c.first));
    ASSERT_TRUE(w.passout.has_value() && w.passout->hand.has_value());
    EXPECT_EQ(w.passout->hand->ticks, c.whole);
    EXPECT_EQ(w.passout->hand->point, (std::array<float, 3>{0.0f, 4.0f, 0.0f}));  // no poses: 4 ft up
    EXPECT_EQ(w.players[0].catch_wait, c.whole);
    EXPECT_EQ(w.players[1].catch_wait, c.whole);
    EXPECT_EQ(w.players[2].catch_wait, 7);
    EXPECT_EQ(w.ball.position, c.ball);
    EXPECT_EQ(draws::between(before, w.generator), 0u);
    if (c.kind == 2) {
      EXPECT_EQ(w.ball.pass->target, ball::PassTarget{ball::ToPlayer{2}});
      EXPECT_EQ(w.passout->point, w.head_point(2));
      EXPECT_EQ(w.players[0].pass_kind, 4u);
    } else {
      EXPECT_EQ(w.ball.pass->target, ball::PassTarget{ball::ToHoop{0}});
      EXPECT_EQ(w.passout->point, c.point);
    }
  }
}

TEST(ReleaseWindup, APassRowPastTheTableStopsWithAnIndexError) {
  World w = holding(body_world_fixture::world_of(court()));
  w.pass_windup = windup(1, 93, 1);
  tick::Tick t;
  EXPECT_THROW(tick::release_windup(w, 0, t), kovo_base::Panic);
}

// --- The receiver's turn -------------------------------------------------------------------------

// A pass from 0 to 1 half-way through its minute: 30 of 60 ticks gone, the ball 2 ft from the passer.
World pass_in_flight(World w) {
  w.restart = 0;
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{ball::ToReceiver{}, 0, 1, 0, 255, 3};
  w.ball.position = {2.0f, 5.0f, 0.0f};
  w.ball.flight_time = {0.5f, 1.0f, 1.0f};
  w.spot_run.count = 2;  // he has arrived at his spot
  return w;
}

TEST(TurnReceiver, APassInFlightStopsHimFacingTheBallWithAWaitingCatch) {
  World w = pass_in_flight(body_world_fixture::posed_world(court()));
  w.players[1].speed = 6.0f;
  tick::Tick t;
  tick::turn_receiver(w, 1, t);
  const auto& r = w.players[1];
  EXPECT_EQ(r.speed, 0.0f);
  EXPECT_EQ(r.heading, angle::facing_of_steps(angle::steps_of_direction(8.0f, 0.0f)));
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_EQ(w.catching->player, 1u);
  EXPECT_TRUE(w.catching->flags[0]);
  EXPECT_FALSE(w.catching->flags[1]);
  EXPECT_TRUE(w.catching->on_floor);
  EXPECT_EQ(w.catching->row, 0);
  EXPECT_EQ(r.received_flight, 30);
  EXPECT_EQ(w.spot_run.count, 0);
  EXPECT_EQ(w.ball.pass->no_steal, 0);
}

TEST(TurnReceiver, AWindupMarksHimAsTheSpotRunsReceiver) {
  World w = body_world_fixture::world_of(court());
  w.ball.state = ball::Held{0};
  w.pass_windup = windup(1, 10, 4);
  w.spot_run.count = 2;
  tick::Tick t;
  tick::turn_receiver(w, 1, t);
  EXPECT_EQ(w.spot_run.receiver, std::optional<std::size_t>{1});
  EXPECT_EQ(w.spot_run.count, 0);
  EXPECT_FALSE(w.catching.has_value());
}

// Row 95 leaps (see the move table): a program that sweeps for 40 ticks keeps its leap going.
std::shared_ptr<const body::steps::StepTables> leap_tables() {
  const sf::Program leap{sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(15, 40), sf::mark(0x80), sf::end()};
  return sf::tables(
      {{{sf::Table::Move, 95}, leap}, {{sf::Table::Catch, 0}, {sf::flag(1), sf::sweep(0, 5), sf::end()}}});
}

TEST(TurnReceiver, LeavesAloneWhoeverMayNotTurn) {
  struct Case {
    const char* name;
    void (*set)(World&);
  };
  const Case cases[] = {
      {"a leaping alley-oop target",
       [](World& w) {
         body::player::Dunking d;
         d.row = 95;
         d.tick = 3;
         w.players[1].action = d;
         w.players[1].height = 2.0f;
       }},
      {"a receiver walking his post-up gait", [](World& w) { w.players[1].body_flags[1] = 1; }},
      {"a flight past its end",
       [](World& w) {
         w.ball.flight_time = {-0.1f, 1.0f, 1.0f};
       }},
      {"a receiver still running to his spot", [](World& w) { w.spot_run.count = 0; }},
      {"a catch that holds the ball",
       [](World& w) {
         Catching c;
         c.player = 1;
         c.flags = {false, true};
         w.catching = c;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w =
        pass_in_flight(body_world_fixture::posed_world(court(), body_world_fixture::poses(), leap_tables()));
    w.players[1].speed = 6.0f;
    w.players[1].heading = 1.0f;
    c.set(w);
    const World before = w;
    tick::Tick t;
    tick::turn_receiver(w, 1, t);
    EXPECT_EQ(w.players[1].heading, 1.0f);
    EXPECT_EQ(w.players[1].speed, 6.0f);
    EXPECT_EQ(w.catching, before.catching);
    EXPECT_EQ(w.ball, before.ball);
  }
}

// --- The catch start and its continuation --------------------------------------------------------

// Receiver 1 waiting for the pass of `pass_in_flight` (30 ticks to go) with a lead of 40.
World waiting_receiver() {
  World w =
      pass_in_flight(body_world_fixture::posed_world(court(), body_world_fixture::poses(), leap_tables()));
  Catching c;
  c.player = 1;
  c.flags[0] = true;
  c.on_floor = true;
  w.catching = c;
  w.players[1].received_flight = 40;
  return w;
}

TEST(StartCatch, AReceiverInTheAirWaitsAndStartsOnHisFirstTickOnTheFloor) {
  World w = waiting_receiver();
  w.players[1].height = 1.0f;
  tick::Tick t;
  rng::Rng before = w.generator;
  tick::start_catch(w, 1, t);
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_TRUE(w.catching->flags[0]);
  EXPECT_EQ(w.players[1].received_flight, 40);
  EXPECT_EQ(draws::between(before, w.generator), 0u);

  w.players[1].height = 0.0f;
  before = w.generator;
  tick::start_catch(w, 1, t);
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_FALSE(w.catching->flags[0]);
  EXPECT_EQ(w.players[1].received_flight, -1);
  EXPECT_TRUE(w.catching->from.has_value());
  EXPECT_EQ(w.catching->run.tick, 0);
  EXPECT_EQ(draws::between(before, w.generator), 1u);  // he turns to the ball
  EXPECT_TRUE(t.catch_stepped[1]);

  // Stepped once this tick; the next tick's continuation steps it again.
  tick::continue_catch(w, 1, t);
  EXPECT_EQ(w.catching->run.tick, 0);
  tick::Tick next;
  tick::start_catch(w, 1, next);
  tick::continue_catch(w, 1, next);
  ASSERT_TRUE(w.catching.has_value());
  EXPECT_EQ(w.catching->run.tick, 1);
}

TEST(StartCatch, AWaitingCatchStartsOnlyWithinHisLead) {
  World w = waiting_receiver();
  w.players[1].received_flight = 29;
  tick::Tick t;
  tick::start_catch(w, 1, t);
  EXPECT_TRUE(w.catching->flags[0]);
  w.players[1].received_flight = 30;
  tick::start_catch(w, 1, t);
  EXPECT_FALSE(w.catching->flags[0]);
}

TEST(StartCatch, ARunningReceiversCatchKeepsHisGaitUnderIt) {
  World w = waiting_receiver();
  w.players[1].speed = 6.0f;
  w.players[1].locomotion = 1;
  w.players[1].gait.phase = 3.5f;
  w.players[1].gait.frame_step = 0.25f;
  tick::Tick t;
  tick::start_catch(w, 1, t);
  ASSERT_TRUE(w.catching.has_value() && w.catching->lower.has_value());
  EXPECT_EQ(w.catching->lower->clip, w.players[1].gait.clip);
  EXPECT_EQ(w.catching->lower->weight, 0.25f);
}

TEST(StartCatch, ACatchWithoutItsPassOrOutOfActionNoneIsLost) {
  struct Case {
    const char* name;
    bool started;
    bool loose;  // else the receiver leaves action None
    std::int32_t lead;
  };
  for (const Case& c :
       {Case{"waiting, out of None", false, false, -1}, Case{"waiting, ball loose", false, true, -1},
        Case{"started, out of None", true, false, 40}, Case{"started, ball loose", true, true, 40}}) {
    SCOPED_TRACE(c.name);
    for (const bool continuation : {false, true}) {
      World w = waiting_receiver();
      w.catching->flags[0] = !c.started;
      if (c.loose) {
        w.ball.state = ball::Loose{};
        w.ball.pass.reset();
      } else {
        w.players[1].action = body::player::Stealing{};
      }
      tick::Tick t;
      if (continuation) {
        tick::continue_catch(w, 1, t);
      } else {
        tick::start_catch(w, 1, t);
      }
      EXPECT_FALSE(w.catching.has_value());
      EXPECT_EQ(w.players[1].received_flight, c.lead);
    }
  }
}

// --- The pass-out hold ---------------------------------------------------------------------------

// Player 0 has tossed row `row`'s pass-out and it has played out: the ball is with player 1.
World after_toss(std::uint8_t row) {
  World w = body_world_fixture::world_of(court());
  w.ball.state = ball::Held{1};
  Passout out = passout(1, {37.5f, 12.0f, 0.0f});
  out.released = true;
  w.passout = out;
  w.players[0].action = Passing{0.0f, row, 20};
  return w;
}

TEST(CountDownPassout, PassOutRowsHoldTheThrowerTheirTicks) {
  for (const auto& [row, hold] : {std::pair{85, 2}, std::pair{89, 15}, std::pair{83, 6}}) {
    SCOPED_TRACE(row);
    World w = after_toss(static_cast<std::uint8_t>(row));
    tick::Tick t;
    tick::count_down_passout(w, 0, t);  // the count starts
    std::vector<int> values;
    int ticks = 0;
    while (w.passout && ticks < 100) {
      values.push_back(*w.passout->countdown);
      tick::count_down_passout(w, 0, t);
      ++ticks;
    }
    EXPECT_EQ(ticks, hold);
    EXPECT_EQ(values.front(), hold - 1);
    EXPECT_EQ(values.back(), 0);
    EXPECT_TRUE(w.players[0].action.is_none());
  }
}

TEST(CountDownPassout, WaitsForItsTossAndDropsWhatIsNoLongerAPassOut) {
  struct Case {
    const char* name;
    bool armed;
    std::uint8_t row;
    int ball;  // 0 with player 1, 1 his own toss in the air, 2 his pass to 1 in the air
    bool windup;
    bool record;
    bool none;
  };
  for (const Case& c : {Case{"unarmed", false, 85, 0, false, false, true},
                        Case{"unarmed, his toss in the air", false, 85, 1, false, false, false},
                        Case{"unarmed, not a pass-out row", false, 10, 0, false, false, false},
                        Case{"armed, not a pass-out row", true, 10, 0, false, false, false},
                        Case{"armed, his toss in the air", true, 85, 1, false, true, false},
                        Case{"armed, his pass in the air", true, 10, 2, false, true, false},
                        Case{"still winding up", true, 85, 0, true, true, false}}) {
    SCOPED_TRACE(c.name);
    World w = after_toss(c.row);
    w.passout->released = c.armed;
    if (c.ball != 0) {
      w.ball.state = ball::Pass{};
      const ball::PassTarget target =
          c.ball == 1 ? ball::PassTarget{ball::ToHoop{0}} : ball::PassTarget{ball::ToReceiver{}};
      w.ball.pass = ball::PassFlight{target, 0, c.ball == 1 ? 0u : 1u, 0, 0, 255};
    }
    if (c.windup) w.pass_windup = windup(0, 85, 2);
    tick::Tick t;
    tick::count_down_passout(w, 0, t);
    EXPECT_EQ(w.passout.has_value(), c.record);
    if (w.passout) {
      EXPECT_FALSE(w.passout->countdown.has_value());
    }
    EXPECT_EQ(w.players[0].action.is_none(), c.none);
  }
}

// --- The launch's catch record -------------------------------------------------------------------

TEST(Launch, TheCatchRecordNotesWhetherTheReceiverStoodOnTheFloor) {
  for (const float height : {0.0f, 0.5f}) {
    World w = holding(body_world_fixture::posed_world(court()));
    w.players[1].height = height;
    w.spot_run.count = 0;
    ball::passing::PassAim aim{10.0f, 0.0f, 0.0f, true};
    const std::vector<std::array<float, 2>> at{w.players[0].position, w.players[1].position,
                                               w.players[2].position};
    w.launch(0, 1, 0, aim, at, PassRelease{});
    ASSERT_TRUE(w.catching.has_value());
    EXPECT_EQ(w.catching->on_floor, height <= 0.0f);
    EXPECT_TRUE(w.catching->flags[0]);
  }
}

}  // namespace
}  // namespace passes_test
}  // namespace kovo_sim

// The lesson referee over a real World: the codes the lessons test by number as the World gives
// them, the pass-outs' second legs, a decision judged tick by tick, and a run that allocates
// nothing once it has started.
#include "kovo_sim/world/lesson_view.hpp"

#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/career/lesson_referee.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace lesson_view_test {
namespace {

namespace school = career::school;
namespace player = body::player;

World world() {
  std::vector<player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 3.0f}, 0.0f);
  }
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 3);
  w.person = {1, 0, 0, 0, 0, 0};
  w.restart = 0;
  w.phase.state = 4;
  w.phase.side = 0;
  return w;
}

// One tick of the match driver: the snapshot, the step (here: the tick counter and the events the
// test gives, with whatever else `change` does to the World), the referee.
std::uint8_t tick(school::Run& run, std::size_t lesson, World& w, std::vector<Event> events = {},
                  void (*change)(World&) = nullptr) {
  const school::Before before{LessonView(w)};
  w.tick += 1;
  w.events = std::move(events);
  if (change != nullptr) change(w);
  return run.advance(lesson, before, LessonView(w));
}

TEST(LessonView, ActionCodesAndTheirSubCodes) {
  World w = world();
  player::Jumping block;
  block.block = body::block::Jump{};
  block.block->script = 2;  // the turbo block
  player::Shooting fade;
  fade.fade = true;
  fade.script = 7;
  player::Shooting fadeaway_move;
  fadeaway_move.script = 16;
  struct Case {
    player::Action action;
    school::Action seen;
  };
  const std::vector<Case> cases{
      {player::None{}, {3}},
      {fade, {4, 0, 0, true, false, true, 7}},
      {fadeaway_move, {4, 0, 0, true, false, false, 16}},
      {player::Dunking{}, {5, 0, 0, false, true}},
      {player::Layup{}, {6}},
      {player::PumpFake{}, {7}},
      {player::Passing{}, {8}},
      {player::Stealing{}, {9}},
      {player::Jumping{}, {10, 2, 255}},  // a plain hop
      {block, {10, 1, 2}},
      {player::Trick{}, {11}},
      {player::Stumbling{}, {12}},
      {player::Dive{}, {13}},
      {player::Scoop{}, {14}},
      {player::TipJump{}, {15}},
      {player::ReboundJump{}, {16}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    w.players[2].action = cases[k].action;
    EXPECT_EQ(LessonView(w).action(2), cases[k].seen) << "case " << k;
  }
  EXPECT_THROW((void)LessonView(w).action(6), kovo_base::Panic);
}

TEST(LessonView, MatchValuesComeFromTheirFields) {
  World w = world();
  const LessonView v(w);
  EXPECT_EQ(v.player_count(), 6u);
  EXPECT_TRUE(v.person(0));
  EXPECT_FALSE(v.person(1));
  EXPECT_EQ(v.team(4), 1u);
  EXPECT_FALSE(v.inbound_pending());
  w.restart = 1;
  EXPECT_TRUE(v.inbound_pending());
  EXPECT_EQ(v.phase_state(), 4);

  // The shot clock only when the rules run one.
  w.shot_clock = 9.5f;
  w.rules.shot_clock_on = 0;
  EXPECT_EQ(v.shot_clock(), std::nullopt);
  w.rules.shot_clock_on = 1;
  EXPECT_EQ(v.shot_clock(), 9.5f);

  // The meter's points and fraction; the six turbo pools.
  w.teams[1].meter = 45000;
  w.teams[1].meter_fraction = 0.5f;
  EXPECT_EQ(v.meter(1), 45000.5f);
  w.turbo_pools[3] = 0.25f;
  EXPECT_EQ(v.turbo(3), 0.25f);
  EXPECT_THROW((void)v.turbo(6), kovo_base::Panic);

  // The attacked hoop follows possession.
  w.possession = 0;
  EXPECT_EQ(v.hoop(), (std::array<float, 2>{w.hoops[0].centre[0], w.hoops[0].centre[2]}));
  w.possession = 1;
  EXPECT_EQ(v.hoop(), (std::array<float, 2>{w.hoops[1].centre[0], w.hoops[1].centre[2]}));
  EXPECT_EQ(v.at(5), w.players[5].position);

  // The ball: a loose ball not off a rebound is native state 1, a clean shot 5.
  w.ball.state = ball::Loose{};
  w.ball.rebound = false;
  EXPECT_EQ(v.native_ball_state(), 1);
  w.ball.state = ball::Shot{};
  w.ball.touched = false;
  EXPECT_EQ(v.native_ball_state(), 5);
  w.ball.state = ball::Held{2};
  EXPECT_EQ(v.holder(), 2u);
}

TEST(LessonView, TheFlightIsThePassRecordsRouteWithItsTwoPlayers) {
  World w = world();
  const LessonView v(w);
  EXPECT_EQ(v.flight(), school::Flight{});
  EXPECT_EQ(v.flight().kind, -1);
  const std::vector<std::pair<ball::PassTarget, std::int64_t>> routes{
      {ball::ToReceiver{}, 0}, {ball::ToGlass{}, 1}, {ball::ToPlayer{4}, 2}, {ball::ToHoop{1}, 3}};
  for (const auto& [route, kind] : routes) {
    w.ball.pass = ball::PassFlight{route, 1, 2};
    EXPECT_EQ(v.flight(), (school::Flight{kind, 1, 2})) << kind;
  }
}

// Lessons 18 and 19: the catch of a pass-out's second leg, a head pass-out's toss (route 2) or a
// board pass-out's (route 3) turned into a pass to the receiver with the same two players.
TEST(LessonView, PassOutsSecondLegsPassLessonsEighteenAndNineteen) {
  struct Case {
    std::size_t lesson;
    ball::PassTarget first_leg;
    bool passes;
  };
  const std::vector<Case> cases{
      {18, ball::ToPlayer{1}, true},  {18, ball::ToHoop{0}, false},    {19, ball::ToHoop{0}, true},
      {19, ball::ToPlayer{1}, false}, {18, ball::ToReceiver{}, false},
  };
  for (const Case& c : cases) {
    World w = world();
    school::Run run;
    w.ball.pass = ball::PassFlight{c.first_leg, 0, 1};
    tick(run, c.lesson, w, {event::Pass{0, 1, ball::passing::PassStyle::Normal}});
    tick(run, c.lesson, w, {}, [](World& x) { x.ball.pass->target = ball::ToReceiver{}; });
    tick(run, c.lesson, w, {event::Catch{1}}, [](World& x) { x.ball.pass.reset(); });
    EXPECT_EQ(run.active->outcome, c.passes ? 1 : 2) << c.lesson << " " << c.first_leg.index();
  }
}

TEST(LessonView, AJumperDecidesLessonOneAndTheResultComesBackOnThe53rdCall) {
  World w = world();
  school::Run run;
  EXPECT_EQ(tick(run, 1, w, {event::Score{0, 0, 2, rules::kovo::Basket{2, 0, 0}}}), 2);
  int calls = 0;
  std::uint8_t answer = 2;
  while (answer == 2 && calls < 100) {
    answer = tick(run, 1, w);
    ++calls;
  }
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(calls, 53);

  // Before the inbound nothing counts; the World's `Inbound` arms the lesson.
  World x = world();
  x.restart = 1;
  school::Run waiting;
  tick(waiting, 3, x, {event::Score{0, 0, 2, rules::kovo::Basket{3, 0, 0}}});
  EXPECT_FALSE(waiting.active->armed);
  EXPECT_EQ(waiting.active->outcome, 2);
  tick(waiting, 3, x, {event::Inbound{0}}, [](World& y) { y.restart = 0; });
  EXPECT_TRUE(waiting.active->armed);
}

// Ten events a tick, the ball moving between hands, loose and in flight, the prompt and the
// holder tests asked every tick they may be: after the first call nothing is allocated.
TEST(LessonView, ARunAllocatesNothingAfterItsFirstCall) {
  for (const std::size_t lesson : {1, 12, 15, 16, 18, 19, 22}) {
    World w = world();
    w.rules.shot_clock_on = 1;
    w.phase.side = lesson == 16 ? 1 : 0;  // the lesson side keeps the ball
    school::Run run;
    for (int t = 0; t < 600; ++t) {
      const school::Before before{LessonView(w)};
      w.tick += 1;
      const std::size_t a = static_cast<std::size_t>(t) % 3;
      w.events = {event::Pass{a, (a + 1) % 3, ball::passing::PassStyle::Kick},
                  event::Catch{(a + 1) % 3},
                  event::Dunk{a, 0},
                  event::Pickup{a},
                  event::Block{4, a},
                  event::Trick{a, 0, 7, 0},
                  event::Combo{},
                  event::Rebound{a},
                  event::PumpFake{a},
                  event::Launched{}};
      w.ball.state = t % 4 == 3 ? ball::BallState{ball::Loose{}} : ball::BallState{ball::Held{a}};
      if (t % 5 == 0) {
        w.ball.pass = ball::PassFlight{ball::ToPlayer{a}, a, (a + 1) % 3};
      } else {
        w.ball.pass.reset();
      }
      w.players[0].action = t % 7 == 0 ? player::Action{player::Dive{}} : player::Action{player::None{}};
      w.shot_clock = static_cast<float>(t % 24);
      std::size_t count = 0;
      {
        kovo_testkit::Meter meter;
        (void)run.advance(lesson, before, LessonView(w));
        count = meter.count();
      }
      if (t > 0) {
        ASSERT_EQ(count, 0u) << "lesson " << lesson << " tick " << t;
      }
    }
  }
}

}  // namespace
}  // namespace lesson_view_test
}  // namespace kovo_sim

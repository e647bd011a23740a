// The AI runtime: the queue and the run, the court view, the virtual pad and steering, the game
// memory, the skill scale and the pass lanes, and a Goto driving a player through the world.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace ai_runtime_test {
namespace {

using ai_court_fixture::computers;
using ai_court_fixture::View;
using body::player::Player;

// Six players standing in a row across mid-court, team 0 first; player k at (x[k], z[k]).
World world_at(const std::vector<Point>& spots) {
  std::vector<Player> ps;
  for (std::size_t i = 0; i < spots.size(); ++i)
    ps.emplace_back(i < spots.size() / 2 ? 0 : 1, spots[i], 0.0f);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 11);
  w.fit_brains();
  return w;
}

World spread() { return world_at({{-10, -20}, {-10, 0}, {-10, 20}, {10, -20}, {10, 0}, {10, 20}}); }

// --- The queue and the run -----------------------------------------------------------------------------

TEST(Run, QueueIsFirstInFirstOut) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.push(offball::Pause{1});
  b.push(offball::Goto{{0, 0}, false, 2, false, 99});
  run_player(ctx, b, 0);  // the pause runs its one update
  EXPECT_TRUE(std::holds_alternative<offball::Pause>(b.nodes.front().act));
  ++ctx.tick;
  run_player(ctx, b, 0);  // the pause is done: the goto is entered and updated in the same run
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<offball::Goto>(b.nodes.front().act));
  EXPECT_TRUE(b.nodes.front().started);
  EXPECT_EQ(b.nodes.front().age, 1);
  EXPECT_EQ(b.pad.magnitude, 58);
}

TEST(Run, ANodeFoundDoneStaysAndIsAskedAgain) {
  World w = spread();
  Brain b;
  b.pad.magnitude = 17;
  b.motion.speed_since = -100;
  b.push(offball::Goto{{-10.5f, -20.0f}, false, 3, false, 99});  // 0.5 ft away: done at once
  {
    View v(w);
    Ctx ctx = v.ctx();
    run_player(ctx, b, 0);
  }
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(b.nodes.front().started);
  EXPECT_EQ(b.nodes.front().age, 0);
  EXPECT_EQ(b.pad.magnitude, 17);            // no update ran
  w.players[0].position = {-20.0f, -20.0f};  // no longer done: the act carries on
  View v(w);
  Ctx ctx = v.ctx();
  ++ctx.tick;
  run_player(ctx, b, 0);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_EQ(b.nodes.front().age, 1);
  EXPECT_GT(b.pad.magnitude, 17);
}

TEST(Run, EmptyQueueKeepsTheStickAndClearsButtonsAndAim) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  // In the half-court offence an idle attacker gets no act and keeps his stick.
  ctx.game.phase = 5;
  Brain b;
  b.pad = {0x80, 300, 38, 2};
  run_player(ctx, b, 1);
  EXPECT_EQ(b.pad, (pad::Pad{0, 300, 38, -1}));
  EXPECT_EQ(b.last_buttons, 0u);
  EXPECT_EQ(b.last_run, 0);
  EXPECT_FALSE(b.running);
}

TEST(Run, AgeStopsAtTheTop) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.nodes.push_back(Node{offball::Pause{70000}, 65535, true});
  run_player(ctx, b, 0);
  EXPECT_EQ(b.nodes.front().age, 65535);
}

TEST(Run, TapsPressTheirBitAndEnd) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.pad.magnitude = 64;
  b.push(PocketTap{});
  b.push(CancelTap{});
  run_player(ctx, b, 0);
  EXPECT_EQ(b.pad.buttons, 0x8000000u);
  EXPECT_EQ(b.last_buttons, 0x8000000u);
  EXPECT_EQ(b.pad.magnitude, 0);
  ++ctx.tick;
  run_player(ctx, b, 0);
  EXPECT_EQ(b.pad.buttons, 0x10000000u);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(std::get<CancelTap>(b.nodes.front().act).fired);
}

TEST(Run, ReplaceEmptiesAnotherBrainButOnlyAppendsOnTheRunningOne) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.push(offball::Pause{5});
  b.pad.magnitude = 64;
  b.running = true;
  b.replace(ctx, 0, PhaseWait{});
  b.clear(ctx, 0);
  EXPECT_EQ(b.nodes.size(), 2u);
  EXPECT_EQ(b.pad.magnitude, 64);
  b.running = false;
  b.replace(ctx, 0, PhaseWait{});
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<PhaseWait>(b.nodes.front().act));
  EXPECT_EQ(b.pad.magnitude, 0);
  EXPECT_EQ(b.motion.speed_since, -10);
  b.clear(ctx, 0);
  EXPECT_TRUE(b.nodes.empty());
}

TEST(Run, AGotoEndingWithStopCentresTheStick) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.pad.magnitude = 64;
  b.nodes.push_back(Node{offball::Goto{{-10.0f, -19.5f}, true, 3, false, 99}, 4, true});
  run_player(ctx, b, 0);
  EXPECT_TRUE(b.nodes.empty());
  EXPECT_EQ(b.pad.magnitude, 0);
}

TEST(Run, FrontKindsAndPassTargets) {
  Brain b;
  EXPECT_EQ(b.front_kind(), 0);
  EXPECT_FALSE(b.front_pass_target({0, 0}, {36.75f, 0}).has_value());
  b.push(offball::Goto{{3, 4}});
  EXPECT_EQ(b.front_kind(), 24);
  EXPECT_EQ(b.front_pass_target({0, 0}, {36.75f, 0}), (Point{3, 4}));
  Brain roll;
  roll.push(picks::Roll{});
  EXPECT_EQ(roll.front_kind(), 2);
  // 7 ft in front of the rim, on the way to the receiver.
  const Point near = *roll.front_pass_target({16.75f, 0}, {36.75f, 0});
  EXPECT_NEAR(near[0], 29.75f, 1e-5f);
  EXPECT_NEAR(near[1], 0.0f, 1e-5f);
  Brain run;
  run.push(picks::RunPick{.spot = {1, 2}});
  EXPECT_FALSE(run.front_target().has_value());
  std::get<picks::RunPick>(run.nodes.front().act).to_rim = true;
  EXPECT_EQ(run.front_target(), (Point{1, 2}));
}

// --- The court view --------------------------------------------------------------------------------------

TEST(Court, TheViewTakesEachBrainAsBuiltAndNoPlayerPastThem) {
  World w = spread();
  w.ai.brains[1].push(offball::Goto{{3, 4}});
  w.ai.brains[2].pad.buttons = 0x100000;
  w.ai.brains[4].pick_side = -1;
  w.ai.brains[4].pick_partner = 5;
  View v(w);
  Ctx ctx = v.ctx();
  ASSERT_EQ(ctx.brains.size(), 6u);
  EXPECT_EQ(ctx.brains[1].front_kind, 24);
  EXPECT_EQ(ctx.brains[1].front_target, (Point{3, 4}));
  EXPECT_EQ(ctx.brains[2].buttons, 0x100000u);
  EXPECT_EQ(ctx.brains[4].pick_side, -1);
  EXPECT_EQ(ctx.brains[4].pick_partner, 5);
  EXPECT_EQ(ctx.brains[0].front_kind, 0);
  EXPECT_FALSE(ctx.brains[0].front_target.has_value());
  EXPECT_EQ(ctx.brains[0].pick_partner, -1);
  // What the AI does later leaves the view as it was taken.
  w.ai.brains[1].nodes.clear();
  EXPECT_EQ(ctx.brains[1].front_kind, 24);
  EXPECT_THROW((void)ctx.brains[6], kovo_base::Panic);

  BrainViews full;
  for (std::size_t i = 0; i < kMaxPlayers; ++i) full.push_back(BrainView{});
  EXPECT_THROW(full.push_back(BrainView{}), kovo_base::Panic);
  EXPECT_EQ(full.size(), kMaxPlayers);
}

TEST(Court, NativeOrderKeepsIndexOrderWithinAFoot) {
  // Player 0 at the origin; 2 is 0.6 ft nearer than 1, yet keeps its place after 1.
  World w = world_at({{0, 0}, {5.6f, 0}, {5.0f, 0}, {20, 0}, {-9, 0}, {30, 0}});
  View v(w);
  const Players list = v.ctx().by_distance(0);
  EXPECT_EQ(std::vector<std::size_t>(list.begin(), list.end()), (std::vector<std::size_t>{1, 2, 4, 3, 5}));
}

TEST(Court, ByBallSortsEveryPlayerBeforeKeepingATeam) {
  // Team 0's players 0, 1 and 3 are 5.0, 5.8 and 4.6 ft from the ball, team 1's player 2 5.5 ft.
  // Sorted alone, team 0 is 0, 3, 1; with player 2 in the sort, 3 stops behind him (0.9 ft).
  std::vector<Player> ps;
  const std::array<std::pair<std::size_t, float>, 6> spots{
      {{0, 5.0f}, {0, 5.8f}, {1, 5.5f}, {0, 4.6f}, {1, 40.0f}, {1, 41.0f}}};
  for (const auto& [team, x] : spots) ps.emplace_back(team, Point{x, 0}, 0.0f);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 3);
  w.ball.position = {0, 0, 0};
  View v(w);
  const Players team = v.ctx().by_ball(0);
  EXPECT_EQ(std::vector<std::size_t>(team.begin(), team.end()), (std::vector<std::size_t>{0, 1, 3}));
  Players alone;
  for (std::size_t k : {0, 1, 3}) alone.push_back(k);
  const std::array<float, 4> keys{5.0f, 5.8f, 5.5f, 4.6f};
  court::native_sort(alone, keys);
  EXPECT_EQ(std::vector<std::size_t>(alone.begin(), alone.end()), (std::vector<std::size_t>{0, 3, 1}));
}

TEST(Court, ZonesAndSectors) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(ctx.zone_at(0, {16.75f, 0}), 2);  // 20 ft straight out from team 0's hoop
  EXPECT_EQ(ctx.sector_at(0, {16.75f, 0}), 2);
  EXPECT_EQ(ctx.zone_at(0, {21.75f, 0.5f}), 6);  // 15 ft out: the paint
  EXPECT_EQ(ctx.zone_at(0, {21.75f, -0.5f}), 5);
  EXPECT_EQ(ctx.sector_at(0, {21.75f, 0.5f}), 2);
  EXPECT_EQ(ctx.zone_at(3, {-16.75f, 0}), 2);  // team 1 attacks the other hoop
}

TEST(Court, NthOpponentSkipsTheDownOnlyWhenStanding) {
  World w = world_at({{0, 0}, {-30, 0}, {-30, 10}, {2, 0}, {5, 0}, {30, 0}});
  w.players[3].action = body::player::Stumbling{};
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(ctx.nth_opponent(0, 0, false), 3u);
  EXPECT_EQ(ctx.nth_opponent(0, 0, true), 4u);
  EXPECT_EQ(ctx.nth_opponent(0, 1, true), 5u);
  EXPECT_EQ(ctx.nth_opponent(0, 2, true), std::nullopt);
  EXPECT_EQ(ctx.nth_teammate(0, 0), 1u);
}

TEST(Court, OtherOfAndThirdOf) {
  World three = spread();
  View v(three);
  Ctx ctx = v.ctx();
  EXPECT_EQ(ctx.other_of(0, false), 1u);
  EXPECT_EQ(ctx.other_of(0, true), 2u);
  EXPECT_EQ(ctx.other_of(2, false), 0u);
  EXPECT_EQ(ctx.other_of(2, true), 1u);
  EXPECT_EQ(ctx.third_of(3, 4), 5u);
  World two = world_at({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  View v2(two);
  Ctx ctx2 = v2.ctx();
  EXPECT_EQ(ctx2.other_of(0, false), 1u);
  EXPECT_EQ(ctx2.other_of(0, true), std::nullopt);
}

TEST(Court, StrengthClassAndRating) {
  World w = spread();
  w.last_inputs.assign(6, input::Input{});
  w.last_inputs[0].move_word = 127;                                    // (127, 0)
  w.last_inputs[1].move_word = static_cast<std::uint16_t>(0x1E << 8);  // (0, 30): m = 15
  w.players[0].ratings[8] = 0.505f;                                    // kind 4 reads entry 8
  w.players[0].ratings[9] = 1.0f;
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(ctx.strength_class(0), 3);
  EXPECT_EQ(ctx.strength_class(1), 0);
  w.last_inputs.resize(2);
  EXPECT_EQ(ctx.strength_class(4), 0);
  EXPECT_EQ(ctx.rating(0, 4), 50);
  EXPECT_EQ(ctx.rating(0, 9), 99);
  EXPECT_EQ(ctx.rating(0, 10), 0);
}

TEST(Court, DirectionFlipsSignBits) {
  const Point d = court::direction(0);
  EXPECT_TRUE(std::signbit(d[0]));
  EXPECT_EQ(d[1], -1.0f);
  const Point e = court::direction(256);
  EXPECT_EQ(e[0], -1.0f);
}

// --- The pad and steering --------------------------------------------------------------------------------

TEST(Steer, SpeedHysteresis) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  ctx.tick = 100;
  b.motion.speed = 3;
  b.steer(ctx, 0, 0, 1, 0, std::nullopt);  // lowered at tick 100
  EXPECT_EQ(b.pad.magnitude, 38);
  for (std::uint64_t t = 101; t <= 109; ++t) {
    ctx.tick = t;
    b.steer(ctx, 0, 0, 3, 0, std::nullopt);
    EXPECT_EQ(b.pad.magnitude, 38) << t;
  }
  ctx.tick = 110;
  b.steer(ctx, 0, 0, 3, 0, std::nullopt);
  EXPECT_EQ(b.pad.magnitude, 64);
  b.stop(ctx, 0);
  b.steer(ctx, 0, 0, 3, 0, std::nullopt);  // after a stop the raise is at once
  EXPECT_EQ(b.pad.magnitude, 64);
  EXPECT_THROW(b.steer(ctx, 0, 0, 4, 0, std::nullopt), kovo_base::Panic);
}

TEST(Steer, ClassZeroLeavesTheHeading) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.pad = {0, 300, 64, 0};
  b.motion.history.fill(300);
  b.motion.speed = 0;
  b.steer(ctx, 0, 700, 0, 1, std::nullopt);
  EXPECT_EQ(b.pad.magnitude, 0);
  EXPECT_EQ(b.pad.angle, 300u);
  EXPECT_EQ(b.motion.history[0], 300);
}

TEST(Steer, TurnsAreSmoothedOrTakenAtOnce) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  const auto turn = [&](std::int32_t from, std::int32_t to) {
    Brain b;
    b.motion.history.fill(from);
    b.motion.speed = 1;
    b.steer(ctx, 0, to, 1, 0, std::nullopt);
    return b.motion.history[0];
  };
  EXPECT_EQ(turn(100, 200), 114);
  EXPECT_EQ(turn(100, 0), 86);
  EXPECT_EQ(turn(100, 110), 110);
  EXPECT_EQ(turn(100, 350), 350);
  EXPECT_EQ(turn(1000, 60), 1014);  // across 0

  // An opposite step among the last six holds the heading.
  Brain held;
  held.motion.history = {100, 100, 100, 100, 100, 100, 110, 100, 100, 100, 100, 100};
  held.motion.speed = 1;
  held.steer(ctx, 0, 200, 1, 0, std::nullopt);
  EXPECT_EQ(held.motion.history[0], 100);
  EXPECT_EQ(held.motion.history[1], 100);
  Brain old;
  old.motion.history = {100, 100, 100, 100, 100, 100, 100, 110, 100, 100, 100, 100};
  old.motion.speed = 1;
  old.steer(ctx, 0, 200, 1, 0, std::nullopt);
  EXPECT_EQ(old.motion.history[0], 114);
}

TEST(Steer, CourtEdges) {
  World w = world_at({{41, 0}, {0, -26}, {-30, 0}, {30, 10}, {30, 20}, {30, -20}});
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.phase = 3;
  const auto edge = [&](std::size_t p, std::int32_t heading) {
    Brain b;
    b.motion.history.fill(heading);  // no smoothing in the way of the edge
    b.motion.speed = 1;
    // Smoothing turns at most 14 a tick toward the edge's heading, so look at the raw edge step
    // through a turn that is taken at once.
    b.steer(ctx, p, heading, 1, 0, std::nullopt);
    return b.motion.history[0];
  };
  // 600 becomes 512 at x = 41: a turn of 88 from the history's 600, smoothed to 586.
  EXPECT_EQ(edge(0, 600), 586);
  // 100 becomes 256 at z = -26: a turn of 156, smoothed to 114.
  EXPECT_EQ(edge(1, 100), 114);
  ctx.game.phase = 1;
  EXPECT_EQ(edge(0, 600), 600);
}

TEST(Steer, AvoidanceWeightsAheadAndASecondBlocker) {
  // Heading 0 runs toward -z. An opponent 3 ft straight ahead: row 1, column 4, +80, smoothed to 14.
  World w = world_at({{0, 0}, {-40, 30}, {-40, -30}, {0, -3}, {40, 30}, {40, -30}});
  View v(w);
  Ctx ctx = v.ctx();
  Brain b;
  b.motion.speed = 2;
  b.steer(ctx, 0, 0, 2, 1, std::nullopt);
  EXPECT_EQ(b.motion.history[0], 14);
  EXPECT_EQ(b.pad.magnitude, 58);

  // A team-mate 15 ft ahead (row 7, column 4: 17, halved to 8) and then an opponent a little to the
  // negative side (row 7, column 2: -16) who counts a quarter with the running sum's sign: +4. A
  // turn of 12 is taken unsmoothed.
  World two = world_at({{0, 0}, {0, -15}, {-40, 30}, {-3, -15.2f}, {40, 30}, {40, -30}});
  View v2(two);
  Ctx ctx2 = v2.ctx();
  Brain c;
  c.motion.speed = 2;
  c.steer(ctx2, 0, 0, 2, 1, std::nullopt);
  EXPECT_EQ(c.motion.history[0], 12);
  // Within 2 ft of a target there is no avoidance: the target 1.4 ft ahead is faced at once.
  Brain d;
  d.motion.speed = 2;
  d.motion.history.fill(100);
  d.steer(ctx, 0, 0, 2, 1, Point{0.0f, -1.4f});
  EXPECT_EQ(d.motion.history[0], 0);
  EXPECT_EQ(d.pad.angle, 0u);
}

TEST(Pad, ToInputSticksAndButtons) {
  World w = spread();
  View v(w);
  Ctx ctx = v.ctx();
  const auto stick = [](const input::Input& in) {
    return std::pair{static_cast<std::int8_t>(in.move_word & 0xFF),
                     static_cast<std::int8_t>(in.move_word >> 8)};
  };
  EXPECT_EQ(stick(pad::to_input(ctx, 0, {0, 0, 64, -1})), (std::pair<std::int8_t, std::int8_t>{0, -127}));
  EXPECT_EQ(stick(pad::to_input(ctx, 0, {0, 0, 32, -1})), (std::pair<std::int8_t, std::int8_t>{0, -64}));
  EXPECT_EQ(pad::to_input(ctx, 0, {0, 0, 0, -1}).move_word, 0);

  const std::vector<std::pair<std::uint32_t, std::uint16_t>> buttons{
      {0x40000 | 0x10000, 0x0070},
      {0x40000 | 0x4000 | 0x8000, 0x0030},
      {0x2000, 0x0020},
      {0x2000 | 0x4000, 0x0010},
      {0x10000000 | 0x4000, 0x0420},
      {0x8000000 | 0x80 | 0x20000, 0x0401},
      {0x8000000 | 0x10000000, 0x0420},
      {0x4000000 | 0x8000000, 0x1400},
      {0x800000, 0x0004},
      {0x100000, 0x0008},
      {0x1000000, 0x0800},
      {0x2000000 | 0x800, 0x0300},
  };
  for (const auto& [bits, want] : buttons) {
    EXPECT_EQ(pad::to_input(ctx, 0, {bits, 0, 0, -1}).buttons, want) << std::hex << bits;
  }
  // An aimed pass pushes a full stick toward the target, whatever the magnitude.
  const input::Input aimed = pad::to_input(ctx, 0, {0x100, 0, 0, 1});  // player 1 is 20 ft to +z
  EXPECT_EQ(stick(aimed), (std::pair<std::int8_t, std::int8_t>{0, 127}));
  EXPECT_EQ(aimed.buttons, 0x0002);
  EXPECT_EQ(pad::to_input(ctx, 0, {0x100, 0, 0, 0}).move_word, 0);  // not at himself

  EXPECT_EQ(ai::input(), ai::input());
  EXPECT_EQ(ai::input().buttons, 0x8000);
  EXPECT_EQ(ai::input().move_word, 0);
}

// --- The game memory, skill and lanes ------------------------------------------------------------------

TEST(Track, CatchesLanesAndSituations) {
  World w = spread();
  Game g;
  std::vector<std::uint8_t> seats(6, 1);
  w.ball.state = ball::Pass{};
  track(g, w, seats);
  EXPECT_EQ(g.situation, 4);
  w.ball.state = ball::Held{2};
  track(g, w, seats);
  EXPECT_EQ(g.caught_from_pass, 3);
  EXPECT_EQ(g.holder, 2);
  EXPECT_EQ(g.holder_team, 0);
  w.ball.state = ball::Loose{};
  track(g, w, seats);
  EXPECT_EQ(g.holder, -1);
  EXPECT_EQ(g.holder_team, 0);
  w.ball.state = ball::Held{4};
  track(g, w, seats);
  EXPECT_EQ(g.caught_from_pass, 0);

  w.ball.state = ball::Shot{};
  track(g, w, seats);
  track(g, w, seats);
  EXPECT_EQ(g.situation_ticks, 1);
  w.ball.touched = true;
  track(g, w, seats);
  EXPECT_EQ(g.situation, 6);
  EXPECT_EQ(g.situation_ticks, 0);

  // A person-played defender at |z| = 6, 9 ft from the attacked hoop.
  World camp = spread();
  camp.possession = 0;
  camp.players[4].position = {36.75f - std::sqrt(81.0f - 36.0f), 6.0f};
  seats[4] = 0;
  Game c;
  c.situation = 3;
  camp.phase.state = 4;
  track(c, camp, seats);
  track(c, camp, seats);
  EXPECT_EQ(c.lane_ticks[4], 2);
  camp.phase.state = 3;
  track(c, camp, seats);
  EXPECT_EQ(c.lane_ticks[4], 2);
  camp.phase.state = 4;
  camp.possession = 1;
  track(c, camp, seats);
  EXPECT_EQ(c.lane_ticks[4], 0);
}

TEST(Track, MeterLatchesCrossOver) {
  World w = spread();
  Game g;
  w.teams[1].level = 1;
  track(g, w, {});
  EXPECT_EQ(g.meter_rose, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(g.meter_was, (std::array<bool, 2>{false, true}));
}

TEST(ReboundSpots, TwelveDrawsOncePerTickAndMirroredAngles) {
  World w = world_at({{-30, 5}, {-25, -5}, {30, 0}, {-20, 0}});  // four players: two empty slots
  w.possession = 1;                                              // the hoop at negative x
  View v(w);
  Ctx ctx = v.ctx();
  ctx.tick = 7;
  rng::Rng expected = w.generator;
  for (int k = 0; k < 12; ++k) (void)expected.next_u32();
  ctx.deal_rebound_spots();
  ctx.deal_rebound_spots();
  EXPECT_EQ(v.draws, expected);
  EXPECT_EQ(ctx.game.spots_tick, 7);

  // The slots by the heading from the hoop: player 0 takes slot 4, player 1 slot 2 and player 2
  // (farthest, after player 3) slot 1; at the negative hoop slot j's angle is 996 - 76 j - (r1 % 76),
  // so slot 0's lies in 921..996.
  rng::Rng draws = w.generator;
  const Point h = ctx.attacked_hoop();
  std::array<Point, 6> spot{};
  for (std::int32_t j = 0; j < 6; ++j) {
    const std::uint32_t r1 = draws.next_u32();
    const std::uint32_t r2 = draws.next_u32();
    const std::int32_t a = 996 - 76 * j - static_cast<std::int32_t>(r1 % 76);
    if (j == 0) {
      EXPECT_GE(a, 921);
      EXPECT_LE(a, 996);
    }
    const float r = static_cast<float>(r2 % 35) / 10.0f + 3.0f;
    const Point d = court::direction(a);
    spot[static_cast<std::size_t>(j)] = {h[0] + r * d[0], h[1] + r * d[1]};
  }
  EXPECT_EQ(ctx.game.rebound_spots[0], spot[4]);
  EXPECT_EQ(ctx.game.rebound_spots[1], spot[2]);
  EXPECT_EQ(ctx.game.rebound_spots[2], spot[1]);
}

TEST(Skill, BlendWorkedExample) {
  EXPECT_EQ(skill::blend(1, 0, std::nullopt, 0, 20, 40, 80), 21.25f);
  EXPECT_EQ(skill::blend(1, 3, std::nullopt, 0, 20, 40, 80), 36.5625f);
  EXPECT_EQ(skill::blend(1, 6, std::nullopt, 0, 20, 40, 80), 51.875f);
  EXPECT_EQ(skill::blend(0, 6, std::nullopt, 0, 20, 40, 80), 20.0f);
  EXPECT_EQ(skill::blend(2, 6, std::nullopt, 0, 20, 40, 80), 0.5f * 80 + 0.5f * (0.625f * 80 + 0.375f * 20));
  EXPECT_EQ(skill::blend(2, 6, 1.0f, 0, 20, 40, 80), 80.0f);
  EXPECT_EQ(skill::catch_up_value(true, 20, 0), 0);
  EXPECT_EQ(skill::catch_up_value(true, -20, 2), 6);
  EXPECT_EQ(skill::catch_up_value(true, 0, 9), 4);
  EXPECT_EQ(skill::catch_up_value(false, 0, 1), 3);
  EXPECT_EQ(skill::catch_up_value(false, -10, 0), 5);
}

TEST(Lanes, OpenLaneDrawsNothing) {
  World w = world_at({{20, 0}, {-30, 10}, {-30, -10}, {28, 0}, {-40, 20}, {-40, -20}});
  const rng::Rng before = w.generator;
  EXPECT_FALSE(w.lane_open(0));  // a defender stands in the lane
  w.players[3].position = {20, 15};
  EXPECT_TRUE(w.lane_open(0));
  w.players[3].position = {28, 0};
  w.players[3].action = body::player::Stumbling{};
  EXPECT_TRUE(w.lane_open(0));  // a player who is down blocks nothing
  EXPECT_EQ(w.generator, before);
  EXPECT_THROW((void)w.lane_open(6), kovo_base::Panic);
}

// --- Through the world ----------------------------------------------------------------------------------

TEST(AiPlayer, AGotoDrivesAPlayerToItsTarget) {
  World w = spread();
  w.phase.state = 4;
  const rng::Rng before = w.generator;
  const Point target{-2.0f, -14.0f};
  w.ai.brains[0].push(offball::Goto{target, true, 3, true, 600});
  Frame f = computers(6);
  bool arrived = false;
  for (int t = 0; t < 400 && !arrived; ++t) {
    const auto in = w.ai_player(f, 0);
    ASSERT_TRUE(in.has_value());
    EXPECT_TRUE(in->is_computer());
    w.players[0].walk(*in, false, body::player::FaceLock{}, 1.0f);
    ++w.tick;
    arrived = w.ai.brains[0].nodes.empty();
  }
  ASSERT_TRUE(arrived);
  const Point at = w.players[0].position;
  EXPECT_LT(std::hypot(at[0] - target[0], at[1] - target[1]), 0.75f);
  EXPECT_EQ(w.ai.brains[0].pad.magnitude, 0);
  const auto in = w.ai_player(f, 0);
  EXPECT_EQ(in->move_word, 0);
  EXPECT_EQ(w.generator, before);
}

TEST(AiPlayer, WithoutABrainIsABrokenInvariant) {
  World w = spread();
  w.ai.brains.clear();
  EXPECT_THROW((void)w.ai_player(computers(6), 0), kovo_base::Panic);
  w.fit_brains();
  EXPECT_EQ(w.ai.brains.size(), 6u);
}

TEST(AiPlayer, RequestsAreCarriedOutAndCleared) {
  World w = spread();
  w.ball.state = ball::Loose{};
  w.ai.game.stalled_chaser = 3;  // player 2
  Frame f = computers(6);
  (void)w.ai_player(f, 5);
  EXPECT_EQ(w.ball.holder(), 2u);
  EXPECT_EQ(w.ai.game.stalled_chaser, 0);
  w.ai.game.stalled_chaser = 7;  // no such player: dropped
  (void)w.ai_player(f, 5);
  EXPECT_EQ(w.ai.game.stalled_chaser, 0);
  EXPECT_EQ(w.ball.holder(), 2u);
}

}  // namespace
}  // namespace ai_runtime_test
}  // namespace kovo_sim::ai

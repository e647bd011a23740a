/*
 * Checks how a World is built from hoops, players, rules and a generator, and how its geometry,
 * face timer and inbound operations behave afterwards. The tests share one six-player line-up and
 * a small rules builder, and change single fields where a case needs it. Expected random results
 * come from a second generator with the same seed, stepped through the same draws, so a change in
 * the number or order of draws during construction shows up here. Tests that expect nothing to
 * change copy the world first and compare it with the copy afterwards.
 */
#include "kovo_sim/world/world.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace world_test {
namespace {

using body::player::Player;

// Players 0 to 2 are on team 0 and players 3 to 5 on team 1, since i / 3 is an integer division.
// They stand in a row from x = -2.5 to x = 2.5, so no two are equally far from a hoop.
std::vector<Player> six_players() {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f},
                    0.0f);
  }
  return ps;
}

// Everything but the goal and the target keeps its default, so a test that needs start values or a
// shot clock sets them on the returned copy.
rules::Rules rules_with_goal(std::uint8_t goal) {
  rules::Rules r;
  r.goal = goal;
  r.target = 21;
  return r;
}

TEST(HoopTest, NativeHoopsStandAtBothEnds) {
  const auto hoops = Hoop::native();
  EXPECT_EQ(hoops[0].centre[0], 36.75f);
  EXPECT_EQ(hoops[1].centre[0], -36.75f);
  for (const Hoop& h : hoops) {
    // The height is given as a bit pattern because that names one exact float, without depending
    // on how a decimal literal rounds.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(h.centre[1]), 0x413E9DE7u);
    EXPECT_EQ(h.centre[2], 0.0f);
    EXPECT_EQ(h.radius, 0.75f);
  }
  EXPECT_EQ(target_hoop(0), 0u);
  EXPECT_EQ(target_hoop(1), 1u);
  // Any team number other than 0 maps to hoop 1, so an odd value such as 7 still gives a valid
  // index.
  EXPECT_EQ(target_hoop(7), 1u);
}

// --- Building a world ---------------------------------------------------------------------------

struct DrawCase {
  std::uint8_t goal;
  std::uint32_t seed;
  // How many next_u32 calls the construction must use up, no more and no fewer.
  int draws;
};

// GoogleTest finds this by argument lookup when it prints a failing case. The goal is converted to
// int because a std::uint8_t would be streamed as a character.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << "goal " << int(c.goal) << ", seed " << c.seed; }

class FromGeneratorDraws : public testing::TestWithParam<DrawCase> {};

TEST_P(FromGeneratorDraws, ConsumesExactlyItsDraws) {
  const DrawCase c = GetParam();
  rng::Rng expected(c.seed);
  // Moves the reference generator to where construction should leave the world's own; one draw too
  // many or too few makes the two unequal.
  for (int k = 0; k < c.draws; ++k) (void)expected.next_u32();
  const World w =
      World::from_generator(Hoop::native(), six_players(), rules_with_goal(c.goal), rng::Rng(c.seed));
  EXPECT_EQ(w.generator, expected);
}

// Goal 0 needs 48 draws and the other goals 46; the two extra ones are the catch-up thresholds,
// drawn last.
INSTANTIATE_TEST_SUITE_P(Goals, FromGeneratorDraws,
                         testing::Values(DrawCase{0, 0, 48}, DrawCase{0, 2002, 48}, DrawCase{1, 0, 46},
                                         DrawCase{1, 77, 46}, DrawCase{2, 0, 46}, DrawCase{2, 123456, 46}),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores, so goal and seed are joined without separators.
                           return "Goal" + std::to_string(info.param.goal) + "Seed" +
                                  std::to_string(info.param.seed);
                         });

TEST(WorldTest, EqualGeneratorsBuildEqualWorlds) {
  const World a = World::from_generator(Hoop::native(), six_players(), rules_with_goal(0), rng::Rng(99));
  const World b = World::from_generator(Hoop::native(), six_players(), rules_with_goal(0), rng::Rng(99));
  EXPECT_TRUE(a == b);
  // A different seed has to give a different world, or an equality that always holds would pass
  // this test.
  const World c = World::from_generator(Hoop::native(), six_players(), rules_with_goal(0), rng::Rng(100));
  EXPECT_FALSE(a == c);
}

// The order the console's insertions give, computed from the draws a copy of the generator makes.
std::array<std::uint8_t, 6> order_of(rng::Rng g) {
  // All 46 draws are kept, although five are used, so that an index into the vector is also the
  // number of the draw.
  std::vector<std::uint32_t> draws;
  for (int k = 0; k < 46; ++k) draws.push_back(g.next_u32());
  std::vector<std::uint8_t> list{0};
  const int at_draw[5] = {25, 28, 31, 34, 37};
  for (std::uint32_t k = 0; k < 5; ++k) {
    // Before step k the list has k + 1 entries and so k + 2 places to insert, the end included.
    // With draws 7 and 3 first, 7 % 2 = 1 gives {0, 1}, then 3 % 3 = 0 gives {2, 0, 1}.
    const std::uint32_t pos = draws[static_cast<std::size_t>(at_draw[k])] % (k + 2);
    list.insert(list.begin() + pos, static_cast<std::uint8_t>(k + 1));
  }
  std::array<std::uint8_t, 6> out{};
  std::copy(list.begin(), list.end(), out.begin());
  return out;
}

TEST(WorldTest, UpdateOrderIsThePermutationOfTheInsertionDraws) {
  for (std::uint32_t seed : {0u, 1u, 2002u, 0xDEADBEEFu}) {
    const World w = World::from_generator(Hoop::native(), six_players(), rules_with_goal(1), rng::Rng(seed));
    EXPECT_EQ(w.update_order, order_of(rng::Rng(seed))) << "seed " << seed;
    // Sorting a copy proves that each player appears exactly once, whatever the order was.
    auto sorted = w.update_order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 4, 5}));
  }
}

TEST(WorldTest, InsertionDrawsOfZeroGiveTheReversedOrder) {
  // Find a seed whose five insertion draws all insert at the front.
  std::optional<std::uint32_t> found;
  // The five remainders must all be zero for the moduli 2 to 6, which evenly spread draws meet
  // about once in 720 seeds, so the limit leaves ample room.
  for (std::uint32_t seed = 0; seed < 200000 && !found; ++seed) {
    rng::Rng g(seed);
    bool all_front = true;
    for (std::uint32_t k = 0; k < 46 && all_front; ++k) {
      const std::uint32_t d = g.next_u32();
      // Picks draws 25, 28, 31, 34 and 37 and gives each its modulus; draw 31, for example, is the
      // third insertion and is tested against 6 / 3 + 2 = 4.
      if (k >= 25 && k <= 37 && (k - 25) % 3 == 0) all_front = d % ((k - 25) / 3 + 2) == 0;
    }
    if (all_front) found = seed;
  }
  ASSERT_TRUE(found.has_value());
  const World w = World::from_generator(Hoop::native(), six_players(), rules_with_goal(1), rng::Rng(*found));
  EXPECT_EQ(w.update_order, (std::array<std::uint8_t, 6>{5, 4, 3, 2, 1, 0}));
}

TEST(WorldTest, GoalZeroDrawsTheCatchUpThresholds) {
  rng::Rng g(31337);
  // The thresholds follow the 46 draws that every goal makes, the low one first. Low falls in 0 to
  // 5 and high in 15 to 17.
  for (int k = 0; k < 46; ++k) (void)g.next_u32();
  const std::uint32_t low = g.next_u32() % 6;
  const std::uint32_t high = 15 + g.next_u32() % 3;
  const World w = World::from_generator(Hoop::native(), six_players(), rules_with_goal(0), rng::Rng(31337));
  EXPECT_EQ(w.catch_up_low, low);
  EXPECT_EQ(w.catch_up_high, high);
  const World other =
      World::from_generator(Hoop::native(), six_players(), rules_with_goal(1), rng::Rng(31337));
  // Without goal 0 the thresholds are fixed, even though the seed is the same.
  EXPECT_EQ(other.catch_up_low, 2u);
  EXPECT_EQ(other.catch_up_high, 16u);
}

TEST(WorldTest, NewWorldWaitsInARestartCountdownForTeamZero) {
  rules::Rules r = rules_with_goal(0);
  r.shot_clock_on = 1;
  r.shot_clock_seconds = 24.0f;
  r.start_a = {3, 5};
  r.start_b = {7, 9};
  // This constructor takes a seed and makes no draws: the generator still equals a fresh one
  // below, and the update order and thresholds are fixed values.
  const World w(Hoop::native(), six_players(), r, 0);
  EXPECT_EQ(w.restart, 1u);
  EXPECT_EQ(w.restart_team, 0u);
  EXPECT_EQ(w.restart_clock, 20.0f);
  EXPECT_EQ(w.phase.state, 6u);
  EXPECT_EQ(w.phase.side, 0);
  EXPECT_EQ(w.shot_clock, 24.0f);
  EXPECT_EQ(w.shot_clock_side, -1);
  EXPECT_EQ(w.update_order, (std::array<std::uint8_t, 6>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(w.catch_up_low, 2u);
  EXPECT_EQ(w.catch_up_high, 16u);
  // Under goal 0, start_a holds the two teams' scores and start_b their trick points, each indexed
  // by team.
  EXPECT_EQ(w.goal_scores, (std::array<std::uint32_t, 2>{3, 5}));
  EXPECT_EQ(w.teams[0].trick_points, 7u);
  EXPECT_EQ(w.teams[1].trick_points, 9u);
  EXPECT_EQ(w.teams[0].meter, 0u);
  EXPECT_EQ(w.generator, rng::Rng(0));
  EXPECT_EQ(w.turbo_pools, rules::turbo::kFullPools);
  EXPECT_EQ(w.person, std::vector<std::uint8_t>(6, 1));
  EXPECT_EQ(w.last_inputs, std::vector<input::Input>(6));
  EXPECT_EQ(w.stats.rows.size(), 6u);
  EXPECT_EQ(w.tick, 0u);
  EXPECT_TRUE(w.events.empty());
  EXPECT_FALSE(w.poses);
  // The ball rests loose on the centre spot.
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_EQ(w.ball.position, (std::array<float, 3>{0.0f, 0.46875f, 0.0f}));
  EXPECT_EQ(w.ball.radius, 0.46875f);
  EXPECT_EQ(w.ball.spin_axis, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
}

TEST(WorldTest, RestartClockIsOneSecondUnlessSixPlay) {
  auto four = six_players();
  // Leaves players 0 to 3, three against one; any count but six gets the short countdown.
  four.erase(four.begin() + 4, four.end());
  const World w(Hoop::native(), four, rules_with_goal(1), 0);
  EXPECT_EQ(w.restart_clock, 1.0f);
  EXPECT_EQ(w.shot_clock, 0.0f);
}

TEST(WorldTest, GoalTwoStartsTheMetersFromTheStartValues) {
  struct Case {
    std::uint32_t v;
    std::uint32_t meter;
    std::uint8_t level;
  };
  // Each start point is worth 500 on the meter, and 100 points are exchanged for level 1: 103
  // leaves 3 * 500 = 1500. The meter stops at 50000. The last three values sit around the point
  // where v * 500 no longer fits 32 bits (8589935 * 500 is above 4294967295), so a wrapped product
  // would show as a small meter.
  const Case cases[] = {{0, 0, 0},           {3, 1500, 0},        {99, 49500, 0},
                        {100, 0, 0 + 1},     {103, 1500, 1},      {200, 50000, 1},
                        {8589934, 50000, 1}, {8589935, 50000, 1}, {0xFFFFFFFF, 50000, 1}};
  for (const Case& c : cases) {
    rules::Rules r = rules_with_goal(2);
    r.start_a = {c.v, 0};
    r.start_b = {4, 4};
    const World w(Hoop::native(), six_players(), r, 0);
    EXPECT_EQ(w.teams[0].meter, c.meter) << c.v;
    EXPECT_EQ(w.teams[0].level, c.level) << c.v;
    EXPECT_EQ(w.teams[1].meter, 0u);
    // Under this goal start_a feeds the meters and not the scores, which stay at zero.
    EXPECT_EQ(w.goal_scores, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(w.teams[0].trick_points, 4u);
  }
}

// --- Geometry and the face timer ----------------------------------------------------------------

TEST(WorldTest, LongRangeIsStrictlyBeyondTheLine) {
  const World w(Hoop::native(), six_players(), rules_with_goal(1), 0);
  // Exactly 24.5 from the hoop still counts as inside; a hundredth further is long range.
  EXPECT_FALSE(w.is_long_range({36.75f - 24.5f, 0.0f}, 0));
  EXPECT_TRUE(w.is_long_range({36.75f - 24.51f, 0.0f}, 0));
  EXPECT_FALSE(w.is_long_range({-36.75f + 24.5f, 0.0f}, 1));
  // Close to the end line the sideways limit of 22.4 decides: this point is about 22.41 from the
  // hoop, well within 24.5, yet the next float beyond 22.4 is already long range.
  EXPECT_FALSE(w.is_long_range({36.0f, 22.4f}, 0));
  EXPECT_TRUE(w.is_long_range({36.0f, std::nextafter(22.4f, 100.0f)}, 0));
  EXPECT_TRUE(w.is_long_range({36.0f, -22.5f}, 0));
  EXPECT_TRUE(w.is_long_range({0.0f, 0.0f}, 0));
  EXPECT_THROW((void)w.is_long_range({0.0f, 0.0f}, 2), kovo_base::Panic);
}

TEST(WorldTest, FaceDrawsOnlyWhenItSetsTheTimer) {
  World w(Hoop::native(), six_players(), rules_with_goal(1), 5);
  rng::Rng g = w.generator;
  // Zero and negative times leave both the timer, 60 at the start, and the generator alone. A
  // stray draw here would shift every later random result.
  w.face(2, 0);
  w.face(2, -7);
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.players[2].face_time, 60);
  w.face(2, 120);
  (void)g.next_u32();
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.players[2].face_time, 120);
  EXPECT_THROW(w.face(6, 120), kovo_base::Panic);
}

// --- Inbound ------------------------------------------------------------------------------------

TEST(InboundTest, NearestPlayerOfTheSideStandsBehindTheOtherEnd) {
  auto ps = six_players();
  // Side 0 inbounds at hoop 1 (x = -36.75): player 1 is nearest.
  ps[0].position = {-10.0f, 0.0f};
  // About 8.4 from hoop 1, against 26.75 for player 0 and 56.75 for player 2.
  ps[1].position = {-30.0f, 5.0f};
  ps[2].position = {20.0f, 0.0f};
  ps[3].position = {-36.0f, 0.0f};  // other team, nearer still
  // Speed, action, hold, toss and possession all start from values that the placement has to
  // change, so a forgotten reset is noticed.
  ps[1].speed = 9.0f;
  ps[1].action = body::player::Dive{0, 4};
  World w(Hoop::native(), ps, rules_with_goal(1), 0);
  w.restart_hold = true;
  w.toss = {1, 50};
  w.possession = 1;
  const auto who = w.place_inbounder(0);
  ASSERT_EQ(who, std::optional<std::size_t>(1));
  const Player& p = w.players[1];
  // The spot lies beyond the hoop at x = -36.75, and the other side's spot mirrors it at x = 43.
  EXPECT_EQ(p.position, (std::array<float, 2>{-43.0f, 4.0f}));
  EXPECT_EQ(p.facing, 3.1415927f / 2.0f);
  EXPECT_EQ(p.heading, p.facing);
  EXPECT_EQ(p.course, p.facing);
  EXPECT_EQ(p.speed, 0.0f);
  EXPECT_TRUE(p.action.is_none());
  EXPECT_FALSE(w.restart_hold);
  EXPECT_EQ(w.restart, 0u);
  EXPECT_EQ(w.phase.state, 4u);
  EXPECT_EQ(w.toss.state, 0u);
  EXPECT_EQ(w.possession, 0u);
}

TEST(InboundTest, TieGoesToTheLowerIndexAndOtherPhasesStay) {
  auto ps = six_players();
  // Players 3 and 4 are equally far from hoop 0, about 7.39 each, and player 5 is much further
  // away.
  ps[3].position = {30.0f, 3.0f};
  ps[4].position = {30.0f, -3.0f};
  ps[5].position = {0.0f, 0.0f};
  World w(Hoop::native(), ps, rules_with_goal(1), 0);
  // A new world is in state 6, which the placement turns into 4; state 3 must survive it.
  w.phase.state = 3;
  EXPECT_EQ(w.place_inbounder(1), std::optional<std::size_t>(3));
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{43.0f, 4.0f}));
  EXPECT_EQ(w.players[3].facing, -3.1415927f / 2.0f);
  EXPECT_EQ(w.phase.state, 3u);
  EXPECT_EQ(w.possession, 1u);
}

// Each operation that ends in a hand-over gives the inbounder the ball and the possession.
TEST(InboundTest, HandOverGivesTheInbounderTheBall) {
  struct Case {
    const char* name;
    std::function<void(World&)> operation;
    std::size_t holder;
    bool inbound_event;
  };
  const std::vector<Case> cases{
      {"inbound", [](World& w) { w.inbound(0); }, 0, true},
      {"formation snap", [](World& w) { w.snap_formation(1); }, 3, false},
      {"countdown running out", [](World& w) { w.count_down_restart(); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(Hoop::native(), six_players(), rules_with_goal(1), 0);
    w.toss = {1, 50};
    // Leaves so little time that the single call below finishes the countdown.
    if (std::string_view(c.name) == "countdown running out") w.restart_clock = 0.01f;
    c.operation(w);
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(c.holder));
    EXPECT_EQ(w.possession, w.players[c.holder].team);
    // The emptiness test comes first because back() on an empty list is undefined. The formation
    // snap hands over without an inbound event.
    EXPECT_EQ(!w.events.empty() && w.events.back() == Event(event::Inbound{c.holder}), c.inbound_event);
  }
}

// A hand-over that stops on a broken invariant (here a ball held by a player past the list)
// leaves the world exactly as it was.
TEST(InboundTest, StoppedHandOverLeavesTheWorldAsItWas) {
  const std::vector<std::pair<const char*, std::function<void(World&)>>> operations{
      {"inbound", [](World& w) { w.inbound(0); }},
      {"formation snap", [](World& w) { w.snap_formation(1); }},
      {"countdown running out", [](World& w) { w.count_down_restart(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    World w(Hoop::native(), six_players(), rules_with_goal(1), 0);
    w.restart_hold = true;
    w.toss = {1, 50};
    w.players[1].speed = 9.0f;
    // The valid players are 0 to 5, so 6 is the first index past the list.
    w.ball.state = ball::Held{6};
    if (std::string_view(name) == "countdown running out") w.restart_clock = 0.01f;
    // Copied after all of the set-up, so that whatever differs later was done by the operation
    // that threw.
    const World before = w;
    EXPECT_THROW(operation(w), kovo_base::Panic);
    EXPECT_EQ(diff(w, before), std::nullopt);
    EXPECT_EQ(w.to_snapshot(), before.to_snapshot());
  }
}

TEST(InboundTest, SideWithoutPlayersChangesNothing) {
  auto ps = six_players();
  ps.erase(ps.begin() + 3, ps.end());  // team 0 only
  World w(Hoop::native(), ps, rules_with_goal(1), 0);
  w.restart_hold = true;
  const World before = w;
  w.inbound(1);
  // Since restart_hold was set, even clearing the hold before looking for a player would fail this
  // comparison.
  EXPECT_TRUE(w == before);
  EXPECT_TRUE(w.events.empty());

  // A world without any players can be built too, and an inbound on it must neither throw nor
  // change anything.
  World empty(Hoop::native(), {}, rules_with_goal(1), 0);
  empty.restart_hold = true;
  const World empty_before = empty;
  empty.inbound(0);
  EXPECT_TRUE(empty == empty_before);
}

}  // namespace
}  // namespace world_test
}  // namespace kovo_sim

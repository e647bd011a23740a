/*
 * Checks how play restarts after a dead ball: who inbounds, where players stand, and how the world
 * enters, counts down and leaves the restart. The first half calls the rules directly: plan picks
 * a kind and the roles, spot finds a player's slot in a plan, and spot_at turns that slot into a
 * position and a facing. The second half drives a World through start_restart, count_down_restart
 * and finish_restart, or through place_formation, which can start the restart and places everyone.
 * The halves meet in the formation test, which recomputes the players' spots with the rules.
 */
#include "kovo_sim/rules/restart.hpp"

#include <bit>
#include <cmath>

#include "base/math.hpp"
#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace restart_test {
namespace {

using rules::restart::Feet;
using rules::restart::RestartSpot;

// Four feet is the height that adds no push. The expected figures fit a push of (height - 4) / 4
// feet that reaches its limit of 1 at 8 ft, so kShort leaves the plain table spots visible.
const Feet kShort{{{4.0f, 4.0f, 4.0f}, {4.0f, 4.0f, 4.0f}}};

// The spot's facing looks from the spot at its facing point.
void expect_faces_its_point(const RestartSpot& s) {
  // Comparing sine and cosine instead of angles avoids a false mismatch where a full turn wraps.
  // The sine goes with x and the cosine with z, so facing 0 looks along +z, and the 0.01 leaves
  // room for an angle held in steps.
  const float f = angle::facing_of_steps(s.angle);
  const float dx = s.facing_point[0] - s.position[0];
  const float dz = s.facing_point[2] - s.position[2];
  // A spot must not coincide with its facing point, since len would then be 0 and both quotients
  // NaN.
  const float len = std::sqrt(dx * dx + dz * dz);
  EXPECT_NEAR(kovo_base::math::sin(f), dx / len, 0.01f);
  EXPECT_NEAR(kovo_base::math::cos(f), dz / len, 0.01f);
}

struct SpotCase {
  std::size_t kind;
  std::size_t restarting;
  std::size_t team;
  std::size_t slot;
  float height;  // every player's height in feet
  // Both pairs are x and z; the test fills in y as 0 and the fourth component as 1.
  std::array<float, 2> at;
  std::array<float, 2> facing;
};

// The 8 ft defender row shows the facing rule in numbers: the inbounder is pushed to (-48, 16) and
// slot 1's man stands at (-35, 8), so the defender looks at their midpoint, (-41.5, 12). The
// inbounder's push therefore moves a defender's facing as well.
const SpotCase kSpotCases[] = {
    // Team 0 inbounds from behind its own end line: x mirrored, pushed out by the height.
    {0, 0, 0, 0, 4.0f, {-47.0f, 16.0f}, {-35.0f, 8.0f}},
    {0, 0, 0, 0, 8.0f, {-48.0f, 16.0f}, {-35.0f, 8.0f}},
    {0, 0, 0, 0, 20.0f, {-48.0f, 16.0f}, {-35.0f, 8.0f}},  // at most a foot
    {0, 0, 0, 1, 4.0f, {-35.0f, 8.0f}, {-47.0f, 16.0f}},
    {0, 0, 0, 2, 6.0f, {-32.0f, -10.0f}, {-47.5f, 16.0f}},
    // Team 1 inbounding uses the table's own x.
    {1, 1, 1, 0, 4.0f, {47.0f, -16.0f}, {35.0f, -8.0f}},
    // Side-line spots move out across the court.
    {2, 1, 1, 0, 8.0f, {12.0f, 32.5f}, {20.0f, 19.5f}},
    {5, 0, 0, 0, 6.0f, {12.0f, 32.0f}, {6.0f, 19.5f}},
    // Defenders face between the inbounder and their man's spot.
    {0, 0, 1, 0, 4.0f, {12.0f, 10.0f}, {-47.0f, 16.0f}},
    {0, 0, 1, 1, 8.0f, {22.0f, 12.0f}, {-41.5f, 12.0f}},
    {3, 1, 0, 2, 4.0f, {26.25f, 0.0f}, {-32.625f, 8.0f}},
    // Kinds past 5 play as 5.
    {9, 1, 1, 1, 4.0f, {-6.0f, 19.5f}, {-12.0f, 31.5f}},
};

class SpotAt : public testing::TestWithParam<SpotCase> {};

TEST_P(SpotAt, StandsAndFacesByTheTables) {
  const SpotCase& c = GetParam();
  Feet feet{};
  for (auto& team : feet) team = {c.height, c.height, c.height};
  // The identity plan and equal heights keep the player lookup out of these cases, leaving kind,
  // side and push.
  const RestartSpot s = rules::restart::spot_at(c.kind, {0, 1, 2}, c.restarting, c.team, c.slot, feet);
  EXPECT_EQ(s.position, (std::array<float, 4>{c.at[0], 0.0f, c.at[1], 1.0f}));
  EXPECT_EQ(s.facing_point, (std::array<float, 4>{c.facing[0], 0.0f, c.facing[1], 1.0f}));
  expect_faces_its_point(s);
}

// GoogleTest runs these cases under the name Tables/SpotAt, so the plain SpotAt tests below form a
// suite of their own.
INSTANTIATE_TEST_SUITE_P(Tables, SpotAt, testing::ValuesIn(kSpotCases));

TEST(SpotAt, HeightIsTakenForThePlanSlotsPlayer) {
  Feet feet = kShort;
  feet[0][2] = 8.0f;  // team 0's third player is tall
  // Slot 0 is played by the third player (plan value 2), slot 1 by the first.
  const RestartSpot s = rules::restart::spot_at(0, {2, 0, 1}, 0, 0, 0, feet);
  EXPECT_EQ(s.position[0], -48.0f);
  // Slot 0 now belongs to the first player, who is 4 ft, so the spot stays at -47 although a tall
  // teammate is on court.
  EXPECT_EQ(rules::restart::spot_at(0, {0, 2, 1}, 0, 0, 0, feet).position[0], -47.0f);
  EXPECT_EQ(rules::restart::spot_at(0, {7, 0, 1}, 0, 0, 0, feet).position[0], -48.0f);  // past 2 counts as 2
}

// Team and slot panic one past their range, whereas a kind past 5 or a plan value past 2 is
// clamped in the tests above. A caller has to bring a valid team and slot.
TEST(SpotAt, RefusesTeamsAndSlotsPastTheTable) {
  EXPECT_THROW((void)rules::restart::spot_at(0, {0, 1, 2}, 0, 2, 0, kShort), kovo_base::Panic);
  EXPECT_THROW((void)rules::restart::spot_at(0, {0, 1, 2}, 0, 0, 3, kShort), kovo_base::Panic);
}

TEST(Spot, FindsThePlayersPlanSlot) {
  const rules::restart::Plan plan{0, {2, 0, 1}};
  // The lookup searches the plan for the player and uses the index where he is found: player 2 is
  // at index 0 of {2, 0, 1}, and player 0 at index 1.
  EXPECT_EQ(rules::restart::spot(plan, 1, 1, 2, kShort),
            rules::restart::spot_at(0, plan.slots, 1, 1, 0, kShort));
  EXPECT_EQ(rules::restart::spot(plan, 1, 1, 0, kShort),
            rules::restart::spot_at(0, plan.slots, 1, 1, 1, kShort));
  // A player the plan does not name takes his own place.
  const rules::restart::Plan partial{0, {0, 0, 0}};
  EXPECT_EQ(rules::restart::spot(partial, 1, 1, 2, kShort),
            rules::restart::spot_at(0, partial.slots, 1, 1, 2, kShort));
}

// --- Plans --------------------------------------------------------------------------------------

rules::restart::PlanInput plan_input() {
  // The candidates are 9, 1 and 41 ft from the reference, so slot 1 inbounds until a test changes
  // something. Fields not set here keep their defaults, under which distance decides and the
  // end-line kinds do not compete.
  rules::restart::PlanInput in;
  in.side = 1;
  in.candidates = {{{0.0f, 0.0f}, {10.0f, 0.0f}, {50.0f, 0.0f}}};
  in.reference = {9.0f, 0.0f};
  in.default_kind = 4;
  in.slots = {0, 1, 2};
  in.count = 3;
  return in;
}

TEST(Plan, InbounderIsTheSlotNearestTheDeadBall) {
  rules::restart::PlanInput in = plan_input();
  EXPECT_EQ(rules::restart::plan(in).inbounder, 1u);
  in.candidates[2] = {9.0f, 0.5f};
  EXPECT_EQ(rules::restart::plan(in).inbounder, 2u);
  in.candidates[1] = {9.0f, -0.5f};  // a tie keeps the earlier slot
  EXPECT_EQ(rules::restart::plan(in).inbounder, 1u);
  // The closest candidate is now over 490 ft away, so distance picks nobody and the result is slot
  // 2, not the earlier slot that won the tie.
  in.reference = {500.0f, 0.0f};  // nobody within 100 ft
  EXPECT_EQ(rules::restart::plan(in).inbounder, 2u);
  // Mode 1 skips the distance rule: given is taken although the reference is still out of range.
  in.mode = 1;
  in.given = 0;
  EXPECT_EQ(rules::restart::plan(in).inbounder, 0u);
}

TEST(Plan, KindByTheNearestInboundSpot) {
  rules::restart::PlanInput in = plan_input();
  in.reference = {46.0f, 15.0f};
  // Kind 2's spot, (12, 31.5) before any push, is about 38 ft away and kind 0's (47, 16) about 1.4
  // ft, yet the nearer one is passed over until the switch is set.
  EXPECT_EQ(rules::restart::plan(in).kind, 2u);  // the end-line kinds 0 and 1 only on request
  in.kind_by_nearest_spot = true;
  EXPECT_EQ(rules::restart::plan(in).kind, 0u);
  in.side = 0;  // team 0 sees the court mirrored
  // Mirrored in x this is (46, -15), about 1.4 ft from kind 1's spot at (47, -16).
  in.reference = {-46.0f, -15.0f};
  EXPECT_EQ(rules::restart::plan(in).kind, 1u);
  in.reference = {-200.0f, 200.0f};  // nothing within 100 ft: the default kind
  EXPECT_EQ(rules::restart::plan(in).kind, 4u);
  // This wins over the default kind: the reference is still out of range, yet the result moves
  // from 4 to 2.
  in.inbounder_kind_two = true;
  EXPECT_EQ(rules::restart::plan(in).kind, 2u);
}

TEST(Plan, RolesOfAFullTeam) {
  struct Case {
    std::size_t inbounder;
    bool a, b, c;
    std::size_t receiver, third;
  };
  // In these rows the two players who do not inbound are taken in rising order, and role_c set
  // alone swaps them. Inbounder 1 leaves 0 as receiver and 2 as third, or 2 and 0 after the swap;
  // with role_b also set the order stays.
  const Case cases[] = {
      {0, false, false, false, 1, 2}, {0, false, true, true, 1, 2},  {0, false, false, true, 2, 1},
      {1, true, false, false, 0, 2},  {1, false, false, true, 2, 0}, {2, true, false, false, 0, 1},
      {2, false, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    rules::restart::PlanInput in = plan_input();
    in.mode = 1;
    in.given = c.inbounder;
    in.role_a = c.a;
    in.role_b = c.b;
    in.role_c = c.c;
    const rules::restart::PlanChoice out = rules::restart::plan(in);
    EXPECT_EQ(out.receiver, c.receiver) << "inbounder " << c.inbounder;
    EXPECT_EQ(out.third, c.third) << "inbounder " << c.inbounder;
  }
}

TEST(Plan, ShortTeamPicksTheReceiverNearestTheInboundSpot) {
  rules::restart::PlanInput in = plan_input();
  in.count = 1;
  in.mode = 1;
  in.given = 0;
  in.kind_by_nearest_spot = true;
  in.reference = {46.0f, 15.0f};  // kind 0: the inbound spot (47, 16), a foot further out when tall
  in.heights = {8.0f, 4.0f, 4.0f};
  // Slot 0 is closest but is already the inbounder, so he cannot receive. From the pushed spot
  // (48, 16), slot 2 is about 3.6 ft away and slot 1 about 50.6, which leaves slot 1 as third.
  in.candidates = {{{47.0f, 16.0f}, {0.0f, 0.0f}, {45.0f, 14.0f}}};
  const rules::restart::PlanChoice out = rules::restart::plan(in);
  EXPECT_EQ(out.kind, 0u);
  EXPECT_EQ(out.receiver, 2u);
  EXPECT_EQ(out.third, 1u);
}

// --- Restarts in the world ----------------------------------------------------------------------

std::vector<body::player::Player> players(std::size_t team0, std::size_t team1) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < team0 + team1; ++i) {
    // Team 0 fills the low indexes and team 1 follows. With three a side, index / 3 is thus the
    // team and index % 3 the place in it, which the formation test relies on.
    ps.emplace_back(i < team0 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 3.0f},
                    0.5f);
    ps.back().speed = 12.0f;
  }
  return ps;
}

World world(std::size_t team0 = 3, std::size_t team1 = 3) {
  return World(Hoop::native(), players(team0, team1), rules::Rules{}, 5);
}

TEST(StartRestart, CountsDownByTheNumberOfPlayers) {
  World six = world();
  six.start_restart(1);
  EXPECT_EQ(six.restart_clock, 20.0f);
  World four = world(2, 2);
  four.start_restart(1);
  EXPECT_EQ(four.restart_clock, 1.8f);
  EXPECT_EQ(four.restart, 1u);
  EXPECT_EQ(four.restart_team, 1u);
  EXPECT_EQ(four.possession, 1u);
  EXPECT_EQ(four.phase.state, 6u);
  EXPECT_EQ(four.phase.side, 1);
  EXPECT_EQ(four.meter_clock, 1);
}

TEST(StartRestart, KnocksTheDefendersBallLooseClearsTheShotAndRefillsTurbo) {
  World w = world();
  // Player 4 is on team 1, a defender when team 0 restarts. The flags, the pass and the pools
  // below start with values unlike the reset ones, so a field left untouched would show.
  w.ball.state = ball::Held{4};
  w.ball.position = {3.0f, 4.0f, 5.0f};
  w.ball.velocity = {1.0f, 2.0f, 3.0f};
  w.ball.touched = true;
  w.ball.pass = ball::PassFlight{};
  w.turbo_pools = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  w.ai.game.restart.ready = std::array<bool, 6>{true, true, true, true, true, true};
  w.restart_hold = true;
  w.stats.shot_up = true;
  w.start_restart(0);
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_FALSE(w.ball.pass.has_value());
  EXPECT_FALSE(w.ball.touched);
  EXPECT_EQ(w.ball.position, (std::array<float, 3>{3.0f, 4.0f, 5.0f}));
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(w.turbo_pools, rules::turbo::kFullPools);
  for (const auto& p : w.players) EXPECT_EQ(p.turbo, 1.0f);
  EXPECT_EQ(w.ai.game.restart.ready, (std::array<bool, 6>{}));
  EXPECT_FALSE(w.restart_hold);
  EXPECT_FALSE(w.stats.shot_up);

  // The restarting team keeps its own ball.
  World own = world();
  own.ball.state = ball::Held{1};
  own.start_restart(0);
  EXPECT_EQ(own.ball.holder(), 1u);
}

TEST(RestartPlan, CountersAreClampedToKindAndSlots) {
  World w = world();
  w.ai.game.restart.kind = -3;
  w.ai.game.restart.slots = {9, 1, 5};
  // The values are the kind and then the three slots. Out-of-range entries are clamped, not
  // rejected: the kind to 0 through 5 and slots to 0 through 2, so {9, 1, 5} reads as {2, 1, 2}.
  EXPECT_EQ(w.restart_plan_values(), (std::array<std::uint64_t, 4>{0, 2, 1, 2}));
  w.ai.game.restart.kind = 9;
  w.ai.game.restart.slots = {-1, 2, 0};
  EXPECT_EQ(w.restart_plan_values(), (std::array<std::uint64_t, 4>{5, 0, 2, 0}));
}

TEST(RestartCountdown, TakesOffTheConsolesSixtiethEachTick) {
  World w = world(2, 2);
  w.start_restart(0);
  w.count_down_restart();
  EXPECT_EQ(w.restart_clock, 1.8f + std::bit_cast<float>(std::uint32_t{0xBC888889}));
  // Together with the first call this makes 107 ticks. 1.8 seconds is 108 steps of a sixtieth, so
  // about 0.017 is left and the restart is still on.
  for (int t = 1; t < 107; ++t) w.count_down_restart();
  EXPECT_GT(w.restart_clock, 0.0f);
  EXPECT_EQ(w.restart, 1u);
  w.restart = 0;  // live play: the countdown stands still
  const float clock = w.restart_clock;
  w.count_down_restart();
  EXPECT_EQ(w.restart_clock, clock);
}

TEST(FinishRestart, InboundGoesToTheInboundPassOrThePlannedInbounder) {
  World w = world();
  w.start_restart(1);
  w.ball.state = ball::Pass{};
  ball::PassFlight pass;
  pass.thrower = 5;
  w.ball.pass = pass;
  w.toss.state = 2;
  w.finish_restart();
  EXPECT_EQ(w.restart, 0u);
  EXPECT_EQ(w.toss.state, 0);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].get_if<event::Inbound>()->player, 5u);

  // Without a pass, slots[0] is clamped to 0 through 2 and added to 3, team 1's first index: -4
  // gives player 3 and 7 gives player 5.
  for (const auto& [k, who] :
       {std::pair{-4, 3u}, std::pair{0, 3u}, std::pair{1, 4u}, std::pair{2, 5u}, std::pair{7, 5u}}) {
    World v = world();
    v.start_restart(1);
    v.ai.game.restart.slots[0] = k;
    v.finish_restart();
    ASSERT_EQ(v.events.size(), 1u);
    EXPECT_EQ(v.events[0].get_if<event::Inbound>()->player, who) << "k " << k;
  }

  World short_team = world(3, 1);
  short_team.start_restart(1);
  // Slot 2 of a one-man team would be index 3 + 2 = 5 in a world of four, so the event names
  // player 0 instead.
  short_team.ai.game.restart.slots[0] = 2;
  short_team.finish_restart();
  EXPECT_EQ(short_team.events[0].get_if<event::Inbound>()->player, 0u);

  World live = world();
  live.restart = 0;
  live.finish_restart();
  EXPECT_TRUE(live.events.empty());
}

TEST(Formation, EveryPlayerStandsOnHisSpotFacingItsPoint) {
  World w = world();
  // Feet are reach divided by 1.5694, so this product reads back as 8 ft, while an untouched reach
  // of 10.2011 gives 6.5.
  w.players[4].reach = 8.0f * 1.5694f;  // team 1's second player is tall
  w.players[2].action = body::player::Passing{};
  w.players[2].height = 2.0f;
  w.ai.coaches[0].ai_seen = {true, false, true};
  w.ball.position = {40.0f, 1.0f, 3.0f};  // nearest team 1's third player
  // Copied before the placing, so that the whole AI state and the generator can be compared
  // afterwards, and a second draw or a stray change to a coach would fail the test.
  const ai::State kept = w.ai;
  const rng::Rng kept_generator = w.generator;
  const std::size_t inbounder = w.place_formation(1);

  EXPECT_EQ(w.restart, 1u);
  EXPECT_EQ(w.restart_clock, 20.0f);
  EXPECT_EQ(w.restart_team, 1u);
  EXPECT_EQ(w.possession, 1u);
  EXPECT_EQ(w.phase.state, 6u);

  // The inbound start planned the restart with its one draw (the throw-in's wait); of the AI state
  // only that plan is kept.
  const ai::inbound::Restart& plan = w.ai.game.restart;
  EXPECT_EQ(plan.slots[0], 2);
  EXPECT_EQ(inbounder, 5u);
  EXPECT_EQ(plan.kind, 0);  // no shot clock: the far end line competes, and is nearest
  EXPECT_TRUE(plan.planned);
  ai::State expected = kept;
  expected.game.restart = plan;
  EXPECT_EQ(w.ai, expected);
  rng::Rng replay = kept_generator;
  (void)replay.next_u32();
  EXPECT_EQ(w.generator, replay);

  const Feet feet = w.restart_feet();
  EXPECT_EQ(feet[1][1], 8.0f);
  EXPECT_EQ(feet[0][0], 10.2011f / 1.5694f);
  const std::array<std::size_t, 3> slots{static_cast<std::size_t>(plan.slots[0]),
                                         static_cast<std::size_t>(plan.slots[1]),
                                         static_cast<std::size_t>(plan.slots[2])};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const RestartSpot s = rules::restart::spot({0, slots}, 1, i / 3, i % 3, feet);
    const body::player::Player& p = w.players[i];
    EXPECT_EQ(p.position, (std::array<float, 2>{s.position[0], s.position[2]}));
    EXPECT_EQ(p.facing, angle::facing_of_steps(s.angle));
    EXPECT_EQ(p.heading, p.facing);
    EXPECT_EQ(p.course, p.facing);
    EXPECT_EQ(p.speed, 0.0f);
    EXPECT_EQ(p.height, 0.0f);
    EXPECT_TRUE(p.action.is_none());
  }
  // The inbounder, a new player 6.5 ft tall, stands 0.625 ft further out than the end-line spot.
  EXPECT_EQ(w.players[5].position, (std::array<float, 2>{47.625f, 16.0f}));
}

TEST(Formation, KeepsARunningCountdownForTheSameTeam) {
  World w = world();
  w.start_restart(0);
  // The clock and the possession are markers. Possession staying 1 shows that start_restart did
  // not run again for team 0, since it would have set 0. The clock does go back to 20.0, so what
  // carries over is the restart, not the 7.0 that was left.
  w.restart_clock = 7.0f;
  w.possession = 1;
  (void)w.place_formation(0);
  EXPECT_EQ(w.restart_clock, 20.0f);
  EXPECT_EQ(w.possession, 1u);  // no new restart start
  (void)w.place_formation(1);
  EXPECT_EQ(w.possession, 1u);
  EXPECT_EQ(w.restart_team, 1u);
}

}  // namespace
}  // namespace restart_test
}  // namespace kovo_sim

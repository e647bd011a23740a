// The shot call and the shot launch in a small world: one shooter of team 0 attacking hoop 0 (or
// team 1 attacking hoop 1), opponents placed where a case wants them.
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/ball/shooting.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace shot_launch_test {
namespace {

using ball::shooting::ShotCall;
using ball::shooting::detail::LaunchPath;
using ball::shooting::detail::LaunchTrace;
using body_world_fixture::Spot;

// Checks two steps of a shot: shot_call, which turns the shooter, the release point and the
// generator into a percent, a make or miss, an outcome kind and an angle, and launch_shot, which
// turns such a call into a ball in flight. The halves are tested apart: launch cases build their
// ShotCall by hand, so no roll decides them. Random use is checked by seeding the generator,
// copying it before the call and counting draws afterwards. Launch cases read the trace to learn
// which path was taken, and some then fly the ball to its end.
constexpr float kHoopX = 36.75f;

// How many draws took `before` to `after` (at most 1000).
std::size_t draws_between(rng::Rng before, const rng::Rng& after) {
  // `before` is a copy, so stepping it leaves the caller's generator alone. Comparing ahead of
  // each step makes equal generators give 0. A result of 1000 means no match within the first 999
  // draws, so it is a limit and not an exact count.
  for (std::size_t n = 0; n < 1000; ++n) {
    if (before == after) return n;
    (void)before.next_u32();
  }
  return 1000;
}

// A shooter of team 0 at (x, z) and the given others.
World shooter_at(float x, float z, std::vector<Spot> others = {}) {
  // The shooter goes in first and so is player 0; the first of `others` is player 1, which the
  // cases below rely on.
  std::vector<Spot> spots{{0, x, z}};
  spots.insert(spots.end(), others.begin(), others.end());
  World w = body_world_fixture::world_of(spots);
  w.phase.state = 4;
  w.restart = 0;
  return w;
}

TEST(ShotCall, CountsTheDefendersNearTheShooter) {
  struct Case {
    const char* name;
    std::vector<Spot> others;
    bool jumping;
    std::int32_t percent;
  };
  // The other player shares the shooter's x, so the distance between them is simply his z. The
  // limit of 7 ft is inclusive: 7.0 costs as much as 6.9, and 7.1 costs nothing. A standing
  // defender takes 20 points (94 to 74), a jumping one 25 (94 to 69).
  const Case cases[] = {
      {"open", {}, false, 94},
      {"a team-mate does not count", {{0, kHoopX - 22.0f, 6.9f}}, true, 94},
      {"a standing defender at 6.9 ft", {{1, kHoopX - 22.0f, 6.9f}}, false, 74},
      {"a jumping defender at 6.9 ft", {{1, kHoopX - 22.0f, 6.9f}}, true, 69},
      {"a jumping defender at exactly 7 ft", {{1, kHoopX - 22.0f, 7.0f}}, true, 69},
      {"a defender at 7.1 ft", {{1, kHoopX - 22.0f, 7.1f}}, true, 94},
  };
  for (const Case& c : cases) {
    World w = shooter_at(kHoopX - 22.0f, 0.0f, c.others);
    w.players[0].ratings[0] = 1.0f;
    // Player 1 exists only when the case lists someone in `others`, so a jumping case must never
    // leave that list empty.
    if (c.jumping) w.players[1].action = body::player::Jumping{};
    const ShotCall call = w.shot_call(0, 0, {kHoopX - 22.0f, 8.0f, 0.0f}, false, 0, false);
    EXPECT_EQ(call.percent, c.percent) << c.name;
    EXPECT_FLOAT_EQ(call.angle, 0.7853982f) << c.name;  // 45 degrees from 20 ft and beyond
  }
}

// One world is carried through the whole test and its changes add up, so the order of the steps
// matters: the hard switch is still set when the ordinary shot is expected to ignore it.
TEST(ShotCall, RatingsByShotAndTheTwoPointerSwitches) {
  World w = shooter_at(kHoopX - 26.0f, 0.0f);
  w.players[0].ratings[0] = 1.0f;
  w.players[0].ratings[1] = 0.0f;
  const std::array<float, 3> release{kHoopX - 26.0f, 8.0f, 0.0f};
  // Long: trunc(0/99 x 25 + 10) - trunc(4/12 x 10) + open trunc(0) = 7.
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, true).percent, 7);
  w.rules.setup_word = 0x00010000;  // easy two-pointers: rating 99, 35 - 3 + 31
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, true).percent, 63);
  w.rules.setup_word = 0x01000000;  // hard two-pointers
  // The rating is raised to full before the hard switch is checked. The result is still the 7 that
  // rating 0 gave above, so it must come from the switch and not from the player.
  w.players[0].ratings[1] = 1.0f;
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, true).percent, 7);
  // An ordinary shot reads the shot rating and neither switch.
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, false).percent, 94);
  // The catch-up bonus of a team one point behind late, and the person flag on an easy game.
  w.goal_scores = {19, 20};
  // A zero rating leaves the base of 45, which keeps the bonus visible. At full rating 94 + 10
  // would run into the cap of 98.
  w.players[0].ratings[0] = 0.0f;
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, false).percent, 45 + 10 + 0);
  w.rules.difficulty = rules::Difficulty::Easy;
  w.teams[0].own = 1;
  EXPECT_EQ(w.shot_call(0, 0, release, false, 0, false).percent, 98);  // 45 + 40 + 2 x 10, capped
  // The world has two hoops and one player, so 2 and 5 are each out of range and must panic.
  EXPECT_THROW((void)w.shot_call(0, 2, release, false, 0, false), kovo_base::Panic);
  EXPECT_THROW((void)w.shot_call(5, 0, release, false, 0, false), kovo_base::Panic);
}

// One case per branch of the outcome kind: a seed is searched whose draws take the branch, then
// the call must give the kind those draws name and make exactly that many draws.
TEST(ShotCall, OutcomeBranchesAndTheirDraws) {
  struct Case {
    const char* name;
    float distance;
    std::array<float, 3> release;
    bool lay_in;
    std::uint8_t level;
    bool long_range;
    // Fills the meter of team 1, the shooter's opponents, not that of his own team.
    bool full_meter;
    // From the draws (percent known): whether the seed takes the branch, then the kind and count.
    std::function<bool(const std::vector<std::uint32_t>&, std::int32_t)> takes;
    std::function<std::uint8_t(const std::vector<std::uint32_t>&)> kind;
    // The exact number of draws, the make roll included. One draw more or less would shift every
    // later random result of a match.
    std::size_t draws;
    float angle;
  };
  // The first draw is the make roll: with r[0] = 150 and p = 55, 50 < 55 is a make. The 64-bit
  // value keeps the unsigned remainder from being compared with a signed percent.
  const auto made = [](const std::vector<std::uint32_t>& r, std::int32_t p) {
    return std::int64_t{r[0] % 100} < p;
  };
  const float at_rim = 1.1780972f;
  // The angle follows the shooter's own distance, not the release point's: the case released at z
  // = 25 still expects the 15 ft term, (20 - 15) / 20 = 0.25. In the 25 ft miss, r[1] % 100 == 0
  // would pass the air ball test of the 26 ft cases; here the same draw picks the kind instead,
  // always 1, since a multiple of 100 leaves 0 when divided by 5.
  const Case cases[] = {
      {"lay-in off the board",
       1.5f,
       {kHoopX - 1.0f, 9.0f, 1.0f},
       true,
       0,
       false,
       false,
       [](const auto& r, std::int32_t) { return (r[1] & 1) != 0; },
       [](const auto&) { return std::uint8_t{1}; },
       2,
       at_rim},
      {"lay-in made clean off a line past the board",
       2.0f,
       {38.5f, 12.5f, 2.0f},
       true,
       0,
       false,
       false,
       [&](const auto& r, std::int32_t p) { return made(r, p) && (r[1] & 1) != 0; },
       [](const auto&) { return std::uint8_t{0}; },
       2,
       at_rim},
      {"lay-in made, board even, clean even",
       1.5f,
       {kHoopX - 1.0f, 12.5f, 1.0f},
       true,
       0,
       false,
       false,
       [&](const auto& r, std::int32_t p) { return made(r, p) && (r[1] & 1) == 0 && (r[2] & 1) == 0; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[3] % 4 + 2); },
       4,
       0.7853982f + 0.39269906f * (20.0f - 1.5f) / 20.0f},
      {"special level: the side drawn, made or not",
       15.0f,
       {kHoopX - 15.0f, 8.0f, 0.0f},
       false,
       2,
       false,
       false,
       [](const auto&, std::int32_t) { return true; },
       [](const auto& r) { return static_cast<std::uint8_t>(4 + r[1] % 2); },
       2,
       0.7853982f + 0.39269906f * 0.25f},
      {"made clean",
       15.0f,
       {kHoopX - 15.0f, 8.0f, 0.0f},
       false,
       0,
       false,
       false,
       [&](const auto& r, std::int32_t p) { return made(r, p) && (r[1] & 1) != 0; },
       [](const auto&) { return std::uint8_t{0}; },
       2,
       0.7853982f + 0.39269906f * 0.25f},
      {"made on the rim, the line meets the board",
       15.0f,
       {kHoopX - 15.0f, 8.0f, 0.0f},
       false,
       0,
       false,
       false,
       [&](const auto& r, std::int32_t p) { return made(r, p) && (r[1] & 1) == 0; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[2] % 5 + 1); },
       3,
       0.7853982f + 0.39269906f * 0.25f},
      {"made on the rim, the line misses the board",
       15.0f,
       {kHoopX - 15.0f, 8.0f, 25.0f},
       false,
       0,
       false,
       false,
       [&](const auto& r, std::int32_t p) { return made(r, p) && (r[1] & 1) == 0; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[2] % 4 + 2); },
       3,
       0.7853982f + 0.39269906f * 0.25f},
      {"missed from 26 ft: an air ball",
       26.0f,
       {kHoopX - 26.0f, 8.0f, 0.0f},
       false,
       0,
       true,
       false,
       [&](const auto& r, std::int32_t p) { return !made(r, p) && r[1] % 100 <= 10; },
       [](const auto&) { return std::uint8_t{0}; },
       2,
       0.7853982f},
      {"missed from 26 ft, no air ball",
       26.0f,
       {kHoopX - 26.0f, 8.0f, 0.0f},
       false,
       0,
       true,
       false,
       [&](const auto& r, std::int32_t p) { return !made(r, p) && r[1] % 100 > 10; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[2] % 5 + 1); },
       3,
       0.7853982f},
      {"missed from 25 ft: never an air ball",
       25.0f,
       {kHoopX - 25.0f, 8.0f, 0.0f},
       false,
       0,
       true,
       false,
       [&](const auto& r, std::int32_t p) { return !made(r, p) && r[1] % 100 == 0; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[1] % 5 + 1); },
       2,
       0.7853982f},
      {"an air ball with a full meter is drawn again",
       26.0f,
       {kHoopX - 26.0f, 8.0f, 0.0f},
       false,
       0,
       true,
       true,
       [&](const auto& r, std::int32_t p) { return !made(r, p) && r[1] % 100 <= 10; },
       [](const auto& r) { return static_cast<std::uint8_t>(r[2] % 5 + 1); },
       3,
       0.7853982f},
  };
  for (const Case& c : cases) {
    World w = shooter_at(kHoopX - c.distance, 0.0f);
    w.players[0].ratings = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (c.full_meter) w.teams[1].meter = rules::kovo::kMeterCapacity;
    // The search needs the percent beforehand to tell makes from misses. Whatever this call draws
    // does not matter, because the generator is replaced once a seed is found.
    const std::int32_t percent = w.shot_call(0, 0, c.release, c.lay_in, c.level, c.long_range).percent;
    bool found = false;
    for (std::uint32_t seed = 0; seed < 20000 && !found; ++seed) {
      rng::Rng copy(seed);
      std::vector<std::uint32_t> r;
      // Four draws cover the longest branch in the table. A case that looks at r[4] or makes five
      // draws needs this raised.
      for (int k = 0; k < 4; ++k) r.push_back(copy.next_u32());
      if (!c.takes(r, percent)) continue;
      found = true;
      w.generator = rng::Rng(seed);
      const rng::Rng before = w.generator;
      const ShotCall call = w.shot_call(0, 0, c.release, c.lay_in, c.level, c.long_range);
      EXPECT_EQ(call.kind, c.kind(r)) << c.name;
      EXPECT_EQ(call.made, std::int64_t{r[0] % 100} < percent) << c.name;
      EXPECT_EQ(w.ball.last_shot_made, call.made) << c.name;
      EXPECT_EQ(draws_between(before, w.generator), c.draws) << c.name;
      EXPECT_FLOAT_EQ(call.angle, c.angle) << c.name;
    }
    // Without this, a branch that no seed reaches would pass with nothing checked.
    EXPECT_TRUE(found) << c.name;
  }
}

// --- The launch ------------------------------------------------------------------------------

struct Launched {
  World world;
  LaunchTrace trace;
  std::size_t draws = 0;
};

// The angle rises as the shot gets closer: at 14.6 ft the factor is (20 - 14.6) / 20 = 0.27,
// giving about 0.891, and from 20 ft outwards it stays at 45 degrees.
ShotCall call_of(std::uint8_t kind, bool made, float distance) {
  ShotCall c;
  c.kind = kind;
  c.made = made;
  c.percent = made ? 98 : 3;
  c.angle = 0.7853982f + 0.39269906f * std::max(0.0f, (20.0f - std::min(distance, 22.0f)) / 20.0f);
  return c;
}

// The shooter (team `hoop`, attacking `hoop`) at the release point's court spot.
Launched launch(std::size_t hoop, const std::array<float, 3>& release, const ShotCall& call,
                std::uint32_t mode = 0, float speed = 0.0f, std::uint32_t seed = 7,
                std::uint32_t points = 1) {
  // The shooter is player 0 whichever hoop is used, matching flight.shooter below, and the lone
  // opponent waits at centre court. `hoop` must be 0 or 1, since 1 - hoop would wrap for anything
  // larger.
  Launched out{body_world_fixture::world_of({{hoop, release[0], release[2]}, {1 - hoop, 0.0f, 0.0f}}), {}, 0};
  World& w = out.world;
  w.restart = 0;
  w.phase.state = 4;
  w.generator = rng::Rng(seed);
  const rng::Rng before = w.generator;
  ball::ShotFlight flight;
  flight.shooter = 0;
  flight.hoop = hoop;
  flight.points = points;
  flight.make = call.made;
  out.trace = w.launch_shot_traced(hoop, release, call, flight, mode, speed);
  out.draws = draws_between(before, w.generator);
  return out;
}

// Flies the launched ball until its shot ends: whether it went down through the hoop.
bool flies_in(World w) {
  // The world is taken by value, so flying the ball leaves the caller's launched state as it was.
  const std::array<std::array<float, 3>, 2> centres{w.hoops[0].centre, w.hoops[1].centre};
  bool through = false;
  for (int t = 0; t < 2000; ++t) {
    const ball::ShotEnd end = w.ball.fly(centres, false);
    // Kept from tick to tick, because the ball may pass the hoop some ticks before the shot is
    // reported as ended.
    through = through || w.ball.in_net || !w.ball.under_rim;
    if (end.shot) return through || end.made;
  }
  ADD_FAILURE() << "the shot never ended";
  return through;
}

TEST(LaunchShot, BookkeepingOfTheBallAndTheShooter) {
  const Launched l = launch(1, {-36.75f + 24.0f, 8.0f, 3.0f}, call_of(0, true, 24.0f), 0, 0.0f, 7, 2);
  const World& w = l.world;
  EXPECT_TRUE(std::holds_alternative<ball::Shot>(w.ball.state));
  EXPECT_EQ(w.ball.last_shooter, std::optional<std::uint8_t>{0});
  ASSERT_TRUE(w.ball.shot.has_value());
  EXPECT_EQ(w.ball.shot->points, 2u);
  EXPECT_FALSE(w.ball.pass.has_value());
  EXPECT_FALSE(w.ball.rebound);
  EXPECT_EQ(w.ball.credit[1], std::optional<std::uint8_t>{0});
  EXPECT_EQ(w.ball.long_range, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(w.players[0].catch_wait, 20);
  EXPECT_EQ(w.phase.state, 3u);
  EXPECT_EQ(l.trace.path, LaunchPath::CleanMade);
  EXPECT_EQ(l.draws, 0u);  // a clean make draws nothing
  EXPECT_TRUE(w.ball.airborne);
  EXPECT_FALSE(w.ball.soft_net);
  // The planned flight time keeps the launch's, the others the flight's length less half a tick.
  EXPECT_NE(w.ball.flight_time[0], w.ball.flight_time[1]);
  EXPECT_EQ(w.ball.flight_time[0], w.ball.flight_time[2]);
}

TEST(LaunchShot, PhaseAndLatchRules) {
  World w = body_world_fixture::world_of({{0, 20.0f, 0.0f}, {0, 10.0f, 0.0f}, {1, 0.0f, 0.0f}});
  w.person = {1, 0, 0};
  w.stick_latch = {true, true};
  w.phase.state = 9;
  ball::ShotFlight flight;
  w.launch_shot(0, {20.0f, 8.0f, 0.0f}, call_of(0, true, 16.75f), flight, 0, 0.0f);
  EXPECT_EQ(w.phase.state, 9u);  // a decided match keeps its phase
  EXPECT_EQ(w.stick_latch, (std::array<bool, 2>{false, true}));
  w.person = {1, 1, 0};
  // Set again because the first launch cleared entry 0; otherwise the two-person check could not
  // tell kept from cleared.
  w.stick_latch = {true, true};
  w.phase.state = 4;
  w.launch_shot(0, {20.0f, 8.0f, 0.0f}, call_of(0, true, 16.75f), flight, 0, 0.0f);
  EXPECT_EQ(w.stick_latch, (std::array<bool, 2>{true, true}));  // two persons: the latch stays
  EXPECT_EQ(w.phase.state, 3u);
  // Three players make 2 the last valid index. The shooter is put back to 0 afterwards so that the
  // next panic can only come from hoop 2.
  flight.shooter = 3;
  EXPECT_THROW(w.launch_shot(0, {20.0f, 8.0f, 0.0f}, call_of(0, true, 16.75f), flight, 0, 0.0f),
               kovo_base::Panic);
  flight.shooter = 0;
  EXPECT_THROW(w.launch_shot(2, {20.0f, 8.0f, 0.0f}, call_of(0, true, 16.75f), flight, 0, 0.0f),
               kovo_base::Panic);
}

TEST(LaunchShot, DrawsByPath) {
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    for (const bool made : {true, false}) {
      for (std::uint32_t seed = 1; seed < 6; ++seed) {
        const Launched l =
            launch(0, {kHoopX - 14.0f, 8.5f, -4.0f}, call_of(kind, made, 14.6f), 0, 0.0f, seed);
        const LaunchTrace& t = l.trace;
        std::size_t expected = 0;
        // A search of 3 trials costs 1 + 2 x 3 = 7 draws, or 6 if it failed. A clean miss adds one
        // draw for each trial made outside the search.
        if (t.search_trials > 0) expected += 1 + 2 * t.search_trials - (t.search_failed ? 1 : 0);
        if (t.path == LaunchPath::CleanMiss) expected += t.trials - t.search_trials;
        EXPECT_EQ(l.draws, expected) << int{kind} << (made ? " made" : " missed") << " seed " << seed;
        if (t.path == LaunchPath::RimSearch) {
          // A rim trial flies to its forecast's contact and half a tick past it.
          const float n = static_cast<float>(t.forecast.contact_tick) + 1.0f;
          // With contact at tick 30, n is 31 and the time is 30.5 ticks of 1/60 s, about 0.508 s.
          EXPECT_EQ(l.world.ball.flight_time[0], (n - 0.5f) * 0.016666668f);
        }
        // A clean outcome and a made bank are launched without a search; a missed bank still needs
        // one.
        const bool searches = kind != 0 && !(kind == 1 && made);
        EXPECT_EQ(t.search_trials > 0, searches) << int{kind};
      }
    }
  }
}

TEST(LaunchShot, SpeedModeTakesTheFirstMissAndDrawsNoCoin) {
  const std::array<float, 3> release{kHoopX - 1.0f, 12.5f, 0.5f};
  const Launched l = launch(0, release, call_of(2, false, 1.1f), 1, 0.35f, 3);
  ASSERT_EQ(l.trace.path, LaunchPath::RimSearch);
  ASSERT_FALSE(l.trace.search_failed);
  EXPECT_FALSE(l.trace.forecast.scored);
  EXPECT_GE(l.trace.forecast.weight, 0.0f);
  EXPECT_EQ(l.draws, 2u * l.trace.search_trials);
  EXPECT_TRUE(l.world.ball.soft_net);
  // The same shot in angle mode draws the coin first.
  const Launched a = launch(0, release, call_of(2, false, 1.1f), 0, 0.0f, 3);
  // Angle mode may end on another path with the same seed, in which case the count does not apply
  // and is skipped.
  if (a.trace.path == LaunchPath::RimSearch && !a.trace.search_failed) {
    EXPECT_EQ(a.draws, 1u + 2u * a.trace.search_trials);
  }
}

TEST(LaunchShot, StraightUnderTheHoopStaysFinite) {
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    for (const bool made : {true, false}) {
      // The horizontal distance to the hoop is exactly 0 here, so any division by it would show up
      // as an infinite or NaN velocity or time.
      const Launched l = launch(0, {kHoopX, 8.0f, 0.0f}, call_of(kind, made, 0.0f));
      for (const float v : l.world.ball.velocity) EXPECT_TRUE(std::isfinite(v)) << int{kind};
      EXPECT_TRUE(std::isfinite(l.world.ball.flight_time[0]));
    }
  }
}

TEST(LaunchShot, AMadeBankThatMissesOnTheBoardGoesInClean) {
  std::size_t retried = 0;
  for (float d = 5.0f; d <= 25.0f; d += 1.0f) {
    for (const float side : {-1.0f, 1.0f}) {
      for (const float a : {0.3f, 0.7f, 1.1f, 1.4f}) {
        // `a` is measured at the hoop from the court's long axis: 0 is straight in front, and 1.4,
        // about 80 degrees, is nearly level with the hoop at the side.
        const std::array<float, 3> release{kHoopX - d * std::cos(a), 8.5f, side * d * std::sin(a)};
        const Launched l = launch(0, release, call_of(1, true, d));
        if (!l.trace.bank_retried) continue;
        ++retried;
        EXPECT_TRUE(flies_in(l.world)) << d << " " << a;
        EXPECT_FALSE(l.world.ball.clean_bounce);
      }
    }
  }
  // Retries depend on the geometry, so this makes sure the sweep of 168 releases met at least one
  // and the checks above really ran.
  EXPECT_GT(retried, 0u);
}

// Every release of the grid flies as its chosen trial's forecast said, and that is the call but
// where the search found nothing or every miss trial went in.
TEST(LaunchShot, GridFliesAsCalled) {
  std::size_t launches = 0;
  std::size_t excused = 0;
  for (std::size_t hoop = 0; hoop < 2; ++hoop) {
    const float hx = hoop == 0 ? kHoopX : -kHoopX;
    // Points from the hoop towards centre court, so the same distances and angles give mirrored
    // releases at both ends.
    const float out = hoop == 0 ? -1.0f : 1.0f;
    for (float d = 5.0f; d <= 25.0f; d += 2.5f) {
      for (const float a : {-1.2f, -0.5f, 0.0f, 0.6f, 1.3f}) {
        const std::array<float, 3> release{hx + out * d * std::cos(a), 8.5f, d * std::sin(a)};
        for (std::uint8_t kind = 0; kind < 6; ++kind) {
          for (const bool made : {true, false}) {
            const Launched l = launch(hoop, release, call_of(kind, made, d), 0, 0.0f, 11 + kind);
            ++launches;
            const bool in = flies_in(l.world);
            // Checked before the excuses below: even a launch that could not honour its call must
            // fly as its forecast said.
            EXPECT_EQ(in, l.trace.forecast.scored)
                << "hoop " << hoop << " d " << d << " a " << a << " kind " << int{kind} << " made " << made;
            if (l.trace.search_failed || l.trace.misses_scored) {
              ++excused;
              continue;
            }
            EXPECT_EQ(in, made) << "hoop " << hoop << " d " << d << " a " << a << " kind " << int{kind}
                                << " made " << made;
          }
        }
      }
    }
  }
  // The grid makes 2 x 9 x 5 x 6 x 2 = 1080 launches, so at most 107 may be excused. The bound
  // keeps the `continue` above from hiding a search that fails often.
  EXPECT_LT(excused * 10, launches);
}

}  // namespace
}  // namespace shot_launch_test
}  // namespace kovo_sim

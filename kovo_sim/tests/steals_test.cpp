// Steal swipes and swats in a small world: the swiper (player 0, team 0) steps up to the holder
// (player 1, team 1), who is in the air so that no reaction is started.
#include <cmath>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace steals_test {
namespace {

using body_world_fixture::Spot;

// A rating fraction that gives `points`.
float rated(int points) { return static_cast<float>(points) / 99.0f; }

// The swiper at z 0 faces angle 0, toward the holder 1.5 ft along +z. Rating slot 5 takes the
// points as a fraction of 99, and the tests below vary it to steer both the threshold and the
// chance of a take.
World swipe_court(int steal_points) {
  World w = body_world_fixture::world_of({{0, 10.0f, 0.0f, 0.0f}, {1, 10.0f, 1.5f, 3.1415927f}});
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 1;
  w.ball.state = ball::Held{1};
  w.players[0].ratings[5] = rated(steal_points);
  w.players[1].height = 1.0f;  // in the air: not shaken
  return w;
}

// A generator whose first draw leaves `remainder` mod 100.
rng::Rng first_remainder(std::uint32_t remainder) {
  // The search runs over seeds until the first draw fits. A function that returns a value cannot
  // use ASSERT_TRUE, so a failed search is recorded as a test failure and seed 0 stands in to let
  // the caller finish.
  const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % 100 == remainder; });
  EXPECT_TRUE(g.has_value());
  return g.value_or(rng::Rng(0));
}

// The plain thresholds in the table fit 20 + 64 * points / 99 cut to a whole number: 50 points
// give 52.3, so 52. The swiper's flag adds 10, the holder's alone takes 10 off, and a set-up byte
// of 1 cancels both.
TEST(SwipeLands, ARollAboveTheThresholdChangesNothingAndDrawsNothing) {
  struct Case {
    const char* name;
    int points;
    std::uint8_t setup;
    bool own_swiper, own_holder;
    std::uint32_t threshold;
  };
  const Case cases[] = {
      {"rating 99", 99, 0, false, false, 84},
      {"rating 0", 0, 0, false, false, 20},
      {"the swiper's team flag", 99, 0, true, false, 94},
      {"the holder's team flag", 99, 0, false, true, 74},
      {"both flags: the swiper's counts", 99, 0, true, true, 94},
      {"the set-up byte overrules the flags", 99, 1, true, true, 84},
      {"rating 50", 50, 0, false, false, 52},
  };
  for (const Case& c : cases) {
    World w = swipe_court(c.points);
    w.rules.setup_byte = c.setup;
    w.teams[0].own = c.own_swiper ? 1 : 0;
    w.teams[1].own = c.own_holder ? 1 : 0;
    const World before = w;
    w.swipe_lands(0, 1, c.threshold + 1, false);
    EXPECT_EQ(w, before) << c.name;

    // A roll equal to the threshold still lands. The same world can be used again because the call
    // above left it unchanged. The draw count is only a lower bound, since a take and a poke draw
    // different amounts.
    w.swipe_lands(0, 1, c.threshold, false);
    EXPECT_GE(draws::between(before.generator, w.generator), 3u) << c.name;
  }
}

// The first draw mod 100 is compared inclusively with the chance, so at 50 points, where the
// chance is 0, a remainder of 0 still takes. Below 50 even remainder 0 pokes the ball loose
// instead.
TEST(SwipeLands, TakesOnlyWhenTheRemainderIsWithinTheRatingsChance) {
  struct Case {
    const char* name;
    int points;
    std::uint32_t remainder;
    bool lesson16;
    bool taken;
  };
  const Case cases[] = {
      {"99 gives 63: 63 takes", 99, 63, false, true}, {"99 gives 63: 64 pokes", 99, 64, false, false},
      {"50 gives 0: 0 takes", 50, 0, false, true},    {"50 gives 0: 1 pokes", 50, 1, false, false},
      {"below 50 never takes", 49, 0, false, false},  {"lesson 16 never takes", 99, 0, true, false},
  };
  for (const Case& c : cases) {
    World w = swipe_court(c.points);
    if (c.lesson16) w.lesson = {true, 16, 0};
    w.generator = first_remainder(c.remainder);
    // A roll of 0 is within every threshold, which leaves the outcome to the rating, the remainder
    // and the lesson.
    w.swipe_lands(0, 1, 0, true);
    EXPECT_EQ(w.ball.holder(), c.taken ? std::optional<std::size_t>{0} : std::nullopt) << c.name;
    EXPECT_EQ(std::holds_alternative<ball::Loose>(w.ball.state), !c.taken) << c.name;
  }
}

TEST(SwipeLands, ATakeTurnsBothPlayersAndRecordsTheSteal) {
  World w = swipe_court(99);
  w.generator = first_remainder(0);
  // This copy replays the take by hand to learn how many draws take_ball makes. It must reach
  // take_ball at the same generator position as the real call, because the count could depend on
  // the values drawn.
  World taking = w;
  const rng::Rng before = w.generator;
  w.swipe_lands(0, 1, 0, false);

  // The take's own draws: the two rolls, the holder's face turn, the swiper's face turn.
  (void)taking.generator.next_u32();
  (void)taking.generator.next_u32();
  const rng::Rng at_take = taking.generator;
  (void)taking.generator.next_u32();
  taking.take_ball(0);
  // The span starts before the holder's face turn, so one draw is subtracted to leave those of
  // take_ball alone. The 4 added below are the two rolls and the two face turns.
  const std::size_t take_draws = draws::between(at_take, taking.generator) - 1;
  EXPECT_EQ(draws::between(before, w.generator), 4 + take_draws);
  EXPECT_EQ(w.players[0].face_time, 120);
  EXPECT_EQ(w.players[1].face_time, 120);
  ASSERT_FALSE(w.events.empty());
  const auto* steal = std::get_if<event::Steal>(&w.events.back());
  ASSERT_NE(steal, nullptr);
  EXPECT_EQ(steal->player, 0u);
  EXPECT_EQ(steal->from, 1u);
  EXPECT_FALSE(steal->intercepted_pass);
}

TEST(SwipeLands, APokeSendsTheBallAheadOfTheSwiperWithNineDraws) {
  for (const bool hard : {true, false}) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
      World w = swipe_court(40);  // never takes
      w.generator = rng::Rng(seed * 7919u + 3u);
      // Peeking on a copy gives the nine values the call will consume without advancing the
      // world's own generator. Of these, d[3] sets the direction and d[4] the holder's wait.
      rng::Rng peek = w.generator;
      std::uint32_t d[9];
      for (std::uint32_t& x : d) x = peek.next_u32();
      const World before = w;
      w.swipe_lands(0, 1, 0, hard);
      EXPECT_EQ(draws::between(before.generator, w.generator), 9u);

      ASSERT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
      EXPECT_FALSE(w.ball.shot || w.ball.pass || w.ball.rebound || w.ball.touched);
      EXPECT_TRUE(w.ball.airborne);
      EXPECT_EQ(w.ball.flight_time, (std::array<float, 3>{}));
      EXPECT_EQ(w.ball.velocity[1], 7.5f);
      const float vx = w.ball.velocity[0];
      const float vz = w.ball.velocity[2];
      EXPECT_NEAR(std::sqrt(vx * vx + vz * vz), 21.0f, 1e-4f);
      // The swiper faces +z (step 512): a hard poke leaves at 512 less up to 127 steps, any other
      // 128 steps further round.
      const std::uint32_t m = (512u + (hard ? 0u : 128u) - (d[3] & 127u)) & 1023u;
      // The step m runs from 385 to 512 for a hard poke and from 513 to 640 otherwise, so the two
      // never overlap. At 512 the negated sine and cosine give (0, 1), which is straight along +z.
      EXPECT_NEAR(vx, 21.0f * -angle::sin1024(m), 1e-4f);
      EXPECT_NEAR(vz, 21.0f * -angle::cos1024(m), 1e-4f);
      // The holder waits 25 to 29, for example 28 when d[4] is 13, while the swiper waits a fixed
      // 50.
      EXPECT_EQ(w.players[1].catch_wait, 25 + d[4] % 5);
      EXPECT_EQ(w.players[0].catch_wait, 50);
      EXPECT_GE(w.ball.spin, 0.075f);
      EXPECT_LE(w.ball.spin, 0.15f);
      EXPECT_NEAR(kovo_base::vec::length(w.ball.spin_axis), 1.0f, 1e-5f);
    }
  }
}

TEST(SwipeLands, AHardPokeStraightOnWorkedThrough) {
  // With the third draw's low seven bits 0 a hard poke flies straight ahead: (0, 7.5, 21) ft/s.
  World w = swipe_court(40);
  const auto g = draws::seeded([](rng::Rng& r) {
    // Skipping three draws puts the condition on the value called d[3] in the test above, the one
    // that turns the poke.
    for (int k = 0; k < 3; ++k) (void)r.next_u32();
    return (r.next_u32() & 127u) == 0;
  });
  ASSERT_TRUE(g.has_value());
  w.generator = *g;
  w.swipe_lands(0, 1, 0, true);
  EXPECT_NEAR(w.ball.velocity[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(w.ball.velocity[2], 21.0f);
}

TEST(SwipeLands, LessonSixteenLetsAPersonPokeWithTheShortCooldown) {
  World w = swipe_court(0);
  w.lesson = {true, 16, 0};
  w.person = {1, 0};
  w.generator = first_remainder(0);
  // With the 0 points of swipe_court the threshold would be 20, so a roll of 83 lands only through
  // the person's rating. The remainder 0 would then take the ball at 99 points, but lesson 16
  // turns it into a poke.
  w.swipe_lands(0, 1, 83, false);  // the person's rating of 99 reaches 84
  EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
  EXPECT_EQ(w.players[0].catch_wait, 10);
}

TEST(Swat, SlapsAtFourteenFeetUpTwoAndAsideByOneDraw) {
  struct Case {
    const char* name;
    std::array<float, 2> spot;
    std::array<float, 2> way;  // unit vector from the spot to the shooter
  };
  // The shooter is player 1 at (34, 0). In the last case the spot coincides with him and the
  // direction has no length, so the slap is expected along +x.
  const Case cases[] = {
      {"from the hoop", {36.75f, 0.0f}, {-1.0f, 0.0f}},
      {"from the side", {34.0f, 3.0f}, {0.0f, -1.0f}},
      {"from the shooter's own spot", {34.0f, 0.0f}, {1.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    World w = body_world_fixture::world_of({{1, 35.0f, 0.0f}, {0, 34.0f, 0.0f}});
    w.restart = 0;
    w.phase.state = 4;
    w.ball.state = ball::Shot{};
    w.ball.shot = ball::ShotFlight{};
    w.ball.shot->shooter = 1;
    // These fields get values other than their defaults so that the checks below can tell what the
    // swat clears from what it leaves alone.
    w.ball.touched = true;
    w.ball.spin = 0.2f;
    w.ball.flight_time = {0.5f, 1.0f, 1.0f};
    rng::Rng peek = w.generator;
    // The top 24 bits scaled by 2^-24 lie in [0, 1), so t lies in [-0.5, 0.5) and the sideways
    // speed 8t stays within 4 ft/s. A draw of 0x80000000 gives t = 0, a slap with no sideways
    // part.
    const float t = static_cast<float>(peek.next_u32() >> 8) * 0x1p-24f - 0.5f;
    const rng::Rng before = w.generator;
    w.swat(0, 1, {34.5f, 9.0f, 0.25f}, c.spot);

    EXPECT_EQ(draws::between(before, w.generator), 1u) << c.name;
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state)) << c.name;
    EXPECT_FALSE(w.ball.shot || w.ball.pass || w.ball.touched || w.ball.rebound) << c.name;
    EXPECT_EQ(w.ball.position, (std::array<float, 3>{34.5f, 9.0f, 0.25f})) << c.name;
    const auto& v = w.ball.velocity;
    EXPECT_EQ(v[1], 2.0f) << c.name;
    // The dot product with the unit vector gives the speed toward the shooter and the cross
    // product the signed speed across it, so one pair of checks serves all three directions.
    const float along = v[0] * c.way[0] + v[2] * c.way[1];
    const float aside = v[2] * c.way[0] - v[0] * c.way[1];
    EXPECT_NEAR(along, 14.0f, 1e-5f) << c.name;
    EXPECT_NEAR(aside, 8.0f * t, 1e-5f) << c.name;
    EXPECT_LE(std::fabs(aside), 4.0f) << c.name;
    EXPECT_EQ(w.ball.spin, 0.2f) << c.name;  // spin and flight clock are left alone
    EXPECT_EQ(w.ball.flight_time, (std::array<float, 3>{0.5f, 1.0f, 1.0f})) << c.name;
    ASSERT_FALSE(w.events.empty()) << c.name;
    const auto* block = std::get_if<event::Block>(&w.events.back());
    ASSERT_NE(block, nullptr) << c.name;
    EXPECT_EQ(block->player, 0u) << c.name;
    EXPECT_EQ(block->shooter, 1u) << c.name;
    EXPECT_EQ(w.stats.rows[0][6], 1) << c.name;  // the blocker's block
  }
}

TEST(Swat, RefusesAPlayerPastTheList) {
  World w = body_world_fixture::world_of({{1, 35.0f, 0.0f}, {0, 34.0f, 0.0f}});
  // Both worlds' indices end at 1. The first call passes a bad blocker and the second a bad
  // holder, so each position of the pair is covered once.
  EXPECT_THROW(w.swat(2, 1, {}, {}), kovo_base::Panic);
  EXPECT_THROW(w.swipe_lands(0, 5, 0, false), kovo_base::Panic);
}

}  // namespace
}  // namespace steals_test
}  // namespace kovo_sim

#include "kovo_game/ballfx.hpp"

#include <array>
#include <limits>

#include "kovo_game/effect_rng.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kovo_game::ballfx;

TEST(BallFxTicks, WholeTicksUpToFourAndTheRemainderKept) {
  struct Case {
    float dt;
    std::uint32_t ticks;
  };
  const Case cases[] = {{1.0f / 30.0f, 2},
                        {0.1f, 4},
                        {10.0f, 4},
                        {-0.5f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0},
                        {3.0e38f, 4}};
  for (const Case& c : cases) {
    BallFx fx;
    EXPECT_EQ(ticks(fx, c.dt), c.ticks) << c.dt;
    EXPECT_TRUE(fx.accumulator >= 0.0f && fx.accumulator < 1.0f / 60.0f) << c.dt;
  }
  // In f32 a frame of 0.05 s gives 2 ticks and leaves just under 1/60 s for the next frame.
  BallFx fx;
  EXPECT_EQ(ticks(fx, 0.05f), 2u);
  EXPECT_GT(fx.accumulator, 0.0166f);
  EXPECT_EQ(ticks(fx, 0.001f), 1u);
}

TEST(BallFxLevel, FullMetersSpecialMovesAndReplays) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.restart = 0;
  w.possession = 1;
  EXPECT_EQ(level(w, false), 0);
  w.teams[1].meter = 50000;
  EXPECT_EQ(level(w, false), 1);
  EXPECT_EQ(level(w, true), 0) << "an instant replay";
  w.restart = 2;
  EXPECT_EQ(level(w, false), 0) << "the match is over";
  w.possession = 7;
  w.restart = 0;
  EXPECT_EQ(level(w, false), 0) << "nobody in possession";
  kovo_sim::body::player::Shooting shot;
  shot.brevanto = 1;
  w.players[2].action = shot;
  EXPECT_EQ(level(w, false), 2) << "a special shot, no meter full";
  w.players[2].action = kovo_sim::body::player::None{};
  w.staged.start = kovo_sim::brevanto::Sequence{};
  EXPECT_EQ(level(w, false), 2);
}

TEST(BallFxMotion, TheFirstTickHasNoMoveAndLaterOnesADirection) {
  BallFx fx;
  Motion m = move(fx, {1, 2, 3});
  EXPECT_EQ(m.d, glm::vec3(0));
  EXPECT_FALSE(m.unit);
  m = move(fx, {1, 2, 5});
  EXPECT_EQ(m.d, glm::vec3(0, 0, 2));
  ASSERT_TRUE(m.unit);
  EXPECT_EQ(*m.unit, glm::vec3(0, 0, 1));
}

TEST(BallFxSparks, ThePoolFillsInFifteenTicksThenTurnsOverTwoATick) {
  BallFx fx;
  fx.rng = kSeed;
  std::array<SparkSlot, kSparks> pool{};
  const auto flying = [&] {
    std::size_t n = 0;
    for (const auto& s : pool) n += s.spark.life > 0 ? 1 : 0;
    return n;
  };
  const auto started = [&] {
    std::size_t n = 0;
    for (const auto& s : pool) n += s.new_colour ? 1 : 0;
    return n;
  };
  const Motion still{};
  for (int t = 1; t <= 15; ++t) {
    tick_sparks(fx, pool, {0, 3, 0}, still, 2, kLevel1Colour);
    EXPECT_EQ(started(), 2u) << t;
  }
  EXPECT_EQ(flying(), 30u);
  tick_sparks(fx, pool, {0, 3, 0}, still, 2, kLevel1Colour);
  EXPECT_EQ(started(), 0u) << "a spark is not started again in the tick it ends";
  EXPECT_EQ(flying(), 28u);
  for (int t = 0; t < 5; ++t) {
    tick_sparks(fx, pool, {0, 3, 0}, still, 2, kLevel2Colour);
    EXPECT_EQ(started(), 2u);
    EXPECT_EQ(flying(), 28u);
  }
  // A started spark is hidden in its start tick, at scale 0.15, within 0.31875 ft of the ball.
  for (const auto& s : pool) {
    if (!s.new_colour) continue;
    EXPECT_FALSE(s.shown);
    EXPECT_FLOAT_EQ(s.scale, 0.15f);
    EXPECT_LE(glm::length(s.translation - glm::vec3(0, 3, 0)), 0.31875f + 1e-6f);
    EXPECT_EQ(*s.new_colour, kLevel2Colour);
  }
}

TEST(BallFxSparks, AStartedSparkDrawsInOrderAndDriftsBack) {
  BallFx fx;
  fx.rng = kSeed;
  std::uint32_t state = kSeed;
  const float d1 = kovo_game::effect_rng::draw(state), d2 = kovo_game::effect_rng::draw(state),
              d3 = kovo_game::effect_rng::draw(state), s = kovo_game::effect_rng::draw(state),
              t = kovo_game::effect_rng::draw(state), v = kovo_game::effect_rng::draw(state);
  const glm::vec3 n = glm::normalize(glm::vec3(d1 - 0.5f, d2 - 0.5f, d3 - 0.5f));
  std::array<SparkSlot, 1> one{};
  Motion m;
  m.d = {0, 0, 2};
  m.unit = glm::vec3(0, 0, 1);
  tick_sparks(fx, one, {1, 1, 1}, m, 2, kLevel1Colour);
  const glm::vec3 at = glm::vec3(1, 1, 1) - m.d * t + n * s * 0.31875f;
  EXPECT_NEAR(glm::length(one[0].translation - at), 0.0f, 1e-6f);
  const glm::vec3 vel = n * 0.5f * 0.024444444f * v - glm::vec3(0, 0, 0.024444444f);
  EXPECT_NEAR(glm::length(one[0].spark.velocity - vel), 0.0f, 1e-7f);
  EXPECT_EQ(fx.rng, state);
  EXPECT_EQ(one[0].spark.life, 15u);
  // Its next tick blinks it (twinkle 1), resetting the twinkle from one draw.
  tick_sparks(fx, one, {1, 1, 1}, Motion{}, 0, kLevel1Colour);
  EXPECT_FALSE(one[0].shown);
  EXPECT_GE(one[0].spark.twinkle, 5u);
  EXPECT_LE(one[0].spark.twinkle, 10u);
  EXPECT_FLOAT_EQ(one[0].scale, 0.15f - 1.0f / 120.0f);
}

}  // namespace

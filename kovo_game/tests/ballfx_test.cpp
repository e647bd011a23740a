/*
 * Checks the ball's sparks and ribbons at three depths: plain functions called directly, the step
 * system run on a bare engine world, and pixels read back from a headless window. In the scene
 * tests spawn creates the BallFx resource and the effect entities once, and step then turns
 * elapsed real time into fixed ticks driven by the ball's transform and the match state. Leftover
 * time, the random state and the previous ball position live in BallFx between ticks, so calls on
 * one BallFx depend on their order. Expected random values are replayed from kSeed through the
 * same generator instead of being stored.
 */
#include "kovo_game/match/effects/ballfx.hpp"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace ballfx_test {
namespace {

using namespace kovo_game::ballfx;

TEST(BallFxTicks, WholeTicksUpToFourAndTheRemainderKept) {
  struct Case {
    float dt;
    std::uint32_t ticks;
  };
  // At 60 ticks a second 0.1 s is worth six ticks, but four is the most one frame may run.
  // Negative, NaN and infinite times give none, while 3.0e38 is still finite and so counts as a
  // very long frame.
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
    // The range must hold after the odd inputs too: a NaN or a huge remainder left in the
    // accumulator would spoil the tick count of later frames.
    EXPECT_TRUE(fx.accumulator >= 0.0f && fx.accumulator < 1.0f / 60.0f) << c.dt;
  }
  // In f32 a frame of 0.05 s gives 2 ticks and leaves just under 1/60 s for the next frame.
  BallFx fx;
  EXPECT_EQ(ticks(fx, 0.05f), 2u);
  EXPECT_GT(fx.accumulator, 0.0166f);
  // 0.001 s is far less than a tick by itself. Added to the 0.0166 s or more kept from the
  // previous call it passes 1/60 s, so one tick runs.
  EXPECT_EQ(ticks(fx, 0.001f), 1u);
}

// Level 0 means no effect, 1 a full meter for the team in possession, and 2 a special move. The
// cases share one world and change it step by step, so each expectation depends on the assignments
// above it.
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
  // Possession stays 7 from here to the end. Team 1's meter is still 50000, but no team is
  // selected by that index, so the later 2s come from the special move alone.
  w.possession = 7;
  w.restart = 0;
  EXPECT_EQ(level(w, false), 0) << "nobody in possession";
  kovo_sim::body::player::Shooting shot;
  shot.brevanto = 1;
  w.players[2].action = shot;
  EXPECT_EQ(level(w, false), 2) << "a special shot, no meter full";
  // Clearing the shot first leaves the staged start as the only thing that can give level 2.
  w.players[2].action = kovo_sim::body::player::None{};
  w.staged.start = kovo_sim::brevanto::Sequence{};
  EXPECT_EQ(level(w, false), 2);
}

TEST(BallFxMotion, TheFirstTickHasNoMoveAndLaterOnesADirection) {
  BallFx fx;
  // There is no earlier position to subtract on the first call, so the move is zero and unit is
  // empty. Without this rule the first tick would see a jump from wherever the stored position
  // began.
  Motion m = move(fx, {1, 2, 3});
  EXPECT_EQ(m.d, glm::vec3(0));
  EXPECT_FALSE(m.unit);
  // The difference from the stored position is (1, 2, 5) - (1, 2, 3) = (0, 0, 2). The unit keeps
  // only the direction, (0, 0, 1).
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
  // new_colour is set just in the tick that starts a spark, so counting it gives the starts of the
  // latest tick and not a running total.
  const auto started = [&] {
    std::size_t n = 0;
    for (const auto& s : pool) n += s.new_colour ? 1 : 0;
    return n;
  };
  const Motion still{};
  // A spark lives 15 ticks and two start per tick, so the 30 slots are full exactly when the first
  // pair is about to end.
  for (int t = 1; t <= 15; ++t) {
    tick_sparks(fx, pool, {0, 3, 0}, still, 2, kLevel1Colour);
    EXPECT_EQ(started(), 2u) << t;
  }
  EXPECT_EQ(flying(), 30u);
  // Tick 16 ends the pair from tick 1. Those slots become free for tick 17, and until then no slot
  // can take a new spark, hence 0 started and 28 flying.
  tick_sparks(fx, pool, {0, 3, 0}, still, 2, kLevel1Colour);
  EXPECT_EQ(started(), 0u) << "a spark is not started again in the tick it ends";
  EXPECT_EQ(flying(), 28u);
  // From now on each tick starts two sparks in the slots freed by the tick before and ends two
  // others, so the count stays at 28 - 2 + 2 = 28.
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
  // A copy of the seed is advanced next to fx.rng, so the expected spark is built from the same
  // numbers that tick_sparks draws.
  std::uint32_t state = kSeed;
  // The order of the draws is part of the contract: three for the direction, then distance, place
  // along the move, and speed. Separate declarators are evaluated left to right, whereas draws
  // written as arguments of one vec3 constructor call in parentheses would have no fixed order.
  const float d1 = kovo_game::effect_rng::draw(state), d2 = kovo_game::effect_rng::draw(state),
              d3 = kovo_game::effect_rng::draw(state), s = kovo_game::effect_rng::draw(state),
              t = kovo_game::effect_rng::draw(state), v = kovo_game::effect_rng::draw(state);
  const glm::vec3 n = glm::normalize(glm::vec3(d1 - 0.5f, d2 - 0.5f, d3 - 0.5f));
  std::array<SparkSlot, 1> one{};
  Motion m;
  m.d = {0, 0, 2};
  m.unit = glm::vec3(0, 0, 1);
  tick_sparks(fx, one, {1, 1, 1}, m, 2, kLevel1Colour);
  // The start point is spread back along the last move so that a fast ball leaves no gaps: t = 0
  // gives the ball at (1, 1, 1) and t = 1 its previous place at (1, 1, -1). The random offset of
  // up to 0.31875 ft is added to that.
  const glm::vec3 at = glm::vec3(1, 1, 1) - m.d * t + n * s * 0.31875f;
  EXPECT_NEAR(glm::length(one[0].translation - at), 0.0f, 1e-6f);
  // The backward drift uses the unit direction, so its size is 0.024444444 although the ball moved
  // 2 ft in the tick.
  const glm::vec3 vel = n * 0.5f * 0.024444444f * v - glm::vec3(0, 0, 0.024444444f);
  EXPECT_NEAR(glm::length(one[0].spark.velocity - vel), 0.0f, 1e-7f);
  // Two sparks were asked for but the pool has one slot. Equal states prove that six numbers were
  // drawn and that the start without a slot consumed none.
  EXPECT_EQ(fx.rng, state);
  // The full 15 shows that a spark does not age in the tick that starts it.
  EXPECT_EQ(one[0].spark.life, 15u);
  // Its next tick blinks it (twinkle 1), resetting the twinkle from one draw.
  tick_sparks(fx, one, {1, 1, 1}, Motion{}, 0, kLevel1Colour);
  EXPECT_FALSE(one[0].shown);
  EXPECT_GE(one[0].spark.twinkle, 5u);
  EXPECT_LE(one[0].spark.twinkle, 10u);
  EXPECT_FLOAT_EQ(one[0].scale, 0.15f - 1.0f / 120.0f);
}

TEST(BallRibbons, AnEmptyBandIsOneDegenerateTriangle) {
  // With no points there is no band, yet the mesh still gets three vertices and indices, with
  // alpha 0, so it is never an empty mesh.
  const engine::Mesh m = strip({});
  EXPECT_EQ(m.positions().size(), 3u);
  EXPECT_EQ(m.indices(), (std::optional<std::vector<std::uint32_t>>{{0, 1, 2}}));
  EXPECT_EQ(m.colors()[0], glm::vec4(0.0f));
  const engine::Mesh none = streamer({}, glm::vec3(0.0f), 0.0f);
  EXPECT_EQ(none.positions().size(), 3u);
  EXPECT_EQ(trail_band({glm::vec3(1.0f)}).triangle_count(), 1u) << "one point: still the placeholder";
}

TEST(BallRibbons, TheStreamerEndsAtSixAndAQuarterFeetOfPath) {
  std::vector<std::pair<glm::vec3, glm::vec3>> points;
  for (int i = 0; i < 40; ++i)
    points.push_back({glm::vec3(0.2f * static_cast<float>(i), 3, 0), glm::vec3(-1, 0, 0)});
  // Points lie 0.2 ft apart. Point 31 is at 6.2 ft, still short of 6.25, and point 32 at 6.4 ft is
  // the first beyond it and closes the band, so the last seven of the 40 points are unused.
  const engine::Mesh m = streamer(points, glm::vec3(0, 3, 20), 0.25f);
  ASSERT_EQ(m.positions().size(), 2u * 33u) << "points 0 to 32";
  EXPECT_EQ(m.triangle_count(), 2u * 32u);
  // At the ball: half-width 0.125, no wiggle, alpha 0.5, u = the phase.
  EXPECT_NEAR(glm::length(m.positions()[0] - m.positions()[1]), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(m.colors()[0].a, 0.5f);
  EXPECT_FLOAT_EQ(m.uvs()[0].x, 0.25f);
  EXPECT_FLOAT_EQ(m.uvs()[1].y, 1.0f);
  // The far end has to reach alpha 0, otherwise the cut at the length limit would show as a hard
  // edge.
  EXPECT_FLOAT_EQ(m.colors().back().a, 0.0f);
  // The side is R x (P - eye): here +y or -y, so the band stands upright across the path.
  EXPECT_NEAR(std::abs(m.positions()[0].y - 3.0f), 0.125f, 1e-5f);
  // A direction along the view ray falls back to an upright side.
  const engine::Mesh head_on =
      streamer({{glm::vec3(0, 3, 0), glm::vec3(0, 0, 1)}, {glm::vec3(0, 3, -1), glm::vec3(0, 0, 1)}},
               glm::vec3(0, 3, 10), 0.0f);
  // Here the direction is (0, 0, 1) and the view ray (0, 0, -10), so their cross product is zero
  // and cannot be normalized. The upright fallback puts the first vertex at 3 + 0.125.
  EXPECT_NEAR(head_on.positions()[0].y, 3.125f, 1e-5f);
}

TEST(BallRibbons, TheTrailFadesFromTheNewestPoint) {
  // The trail takes no eye position: each point gives one vertex 0.46875 above it and one as far
  // below. Alpha falls linearly with the index, from 0.78125 to half of that and then 0 for three
  // points.
  const engine::Mesh m = trail_band({glm::vec3(1, 2, 3), glm::vec3(2, 2, 3), glm::vec3(3, 2, 3)});
  ASSERT_EQ(m.positions().size(), 6u);
  EXPECT_EQ(m.positions()[0], glm::vec3(1, 2.46875f, 3));
  EXPECT_EQ(m.positions()[1], glm::vec3(1, 1.53125f, 3));
  EXPECT_FLOAT_EQ(m.colors()[0].a, 0.78125f);
  EXPECT_FLOAT_EQ(m.colors()[2].a, 0.78125f / 2.0f);
  EXPECT_FLOAT_EQ(m.colors()[4].a, 0.0f);
  EXPECT_FLOAT_EQ(m.colors()[0].r, 100.0f / 255.0f);
  EXPECT_EQ(m.uvs()[4], glm::vec2(1, 0));
  // Two triangles join each pair of neighbouring points, and consecutive pairs share their two
  // vertices. For vertices 0 to 3 they are 0 1 2 and 1 3 2, which wind the same way.
  EXPECT_EQ(*m.indices(), (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
}

TEST(BallRibbons, RecordingTheStreamerAndTheTrail) {
  Streamer s;
  record(s, {0, 3, 0}, Motion{});
  EXPECT_TRUE(s.points.empty()) << "a ball standing still adds nothing";
  // The phase advances even when no point is added, so it runs on ticks and not on distance.
  EXPECT_FLOAT_EQ(s.phase, 1.0f / 36.0f);
  Motion m;
  m.d = {0.5f, 0, 0};
  m.unit = glm::vec3(1, 0, 0);
  for (int i = 0; i < 50; ++i) record(s, {static_cast<float>(i), 3, 0}, m);
  // Points are put in at the front and dropped from the back. After 50 calls x = 49 is first and x
  // = 10 is the oldest one kept.
  EXPECT_EQ(s.points.size(), 40u);
  EXPECT_EQ(s.points[0].first, glm::vec3(49, 3, 0));
  // At 1/36 per call the 51 calls so far would reach about 1.42, so this range holds only if the
  // phase wraps.
  EXPECT_TRUE(s.phase >= 0.0f && s.phase < 1.0f);

  Trail t;
  for (int i = 0; i < 15; ++i) record(t, {static_cast<float>(i), 3, 0}, true);
  EXPECT_EQ(t.points.size(), 12u);
  EXPECT_EQ(t.points[0], glm::vec3(14, 3, 0));
  // A tick that is not part of a fancy pass clears the whole trail at once; it does not let the
  // old points run out.
  record(t, {0, 0, 0}, false);
  EXPECT_TRUE(t.points.empty());
}

TEST(BallRibbons, FancyPassesAreKickTrickAndGlassPasses) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  std::vector<std::uint8_t> styles(6, 0);
  EXPECT_FALSE(fancy_pass(w, styles, false)) << "no pass in flight";
  // Both the ball state and the flight record are set, since the thrower's number used to look up
  // the style is held in the flight.
  w.ball.state = kovo_sim::ball::Pass{};
  w.ball.pass = kovo_sim::ball::PassFlight{};
  w.ball.pass->thrower = 1;
  w.ball.pass->receiver = 2;
  EXPECT_FALSE(fancy_pass(w, styles, false)) << "a normal pass to a standing receiver";
  for (std::uint8_t style : {2, 3, 4}) {
    styles[1] = style;
    // The cast makes the failure message print a number, because a std::uint8_t is streamed as a
    // character.
    EXPECT_TRUE(fancy_pass(w, styles, false)) << int(style);
    EXPECT_FALSE(fancy_pass(w, styles, true)) << "never during a replay";
  }
  styles[1] = 5;
  EXPECT_FALSE(fancy_pass(w, styles, false));
  // The list has six styles, so index 40 must be rejected before the lookup.
  w.ball.pass->thrower = 40;
  EXPECT_FALSE(fancy_pass(w, styles, false)) << "a passer outside the list";
}

// A match scene: the ball at (0, 3, 0) marked for the view, the sideline camera, the effects
// spawned.
class BallFxScene : public testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    world.insert_resource(engine::RealTime{});
    world.insert_resource(engine::Assets<engine::Image>{});
    world.insert_resource(engine::Assets<engine::Mesh>{});
    world.insert_resource(engine::Assets<engine::StandardMaterial>{});
    world.insert_resource(kovo_game::setup::MatchCheats{});
    ball = world.spawn(engine::Transform::from_translation({0, 3, 0}), kovo_game::view::BallView{});
    engine::GlobalTransform eye;
    // Nothing in this fixture derives global transforms from local ones, so the eye's position is
    // written straight into the translation column.
    eye.matrix[3] = glm::vec4(0, 10, 40, 1);
    world.spawn(eye, kovo_game::view::SidelineCamera{});
    // The asset stores must exist by now, because the ribbon meshes and spark materials are kept
    // in them. The flush applies queued commands before a test queries the entities.
    spawn(world);
    world.flush();
    auto& w = world.resource<kovo_game::game::Sim>().world;
    w.restart = 0;
    w.possession = 0;
    w.teams[0].meter = 50000;
  }
  void frame(double seconds) {
    // The clock is advanced before step, which reads the elapsed time of this frame from it.
    world.resource<engine::RealTime>().advance(engine::seconds(seconds));
    step(world);
    world.flush();
  }
  std::size_t flying() {
    std::size_t n = 0;
    engine::Query<const Spark&>(world).each([&](const Spark& s) { n += s.life > 0 ? 1 : 0; });
    return n;
  }
  engine::World world;
  engine::Entity ball;
};

TEST_F(BallFxScene, AFullMeterShedsSparksInTheLevelsColour) {
  std::size_t sparks = 0;
  engine::Query<const Spark&, const engine::Visibility&>(world).each(
      [&](const Spark&, const engine::Visibility& v) {
        ++sparks;
        EXPECT_EQ(v, engine::Visibility::Hidden);
      });
  EXPECT_EQ(sparks, 30u);
  EXPECT_EQ(world.resource<BallFx>().rng, kSeed);
  // The extra microsecond keeps rounding from leaving the frame just short of one tick, and is far
  // too small to add up to a second one in these tests.
  frame(1.0 / 60.0 + 1e-6);
  EXPECT_EQ(flying(), 2u);
  std::size_t blue = 0;
  const auto& materials = world.resource<engine::Assets<engine::StandardMaterial>>();
  engine::Query<const Spark&, const engine::DrawMaterial<engine::StandardMaterial>&>(world).each(
      [&](const Spark& s, const engine::DrawMaterial<engine::StandardMaterial>& m) {
        if (s.life > 0) {
          EXPECT_FLOAT_EQ(materials.get(m.material)->base_color.b, 1.484375f);
          ++blue;
        }
      });
  EXPECT_EQ(blue, 2u);
  // A 10 s frame runs four ticks: 2 more sparks each.
  frame(10.0);
  EXPECT_EQ(flying(), 10u);
  // No ball marked: nothing moves.
  world.despawn(ball);
  frame(1.0 / 30.0);
  EXPECT_EQ(flying(), 10u);
}

TEST_F(BallFxScene, TheStreamerShowsDuringASpecialMoveAndHidesInReplays) {
  auto& w = world.resource<kovo_game::game::Sim>().world;
  w.staged.sequence = kovo_sim::brevanto::Sequence{};
  const auto streamer_visible = [&] {
    // Starting from Visible, a value that neither check expects, makes the test fail if the query
    // finds no streamer.
    engine::Visibility out = engine::Visibility::Visible;
    engine::Query<const Streamer&, const engine::Visibility&>(world).each(
        [&](const Streamer&, const engine::Visibility& v) { out = v; });
    return out;
  };
  // The first tick has no previous position and so records no point. The other two add one each,
  // and two points are the fewest that form a band.
  for (int i = 0; i < 3; ++i) {
    world.get_mut<engine::Transform>(ball)->translation.x += 0.5f;
    frame(1.0 / 60.0 + 1e-6);
  }
  EXPECT_EQ(streamer_visible(), engine::Visibility::Inherited);
  // The fixture inserts no Replay, so the frames above also show that step takes its absence as
  // live play.
  world.insert_resource(kovo_game::game::Replay{true, 0});
  frame(1.0 / 60.0 + 1e-6);
  EXPECT_EQ(streamer_visible(), engine::Visibility::Hidden);
}

// A ribbon whose mesh has left the store is not rebuilt (nothing is added in its place), while its
// visibility still follows the special move and the replay.
TEST_F(BallFxScene, AMeshMissingFromTheStoreIsNotRebuiltButStillShowsAndHides) {
  auto& w = world.resource<kovo_game::game::Sim>().world;
  w.staged.sequence = kovo_sim::brevanto::Sequence{};
  auto& meshes = world.resource<engine::Assets<engine::Mesh>>();
  engine::AssetId<engine::Mesh> gone{};
  engine::Query<const Streamer&, const engine::DrawMesh&>(world).each(
      [&](const Streamer&, const engine::DrawMesh& m) { gone = m.mesh.id(); });
  // The removal must succeed, or the later checks would pass without a mesh having gone missing.
  ASSERT_TRUE(meshes.remove(gone));
  const std::size_t stored = meshes.len();
  const auto visibility = [&] {
    engine::Visibility out = engine::Visibility::Visible;
    engine::Query<const Streamer&, const engine::Visibility&>(world).each(
        [&](const Streamer&, const engine::Visibility& v) { out = v; });
    return out;
  };
  for (int i = 0; i < 3; ++i) {
    world.get_mut<engine::Transform>(ball)->translation.x += 0.5f;
    frame(1.0 / 60.0 + 1e-6);
  }
  EXPECT_EQ(visibility(), engine::Visibility::Inherited);
  EXPECT_FALSE(meshes.contains(gone));
  // The two checks cover different mistakes: contains would catch a mesh put back under the old
  // id, and the length one added under a new id.
  EXPECT_EQ(meshes.len(), stored);
  world.insert_resource(kovo_game::game::Replay{true, 0});
  frame(1.0 / 60.0 + 1e-6);
  EXPECT_EQ(visibility(), engine::Visibility::Hidden);
}

// A special move's ball drawn in a headless window over a grey backdrop: it runs 6 ft along x while
// it sheds its white sparks and draws its streamer. The sparks add light within a foot of the
// ball's projection; the streamer lights its path behind the ball; being additive, nothing is ever
// darker than the backdrop. In a replay the streamer hides and the sparks burn out.
TEST(BallFxPicture, ASpecialMovesBallShedsAdditiveSparksAndDrawsItsStreamer) {
  constexpr std::uint32_t kW = 160, kH = 120;
  // A mid-dark grey leaves room both ways: added light can show before it saturates, and a
  // darkened pixel can be told apart.
  constexpr int kBack = 60;
  engine::App app;
  engine_sdl_test::add_devices(app, kW, kH);
  // A fixed step of just over 1/60 s makes the ticks depend on the number of updates and not on
  // how fast the machine renders.
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0 + 1e-6)));
  app.insert_resource(engine::ClearColor{engine::Color::srgb_u8(kBack, kBack, kBack)});
  engine::World& world = app.world();
  kovo_sim::World match = kovo_game_test::six_player_world();
  match.restart = 0;
  match.possession = 0;
  match.staged.sequence = kovo_sim::brevanto::Sequence{};
  world.insert_resource(kovo_game::game::Sim(std::move(match)));
  world.insert_resource(kovo_game::setup::MatchCheats{});
  const engine::Entity ball =
      world.spawn(engine::Transform::from_translation({-3, 3, 0}), kovo_game::view::BallView{});
  engine::Transform eye = engine::Transform::from_translation({0, 5, 15});
  eye.look_at({0, 3, 0}, {0, 1, 0});
  const engine::Entity camera =
      world.spawn(engine::Camera(1), engine::Camera3d{}, eye, kovo_game::view::SidelineCamera{});
  spawn(world);
  world.flush();
  app.add_systems(engine::Update, step);
  for (int i = 0; i < 12; ++i) {
    world.get_mut<engine::Transform>(ball)->translation.x += 0.5f;
    app.update();
  }
  const auto shoot = [&](const char* name) {
    // The image is shared between this function and the screenshot callback, which fills it during
    // the update below. That update also runs the effects once more while the ball stands still.
    auto shot = std::make_shared<engine::Image>();
    world.spawn(engine::Screenshot::primary_window().then(
        [shot](engine::World&, const engine::Image& s) { *shot = s; }));
    app.update();
    if (const auto file = kovo_testkit::shot_path(name)) (void)engine::write_png(*file, *shot);
    return *shot;
  };
  const engine::Image moving = shoot("ballfx_special.png");
  // If the callback had not run, the image would still be a default one; stopping here keeps the
  // pixel reads below within a real picture.
  ASSERT_EQ(moving.width, kW);

  const auto* cam = world.get<engine::Camera>(camera);
  const auto* view = world.get<engine::GlobalTransform>(camera);
  ASSERT_TRUE(cam != nullptr && view != nullptr);
  const auto project = [&](glm::vec3 p) { return *cam->world_to_viewport(*view, p); };
  const glm::vec3 at = world.get<engine::Transform>(ball)->translation;
  const glm::vec2 centre = project(at);
  // One foot in pixels at the ball's depth, taken from a point 1 ft above it. More than 4 pixels
  // are required so that the disc around the ball holds enough of them to count.
  const float foot = glm::length(project(at + glm::vec3(0, 1, 0)) - centre);
  ASSERT_GT(foot, 4.0f);
  const auto lit = [&](const engine::Image& p, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* c = p.pixel(x, y);
    // The three channels together must exceed 225. A pixel of 75, 75, 75 is therefore not lit,
    // while 76, 75, 75 is.
    return c[0] + c[1] + c[2] > 3 * kBack + 45;
  };
  std::size_t near = 0, darker = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::uint8_t* c = moving.pixel(x, y);
      // Two levels of tolerance absorb colour conversion: 58 passes and 57 counts as darker.
      if (c[0] < kBack - 2 || c[1] < kBack - 2 || c[2] < kBack - 2) ++darker;
      const glm::vec2 d = glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - centre;
      if (glm::length(d) <= foot && lit(moving, x, y)) ++near;
    }
  EXPECT_GT(near, 4u) << "sparks within a foot of the ball";
  EXPECT_EQ(darker, 0u) << "additive: nothing darker than the backdrop";

  // The streamer along the path behind the ball, 2 to 5 ft back.
  const auto path_lit = [&](const engine::Image& p) {
    std::size_t n = 0;
    // Steps of 0.5 are exact in binary, so the loop does reach 5.0 and takes seven samples. The
    // ball stops at x = 3, which puts them between x = 1 and x = -2, all on the path it travelled.
    for (float back = 2.0f; back <= 5.0f; back += 0.5f) {
      const glm::vec2 q = project(at - glm::vec3(back, 0, 0));
      bool any = false;
      // A window of 5 by 5 pixels allows for the streamer's wiggle and for rounding; one lit pixel
      // in it is enough.
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int x = static_cast<int>(q.x) + dx, y = static_cast<int>(q.y) + dy;
          if (x >= 0 && y >= 0 && x < int{kW} && y < int{kH})
            any = any || lit(p, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        }
      n += any ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(path_lit(moving), 7u) << "the streamer along the ball's path";

  // A replay hides the streamer and starts no spark; the last ones burn out in 15 ticks.
  world.insert_resource(kovo_game::game::Replay{true, 0});
  // Twenty updates exceed the 15-tick life of a spark, so even the youngest has gone by the time
  // of the picture.
  for (int i = 0; i < 20; ++i) app.update();
  const engine::Image replay = shoot("ballfx_replay.png");
  EXPECT_EQ(path_lit(replay), 0u);
  std::size_t left = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) left += lit(replay, x, y) ? 1 : 0;
  // The whole picture is counted here, not just the path, so a spark that drifted away from the
  // ball would be found as well.
  EXPECT_EQ(left, 0u);
}

}  // namespace
}  // namespace ballfx_test

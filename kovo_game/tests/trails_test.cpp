/*
 * Exercises the ribbons that players' limbs leave behind, from single rules up to a rendered
 * frame. The first tests call the parts by hand: steps() turns frame time into 60 Hz steps,
 * sample_colour() decides whether a player leaves a ribbon and in which colour, sample() adds or
 * removes samples, and band() turns them into vertices. The fixture then runs sweep() over a
 * world, where RealTime has to advance before the sweep and the world is flushed before results
 * are read. The last test lets the app run sweep() and looks for red pixels in a screenshot.
 */
#include "kovo_game/match/effects/trails.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_render/figures/animation.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace trails_test {
namespace {

using namespace kovo_game::trails;
namespace player = kovo_sim::body::player;

// Fills the first depth slots with kind 1 and the rest with -1, so a later call also clears a
// deeper combo. Depth 5 leaves one slot empty; depth 0 means no combo.
void combo(kovo_sim::World& w, std::size_t team, std::uint32_t depth) {
  w.combo.side = team;
  for (std::uint32_t i = 0; i < 6; ++i) w.combo.slots[i].kind = i < depth ? 1 : -1;
}

TEST(TrailsClock, CountsWholeStepsUpToTwelve) {
  struct Case {
    float dt;
    std::uint32_t steps;
  };
  // At 60 steps a second, 1/30 s is two steps, 1/120 s is half a step that stays in the carry, and
  // 10 s would be 600 steps but is capped at 12. 3.0e38 is finite, so it must reach the cap
  // although 60 times that value overflows a float.
  const Case cases[] = {{1.0f / 30.0f, 2},
                        {1.0f / 120.0f, 0},
                        {10.0f, 12},
                        {-1.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0},
                        {3.0e38f, 12}};
  for (const Case& c : cases) {
    Clock clock;
    EXPECT_EQ(steps(clock, c.dt), c.steps) << c.dt;
    // A capped frame must drop its excess time, or the carry would exceed one step. Both
    // comparisons are false for NaN, so a NaN carry fails here too.
    EXPECT_TRUE(clock.carry >= 0.0f && clock.carry < 1.0f / 60.0f) << c.dt;
  }
  Clock clock;
  EXPECT_EQ(steps(clock, 1.0f / 120.0f), 0u);
  EXPECT_EQ(steps(clock, 1.0f / 120.0f), 1u) << "the carry adds up";
}

TEST(TrailsRule, WhoLeavesRibbonsAndInWhichColour) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  combo(w, 0, 5);
  const std::vector<std::uint8_t> styles = {0, 3, 0, 1, 0, 0};
  const Colour red = combo_colour(5);
  EXPECT_EQ(red, (Colour{180, 15, 15, 255}));
  EXPECT_EQ(combo_colour(9), (Colour{200, 15, 15, 255}));

  player::Dunking dunk;
  w.players[0].action = dunk;
  EXPECT_EQ(sample_colour(w, 0, styles, false), red);
  EXPECT_FALSE(sample_colour(w, 0, styles, true)) << "never during a replay";
  dunk.style = player::DunkStyle::Putback;
  w.players[0].action = dunk;
  EXPECT_FALSE(sample_colour(w, 0, styles, false)) << "a put-back leaves no trail";
  player::Trick trick;
  // The same player makes both tricks, so the script id alone decides: 75 leaves nothing, 74 the
  // combo colour.
  trick.id.script = 75;
  w.players[2].action = trick;
  EXPECT_FALSE(sample_colour(w, 2, styles, false));
  trick.id.script = 74;
  w.players[2].action = trick;
  EXPECT_EQ(sample_colour(w, 2, styles, false), red);
  w.players[1].action = player::Passing{};
  EXPECT_EQ(sample_colour(w, 1, styles, false), kPassColour) << "a style-3 pass, combo or not";
  w.players[3].action = player::Passing{};
  EXPECT_FALSE(sample_colour(w, 3, styles, false));
  w.players[4].action = player::Layup{};
  EXPECT_FALSE(sample_colour(w, 4, styles, false)) << "not the combo's team";
  w.players[0].action = player::Jumping{};
  w.ball.state = kovo_sim::ball::Loose{};
  EXPECT_FALSE(sample_colour(w, 0, styles, false)) << "a jump for a loose ball";
  EXPECT_FALSE(sample_colour(w, 99, styles, false));
  combo(w, 0, 0);
  w.players[0].action = player::Stealing{};
  EXPECT_FALSE(sample_colour(w, 0, styles, false)) << "no combo";
}

TEST(TrailsBand, SamplesFadeTowardTheOldEnd) {
  Ribbon r;
  r.colour = combo_colour(1);
  sample(r, std::pair{glm::vec3(1, 2, 3), glm::vec3(4, 5, 6)}, 1);
  EXPECT_EQ(r.samples.size(), 1u);
  sample(r, std::pair{glm::vec3(7, 8, 9), glm::vec3(1, 1, 1)}, 1);
  Band b = band(r);
  ASSERT_EQ(b.positions.size(), 4u);
  // Vertices come in pairs, newest sample first: 0 and 1 are the two ends just added, 2 and 3 the
  // ends of the older sample.
  EXPECT_EQ(b.positions[0], glm::vec3(7, 8, 9));
  EXPECT_EQ(b.positions[3], glm::vec3(4, 5, 6));
  EXPECT_EQ(b.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_FLOAT_EQ(b.colours[0].a, 100.0f * 0.25f / 128.0f);
  EXPECT_FLOAT_EQ(b.colours[2].a, 100.0f * 0.25f / 128.0f * (11.0f / 12.0f));
  sample(r, std::pair{glm::vec3(0), glm::vec3(0)}, 20);
  ASSERT_EQ(r.samples.size(), 12u);
  b = band(r);
  // Twelve samples make 24 vertices, so vertex 22 begins the oldest pair. Alpha drops by a twelfth
  // per sample, which leaves 1/12 there, and the 11 gaps between samples take six indices each.
  EXPECT_FLOAT_EQ(b.colours[22].a, b.colours[0].a / 12.0f);
  EXPECT_EQ(b.indices.size(), 11u * 6u);
  sample(r, std::nullopt, 5);
  EXPECT_EQ(r.samples.size(), 7u);
  sample(r, std::nullopt, 12);
  EXPECT_TRUE(r.samples.empty());
}

// A match world with one figure whose rig has the standard 22 bones at x = bone index.
class TrailsSweep : public testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    world.insert_resource(Clock{});
    world.insert_resource(engine::RealTime{});
    world.insert_resource(engine::Assets<engine::Mesh>{});
    world.insert_resource(engine::Assets<engine::StandardMaterial>{});
    kovo_render::animation::Rig rig;
    for (int i = 0; i < 22; ++i) {
      // Column 3 of a glm matrix is the translation, so a vertex's x tells which bone it came
      // from.
      engine::GlobalTransform t;
      t.matrix[3] = glm::vec4(static_cast<float>(i), 1.0f, 0.0f, 1.0f);
      rig.bones.push_back(world.spawn(t));
    }
    rig.standard = true;
    world.spawn(kovo_game::view::SimPlayer{0}, rig);
    spawn_ribbons(world);
    world.flush();
    auto& sim = world.resource<kovo_game::game::Sim>();
    combo(sim.world, 0, 5);
    sim.world.players[0].action = player::Dunking{};
  }
  void frame(double seconds) {
    world.resource<engine::RealTime>().advance(engine::seconds(seconds));
    sweep(world);
    world.flush();
  }
  struct Seen {
    Ribbon ribbon;
    engine::Visibility visibility;
    const engine::Mesh* mesh;
  };
  Seen ribbon(std::size_t player, std::size_t slot) {
    // If no ribbon matches, the mesh pointer stays null. The ribbon and visibility are copies, but
    // the mesh points into the asset store, so read it before the next frame().
    Seen out{};
    engine::Query<const Ribbon&, const engine::DrawMesh&, const engine::Visibility&>(world).each(
        [&](const Ribbon& r, const engine::DrawMesh& m, const engine::Visibility& v) {
          if (r.player == player && r.slot == slot)
            out = {r, v, world.resource<engine::Assets<engine::Mesh>>().get(m.mesh)};
        });
    return out;
  }
  engine::World world;
};

TEST_F(TrailsSweep, ADunkInAComboLeavesRedRibbonsBetweenForearmAndHand) {
  std::size_t ribbons = 0;
  engine::Query<const Ribbon&>(world).each([&](const Ribbon&) { ++ribbons; });
  EXPECT_EQ(ribbons, 24u);
  frame(1.0 / 60.0);
  EXPECT_EQ(ribbon(0, 1).visibility, engine::Visibility::Hidden) << "one sample";
  frame(1.0 / 60.0);
  const Seen right = ribbon(0, 1);
  EXPECT_EQ(right.visibility, engine::Visibility::Inherited);
  ASSERT_NE(right.mesh, nullptr);
  ASSERT_EQ(right.mesh->positions().size(), 4u);
  EXPECT_EQ(right.mesh->positions()[0], glm::vec3(18, 1, 0));
  EXPECT_EQ(right.mesh->positions()[1], glm::vec3(19, 1, 0));
  EXPECT_EQ(right.mesh->triangle_count(), 2u);
  EXPECT_FLOAT_EQ(right.mesh->colors()[0].r, 180.0f / 255.0f);
  EXPECT_EQ(ribbon(1, 0).visibility, engine::Visibility::Hidden) << "player 1 stands";
  // A 10 s frame does 12 steps of work: a full ribbon.
  frame(10.0);
  EXPECT_EQ(ribbon(0, 2).ribbon.samples.size(), 12u);
  // The combo ends: the ribbon shrinks and is gone after 11 steps.
  combo(world.resource<kovo_game::game::Sim>().world, 0, 0);
  // Each step without a colour takes one sample off. Ten steps bring 12 samples down to two, still
  // enough for one quad; the eleventh leaves one, which has no area to draw.
  for (int i = 0; i < 10; ++i) frame(1.0 / 60.0);
  EXPECT_EQ(ribbon(0, 2).visibility, engine::Visibility::Inherited);
  frame(1.0 / 60.0);
  EXPECT_EQ(ribbon(0, 2).visibility, engine::Visibility::Hidden);
}

TEST_F(TrailsSweep, AShortRigTakesNoSamplesForTheLimbsItLacks) {
  engine::Query<kovo_render::animation::Rig&>(world).each(
      [](kovo_render::animation::Rig& rig) { rig.bones.resize(17); });
  // 0.034 s is 2.04 steps, a little over two, so rounding cannot lose the second one.
  frame(0.034);  // two steps
  EXPECT_EQ(ribbon(0, 0).ribbon.samples.size(), 2u) << "bones 14 and 15";
  EXPECT_TRUE(ribbon(0, 1).ribbon.samples.empty()) << "bones 18 and 19 are missing";
}

// A dunking player in a combo of depth 5, drawn in a headless window through an orthographic
// camera (one unit a pixel): his forearm and hand bones sweep upward, and the right arm's ribbon
// shows red between them, over the black background.
TEST(TrailsScene, ADunkersRibbonShowsRedBetweenForearmAndHand) {
  constexpr std::uint32_t kW = 128, kH = 96;
  engine::App app;
  engine_sdl_test::add_devices(app, kW, kH);
  // Manual time makes an update exactly one step long, however slow the machine is.
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
  app.insert_resource(engine::ClearColor{engine::Color::black()});
  engine::World& world = app.world();
  auto sim = kovo_game::game::Sim(kovo_game_test::six_player_world());
  combo(sim.world, 0, 5);
  sim.world.players[0].action = player::Dunking{};
  world.insert_resource(std::move(sim));
  world.insert_resource(Clock{});
  // The rig's bones stand off screen but for the right forearm (18) and hand (19), 40 apart.
  kovo_render::animation::Rig rig;
  for (int i = 0; i < 22; ++i) {
    engine::GlobalTransform t;
    t.matrix[3] = glm::vec4(-500.0f, 0.0f, 0.0f, 1.0f);
    rig.bones.push_back(world.spawn(t));
  }
  rig.standard = true;
  world.spawn(kovo_game::view::SimPlayer{0}, rig);
  world.spawn(engine::Camera(1), engine::Camera3d{}, engine::Projection(engine::OrthographicProjection{}),
              engine::Transform::from_translation({0, 0, 10}));
  spawn_ribbons(world);
  world.flush();
  app.add_systems(engine::Update, sweep);
  // Ten steps, the arm rising 4 a step from y = -20.
  const auto place = [&](float y) {
    world.get_mut<engine::GlobalTransform>(rig.bones[18])->matrix[3] = glm::vec4(-20.0f, y, 0.0f, 1.0f);
    world.get_mut<engine::GlobalTransform>(rig.bones[19])->matrix[3] = glm::vec4(20.0f, y, 0.0f, 1.0f);
  };
  for (int i = 0; i < 10; ++i) {
    place(-20.0f + 4.0f * static_cast<float>(i));
    app.update();
  }
  auto shot = std::make_shared<engine::Image>();
  world.spawn(engine::Screenshot::primary_window().then(
      [shot](engine::World&, const engine::Image& s) { *shot = s; }));
  // This extra update takes the screenshot while the arm rests at y = 16. Eleven steps stay under
  // the cap of 12 samples, so the band still reaches back to y = -20.
  app.update();
  if (const auto file = kovo_testkit::shot_path("trails_dunk.png")) (void)engine::write_png(*file, *shot);
  ASSERT_EQ(shot->width, kW);

  // World (x, y) is window (64 + x, 48 - y): the band spans x -20..20 and y -20..16.
  const auto red = [](const std::uint8_t* p) { return p[0] > 40 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; };
  std::size_t inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      // The band covers window x 44..84 and y 32..68, and this box is that area drawn in by two
      // pixels. Red pixels on the rim therefore count as outside, which is why the limit below is
      // not zero. The old end fades, so only half of the 36 by 32 box has to be red.
      const bool in = x >= 46 && x < 82 && y >= 34 && y < 66;
      if (red(shot->pixel(x, y))) ++(in ? inside : outside);
    }
  EXPECT_GT(inside, 36u * 32u / 2) << "the ribbon between forearm and hand";
  EXPECT_LT(outside, 200u) << "nothing far from the arm's path";
  // Window x 10 is world x -54, well left of the band's edge at -20.
  const std::uint8_t* beside = shot->pixel(10, 48);
  EXPECT_EQ(int{beside[0]} + beside[1] + beside[2], 0) << "beside the arm the background";
}

}  // namespace
}  // namespace trails_test

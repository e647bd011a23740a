/*
 * Checks the full-screen effects of a match at three depths. The step fixture drives a ScreenFx
 * directly, one fixed step at a time, and reads its layers, frame copy and request queue. The show
 * fixture keeps the same object as a world resource and checks which camera receives its layers
 * and copy as components. The last test renders a whole frame and compares each pixel with a value
 * worked out on the processor. Throughout, events start or queue an effect, later steps advance
 * it, and show only hands the current state to a camera.
 */
#include "kovo_game/match/effects/screen_fx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/screenshot.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace screen_fx_test {
namespace {

namespace ev = kovo_sim::event;
using kovo_game::screen_fx::Colour;
using kovo_game::screen_fx::ScreenFx;
using kovo_sim::Event;

class ScreenFxStep : public testing::Test {
 protected:
  // The world is passed as it stands, so a test has to set its meters, tasks or restart before the
  // step that should see them.
  void step(std::vector<Event> events = {}, bool replayed = false) { fx.step(world, events, replayed, {}); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  ScreenFx fx;
  kovo_sim::World world = kovo_game_test::six_player_world();
};

TEST_F(ScreenFxStep, TheFlashFadesOverOneSecond) {
  fx.start_flash();
  // The flash loses 255/60 a step and the result is truncated: step 2 is 250.75 and shows 250,
  // step 3 is 246.5 and shows 246.
  const int want[] = {255, 250, 246, 242, 238, 233};
  for (int w : want) {
    step();
    EXPECT_FLOAT_EQ(fx.layers.colour[0][0], static_cast<float>(w));
    EXPECT_FLOAT_EQ(fx.layers.blend[0], 1.0f);
  }
  // Six steps are done, so this reaches the 59th: 255 x 2/60 is 8.5, shown as 8. The 60th still
  // draws 4, and only the 61st turns the layer off.
  steps(53);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][3], 8.0f);
  step();  // the 60th
  EXPECT_FLOAT_EQ(fx.layers.colour[0][3], 4.0f);
  step();
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 0.0f);
  EXPECT_FALSE(fx.layers.any());
}

TEST_F(ScreenFxStep, TheGameEndingBasketFlashesOnceForTwoTriggers) {
  world.restart = 2;
  // Both baskets arrive in one step. If each queued its own flash, the layers would still be
  // drawing at the 61st step, where the test expects them off.
  step({ev::Score{0, 0, 2, kovo_sim::rules::kovo::Basket::jumper(false)},
        ev::Score{0, 0, 2, kovo_sim::rules::kovo::Basket::layup()}});
  EXPECT_FLOAT_EQ(fx.layers.colour[0][0], 255.0f);
  steps(59);
  EXPECT_TRUE(fx.layers.any());
  step();
  EXPECT_FALSE(fx.layers.any());
}

TEST_F(ScreenFxStep, AFullMeterGlowsAndAPocketedOneSwapsTheGlow) {
  world.teams[0].meter = 50000;
  // The step that hears the event already takes the glow's mode but draws it at zero strength, so
  // full strength comes 30 steps later, on the 31st.
  step({ev::BrevantoReady{0}});
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 2.0f);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][2], 0.0f);
  steps(30);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50}));
  steps(5);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50})) << "it holds";
  // Team 1 becomes full with a pocketed level: fade to nothing over 30, then the level-1 glow.
  world.teams[1].meter = 50000;
  // The pocketed level is what selects the other glow, with blend mode 3 in place of 2.
  world.teams[1].level = 1;
  step({ev::BrevantoReady{1}});
  steps(29);
  // The old glow keeps its own mode right through the fade. Changing mode while some colour is
  // left would make the picture jump, so the switch happens only at zero.
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 2.0f);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][3], 1.0f) << "50 less 29 of 30 steps, truncated";
  step();  // faded out: the next request starts from nothing in its own mode
  EXPECT_EQ(fx.layers.colour[0], (Colour{0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 3.0f);
  steps(30);
  EXPECT_EQ(fx.layers.colour[0], (Colour{0, 12, 40, 127}));
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 3.0f);
}

TEST_F(ScreenFxStep, RepickWithNoFullMeterQueuesOneFadeOutThatEndsOff) {
  fx.repick(world);
  // The single request lasts 60 ticks and is marked as clearing, so the layer is off when it ends.
  ASSERT_EQ(fx.requests.size(), 1u);
  EXPECT_EQ(fx.requests[0].ticks, 60u);
  EXPECT_TRUE(fx.requests[0].clears);
}

TEST_F(ScreenFxStep, AFadeOutOfNoModeCountsDownAndALaterGlowStillArrives) {
  fx.repick(world);  // before any glow: mode 0
  world.teams[0].meter = 50000;
  // Calling hear without a step queues the glow behind the fade-out before either has begun, which
  // puts both requests in the queue at once.
  fx.hear(world, std::vector<Event>{ev::BrevantoReady{0}});
  steps(60);
  EXPECT_FALSE(fx.layers.any()) << "the mode-0 request is never drawn";
  // The fade-out has used its 60 steps and gone, leaving the glow waiting; the next step takes it,
  // and 30 more bring it to full strength.
  EXPECT_EQ(fx.requests.size(), 1u);
  step();
  EXPECT_TRUE(fx.requests.empty());
  steps(30);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50}));
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 2.0f);
}

TEST_F(ScreenFxStep, TheTrailStartsAfterFifteenStepsAndIsNotDelayedAgain) {
  // The trail lives only as long as this task, so it has to be set before the event is heard.
  world.brevanto_task = kovo_sim::BrevantoTask{};
  step({ev::Brevanto{0, 2}});
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
  steps(13);
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
  // Were the delay started again by this second event, the trail would not be there on the next
  // step, the 16th.
  step({ev::Brevanto{0, 2}});  // the 15th step: still plain, and no new delay
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
  step();
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kTrailCopy);
  // The task ends: the trail stops.
  world.brevanto_task.reset();
  step();
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
  EXPECT_FALSE(fx.trail_on);
}

TEST_F(ScreenFxStep, ALevelTwoBasketFlashesWhenItsStagedSequenceEnds) {
  world.staged.sequence = kovo_sim::brevanto::Sequence{};
  // A staged sequence is running when the basket scores, so the flash is held back; its script
  // number, 3, is kept in staged_timeline as the mark of what is being waited for.
  world.staged.sequence->script = 3;
  step({ev::Score{0, 0, 3, kovo_sim::rules::kovo::Basket::brevanto(2, false, true)}});
  EXPECT_EQ(fx.staged_timeline, 3u);
  EXPECT_FALSE(fx.layers.any());
  steps(3);
  world.staged.sequence.reset();
  // The step that finds the sequence gone both clears the mark and draws the flash at full
  // strength, with no step between.
  step();
  EXPECT_FALSE(fx.staged_timeline);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][0], 255.0f);
  // Replayed steps hear nothing, but the flash goes on.
  step({ev::Score{0, 0, 3, kovo_sim::rules::kovo::Basket::brevanto(1, false, true)}}, true);
  // 250 is the second step of the fade already running; a flash started by the replayed event
  // would show 255 again.
  EXPECT_FLOAT_EQ(fx.layers.colour[0][0], 250.0f);
}

class ScreenFxShow : public testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(ScreenFx{});
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    // The match's cameras as the scene spawns them: the sideline camera over the HUD's 2-D camera.
    engine::Commands commands(world);
    hud = kovo_game::view::spawn_camera(commands);
    // The spawns are deferred commands, so the query below can find the sideline camera only after
    // this flush.
    world.flush();
    engine::Query<engine::Entity, engine::With<kovo_game::view::SidelineCamera>>(world).each(
        [&](engine::Entity e) { match = e; });
  }
  void fixed() {
    kovo_game::screen_fx::step(world);
    world.flush();
  }
  void frame() {
    kovo_game::screen_fx::show(world, engine::Local<std::uint64_t>(last));
    world.flush();
  }
  const kovo_game::screen_fx::ScreenCopy* copy(engine::Entity e) {
    return world.get<kovo_game::screen_fx::ScreenCopy>(e);
  }
  engine::World world;
  engine::Entity hud, match;
  // Kept outside frame() so that it can outlast a single call: show needs to know whether a fixed
  // step has run since the frame before.
  std::uint64_t last = 0;
};

TEST_F(ScreenFxShow, TheSidelineCameraCarriesTheTrailCopy) {
  auto& sim = world.resource<kovo_game::game::Sim>();
  sim.world.brevanto_task = kovo_sim::BrevantoTask{};
  world.insert_resource(kovo_game::game::TickEvents{{ev::Brevanto{0, 2}}, false});
  fixed();
  // The events resource is replaced by an empty one; otherwise each later fixed step would hear
  // the same event again.
  world.insert_resource(kovo_game::game::TickEvents{});
  // With the step that heard the event this makes 16, the first at which the trail is on.
  for (int i = 0; i < 15; ++i) fixed();
  frame();
  ASSERT_NE(copy(match), nullptr);
  EXPECT_EQ(*copy(match), kovo_game::screen_fx::kTrailCopy);
  // Only the chosen camera gets a copy, so the HUD's camera has none although it also draws to the
  // window.
  EXPECT_EQ(copy(hud), nullptr);
  frame();  // no fixed step since: the held picture
  EXPECT_EQ(*copy(match), kovo_game::screen_fx::kHeldTrailCopy);
  fixed();
  frame();
  EXPECT_EQ(*copy(match), kovo_game::screen_fx::kTrailCopy);
  // A higher camera takes over with the plain copy; the match camera loses its copy.
  const engine::Entity top = world.spawn(engine::Camera(5));
  frame();
  EXPECT_EQ(copy(match), nullptr);
  ASSERT_NE(copy(top), nullptr);
  EXPECT_EQ(*copy(top), kovo_game::screen_fx::kPlainCopy);
}

TEST_F(ScreenFxShow, LayersOnlyWhileSomeLayerDraws) {
  world.resource<ScreenFx>().start_flash();
  fixed();
  frame();
  ASSERT_NE(world.get<kovo_game::screen_fx::ScreenLayers>(match), nullptr);
  EXPECT_FLOAT_EQ(world.get<kovo_game::screen_fx::ScreenLayers>(match)->colour[0][0], 255.0f);
  EXPECT_EQ(world.get<kovo_game::screen_fx::ScreenLayers>(hud), nullptr);
  // The 61st step ends the flash, and show must then remove the component, not leave one behind
  // with zero blends.
  for (int i = 0; i < 60; ++i) fixed();
  frame();
  EXPECT_EQ(world.get<kovo_game::screen_fx::ScreenLayers>(match), nullptr);
}

TEST(ScreenFxChosen, GreatestOrderThenGreatestEntityAmongWindowCameras) {
  using kovo_game::screen_fx::CameraView;
  const engine::Entity a{1, 0}, b{2, 0}, c{3, 0};
  EXPECT_FALSE(kovo_game::screen_fx::chosen({}));
  // Camera c has the greatest order, 9, but its last flag rules it out. Cameras a and b tie at 4,
  // so the greater entity, b, wins.
  const std::vector<CameraView> views = {{a, 4, true, false}, {b, 4, true, false}, {c, 9, true, true}};
  EXPECT_EQ(kovo_game::screen_fx::chosen(views), b);
  // The third flag is off for b, so its order of 7 counts for nothing. With an empty list there is
  // no choice at all.
  const std::vector<CameraView> off = {{a, 4, true, false}, {b, 7, false, false}};
  EXPECT_EQ(kovo_game::screen_fx::chosen(off), a);
}

// A full meter's glow drawn over a flat grey scene through the match camera and read back: every
// pixel is the grey lifted by the glow layer as the console adds it (mode 2 of (20, 30, 100, 50):
// colour x alpha / 128, the stored alpha halved rounding up), then passed through the plain frame
// copy the match camera keeps on every frame (x 127/128 toward the last picture, dithered in steps
// of 8; on the first frame the last picture is the frame itself).
TEST(ScreenFxScene, AFullMetersGlowLiftsEveryPixelOfTheScene) {
  constexpr std::uint32_t kW = 64, kH = 48;
  constexpr int kGrey = 128;
  engine::App app;
  engine_sdl_test::add_devices(app, kW, kH);
  app.insert_resource(engine::ClearColor{engine::Color::black()});
  app.add_plugin(kovo_render::screen_fx::ScreenFxPlugin{});
  engine::World& world = app.world();
  engine::Image grey = engine::Image::filled(kW, kH, kGrey, kGrey, kGrey);
  grey.sampler.mag = engine::ImageSampler::Filter::Nearest;
  grey.sampler.min = engine::ImageSampler::Filter::Nearest;
  engine::StandardMaterial m;
  // The scene has no lights; an unlit material shows the texture's grey unchanged, so the
  // arithmetic below can start from exactly 128.
  m.unlit = true;
  m.base_color_texture = world.resource<engine::Assets<engine::Image>>().add(std::move(grey));
  auto material = world.resource<engine::Assets<engine::StandardMaterial>>().add(std::move(m));
  // The rectangle takes half sizes, so 32 by 24 covers the whole 64 by 48 picture and no pixel
  // shows the black clear colour.
  auto mesh = world.resource<engine::Assets<engine::Mesh>>().add(
      engine::Mesh::rectangle(glm::vec2(kW / 2.0f, kH / 2.0f)));
  world.spawn(engine::DrawMesh{mesh}, engine::DrawMaterial<engine::StandardMaterial>{material},
              engine::Transform{});
  world.spawn(engine::Camera(1), engine::Camera3d{}, engine::Projection(engine::OrthographicProjection{}),
              engine::Transform::from_translation({0, 0, 10}), kovo_game::view::SidelineCamera{});

  kovo_sim::World match = kovo_game_test::six_player_world();
  match.teams[0].meter = 50000;
  world.insert_resource(kovo_game::game::Sim(std::move(match)));
  world.insert_resource(kovo_game::game::TickEvents{{ev::BrevantoReady{0}}, false});
  world.insert_resource(ScreenFx{});
  kovo_game::screen_fx::step(world);
  // The glow fades in over 30 steps, then holds.
  world.insert_resource(kovo_game::game::TickEvents{});
  // With the step above this makes 36, past the 31st where the glow is full, so the exact count is
  // not critical.
  for (int i = 0; i < 35; ++i) kovo_game::screen_fx::step(world);
  const auto& layers = world.resource<ScreenFx>().layers;
  ASSERT_EQ(layers.colour[0], (Colour{20, 30, 100, 50}));
  ASSERT_FLOAT_EQ(layers.blend[0], 2.0f);
  // The expected colour is worked out from layer 0 alone, which holds only while the other three
  // draw nothing.
  for (std::size_t k = 1; k < 4; ++k) ASSERT_FLOAT_EQ(layers.blend[k], 0.0f) << k;
  // Only show runs inside the app; the steps were made by hand, so the layers cannot move on
  // during the update.
  app.add_systems(engine::Update, kovo_game::screen_fx::show);

  // Shared with the callback, so the image stays alive for as long as either side holds it.
  auto shot = std::make_shared<engine::Image>();
  world.spawn(engine::Screenshot::primary_window().then(
      [shot](engine::World&, const engine::Image& s) { *shot = s; }));
  app.update();
  if (const auto file = kovo_testkit::shot_path("screen_fx_glow.png")) (void)engine::write_png(*file, *shot);
  // If the picture was never delivered, shot is still an empty image; stopping here keeps the loop
  // below from reading pixels that do not exist.
  ASSERT_EQ(shot->width, kW);
  ASSERT_EQ(shot->height, kH);
  kovo_game::screen_fx::ScreenCopy copied{};
  engine::Query<const kovo_game::screen_fx::ScreenCopy&>(world).each(
      [&](const kovo_game::screen_fx::ScreenCopy& c) { copied = c; });
  ASSERT_EQ(copied, kovo_game::screen_fx::kPlainCopy);
  std::array<int, 3> lifted{};
  // The stored alpha 50 becomes 25. Red is then 128 + 20 x 25 / 128, or 131; green adds 5 and blue
  // adds 19, both truncated.
  const int alpha = (50 + 1) / 2;
  for (std::size_t c = 0; c < 3; ++c) lifted[c] = kGrey + static_cast<int>(layers.colour[0][c]) * alpha / 128;
  EXPECT_EQ(lifted, (std::array<int, 3>{131, 133, 147}));
  // The offsets run from -4 to 3 and repeat every four pixels in both directions, indexed by row
  // first.
  constexpr int kDither[4][4] = {{0, -4, 1, -3}, {-2, 2, -1, 3}, {1, -3, 0, -4}, {-1, 3, -2, 2}};
  const auto want = [&](std::uint32_t x, std::uint32_t y) {
    std::array<int, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
      const double s = lifted[c];
      const double m = std::min(std::floor(s * copied.colour / 128.0), 255.0);
      // The difference can be negative, and floor rounds it away from zero, which a plain integer
      // division would not do.
      const double v = std::clamp(std::floor((m - s) * copied.alpha / 128.0) + s, 0.0, 255.0);
      // Clamping comes before the rounding down to a multiple of 8, so a negative offset cannot
      // push a channel below 0. At (0, 0) the offset is 0: values near 131 and 133 fall to 128,
      // and one near 147 falls to 144.
      out[c] = static_cast<int>(std::floor(std::clamp(v + kDither[y % 4][x % 4], 0.0, 255.0) / 8.0) * 8.0);
    }
    return out;
  };
  EXPECT_EQ(want(0, 0), (std::array<int, 3>{128, 128, 144}));
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::uint8_t* p = shot->pixel(x, y);
      // Each bad pixel is counted, but only the first three are printed, so that a wholly wrong
      // picture does not flood the log.
      if (std::array<int, 3>{p[0], p[1], p[2]} != want(x, y) && ++wrong <= 3)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
    }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace screen_fx_test

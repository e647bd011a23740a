#include "kovo_game/screen_fx.hpp"

#include <vector>

#include "engine/query.hpp"
#include "engine/render.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_game/view.hpp"

#include <gtest/gtest.h>

namespace {

namespace ev = kovo_sim::event;
using kovo_game::screen_fx::Colour;
using kovo_game::screen_fx::ScreenFx;
using kovo_sim::Event;

class ScreenFxStep : public testing::Test {
 protected:
  void step(std::vector<Event> events = {}, bool replayed = false) { fx.step(world, events, replayed, {}); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  ScreenFx fx;
  kovo_sim::World world = kovo_game_test::six_player_world();
};

TEST_F(ScreenFxStep, TheFlashFadesOverOneSecond) {
  fx.start_flash();
  const int want[] = {255, 250, 246, 242, 238, 233};
  for (int w : want) {
    step();
    EXPECT_FLOAT_EQ(fx.layers.colour[0][0], static_cast<float>(w));
    EXPECT_FLOAT_EQ(fx.layers.blend[0], 1.0f);
  }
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
  step({ev::BrevantoReady{0}});
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 2.0f);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][2], 0.0f);
  steps(30);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50}));
  steps(5);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50})) << "it holds";
  // Team 1 becomes full with a pocketed level: fade to nothing over 30, then the level-1 glow.
  world.teams[1].meter = 50000;
  world.teams[1].level = 1;
  step({ev::BrevantoReady{1}});
  steps(29);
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
  ASSERT_EQ(fx.requests.size(), 1u);
  EXPECT_EQ(fx.requests[0].ticks, 60u);
  EXPECT_TRUE(fx.requests[0].clears);
}

TEST_F(ScreenFxStep, AFadeOutOfNoModeCountsDownAndALaterGlowStillArrives) {
  fx.repick(world);  // before any glow: mode 0
  world.teams[0].meter = 50000;
  fx.hear(world, std::vector<Event>{ev::BrevantoReady{0}});
  steps(60);
  EXPECT_FALSE(fx.layers.any()) << "the mode-0 request is never drawn";
  EXPECT_EQ(fx.requests.size(), 1u);
  step();
  EXPECT_TRUE(fx.requests.empty());
  steps(30);
  EXPECT_EQ(fx.layers.colour[0], (Colour{20, 30, 100, 50}));
  EXPECT_FLOAT_EQ(fx.layers.blend[0], 2.0f);
}

TEST_F(ScreenFxStep, TheTrailStartsAfterFifteenStepsAndIsNotDelayedAgain) {
  world.brevanto_task = kovo_sim::BrevantoTask{};
  step({ev::Brevanto{0, 2}});
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
  steps(13);
  EXPECT_EQ(fx.copy, kovo_game::screen_fx::kPlainCopy);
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
  world.staged.sequence->script = 3;
  step({ev::Score{0, 0, 3, kovo_sim::rules::kovo::Basket::brevanto(2, false, true)}});
  EXPECT_EQ(fx.staged_timeline, 3u);
  EXPECT_FALSE(fx.layers.any());
  steps(3);
  world.staged.sequence.reset();
  step();
  EXPECT_FALSE(fx.staged_timeline);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][0], 255.0f);
  // Replayed steps hear nothing, but the flash goes on.
  step({ev::Score{0, 0, 3, kovo_sim::rules::kovo::Basket::brevanto(1, false, true)}}, true);
  EXPECT_FLOAT_EQ(fx.layers.colour[0][0], 250.0f);
}

class ScreenFxShow : public testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(ScreenFx{});
    world.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
    // The match's cameras: the sideline camera over the HUD's 2-D camera.
    hud = world.spawn(engine::Camera(0));
    match = world.spawn(engine::Camera(1), kovo_game::view::SidelineCamera{});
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
  std::uint64_t last = 0;
};

TEST_F(ScreenFxShow, TheSidelineCameraCarriesTheTrailCopy) {
  auto& sim = world.resource<kovo_game::game::Sim>();
  sim.world.brevanto_task = kovo_sim::BrevantoTask{};
  world.insert_resource(kovo_game::game::TickEvents{{ev::Brevanto{0, 2}}, false});
  fixed();
  world.insert_resource(kovo_game::game::TickEvents{});
  for (int i = 0; i < 15; ++i) fixed();
  frame();
  ASSERT_NE(copy(match), nullptr);
  EXPECT_EQ(*copy(match), kovo_game::screen_fx::kTrailCopy);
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
  for (int i = 0; i < 60; ++i) fixed();
  frame();
  EXPECT_EQ(world.get<kovo_game::screen_fx::ScreenLayers>(match), nullptr);
}

TEST(ScreenFxChosen, GreatestOrderThenGreatestEntityAmongWindowCameras) {
  using kovo_game::screen_fx::CameraView;
  const engine::Entity a{1, 0}, b{2, 0}, c{3, 0};
  EXPECT_FALSE(kovo_game::screen_fx::chosen({}));
  const std::vector<CameraView> views = {{a, 4, true, false}, {b, 4, true, false}, {c, 9, true, true}};
  EXPECT_EQ(kovo_game::screen_fx::chosen(views), b);
  const std::vector<CameraView> off = {{a, 4, true, false}, {b, 7, false, false}};
  EXPECT_EQ(kovo_game::screen_fx::chosen(off), a);
}

}  // namespace

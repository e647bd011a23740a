/*
 * Runs a single frame of an app with the whole view chain registered and checks that the figure,
 * the ball, the ring and the camera follow the same simulation world. The test fills the resources
 * first, flushes the queued spawns, changes the world, and only then updates, since the systems
 * read what is there when the frame runs.
 */
#include <memory>

#include "engine/app/app.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/head_turn.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_render/figures/animation.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace view_chain_test {
namespace {

using namespace kovo_game::view;

// The view chain in Update in its order, the heads in PostUpdate, as the match registers them.
void view_chain(engine::App& app) {
  app.add_systems(engine::Update, engine::chain(sync_players, sync_hands, sync_ball, sync_indicator,
                                                follow_camera, cull_scenery));
  app.add_systems(engine::PostUpdate, kovo_game::head_turn::turn_heads);
}

TEST(ViewChain, OneFrameFollowsTheWorld) {
  engine::App app;
  kovo_game_test::core_app(app, 1.0 / 60.0);
  view_chain(app);
  engine::World& w = app.world();
  w.insert_resource(kovo_game::game::Sim(kovo_game_test::six_player_world()));
  kovo_game::setup::GameClips clips;
  auto stand = std::make_shared<kovo_assets::clip::Clip>();
  stand->name = "STANDRELAX_ANTICIPATION_01_2";
  // With a loose ball a standing player shows this clip, so it is the only one the library needs
  // here.
  stand->rotations.frames.resize(10);
  clips.clips.insert(stand);
  w.insert_resource(std::move(clips));
  kovo_game::controls::Control control;
  control.seats.emplace_back();
  // The seat's person stays at its default, and the checks below expect person 0's ring to be the
  // one shown.
  control.seats.back().player = 3;
  w.insert_resource(std::move(control));
  engine::Commands commands(w);
  spawn_camera(commands);
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  spawn_indicator(commands, meshes, materials);
  // The camera and the rings are only queued until this flush, and the frame must find them
  // spawned.
  w.flush();
  const engine::Entity figure = w.spawn(SimPlayer{3}, engine::Transform{}, engine::Visibility::Inherited,
                                        kovo_render::animation::Animator{});
  const engine::Entity ball = w.spawn(engine::Transform{}, engine::Visibility::Inherited, BallView{});
  // A reference into the resource, so the checks after the frame read the live values.
  auto& world = w.resource<kovo_game::game::Sim>().world;
  world.ball.state = kovo_sim::ball::Loose{};
  world.ball.position = {4, 2, 1};
  w.resource<ActiveCamera>().eye = {0, 12, -30};

  app.update();
  EXPECT_EQ(w.get<kovo_render::animation::Animator>(figure)->clip, stand);
  // The floor position's first number is world x; the second is world z.
  EXPECT_EQ(w.get<engine::Transform>(figure)->translation.x, world.players[3].position[0]);
  EXPECT_EQ(w.get<engine::Transform>(ball)->translation, glm::vec3(4, 2, 1));
  engine::Query<const Indicator&, const engine::Visibility&, const engine::Transform&>(w).each(
      [&](const Indicator& i, const engine::Visibility& v, const engine::Transform& t) {
        // Person 0 has the only seat, so the other rings stay hidden.
        EXPECT_EQ(v, i.person == 0 ? engine::Visibility::Visible : engine::Visibility::Hidden);
        if (i.person == 0) {
          EXPECT_EQ(t.translation.x, world.players[3].position[0]);
        }
      });
  engine::Query<const engine::Transform&, engine::With<SidelineCamera>>(w).each(
      [&](const engine::Transform& t) { EXPECT_EQ(t.translation, glm::vec3(0, 12, -30)); });
}

}  // namespace
}  // namespace view_chain_test

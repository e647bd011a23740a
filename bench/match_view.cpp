// The match view's cost: the camera's float-unit operations and projection per call, the row
// camera's placement from rest (it runs inside one fixed tick), a frame of the view chain with
// the head turning over six figures, the ball, a referee, rings, court draw groups and a crowd
// rig, and one
// fixed tick of the camera step on the row camera and on a positioned shot.
#include <memory>
#include <string>

#include "engine/draw/transform.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/head_turn.hpp"
#include "kovo_game/match/view/camera.hpp"
#include "kovo_game/match/view/console_math.hpp"
#include "kovo_game/match/view/indicators.hpp"
#include "kovo_game/match/view/row_camera.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_game/match/view/sync_players.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/figures/animation.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_game;

void BM_ConsoleMul(benchmark::State& state) {
  float a = 0.7f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(view::mul(a, 10.0f));
  }
}
BENCHMARK(BM_ConsoleMul);

void BM_ConsoleAdd(benchmark::State& state) {
  float a = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(view::add(a, 8.940697e-08f));
  }
}
BENCHMARK(BM_ConsoleAdd);

void BM_FramingProjection(benchmark::State& state) {
  view::Vec3 point{5.0f, 4.0f, 10.0f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(point);
    benchmark::DoNotOptimize(view::framing_projection({0.0f, 12.0f, -30.0f}, point, 0.2f, 0.1f, 0.33f));
  }
}
BENCHMARK(BM_FramingProjection);

// The row camera placed from rest on a holder far up the court: the most passes it takes here.
void BM_RowCameraStart(benchmark::State& state) {
  view::FrameInput in;
  in.focus = {-30.0f, 0.0f, -20.0f};
  in.hoop = {36.75f, 12.0f, 0.0f};
  in.head_height = 6.0f;
  in.side = 0;
  in.direction = 1.0f;
  in.ball_kind = 3;
  in.release_distance = 50.0f;
  in.track = true;
  std::uint32_t passes = 0;
  for (auto _ : state) {
    view::NativeCameraState c;
    passes = c.start(in);
    benchmark::DoNotOptimize(c);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_RowCameraStart)->Unit(benchmark::kMicrosecond);

std::shared_ptr<const kovo_assets::clip::Clip> clip_of(std::string name) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->name = std::move(name);
  c->rotations.frames.resize(30);
  c->states.assign(30, 0);
  return c;
}

engine::Entity figure(engine::World& w, std::optional<std::size_t> index, float x) {
  const engine::Entity root =
      w.spawn(engine::Transform::from_translation(glm::vec3(x, 0, 0)), engine::GlobalTransform{},
              engine::Visibility::Inherited, kovo_render::animation::Animator{});
  kovo_render::animation::Rig rig;
  for (std::size_t b = 0; b < 22; ++b) {
    const engine::Entity bone =
        w.spawn(engine::Transform::from_translation(glm::vec3(0, 0.3f * b, 0)), engine::GlobalTransform{});
    w.set_parent(bone, root);
    rig.bones.push_back(bone);
  }
  w.insert(root, rig);
  if (index) {
    w.insert(root, view::SimPlayer{*index});
  } else {
    w.insert(root, referee::RefereeView{});
  }
  return root;
}

// Six figures, a referee, the ball, the rings, the court draw groups, a crowd rig and the two cameras over a
// six-player world with the ball held; returns the world.
struct SceneAssets {
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
};
kovo_sim::World& match_scene(engine::World& w, SceneAssets& assets) {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 0.0f}, 0.0f);
  }
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  w.insert_resource(game::Sim(kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(ps), rules,
                                                              kovo_sim::rng::Rng(11))));
  setup::GameClips clips;
  for (const char* name : {"STANDRELAX_ANTICIPATION_01_2", "defensivestand02_faceup",
                           "dribble_stand_flair_5_r", "RUN_CYCLE_NOBALL_01_2", "RUN_CYCLE_WBALL_01_4_R"}) {
    clips.clips.insert(clip_of(name));
  }
  w.insert_resource(std::move(clips));
  w.insert_resource(setup::HandJoint{19});
  controls::Control control;
  for (std::size_t n = 0; n < 2; ++n) {
    control.seats.emplace_back();
    control.seats.back().person = n;
    control.seats.back().player = n * 3;
  }
  w.insert_resource(std::move(control));
  engine::Commands commands(w);
  view::spawn_camera(commands);
  view::spawn_indicator(commands, assets.meshes, assets.materials);
  w.flush();
  for (std::size_t i = 0; i < 6; ++i) figure(w, i, static_cast<float>(i) * 4.0f - 10.0f);
  figure(w, std::nullopt, 0.0f);
  w.spawn(engine::Transform{}, engine::Visibility::Inherited, view::BallView{});
  for (const char* name : {"aclefb", "bcritb", "cctopd", "dcbote", "floor", "hoops"}) {
    w.spawn(kovo_render::court::DrawGroup{name});
  }
  // The crowd's rig with its parts named for the sides they stand on.
  const engine::Entity crowd = w.spawn(engine::Transform{}, kovo_render::crowd::CrowdRig{});
  for (const char* name : {"seats_clef", "seats_crit", "seats_ctop", "seats_cbot", "banner"}) {
    const engine::Entity part =
        w.spawn(engine::Name{name}, engine::Transform{}, engine::Visibility::Inherited);
    w.set_parent(part, crowd);
  }
  auto& world = w.resource<game::Sim>().world;
  world.ball.state = kovo_sim::ball::Held{1};
  world.players[2].locomotion = 2;
  world.players[0].head_look.aim = kovo_sim::body::player::HeadLook::Aim{2, 0, {}};
  world.players[0].head_look.serial = 1;
  return world;
}

// One frame of the view chain and the head turning, the world stepping a tick each frame.
void BM_ViewFrame(benchmark::State& state) {
  engine::World w;
  SceneAssets assets;
  auto& world = match_scene(w, assets);

  auto frame = [&] {
    ++world.tick;
    world.players[2].gait.phase += 0.5f;
    view::sync_players(w);
    view::sync_hands(w);
    view::sync_ball(w);
    view::sync_indicator(w);
    view::follow_camera(w);
    view::cull_scenery(w);
    head_turn::turn_heads(w);
  };
  frame();
  const kovo_testkit::Meter meter;
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(meter.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ViewFrame)->Unit(benchmark::kMicrosecond);

// One fixed tick of the camera step over the same scene: argument 0 on the row camera, 1 on a
// positioned courtside shot; the world advances a tick each time.
void BM_StepCamera(benchmark::State& state) {
  engine::World w;
  SceneAssets assets;
  auto& world = match_scene(w, assets);
  auto& cam = w.resource<view::ActiveCamera>();
  cam.opening_pending = 0;
  view::step_camera(w);
  if (state.range(0) == 1) cam.manager.select_courtside(false, 0, view::DefaultFocus{});
  auto tick = [&] {
    ++world.tick;
    world.players[1].position[0] += 0.01f;
    view::step_camera(w);
  };
  tick();
  const kovo_testkit::Meter meter;
  for (auto _ : state) tick();
  state.counters["allocs_per_tick"] =
      benchmark::Counter(static_cast<double>(meter.count()), benchmark::Counter::kAvgIterations);
  state.SetLabel(cam.helper == view::CameraHelperKind::Row ? "row" : "positioned");
}
BENCHMARK(BM_StepCamera)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

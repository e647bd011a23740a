// The scene's per-frame and per-tick CPU work: posing the figures from their clips with a
// cross-fade running, projecting the shadows of six players, the referee, two hoops and the ball
// onto the floor (the new positions handed to the mesh included), stepping a cloth net and
// re-posing a hoop skin whose rim has not moved.
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/draw/mesh.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_render/court/court.hpp"
#include "kovo_render/court/net.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/shadow.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_render;

// This thread's processor time in seconds, as the benchmark's CPU column counts it.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void per_item(benchmark::State& state, std::size_t items, const char* name) {
  state.counters[name] =
      benchmark::Counter(static_cast<double>(items),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A clip of `bones` animated bones over 30 frames with a root track.
std::shared_ptr<const kovo_assets::clip::Clip> clip(std::size_t bones, float phase) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->rotations.frames.assign(30, {});
  for (std::size_t b = 0; b < bones; ++b) {
    c->rotations.bones.push_back(static_cast<std::uint8_t>(b));
    for (std::size_t f = 0; f < 30; ++f) {
      const float a = 0.05f * static_cast<float>(f + b) + phase;
      c->rotations.frames[f].push_back({std::sin(a / 2), 0.0f, 0.0f, std::cos(a / 2)});
    }
  }
  c->root_track = std::vector<kovo_assets::clip::Vec3>(30, kovo_assets::clip::Vec3{1, 12, 0});
  c->source = kovo_assets::clip::RotationSource::Native;
  c->index_bones();
  return c;
}

void BM_PoseSevenFiguresCrossFading(benchmark::State& state) {
  const auto bones = static_cast<std::size_t>(state.range(0));
  engine::World world;
  const auto walk = clip(bones, 0.0f);
  const auto run = clip(bones, 0.7f);
  struct Figure {
    animation::Animator animator;
    animation::Rig rig;
  };
  std::vector<Figure> figures(7);
  for (Figure& f : figures) {
    for (std::size_t b = 0; b < bones; ++b) {
      f.rig.bones.push_back(world.spawn(engine::Transform{}));
      f.rig.mirror.push_back(b);
    }
    f.rig.standard = bones >= 22;
    f.animator = animation::Animator(walk);
    f.animator.play_with_mirror_and_heading(run, true, false, true, 1.0f, 1000.0f);  // a fade that never ends
  }
  for (auto _ : state) {
    for (Figure& f : figures) {
      animation::pose(f.animator, f.rig, 1.0f / 60.0f,
                      [&](engine::Entity e) { return world.get_mut<engine::Transform>(e); });
      f.animator.set_fade_progress(0.5f);
    }
    benchmark::ClobberMemory();
  }
  per_item(state, figures.size(), "per_figure");
}
BENCHMARK(BM_PoseSevenFiguresCrossFading)->Arg(22)->Arg(60)->Unit(benchmark::kMicrosecond);

// A skinned caster of `triangles` triangles over 22 joints.
shadow::ShadowSource skinned_caster(std::size_t triangles) {
  shadow::ShadowSource s;
  for (std::size_t i = 0; i < triangles * 3; ++i) {
    const float t = static_cast<float>(i);
    s.positions.emplace_back(std::sin(t), 2.0f + std::cos(t * 0.3f) * 2.0f, std::cos(t));
    s.joints.push_back({static_cast<std::uint16_t>(i % 22), static_cast<std::uint16_t>((i + 1) % 22), 0, 0});
    s.weights.emplace_back(0.7f, 0.3f, 0.0f, 0.0f);
  }
  s.inverse_binds.assign(22, glm::mat4(1.0f));
  return s;
}

shadow::ShadowSource rigid_caster(std::size_t triangles) {
  shadow::ShadowSource s = skinned_caster(triangles);
  s.joints.clear();
  s.weights.clear();
  s.inverse_binds.clear();
  s.is_rigid = true;
  return s;
}

void BM_ProjectTheMatchsShadows(benchmark::State& state) {
  shadow::ShadowStyle style;
  style.light = glm::normalize(glm::vec3(0, -20, -12));
  std::vector<shadow::ShadowSource> casters;
  for (int i = 0; i < 7; ++i) casters.push_back(skinned_caster(7000));  // six players and the referee
  casters.push_back(rigid_caster(1500));                                // the hoops
  casters.push_back(rigid_caster(1500));
  casters.push_back(rigid_caster(300));  // the ball
  std::vector<glm::mat4> palette(22);
  for (std::size_t k = 0; k < palette.size(); ++k) {
    palette[k] = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f * static_cast<float>(k), 0, 0));
  }
  const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, -2));
  std::vector<engine::Mesh> meshes(casters.size());
  const double t0 = thread_seconds();
  for (auto _ : state) {
    for (std::size_t c = 0; c < casters.size(); ++c) {
      // As shadow::project does: last frame's positions make the room for this frame's.
      std::vector<glm::vec3> out = meshes[c].take_positions();
      shadow::project_caster(style, casters[c], at,
                             casters[c].is_rigid ? std::span<const glm::mat4>{} : palette, out);
      meshes[c].set_positions(std::move(out));
    }
    benchmark::ClobberMemory();
  }
  per_item(state, 1, "per_frame");
  // The frame's processor time over its bar of 2 ms (at most 1).
  state.counters["of_bar"] = (thread_seconds() - t0) / static_cast<double>(state.iterations()) / 2e-3;
}
BENCHMARK(BM_ProjectTheMatchsShadows)->Unit(benchmark::kMillisecond);

void BM_StepANetWithTheBall(benchmark::State& state) {
  net::Net n;
  n.rest = net::rest_points({41, 10, 0});
  n.points = n.rest;
  n.previous = n.rest;
  n.links = net::links(n.rest);
  const net::Sphere ball{{41, 9.5f, 0.2f}, 0.47f};
  engine::Mesh mesh = net::mesh(n.points);
  for (auto _ : state) {
    net::simulate(n, std::span(&ball, 1));
    mesh.set_positions(net::vertices(n.points));
    benchmark::DoNotOptimize(mesh);
  }
  per_item(state, 1, "per_tick");
}
BENCHMARK(BM_StepANetWithTheBall);

void BM_UnchangedHoopSkinPose(benchmark::State& state) {
  engine::Assets<engine::Mesh> meshes;
  court::HoopSkin skin;
  for (int i = 0; i < 600; ++i) {
    skin.positions.emplace_back(static_cast<float>(i), 0, 0);
    skin.joints.push_back({0, 1, 2, 3});
    skin.weights.emplace_back(0.25f);
  }
  skin.mesh = meshes.add(engine::Mesh{});
  court::RimMoves moves{};
  moves[4].moved = {0, 0.1f, 0};
  skin.pose(moves, meshes);
  for (auto _ : state) {
    skin.pose(moves, meshes);
    benchmark::DoNotOptimize(skin);
  }
  per_item(state, 1, "per_tick");
}
BENCHMARK(BM_UnchangedHoopSkinPose);

}  // namespace

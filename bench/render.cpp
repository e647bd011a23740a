// Renderer speed on Mesa's software rasteriser, in an offscreen 1280 x 720 window: a match-sized
// scene (6 skinned figures of about 3,000 triangles and 60 joints each, a court of about 20,000
// triangles in 40 meshes, 2,000 camera-facing additive quads sharing one mesh and four
// materials, a sun, a UI camera with a few pictures). One frame whole (the figures move), and the CPU time of
// the frame plan alone. Draw calls, instances and triangles are reported as counters. Then the
// engine's loop on the real clock with an empty scene, where the offscreen driver's swap does not
// wait for a display: the frame period against the display's (60 Hz) and the process's CPU share.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <vector>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/sdl/devices.hpp"

#include <benchmark/benchmark.h>

#include "bench/paced_frames.hpp"

namespace {

using namespace engine;

// A tube of `rings` x `sides` quads up the y axis, each ring bound to one joint of a chain.
Mesh figure_mesh(int joints, int rings, int sides) {
  std::vector<glm::vec3> positions, normals;
  std::vector<Mesh::JointIndices> bones;
  std::vector<glm::vec4> weights;
  std::vector<std::uint32_t> indices;
  for (int r = 0; r <= rings; ++r) {
    float y = 6.0f * float(r) / float(rings);
    auto joint = static_cast<std::uint16_t>(std::min(joints - 1, r * joints / (rings + 1)));
    for (int s = 0; s < sides; ++s) {
      float a = 2.0f * std::numbers::pi_v<float> * float(s) / float(sides);
      glm::vec3 n(std::cos(a), 0, std::sin(a));
      positions.push_back(n * 0.6f + glm::vec3(0, y, 0));
      normals.push_back(n);
      bones.push_back({joint, static_cast<std::uint16_t>(std::min(joints - 1, joint + 1)), 0, 0});
      weights.emplace_back(0.7f, 0.3f, 0, 0);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      auto at = [&](int rr, int ss) { return std::uint32_t(rr * sides + (ss % sides)); };
      indices.insert(indices.end(),
                     {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  }
  Mesh m;
  m.set_positions(std::move(positions)).set_normals(std::move(normals));
  m.set_joint_indices(std::move(bones)).set_joint_weights(std::move(weights));
  m.set_indices(std::move(indices));
  return m;
}

// A flat grid of `n` x `n` quads in the x-z plane, `size` across.
Mesh grid(int n, float size) {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      positions.emplace_back(size * (float(x) / float(n) - 0.5f), 0, size * (float(z) / float(n) - 0.5f));
      normals.emplace_back(0, 1, 0);
      uvs.emplace_back(float(x), float(z));
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      std::uint32_t a = std::uint32_t(z * (n + 1) + x), b = a + 1, c = a + std::uint32_t(n + 1), d = c + 1;
      indices.insert(indices.end(), {a, c, d, a, d, b});
    }
  }
  Mesh m;
  m.set_positions(std::move(positions)).set_normals(std::move(normals)).set_uvs(std::move(uvs));
  m.set_indices(std::move(indices));
  return m;
}

struct Match {
  App app;
  std::vector<Entity> moving;  // one joint per figure that swings every frame
  Entity camera;

  Match() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Window window;
    window.title = "kovo bench";
    window.resolution = WindowResolution::logical(1280, 720);
    app.insert_resource(TimeUpdate::manual(std::chrono::milliseconds(16)));
    app.add_plugin(sdl::DefaultPlugins{WindowPlugin{window}, false});
    app.insert_resource(ClearColor{Color::srgb(0.53f, 0.70f, 0.86f)});
    app.insert_resource(AmbientLight{Color::white(), 400.0f});
    World& w = app.world();
    auto& meshes = w.resource<Assets<Mesh>>();
    auto& materials = w.resource<Assets<StandardMaterial>>();
    auto& images = w.resource<Assets<Image>>();
    auto& binds = w.resource<Assets<SkinnedMeshInverseBindposes>>();

    Transform eye = Transform::from_translation({0, 24, -52});
    eye.look_at({0, 3, 0}, {0, 1, 0});
    camera =
        w.spawn(Camera{}, Camera3d{}, Projection(PerspectiveProjection{0.785f, 1.0f, 0.5f, 5000.0f}), eye);
    Camera hud(1);
    hud.clear = ClearConfig::none();
    w.spawn(hud, Camera2d{});
    auto badge = images.add(Image::filled(25, 26, 255, 200, 0));
    for (int i = 0; i < 6; ++i)
      w.spawn(Node{Val::px(40.0f + 60.0f * float(i)), Val::px(20), Val::px(25), Val::px(26)},
              ImageNode{badge});
    Transform sun = Transform::from_translation({30, 60, 40});
    sun.look_at({0, 0, 0}, {0, 1, 0});
    w.spawn(DirectionalLight{Color::white(), 6000.0f}, sun);

    // Six figures: a chain of 60 joints each, one tube of 3,000 triangles.
    auto body = meshes.add(figure_mesh(60, 50, 30));
    StandardMaterial skin;
    skin.base_color = LinearColor::from_srgb(0.8f, 0.6f, 0.5f);
    skin.perceptual_roughness = 0.85f;
    skin.double_sided = true;
    skin.cull_mode = CullMode::None;
    auto skin_material = materials.add(skin);
    std::vector<glm::mat4> inverse;
    for (int j = 0; j < 60; ++j)
      inverse.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0, -6.0f * float(j) / 60.0f, 0)));
    auto inverse_binds = binds.add(SkinnedMeshInverseBindposes{inverse});
    for (int f = 0; f < 6; ++f) {
      Entity root = w.spawn(Transform::from_translation({-15.0f + 6.0f * float(f), 0, float(f % 2) * 4.0f}));
      std::vector<Entity> joints;
      Entity parent = root;
      for (int j = 0; j < 60; ++j) {
        Entity joint = w.spawn(Transform::from_translation({0, j == 0 ? 0.0f : 0.1f, 0}));
        w.set_parent(joint, parent);
        joints.push_back(joint);
        parent = joint;
      }
      moving.push_back(joints[20]);
      Entity shape = w.spawn(DrawMesh{body}, DrawMaterial<StandardMaterial>{skin_material},
                             SkinnedMesh{inverse_binds, joints}, NoFrustumCulling{}, Transform{});
      w.set_parent(shape, root);
    }

    // The court: 40 meshes of 512 triangles, eight materials, the last ten layered.
    auto floor_texture = images.add(Image::filled(64, 64, 180, 120, 80));
    std::vector<Handle<StandardMaterial>> court_materials;
    for (int m = 0; m < 8; ++m) {
      StandardMaterial c;
      c.unlit = true;
      c.double_sided = true;
      c.cull_mode = CullMode::None;
      c.base_color_texture = floor_texture;
      c.base_color = LinearColor::rgb(1.0f - 0.05f * float(m), 1, 1);
      c.depth_bias = m >= 6 ? float(4 * (m - 5)) : 0.0f;
      court_materials.push_back(materials.add(c));
    }
    for (int i = 0; i < 40; ++i) {
      float x = -30.0f + 12.0f * float(i % 6), z = -18.0f + 12.0f * float((i / 6) % 4);
      w.spawn(DrawMesh{meshes.add(grid(16, 12.0f))},
              DrawMaterial<StandardMaterial>{court_materials[std::size_t(i % 8)]},
              Transform::from_translation({x, i >= 30 ? 0.0f : -0.01f, z}));
    }

    // 2,000 camera-facing puffs, additive like the court's steam, flames and breath: one
    // rectangle, four materials.
    auto puff = meshes.add(Mesh::rectangle(glm::vec2(0.3f)));
    std::vector<Handle<StandardMaterial>> puff_materials;
    for (int m = 0; m < 4; ++m) {
      StandardMaterial p;
      p.unlit = true;
      p.cull_mode = CullMode::None;
      p.alpha_mode = AlphaMode::Add;
      p.base_color = LinearColor::rgba(1.6f, 1.6f - 0.2f * float(m), 1.6f, 0.3f);
      puff_materials.push_back(materials.add(p));
    }
    for (int i = 0; i < 2000; ++i) {
      float a = float(i) * 0.37f;
      Transform t = Transform::from_translation(
          {20.0f * std::sin(a), 1.0f + float(i % 40) * 0.2f, 12.0f * std::cos(a * 1.3f)});
      t.rotation = eye.rotation;
      w.spawn(DrawMesh{puff}, DrawMaterial<StandardMaterial>{puff_materials[std::size_t(i % 4)]}, t);
    }
    app.update();
  }

  void swing(int frame) {
    for (Entity j : moving) {
      app.world().get_mut<Transform>(j)->rotation =
          glm::angleAxis(0.3f * std::sin(0.1f * float(frame)), glm::vec3(0, 0, 1));
    }
  }
};

void report(benchmark::State& state, const RenderStats& s) {
  state.counters["draw_calls"] = s.draw_calls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = static_cast<double>(s.triangles);
}

void BM_RenderMatchFrame(benchmark::State& state) {
  Match match;
  int frame = 0;
  for (auto _ : state) {
    match.swing(++frame);
    match.app.update();
  }
  report(state, match.app.world().resource<RenderStats>());
}
BENCHMARK(BM_RenderMatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildMatchPlan(benchmark::State& state) {
  Match match;
  for (auto _ : state) benchmark::DoNotOptimize(&build_render_plan(match.app.world()));
  const RenderPlan& plan = match.app.world().resource<RenderPlan>();
  state.counters["batches"] = static_cast<double>(plan.batches.size());
  state.counters["instances"] = static_cast<double>(plan.instances.size());
}
BENCHMARK(BM_BuildMatchPlan)->Unit(benchmark::kMicrosecond);

// 60 frames of the engine's loop on the real clock (a desktop run's clock): at most 60 a second
// once frames are paced, so the period's ratio to the display's is at least 1.
void BM_PacedFrames(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  constexpr int kFrames = 60;
  App app;
  Window window;
  window.title = "kovo bench";
  window.resolution = WindowResolution::logical(640, 480);
  app.add_plugin(sdl::DefaultPlugins{WindowPlugin{window}, false});
  app.update();  // the window opens
  kovo_bench::PacedFrames paced;
  for (auto _ : state) {
    paced.time(kFrames, [&] {
      for (int k = 0; k < kFrames; ++k) app.update();
    });
  }
  paced.report(state);
}
BENCHMARK(BM_PacedFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

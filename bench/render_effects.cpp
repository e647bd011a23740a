// The screen effects, the crowd and the court ambience:
//   - one whole frame on Mesa's software rasteriser in an offscreen window of 1280 x 720 and
//     1920 x 1080, with four screen layers and the dithered copy on the camera, and without them
//     (the difference is what the two passes cost);
//   - crowd::show in its worst frame: 600 seats in 12 groups, two models, every group's track of
//     every model on a new frame, so each mesh is rewritten (vertices and bytes handed over per
//     frame as counters);
//   - one crowd step per tick for that crowd;
//   - the ambience's frame with three vents, a burning hoop and a 100-flame burst every second
//     (live puffs and material updates per frame as counters).
#include <cstdlib>
#include <vector>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render_plan.hpp"
#include "engine/draw/transform.hpp"
#include "engine/sdl/devices.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/effects/ambience.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/picture/screen_fx.hpp"

#include <benchmark/benchmark.h>

namespace {

// --- The passes ------------------------------------------------------------------------------------
void BM_ScreenPassesFrame(benchmark::State& state) {
  // The final 0 tells setenv not to overwrite, so a driver already named in the environment wins
  // over the offscreen one. Both calls come before the plugins are added, because SDL reads these
  // variables when it initialises.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::App app;
  engine::Window window;
  window.title = "kovo bench";
  window.resolution = engine::WindowResolution::logical(static_cast<float>(state.range(0)),
                                                        static_cast<float>(state.range(1)));
  // A manual step of 16 ms keeps the engine's time per update the same however long the software
  // rasteriser takes over a frame.
  app.insert_resource(engine::TimeUpdate::manual(std::chrono::milliseconds(16)));
  app.add_plugin(engine::sdl::DefaultPlugins{engine::WindowPlugin{window}, false});
  app.add_plugin(kovo_render::screen_fx::ScreenFxPlugin{});
  app.insert_resource(engine::ClearColor{engine::Color::srgb(0.53f, 0.70f, 0.86f)});
  engine::World& w = app.world();
  auto& materials = w.resource<engine::Assets<engine::StandardMaterial>>();
  auto& meshes = w.resource<engine::Assets<engine::Mesh>>();
  engine::StandardMaterial grey;
  grey.unlit = true;
  grey.base_color = engine::LinearColor::rgb(0.3f, 0.4f, 0.5f);
  w.spawn(engine::DrawMesh{meshes.add(engine::Mesh::rectangle(glm::vec2(1.0f)))},
          engine::DrawMaterial<engine::StandardMaterial>{materials.add(grey)}, engine::Transform{});
  engine::Transform eye = engine::Transform::from_translation({0, 0, 3});
  const engine::Entity camera =
      w.spawn(engine::Camera{}, engine::Camera3d{}, engine::Projection(engine::PerspectiveProjection{}), eye);
  // The third argument switches the passes on. The plugin is added in both cases and only these
  // two camera components differ, so subtracting a run with 0 from its partner with 1 leaves the
  // cost of the passes.
  if (state.range(2) != 0) {
    kovo_render::screen_fx::ScreenLayers layers;
    layers.colour = {{{200, 10, 90, 101}, {30, 60, 250, 255}, {15, 0, 40, 7}, {0, 0, 0, 128}}};
    layers.blend = {1, 2, 3, 1};
    w.insert(camera, layers);
    w.insert(camera, kovo_render::screen_fx::ScreenCopy{100, 128, 1, 0});
  }
  // One update runs untimed, so that first-frame work such as opening the window stays out of the
  // figures.
  app.update();
  for (auto _ : state) app.update();
  state.SetLabel(state.range(2) != 0 ? "four layers and the dithered copy" : "without the passes");
}
// Arguments are width, height and passes off or on; each size appears once with either setting.
// Wall time is the measure because a software rasteriser may draw on threads that this thread's
// CPU time would miss.
BENCHMARK(BM_ScreenPassesFrame)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- The crowd ---------------------------------------------------------------------------------------
// A spectator of `triangles` triangles over `vertices` vertices, with two animations of four frames.
kovo_assets::crowd::Model spectator(std::size_t vertices, std::size_t triangles) {
  // Builds synthetic data whose size matters more than its shape. The vertex count must be above
  // zero when there are triangles, since it is a divisor below, and small enough for its indices
  // to fit 16 bits.
  kovo_assets::crowd::Model m;
  m.name = "fan";
  // Seven vertices make a row: vertex 9 lands at (2, 1, 0.9).
  for (std::size_t v = 0; v < vertices; ++v)
    m.vertices.push_back({float(v % 7), float(v / 7), 0.1f * float(v)});
  m.vertex_count = vertices;
  for (std::size_t t = 0; t < triangles; ++t) {
    kovo_assets::crowd::Triangle tri;
    // Corners are five vertices apart and wrap at the end of the list. With 120 vertices, triangle
    // 118 uses vertices 118, 3 and 8.
    for (std::size_t c = 0; c < 3; ++c)
      tri[c] = {float(c * 16), float(t % 64), std::uint16_t((t + c * 5) % vertices)};
    m.triangles.push_back(tri);
  }
  for (int a = 0; a < 2; ++a) {
    kovo_assets::crowd::Animation anim;
    anim.base = m.vertices;
    anim.frames = 4;
    anim.scale = {0.01f, 0.01f, 0.01f};
    // Three deltas per vertex for each of the four frames, 1,440 values for 120 vertices. The 4
    // has to agree with the frame count set above; changing one means changing both.
    anim.deltas.assign(4 * vertices * 3, 3);
    m.animations.push_back(anim);
  }
  return m;
}

// Owns the world and the asset stores that the rig's entities and handles refer to, so it must
// outlive the reference rig() returns. The benchmarks fetch that reference once and do not spawn
// or flush while holding it.
struct CrowdScene {
  engine::World world;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;
  engine::Entity root;

  CrowdScene() {
    kovo_assets::crowd::Crowd crowd;
    crowd.model = spectator(120, 160);
    crowd.variants[0] = spectator(60, 80);
    for (std::size_t i = 0; i < 600; ++i) {
      // Groups get 50 seats each, and rows hold 40. Because 12 is a multiple of 3, a whole group
      // shares one variant: groups 0, 3, 6 and 9 take variant 0, the others 9. Seat 85 is in group
      // 1, with kind 1, variant 9 and position (5, 1, 2).
      kovo_assets::crowd::Seat s;
      s.name = "seat";
      s.group = i % 12;
      s.kind = (i % 12) < 6 ? 1 : 0;
      s.variant = i % 3 == 0 ? 0 : 9;
      s.position = {float(i % 40), 1.0f, float(i / 40)};
      crowd.seats.push_back(s);
    }
    root = kovo_render::crowd::spawn(engine::Commands(world), crowd, {meshes, materials, images});
    // Spawning goes through queued commands, so the flush has to come before rig() looks up the
    // component on the root.
    world.flush();
  }
  kovo_render::crowd::CrowdRig& rig() { return *world.get_mut<kovo_render::crowd::CrowdRig>(root); }
};

void BM_CrowdShowWorstFrame(benchmark::State& state) {
  CrowdScene scene;
  kovo_render::crowd::CrowdRig& rig = scene.rig();
  // Made once outside the loop, so building the query is not part of the measured frame.
  engine::Query<engine::Transform&> transforms(scene.world);
  std::size_t vertices = 0;
  for (auto& model : rig.director.tracks)
    for (auto& track : model) track.animation = 1;  // one the models have
  for (auto _ : state) {
    // The director is not ticked here. Raising the frame numbers by hand forces the worst case on
    // every iteration and leaves the director's own work to the tick benchmark below.
    for (auto& model : rig.director.tracks)
      for (auto& track : model) track.frame += 1;  // every group and model on a new frame
    kovo_render::crowd::show_rig(rig, scene.meshes, transforms);
  }
  // Counted once after the loop, so the counters describe one frame and not the whole run. Empty
  // mesh slots add nothing; a filled slot with 480 corner vertices would add 480 vertices and
  // 5,760 bytes.
  for (std::size_t m = 0; m < rig.meshes.size(); ++m)
    for (const auto& slot : rig.meshes[m])
      if (slot) vertices += rig.corner_vertices[m].size();
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["bytes"] = static_cast<double>(vertices * sizeof(glm::vec3));
}
BENCHMARK(BM_CrowdShowWorstFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdStepTick(benchmark::State& state) {
  CrowdScene scene;
  kovo_render::crowd::CrowdRig& rig = scene.rig();
  std::size_t tick = 0;
  for (auto _ : state) {
    // The counter is raised before the test, so the first reaction comes on tick 60, then on 120
    // and so on. One iteration ticks every group, which makes the reported time that of the whole
    // crowd.
    if (++tick % 60 == 0) rig.director.react(1, 0.75f);
    for (std::size_t g = 0; g < rig.director.groups.size(); ++g) rig.director.tick_group(g);
  }
  benchmark::DoNotOptimize(rig.director.rng);
}
BENCHMARK(BM_CrowdStepTick)->Unit(benchmark::kNanosecond);

// --- The ambience ------------------------------------------------------------------------------------
void BM_AmbienceFrame(benchmark::State& state) {
  using namespace kovo_game::ambience;
  engine::World world;
  engine::Assets<engine::StandardMaterial> materials;
  Puffs puffs;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::Image> images;
  puffs.quad = meshes.add(engine::Mesh::rectangle(glm::vec2(0.5f)));
  puffs.smoke = images.add(engine::Image::filled(8, 8, 200, 200, 200));
  puffs.fire = images.add(engine::Image::filled(8, 8, 255, 128, 0));
  // A fixed starting value, so each run begins from the same random state.
  puffs.rng = 1;
  const glm::vec3 hoop(36.75f, 11.91355f, 0.0f);
  puffs.lit_hoop = std::pair{hoop, 0.0f};
  for (int i = 0; i < 3; ++i) world.spawn(Vent{{float(i) * 5.0f, 0, 10}, {0, 1, 0}, 0.0f});
  engine::VirtualTime time;
  // Time is advanced once and then left alone: each iteration hands the systems this same clock,
  // with its step of a sixtieth of a second.
  time.advance_from_real(engine::seconds(1.0 / 60.0));
  std::size_t frame = 0, live = 0, updates = 0;
  for (auto _ : state) {
    // The counter is raised after the test, so bursts start on frames 0, 60, 120 and so on, one
    // for each simulated second. The burst is placed at the hoop that is already burning.
    if (frame++ % 60 == 0) puffs.burst = hoop;
    vent_steam(engine::Commands(world), engine::Res<engine::VirtualTime>(time, {}),
               engine::OptResMut<Puffs>(&puffs, nullptr, 0, 0),
               engine::ResMut<engine::Assets<engine::StandardMaterial>>(materials, nullptr, 0, 0),
               engine::Query<Vent&>(world));
    // The systems are called directly, with no schedule to apply their commands between them.
    // Flushing after each one makes the new puffs exist before the query below counts them.
    world.flush();
    burn(engine::Commands(world), engine::Res<engine::VirtualTime>(time, {}),
         engine::OptResMut<Puffs>(&puffs, nullptr, 0, 0),
         engine::ResMut<engine::Assets<engine::StandardMaterial>>(materials, nullptr, 0, 0));
    world.flush();
    engine::Query<engine::Entity, Puff&, engine::Transform&,
                  const engine::DrawMaterial<engine::StandardMaterial>&>
        all(world);
    // Taken after both spawning systems and before fading, so puffs that end in this frame still
    // count. The same n goes into both totals, one material update being counted per live puff, so
    // the two counters come out equal.
    const std::size_t n = all.count();
    live += n;
    updates += n;
    // This benchmark spawns no SidelineCamera, so the camera query is empty and the timing is that
    // of fading without one.
    fade_puffs(
        engine::Commands(world), engine::Res<engine::VirtualTime>(time, {}),
        engine::Query<const engine::GlobalTransform&, engine::With<kovo_game::view::SidelineCamera>>(world),
        engine::ResMut<engine::Assets<engine::StandardMaterial>>(materials, nullptr, 0, 0), all);
    world.flush();
    // No renderer runs here to consume the material events, so they are drained each frame and do
    // not pile up over a long run.
    materials.take_events();
  }
  // Averages over all frames, including the early ones in which the number of puffs is still
  // building up from zero.
  const double frames = static_cast<double>(frame);
  state.counters["puffs"] = static_cast<double>(live) / frames;
  state.counters["material_updates"] = static_cast<double>(updates) / frames;
}
BENCHMARK(BM_AmbienceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// The frame plan: the explicit list of what the renderer does this frame, built from the world
// without touching the GPU (tests read it), then carried out by the device renderer.
//
// Steps, in this order:
//   1. the window's target is cleared to ClearColor;
//   2. the active cameras, by ascending order (ties: creation order), whatever their target:
//      each camera's clear (colour and depth) unless its clear is None; for a 3-D camera, its
//      opaque pass, its transparent pass and the view passes of the after-scene slot that its
//      components switch on;
//   3. the UI pass, last of the drawing passes, into the UI camera's viewport (render.hpp);
//   4. the view passes of the after-UI slot, camera by camera in the same order;
//   5. the window's target is shown, and screenshots capture it.
//
// The 3-D passes. A camera draws the entities that have a `DrawMesh`, a `DrawMaterial<M>` of a
// registered material type whose asset is loaded, an `InheritedVisibility` that is true (or
// none), a layer in common with the camera, and bounds (the mesh's AABB under the entity's
// GlobalTransform) inside its frustum, unless they carry `NoFrustumCulling`; the others it counts
// as culled. The opaque pass (opaque and mask materials, depth test less, depth write on) draws
// batched by pipeline, material and mesh, each run of equal mesh and material as one instanced
// draw. The transparent pass (blend and additive) draws back to front by the view depth of the
// bounds' centre (ties: creation order), depth write off unless an extension turns it on,
// adjacent equal draws merged into one. Additive draws that write no depth add up to the same
// sum in any order, so each run of them between other transparent draws is grouped by material
// and mesh first (and batches like the opaque ones).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"

#include <glm/mat4x4.hpp>

namespace engine {

class App;

// -- View passes as the plan knows them ---------------------------------------------------------
// A view pass runs for a camera after its scene (before the UI) or after the UI, when the camera
// carries the pass's component. The device render plugin registers them (engine/sdl/renderer.hpp)
// and keeps this list; without it the list is missing and no pass runs.
enum class ViewSlot : std::uint8_t { AfterScene, AfterUi };
struct ViewPassList {
  struct Entry {
    std::string name;
    ViewSlot slot = ViewSlot::AfterScene;
    std::function<bool(const World&, Entity camera)> gate;
  };
  std::vector<Entry> passes;
};

// -- The plan -----------------------------------------------------------------------------------
struct PlannedInstance {
  Entity entity;
  glm::mat4 model{1.0f};
  std::int32_t palette = -1;  // first joint matrix in RenderPlan::palettes, or -1: not skinned
  std::uint32_t joints = 0;
};

// One draw call: instances of one mesh with one material and pipeline.
struct DrawBatch {
  AssetId<Mesh> mesh;
  std::uint64_t material = 0;
  // A copy, so that the plan stays valid while view passes change the world.
  StandardMaterial standard;
  PipelineState pipeline;
  bool skinned = false;
  std::uint32_t first_instance = 0;  // into RenderPlan::instances
  std::uint32_t instance_count = 0;
};

struct PlannedView {
  Entity camera;
  std::int32_t order = 0;
  RenderTarget::Kind target = RenderTarget::Kind::PrimaryWindow;
  AssetId<Image> image;        // an image target
  glm::uvec2 target_size{0};   // physical pixels
  Viewport viewport;           // physical pixels of the target, clipped
  std::optional<Color> clear;  // colour (sRGB) and depth
  bool is_3d = false;
  glm::mat4 view{1.0f};  // view from world
  glm::mat4 clip_from_view{1.0f};
  std::uint32_t first_batch = 0, opaque_batches = 0, transparent_batches = 0;  // into RenderPlan::batches
  std::uint32_t culled = 0;
};

struct RenderStep {
  enum class Kind : std::uint8_t { ClearWindow, ClearView, Opaque, Transparent, ViewPass, Ui, Present };
  Kind kind = Kind::ClearWindow;
  std::uint32_t view = 0;  // ClearView, Opaque, Transparent, ViewPass: into RenderPlan::views
  std::uint32_t pass = 0;  // ViewPass: into ViewPassList::passes
};

struct DirectionalLightData {
  glm::vec3 direction{0, -1, 0};  // the way the light travels, unit length
  glm::vec3 color{1.0f};          // linear, times illuminance
};

struct RenderPlan {
  glm::uvec2 window_size{0};
  float scale_factor = 1.0f;
  Color clear = Color::black();
  Viewport ui_viewport;
  std::vector<RenderStep> steps;
  std::vector<PlannedView> views;
  std::vector<DrawBatch> batches;
  std::vector<PlannedInstance> instances;
  std::vector<glm::mat4> palettes;  // joint global x inverse bind, per skinned entity
  glm::vec3 ambient{0.0f};          // linear, times brightness
  std::vector<DirectionalLightData> lights;
  std::uint32_t culled = 0;

  // One line per step ("clear window", "clear <camera>", "opaque <camera> 3 draws", "pass
  // <name> <camera>", "ui", "present"), cameras by their Name (else "camera <index>").
  std::vector<std::string> describe(const World& world) const;
};

// What the renderer did in the last frame.
struct RenderStats {
  std::uint32_t draw_calls = 0;
  std::uint32_t instances = 0;
  std::uint64_t triangles = 0;
  std::uint32_t culled = 0;  // entity and camera pairs left out by frustum culling
  std::uint64_t bytes_uploaded = 0;
  std::uint32_t textures_made = 0;  // image textures made (or made again at a new size or sampler)
  bool reused = false;              // nothing was drawn: the frame was the last one again
  std::uint64_t pixels_drawn = 0;   // of the window's target: all for a whole frame, fewer in part
};

// Builds this frame's plan into the world's RenderPlan resource (which keeps its storage from
// frame to frame) and returns it. Needs ScenePlugin.
RenderPlan& build_render_plan(World& world);

// Mesh, inverse-bind-pose and standard-material assets, cameras (CameraPlugin), the RenderPlan
// and RenderStats resources: everything the renderer draws from, without drawing. Added by the
// device render plugin; added twice it does nothing.
struct ScenePlugin {
  void build(App& app);
};

}  // namespace engine

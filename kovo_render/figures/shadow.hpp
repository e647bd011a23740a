// Projected shadows: every caster keeps its own triangles, and once a frame, after transforms
// are propagated, each visible caster's triangles are flattened onto the floor along the court's
// light and written into a shadow mesh hung under the caster. All shadow meshes of a frame's new
// casters share one flat, unlit, blended material in the court's shadow colour that still writes
// depth (WritesDepth): with each triangle a hair above the next, seen from above the first
// covering triangle of a caster wins every pixel, so one caster never darkens a pixel twice.
//
// Casters: the players (skinned, posed through their rigs), the court's two hoops and the ball
// (rigid). The shadow systems do nothing until the match loader inserts a ShadowStyle.
//
// Order (PostUpdate): attach, then project, after the engine's transform and visibility
// propagation, so a caster added in a frame is projected in that frame from this frame's bones.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/models/courtfx.hpp"
#include "kovo_assets/models/qwml/mesh.hpp"
#include "kovo_render/figures/animation.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kovo_render::shadow {

// Shadows lie this far above the floor, each triangle of a caster this much above the next.
inline constexpr float kLift = 0.03f;
inline constexpr float kLayer = 0.00003f;

// The match's shadow style (a resource, from the court's effect settings).
struct ShadowStyle {
  std::array<float, 4> colour = {0.0f, 0.0f, 0.1f, 0.6f};  // red, green, blue, alpha as the court gives them
  glm::vec3 light{0.0f, -1.0f, 0.0f};  // unit, from the light towards the court; y at most about -0.196
  float floor = 0.0f;

  // The court's shadow colour unchanged; its sun direction normalised and, when flatter than a
  // y of -0.2 (or from below), lifted to -0.2 before normalising again; straight down for a zero
  // or non-finite direction.
  [[nodiscard]] static ShadowStyle from_court(const kovo_assets::courtfx::CourtFx& fx);
};

// A caster's triangles, three entries a triangle, in the caster entity's local space (rigid) or
// the skin's bind space (skinned).
struct ShadowSource {
  std::vector<glm::vec3> positions;
  std::vector<std::array<std::uint16_t, 4>> joints;  // skinned only
  std::vector<glm::vec4> weights;                    // skinned only
  std::vector<glm::mat4> inverse_binds;              // skinned only, in joint order
  engine::Handle<engine::Mesh> mesh;                 // the shadow mesh, once attach gave it one
  bool is_rigid = false;

  // A skinned caster from the meshes that have one joint entry per position (others add
  // nothing): each mesh's triangle corners in order.
  [[nodiscard]] static ShadowSource make(std::span<const kovo_assets::qwml::Mesh* const> meshes,
                                         std::vector<glm::mat4> inverse_binds);
  [[nodiscard]] static ShadowSource rigid(std::span<const kovo_assets::qwml::Mesh* const> meshes);
};

// The extension of the shadow material: blended, yet writing depth.
struct WritesDepth {
  void specialize(engine::PipelineState& p) const { p.depth_write = true; }
};
using ShadowMaterial = engine::ExtendedMaterial<WritesDepth>;

// The material of the style: its colour (alpha clamped to 0..1) as sRGB, blended, unlit,
// double-sided without culling.
[[nodiscard]] ShadowMaterial material(const ShadowStyle& style);

// The floor height of corner `i` of a caster of `triangles` triangles.
[[nodiscard]] float plane_height(float floor, std::size_t triangles, std::size_t i);

// Registers the shadow material and attach-then-project in PostUpdate after propagation, while a
// ShadowStyle exists.
void plugin(engine::App& app);

// Gives every source added since the last run its shadow mesh and a child entity "shadow"
// drawing it; one new material per run that finds any.
void attach(engine::Commands commands, engine::Res<ShadowStyle> style,
            engine::Query<engine::Entity, ShadowSource&, engine::Added<ShadowSource>> added,
            engine::ResMut<engine::Assets<engine::Mesh>> meshes,
            engine::ResMut<engine::Assets<ShadowMaterial>> materials);

// Rewrites the shadow mesh of every visible caster.
void project(engine::Res<ShadowStyle> style,
             engine::Query<const ShadowSource&, const animation::Rig*, const engine::GlobalTransform&,
                           const engine::InheritedVisibility*>
                 casters,
             engine::Query<const engine::GlobalTransform&> joints,
             engine::ResMut<engine::Assets<engine::Mesh>> meshes,
             engine::Local<std::vector<glm::mat4>> palette);

// The shadow vertices of one caster in its local space, into `out` (resized to the positions).
void project_caster(const ShadowStyle& style, const ShadowSource& source, const glm::mat4& global,
                    std::span<const glm::mat4> palette, std::vector<glm::vec3>& out);

}  // namespace kovo_render::shadow

// Materials of the 3-D scene: the standard material, material extensions, and the pipeline
// state a material draws with.
//
// The colour rule. 3-D shaders sample their pictures as sRGB textures (the sampler decodes the
// stored bytes to linear light), shade in linear light and write sRGB-encoded values; targets
// hold encoded bytes, and blending mixes encoded values, as the UI and the console's hardware
// do. Nothing is tone mapped beyond clamping to 0..1, so an unlit textured surface shows its
// picture's bytes exactly. The UI samples pictures as they are stored; an image drawn by both
// gets a texture of each kind.
//
// Light. A lit surface receives the ambient light (`AmbientLight`: colour x brightness) and every
// directional light (colour x illuminance, times the cosine of its angle to the surface normal),
// diffuse (Lambert) and specular (a microfacet lobe from perceptual roughness, metallic and
// reflectance), and the result is multiplied by one fixed exposure, `kExposure`, before it is
// encoded. The constant puts a white diffuse surface facing a 6000-lux light under a 400
// ambient, the court's sun and sky, just under full scale: a court in full sun uses the whole
// range and a white shirt facing the sun does not clip. A lit material on a mesh without normals
// shades as unlit.
//
// Alpha modes: opaque and mask (discards fragments whose alpha is below the cutoff) draw in the
// opaque pass; blend (src alpha over) and additive (colour x alpha added) in the transparent pass.
// Depth bias is in steps of the 24-bit depth buffer; a positive bias draws nearer, so a later
// layer of a layered model wins whatever the draw order. The depth test is strictly less.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/query.hpp"

#include <glm/vec4.hpp>

namespace engine {

// The radiance scale from light to output: a white diffuse surface facing 6000 lux with 400 of
// ambient reflects (6000 + 400) / pi, which this takes to 0.98 of full scale.
inline constexpr float kExposure = 0.98f * std::numbers::pi_v<float> / 6400.0f;

// A colour in linear light (components may pass 1: brighter than white).
struct LinearColor {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  static constexpr LinearColor rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
  static constexpr LinearColor rgba(float r, float g, float b, float a) { return {r, g, b, a}; }
  static constexpr LinearColor white() { return {1, 1, 1, 1}; }
  // From sRGB-encoded components (the curve applies to values above 1 too); alpha unchanged.
  static LinearColor from_srgb(float r, float g, float b, float a = 1.0f) {
    return {decode(r), decode(g), decode(b), a};
  }
  static LinearColor from(Color c) { return from_srgb(c.r, c.g, c.b, c.a); }
  // sRGB-encoded, unclamped.
  Color to_srgb() const { return Color{encode(r), encode(g), encode(b), a}; }
  glm::vec4 vec4() const { return {r, g, b, a}; }
  friend bool operator==(const LinearColor&, const LinearColor&) = default;

  static float decode(float c) {
    if (c <= 0.0f) return 0.0f;
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
  }
  static float encode(float c) {
    if (c <= 0.0f) return 0.0f;
    if (c <= 0.0031308f) return c * 12.92f;
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  }
};

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Add };
enum class CullMode : std::uint8_t { Back, None };

// How a draw blends, tests and culls; made from the material, then changed by an extension.
struct PipelineState {
  enum class Blend : std::uint8_t { None, Alpha, Additive };
  Blend blend = Blend::None;
  bool depth_write = true;
  CullMode cull = CullMode::Back;
  float depth_bias = 0.0f;  // steps of the depth buffer; positive draws nearer
  friend bool operator==(const PipelineState&, const PipelineState&) = default;
};

struct StandardMaterial {
  LinearColor base_color = LinearColor::white();
  Handle<Image> base_color_texture;  // none: white
  bool unlit = false;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;  // Mask only
  bool double_sided = false;  // back faces are lit as seen (their normal turned to the viewer)
  CullMode cull_mode = CullMode::Back;
  float depth_bias = 0.0f;
  float perceptual_roughness = 0.5f;
  float metallic = 0.0f;
  float reflectance = 0.5f;
  bool fog_enabled = true;  // carried; no camera sets fog yet

  bool transparent() const { return alpha_mode == AlphaMode::Blend || alpha_mode == AlphaMode::Add; }
  // The pipeline this material draws with: opaque and mask write depth and do not blend; blend
  // and additive blend and do not write depth.
  PipelineState pipeline() const;

  // The material interface (see ExtendedMaterial).
  const StandardMaterial& standard() const { return *this; }
  void specialize(PipelineState&) const {}
};

// A material extension: a type E with no GPU data of its own that changes the pipeline of the
// standard material it extends, through `void specialize(PipelineState&) const` (depth write,
// blend, cull). Register `ExtendedMaterial<E>` with `MaterialPlugin<ExtendedMaterial<E>>`.
template <class E>
concept MaterialExtension = requires(const E& e, PipelineState& p) {
  e.specialize(p);
};

template <MaterialExtension E>
struct ExtendedMaterial {
  StandardMaterial base;
  E extension;

  const StandardMaterial& standard() const { return base; }
  void specialize(PipelineState& p) const { extension.specialize(p); }
};

// What the renderer draws with: any type giving its standard material and its specialisation.
template <class M>
concept Material = requires(const M& m, PipelineState& p) {
  { m.standard() } -> std::convertible_to<const StandardMaterial&>;
  m.specialize(p);
};

// The material an entity with a `DrawMesh` draws with.
template <class M>
struct DrawMaterial {
  Handle<M> material;
};

// One mesh-and-material entity as the renderer sees it this frame (filled by the material
// types' collectors, see `MaterialPlugin`).
struct Renderable {
  Entity entity;
  std::uint64_t serial = 0;  // creation order
  AssetId<Mesh> mesh;
  std::uint64_t material = 0;  // material type and asset, one number per material asset
  const StandardMaterial* standard = nullptr;
  PipelineState pipeline;
  glm::mat4 model{1.0f};
  const SkinnedMesh* skin = nullptr;
  bool cull = true;  // frustum culling applies
  RenderLayers layers;
};

// The collectors of every registered material type, called in registration order.
struct MaterialTypes {
  using Collect = std::function<void(World&, std::vector<Renderable>&)>;
  std::vector<std::size_t> types;  // type indices, to register each once
  std::vector<Collect> collectors;
};

namespace detail {
std::uint64_t material_key(std::size_t type, std::uint32_t index, std::uint32_t generation);

template <Material M>
void collect_renderables(World& world, std::vector<Renderable>& out) {
  const auto* materials = world.find_resource<Assets<M>>();
  if (materials == nullptr) return;
  std::size_t type = detail::type_index<M>();
  Query<Entity, const DrawMesh&, const DrawMaterial<M>&, const GlobalTransform*, const InheritedVisibility*,
        const RenderLayers*, const SkinnedMesh*, const NoFrustumCulling*>
      q(world);
  q.each([&](Entity e, const DrawMesh& mesh, const DrawMaterial<M>& draw, const GlobalTransform* global,
             const InheritedVisibility* visible, const RenderLayers* layers, const SkinnedMesh* skin,
             const NoFrustumCulling* no_culling) {
    if (visible != nullptr && !visible->visible) return;
    const M* material = materials->get(draw.material);
    if (material == nullptr || !mesh.mesh) return;
    Renderable r;
    r.entity = e;
    r.serial = world.serial(e);
    r.mesh = mesh.mesh.id();
    AssetId<M> id = draw.material.id();
    r.material = material_key(type, id.index, id.generation);
    r.standard = &material->standard();
    r.pipeline = r.standard->pipeline();
    material->specialize(r.pipeline);
    if (global != nullptr) r.model = global->matrix;
    r.skin = skin;
    r.cull = no_culling == nullptr;
    if (layers != nullptr) r.layers = *layers;
    out.push_back(r);
  });
}
}  // namespace detail

// Registers the material type M: its asset store and its entities' collection for drawing
// (once; a second registration does nothing).
template <Material M>
struct MaterialPlugin {
  void build(App& app) {
    app.init_asset<M>();
    auto& types = app.world().init_resource<MaterialTypes>();
    std::size_t type = detail::type_index<M>();
    for (std::size_t t : types.types)
      if (t == type) return;
    types.types.push_back(type);
    types.collectors.push_back(detail::collect_renderables<M>);
  }
};

}  // namespace engine

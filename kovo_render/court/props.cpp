/*
 * Turns a loaded model into entities. spawn() creates the root first, then walks the meshes in
 * order, looking up each one's texture name in a cache local to the call; a miss converts the
 * picture and builds the material through material(). The cache ends with the call, so spawning
 * the same model again adds its meshes, pictures and materials again.
 */
#include "kovo_render/court/props.hpp"

#include <optional>

#include "kovo_render/picture/convert.hpp"

namespace kovo_render::props {

engine::StandardMaterial material(engine::Handle<engine::Image> texture, bool lit) {
  engine::StandardMaterial m;
  m.base_color = engine::LinearColor::white();
  m.base_color_texture = std::move(texture);
  m.alpha_mode = engine::AlphaMode::Opaque;
  m.unlit = !lit;
  m.double_sided = false;
  m.cull_mode = engine::CullMode::None;
  m.perceptual_roughness = kRoughness;
  m.metallic = 0.0f;
  m.reflectance = 0.5f;
  m.fog_enabled = true;
  return m;
}

engine::Entity spawn(engine::Commands commands, const kovo_assets::qwml::Model& model,
                     const std::map<std::string, kovo_assets::ssh::Texture>& textures,
                     const engine::Transform& placement, engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials,
                     engine::Assets<engine::Image>& images) {
  const engine::Entity root =
      commands.spawn(engine::Name{model.name}, placement, engine::Visibility::Inherited);
  // Meshes without a texture name share the empty key, so they get one material between them.
  std::map<std::optional<std::string>, engine::Handle<engine::StandardMaterial>> cache;
  for (const kovo_assets::qwml::Mesh& mesh : model.meshes) {
    auto it = cache.find(mesh.texture);
    if (it == cache.end()) {
      // The handle stays empty when the mesh names no picture or `textures` lacks the name; the
      // material is then plain white.
      engine::Handle<engine::Image> texture;
      if (mesh.texture) {
        if (auto t = textures.find(*mesh.texture); t != textures.end())
          texture = images.add(convert::image(t->second));
      }
      const bool lit = mesh.normals.size() == mesh.positions.size();
      it = cache.emplace(mesh.texture, materials.add(material(texture, lit))).first;
    }
    const engine::Entity e =
        commands.spawn(engine::DrawMesh{meshes.add(convert::mesh(mesh, false))},
                       engine::DrawMaterial<engine::StandardMaterial>{it->second}, engine::Transform{});
    commands.set_parent(e, root);
  }
  return root;
}

}  // namespace kovo_render::props

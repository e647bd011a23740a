// Free-standing models (the ball, the court ambience's models): a root entity at a given
// placement with one child per mesh, sharing one material per texture name.
#pragma once

#include <map>
#include <string>

#include "engine/asset.hpp"
#include "engine/ecs.hpp"
#include "engine/material.hpp"
#include "engine/mesh.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_render::props {

inline constexpr float kRoughness = 0.7f;

// The material a prop mesh's texture name first gets: white, the picture of that name, opaque,
// lit only when that first mesh has one normal per position, not double-sided but not culled.
[[nodiscard]] engine::StandardMaterial material(engine::Handle<engine::Image> texture, bool lit);

engine::Entity spawn(engine::Commands commands, const kovo_assets::qwml::Model& model,
                     const std::map<std::string, kovo_assets::ssh::Texture>& textures,
                     const engine::Transform& placement, engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials,
                     engine::Assets<engine::Image>& images);

}  // namespace kovo_render::props

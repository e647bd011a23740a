// Free-standing models (the ball, the court ambience's models): a root entity at a given
// placement with one child per mesh, sharing one material per texture name.
#pragma once

#include <map>
#include <string>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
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

/*
 * Turns a loaded court into entities: one root per model, with a child for each visible mesh. The
 * model's name decides its role, which sets the depth bias of its materials or gives its meshes a
 * HoopSkin. That skin keeps the rest positions, joints and weights on the CPU, so that
 * HoopSkin::pose can later rewrite the same mesh asset when the rim moves.
 */
#include "kovo_render/court/court.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/vec.hpp"
#include "engine/draw/transform.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_render/picture/convert.hpp"

namespace kovo_render::court {

namespace qwml = kovo_assets::qwml;

// The name must be the key plus exactly one letter, in matching case: with key "abc", "abcf" is
// layered from bias 4, "abcl" layered from 260, and "abcb" and "abcd" are hoops 1 and 0. Other
// names get the default role.
ModelRole role_of(std::string_view key, std::string_view model) {
  if (model.size() != key.size() + 1 || model.substr(0, key.size()) != key) return {};
  switch (model.back()) {
    case 'f':
      return {Role::Layered, 4, 0};
    case 'l':
      return {Role::Layered, 260, 0};
    case 'b':
      return {Role::Hoop, 0, 1};
    case 'd':
      return {Role::Hoop, 0, 0};
    default:
      return {};
  }
}

// Each mesh of a layered model sits 4 above the one before, up to the sixteenth; later ones share
// its bias. The 'f' model thus spans 4 to 64 and the 'l' model 260 to 320, so the two ranges do
// not overlap.
std::uint32_t depth_bias(const ModelRole& role, std::size_t n) {
  if (role.role != Role::Layered) return 0;
  return role.bias_base + 4 * static_cast<std::uint32_t>(std::min<std::size_t>(n, 15));
}

// `moved` is where the rest point ends up, not an offset. With rest (0, 3, 0), moved (0, 3, 1) and
// no rotation, the point (1, 3, 0) goes to (1, 3, 1).
glm::vec3 apply(const RimMove& move, glm::vec3 p) {
  const kovo_base::vec::Vec3 local = {p.x - move.rest[0], p.y - move.rest[1], p.z - move.rest[2]};
  const kovo_base::vec::Vec3 turned = kovo_base::vec::rotate(move.rotation, local);
  return {turned[0] + move.moved[0], turned[1] + move.moved[1], turned[2] + move.moved[2]};
}

void HoopSkin::pose(const RimMoves& next, engine::Assets<engine::Mesh>& meshes) {
  // Unchanged moves leave the mesh asset untouched and skip the whole vertex loop.
  if (next == moves) return;
  moves = next;
  // The shortest array sets the count, so no vertex is read without its joints and weights.
  const std::size_t n = std::min({positions.size(), joints.size(), weights.size()});
  std::vector<glm::vec3> out(n);
  for (std::size_t v = 0; v < n; ++v) {
    glm::vec3 sum(0.0f);
    for (std::size_t k = 0; k < 4; ++k) {
      // Joint numbers above 4 use move 4 instead of reading past it.
      const RimMove& m = moves[std::min<std::size_t>(joints[v][k], 4)];
      // Each pose starts from the stored rest positions, not the last result, so errors do not
      // build up. The weights are used as given, without being scaled to a sum of 1.
      sum += weights[v][static_cast<glm::length_t>(k)] * apply(m, positions[v]);
    }
    out[v] = sum;
  }
  if (engine::Mesh* mesh = meshes.get_mut(this->mesh)) mesh->set_positions(std::move(out));
}

engine::StandardMaterial material(engine::Handle<engine::Image> texture, bool blended, float depth_bias) {
  engine::StandardMaterial m;
  m.base_color = engine::LinearColor::white();
  m.base_color_texture = std::move(texture);
  m.alpha_mode = blended ? engine::AlphaMode::Blend : engine::AlphaMode::Opaque;
  m.unlit = true;
  m.double_sided = true;
  m.cull_mode = engine::CullMode::None;
  m.depth_bias = depth_bias;
  m.fog_enabled = true;
  return m;
}

std::vector<engine::Entity> spawn(engine::Commands commands, const kovo_assets::court::Court& court,
                                  engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::StandardMaterial>& materials,
                                  engine::Assets<engine::Image>& images) {
  // role_of compares case exactly, so the id is lowered first; only ASCII letters change.
  std::string key = court.id;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::map<std::pair<std::optional<std::string>, std::int32_t>, engine::Handle<engine::StandardMaterial>>
      cache;
  // Meshes with the same texture name and bias share one material. Blending follows from the
  // texture, so the key need not hold it. A missing name or an unknown texture gives plain opaque
  // white.
  auto material_for = [&](const std::optional<std::string>& name, std::uint32_t bias) {
    const auto cache_key = std::make_pair(name, static_cast<std::int32_t>(bias));
    if (auto it = cache.find(cache_key); it != cache.end()) return it->second;
    engine::Handle<engine::Image> texture;
    bool blended = false;
    if (name) {
      if (auto it = court.textures.find(*name); it != court.textures.end()) {
        texture = images.add(convert::image(it->second));
        blended = it->second.has_alpha();
      }
    }
    auto handle = materials.add(material(texture, blended, static_cast<float>(bias)));
    cache.emplace(cache_key, handle);
    return handle;
  };

  std::vector<engine::Entity> roots;
  roots.reserve(court.models.size());
  for (const qwml::Model& model : court.models) {
    const ModelRole role = role_of(key, model.name);
    // A model without a placement stays at the origin, unrotated.
    engine::Transform at;
    if (auto it = court.placements.find(model.name); it != court.placements.end()) {
      const auto& p = it->second;
      at.translation = {p.translation[0], p.translation[1], p.translation[2]};
      at.rotation = engine::quat_xyzw(p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]);
    }
    const engine::Entity root = commands.spawn(engine::Name{model.name}, at, engine::Visibility::Inherited);
    std::vector<const qwml::Mesh*> shown;
    std::size_t n = 0;
    for (const qwml::Mesh& mesh : model.meshes) {
      // Hidden meshes are skipped before `n` is used, so they take no bias step: the third visible
      // mesh of an 'f' model gets 4 + 4 x 2 = 12, however many hidden ones precede it.
      if (mesh.part && kovo_assets::court::hidden_group(*mesh.part)) continue;
      shown.push_back(&mesh);
      const std::uint32_t bias = depth_bias(role, n);
      const engine::Handle<engine::StandardMaterial> mat = material_for(mesh.texture, bias);
      const engine::Handle<engine::Mesh> handle = meshes.add(convert::mesh(mesh, false));
      const engine::Entity e =
          commands.spawn(engine::Name{convert::batch_name(model.name, mesh)}, engine::DrawMesh{handle},
                         engine::DrawMaterial<engine::StandardMaterial>{mat}, engine::Transform{});
      // A mesh without one joint entry per vertex is still drawn, but gets no skin and so does not
      // follow the rim.
      if (role.role == Role::Hoop && mesh.joints.size() == mesh.positions.size()) {
        HoopSkin skin;
        skin.hoop = role.hoop;
        skin.mesh = handle;
        for (const auto& p : mesh.positions) skin.positions.emplace_back(p[0], p[1], p[2]);
        skin.joints = mesh.joints;
        for (const auto& w : mesh.weights) skin.weights.emplace_back(w[0], w[1], w[2], w[3]);
        commands.insert(e, std::move(skin));
      }
      if (mesh.part) commands.insert(e, DrawGroup{*mesh.part});
      // The child's own transform is the identity, so it takes its place in the scene from the
      // root.
      commands.set_parent(e, root);
      ++n;
    }
    // `shown` holds pointers into court.models, so they are good only while `court` lives. Hidden
    // meshes are not among them.
    if (role.role == Role::Hoop) commands.insert(root, shadow::ShadowSource::rigid(shown));
    roots.push_back(root);
  }
  return roots;
}

}  // namespace kovo_render::court

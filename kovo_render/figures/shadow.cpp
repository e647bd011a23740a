#include "kovo_render/figures/shadow.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "engine/ecs/schedule.hpp"

namespace kovo_render::shadow {

namespace {

glm::vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

// The projection's vectors four lanes wide (x, y, z and a spare), each lane doing the operations
// glm does on that component in the same order, so that the results are the same to the bit.
using Lanes = float __attribute__((vector_size(16)));
Lanes lanes(const glm::vec3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
Lanes splat(float x) { return Lanes{x, x, x, x}; }
void store(glm::vec3& to, Lanes v) { to = glm::vec3(v[0], v[1], v[2]); }

// An affine map from a caster's (or a joint's) space to the flattened shadow in its own: the
// linear part's columns and the offset.
struct Folded {
  Lanes x, y, z, offset;
  // As glm's matrix times vector, plus the offset: column by column.
  Lanes apply(const glm::vec3& p) const { return x * splat(p.x) + y * splat(p.y) + z * splat(p.z) + offset; }
};

}  // namespace

ShadowStyle ShadowStyle::from_court(const kovo_assets::courtfx::CourtFx& fx) {
  ShadowStyle style;
  style.colour = fx.shadow_colour;
  style.floor = 0.0f;
  const glm::vec3 v = vec(fx.sun_direction);
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(std::isfinite(inv) && inv > 0.0f)) {
    style.light = {0.0f, -1.0f, 0.0f};
    return style;
  }
  const glm::vec3 n = v * inv;
  if (n.y > -0.2f) {
    const float s = 1.0f / std::sqrt(n.x * n.x + n.z * n.z + 0.04f);
    style.light = {n.x * s, -0.2f * s, n.z * s};
  } else {
    style.light = n;
  }
  return style;
}

ShadowSource ShadowSource::make(std::span<const kovo_assets::qwml::Mesh* const> meshes,
                                std::vector<glm::mat4> inverse_binds) {
  ShadowSource s;
  for (const kovo_assets::qwml::Mesh* m : meshes) {
    const std::size_t n = m->positions.size();
    if (m->joints.size() != n) continue;
    for (std::uint32_t index : m->indices) {
      if (index >= n) continue;  // the model reader never gives one; a figure must not crash on it
      s.positions.push_back(vec(m->positions[index]));
      s.joints.push_back(m->joints[index]);
      const auto& w = index < m->weights.size() ? m->weights[index] : std::array<float, 4>{0, 0, 0, 0};
      s.weights.emplace_back(w[0], w[1], w[2], w[3]);
    }
  }
  s.inverse_binds = std::move(inverse_binds);
  s.is_rigid = false;
  return s;
}

ShadowSource ShadowSource::rigid(std::span<const kovo_assets::qwml::Mesh* const> meshes) {
  ShadowSource s;
  for (const kovo_assets::qwml::Mesh* m : meshes) {
    for (std::uint32_t index : m->indices) {
      if (index >= m->positions.size()) continue;
      s.positions.push_back(vec(m->positions[index]));
    }
  }
  s.is_rigid = true;
  return s;
}

ShadowMaterial material(const ShadowStyle& style) {
  ShadowMaterial m;
  m.base.base_color = engine::LinearColor::from_srgb(style.colour[0], style.colour[1], style.colour[2],
                                                     kovo_base::clamp_number(style.colour[3], 0.0f, 1.0f));
  m.base.alpha_mode = engine::AlphaMode::Blend;
  m.base.unlit = true;
  m.base.double_sided = true;
  m.base.cull_mode = engine::CullMode::None;
  m.base.fog_enabled = true;
  return m;
}

float plane_height(float floor, std::size_t triangles, std::size_t i) {
  return floor + kLift + static_cast<float>(triangles - i / 3) * kLayer;
}

void plugin(engine::App& app) {
  app.add_plugin(engine::MaterialPlugin<ShadowMaterial>{});
  app.add_systems(engine::PostUpdate, engine::chain(attach, project)
                                          .after(engine::TransformPropagate)
                                          .after(engine::VisibilityPropagate)
                                          .run_if(engine::resource_exists<ShadowStyle>()));
}

void attach(engine::Commands commands, engine::Res<ShadowStyle> style,
            engine::Query<engine::Entity, ShadowSource&, engine::Added<ShadowSource>> added,
            engine::ResMut<engine::Assets<engine::Mesh>> meshes,
            engine::ResMut<engine::Assets<ShadowMaterial>> materials) {
  if (added.empty()) return;
  const engine::Handle<ShadowMaterial> shared = materials->add(material(*style));
  added.each([&](engine::Entity caster, ShadowSource& source) {
    const std::size_t n = source.positions.size();
    engine::Mesh mesh;
    mesh.set_positions(std::vector<glm::vec3>(n, glm::vec3(0.0f)));
    mesh.set_normals(std::vector<glm::vec3>(n, glm::vec3(0.0f, 1.0f, 0.0f)));
    source.mesh = meshes->add(std::move(mesh));
    const engine::Entity child = commands.spawn(engine::Name{"shadow"}, engine::DrawMesh{source.mesh},
                                                engine::DrawMaterial<ShadowMaterial>{shared},
                                                engine::Transform{}, engine::NoFrustumCulling{});
    commands.set_parent(child, caster);
  });
}

void project_caster(const ShadowStyle& style, const ShadowSource& source, const glm::mat4& global,
                    std::span<const glm::mat4> palette, std::vector<glm::vec3>& out) {
  // Per corner the flattening is w -> (w.x + t light.x, h, w.z + t light.z) with
  // t = (w.y - h) / -light.y, that is L w + h (-kx, 1, -kz) with L's columns (1, 0, 0),
  // (kx, 0, kz), (0, 0, 1); the caster's inverse then takes it back to its own space. Both are
  // affine, so they fold into each joint's matrix once per caster instead of once per corner.
  const glm::mat4 inverse = glm::inverse(global);
  const float kx = style.light.x / -style.light.y;
  const float kz = style.light.z / -style.light.y;
  const glm::mat3 flatten(glm::vec3(1, 0, 0), glm::vec3(kx, 0, kz), glm::vec3(0, 0, 1));
  const glm::mat3 back = glm::mat3(inverse) * flatten;
  const Lanes per_height = lanes(glm::mat3(inverse) * glm::vec3(-kx, 1, -kz));
  const Lanes origin = lanes(glm::vec3(inverse[3]));
  auto fold = [&](const glm::mat4& m) {
    const glm::mat3 linear = back * glm::mat3(m);
    return Folded{lanes(linear[0]), lanes(linear[1]), lanes(linear[2]), lanes(back * glm::vec3(m[3]))};
  };

  const std::size_t n = source.positions.size();
  const std::size_t triangles = n / 3;
  out.resize(n);
  // Each corner sits its triangle's layer above the floor.
  const auto height = [&](std::size_t i) { return splat(plane_height(style.floor, triangles, i)); };
  if (source.is_rigid) {
    const Folded f = fold(global);
    for (std::size_t i = 0; i < n; ++i)
      store(out[i], f.apply(source.positions[i]) + height(i) * per_height + origin);
    return;
  }
  std::vector<Folded> joints;
  joints.reserve(palette.size());
  for (const glm::mat4& m : palette) joints.push_back(fold(m));
  const std::size_t rows = std::min(source.joints.size(), source.weights.size());
  for (std::size_t i = 0; i < n; ++i) {
    Lanes w{};  // the skinned corner, already flattened and taken back
    if (rows > 0) {
      const std::size_t row = std::min(i, rows - 1);
      const auto& joint = source.joints[row];
      const glm::vec4& weight = source.weights[row];
      const glm::vec3& p = source.positions[i];
      for (int k = 0; k < 4; ++k) {
        const std::size_t j = joint[static_cast<std::size_t>(k)];
        if (weight[k] > 0.0f && j < joints.size()) w += splat(weight[k]) * joints[j].apply(p);
      }
    }
    store(out[i], w + height(i) * per_height + origin);
  }
}

void project(engine::Res<ShadowStyle> style,
             engine::Query<const ShadowSource&, const animation::Rig*, const engine::GlobalTransform&,
                           const engine::InheritedVisibility*>
                 casters,
             engine::Query<const engine::GlobalTransform&> joints,
             engine::ResMut<engine::Assets<engine::Mesh>> meshes,
             engine::Local<std::vector<glm::mat4>> palette) {
  casters.each([&](const ShadowSource& source, const animation::Rig* rig,
                   const engine::GlobalTransform& global, const engine::InheritedVisibility* visible) {
    if (!source.mesh) return;
    if (visible != nullptr && !visible->visible) return;
    palette->clear();
    if (!source.is_rigid && rig != nullptr) {
      const std::size_t count = std::min(rig->bones.size(), source.inverse_binds.size());
      for (std::size_t k = 0; k < count; ++k) {
        const auto joint = joints.get(rig->bones[k]);
        const glm::mat4 at = joint ? std::get<0>(*joint).matrix : glm::mat4(1.0f);
        palette->push_back(at * source.inverse_binds[k]);
      }
    }
    engine::Mesh* mesh = meshes->get_mut(source.mesh);
    if (mesh == nullptr) return;
    // Last frame's positions make the room for this frame's: nothing is allocated or cleared.
    std::vector<glm::vec3> out = mesh->take_positions();
    project_caster(*style, source, global.matrix, *palette, out);
    mesh->set_positions(std::move(out));
  });
}

}  // namespace kovo_render::shadow

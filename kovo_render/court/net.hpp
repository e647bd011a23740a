// Cloth nets: 70 points hanging from a rim in seven rings of ten. The top ring is carried by the
// rim's move; the other rings swing under gravity (Verlet, velocity kept at 0.97 a tick, 1/120
// units a tick squared downwards), keep their spacing through 120 distance links satisfied once a
// tick in list order, and are pushed out of spheres (NetCollider; the ball carries one). One
// step a fixed 60 Hz tick; the net's mesh is rewritten every tick.
//
// Point i = 10 x ring + k, ring 0 (pinned) at the rim down to ring 6, k around the ring from +z
// towards +x. Links: the 60 vertical ones (k, k + 10) first, then the 60 around rings 1 to 6.
//
// Degenerate shapes are skipped for the tick: a link whose length is 1e-6 or less (or not
// finite), a free point 1e-6 or less from a collider's centre. No NaN enters the cloth.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_render/court/court.hpp"

#include <glm/vec3.hpp>

namespace kovo_render::net {

inline constexpr std::size_t kRings = 7;
inline constexpr std::size_t kAround = 10;
inline constexpr std::size_t kPoints = kRings * kAround;  // 70
inline constexpr std::size_t kLinks = 120;
inline constexpr std::size_t kVertices = kRings * (kAround + 1);  // 77
inline constexpr float kKeep = 0.97f;
inline constexpr float kGravity = 1.0f / 120.0f;
inline constexpr float kReach = 1.2f;
inline constexpr float kDegenerate = 1e-6f;

// A sphere that pushes the nets: its centre is the entity's global translation.
struct NetCollider {
  float radius = 0.0f;
};

struct Link {
  std::uint32_t a = 0, b = 0;
  float length = 0.0f;
};

using Points = std::array<glm::vec3, kPoints>;

struct Net {
  court::RimMove rim{};  // in court coordinates; identity at spawn
  engine::Handle<engine::Mesh> mesh;
  Points points{};
  Points previous{};
  Points rest{};
  std::array<Link, kLinks> links{};
};

struct Sphere {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
};

[[nodiscard]] Points rest_points(glm::vec3 centre);
[[nodiscard]] std::array<Link, kLinks> links(const Points& rest);
// The 77 mesh positions: each ring's ten points, then its point 0 again (the seam).
[[nodiscard]] std::vector<glm::vec3> vertices(std::span<const glm::vec3> points);
// The net mesh at the given points: uv (column, ring), no normals, 360 indices.
[[nodiscard]] engine::Mesh mesh(const Points& points);
[[nodiscard]] engine::StandardMaterial material(engine::Handle<engine::Image> texture);

// The net hanging at rest from the rim centre (court coordinates), textured when a picture is
// given, grey otherwise.
engine::Entity spawn(engine::Commands commands, glm::vec3 centre, const kovo_assets::ssh::Texture* texture,
                     engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials,
                     engine::Assets<engine::Image>& images);

// One tick of one net: pin, integrate, links, colliders (the mesh is left to the caller).
void simulate(Net& net, std::span<const Sphere> colliders);
// Its phases, in that order.
void pin(Net& net);
void integrate(Net& net);
void satisfy(Points& points, const Link& link);
void collide(Points& points, const Sphere& sphere);

// The system (FixedUpdate).
void step(engine::Query<Net&> nets,
          engine::Query<const engine::GlobalTransform&, const NetCollider&> colliders,
          engine::ResMut<engine::Assets<engine::Mesh>> meshes);

}  // namespace kovo_render::net

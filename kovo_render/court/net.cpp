/*
 * Simulates a net as points joined by links and copies them into a mesh. `spawn` lays out rings of
 * points around a centre and derives the links from them. On each step, `simulate` pins the top
 * ring to the rim, moves the other points by their last displacement and gravity, corrects the
 * link lengths and pushes points out of the spheres; `step` then writes the mesh. The order
 * matters: `integrate` saves the old positions before links and spheres correct the new ones, so
 * those corrections carry into the next movement.
 */
#include "kovo_render/court/net.hpp"

#include <cmath>
#include <numbers>

#include "engine/draw/transform.hpp"
#include "kovo_render/picture/convert.hpp"

namespace kovo_render::net {

namespace {

struct Ring {
  float radius, drop;
};
// Ring 0 is the one the rim holds. The last two rings share a radius, so the links between them
// hang straight down, 0.1 long.
constexpr std::array<Ring, kRings> kShape = {{{0.77f, 0.1f},
                                              {0.5f, 0.55f},
                                              {0.42f, 0.83f},
                                              {0.38f, 0.965f},
                                              {0.36f, 1.1f},
                                              {0.33f, 1.2f},
                                              {0.33f, 1.3f}}};

// The grey of a net without a picture (sRGB).
constexpr float kGrey = 0.9f;

}  // namespace

Points rest_points(glm::vec3 centre) {
  Points out{};
  for (std::size_t ring = 0; ring < kRings; ++ring) {
    for (std::size_t k = 0; k < kAround; ++k) {
      const float angle = static_cast<float>(k) * 36.0f * (std::numbers::pi_v<float> / 180.0f);
      out[ring * kAround + k] = {centre.x + kShape[ring].radius * std::sin(angle),
                                 centre.y - kShape[ring].drop,
                                 centre.z + kShape[ring].radius * std::cos(angle)};
    }
  }
  return out;
}

std::array<Link, kLinks> links(const Points& rest) {
  std::array<Link, kLinks> out{};
  std::size_t n = 0;
  auto add = [&](std::size_t a, std::size_t b) {
    out[n++] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), glm::length(rest[b] - rest[a])};
  };
  // The upper point is `a`, so only `a` can be pinned; `satisfy` tests just that end.
  for (std::size_t k = 0; k + kAround < kPoints; ++k) add(k, k + kAround);
  // Starts below the top ring, since `satisfy` would pull a pinned point away if both ends were
  // pinned. The modulo closes each ring, linking its last point to its first.
  for (std::size_t ring = 1; ring < kRings; ++ring) {
    for (std::size_t k = 0; k < kAround; ++k) add(ring * kAround + k, ring * kAround + (k + 1) % kAround);
  }
  return out;
}

std::vector<glm::vec3> vertices(std::span<const glm::vec3> points) {
  std::vector<glm::vec3> out;
  out.reserve(kVertices);
  for (std::size_t ring = 0; ring < kRings; ++ring) {
    // The extra column repeats point 0 with its own texture position, so the last cell runs from 9
    // to 10 instead of back to 0.
    for (std::size_t column = 0; column <= kAround; ++column)
      out.push_back(points[ring * kAround + column % kAround]);
  }
  return out;
}

engine::Mesh mesh(const Points& points) {
  engine::Mesh m;
  m.set_positions(vertices(points));
  std::vector<glm::vec2> uvs;
  uvs.reserve(kVertices);
  for (std::size_t ring = 0; ring < kRings; ++ring) {
    for (std::size_t column = 0; column <= kAround; ++column) uvs.emplace_back(float(column), float(ring));
  }
  m.set_uvs(std::move(uvs));
  std::vector<std::uint32_t> indices;
  indices.reserve(360);
  // A row has 11 vertices, and the row at 66 is the last, so no strip starts there. The first cell
  // gives triangles 0, 11, 1 and 1, 11, 12; six strips of ten cells fill the 360 indices.
  for (std::uint32_t b = 0; b < 66; b += 11) {
    for (std::uint32_t c = 0; c < 10; ++c) {
      indices.insert(indices.end(), {b + c, b + c + 11, b + c + 1, b + c + 1, b + c + 11, b + c + 12});
    }
  }
  m.set_indices(std::move(indices));
  return m;
}

engine::StandardMaterial material(engine::Handle<engine::Image> texture) {
  engine::StandardMaterial m;
  m.unlit = true;
  m.double_sided = true;
  m.cull_mode = engine::CullMode::None;
  m.alpha_mode = engine::AlphaMode::Mask;
  m.alpha_cutoff = 0.5f;
  // Tested before the move below takes the handle away.
  m.base_color =
      texture ? engine::LinearColor::white() : engine::LinearColor::from_srgb(kGrey, kGrey, kGrey, 1.0f);
  m.base_color_texture = std::move(texture);
  return m;
}

engine::Entity spawn(engine::Commands commands, glm::vec3 centre, const kovo_assets::ssh::Texture* texture,
                     engine::Assets<engine::Mesh>& meshes,
                     engine::Assets<engine::StandardMaterial>& materials,
                     engine::Assets<engine::Image>& images) {
  Net net;
  net.rest = rest_points(centre);
  net.points = net.rest;
  // Equal to the current points, so the net starts without speed.
  net.previous = net.rest;
  net.links = links(net.rest);
  net.mesh = meshes.add(mesh(net.rest));
  engine::Handle<engine::Image> picture;
  if (texture != nullptr) picture = images.add(convert::image(*texture));
  const auto mat = materials.add(material(std::move(picture)));
  return commands.spawn(engine::Name{"net"}, engine::DrawMesh{net.mesh},
                        engine::DrawMaterial<engine::StandardMaterial>{mat}, engine::Transform{},
                        engine::NoFrustumCulling{}, std::move(net));
}

// Placed from the rest positions, not the current ones, so errors cannot build up over the ticks.
void pin(Net& net) {
  for (std::size_t q = 0; q < kAround; ++q) net.points[q] = court::apply(net.rim, net.rest[q]);
}

void integrate(Net& net) {
  // 1.97 p - 0.97 previous + g, written so that a point at rest moves by exactly g.
  for (std::size_t i = kAround; i < kPoints; ++i) {
    const glm::vec3 now = net.points[i];
    net.points[i] = now + kKeep * (now - net.previous[i]) + glm::vec3(0.0f, -kGravity, 0.0f);
    net.previous[i] = now;
  }
}

void satisfy(Points& p, const Link& link) {
  if (link.a >= kPoints || link.b >= kPoints) return;
  const glm::vec3 d = p[link.b] - p[link.a];
  const float l = glm::length(d);
  if (!(l > kDegenerate) || !std::isfinite(l)) return;
  // Half the error as a fraction of the length. A link of rest length 0.4 stretched to 0.5 gives
  // 0.1, so each free end moves 0.05; a link that is too short gives a negative value and is
  // pushed apart.
  const float s = (l - link.length) / l * 0.5f;
  if (link.a >= kAround) {
    p[link.a] += s * d;
    p[link.b] -= s * d;
  } else {
    p[link.b] -= 2.0f * s * d;  // the pinned end stays: the free end takes the whole error
  }
}

void collide(Points& p, const Sphere& sphere) {
  const float reach = kReach * sphere.radius;
  for (std::size_t i = kAround; i < kPoints; ++i) {
    const glm::vec3 v = p[i] - sphere.centre;
    const float l = glm::length(v);
    // A point at the sphere's centre has no direction to be pushed in and stays; the negated test
    // also catches NaN.
    if (!(l > kDegenerate) || !std::isfinite(l)) continue;
    if (reach > l) p[i] = sphere.centre + v * (reach / l);
  }
}

void simulate(Net& net, std::span<const Sphere> colliders) {
  pin(net);
  integrate(net);
  // One pass, in which each link sees the corrections before it. Spheres come last, so keeping
  // points out of them wins over link lengths.
  for (const Link& link : net.links) satisfy(net.points, link);
  for (const Sphere& sphere : colliders) collide(net.points, sphere);
}

void step(engine::Query<Net&> nets,
          engine::Query<const engine::GlobalTransform&, const NetCollider&> colliders,
          engine::ResMut<engine::Assets<engine::Mesh>> meshes) {
  std::vector<Sphere> spheres;
  colliders.each([&](const engine::GlobalTransform& at, const NetCollider& c) {
    spheres.push_back({at.translation(), c.radius});
  });
  for (Net& net : nets) {
    simulate(net, spheres);
    // A net whose mesh is gone from the store is still simulated.
    if (engine::Mesh* m = meshes->get_mut(net.mesh)) m->set_positions(vertices(net.points));
  }
}

}  // namespace kovo_render::net

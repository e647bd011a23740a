// The court on screen: every model of the loaded court becomes a root entity with one child per
// mesh. From the model names alone the court tells which models are layered (their meshes drawn
// with growing depth biases, so each layer wins over the ones before) and which are the two
// hoops (their skinned meshes follow the simulated rims through HoopSkin, and they cast shadows).
//
// Model roles, by the court's name in ASCII lower case (key) and the model's name compared byte
// for byte: key + "f" layered from bias 4, key + "l" layered from bias 260, key + "b" hoop 1,
// key + "d" hoop 0; every other model is plain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/material.hpp"
#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_assets/models/court.hpp"
#include "kovo_sim/ball/rim.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kovo_render::court {

using RimMove = kovo_sim::ball::rim::Move;
using RimMoves = std::array<RimMove, 5>;

// A court mesh's group name, exactly as the model gives it (only meshes with a group).
struct DrawGroup {
  std::string name;
};

enum class Role : std::uint8_t { Plain, Layered, Hoop };

struct ModelRole {
  Role role = Role::Plain;
  std::uint32_t bias_base = 0;  // layered
  std::size_t hoop = 0;         // hoop
  friend bool operator==(const ModelRole&, const ModelRole&) = default;
};

// The role of model `model` of a court whose name in lower case is `key`.
[[nodiscard]] ModelRole role_of(std::string_view key, std::string_view model);
// The depth bias of the n-th counted mesh of a model: base + 4 x min(n, 15) when layered, else 0.
[[nodiscard]] std::uint32_t depth_bias(const ModelRole& role, std::size_t n);

// Re-skins one hoop mesh on the CPU from the five rim moves, in the hoop model's own space.
struct HoopSkin {
  RimMoves moves{};  // the moves last applied; identity at spawn
  std::size_t hoop = 0;
  engine::Handle<engine::Mesh> mesh;
  std::vector<glm::vec3> positions;  // rest positions
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<glm::vec4> weights;

  // Nothing when every move equals the stored one (IEEE equality: a NaN always re-poses).
  // Otherwise each vertex becomes w0 M0(p) + w1 M1(p) + w2 M2(p) + w3 M3(p), unnormalised, with Mk
  // the move min(jk, 4), for as many vertices as the shortest list, written into the mesh.
  void pose(const RimMoves& next, engine::Assets<engine::Mesh>& meshes);
};

// A point moved by a rim move: rotation x (p - pivot) + target.
[[nodiscard]] glm::vec3 apply(const RimMove& move, glm::vec3 p);

// The court's material for a mesh: white, the court texture of the mesh (blended when it has any
// alpha below 255), unlit, double-sided without culling, the bias given.
[[nodiscard]] engine::StandardMaterial material(engine::Handle<engine::Image> texture, bool blended,
                                                float depth_bias);

// Spawns every model of the court; the roots in the court's model order.
std::vector<engine::Entity> spawn(engine::Commands commands, const kovo_assets::court::Court& court,
                                  engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::StandardMaterial>& materials,
                                  engine::Assets<engine::Image>& images);

}  // namespace kovo_render::court

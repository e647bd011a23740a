// Meshes: triangle lists with per-vertex attributes, the builders of the simple shapes, and the
// components that put a mesh into the scene.
//
// A `Mesh` is an asset (`Assets<Mesh>`) that keeps its data on the CPU: systems may read it and
// rewrite it at any time (through `Assets<Mesh>::get_mut`, which marks the asset changed). The
// renderer keeps the GPU buffers as a cache by asset id, one buffer per attribute: every
// attribute (and the index list) has its own revision, so a rewritten mesh uploads only what was
// set again, in place when the new data is no larger than the buffer. The buffers go when the
// asset goes.
//
// Attributes, one entry per vertex, each optional but the positions:
//   position  f32 x 3       normal        f32 x 3 (without normals a lit material shades unlit)
//   uv        f32 x 2       joint indices u16 x 4 (with the weights: a skinned mesh)
//   colour    f32 x 4       joint weights f32 x 4
// Colours are linear and multiply the material's base colour. An attribute whose length differs
// from the positions' is left out when drawing (the vertex takes the attribute's default: uv 0,
// colour white, no normal, no skin). Triangles are three indices each when the mesh has an index
// list (32-bit), else three vertices each in order; an index past the vertex count drops the mesh
// from the frame, with one warning per mesh.
//
// Orientation: a triangle whose corners run counter-clockwise, seen from the side it faces, is a
// front face. The builders make their shapes so.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/ecs/ecs.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// An axis-aligned box, in the mesh's own space.
struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 half_extents() const { return (max - min) * 0.5f; }
  friend bool operator==(const Aabb&, const Aabb&) = default;
};

enum class MeshAttribute : std::uint8_t { Position, Uv0, Color, Normal, JointIndex, JointWeight, Indices };
inline constexpr std::size_t kMeshAttributes = 7;

class Mesh {
 public:
  using JointIndices = std::array<std::uint16_t, 4>;

  Mesh() = default;

  // -- Setting: each setter replaces the attribute and gives it a new revision ---------------
  Mesh& set_positions(std::vector<glm::vec3> v);
  Mesh& set_uvs(std::vector<glm::vec2> v);
  Mesh& set_colors(std::vector<glm::vec4> v);
  Mesh& set_normals(std::vector<glm::vec3> v);
  Mesh& set_joint_indices(std::vector<JointIndices> v);
  Mesh& set_joint_weights(std::vector<glm::vec4> v);
  // No list: every three vertices in order are a triangle.
  Mesh& set_indices(std::optional<std::vector<std::uint32_t>> v);
  // Hands the positions over, leaving none (and no bounds), so that a mesh rewritten every frame
  // can fill last frame's storage and set it again.
  std::vector<glm::vec3> take_positions();

  // -- Reading -------------------------------------------------------------------------------
  const std::vector<glm::vec3>& positions() const { return positions_; }
  const std::vector<glm::vec2>& uvs() const { return uvs_; }
  const std::vector<glm::vec4>& colors() const { return colors_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<JointIndices>& joint_indices() const { return joints_; }
  const std::vector<glm::vec4>& joint_weights() const { return weights_; }
  const std::optional<std::vector<std::uint32_t>>& indices() const { return indices_; }
  std::size_t vertex_count() const { return positions_.size(); }
  // Corners drawn: the index count, else the vertex count (rounded down to whole triangles).
  std::size_t corner_count() const;
  std::size_t triangle_count() const { return corner_count() / 3; }
  // Whether the attribute is drawn: present, with one entry per position.
  bool usable(MeshAttribute a) const;
  bool skinned() const { return usable(MeshAttribute::JointIndex) && usable(MeshAttribute::JointWeight); }
  // The bounds of the positions; none for a mesh without positions (or with a non-finite one).
  const std::optional<Aabb>& aabb() const { return aabb_; }
  // Unique across all meshes of the process: a cache that saw this revision holds this data.
  std::uint64_t revision(MeshAttribute a) const { return revisions_[static_cast<std::size_t>(a)]; }

  // -- Builders ------------------------------------------------------------------------------
  // A rectangle in the x-y plane facing +z, `half_size` from its centre: uv (0, 0) at the top
  // left (-x, +y), (1, 1) at the bottom right. Sprites and billboards are rectangles that their
  // systems turn to the camera.
  static Mesh rectangle(glm::vec2 half_size);
  // A flat ring in the x-y plane facing +z, centred on the origin, with `resolution` segments.
  static Mesh annulus(float inner_radius, float outer_radius, std::uint32_t resolution = 32);
  // A box of the given half extents centred on the origin, each face with its own normals.
  static Mesh cuboid(glm::vec3 half_extents);
  // A flat square in the x-z plane facing +y, `half_size` from its centre.
  static Mesh plane(glm::vec2 half_size);

 private:
  void bump(MeshAttribute a);

  std::vector<glm::vec3> positions_;
  std::vector<glm::vec2> uvs_;
  std::vector<glm::vec4> colors_;
  std::vector<glm::vec3> normals_;
  std::vector<JointIndices> joints_;
  std::vector<glm::vec4> weights_;
  std::optional<std::vector<std::uint32_t>> indices_;
  std::optional<Aabb> aabb_;
  std::array<std::uint64_t, kMeshAttributes> revisions_{};
};

// The inverse bind matrices of a skin, in joint order (an asset shared by the meshes of a figure).
struct SkinnedMeshInverseBindposes {
  std::vector<glm::mat4> matrices;
};

// -- Components --------------------------------------------------------------------------------
// The mesh an entity draws, with a `DrawMaterial<M>` (material.hpp), placed by its
// GlobalTransform and shown while its InheritedVisibility is true (or it has none).
struct DrawMesh {
  Handle<Mesh> mesh;
};

// Skinning: the vertices of a skinned mesh follow the joint entities, four influences each: a
// vertex moves by the sum over its influences of weight x (joint's GlobalTransform x inverse bind
// pose), so the mesh reaches world space through its joints alone (the entity's own transform is
// not applied). At most 256 joints; a joint index past the list (or past 255) counts as the
// identity, as does a joint entity without a GlobalTransform.
struct SkinnedMesh {
  Handle<SkinnedMeshInverseBindposes> inverse_bindposes;
  std::vector<Entity> joints;
};
inline constexpr std::size_t kMaxJoints = 256;

// Drawn by every camera whatever its bounds (meshes that move away from their bounds).
struct NoFrustumCulling {};

}  // namespace engine

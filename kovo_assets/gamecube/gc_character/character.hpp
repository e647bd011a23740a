// Characters imported from the GameCube titles: a skinned, textured model with its own skeleton,
// and the matrix routines that judge and repair a skeleton's bind pose.
//
// Conventions: a matrix is 16 floats, column-major (element = 4 x column + row; elements 12 to 14
// the translation; bone matrices end in the row 0, 0, 0, 1). A quaternion is stored x, y, z, w. A
// local transform's matrix is translation x rotation x scale. The y axis is up.
//
// Everything here is plain data and pure single-precision arithmetic: no state, no failures.
// Degenerate input is absorbed: a 3 x 3 block with |determinant| < 1e-12 is not inverted, zero
// lengths are divided by a 1e-12 floor, and NaN never wins a minimum or maximum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::character {

using Matrix = std::array<float, 16>;

struct Local {
  std::array<float, 4> rotation = {0, 0, 0, 1};
  std::array<float, 3> scale = {1, 1, 1};
  std::array<float, 3> translation = {0, 0, 0};
  friend bool operator==(const Local&, const Local&) = default;
};

struct Texture {
  std::string name;
  // Four bytes a pixel (red, green, blue, alpha), rows from the top, each row width x 4 bytes.
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // At least one whole pixel has an alpha other than 255.
  bool translucent = false;

  // A copy of a primary-disc sheet picture under `name`.
  [[nodiscard]] static Texture from_ssh(std::string name, const ssh::Texture& picture);
  friend bool operator==(const Texture&, const Texture&) = default;
};

// The lists need not be equally long: the positions count the vertices, and consumers cope with
// shorter or longer attribute lists.
struct Mesh {
  // Into the owning character's `textures`; none for an untextured mesh.
  std::optional<std::size_t> texture;
  std::string name;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 2>> uvs;
  // Four indices into the owning character's `bones` per vertex, and their weights (not
  // normalised).
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  // Three per triangle, in winding order.
  std::vector<std::uint32_t> indices;
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

struct Bounds {
  std::array<float, 3> min = {0, 0, 0};
  std::array<float, 3> max = {0, 0, 0};
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Character {
  // "v3gc:" or "v1gc:" and the roster entry's key.
  std::string id;
  std::string name;
  // A bone's parent is its index in this list.
  std::vector<qwml::Bone> bones;
  std::vector<Mesh> meshes;
  std::vector<Texture> textures;
  // Warnings collected while the character was assembled, in order.
  std::vector<std::string> notes;
  // The roster's height in inches, when it gives one.
  std::optional<float> height_in;

  // Smallest and largest x, y, z over every mesh position (NaN components ignored); none when no
  // mesh has a position.
  [[nodiscard]] std::optional<Bounds> bounds() const;
};

// --- Matrices ---------------------------------------------------------------------------------
// The inverse of the affine part (3 x 3 block and translation, elements 3, 7, 11 read as 0 and
// written as 0, element 15 written as 1); the input unchanged when the block is singular.
[[nodiscard]] Matrix invert_affine(const Matrix& m);
// The first three columns replaced by the Gram-Schmidt frame of the first two (x, then y made
// perpendicular, then z = x cross y); the rest copied.
[[nodiscard]] Matrix orthonormal(const Matrix& m);
// Rotation, scale (the column lengths, never negative) and translation of a matrix.
[[nodiscard]] Local decompose(const Matrix& m);
// The matrix of a local transform (translation x rotation x scale); the quaternion is used as
// stored, without normalising.
[[nodiscard]] Matrix local_matrix(const Local& local);
// Column-major product a x b.
[[nodiscard]] Matrix multiply(const Matrix& a, const Matrix& b);

// --- Skeletons --------------------------------------------------------------------------------
// One world matrix per bone: locals[i] for the bones it covers (it may be shorter than the list,
// often empty), each bone's own transform for the rest. A bone is placed under its parent only
// when the parent comes before it in the list; otherwise it is a root.
[[nodiscard]] std::vector<Matrix> pose_from_locals(std::span<const qwml::Bone> bones,
                                                   std::span<const Local> locals);
// The largest element difference between each bone's bind world matrix (the inverse of its
// inverse bind matrix) and the world matrix its own transforms give; 0 for no bones.
[[nodiscard]] float bind_mismatch(std::span<const qwml::Bone> bones);
// Rebuilds every bone as a rigid bone (scale exactly 1) at its bind pose: shear and scale of the
// bind matrices are dropped, locals and inverse bind matrices made to agree. Parents, names and
// the extra word stay. A parent index outside the list counts as none.
void rigid_bind_pose(std::span<qwml::Bone> bones);

}  // namespace kovo_assets::character

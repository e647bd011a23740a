/*
 * Provides the matrix and pose arithmetic for character skeletons, along with texture conversion
 * and bounds. Matrices are 16 floats stored column by column, with the translation in elements 12
 * to 14. local_matrix and decompose convert between a matrix and its rotation, scale and
 * translation, and pose_from_locals chains such matrices from parent to child. The bind routines
 * start from a bone's inverse bind matrix: bind_mismatch compares it with the posed skeleton, and
 * rigid_bind_pose rewrites the bones from it without scale.
 */
#include "kovo_assets/gamecube/gc_character/character.hpp"

#include <cmath>

#include "base/num.hpp"
#include "base/vec.hpp"

namespace kovo_assets::character {

namespace {

// The smallest length (or determinant) the bind-pose routines divide by, so a degenerate matrix
// gives no NaNs.
constexpr float kFloor = 1e-12f;

using kovo_base::vec::cross;
using kovo_base::vec::divide;
using kovo_base::vec::dot;
using kovo_base::vec::length;
using kovo_base::vec::Vec3;

Vec3 column(const Matrix& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

void set_column(Matrix& m, int c, const Vec3& v) {
  m[4 * c] = v[0];
  m[4 * c + 1] = v[1];
  m[4 * c + 2] = v[2];
}

// The three rotation columns of a quaternion as stored (x, y, z, w), not normalised.
std::array<Vec3, 3> rotation_columns(const std::array<float, 4>& q) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  return {{
      {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
      {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
      {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
  }};
}

Local own_local(const qwml::Bone& bone) { return Local{bone.rotation, bone.scale, bone.translation}; }

// The bone's rigid bind world matrix: the rotation of its orthonormalised bind matrix with unit
// scale, at the bind matrix's translation.
Matrix rigid_bind(const qwml::Bone& bone) {
  const Matrix bind = invert_affine(bone.inverse_bind);
  // Orthonormalising comes first because its third column is rebuilt as a cross product. The
  // result is then a proper rotation even for a mirrored bind matrix, and a quaternion can hold
  // it.
  Local rigid = decompose(orthonormal(bind));
  rigid.scale = {1, 1, 1};
  rigid.translation = {bind[12], bind[13], bind[14]};
  return local_matrix(rigid);
}

}  // namespace

Texture Texture::from_ssh(std::string name, const ssh::Texture& picture) {
  Texture t;
  t.name = std::move(name);
  t.rgba = picture.rgba;
  t.width = picture.width;
  t.height = picture.height;
  // Alpha is every fourth byte, starting at byte 3. One value other than 255 settles the flag, and
  // an empty picture stays opaque.
  for (std::size_t i = 3; i < t.rgba.size(); i += 4) {
    if (t.rgba[i] != 255) {
      t.translucent = true;
      break;
    }
  }
  return t;
}

std::optional<Bounds> Character::bounds() const {
  std::optional<Bounds> out;
  for (const Mesh& mesh : meshes) {
    for (const auto& p : mesh.positions) {
      // The first position seeds both corners, so no made-up starting box can widen the result;
      // without any positions the result is empty.
      if (!out) {
        out = Bounds{p, p};
        continue;
      }
      for (int i = 0; i < 3; ++i) {
        out->min[i] = kovo_base::min_number(out->min[i], p[i]);
        out->max[i] = kovo_base::max_number(out->max[i], p[i]);
      }
    }
  }
  return out;
}

Matrix invert_affine(const Matrix& m) {
  const float d = m[8] * (m[6] * m[1] - m[5] * m[2]) + m[0] * (m[5] * m[10] - m[9] * m[6]) -
                  m[4] * (m[10] * m[1] - m[9] * m[2]);
  // A matrix that cannot be inverted comes back unchanged, with no error, so callers get finite
  // numbers that are not an inverse.
  if (std::fabs(d) < kFloor) return m;
  Matrix r{};
  // The adjugate's entries, by (row, column) of the inverse, each divided by the determinant.
  r[0] = (m[5] * m[10] - m[9] * m[6]) / d;
  r[1] = (m[9] * m[2] - m[1] * m[10]) / d;
  r[2] = (m[1] * m[6] - m[5] * m[2]) / d;
  r[4] = (m[8] * m[6] - m[4] * m[10]) / d;
  r[5] = (m[0] * m[10] - m[8] * m[2]) / d;
  r[6] = (m[4] * m[2] - m[0] * m[6]) / d;
  r[8] = (m[4] * m[9] - m[8] * m[5]) / d;
  r[9] = (m[8] * m[1] - m[0] * m[9]) / d;
  r[10] = (m[0] * m[5] - m[4] * m[1]) / d;
  for (int row = 0; row < 3; ++row) {
    // The inverse translation is the old one run through the inverted 3x3 part and negated. A
    // scale of 2 with translation (4, 0, 0) inverts to a scale of 0.5 with translation (-2, 0, 0).
    // The input's bottom row is not read and is taken to be 0, 0, 0, 1.
    r[12 + row] = -(r[row] * m[12] + r[4 + row] * m[13] + r[8 + row] * m[14]);
  }
  r[15] = 1;
  return r;
}

Matrix orthonormal(const Matrix& m) {
  Vec3 x = column(m, 0);
  x = divide(x, kovo_base::max_number(length(x), kFloor));
  Vec3 y = column(m, 1);
  // The part of y that lies along x is removed before y is normalised. Columns (2, 0, 0) and (1,
  // 3, 0) give x = (1, 0, 0), along = 1 and y = (0, 1, 0), hence z = (0, 0, 1). The old third
  // column is discarded.
  const float along = dot(y, x);
  for (int i = 0; i < 3; ++i) y[i] -= along * x[i];
  y = divide(y, kovo_base::max_number(length(y), kFloor));
  const Vec3 z = cross(x, y);
  Matrix r = m;
  set_column(r, 0, x);
  set_column(r, 1, y);
  set_column(r, 2, z);
  return r;
}

Local decompose(const Matrix& m) {
  Local out;
  std::array<Vec3, 3> c{};
  for (int j = 0; j < 3; ++j) {
    const Vec3 col = column(m, j);
    const float len = length(col);
    // Scales are column lengths and so never negative; a mirrored matrix does not show up as a
    // negative scale.
    out.scale[j] = len;
    c[j] = divide(col, kovo_base::max_number(len, kFloor));
  }
  // r(i, j): row i of column j.
  const auto r = [&](int i, int j) { return c[j][i]; };
  const float trace = r(0, 0) + r(1, 1) + r(2, 2);
  float x, y, z, w;
  // Each branch divides by four times the component it takes from the root, and the choice keeps
  // that component away from zero. The identity has trace 3, so s = 4 and w = 1. A half turn about
  // x has diagonal 1, -1, -1 and trace -1, so the next branch gives s = 4 and x = 1.
  if (trace > 0) {
    const float s = 2 * std::sqrt(1 + trace);
    w = s / 4;
    x = (r(2, 1) - r(1, 2)) / s;
    y = (r(0, 2) - r(2, 0)) / s;
    z = (r(1, 0) - r(0, 1)) / s;
  } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
    const float s = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
    x = s / 4;
    y = (r(1, 0) + r(0, 1)) / s;
    z = (r(0, 2) + r(2, 0)) / s;
    w = (r(2, 1) - r(1, 2)) / s;
  } else if (r(1, 1) > r(2, 2)) {
    const float s = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
    x = (r(1, 0) + r(0, 1)) / s;
    y = s / 4;
    z = (r(2, 1) + r(1, 2)) / s;
    w = (r(0, 2) - r(2, 0)) / s;
  } else {
    const float s = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
    x = (r(0, 2) + r(2, 0)) / s;
    y = (r(2, 1) + r(1, 2)) / s;
    z = s / 4;
    w = (r(1, 0) - r(0, 1)) / s;
  }
  const kovo_base::vec::Quat q{x, y, z, w};
  out.rotation = divide(q, kovo_base::max_number(length(q), kFloor));
  out.translation = {m[12], m[13], m[14]};
  return out;
}

Matrix local_matrix(const Local& local) {
  const auto cols = rotation_columns(local.rotation);
  Matrix m{};
  for (int c = 0; c < 3; ++c) {
    // Scaling whole columns applies the scale before the rotation, along the bone's own axes.
    set_column(m, c, {cols[c][0] * local.scale[c], cols[c][1] * local.scale[c], cols[c][2] * local.scale[c]});
  }
  m[12] = local.translation[0];
  m[13] = local.translation[1];
  m[14] = local.translation[2];
  m[15] = 1;
  return m;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // The product a x b applies b first, which is why a parent's world matrix goes on the left
      // of a child's local one.
      out[4 * c + r] =
          a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
    }
  }
  return out;
}

std::vector<Matrix> pose_from_locals(std::span<const qwml::Bone> bones, std::span<const Local> locals) {
  std::vector<Matrix> world;
  world.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // Bones beyond the given locals use their own stored transform, so an empty span poses the
    // skeleton as it stands.
    const Matrix local = local_matrix(i < locals.size() ? locals[i] : own_local(bones[i]));
    const auto& parent = bones[i].parent;
    world.push_back(parent && *parent < i ? multiply(world[*parent], local) : local);
  }
  return world;
}

float bind_mismatch(std::span<const qwml::Bone> bones) {
  const std::vector<Matrix> world = pose_from_locals(bones, {});
  float worst = 0;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Matrix bind = invert_affine(bones[i].inverse_bind);
    // The result is the largest single difference over all elements, so rotation and scale terms
    // are weighed equally with translations in model units.
    for (int j = 0; j < 16; ++j) worst = kovo_base::max_number(worst, std::fabs(bind[j] - world[i][j]));
  }
  return worst;
}

void rigid_bind_pose(std::span<qwml::Bone> bones) {
  std::vector<Matrix> rigid;
  rigid.reserve(bones.size());
  // All rigid matrices are built before any bone changes: the loop below overwrites inverse_bind,
  // which rigid_bind reads.
  for (const qwml::Bone& bone : bones) rigid.push_back(rigid_bind(bone));
  for (std::size_t k = 0; k < bones.size(); ++k) {
    qwml::Bone& bone = bones[k];
    const auto& parent = bone.parent;
    // The parent's inverse times the bone's own matrix gives the transform that leads from one to
    // the other. With no rotation, a parent at x = 3 and a child at x = 5 give a local translation
    // of 2.
    const Matrix local =
        parent && *parent < bones.size() ? multiply(invert_affine(rigid[*parent]), rigid[k]) : rigid[k];
    const Local parts = decompose(local);
    bone.rotation = parts.rotation;
    bone.translation = parts.translation;
    bone.scale = {1, 1, 1};
    // The stored inverse has to follow the rigid matrix; with the old one, a scaled bind would no
    // longer agree with the unit-scale locals.
    bone.inverse_bind = invert_affine(rigid[k]);
  }
}

}  // namespace kovo_assets::character

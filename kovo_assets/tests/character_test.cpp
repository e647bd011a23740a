#include "kovo_assets/gamecube/gc_character/character.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace character_test {
namespace {

using namespace kovo_assets;
using character::Local;
using character::Matrix;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float H = std::sqrt(0.5f);  // sin and cos of 45 degrees

void expect_near(const Matrix& got, const Matrix& want, float tolerance = 1e-6f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

template <std::size_t N>
void expect_near(const std::array<float, N>& got, const std::array<float, N>& want, float tolerance = 1e-6f) {
  for (std::size_t i = 0; i < N; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// Column-major matrix from three columns and a translation.
Matrix columns(std::array<float, 3> x, std::array<float, 3> y, std::array<float, 3> z,
               std::array<float, 3> t = {0, 0, 0}) {
  return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, t[0], t[1], t[2], 1};
}

qwml::Bone bone(std::optional<std::size_t> parent, std::array<float, 4> rotation,
                std::array<float, 3> translation, std::array<float, 3> scale = {1, 1, 1}) {
  qwml::Bone b;
  b.parent = parent;
  b.rotation = rotation;
  b.translation = translation;
  b.scale = scale;
  return b;
}

TEST(CharacterTexture, FromSshFlagsAnyPixelThatIsNotOpaque) {
  ssh::Texture picture{"src", {1, 2, 3, 255, 4, 5, 6, 255}, std::nullopt, 2, 1};
  const character::Texture opaque = character::Texture::from_ssh("skin", picture);
  EXPECT_EQ(opaque, (character::Texture{"skin", picture.rgba, 2, 1, false}));
  picture.rgba[7] = 254;
  EXPECT_TRUE(character::Texture::from_ssh("skin", picture).translucent);
  // A trailing partial pixel is copied but never looked at.
  picture.rgba = {1, 2, 3, 255, 9, 9, 9};
  const character::Texture partial = character::Texture::from_ssh("skin", picture);
  EXPECT_FALSE(partial.translucent);
  EXPECT_EQ(partial.rgba.size(), 7u);
  EXPECT_FALSE(character::Texture::from_ssh("empty", ssh::Texture{}).translucent);
}

TEST(CharacterBounds, SkipsEmptyMeshesAndNaNComponents) {
  character::Character c;
  EXPECT_FALSE(c.bounds());
  c.meshes.resize(2);
  EXPECT_FALSE(c.bounds());  // only empty meshes
  c.meshes[1].positions = {{NaN, 1, 2}, {3, -1, 5}, {-2, 4, NaN}};
  const auto b = c.bounds();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->min, (std::array<float, 3>{-2, -1, 2}));
  EXPECT_EQ(b->max, (std::array<float, 3>{3, 4, 5}));
}

TEST(CharacterMatrices, InvertAffine) {
  expect_near(character::invert_affine(kIdentity), kIdentity);
  // A zero column: singular, returned as it came, stray last-row elements included.
  const Matrix singular = {1, 0, 0, 7, 0, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  EXPECT_EQ(character::invert_affine(singular), singular);
  // 90 degrees about y, translated by (1, 2, 3); elements 3, 7 and 11 are ignored.
  Matrix turn = columns({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3});
  turn[3] = 9;
  turn[7] = -9;
  turn[11] = 5;
  expect_near(character::invert_affine(turn), columns({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {3, -2, -1}));
  const Matrix scaled = columns({2, 0, 0}, {0, 4, 0}, {0, 0, 0.5f}, {2, 4, 1});
  expect_near(character::invert_affine(scaled),
              columns({0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 2}, {-1, -1, -2}));
}

TEST(CharacterMatrices, OrthonormalFloorsAZeroRemainder) {
  const Matrix sheared = columns({2, 0, 0}, {1, 3, 0}, {5, 5, 5}, {7, 8, 9});
  expect_near(character::orthonormal(sheared), columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 8, 9}));
  // The second column is a multiple of the first: nothing is left of it to normalise.
  const Matrix parallel = columns({0, 2, 0}, {0, 6, 0}, {1, 1, 1}, {4, 5, 6});
  const Matrix o = character::orthonormal(parallel);
  expect_near(o, columns({0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {4, 5, 6}));
}

TEST(CharacterMatrices, DecomposeTakesTheBranchOfTheLargestDiagonal) {
  struct Case {
    const char* what;
    Matrix m;
    std::array<float, 4> rotation;
    std::array<float, 3> scale;
  };
  const Case cases[] = {
      {"identity", kIdentity, {0, 0, 0, 1}, {1, 1, 1}},
      {"90 about y scaled (2, 3, 4)",
       columns({0, 0, -2}, {0, 3, 0}, {4, 0, 0}, {1, 2, 3}),
       {0, H, 0, H},
       {2, 3, 4}},
      {"180 about x: trace -1, x branch",
       columns({1, 0, 0}, {0, -1, 0}, {0, 0, -1}),
       {1, 0, 0, 0},
       {1, 1, 1}},
      // r00 = r11 = 0: not the x branch but the y branch, whose y is positive.
      {"180 about (1, -1, 0)", columns({0, -1, 0}, {-1, 0, 0}, {0, 0, -1}), {-H, H, 0, 0}, {1, 1, 1}},
      // r11 = r22 = 0: the z branch, whose z is positive.
      {"180 about (0, 1, -1)", columns({-1, 0, 0}, {0, 0, -1}, {0, -1, 0}), {0, -H, H, 0}, {1, 1, 1}},
      {"mirrored", columns({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0, 1}, {1, 1, 1}},
      {"zero column", columns({0, 0, 0}, {0, 1, 0}, {0, 0, 1}), {0, 0, 0, 1}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Local l = character::decompose(c.m);
    expect_near(l.rotation, c.rotation);
    expect_near(l.scale, c.scale);
    EXPECT_EQ(l.translation, (std::array<float, 3>{c.m[12], c.m[13], c.m[14]}));
  }
}

TEST(CharacterMatrices, DecomposeUndoesTheLocalMatrix) {
  const float n = std::sqrt(0.01f + 0.25f + 0.09f + 0.64f);
  const Local l{{0.1f / n, -0.5f / n, 0.3f / n, 0.8f / n}, {1.5f, 0.5f, 2}, {3, -4, 5}};
  const Local back = character::decompose(character::local_matrix(l));
  expect_near(back.rotation, l.rotation);
  expect_near(back.scale, l.scale, 1e-5f);
  EXPECT_EQ(back.translation, l.translation);
}

// Root turned 90 degrees about z at (5, 0, 0) by a local; a child one unit along the root's x; a
// bone naming a later bone as parent; that later bone under the root.
std::vector<qwml::Bone> small_skeleton() {
  return {bone(std::nullopt, {0, 0, 0, 1}, {9, 9, 9}), bone(0, {0, 0, 0, 1}, {1, 0, 0}),
          bone(3, {0, 0, 0, 1}, {0, 0, 3}), bone(0, {0, 0, H, H}, {0, 2, 0}, {2, 2, 2})};
}

TEST(CharacterPose, LocalsCoverTheFirstBonesAndForwardParentsAreRoots) {
  const std::vector<qwml::Bone> bones = small_skeleton();
  const Local root{{0, 0, H, H}, {1, 1, 1}, {5, 0, 0}};
  const std::vector<Matrix> w = character::pose_from_locals(bones, std::vector<Local>{root});
  ASSERT_EQ(w.size(), 4u);
  expect_near(w[0], columns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}));
  expect_near(w[1], columns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 1, 0}));  // parent on the left
  expect_near(w[2], columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 3}));   // placed as a root
  expect_near(w[3], columns({-2, 0, 0}, {0, -2, 0}, {0, 0, 2}, {3, 0, 0}));
  // Without locals the root stands at its own translation.
  expect_near(character::pose_from_locals(bones, {})[0], columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}));
}

TEST(CharacterPose, BindMismatchMeasuresTheWorstElement) {
  std::vector<qwml::Bone> bones = small_skeleton();
  EXPECT_EQ(character::bind_mismatch({}), 0.0f);
  const std::vector<Matrix> w = character::pose_from_locals(bones, {});
  for (std::size_t i = 0; i < bones.size(); ++i) bones[i].inverse_bind = character::invert_affine(w[i]);
  EXPECT_LT(character::bind_mismatch(bones), 1e-6f);
  bones[1].inverse_bind[13] -= 0.25f;  // moves the bind matrix 0.25 along x
  EXPECT_NEAR(character::bind_mismatch(bones), 0.25f, 1e-6f);
  bones[2].inverse_bind[12] = NaN;  // a NaN difference never becomes the maximum
  EXPECT_NEAR(character::bind_mismatch(bones), 0.25f, 1e-6f);
}

TEST(CharacterPose, RigidBindPoseDropsShearAndScale) {
  std::vector<qwml::Bone> bones = small_skeleton();
  bones[2].parent = 1;
  // Bind matrices with shear and scale that no local transform reproduces.
  const Matrix root_bind = columns({2, 0, 0}, {0.5f, 1, 0}, {0, 0, 3}, {0, 1, 0});
  const Matrix child_bind = columns({0, 1.5f, 0}, {-1, 0.2f, 0}, {0, 0, 1}, {1, 2, 0});
  const Matrix grand_bind = columns({1, 0, 0}, {0, 1, 0}, {0.3f, 0, 1}, {1, 2, 5});
  const Matrix side_bind = columns({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-1, 1, 0});
  const Matrix binds[] = {root_bind, child_bind, grand_bind, side_bind};
  for (std::size_t i = 0; i < bones.size(); ++i) {
    bones[i].inverse_bind = character::invert_affine(binds[i]);
    bones[i].name = "b" + std::to_string(i);
  }
  ASSERT_GT(character::bind_mismatch(bones), 0.1f);

  character::rigid_bind_pose(bones);
  EXPECT_LT(character::bind_mismatch(bones), 1e-4f);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    EXPECT_EQ(bones[i].scale, (std::array<float, 3>{1, 1, 1})) << i;
    EXPECT_EQ(bones[i].name, "b" + std::to_string(i));
    // The new bind matrix is a rotation at the old bind matrix's translation.
    const Matrix bind = character::invert_affine(bones[i].inverse_bind);
    expect_near(character::orthonormal(bind), bind, 1e-5f);
    EXPECT_NEAR(bind[12], binds[i][12], 1e-5f);
    EXPECT_NEAR(bind[13], binds[i][13], 1e-5f);
    EXPECT_NEAR(bind[14], binds[i][14], 1e-5f);
  }
  EXPECT_EQ(bones[2].parent, std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace character_test

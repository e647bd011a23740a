#include "base/vec.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace vec_test {
namespace {

using namespace kovo_base::vec;

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

void expect_near(const Vec3& got, const Vec3& want) {
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

Quat about_y(float a) { return {0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}; }

TEST(Quaternions, RotateTurnsVectorsLikeTheRotationMatrix) {
  const Quat q = about_y(1.5707964f);
  expect_near(rotate(q, {1.0f, 2.0f, 3.0f}), {3.0f, 2.0f, -1.0f});
  expect_near(rotate(multiply(q, q), {1.0f, 2.0f, 3.0f}), {-1.0f, 2.0f, -3.0f});
  EXPECT_EQ(rotate(kIdentity, {1.5f, -2.0f, 0.25f}), (Vec3{1.5f, -2.0f, 0.25f}));
  // multiply(p, q) applies q first: a quarter turn about x, then one about y.
  const Quat qx{std::sin(0.7853982f), 0.0f, 0.0f, std::cos(0.7853982f)};
  expect_near(rotate(multiply(q, qx), {0.0f, 1.0f, 0.0f}), rotate(q, rotate(qx, {0.0f, 1.0f, 0.0f})));
  EXPECT_NEAR(multiply(q, conjugate(q))[3], 1.0f, 1e-6f);
}

TEST(Quaternions, HamiltonProductOfTheUnitAxes) {
  const Quat i{1, 0, 0, 0}, j{0, 1, 0, 0}, k{0, 0, 1, 0};
  EXPECT_EQ(multiply(i, j), k);
  EXPECT_EQ(multiply(j, i), (Quat{0, 0, -1, 0}));
  EXPECT_EQ(multiply(i, i), (Quat{0, 0, 0, -1}));
}

TEST(Vectors, SumsRunLeftToRight) {
  // 1e8 + 1 - 1e8 is 0 from the left and 1 from the right in single precision.
  const Vec3 a{1e8f, 1.0f, -1e8f};
  const Vec3 one{1.0f, 1.0f, 1.0f};
  EXPECT_EQ(dot(a, one), 0.0f);
  EXPECT_EQ(dot(Quat{1e8f, 1.0f, -1e8f, 1.0f}, Quat{1, 1, 1, 1}), 1.0f);
  EXPECT_EQ(length(Vec3{3.0f, 4.0f, 12.0f}), 13.0f);
  EXPECT_EQ(distance(Vec3{1.0f, 1.0f, 1.0f}, Vec3{4.0f, 5.0f, 13.0f}), 13.0f);
  EXPECT_EQ(cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(midpoint(Vec3{1, 2, 3}, Vec3{3, 6, -3}), (Vec3{2, 4, 0}));
  EXPECT_EQ(sub(add(a, one), one), a);
}

TEST(Vectors, DividingAndMultiplyingByTheInverseDifferInTheLastBit) {
  // v / 7 against v x (1 / 7): the two ways the game's code scales to unit length.
  const Vec3 v{2.0f, 3.0f, 6.0f};
  ASSERT_EQ(length(v), 7.0f);
  const Vec3 divided = normalised(v);
  const Vec3 multiplied = times_inverse(v, 7.0f);
  EXPECT_EQ(bits(divided[1]), 0x3EDB6DB7u);     // 3/7 rounded once
  EXPECT_EQ(bits(multiplied[1]), 0x3EDB6DB8u);  // 1/7 rounded, then 3 x that rounded again
}

TEST(Vectors, PlanarDistanceIgnoresHeight) {
  EXPECT_EQ(planar_length(3.0f, -4.0f), 5.0f);
  EXPECT_EQ(planar_distance(4.0f, 6.0f, 1.0f, 2.0f), 5.0f);
  EXPECT_EQ(planar_distance(Vec2{-1.0f, -1.0f}, Vec2{2.0f, 3.0f}), 5.0f);
}

}  // namespace
}  // namespace vec_test

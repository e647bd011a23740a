// Small vectors and quaternions in single precision, as the console game computes with them.
//
// Every operation is written out in a fixed order, so its bits are the same wherever it runs (the
// packages that use it are built without fused multiply-adds): sums run left to right, a dot
// product is ((a0 b0 + a1 b1) + a2 b2), a length the square root of that. Quaternions are
// (x, y, z, w) with Hamilton products: multiply(p, q) applies q first.
//
// Two ways to scale to unit length appear in the game's code and give different last bits:
// `normalised` divides every component by the length; `times_inverse` multiplies by one reciprocal.
// Each caller uses the one its data was made with.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace kovo_base::vec {

using Vec2 = std::array<float, 2>;  // a point on the court plane: (x, z)
using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // (x, y, z, w)

inline constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// --- Component by component (any length) ------------------------------------------------------
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> add(const std::array<float, N>& a,
                                              const std::array<float, N>& b) noexcept {
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[i] + b[i];
  return r;
}
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> sub(const std::array<float, N>& a,
                                              const std::array<float, N>& b) noexcept {
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[i] - b[i];
  return r;
}
// a x k.
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> scale(const std::array<float, N>& a, float k) noexcept {
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[i] * k;
  return r;
}
// a / k, every component divided.
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> divide(const std::array<float, N>& a, float k) noexcept {
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[i] / k;
  return r;
}
// (a + b) x 0.5.
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> midpoint(const std::array<float, N>& a,
                                                   const std::array<float, N>& b) noexcept {
  return scale(add(a, b), 0.5f);
}
// The products summed left to right.
template <std::size_t N>
[[nodiscard]] inline float dot(const std::array<float, N>& a, const std::array<float, N>& b) noexcept {
  float s = a[0] * b[0];
  for (std::size_t i = 1; i < N; ++i) s += a[i] * b[i];
  return s;
}
template <std::size_t N>
[[nodiscard]] inline float length(const std::array<float, N>& a) noexcept {
  return std::sqrt(dot(a, a));
}
// The distance between two points: length(a - b).
template <std::size_t N>
[[nodiscard]] inline float distance(const std::array<float, N>& a, const std::array<float, N>& b) noexcept {
  return length(sub(a, b));
}
// a divided by its length (NaNs for a zero vector: callers test the length first).
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> normalised(const std::array<float, N>& a) noexcept {
  return divide(a, length(a));
}
// a x (1 / len), for a length the caller has measured (and tested) already.
template <std::size_t N>
[[nodiscard]] inline std::array<float, N> times_inverse(const std::array<float, N>& a, float len) noexcept {
  return scale(a, 1.0f / len);
}

[[nodiscard]] inline Vec3 cross(const Vec3& a, const Vec3& b) noexcept {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// --- On the court plane -----------------------------------------------------------------------
// sqrt(dx dx + dz dz).
[[nodiscard]] inline float planar_length(float dx, float dz) noexcept { return std::sqrt(dx * dx + dz * dz); }
// The distance from (x, z) to (ox, oz) on the court plane, ignoring height.
[[nodiscard]] inline float planar_distance(float x, float z, float ox, float oz) noexcept {
  return planar_length(x - ox, z - oz);
}
[[nodiscard]] inline float planar_distance(const Vec2& a, const Vec2& b) noexcept {
  return planar_distance(a[0], a[1], b[0], b[1]);
}

// --- Quaternions ------------------------------------------------------------------------------
// The Hamilton product a (x) b, each component's four terms summed in this order.
[[nodiscard]] inline Quat multiply(const Quat& a, const Quat& b) noexcept {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
[[nodiscard]] inline Quat conjugate(const Quat& q) noexcept { return {-q[0], -q[1], -q[2], q[3]}; }
// v turned by q: q (x) (v, 0) (x) conj(q).
[[nodiscard]] inline Vec3 rotate(const Quat& q, const Vec3& v) noexcept {
  const Quat r = multiply(multiply(q, Quat{v[0], v[1], v[2], 0.0f}), conjugate(q));
  return {r[0], r[1], r[2]};
}

}  // namespace kovo_base::vec

/*
 * Keeps a mesh's data on the CPU and builds simple shapes from it. Replacing an array takes a
 * fresh number from one process-wide counter, so a cache can tell which arrays to upload again.
 * Setting positions also stores their bounds, which are not recomputed on reading. Array lengths
 * are compared when asked for rather than when set, so the setters may be called in any order. The
 * builders fill local arrays and go through the same setters.
 */
#include "engine/draw/mesh.hpp"

#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace engine {

namespace {
// Starts at 1, so 0 in a mesh's revisions means that attribute was never set. Relaxed order is
// enough because the number only has to be unique and publishes no other memory.
std::uint64_t next_revision() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
// The bounds of `positions`, none for none or for a non-finite one. A position's three
// coordinates go through four lanes at once (the fourth repeats z), every position is looked at
// with no early way out, and each lane compares as glm::min and glm::max do (the new value when
// it is below, or above, the bound so far), so the box is glm's to the bit: shadows set the
// positions of thousands of corners every frame.
std::optional<Aabb> bounds(const std::vector<glm::vec3>& positions) {
  using Lanes = float __attribute__((vector_size(16)));
  if (positions.empty()) return std::nullopt;
  const auto lanes = [](const glm::vec3& p) { return Lanes{p.x, p.y, p.z, p.z}; };
  Lanes low = lanes(positions.front()), high = low;
  Lanes zero{};  // stays zero while every coordinate is finite: infinity times 0 is a NaN
  for (const glm::vec3& p : positions) {
    const Lanes v = lanes(p);
    low = v < low ? v : low;
    high = high < v ? v : high;
    zero += v * 0.0f;
  }
  // Written as a negated equality because a NaN equals nothing: one infinite x gives inf * 0 =
  // NaN, the sum stays NaN and the mesh has no box. Compiler options that assume finite math would
  // let this check be dropped.
  if (!(zero[0] == 0.0f && zero[1] == 0.0f && zero[2] == 0.0f)) return std::nullopt;
  return Aabb{{low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

}  // namespace

void Mesh::bump(MeshAttribute a) { revisions_[static_cast<std::size_t>(a)] = next_revision(); }

Mesh& Mesh::set_positions(std::vector<glm::vec3> v) {
  positions_ = std::move(v);
  aabb_ = bounds(positions_);
  bump(MeshAttribute::Position);
  return *this;
}
// The bounds and the revision change along with the storage, so neither a box nor a cached buffer
// still vouches for positions that are gone.
std::vector<glm::vec3> Mesh::take_positions() {
  aabb_.reset();
  bump(MeshAttribute::Position);
  return std::exchange(positions_, {});
}
Mesh& Mesh::set_uvs(std::vector<glm::vec2> v) {
  uvs_ = std::move(v);
  bump(MeshAttribute::Uv0);
  return *this;
}
Mesh& Mesh::set_colors(std::vector<glm::vec4> v) {
  colors_ = std::move(v);
  bump(MeshAttribute::Color);
  return *this;
}
Mesh& Mesh::set_normals(std::vector<glm::vec3> v) {
  normals_ = std::move(v);
  bump(MeshAttribute::Normal);
  return *this;
}
Mesh& Mesh::set_joint_indices(std::vector<JointIndices> v) {
  joints_ = std::move(v);
  bump(MeshAttribute::JointIndex);
  return *this;
}
Mesh& Mesh::set_joint_weights(std::vector<glm::vec4> v) {
  weights_ = std::move(v);
  bump(MeshAttribute::JointWeight);
  return *this;
}
// An empty list is not the same as none: it draws no corners, while none falls back to the
// vertices in order.
Mesh& Mesh::set_indices(std::optional<std::vector<std::uint32_t>> v) {
  indices_ = std::move(v);
  bump(MeshAttribute::Indices);
  return *this;
}

std::size_t Mesh::corner_count() const {
  std::size_t n = indices_ ? indices_->size() : positions_.size();
  return n - n % 3;
}

bool Mesh::usable(MeshAttribute a) const {
  std::size_t n = positions_.size();
  switch (a) {
    case MeshAttribute::Position:
      return n > 0;
    case MeshAttribute::Uv0:
      return n > 0 && uvs_.size() == n;
    case MeshAttribute::Color:
      return n > 0 && colors_.size() == n;
    case MeshAttribute::Normal:
      return n > 0 && normals_.size() == n;
    case MeshAttribute::JointIndex:
      return n > 0 && joints_.size() == n;
    case MeshAttribute::JointWeight:
      return n > 0 && weights_.size() == n;
    case MeshAttribute::Indices:
      return indices_.has_value();
  }
  return false;
}

Mesh Mesh::rectangle(glm::vec2 h) {
  Mesh m;
  m.set_positions({{-h.x, h.y, 0}, {h.x, h.y, 0}, {h.x, -h.y, 0}, {-h.x, -h.y, 0}});
  m.set_uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.set_normals(std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
  m.set_indices(std::vector<std::uint32_t>{0, 3, 2, 0, 2, 1});
  return m;
}

Mesh Mesh::annulus(float inner, float outer, std::uint32_t resolution) {
  // Fewer than three segments enclose no area, and 0 would divide by zero below.
  resolution = std::max<std::uint32_t>(resolution, 3);
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
  // Runs one step past the last segment: the closing pair repeats the first, so segment i can use
  // pair i + 1 without wrapping. 32 segments give 66 vertices.
  for (std::uint32_t i = 0; i <= resolution; ++i) {
    float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(resolution);
    glm::vec2 d(std::cos(a), std::sin(a));
    positions.emplace_back(d * outer, 0.0f);
    positions.emplace_back(d * inner, 0.0f);
    // The picture lies flat over the outer circle: with inner 1 and outer 2 the inner edge is 0.25
    // from the uv centre. The floor on outer avoids dividing by zero.
    glm::vec2 o = d * 0.5f, in = d * (0.5f * inner / std::max(outer, 1e-6f));
    uvs.emplace_back(0.5f + o.x, 0.5f - o.y);
    uvs.emplace_back(0.5f + in.x, 0.5f - in.y);
  }
  for (std::uint32_t i = 0; i < resolution; ++i) {
    std::uint32_t o0 = 2 * i, i0 = o0 + 1, o1 = o0 + 2, i1 = o0 + 3;
    indices.insert(indices.end(), {o0, o1, i0, i0, o1, i1});
  }
  Mesh m;
  std::size_t n = positions.size();
  m.set_positions(std::move(positions));
  m.set_uvs(std::move(uvs));
  m.set_normals(std::vector<glm::vec3>(n, glm::vec3(0, 0, 1)));
  m.set_indices(std::move(indices));
  return m;
}

Mesh Mesh::cuboid(glm::vec3 h) {
  // Each face: its normal and two axes (u right, v up, seen from outside).
  struct Face {
    glm::vec3 n, u, v;
  };
  // u x v equals n for each face, which lets one corner order and one index pattern wind them all
  // counter-clockwise from outside.
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
  for (const Face& f : faces) {
    auto base = static_cast<std::uint32_t>(positions.size());
    const glm::vec2 corners[] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (glm::vec2 c : corners) {
      // The sum is a corner of the box from -1 to 1, then scaled per axis: on the +x face, c =
      // (-1, 1) gives (1, 1, 1) * h.
      positions.push_back((f.n + f.u * c.x + f.v * c.y) * h);
      normals.push_back(f.n);
      uvs.emplace_back((c.x + 1) * 0.5f, (1 - c.y) * 0.5f);
    }
    indices.insert(indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
  }
  Mesh m;
  m.set_positions(std::move(positions));
  m.set_uvs(std::move(uvs));
  m.set_normals(std::move(normals));
  m.set_indices(std::move(indices));
  return m;
}

// The rectangle laid on its back, with -z where +y was, so the same indices face +y.
Mesh Mesh::plane(glm::vec2 h) {
  Mesh m;
  m.set_positions({{-h.x, 0, -h.y}, {h.x, 0, -h.y}, {h.x, 0, h.y}, {-h.x, 0, h.y}});
  m.set_uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.set_normals(std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
  m.set_indices(std::vector<std::uint32_t>{0, 3, 2, 0, 2, 1});
  return m;
}

}  // namespace engine

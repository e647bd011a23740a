// One bone of a skeleton as the model reader yields it. The player skeleton lists every parent
// before its children, root ("Root") first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kovo_assets::qwml {

struct Bone {
  // Index of the parent bone in the same list; always an earlier bone when present.
  std::optional<std::size_t> parent;
  // Empty when the skeleton does not name the bone.
  std::string name;
  // Rest rotation (x, y, z, w; w the scalar part) relative to the parent.
  std::array<float, 4> rotation = {0, 0, 0, 1};
  // Offset from the parent (x, y, z).
  std::array<float, 3> translation = {0, 0, 0};
  // Column-major 4 x 4 matrix from model space into the bone's space at the bind pose.
  std::array<float, 16> inverse_bind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Scale along the bone's three local axes.
  std::array<float, 3> scale = {1, 1, 1};
  // A further word of the bone record, carried as stored.
  std::uint32_t extra = 0;
};

}  // namespace kovo_assets::qwml

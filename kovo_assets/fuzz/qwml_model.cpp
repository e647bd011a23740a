// Reads arbitrary bytes as a model, a skeleton and a morph, and applies the morph to the model.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/models/qwml/morph.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const bytes::Bytes in(data, size);
  auto model = qwml::parse(in);
  if (model) {
    // Every index and every per-vertex list must agree with the vertices.
    for (const qwml::Mesh& mesh : model->meshes) {
      const std::size_t n = mesh.positions.size();
      if (mesh.uvs.size() != n || mesh.colours.size() != n || mesh.sources.size() != n) __builtin_trap();
      if (!mesh.normals.empty() && mesh.normals.size() != n) __builtin_trap();
      if (mesh.joints.size() != mesh.weights.size() || (!mesh.joints.empty() && mesh.joints.size() != n)) {
        __builtin_trap();
      }
      if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) __builtin_trap();
      for (std::uint32_t i : mesh.indices) {
        if (i >= n) __builtin_trap();
      }
    }
    if (model->kicks.size() != model->kick_count) __builtin_trap();
  }
  auto skeleton = qwml::parse_skeleton(in);
  if (skeleton) {
    for (std::size_t i = 0; i < skeleton->bones.size(); ++i) {
      if (skeleton->bones[i].parent && *skeleton->bones[i].parent >= i) __builtin_trap();
    }
  }
  auto morph = morph::parse(in);
  if (morph && model) (void)morph->apply(*model, 1.0f);
  return 0;
}

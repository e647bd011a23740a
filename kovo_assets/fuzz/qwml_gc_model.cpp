// Reads arbitrary bytes as a GameCube model object (either title's layout); every mesh's lists
// must agree with its vertices and the counters with the meshes.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/gamecube/qwml_gc/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  auto model = qwml_gc::parse(bytes::Bytes(data, size));
  if (!model) return 0;
  if (model->batch_count != model->meshes.size() || model->decoded_count != model->batch_count)
    __builtin_trap();
  std::size_t triangles = 0;
  for (const qwml::Mesh& mesh : model->meshes) {
    const std::size_t n = mesh.positions.size();
    if (mesh.normals.size() != n || mesh.uvs.size() != n || mesh.colours.size() != n ||
        mesh.sources.size() != n) {
      __builtin_trap();
    }
    if (mesh.joints.size() != mesh.weights.size() || (!mesh.joints.empty() && mesh.joints.size() != n))
      __builtin_trap();
    if (mesh.indices.size() % 3 != 0) __builtin_trap();
    for (std::uint32_t i : mesh.indices) {
      if (i >= n) __builtin_trap();
    }
    triangles += mesh.indices.size() / 3;
  }
  if (triangles != model->triangle_count) __builtin_trap();
  return 0;
}

// Any bytes as a crowd model, as a program packet at the start, and as the two seat texts; every
// decoded triangle must point inside the vertex list and every animation must pose in bounds.
#include "kovo_assets/models/crowd.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const bytes::Bytes input(data, size);
  if (auto m = crowd::decode(input)) {
    if (m->vertices.size() != m->vertex_count) __builtin_trap();
    for (const auto& t : m->triangles) {
      for (const auto& c : t) {
        if (c.index >= m->vertex_count) __builtin_trap();
      }
    }
    std::vector<std::array<float, 3>> out;
    for (const auto& a : m->animations) {
      a.pose(size, out);
      if (out.size() != a.base.size()) __builtin_trap();
    }
  }
  if (auto p = crowd::program(input, 0)) (void)crowd::data_flow(*p, 0, 100);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t half = size / 2;
  (void)crowd::seats(text.substr(0, half), text.substr(half));
  return 0;
}

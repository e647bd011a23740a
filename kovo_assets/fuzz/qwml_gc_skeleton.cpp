// Reads arbitrary bytes as a GameCube model object's skeleton; parents always come first.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  auto bones = qwml_gc::parse_skeleton(bytes::Bytes(data, size));
  if (!bones) return 0;
  if (bones->size() > qwml_gc::kMaxBones) __builtin_trap();
  for (std::size_t i = 0; i < bones->size(); ++i) {
    if ((*bones)[i].parent && *(*bones)[i].parent >= i) __builtin_trap();
  }
  return 0;
}

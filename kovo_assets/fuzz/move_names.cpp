// Any bytes as the console executable, read for the move names of its five tables: every list
// holds exactly its table's number of entries, each a string of at most 511 bytes.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/motion/overlays.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets::overlays;
  auto names = MoveNames::from_executable({data, size});
  if (!names) return 0;
  for (std::size_t l = 0; l < names->lists.size(); ++l) {
    if (names->lists[l].size() != kMoveNameCounts[l]) __builtin_trap();
    for (const auto& name : names->lists[l]) {
      if (name.size() > 511) __builtin_trap();
    }
  }
  return 0;
}
